/*
 * A label that keeps its full text apart from what it shows, and shortens the latter with an
 * ellipsis when the width is too small. Setting the text, or a font or style change, first
 * measures the full text; the cached widths then decide what is shown and feed the size hints.
 * Each resize chooses again from the full text, so a widened label gets its words back. While
 * shortened, the full text is the tooltip.
 */
#include "frame/fittedlabel.h"

#include <QEvent>
#include <QRegularExpression>
#include <QTextDocument>

namespace inv {

FittedLabel::FittedLabel(Mode mode, const QString &text, QWidget *parent) : QLabel(parent), m_mode(mode)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(mode == Wrap);
    QSizePolicy policy = sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Preferred);
    setSizePolicy(policy);
    updateAlignment();
    setFullText(text);
}

void FittedLabel::setFullText(const QString &text)
{
    m_full = text;
    measure();
    updateShown();
    updateGeometry();
}

void FittedLabel::setElideMode(Qt::TextElideMode mode)
{
    m_elide = mode;
    updateShown();
}

int FittedLabel::textWidth(int width) const
{
    const QMargins m = contentsMargins();
    return width - m.left() - m.right() - 2 * margin();
}

int FittedLabel::oneLineHeight() const
{
    const QMargins m = contentsMargins();
    return fontMetrics().height() + m.top() + m.bottom() + 2 * margin();
}

// Wrapping breaks between words only, so the longest word decides: with a 90 pixel word, a text
// width of 90 wraps and 89 falls back to one shortened line.
bool FittedLabel::wraps(int width) const
{
    return m_mode == Wrap && m_longestWord <= textWidth(width);
}

// Must run before updateShown() and the size hints whenever the text or font changes, since they
// read these cached widths.
void FittedLabel::measure()
{
    const QFontMetrics metrics = fontMetrics();
    m_wholeWidth = metrics.horizontalAdvance(m_full);
    m_longestWord = 0;
    if (m_mode != Wrap)
        return;
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    for (const QString &word : m_full.split(spaces, Qt::SkipEmptyParts))
        m_longestWord = qMax(m_longestWord, metrics.horizontalAdvance(word));
}

QSize FittedLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    const int extra = m.left() + m.right() + 2 * margin();
    // For Wrap, with a whole width of 900, a longest word of 120 and characters averaging 7
    // pixels, the width is min(900, max(120, 560)) = 560, plus margins.
    if (m_mode == OneLine || m_full.isEmpty())
        return QSize(m_wholeWidth + extra, oneLineHeight());
    // As a wrapping label would ask: a line of about 80 characters at most.
    const int width = qMin(m_wholeWidth, qMax(m_longestWord, 80 * fontMetrics().averageCharWidth())) + extra;
    return QSize(width, heightForWidth(width));
}

QSize FittedLabel::minimumSizeHint() const
{
    // Narrow enough for any space: what does not fit is shortened.
    const QMargins m = contentsMargins();
    const int extra = m.left() + m.right() + 2 * margin();
    // A text narrower than three ellipses asks only for its own width.
    return QSize(qMin(m_wholeWidth, 3 * fontMetrics().horizontalAdvance(QChar(0x2026))) + extra, oneLineHeight());
}

int FittedLabel::heightForWidth(int width) const
{
    if (m_mode != Wrap)
        return QLabel::heightForWidth(width);
    if (!wraps(width))
        return oneLineHeight();
    // QLabel measures the text it currently shows, so its answer holds only while that is the full
    // text.
    if (text() == m_full)
        return QLabel::heightForWidth(width);
    // Shown shortened at another width: the whole text's height at this one
    // (the resize that follows shows it whole and asks again).
    const QRect lines = fontMetrics().boundingRect(QRect(0, 0, qMax(1, textWidth(width)), 1 << 24),
                                                   int(alignment()) | Qt::TextWordWrap, m_full);
    const QMargins m = contentsMargins();
    return lines.height() + m.top() + m.bottom() + 2 * margin();
}

void FittedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    updateShown();
}

void FittedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) {
        updateAlignment();
    } else if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        measure();
        updateShown();
        updateGeometry();
    }
}

void FittedLabel::updateShown()
{
    const bool whole = m_mode == Wrap ? wraps(width()) : m_wholeWidth <= textWidth(width());
    const QString shown = whole ? m_full : fontMetrics().elidedText(m_full, m_elide, qMax(0, textWidth(width())));
    // Tooltips detect rich text by themselves: a text that looks like markup is escaped, so its
    // tags appear literally, and pre-wrap keeps its spaces and line breaks.
    const QString tip = whole ? QString()
                        : Qt::mightBeRichText(m_full)
                            ? QStringLiteral("<p style='white-space:pre-wrap'>") + m_full.toHtmlEscaped() + QStringLiteral("</p>")
                            : m_full;
    // Setting only a changed text keeps a resize from causing needless layout passes.
    if (text() != shown) {
        setText(shown);
        if (m_mode == Wrap)
            updateGeometry(); // one line or all of them
    }
    if (toolTip() != tip)
        setToolTip(tip);
}

void FittedLabel::updateAlignment()
{
    // The side is worked out here, and AlignAbsolute stops Qt from mirroring it a second time in
    // right-to-left layouts.
    const Qt::Alignment start = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    setAlignment(Qt::AlignAbsolute | start | (m_mode == Wrap ? Qt::AlignTop : Qt::AlignVCenter));
}

} // namespace inv

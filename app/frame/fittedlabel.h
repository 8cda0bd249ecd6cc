#pragma once

// The label of a text whose length is not known in advance (a stored name,
// a voucher number, a note, a page title ending with one): it never makes
// its window wider than the screen and never hides part of its text
// without saying so. Interface thread.

#include <QLabel>

namespace inv {

// A plain-text label at the start of the line in the interface's direction,
// whatever its text's own direction (a code or a French name on an Arabic
// page). `Wrap` goes on as many lines as the text needs, broken at spaces;
// `OneLine` keeps one line. When the text does not fit (one line too short,
// or a word wider than the label), it is shortened with "…" and the whole
// text is its tool tip. text() is what is shown, fullText() the whole text.
class FittedLabel : public QLabel
{
    Q_OBJECT
public:
    enum Mode { Wrap, OneLine };

    explicit FittedLabel(Mode mode, const QString &text = {}, QWidget *parent = nullptr);

    void setFullText(const QString &text);
    const QString &fullText() const { return m_full; }
    // Where a shortened text loses its characters (at its end by default;
    // in its middle for a file name, whose end tells it apart).
    void setElideMode(Qt::TextElideMode mode);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_mode == Wrap; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int textWidth(int width) const; // the width the text has inside `width`
    int oneLineHeight() const;
    bool wraps(int width) const; // every word fits on a line of `width`
    void measure();
    void updateShown();
    void updateAlignment();

    Mode m_mode;
    Qt::TextElideMode m_elide = Qt::ElideRight;
    QString m_full;
    int m_longestWord = 0; // the widest word of the text, in pixels
    int m_wholeWidth = 0;  // the text on one line, in pixels
};

} // namespace inv

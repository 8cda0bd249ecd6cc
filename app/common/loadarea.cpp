/*
 * Stacks three pages, of which one shows at a time: a busy indicator, a text with an optional
 * retry button, and the caller's content. The show functions switch between them, and the current
 * page is itself the state that isLoading reads. m_error is non-empty only while an error is
 * shown, which lets a language change rebuild that text.
 */
#include "common/loadarea.h"

#include "common/busyindicator.h"
#include "core/icons.h"
#include "core/theme.h"
#include "core/translations.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace inv {

namespace {
// Used as stack indexes, so the order must match the addWidget calls in the constructor.
enum AreaPage { Loading, Text, Content };
} // namespace

LoadArea::LoadArea(QWidget *content, QWidget *parent) : QStackedWidget(parent)
{
    auto *loading = new QWidget(this);
    auto *ll = new QVBoxLayout(loading);
    // Stretches of 1 above and 2 below put the indicator about a third of the way down.
    ll->addStretch(1);
    ll->addWidget(new BusyIndicator(36, theme::kAccent, loading), 0, Qt::AlignHCenter);
    ll->addStretch(2);

    auto *text = new QWidget(this);
    auto *tl = new QVBoxLayout(text);
    m_text = new QLabel(text);
    m_text->setObjectName(QStringLiteral("erreur_chargement"));
    m_text->setTextFormat(Qt::PlainText); // the error's text may quote stored data
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    m_retry = new QPushButton(text);
    m_retry->setObjectName(QStringLiteral("reessayer"));
    m_retry->setProperty("variant", QStringLiteral("filled"));
    m_retry->setCursor(Qt::PointingHandCursor);
    connect(m_retry, &QPushButton::clicked, this, &LoadArea::retryRequested);
    tl->addStretch(1);
    tl->addWidget(m_text);
    tl->addWidget(m_retry, 0, Qt::AlignHCenter);
    tl->addStretch(2);

    addWidget(loading);
    addWidget(text);
    content->setParent(this);
    addWidget(content);
    retranslate();
    showLoading();
}

void LoadArea::showLoading()
{
    m_error.clear();
    setCurrentIndex(Loading);
}

void LoadArea::showError(const QString &errorText)
{
    // Kept without its translated prefix, so retranslate can join it to the prefix in the new
    // language.
    m_error = errorText;
    m_text->setText(inv::tr(u"erreur_db") + errorText);
    m_retry->show();
    setCurrentIndex(Text);
}

// The text is shown as given and not kept for translation: after a language change the caller has
// to pass it again. Retry is hidden here, and showError brings it back.
void LoadArea::showMessage(const QString &text)
{
    m_error.clear();
    m_text->setText(text);
    m_retry->hide();
    setCurrentIndex(Text);
}

void LoadArea::showContent()
{
    m_error.clear();
    setCurrentIndex(Content);
}

bool LoadArea::isLoading() const
{
    return currentIndex() == Loading;
}

void LoadArea::retranslate()
{
    m_retry->setText(inv::tr(u"reessayer"));
    if (currentIndex() == Text && !m_error.isEmpty())
        m_text->setText(inv::tr(u"erreur_db") + m_error);
}

// The parent owns the field; the caller connects its signals.
QLineEdit *createSearchBox(QWidget *parent)
{
    auto *search = new QLineEdit(parent);
    search->setObjectName(QStringLiteral("gestion_recherche"));
    search->setClearButtonEnabled(true);
    search->addAction(materialIcon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    return search;
}

} // namespace inv

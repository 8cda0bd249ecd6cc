/*
 * Builds the login card and runs one login attempt at a time from it. submit checks the fields,
 * marks the page busy and hands over to login; the callback then either navigates away or shows
 * the error, the countdown and, for a database failure, the recovery panel. Error texts are kept
 * as key and detail so that retranslate can rebuild them when the language changes. The countdown
 * is worked out from an end time at each tick, and it only informs: the wait itself is enforced by
 * checkLogin.
 */
#include "accounts/loginpage.h"

#include "accounts/accountform.h"
#include "accounts/login.h"
#include "backup/recoverypanel.h"
#include "common/busyindicator.h"
#include "core/appstate.h"
#include "core/formatting.h"
#include "core/icons.h"
#include "frame/navigation.h"
#include "core/theme.h"
#include "core/translations.h"
#include "data/credentials.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace inv {

namespace {
const QColor kAmber{0xFF, 0xB3, 0x00};
constexpr int kCardWidth = 450;
} // namespace

LoginPage::LoginPage(QWidget *parent) : QWidget(parent)
{
    // Named before placeCentred runs, since that function derives the names page_login_defilement
    // and page_login_contenu from it.
    setObjectName(QStringLiteral("page_login"));

    QFrame *card = makeCard(QStringLiteral("login_carte"), kCardWidth);
    auto *layout = new QVBoxLayout(card);
    // Kept so that recoveryPanel can insert its widget into the card later.
    m_cardLayout = layout;
    layout->setContentsMargins(32, 20, 32, 28);
    layout->setSpacing(0);

    m_language = new QPushButton;
    m_language->setObjectName(QStringLiteral("login_langue"));
    m_language->setProperty("variant", QStringLiteral("text"));
    m_language->setIcon(materialIcon(QStringLiteral("translate"), theme::kAccent, 20));
    m_language->setCursor(Qt::PointingHandCursor);
    auto *top = new QHBoxLayout;
    top->addStretch(1);
    top->addWidget(m_language);
    layout->addLayout(top);
    layout->addSpacing(8);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(10);
    heading->addStretch(1);
    heading->addWidget(iconLabel(QStringLiteral("vpn_key"), 34, kAmber));
    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("login_titre"));
    m_title->setProperty("role", QStringLiteral("titre_page"));
    heading->addWidget(m_title);
    heading->addStretch(1);
    layout->addLayout(heading);
    layout->addSpacing(22);

    m_error = makeBanner(QStringLiteral("login_erreur"), BannerKind::Error);
    m_error->hide();
    layout->addWidget(m_error);
    m_wait = makeBanner(QStringLiteral("login_attente"), BannerKind::Notice);
    m_wait->setAlignment(Qt::AlignCenter);
    // The same space below it as below the error banner.
    m_wait->setStyleSheet(m_wait->styleSheet().replace(QStringLiteral("; }"), QStringLiteral("; margin-bottom: 14px; }")));
    m_wait->hide();
    layout->addWidget(m_wait);
    m_waitTick = new QTimer(this);
    // The tick only triggers a redraw. showWait recomputes the seconds from m_waitUntil, so a late
    // tick does not make the countdown drift.
    m_waitTick->setInterval(1000);
    connect(m_waitTick, &QTimer::timeout, this, &LoginPage::showWait);
    // The recovery panel goes below the banner when it is first needed.

    m_username = new QLineEdit;
    // The name has to be set before makeFieldLabel, which appends "_label" to it for the label's
    // own name.
    m_username->setObjectName(QStringLiteral("login_username"));
    m_username->setMinimumHeight(40);
    m_usernameLabel = makeFieldLabel(m_username);
    layout->addWidget(m_usernameLabel);
    layout->addSpacing(6);
    layout->addWidget(m_username);
    layout->addSpacing(16);

    m_password = makePasswordField(QStringLiteral("login_password"));
    m_eye = m_password->addAction(QIcon(), QLineEdit::TrailingPosition);
    m_eye->setObjectName(QStringLiteral("login_voir_mdp"));
    // The line edit makes its own tool button for the action. It is recognised by its default
    // action and given the same name, so that the widget can be found by name as well as the
    // action.
    for (QToolButton *button : m_password->findChildren<QToolButton *>())
        if (button->defaultAction() == m_eye)
            button->setObjectName(QStringLiteral("login_voir_mdp"));
    m_passwordLabel = makeFieldLabel(m_password);
    layout->addWidget(m_passwordLabel);
    layout->addSpacing(6);
    layout->addWidget(m_password);
    layout->addSpacing(26);

    m_button = new QPushButton;
    m_button->setObjectName(QStringLiteral("login_bouton"));
    m_button->setProperty("variant", QStringLiteral("filled"));
    m_button->setFixedHeight(46);
    m_button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_button->setCursor(Qt::PointingHandCursor);
    // While busy the button keeps its colour (the application's style
    // sheet) and shows the ring instead of its label.
    m_ring = new BusyIndicator(22, Qt::white, m_button);
    auto *ringLayout = new QHBoxLayout(m_button);
    ringLayout->setContentsMargins(0, 0, 0, 0);
    ringLayout->addWidget(m_ring, 0, Qt::AlignCenter);
    m_ring->hide();
    layout->addWidget(m_button);
    layout->addSpacing(18);

    m_accounts = new QLabel;
    m_accounts->setObjectName(QStringLiteral("login_comptes"));
    m_accounts->setAlignment(Qt::AlignCenter);
    m_accounts->setWordWrap(true);
    m_accounts->setProperty("role", QStringLiteral("muet"));
    layout->addWidget(m_accounts);

    m_copyright = new QLabel;
    m_copyright->setObjectName(QStringLiteral("login_copyright"));
    m_copyright->setAlignment(Qt::AlignCenter);
    m_copyright->setProperty("taille", QStringLiteral("petit")); // follows the language's font
    m_copyright->setProperty("role", QStringLiteral("muet"));

    placeCentred(this, card, m_copyright);

    connect(m_language, &QPushButton::clicked, this, [this] { toggleLanguage(this); });
    connect(m_username, &QLineEdit::returnPressed, m_password, qOverload<>(&QWidget::setFocus));
    connect(m_password, &QLineEdit::returnPressed, this, &LoginPage::submit);
    connect(m_button, &QPushButton::clicked, this, &LoginPage::submit);
    connect(m_eye, &QAction::triggered, this, [this] { setPasswordShown(!m_passwordShown); });
    connect(&AppState::instance(), &AppState::languageChanged, this, &LoginPage::retranslate);

    // These two calls come last because they touch nearly every widget made above: the first sets
    // the echo mode and the eye icon, the second fills in the texts.
    setPasswordShown(false);
    retranslate();
}

void LoginPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Focus is given on the first showing only; a later one leaves the cursor where the user had
    // it.
    if (!m_focused) {
        m_focused = true;
        m_username->setFocus();
    }
}

void LoginPage::retranslate()
{
    m_language->setText(inv::tr(u"autre_langue"));
    m_title->setText(inv::tr(u"login_titre"));
    m_usernameLabel->setText(inv::tr(u"login_username"));
    m_passwordLabel->setText(inv::tr(u"login_password"));
    // A language change during a login must not bring the label back over the ring.
    m_button->setText(m_busy ? QString() : inv::tr(u"login_bouton"));
    m_accounts->setText(inv::tr(u"login_comptes"));
    // The notice begins with Latin letters: a right-to-left mark keeps its
    // Arabic reading order.
    m_copyright->setText(currentLanguage() == u"ar" ? QChar(0x200F) + inv::tr(u"login_copyright")
                                                     : inv::tr(u"login_copyright"));
    // Composed the same way as in setError; a change to one needs the same change in the other.
    // The detail is isolated so that its reading direction does not disturb the translated
    // sentence.
    m_error->setText(m_errorKey.isEmpty() ? QString() : inv::tr(m_errorKey) + isolateText(m_errorDetail));
    // Rewrites the countdown in the new language at once instead of at the next tick.
    showWait();
}

void LoginPage::submit()
{
    // Enter in the password field still arrives here while the button is disabled, so the flag is
    // what prevents a second job.
    if (m_busy)
        return;
    // The name is trimmed, so one made of spaces counts as empty. The password is passed on
    // exactly as typed, since spaces may belong to it.
    const QString username = m_username->text().trimmed();
    const QString password = m_password->text();
    setError(QString());
    // Stops before any database job, so an incomplete form is not counted as a failed attempt.
    if (username.isEmpty() || password.isEmpty()) {
        setError(QStringLiteral("login_champs_vides"));
        return;
    }
    setBusy(true);
    login(this, username, password, [this](const LoginOutcome &outcome) {
        // The answer can arrive after the user has left; the page is then neither updated nor
        // allowed to navigate.
        if (!isShown(this))
            return;
        if (outcome.ok) {
            // The page ends here, busy: the next page replaces it.
            navigateTo(this, outcome.mustChangePassword ? QStringLiteral("/profil") : QStringLiteral("/home"));
            return;
        }
        setBusy(false);
        setError(outcome.errorKey, outcome.errorDetail);
        // Turns the remaining seconds into an end time: 30 seconds answered at 10:00:00 give
        // 10:00:30. With 0 the invalid time removes a countdown left by an earlier attempt.
        startWait(outcome.waitSeconds > 0 ? appNow().addSecs(outcome.waitSeconds) : QDateTime());
        // A database that cannot be read is not a dead end: the panel
        // offers the backups when that is the cause.
        if (outcome.errorKey == u"erreur_db")
            recoveryPanel()->inspect();
    });
}

RecoveryPanel *LoginPage::recoveryPanel()
{
    if (!m_recovery) {
        m_recovery = new RecoveryPanel;
        // The position is looked up rather than fixed. With the banner at index 4 the panel goes
        // in at 5 and pushes the countdown to 6. The card takes ownership of it.
        m_cardLayout->insertWidget(m_cardLayout->indexOf(m_error) + 1, m_recovery);
        // Once the panel reports a replacement, the error that led to it no longer applies.
        connect(m_recovery, &RecoveryPanel::replaced, this, [this] { setError(QString()); });
    }
    return m_recovery;
}

void LoginPage::setBusy(bool busy)
{
    // Stored as well as shown, because submit and retranslate both depend on it.
    m_busy = busy;
    m_button->setEnabled(!busy);
    m_button->setText(busy ? QString() : inv::tr(u"login_bouton"));
    m_ring->setVisible(busy);
}

void LoginPage::setError(const QString &key, const QString &detail)
{
    // An empty key means no error: the text is emptied and the banner hidden, so it takes no room
    // in the card.
    m_errorKey = key;
    m_errorDetail = detail;
    m_error->setText(key.isEmpty() ? QString() : inv::tr(key) + isolateText(detail));
    m_error->setVisible(!key.isEmpty());
}

void LoginPage::setPasswordShown(bool shown)
{
    m_passwordShown = shown;
    m_password->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    // The open eye while masked, the crossed eye while shown.
    m_eye->setIcon(materialIcon(shown ? QStringLiteral("visibility_off") : QStringLiteral("visibility"),
                                theme::kMuted, 20));
}

void LoginPage::startWait(const QDateTime &until)
{
    m_waitUntil = until;
    // Shows the first figure immediately; the timer alone would leave a second without one.
    showWait();
}

int LoginPage::waitSecondsShown() const
{
    // isHidden() reports an explicit hide(). isVisible() would also be false while the page itself
    // is not on screen, and a running countdown would then read as 0.
    return m_wait->isHidden() ? 0 : secondsLeft(m_waitUntil, appNow());
}

void LoginPage::showWait()
{
    const int left = secondsLeft(m_waitUntil, appNow());
    // Reached at the end of a countdown and also when none was set, since startWait passes an
    // invalid time to clear it. Stopping the timer here keeps an idle page from ticking.
    if (left <= 0) {
        m_waitUntil = QDateTime();
        m_waitTick->stop();
        m_wait->hide();
        return;
    }
    // The figures keep their order in the Arabic sentence.
    m_wait->setText(inv::tr(u"login_attente") + u' ' + isolateLtr(formatWait(left)));
    m_wait->show();
    // Starting a running timer would restart its interval, so a language change in mid-second
    // would delay the next tick.
    if (!m_waitTick->isActive())
        m_waitTick->start();
}

} // namespace inv

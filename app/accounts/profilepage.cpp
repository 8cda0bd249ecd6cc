/*
 * Shows the account's name and role with a form to change its password, in one of two layouts. The
 * forced one stands alone, centred, with a notice and a logout button and without the current
 * password field; the other sits at the top of the frame's body. submit passes the fields
 * unchecked to submitPasswordChange, since the rules are applied in changePassword, and shows the
 * resulting message. retranslate fills in the texts and runs again when the language or the
 * session changes. Widgets that belong to one layout are null in the other and are tested before
 * use.
 */
#include "accounts/profilepage.h"

#include "accounts/accountform.h"
#include "accounts/login.h"
#include "frame/messagebar.h"
#include "core/appstate.h"
#include "core/icons.h"
#include "frame/navigation.h"
#include "core/session.h"
#include "core/theme.h"
#include "core/translations.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace inv {

namespace {
constexpr int kCardWidth = 460;
} // namespace

ProfilePage::ProfilePage(bool forced, QWidget *parent) : QWidget(parent), m_forced(forced)
{
    // Set first because placeCentred builds the names of the scroll area and its content from it
    // in the forced layout.
    setObjectName(forced ? QStringLiteral("page_profil_force") : QStringLiteral("profil_corps"));

    QFrame *card = makeCard(QStringLiteral("profil_carte"), kCardWidth);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(28, 24, 28, 24);
    layout->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(iconLabel(QStringLiteral("account_circle"), 40, theme::kAccent), 0, Qt::AlignVCenter);
    auto *who = new QVBoxLayout;
    who->setSpacing(2);
    m_username = new QLabel;
    m_username->setObjectName(QStringLiteral("profil_username"));
    m_username->setTextFormat(Qt::PlainText);
    QFont bold = m_username->font();
    bold.setBold(true);
    // Scaled from the font in use, so a 10 point font gives 11.5 and the name stays in proportion
    // to the other text.
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    m_username->setFont(bold);
    m_role = new QLabel;
    m_role->setObjectName(QStringLiteral("profil_rang"));
    m_role->setProperty("role", QStringLiteral("muet"));
    // On the starting side whatever the script of the user name.
    who->addWidget(m_username, 0, Qt::AlignLeading);
    who->addWidget(m_role, 0, Qt::AlignLeading);
    header->addLayout(who, 1);
    layout->addLayout(header);
    layout->addSpacing(18);

    // The banner is left without text here; retranslate writes it, as it does for the other
    // labels.
    if (forced) {
        m_notice = makeBanner(QStringLiteral("profil_obligatoire"), BannerKind::Notice);
        layout->addWidget(m_notice);
        layout->addSpacing(16);
    }

    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("profil_changer"));
    m_title->setProperty("role", QStringLiteral("titre_section"));
    layout->addWidget(m_title);
    layout->addSpacing(12);

    m_error = new QLabel;
    m_error->setObjectName(QStringLiteral("profil_erreur"));
    m_error->setWordWrap(true);
    m_error->setProperty("role", QStringLiteral("erreur"));
    // Hidden until setError receives a key, so the form does not reserve room for an error.
    m_error->hide();
    layout->addWidget(m_error);
    layout->addSpacing(4);

    // Adds the label and its field with the same gaps each time, 10 above the label and 6 between
    // the two. The label is returned so that retranslate can set its text. The field must already
    // have its name, from which makeFieldLabel derives the label's.
    auto addField = [layout](QLineEdit *field) {
        QLabel *label = makeFieldLabel(field);
        layout->addSpacing(10);
        layout->addWidget(label);
        layout->addSpacing(6);
        layout->addWidget(field);
        return label;
    };
    // changePassword skips the current password when the session must change it, so the forced
    // layout does not ask for it. m_current and m_currentLabel then stay null.
    if (!forced) {
        m_current = makePasswordField(QStringLiteral("profil_ancien"));
        m_currentLabel = addField(m_current);
    }
    m_new = makePasswordField(QStringLiteral("profil_nouveau"));
    m_newLabel = addField(m_new);
    m_confirmation = makePasswordField(QStringLiteral("profil_confirmation"));
    m_confirmationLabel = addField(m_confirmation);
    layout->addSpacing(22);

    m_submit = new QPushButton;
    m_submit->setObjectName(QStringLiteral("profil_valider"));
    m_submit->setProperty("variant", QStringLiteral("filled"));
    m_submit->setMinimumHeight(42);
    m_submit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_submit->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_submit);

    if (forced) {
        // The way out for a user who does not want to choose a new password now, as this layout is
        // shown without the frame.
        m_logout = new QPushButton;
        m_logout->setObjectName(QStringLiteral("profil_deconnexion"));
        m_logout->setProperty("variant", QStringLiteral("text"));
        m_logout->setIcon(materialIcon(QStringLiteral("logout"), theme::kError, 20));
        m_logout->setCursor(Qt::PointingHandCursor);
        // The selector names this one button, so the colour does not spread to other buttons.
        m_logout->setStyleSheet(QStringLiteral("QPushButton#profil_deconnexion { color: %1; }")
                                    .arg(theme::kError.name()));
        layout->addSpacing(10);
        layout->addWidget(m_logout, 0, Qt::AlignHCenter);
        connect(m_logout, &QPushButton::clicked, this, [this] { logout(this); });
        placeCentred(this, card);
    } else {
        // At the top of the frame's body, on the starting side; scrolls
        // when the window is too low.
        auto *scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("profil_defilement"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("profil_contenu"));
        content->setAttribute(Qt::WA_StyledBackground);
        content->setStyleSheet(QStringLiteral("QWidget#profil_contenu { background: %1; }")
                                   .arg(theme::kBackground.name()));
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        auto *row = new QHBoxLayout;
        // With 1000 against 1 the card takes nearly all the width until it reaches its maximum. In
        // a body 1000 pixels wide it stops at 460 and the stretch fills the rest; in a narrow one
        // it shrinks with the window.
        row->addWidget(card, 1000);
        row->addStretch(1);
        column->addLayout(row);
        // Takes the spare height, which keeps the card at the top.
        column->addStretch(1);
        scroll->setWidget(content);
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(scroll);
    }

    // Enter moves on to the next field; in the confirmation it submits.
    if (m_current)
        connect(m_current, &QLineEdit::returnPressed, m_new, qOverload<>(&QWidget::setFocus));
    // Connected in both layouts; in the forced one this field is the first of the chain.
    connect(m_new, &QLineEdit::returnPressed, m_confirmation, qOverload<>(&QWidget::setFocus));
    connect(m_confirmation, &QLineEdit::returnPressed, this, &ProfilePage::submit);
    connect(m_submit, &QPushButton::clicked, this, &ProfilePage::submit);
    connect(&AppState::instance(), &AppState::languageChanged, this, &ProfilePage::retranslate);
    // The user name may be replaced while the page is shown (own account renamed).
    connect(&AppState::instance(), &AppState::sessionChanged, this, &ProfilePage::retranslate);

    // Comes after all the widgets exist, because it writes to them without testing those that both
    // layouts have.
    retranslate();
}

void ProfilePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_focused) {
        // Remembered so that showing the page again does not pull the cursor back to the first
        // field.
        m_focused = true;
        (m_current ? m_current : m_new)->setFocus();
    }
}

void ProfilePage::retranslate()
{
    // Read afresh at each call, so a renamed account shows its new name without the page being
    // rebuilt.
    const Session &session = currentSession();
    m_username->setText(session.username);
    // The translation key is put together from the rank: a rank "x" looks up "role_x". A new rank
    // therefore needs a translation under that key.
    m_role->setText(inv::tr(QString(QStringLiteral("role_") + session.rank)));
    if (m_notice)
        m_notice->setText(inv::tr(u"profil_obligatoire"));
    m_title->setText(inv::tr(u"profil_changer"));
    if (m_currentLabel)
        m_currentLabel->setText(inv::tr(u"profil_ancien"));
    m_newLabel->setText(inv::tr(u"profil_nouveau"));
    m_confirmationLabel->setText(inv::tr(u"profil_confirmation"));
    m_submit->setText(inv::tr(u"profil_changer").toUpper());
    if (m_logout)
        m_logout->setText(inv::tr(u"menu_logout"));
    // The message is rebuilt from its key, as in setError, so an error on display changes language
    // with the rest.
    m_error->setText(m_errorKey.isEmpty() ? QString() : inv::tr(m_errorKey) + m_errorDetail);
}

void ProfilePage::submit()
{
    // Disabling the button does not stop Enter in the confirmation field, which calls this method
    // directly.
    if (m_busy)
        return;
    // Read before the job starts: on success submitPasswordChange clears the flag before it runs
    // the callback, where it would already read false and the user would not be taken to /home.
    const bool forcedChange = currentSession().mustChangePassword;
    setBusy(true);
    setError(QString());
    // Empty fields are sent as they are: an empty new password has size 0, below 4, and comes back
    // as users_err_mdp_court. Without a current field an empty text takes its place.
    submitPasswordChange(this, m_current ? m_current->text() : QString(), m_new->text(),
                         m_confirmation->text(), [this, forcedChange](const ActionResult &result) {
                             // If the user has left the page, the change is still stored, but no
                             // message is shown and no navigation follows.
                             if (!isShown(this))
                                 return;
                             setBusy(false);
                             if (!result.ok) {
                                 // The fields keep their contents after a failure, so the user can
                                 // correct one without typing the others again.
                                 setError(result.messageKey, result.detail);
                                 return;
                             }
                             if (m_current)
                                 m_current->clear();
                             // The passwords are removed from the form once stored, which matters
                             // when the page stays open after an unforced change.
                             m_new->clear();
                             m_confirmation->clear();
                             showMessage(this, inv::tr(result.messageKey), true);
                             if (forcedChange)
                                 navigateTo(this, QStringLiteral("/home"));
                         });
}

void ProfilePage::setBusy(bool busy)
{
    // Both parts are needed: the flag holds back Enter, the disabled button shows that work is
    // going on.
    m_busy = busy;
    m_submit->setEnabled(!busy);
}

void ProfilePage::setError(const QString &key, const QString &detail)
{
    // Key and detail are stored rather than the finished sentence, which retranslate could not
    // turn into another language.
    m_errorKey = key;
    m_errorDetail = detail;
    m_error->setText(key.isEmpty() ? QString() : inv::tr(key) + detail);
    m_error->setVisible(!key.isEmpty());
}

} // namespace inv

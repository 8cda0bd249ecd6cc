/*
 * Asks for a password twice and accepts it only once it passes the checks in validate. ask() runs
 * the dialog, waits until it closes, and returns the text or none. A refused entry leaves the
 * dialog open with a message.
 */
#include "shell/adminpassworddialog.h"

#include "core/passwords.h"
#include "core/translations.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace inv {

AdminPasswordDialog::AdminPasswordDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("init_admin_dialog"));
    setWindowTitle(inv::tr(u"init_admin_titre"));
    setModal(true);

    auto *intro = new QLabel(inv::tr(u"init_admin_texte"), this);
    intro->setWordWrap(true);

    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("init_admin_mdp"));
    m_password->setEchoMode(QLineEdit::Password);
    m_confirmation = new QLineEdit(this);
    m_confirmation->setObjectName(QStringLiteral("init_admin_confirmation"));
    m_confirmation->setEchoMode(QLineEdit::Password);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("init_admin_erreur"));
    m_error->setStyleSheet(QStringLiteral("color: #DC3545;"));
    m_error->setWordWrap(true);
    // Stays hidden until validate has a message to show.
    m_error->hide();

    auto *form = new QFormLayout;
    form->addRow(inv::tr(u"init_admin_mdp"), m_password);
    form->addRow(inv::tr(u"init_admin_confirmation"), m_confirmation);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(inv::tr(u"valider"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("init_admin_valider"));
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(inv::tr(u"annuler"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("init_admin_annuler"));
    // The accept button leads to validate rather than straight to accept(), otherwise a refused
    // password would still close the dialog as accepted.
    connect(buttons, &QDialogButtonBox::accepted, this, &AdminPasswordDialog::validate);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addWidget(m_error);
    layout->addWidget(buttons);
    setMinimumWidth(420);
    setLayoutDirection(textDirectionOf(languageOf(this)));
}

QString AdminPasswordDialog::password() const
{
    return m_password->text();
}

// The first failed check gives the message. With a minimum of 4, "abc" is too short whatever the
// confirmation holds, while "abcd" against "abce" reports the confirmation. The text is not
// trimmed, so spaces count towards the length.
void AdminPasswordDialog::validate()
{
    QString error;
    if (m_password->text().size() < kMinimumLength)
        error = inv::tr(u"init_admin_err_court");
    else if (m_password->text() != m_confirmation->text())
        error = inv::tr(u"init_admin_err_confirmation");
    else if (passwordTooLong(m_password->text()))
        error = inv::tr(u"mdp_trop_long");
    if (error.isEmpty()) {
        accept();
        return;
    }
    m_error->setText(error);
    m_error->show();
}

std::optional<QString> AdminPasswordDialog::ask(QWidget *parent)
{
    // The dialog lives on the stack while exec() runs its own event loop, and the password is
    // copied out before it is destroyed. Closing the window or pressing Escape counts as a cancel.
    AdminPasswordDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.password();
}

} // namespace inv

#pragma once

// The password change ("/profil"). Normal mode: the card alone, to be set
// at the top of a page frame; the current password is asked. Forced mode
// (the account must choose a new password): the card centred alone on the
// grey background with a notice and a logout button, no current password.
// Interface thread.

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace inv {

class ProfilePage : public QWidget
{
    Q_OBJECT
public:
    explicit ProfilePage(bool forced, QWidget *parent = nullptr);

    bool isForced() const { return m_forced; }
    bool isBusy() const { return m_busy; }
    // The error shown (key; empty when none).
    QString errorKey() const { return m_errorKey; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void retranslate();
    void submit();
    void setBusy(bool busy);
    void setError(const QString &key, const QString &detail = QString());

    const bool m_forced;
    bool m_busy = false;
    bool m_focused = false;
    QString m_errorKey;
    QString m_errorDetail;

    QLabel *m_username;
    QLabel *m_role;
    QLabel *m_notice = nullptr;
    QLabel *m_title;
    QLabel *m_error;
    QLabel *m_currentLabel = nullptr;
    QLineEdit *m_current = nullptr;
    QLabel *m_newLabel;
    QLineEdit *m_new;
    QLabel *m_confirmationLabel;
    QLineEdit *m_confirmation;
    QPushButton *m_submit;
    QPushButton *m_logout = nullptr;
};

} // namespace inv

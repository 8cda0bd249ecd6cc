#pragma once

// The login page: a card centred on the grey background with the language
// button, the heading, the error banner, the user name and password fields
// (with the eye toggle) and the button that logs in. Shown alone, without
// the page frame, for every route while nobody is logged in. When a login
// fails because the database file cannot be read, the recovery panel under
// the error names the file and offers the backups. Interface thread.

#include <QDateTime>
#include <QString>
#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace inv {

class BusyIndicator;
class RecoveryPanel;

class LoginPage : public QWidget
{
    Q_OBJECT
public:
    explicit LoginPage(QWidget *parent = nullptr);

    bool isBusy() const { return m_busy; }
    bool isPasswordShown() const { return m_passwordShown; }
    // The error shown (key and detail; empty when none).
    QString errorKey() const { return m_errorKey; }
    // The seconds the countdown under the error shows (0 when hidden).
    int waitSecondsShown() const;
    // The panel offering the backups, below the error banner: made when the
    // database first proves unreadable, or when first asked for.
    RecoveryPanel *recoveryPanel();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void retranslate();
    void submit();
    void setBusy(bool busy);
    void setError(const QString &key, const QString &detail = QString());
    void setPasswordShown(bool shown);
    // Counts down to `until` (application clock); an invalid time hides it.
    void startWait(const QDateTime &until);
    void showWait();

    bool m_busy = false;
    bool m_passwordShown = false;
    bool m_focused = false;
    QString m_errorKey;
    QString m_errorDetail;

    QPushButton *m_language;
    QLabel *m_title;
    QLabel *m_error;
    QLabel *m_wait;     // the countdown of a wait after repeated failures
    QTimer *m_waitTick;
    QDateTime m_waitUntil;
    QVBoxLayout *m_cardLayout;
    RecoveryPanel *m_recovery = nullptr;
    QLabel *m_usernameLabel;
    QLineEdit *m_username;
    QLabel *m_passwordLabel;
    QLineEdit *m_password;
    QAction *m_eye;
    QPushButton *m_button;
    BusyIndicator *m_ring;
    QLabel *m_accounts;
    QLabel *m_copyright;
};

} // namespace inv

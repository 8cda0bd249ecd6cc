#include "checklogin.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

namespace runner {

namespace {

constexpr int kTimeLimitMs = 60000;
constexpr int kPollMs = 50;

bool readLine(QString *line)
{
    std::string text;
    if (!std::getline(std::cin, text))
        return false;
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    *line = QString::fromStdString(text);
    return true;
}

// Key by key, as the keyboard would deliver the text.
void typeInto(QLineEdit *field, const QString &text)
{
    field->clear();
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(field, &release);
    }
}

// The visible page of the window (a widget whose element key starts with
// "page_"), if any.
QWidget *shownPage(QWidget *window)
{
    for (QWidget *page : window->findChildren<QWidget *>())
        if (page->objectName().startsWith(QStringLiteral("page_")) && page->isVisible())
            return page;
    return nullptr;
}

// The text of an error label when it shows, else empty.
QString shownError(QWidget *parent, const QString &key)
{
    auto *label = parent->findChild<QLabel *>(key);
    return label && label->isVisible() ? label->text() : QString();
}

class LoginDriver : public QObject
{
public:
    LoginDriver(QWidget *window, const LoginScript &script) : QObject(window), m_window(window), m_script(script)
    {
        m_clock.start();
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &LoginDriver::step);
        timer->start(kPollMs);
    }

private:
    void step()
    {
        if (m_finished)
            return;
        if (QWidget *modal = QApplication::activeModalWidget();
            modal && modal->objectName() == u"init_admin_dialog") {
            answerFirstStart(modal);
        } else if (QWidget *page = shownPage(m_window)) {
            const QString key = page->objectName();
            if (key == u"page_home") {
                std::printf("shown: %s\n", key.toUtf8().constData());
                finish(0, QString());
                return;
            }
            if (key == u"page_login")
                logIn(page);
            else if (key == u"page_profil_force")
                changePassword(page);
        }
        if (!m_finished && m_clock.elapsed() > kTimeLimitMs) {
            QWidget *page = shownPage(m_window);
            finish(1, QStringLiteral("no home page within %1 s (shown: %2)")
                          .arg(kTimeLimitMs / 1000)
                          .arg(page ? page->objectName() : QStringLiteral("none")));
        }
    }

    // A new database asks for the administrator's first password: the one
    // the login will use.
    void answerFirstStart(QWidget *dialog)
    {
        if (m_firstStartAnswered) {
            if (const QString error = shownError(dialog, QStringLiteral("init_admin_erreur")); !error.isEmpty())
                finish(1, QStringLiteral("first password refused: ") + error);
            return;
        }
        auto *password = dialog->findChild<QLineEdit *>(QStringLiteral("init_admin_mdp"));
        auto *confirmation = dialog->findChild<QLineEdit *>(QStringLiteral("init_admin_confirmation"));
        auto *ok = dialog->findChild<QAbstractButton *>(QStringLiteral("init_admin_valider"));
        if (!password || !confirmation || !ok) {
            finish(1, QStringLiteral("the first-start dialog has not its fields"));
            return;
        }
        m_firstStartAnswered = true;
        typeInto(password, m_script.password);
        typeInto(confirmation, m_script.password);
        ok->click();
    }

    void logIn(QWidget *page)
    {
        auto *button = page->findChild<QAbstractButton *>(QStringLiteral("login_bouton"));
        if (m_loginSubmitted) {
            // Refused once the page is no longer busy with the attempt.
            const QString error = shownError(page, QStringLiteral("login_erreur"));
            if (!error.isEmpty() && button && button->isEnabled())
                finish(1, QStringLiteral("login refused: ") + error);
            return;
        }
        auto *username = page->findChild<QLineEdit *>(QStringLiteral("login_username"));
        auto *password = page->findChild<QLineEdit *>(QStringLiteral("login_password"));
        if (!username || !password || !button) {
            finish(1, QStringLiteral("the login page has not its fields"));
            return;
        }
        m_loginSubmitted = true;
        typeInto(username, m_script.username);
        typeInto(password, m_script.password);
        button->click();
    }

    void changePassword(QWidget *page)
    {
        auto *button = page->findChild<QAbstractButton *>(QStringLiteral("profil_valider"));
        if (m_changeSubmitted) {
            const QString error = shownError(page, QStringLiteral("profil_erreur"));
            if (!error.isEmpty() && button && button->isEnabled())
                finish(1, QStringLiteral("new password refused: ") + error);
            return;
        }
        if (m_script.newPassword.isEmpty()) {
            finish(1, QStringLiteral("the account must choose a new password: give it on a third line"));
            return;
        }
        auto *newPassword = page->findChild<QLineEdit *>(QStringLiteral("profil_nouveau"));
        auto *confirmation = page->findChild<QLineEdit *>(QStringLiteral("profil_confirmation"));
        if (!newPassword || !confirmation || !button) {
            finish(1, QStringLiteral("the password change page has not its fields"));
            return;
        }
        m_changeSubmitted = true;
        typeInto(newPassword, m_script.newPassword);
        typeInto(confirmation, m_script.newPassword);
        button->click();
    }

    void finish(int status, const QString &message)
    {
        m_finished = true;
        m_script = LoginScript();
        if (!message.isEmpty())
            std::fprintf(stderr, "inventaire: %s\n", message.toLocal8Bit().constData());
        std::fflush(stdout);
        QApplication::exit(status);
    }

    QWidget *m_window;
    LoginScript m_script;
    QElapsedTimer m_clock;
    bool m_firstStartAnswered = false;
    bool m_loginSubmitted = false;
    bool m_changeSubmitted = false;
    bool m_finished = false;
};

} // namespace

std::optional<LoginScript> readLoginScript()
{
    LoginScript script;
    if (!readLine(&script.username) || !readLine(&script.password))
        return std::nullopt;
    readLine(&script.newPassword);
    if (script.username.trimmed().isEmpty() || script.password.isEmpty())
        return std::nullopt;
    return script;
}

void checkLogin(QWidget *window, const LoginScript &script)
{
    new LoginDriver(window, script);
}

} // namespace runner

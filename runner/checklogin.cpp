/*
 * Reads a login script from standard input and plays it through the real window's own fields and
 * buttons. A driver polls from a timer in the Qt event loop: each step looks for the first-start
 * dialog or the visible page, fills in a known form, and then waits for the window to move on. One
 * flag per form carries the progress between steps. The run ends in finish(), which sets the exit
 * status, on the home page, on a refusal or missing field, or at the time limit.
 */
#include "checklogin.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace runner {

namespace {

constexpr int kTimeLimitMs = 60000;
constexpr int kPollMs = 50;

bool readLine(QString *line)
{
    std::string text;
    if (!std::getline(std::cin, text))
        return false;
    // getline removes only the line feed; a carriage return left by a CR LF line end would
    // otherwise count as the last character of the password.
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
        // The key code is left unknown because QLineEdit inserts the text carried by the event.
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
        // exit() only asks the event loop to return, so a timer step can still arrive after
        // finish().
        if (m_finished)
            return;
        // The dialog is looked for before the pages, since a page may be visible behind it.
        // Another modal widget does not stop the search for a page.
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
        // One limit covers the whole run, counted from the constructor. The page is looked up
        // again because the step above may have changed it.
        if (!m_finished && m_clock.elapsed() > kTimeLimitMs) {
            QWidget *page = shownPage(m_window);
            finish(1, QStringLiteral("no home page within %1 s (shown: %2)")
                          .arg(kTimeLimitMs / 1000)
                          .arg(page ? page->objectName() : QStringLiteral("none")));
        }
    }

    struct Field
    {
        const char *key;
        const QString &text;
    };

    // Types into the form's fields and presses its button, once; on the
    // next steps, fails with the form's error once it shows and the form
    // is no longer busy with the attempt.
    void submitOnce(QWidget *form, bool *submitted, std::initializer_list<Field> fields, const char *buttonKey,
                    const char *errorKey, const QString &refusal)
    {
        auto *button = form->findChild<QAbstractButton *>(QString::fromLatin1(buttonKey));
        if (*submitted) {
            const QString error = shownError(form, QString::fromLatin1(errorKey));
            if (!error.isEmpty() && button && button->isEnabled())
                finish(1, refusal + QStringLiteral(": ") + error);
            return;
        }
        std::vector<QLineEdit *> edits;
        for (const Field &field : fields)
            edits.push_back(form->findChild<QLineEdit *>(QString::fromLatin1(field.key)));
        // All fields must be found before anything is typed, so a form is never half filled; a
        // missing one is a null entry in edits.
        if (!button || std::find(edits.begin(), edits.end(), nullptr) != edits.end()) {
            finish(1, form->objectName() + QStringLiteral(" has not its fields"));
            return;
        }
        *submitted = true;
        auto edit = edits.begin();
        for (const Field &field : fields)
            typeInto(*edit++, field.text);
        // The flag is set before the click: if the click runs a nested event loop, a timer step
        // inside it finds the form already submitted and does not press again.
        button->click();
    }

    // A new database asks for the administrator's first password: the one
    // the login will use.
    void answerFirstStart(QWidget *dialog)
    {
        submitOnce(dialog, &m_firstStartAnswered,
                   {{"init_admin_mdp", m_script.password}, {"init_admin_confirmation", m_script.password}},
                   "init_admin_valider", "init_admin_erreur", QStringLiteral("first password refused"));
    }

    void logIn(QWidget *page)
    {
        submitOnce(page, &m_loginSubmitted,
                   {{"login_username", m_script.username}, {"login_password", m_script.password}}, "login_bouton",
                   "login_erreur", QStringLiteral("login refused"));
    }

    void changePassword(QWidget *page)
    {
        // An empty new password means the script had no third line or a blank one, so the run ends
        // here instead of submitting an empty form.
        if (m_script.newPassword.isEmpty()) {
            finish(1, QStringLiteral("the account must choose a new password: give it on a third line"));
            return;
        }
        submitOnce(page, &m_changeSubmitted,
                   {{"profil_nouveau", m_script.newPassword}, {"profil_confirmation", m_script.newPassword}},
                   "profil_valider", "profil_erreur", QStringLiteral("new password refused"));
    }

    // Ends the run with the status that exec() returns. The flag is set first, so no later step
    // uses the emptied script; an empty message means success and prints nothing.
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
    // Each form is sent at most once in a run: a login page still visible while its attempt is
    // running is polled again without a second press.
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
    // The result is ignored because the third line is optional; at the end of input newPassword
    // stays empty.
    readLine(&script.newPassword);
    // Trimming serves this test only: the user name is passed on as read, and a password made of
    // spaces is accepted.
    if (script.username.trimmed().isEmpty() || script.password.isEmpty())
        return std::nullopt;
    return script;
}

void checkLogin(QWidget *window, const LoginScript &script)
{
    // The window owns the driver as its QObject parent. The call returns at once, and the steps
    // run when the event loop does.
    new LoginDriver(window, script);
}

} // namespace runner

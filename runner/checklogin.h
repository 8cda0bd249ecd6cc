#pragma once

// --check-login: a scripted login through the real window, as a user would
// do it. The user name, the password and, for an account that must choose a
// new password, that new password are read from standard input, one a line
// (never from the command line or the environment, and never printed). The
// page's fields are typed into and its buttons pressed: the first-start
// dialog of a new database (answered with the password), the login page,
// the forced password change. The program exits with 0 once the home page
// shows, otherwise with 1 (a refusal, a page it cannot get past, or no home
// page within the time limit). Interface thread.

#include <QString>

#include <optional>

class QWidget;

namespace runner {

struct LoginScript
{
    QString username;
    QString password;
    QString newPassword; // empty: the account is not expected to change it
};

// Reads the script from standard input: two lines, a third optional. None
// when the user name or the password is missing.
std::optional<LoginScript> readLoginScript();

// Drives the pages shown in `window` through the login, then quits the
// application with the outcome.
void checkLogin(QWidget *window, const LoginScript &script);

} // namespace runner

#pragma once

// The account that a user name and a password designate, looked up in the
// database `db` runs on: the login's and the recovery's check. bcrypt runs
// inside, so call it on a worker (a database job), never on the interface
// thread.

#include "data/appdatabase.h"

#include <QString>

#include <QDateTime>

#include <optional>

namespace inv {

struct Account
{
    qint64 id = 0;
    QString username; // as stored, not as typed
    QString rank;
    bool mustChangePassword = false;
};

// The account named `username` (surrounding white space removed, ASCII
// letter case ignored) when `password`, taken as typed, matches its stored
// hash; none otherwise. An unknown user name costs the same bcrypt
// computation as a wrong password. Throws DatabaseError.
std::optional<Account> accountFor(AppDatabase &db, const QString &username, const QString &password);

// Repeated failures for one user name slow the next attempts down: the
// first kLoginFreeFailures cost nothing more, each one after them makes the
// next attempt wait twice as long as the one before (2, 4, 8 ... seconds),
// at most kLoginMaxWaitSeconds. An attempt made during the wait is refused
// without its password being checked.
inline constexpr int kLoginFreeFailures = 5;
inline constexpr int kLoginMaxWaitSeconds = 300;

// The wait after `failures` failures in a row (0 while there are at most
// kLoginFreeFailures - 1).
int loginWaitSeconds(qint64 failures);

// The seconds left before `until` at `now` (0 once past), never more than
// kLoginMaxWaitSeconds: a clock put back leaves no longer wait.
int secondsLeft(const QDateTime &until, const QDateTime &now);

// A wait as the user reads it: minutes and seconds, "0:08", "5:00".
QString formatWait(int seconds);

// What a throttled check of a user name and a password found.
struct ThrottledCheck
{
    std::optional<Account> account; // none: refused, unknown, or a wrong password
    bool refused = false;           // made during the wait: the password was not checked
    int waitSeconds = 0;            // before the next attempt for that name is checked
};

// accountFor for a check whose database cannot keep the failures (the
// administrator of a backup named while the database file is unreadable):
// the failures per user name (white space around removed, ASCII letter case
// ignored) are counted in this process, under the same rule, at the
// application clock. Any thread. Throws DatabaseError.
ThrottledCheck accountForCountedInMemory(AppDatabase &db, const QString &username, const QString &password);

} // namespace inv

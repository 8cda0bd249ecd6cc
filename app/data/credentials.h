#pragma once

// The account that a user name and a password designate, looked up in the
// database `db` runs on: the login's and the recovery's check. bcrypt runs
// inside, so call it on a worker (a database job), never on the interface
// thread.

#include "data/appdatabase.h"

#include <QString>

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

} // namespace inv

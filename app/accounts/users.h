#pragma once

// User administration: the accounts list and the create, edit and delete
// operations with their rules (last administrator, own rank, own account,
// password length). Passwords are stored as bcrypt hashes, computed here:
// these data functions run on the database worker thread (never on the
// interface thread) or synchronously in tests. The logged-in user is the
// one of the session the job carries (db.session()).

#include "data/appdatabase.h"

#include <QList>
#include <QString>

#include <optional>

namespace inv {

// One account as the users page lists it.
struct UserAccount
{
    qint64 id = 0;
    QString username;
    QString rank;
    bool mustChange = false; // changer_mdp is 1
    QString createdAt;
};

// Every account, newest first: the rows (id, username, rank, changer_mdp,
// created_at) as the users page lists them, and as entries.
TextRows loadUserRows(AppDatabase &db);
QList<UserAccount> loadUsers(AppDatabase &db);

// The number of administrators other than account `id`.
int countOtherAdmins(AppDatabase &db, qint64 id);

// Whether another account (id excluded) has that name, ignoring letter case.
bool usernameTaken(AppDatabase &db, const QString &username, qint64 id = 0);

// Whether `session` may manage accounts and rights: an administrator, or
// nobody logged in (as for the write guard). The operations below refuse
// any other session with "acces_refuse", whatever the page showed.
bool mayAdministerAccounts(const Session &session);

// The username is trimmed, the password taken as typed. "users_ok_ajoute"
// on success; "mdp_trop_long" when the password exceeds bcrypt's 72 bytes.
ActionResult createUser(AppDatabase &db, const QString &username, const QString &password,
                        const QString &rank, bool mustChange);

// Outcome of updateUser. `sessionUsername` is set only after a successful
// update of the logged-in user's own account: the caller then passes it to
// setSessionUsername on the interface thread, so that the session shows the
// new name.
struct UserUpdateResult
{
    ActionResult result;
    std::optional<QString> sessionUsername;
};

// An empty password keeps the stored hash.
UserUpdateResult updateUser(AppDatabase &db, qint64 id, const QString &username, const QString &password,
                            const QString &rank, bool mustChange);

// The account's rights go with it.
ActionResult deleteUser(AppDatabase &db, qint64 id);

} // namespace inv

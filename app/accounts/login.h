#pragma once

// Login and password change. The data functions (loadRights, checkLogin,
// changePassword) take the statement runner and run in one database job on
// the worker; bcrypt runs inside that job, off the interface thread. The
// actions login and submitPasswordChange start those jobs from the
// interface thread and deliver their outcome back to it.

#include "core/session.h"
#include "data/appdatabase.h"
#include "data/errors.h"

#include <QString>

#include <functional>

class QObject;

namespace inv {

// The account's rows of droits as page key -> rights ("1" means true).
RightsMap loadRights(AppDatabase &db, qint64 userId);

// What the lookup of an account and the check of its password found.
struct LoginCheck
{
    bool ok = false; // false: no account of that name, a wrong password, or refused
    bool refused = false; // made during the wait: the password was not checked
    int waitSeconds = 0;  // before the next attempt for that name is checked
    qint64 userId = 0;
    QString username; // as stored, not as typed
    QString rank;
    bool mustChangePassword = false;
    RightsMap rights;
};

// Looks the account up by user name (surrounding white space removed,
// ASCII letter case ignored) and checks `password`, taken as typed, against
// its stored hash; on success reads its rights. An unknown user name costs
// the same bcrypt computation as a wrong password, and is counted the same:
// the failures in a row of each name typed are kept in tentatives_connexion
// and slow the next attempts down as loginWaitSeconds says (an attempt
// during the wait is refused without its password being checked); a
// success clears them. Every attempt is journaled with the name typed.
// Throws DatabaseError.
LoginCheck checkLogin(AppDatabase &db, const QString &username, const QString &password);

// Changes the password of the session's account, rules in order: new
// shorter than 4 -> users_err_mdp_court; new differs from the confirmation
// -> profil_err_confirmation; account gone -> users_err_introuvable; wrong
// current password (unless the session must change its password) ->
// profil_err_ancien; new equal to the stored one -> profil_err_identique;
// new longer than bcrypt's 72 bytes -> mdp_trop_long. Success stores the
// new hash with changer_mdp = 0 and gives profil_ok; a DatabaseError gives
// users_err_db. Nothing is stored on failure.
ActionResult changePassword(AppDatabase &db, const QString &current, const QString &newPassword,
                            const QString &confirmation);

// The pause before a failed login is answered.
inline constexpr int kLoginFailurePauseMs = 500;

// A login attempt as the login page shows it.
struct LoginOutcome
{
    bool ok = false;
    bool mustChangePassword = false;
    QString errorKey;    // login_incorrect, erreur_db, or a key of the opening's own
    QString errorDetail; // the database's error text after erreur_db, or the own key's detail
    int waitSeconds = 0; // before the next attempt for that name is checked
};

// Interface thread. Runs checkLogin on the database worker (the first
// statement opens the database). Success starts the session before `done`;
// a wrong password or an unknown user name is answered login_incorrect
// after the same pause of kLoginFailurePauseMs (a timer, nothing blocks),
// an attempt made during the wait login_bloque after the same pause, both
// with the seconds left to wait;
// a database that cannot be opened or a failing lookup gives erreur_db with
// the error's text; a message of the opening's own (a creation cancelled at
// the password dialog, a file of a newer version, a failed upgrade) gives
// its key and its detail. `done` runs on the interface thread unless `context`
// has been destroyed meanwhile.
void login(QObject *context, const QString &username, const QString &password,
           std::function<void(const LoginOutcome &)> done);

// Interface thread. Runs changePassword on the database worker with the
// session in force now; on success clears the session's must-change flag
// (when the same account is still logged in) before `done`. `done` runs on
// the interface thread unless `context` has been destroyed meanwhile.
void submitPasswordChange(QObject *context, const QString &current, const QString &newPassword,
                          const QString &confirmation, std::function<void(const ActionResult &)> done);

} // namespace inv

#include "accounts/login.h"

#include "core/passwords.h"
#include "data/credentials.h"
#include "data/databaseworker.h"
#include "data/journal.h"

#include <QPointer>
#include <QTimer>

namespace inv {

RightsMap loadRights(AppDatabase &db, qint64 userId)
{
    RightsMap rights;
    const TextRows rows = db.queryAll(
        u"SELECT page, voir, modifier FROM droits WHERE id_utilisateur = :id",
        {{QStringLiteral("id"), userId}});
    for (const TextRow &row : rows)
        rights.insert(row[u"page"], PageRights{row[u"voir"] == u"1", row[u"modifier"] == u"1"});
    return rights;
}

LoginCheck checkLogin(AppDatabase &db, const QString &username, const QString &password)
{
    const std::optional<Account> account = accountFor(db, username, password);
    // Every attempt is journaled under the name typed, never the password.
    JournalNote attempt{(account ? journal::kLogin : journal::kLoginFailed).toString(), QStringLiteral("utilisateurs"),
                        account ? std::optional<qint64>(account->id) : std::nullopt, username.trimmed()};
    attempt.actor = account ? account->username : username.trimmed();
    attempt.actorId = attempt.recordId;
    journalEvent(db, std::move(attempt));
    if (!account)
        return {};
    LoginCheck check;
    check.ok = true;
    check.userId = account->id;
    check.username = account->username;
    check.rank = account->rank;
    check.mustChangePassword = account->mustChangePassword;
    check.rights = loadRights(db, check.userId);
    return check;
}

ActionResult changePassword(AppDatabase &db, const QString &current, const QString &newPassword,
                            const QString &confirmation)
{
    if (newPassword.size() < 4)
        return ActionResult::failure(QStringLiteral("users_err_mdp_court"));
    if (newPassword != confirmation)
        return ActionResult::failure(QStringLiteral("profil_err_confirmation"));

    const Session &session = db.session();
    if (!session.userId)
        return ActionResult::failure(QStringLiteral("users_err_introuvable"));
    const qint64 userId = *session.userId;
    try {
        const std::optional<TextRow> row =
            db.queryOne(u"SELECT password FROM utilisateurs WHERE id = :id", {{QStringLiteral("id"), userId}});
        if (!row)
            return ActionResult::failure(QStringLiteral("users_err_introuvable"));
        const QString stored = row->text(u"password");
        if (!session.mustChangePassword && !checkPasswordSync(current, stored))
            return ActionResult::failure(QStringLiteral("profil_err_ancien"));
        if (checkPasswordSync(newPassword, stored))
            return ActionResult::failure(QStringLiteral("profil_err_identique"));
        if (passwordTooLong(newPassword))
            return ActionResult::failure(QStringLiteral("mdp_trop_long"));
        const std::optional<QString> hash = hashPasswordSync(newPassword);
        if (!hash)
            return ActionResult::failure(QStringLiteral("mdp_trop_long"));
        db.inTransaction([&](AppDatabase &t) {
            journalWrite(t, {journal::kPasswordChange.toString(), QStringLiteral("utilisateurs"), userId});
            t.execute(u"UPDATE utilisateurs SET password = :password, changer_mdp = 0 WHERE id = :id",
                      {{QStringLiteral("password"), *hash}, {QStringLiteral("id"), userId}});
        });
    } catch (const DatabaseError &error) {
        return databaseFailureResult(error, QStringLiteral("users_err_db"));
    }
    return ActionResult::success(QStringLiteral("profil_ok"));
}

void login(QObject *context, const QString &username, const QString &password,
           std::function<void(const LoginOutcome &)> done)
{
    dbCall(
        context,
        [username, password](AppDatabase &db) { return checkLogin(db, username, password); },
        [context, done = std::move(done)](const DbOutcome<LoginCheck> &outcome) {
            if (!outcome.ok()) {
                // A message of the program's own (a cancelled creation, a file
                // of a newer version, a failed upgrade) with its detail
                // stands alone; a database failure follows erreur_db.
                const DbFailure &failure = outcome.failure();
                done(failure.messageKey.isEmpty()
                         ? LoginOutcome{false, false, QStringLiteral("erreur_db"), outcome.errorText()}
                         : LoginOutcome{false, false, failure.messageKey, failure.messageDetail});
                return;
            }
            const LoginCheck &check = outcome.value();
            if (!check.ok) {
                QTimer::singleShot(kLoginFailurePauseMs, context, [done] {
                    done(LoginOutcome{false, false, QStringLiteral("login_incorrect"), QString()});
                });
                return;
            }
            startSession(check.mustChangePassword, check.rights, check.userId, check.rank,
                         check.username);
            done(LoginOutcome{true, check.mustChangePassword, QString(), QString()});
        });
}

void submitPasswordChange(QObject *context, const QString &current, const QString &newPassword,
                          const QString &confirmation, std::function<void(const ActionResult &)> done)
{
    const std::optional<qint64> userId = currentSession().userId;
    dbCall(
        context,
        [current, newPassword, confirmation](AppDatabase &db) {
            return changePassword(db, current, newPassword, confirmation);
        },
        [userId, done = std::move(done)](const DbOutcome<ActionResult> &outcome) {
            const ActionResult result = actionResultOf(outcome);
            if (result.ok && currentSession().userId == userId)
                setMustChangePassword(false);
            done(result);
        });
}

} // namespace inv

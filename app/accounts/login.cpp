/*
 * Answers login attempts and password changes in two layers. login and submitPasswordChange start
 * a database job through dbCall and turn its outcome into what their callers receive; checkLogin
 * and changePassword do the work inside that job. A login reads the stored failures of the typed
 * name, checks the password unless a wait is running, then writes the counter and the journal in
 * one transaction and, on success, reads the rights. The session is changed in the callbacks, not
 * in the jobs, and before `done` is called, so a caller can move to the next page straight from
 * its callback.
 */
#include "accounts/login.h"

#include "core/formatting.h"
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
    // The columns are compared as text: a right is given when its column reads exactly "1", and
    // other text gives false. A page without a row gets no entry in the map.
    for (const TextRow &row : rows)
        rights.insert(row[u"page"], PageRights{row[u"voir"] == u"1", row[u"modifier"] == u"1"});
    return rights;
}

namespace {

// The failures in a row of one user name and the end of its wait, as
// tentatives_connexion keeps them.
struct StoredAttempts
{
    qint64 failures = 0;
    // Stays invalid when no wait is stored or the stored text does not parse, so test isValid()
    // before formatting it.
    QDateTime until;
};

StoredAttempts storedAttempts(AppDatabase &db, const QString &username)
{
    const std::optional<TextRow> row = db.queryOne(
        u"SELECT echecs, bloque_jusqua FROM tentatives_connexion WHERE username = :username",
        {{QStringLiteral("username"), username}});
    // A name without a row counts as zero failures and no wait, which is also the state a
    // successful login leaves behind.
    if (!row)
        return {};
    StoredAttempts attempts;
    attempts.failures = row->text(u"echecs").toLongLong();
    if (const std::optional<QDateTime> until = parseDateTime(row->text(u"bloque_jusqua")))
        attempts.until = *until;
    return attempts;
}

// The end of a wait of `seconds` from `now`, in whole seconds as stored,
// never earlier than the wait asks.
QString waitEnd(const QDateTime &now, int seconds)
{
    QDateTime until = now.addSecs(seconds);
    // Rounded up, since dropping the milliseconds would end the wait early. From 10:00:00.250 with
    // 5 seconds the end is 10:00:05.250, and adding 750 ms gives 10:00:06.
    if (until.time().msec() != 0)
        until = until.addMSecs(1000 - until.time().msec());
    return formatTimestamp(until);
}

} // namespace

LoginCheck checkLogin(AppDatabase &db, const QString &username, const QString &password)
{
    const QString typed = username.trimmed();
    // An attempt during the wait is refused before the password is looked
    // at, the same way whether the name is known or not.
    const StoredAttempts before = storedAttempts(db, typed);
    // Worked out once and used for the whole attempt, so that skipping the password check, the
    // refusal and the seconds reported cannot disagree if the wait runs out in between.
    const int left = secondsLeft(before.until, appNow());
    const std::optional<Account> account =
        left > 0 ? std::nullopt : accountFor(db, username, password);

    // Every attempt is journaled under the name typed, never the password.
    JournalNote attempt{(account ? journal::kLogin : journal::kLoginFailed).toString(), QStringLiteral("utilisateurs"),
                        account ? std::optional<qint64>(account->id) : std::nullopt, typed};
    // The actor is filled in by hand because login starts the session only after this job. A
    // success carries the stored spelling and the account's id; a failure carries the typed name
    // and no id.
    attempt.actor = account ? account->username : typed;
    attempt.actorId = attempt.recordId;

    LoginCheck check;
    check.refused = left > 0;
    // The journal entry and the change to the counter share one transaction, so that one is not
    // stored without the other.
    db.inTransaction([&](AppDatabase &t) {
        if (account) {
            journalWrite(t, std::move(attempt));
            t.execute(u"DELETE FROM tentatives_connexion WHERE username = :username",
                      {{QStringLiteral("username"), typed}});
            return;
        }
        // A refused attempt journals these earlier values as they stand: it neither raises the
        // count nor extends the wait.
        qint64 failures = before.failures;
        QString until = before.until.isValid() ? formatTimestamp(before.until) : QString();
        if (check.refused) {
            check.waitSeconds = left;
        } else {
            // Counted in the file itself, so that two programs on the same
            // file, or a restart, count on from the same number.
            t.execute(u"INSERT INTO tentatives_connexion (username, echecs) VALUES (:username, 1) "
                      u"ON CONFLICT (username) DO UPDATE SET echecs = echecs + 1",
                      {{QStringLiteral("username"), typed}});
            // Read back rather than taken as before.failures + 1, because another program may have
            // counted in between. With 3 read at first and one failure added elsewhere, this
            // attempt makes 5, not 4, and the wait follows from 5.
            failures = storedAttempts(t, typed).failures;
            check.waitSeconds = loginWaitSeconds(failures);
            // The clock is read again, so the wait runs from the end of the password check and not
            // from its start.
            until = check.waitSeconds > 0 ? waitEnd(appNow(), check.waitSeconds) : QString();
            t.execute(u"UPDATE tentatives_connexion SET bloque_jusqua = :until WHERE username = :username",
                      {{QStringLiteral("until"), until.isEmpty() ? QVariant() : QVariant(until)},
                       {QStringLiteral("username"), typed}});
        }
        attempt.after = JournalFields{
            {QStringLiteral("echecs"), QString::number(failures)},
            {QStringLiteral("bloque_jusqua"), until.isEmpty() ? std::nullopt : std::optional<QString>(until)},
            {QStringLiteral("refusee"), check.refused ? QStringLiteral("1") : QStringLiteral("0")}};
        journalWrite(t, std::move(attempt));
    });
    if (!account)
        return check;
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
    // size() counts UTF-16 units, whereas the upper limit further down counts UTF-8 bytes. These
    // two rules come first because they need neither a query nor a bcrypt computation.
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
        // A session that must change its password is not asked for the current one, so `current`
        // may be empty in that case.
        if (!session.mustChangePassword && !checkPasswordSync(current, stored))
            return ActionResult::failure(QStringLiteral("profil_err_ancien"));
        // The new password is checked against the stored hash, since hashing it again would use a
        // fresh salt and give a different text even for the same password.
        if (checkPasswordSync(newPassword, stored))
            return ActionResult::failure(QStringLiteral("profil_err_identique"));
        // The limit is in bytes: 40 letters "é" take 80 bytes in UTF-8 and are refused, while 40
        // ASCII letters pass.
        if (passwordTooLong(newPassword))
            return ActionResult::failure(QStringLiteral("mdp_trop_long"));
        // Hashed before the transaction opens, so the slow computation does not hold it open.
        // Without a hash nothing is written.
        const std::optional<QString> hash = hashPasswordSync(newPassword);
        if (!hash)
            return ActionResult::failure(QStringLiteral("mdp_trop_long"));
        // The journal entry, the new hash and the cleared changer_mdp go in together.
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
                // Database failures are answered at once; the pause applies to refused and
                // incorrect logins.
                done(failure.messageKey.isEmpty()
                         ? LoginOutcome{false, false, QStringLiteral("erreur_db"), outcome.errorText()}
                         : LoginOutcome{false, false, failure.messageKey, failure.messageDetail});
                return;
            }
            const LoginCheck &check = outcome.value();
            if (!check.ok) {
                const LoginOutcome failed{false, false,
                                          check.refused ? QStringLiteral("login_bloque") : QStringLiteral("login_incorrect"),
                                          QString(), check.waitSeconds};
                // Tying the timer to `context` drops the answer if the page is destroyed during
                // the pause. `done` and `failed` are captured by value because this callback has
                // returned by the time the timer fires.
                QTimer::singleShot(kLoginFailurePauseMs, context, [done, failed] { done(failed); });
                return;
            }
            // Must precede `done`, whose receiver opens the next page and relies on the session
            // being in force.
            startSession(check.mustChangePassword, check.rights, check.userId, check.rank,
                         check.username);
            done(LoginOutcome{true, check.mustChangePassword, QString(), QString()});
        });
}

void submitPasswordChange(QObject *context, const QString &current, const QString &newPassword,
                          const QString &confirmation, std::function<void(const ActionResult &)> done)
{
    // Remembered before the job starts, because the session may have ended or passed to another
    // account when the result arrives.
    const std::optional<qint64> userId = currentSession().userId;
    dbCall(
        context,
        [current, newPassword, confirmation](AppDatabase &db) {
            return changePassword(db, current, newPassword, confirmation);
        },
        [userId, done = std::move(done)](const DbOutcome<ActionResult> &outcome) {
            const ActionResult result = actionResultOf(outcome);
            // Without the comparison, a late result could lift the obligation from a different
            // account that has logged in meanwhile.
            if (result.ok && currentSession().userId == userId)
                setMustChangePassword(false);
            done(result);
        });
}

} // namespace inv

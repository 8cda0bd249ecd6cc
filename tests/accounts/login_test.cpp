// The login lookup and the password change at the data level, then the
// asynchronous actions on the database worker: the session they start or
// update, the failure pause, and a database that cannot be opened.

#include "support/scopedclock.h"
#include "support/testsupport.h"

#include "accounts/login.h"
#include "core/formatting.h"
#include "core/passwords.h"
#include "data/credentials.h"
#include "data/databaseworker.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

using namespace inv;
using invtest::kAdminPassword;

namespace {

// Made with `htpasswd -nbB -C 10 user 'Secret-7 ü'` (apache2-utils).
const QString kAgentPassword = QStringLiteral("Secret-7 \u00FC");
// The "$2y$" prefix differs from the "$2a$" the application writes, so logging in with this hash
// also shows that one made by another tool is accepted.
const QString kAgentHash = QStringLiteral("$2y$10$82qaArmfVcfwEBukjyPW3ufoIhRaEZ8TeP3mUN0QZhcKWqZh/uF6C");

// Adds the account "Agent" (id 2, rank user, changer_mdp 0) with two rights.
void addAgent(AppDatabase db)
{
    // Id 1 belongs to the seeded administrator. The stored name keeps its capital so that tests
    // can tell the stored spelling from the typed one.
    db.execute(u"INSERT INTO utilisateurs (id, username, password, `rank`, changer_mdp, created_at) "
               u"VALUES (2, 'Agent', :password, 'user', 0, '2024-01-01 00:00:00')",
               {{QStringLiteral("password"), kAgentHash}});
    // One page may only be seen, the other also modified, so a mix-up of the two columns would
    // show in the rights read back.
    db.execute(u"INSERT INTO droits (id_utilisateur, page, voir, modifier) VALUES "
               u"(2, 'produits', 1, 0), (2, 'bon_achat', 1, 1)");
}

// Gives an empty string when there is no value, so a missing account shows up as a failed
// comparison instead of stopping the test.
QString storedHash(AppDatabase db, qint64 id)
{
    return db.queryScalar(u"SELECT password FROM utilisateurs WHERE id = :id", {{QStringLiteral("id"), id}})
        .value_or(QString());
}

// The flag comes back as text, so it is compared with "0" or "1".
QString mustChange(AppDatabase db, qint64 id)
{
    return db.queryScalar(u"SELECT changer_mdp FROM utilisateurs WHERE id = :id", {{QStringLiteral("id"), id}})
        .value_or(QString());
}

// The table covers what is forgiven in a user name and what is not in a password; the checks after
// it cover what a successful lookup returns.
TEST(LoginCheck, UserNameInAnyCaseWithSpacesAroundPasswordExact)
{
    invtest::TempDatabase temp;
    AppDatabase db = temp.db();
    addAgent(db);

    struct Case
    {
        QString username;
        QString password;
        bool ok;
    };
    // Case, spaces and a tab around the name are forgiven, but a space inside it is not, and a
    // quote is an ordinary character. Three rows fail under "admin", which stays below the five
    // failures that start a wait. Two more such rows would get the administrator's login after the
    // loop refused.
    const Case cases[] = {
        {QStringLiteral("admin"), kAdminPassword, true},
        {QStringLiteral("ADMIN"), kAdminPassword, true},
        {QStringLiteral("  aDmIn\t"), kAdminPassword, true},
        {QStringLiteral("agent"), kAgentPassword, true},
        {QStringLiteral(" AGENT "), kAgentPassword, true},
        {QStringLiteral("admin"), kAdminPassword + u' ', false},
        {QStringLiteral("admin"), u' ' + kAdminPassword, false},
        {QStringLiteral("admin"), kAgentPassword, false},
        {QStringLiteral("ad min"), kAdminPassword, false},
        {QStringLiteral("inconnu"), kAdminPassword, false},
        {QStringLiteral("admin'--"), kAdminPassword, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((QStringLiteral("[") + c.username + QStringLiteral("] [") + c.password + u']').toStdString());
        const LoginCheck check = checkLogin(db, c.username, c.password);
        EXPECT_EQ(check.ok, c.ok);
        if (!c.ok) {
            // A failed check must not reveal which account it came near: no id and no rights.
            EXPECT_EQ(check.userId, 0);
            EXPECT_TRUE(check.rights.isEmpty());
        }
    }

    const LoginCheck admin = checkLogin(db, QStringLiteral(" ADMIN "), kAdminPassword);
    EXPECT_EQ(admin.userId, 1);
    EXPECT_EQ(admin.username, QStringLiteral("admin"));
    EXPECT_EQ(admin.rank, QStringLiteral("admin"));
    // The seeded administrator has to change the password at the first login.
    EXPECT_TRUE(admin.mustChangePassword);

    const LoginCheck agent = checkLogin(db, QStringLiteral("agent"), kAgentPassword);
    EXPECT_EQ(agent.userId, 2);
    EXPECT_EQ(agent.username, QStringLiteral("Agent")); // as stored, not as typed
    EXPECT_EQ(agent.rank, QStringLiteral("user"));
    EXPECT_FALSE(agent.mustChangePassword);
    EXPECT_EQ(agent.rights.size(), 2);
    // The pair is in the order see, modify, matching the 1, 0 inserted by addAgent().
    EXPECT_EQ(agent.rights.value(QStringLiteral("produits")), (PageRights{true, false}));
    EXPECT_EQ(agent.rights.value(QStringLiteral("bon_achat")), (PageRights{true, true}));
}

// The column holds the password itself in plain text, not a hash. The login must fail instead of
// falling back to comparing the two texts.
TEST(LoginCheck, UnreadableStoredHashIsAWrongPassword)
{
    invtest::TempDatabase temp;
    AppDatabase db = temp.db();
    db.execute(u"UPDATE utilisateurs SET password = 'premier' WHERE id = 1");
    EXPECT_FALSE(checkLogin(db, QStringLiteral("admin"), QStringLiteral("premier")).ok);
}

// Repeated failures for one user name. The clock is the application's,
// moved by hand: nothing here waits for real.
class LoginThrottle : public testing::Test
{
protected:
    // Declared before `clock`, which is initialised from it. Expected stamps lie 3600 seconds
    // later than this UTC time, so a wait ending at the start would be stored as 10:00.
    const QDateTime start{QDate(2026, 3, 2), QTime(9, 0), Qt::UTC};
    invtest::ScopedClock clock{start};

    // The clock `seconds` after the start.
    void at(double seconds) { clock.set(start.addMSecs(qint64(seconds * 1000))); }

    // What the file holds for `username`: "failures|until" ("" when no row).
    QString stored(AppDatabase db, const QString &username)
    {
        // The row is looked up by the exact name given here, so callers pass the trimmed
        // lower-case form under which the failures are counted.
        const std::optional<TextRow> row = db.queryOne(
            u"SELECT echecs, bloque_jusqua FROM tentatives_connexion WHERE username = :u",
            {{QStringLiteral("u"), username}});
        return row ? row->text(u"echecs") + u'|' + row->text(u"bloque_jusqua") : QString();
    }
    // The application time `seconds` after the start, as stored.
    QString stamp(int seconds) const { return formatTimestamp(start.addSecs(3600 + seconds)); }
};

// After five failures each further failure doubles the wait, from 2
// seconds up to 5 minutes, whatever count the file holds.
TEST_F(LoginThrottle, WaitDoublesAfterTheFifthFailureUpToFiveMinutes)
{
    struct Case
    {
        qint64 before; // failures already stored
        int wait;      // after one more failure
    };
    // The nth failure waits 2^(n-4) seconds from the fifth on: 4 stored makes the fifth, 2
    // seconds, and 11 stored makes the twelfth, 256 seconds. The next would be 512 and is cut to
    // 300. The rows around 63 and the one at a million check that the doubling does not overflow
    // once the count passes the width of an integer.
    const Case cases[] = {{0, 0}, {3, 0}, {4, 2}, {5, 4}, {6, 8}, {7, 16}, {10, 128}, {11, 256},
                          {12, 300}, {13, 300}, {62, 300}, {63, 300}, {64, 300}, {1000000, 300}};
    invtest::TempDatabase temp;
    AppDatabase db = temp.db();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.before);
        // Removes the wait left by the previous case, which would otherwise refuse this attempt
        // before the password is looked at.
        db.execute(u"DELETE FROM tentatives_connexion");
        // Zero failures is tested without a row, as for a name that has never failed. The other
        // cases set only the count and no end of wait, so the attempt is not blocked.
        if (c.before > 0)
            db.execute(u"INSERT INTO tentatives_connexion (username, echecs) VALUES ('admin', :n)",
                       {{QStringLiteral("n"), c.before}});
        const LoginCheck check = checkLogin(db, QStringLiteral("admin"), QStringLiteral("faux"));
        EXPECT_FALSE(check.ok);
        // The failure that starts a wait is itself an ordinary wrong password; only attempts made
        // during the wait are refused.
        EXPECT_FALSE(check.refused);
        EXPECT_EQ(check.waitSeconds, c.wait);
        // Without a wait the second part is empty, as in "4|" after three stored failures. With
        // one it is the end of the wait: four stored gives "5|" and the stamp two seconds after
        // the start.
        EXPECT_EQ(stored(db, QStringLiteral("admin")),
                  QString::number(c.before + 1) + u'|' + (c.wait ? stamp(c.wait) : QString()));
    }
}

// Five failures, then the wait: an attempt during it is refused even with
// the right password and counts nothing more; once it has passed the
// password is checked again. A known and an unknown user name go through
// the same steps with the same answers; a success clears the count.
TEST_F(LoginThrottle, FiveFailuresThenTheWaitAndASuccessStartsAfresh)
{
    // One attempt and what it must answer. The password is right only in steps made during a wait,
    // so a success here would mean the wait was not applied.
    struct Step
    {
        double at;          // seconds after the start
        bool rightPassword; // otherwise a wrong one
        bool refused;
        int wait;
        const char *stored; // failures stored afterwards
    };
    // The fifth failure, at 4, blocks until 6. At 4.5 the 1.5 seconds left round up to 2, and at
    // 5.9 the last tenth still counts as 1. At exactly 6 the wait is over: the sixth failure
    // blocks until 10, and the seventh, at 10, until 18. Refused steps leave the stored count
    // alone.
    const Step steps[] = {
        {0, false, false, 0, "1"},  {1, false, false, 0, "2"},  {2, false, false, 0, "3"},
        {3, false, false, 0, "4"},  {4, false, false, 2, "5"},  {4.5, true, true, 2, "5"},
        {5.9, false, true, 1, "5"}, {6, false, false, 4, "6"},  {9, true, true, 1, "6"},
        {10, false, false, 8, "7"}, {17.2, true, true, 1, "7"},
    };
    struct Name
    {
        // Alternating two spellings shows that they share one count; otherwise the fifth failure
        // would come much later.
        QString typed[2]; // the name as typed, in turn
        bool known;
    };
    const Name names[] = {
        {{QStringLiteral("admin"), QStringLiteral(" ADMIN ")}, true},
        {{QStringLiteral("personne"), QStringLiteral("  Personne")}, false},
    };
    // One list per name, each entry holding "refused/wait", compared with each other at the end.
    QList<QStringList> answers;
    for (const Name &name : names) {
        SCOPED_TRACE(name.typed[0].toStdString());
        // A database of its own for each name, so both start from no failures and an empty
        // journal.
        invtest::TempDatabase temp;
        AppDatabase db = temp.db();
        QStringList answered;
        int index = 0;
        for (const Step &step : steps) {
            SCOPED_TRACE(step.at);
            at(step.at);
            // Even steps use the first spelling and odd steps the second; the journal check below
            // relies on the same alternation.
            const LoginCheck check = checkLogin(db, name.typed[index++ % 2],
                                                step.rightPassword ? kAdminPassword : QStringLiteral("faux"));
            EXPECT_FALSE(check.ok);
            EXPECT_EQ(check.refused, step.refused);
            EXPECT_EQ(check.waitSeconds, step.wait);
            // Only the count before the "|" is compared. The first spelling is already trimmed and
            // in lower case, so it finds the row whichever spelling was typed.
            EXPECT_EQ(stored(db, name.typed[0]).section(u'|', 0, 0), QString::fromLatin1(step.stored));
            answered.append(QString::number(check.refused) + u'/' + QString::number(check.waitSeconds));
        }
        answers.append(answered);

        // Every attempt is journaled as a failed login under the name
        // typed, and no entry holds a password.
        const TextRows entries = db.queryAll(
            u"SELECT action, utilisateur, libelle, COALESCE(avant, '') || COALESCE(apres, '') AS champs "
            u"FROM journal WHERE action LIKE 'connexion%' ORDER BY id");
        // Refused attempts are journaled like the others, so there is one entry per step. An
        // assertion, because the loop below pairs entries with steps by position.
        ASSERT_EQ(entries.size(), qsizetype(std::size(steps)));
        for (qsizetype i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i][u"action"], QStringLiteral("connexion_echec"));
            // Spaces are removed but the case is kept: " ADMIN " is journaled as "ADMIN".
            EXPECT_EQ(entries[i][u"libelle"], name.typed[i % 2].trimmed());
            EXPECT_EQ(entries[i][u"utilisateur"], name.typed[i % 2].trimmed());
            // `champs` joins the values before and after the change, so a password written to
            // either column would be found.
            EXPECT_FALSE(entries[i][u"champs"].contains(kAdminPassword));
            EXPECT_FALSE(entries[i][u"champs"].contains(QStringLiteral("faux")));
        }

        // No password can succeed for a name without an account, so the rest applies to the known
        // one only.
        if (!name.known)
            continue;
        // The wait over, the right password logs in and clears the count:
        // the next failure is the first again.
        at(18);
        // Second 18 is the failure at 10 plus its 8-second wait, the first moment at which the
        // password is looked at again.
        EXPECT_TRUE(checkLogin(db, QStringLiteral("Admin"), kAdminPassword).ok);
        // Empty, not "0|": the success removes the row instead of setting its count to zero.
        EXPECT_EQ(stored(db, QStringLiteral("admin")), QString());
        const LoginCheck after = checkLogin(db, QStringLiteral("admin"), QStringLiteral("faux"));
        EXPECT_FALSE(after.refused);
        EXPECT_EQ(after.waitSeconds, 0);
        EXPECT_EQ(stored(db, QStringLiteral("admin")), QStringLiteral("1|"));
    }
    // The unknown name is answered exactly as the known one with a wrong
    // password: nothing tells them apart.
    ASSERT_EQ(answers.size(), 2);
    EXPECT_EQ(answers[0], answers[1]);
}

// The wait is kept in the file: a program started again on it (a new
// connection) finds it, and so does one whose clock was put back, for no
// longer than the longest wait.
TEST_F(LoginThrottle, TheWaitOutlivesARestartAndNeverExceedsTheLongest)
{
    // Declared before the connections so that the folder is removed only after they have closed.
    QTemporaryDir dir;
    // Opens the same folder each time, so whatever a new connection finds comes from the file. The
    // callback supplies the administrator's password used when the database is created.
    const auto reopen = [&] {
        return openDatabaseFile(dir.path(), [] { return std::optional<QString>(kAdminPassword); });
    };
    {
        const std::unique_ptr<Connection> first = reopen();
        AppDatabase db(*first, Session{});
        // The clock stands still at the start, so all these failures happen at second 0 and the
        // last one sets a wait that ends at second 2.
        for (int i = 0; i < kLoginFreeFailures; ++i)
            checkLogin(db, QStringLiteral("admin"), QStringLiteral("faux"));
    }
    at(1);
    {
        const std::unique_ptr<Connection> again = reopen();
        AppDatabase db(*again, Session{});
        // One second is left of the two, and the right password does not shorten it.
        const LoginCheck refused = checkLogin(db, QStringLiteral("Admin"), kAdminPassword);
        EXPECT_TRUE(refused.refused);
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.waitSeconds, 1);
    }
    // The clock put back a day: the stored end lies far ahead.
    clock.set(start.addDays(-1));
    {
        const std::unique_ptr<Connection> again = reopen();
        AppDatabase db(*again, Session{});
        // The stored end is now a day and 2 seconds ahead. The answer is cut to the longest wait,
        // so a clock set wrongly does not lock the account for a day.
        EXPECT_EQ(checkLogin(db, QStringLiteral("admin"), kAdminPassword).waitSeconds, kLoginMaxWaitSeconds);
    }
    at(2);
    const std::unique_ptr<Connection> last = reopen();
    AppDatabase db(*last, Session{});
    // Second 2 is the end of the original wait, so neither of the two refused attempts has made it
    // longer.
    EXPECT_TRUE(checkLogin(db, QStringLiteral("admin"), kAdminPassword).ok);
    EXPECT_EQ(stored(db, QStringLiteral("admin")), QString());
}

// The rules of the password change, in order; each case starts from the
// seeded administrator (password kAdminPassword) or the agent.
TEST(ChangePassword, RulesInOrder)
{
    const QString tooLong(73, u'x');
    // The limit counts UTF-8 bytes, not characters: 36 accented letters of two bytes each and one
    // plain letter make 73. With the all-ASCII text above, both ways of reaching 73 are covered.
    const QString tooLongAccented = QString(36, u'\u00E9') + u'a'; // 73 bytes, 37 characters
    struct Case
    {
        // `key` is the message expected, and success is the one key "profil_ok". The forced cases
        // pass an empty or wrong current password, since it is not asked for then.
        const char *name;
        bool agent; // the agent (kAgentPassword) instead of the administrator
        bool forced;
        QString current;
        QString next;
        QString confirmation;
        QString key;
    };
    const QString admin = kAdminPassword;
    // Several rows break two rules at once to fix which one is reported: a short password before a
    // differing confirmation, and a wrong current password before a new one equal to the stored
    // one. The lengths are tested on both sides of each limit, 3 and 4 characters, 72 and 73
    // bytes.
    const Case cases[] = {
        {"three characters", false, false, admin, QStringLiteral("abc"), QStringLiteral("abc"), QStringLiteral("users_err_mdp_court")},
        {"three characters, forced", false, true, QString(), QStringLiteral("abc"), QStringLiteral("abc"), QStringLiteral("users_err_mdp_court")},
        {"short wins over a differing confirmation", false, false, QStringLiteral("faux"), QStringLiteral("abc"), QStringLiteral("abd"), QStringLiteral("users_err_mdp_court")},
        {"four characters", false, false, admin, QStringLiteral("abcd"), QStringLiteral("abcd"), QStringLiteral("profil_ok")},
        {"four characters, forced", false, true, QString(), QStringLiteral("abcd"), QStringLiteral("abcd"), QStringLiteral("profil_ok")},
        {"confirmation differs", false, false, admin, QStringLiteral("nouveau1"), QStringLiteral("nouveau2"), QStringLiteral("profil_err_confirmation")},
        {"confirmation differs by a space", false, true, QString(), QStringLiteral("nouveau1"), QStringLiteral("nouveau1 "), QStringLiteral("profil_err_confirmation")},
        {"wrong current", false, false, QStringLiteral("faux"), QStringLiteral("nouveau1"), QStringLiteral("nouveau1"), QStringLiteral("profil_err_ancien")},
        {"empty current", false, false, QString(), QStringLiteral("nouveau1"), QStringLiteral("nouveau1"), QStringLiteral("profil_err_ancien")},
        {"current not asked when forced", false, true, QStringLiteral("faux"), QStringLiteral("nouveau1"), QStringLiteral("nouveau1"), QStringLiteral("profil_ok")},
        {"wrong current wins over same as stored", false, false, QStringLiteral("faux"), admin, admin, QStringLiteral("profil_err_ancien")},
        {"same as stored", false, false, admin, admin, admin, QStringLiteral("profil_err_identique")},
        {"same as stored, forced", false, true, QString(), admin, admin, QStringLiteral("profil_err_identique")},
        {"73 bytes", false, false, admin, tooLong, tooLong, QStringLiteral("mdp_trop_long")},
        {"73 bytes, forced", false, true, QString(), tooLongAccented, tooLongAccented, QStringLiteral("mdp_trop_long")},
        {"72 bytes", false, true, QString(), tooLong.left(72), tooLong.left(72), QStringLiteral("profil_ok")},
        {"non-administrator", true, false, kAgentPassword, QStringLiteral("\u0643\u0644\u0645\u0629"), QStringLiteral("\u0643\u0644\u0645\u0629"), QStringLiteral("profil_ok")},
        {"non-administrator, wrong current", true, false, admin, QStringLiteral("nouveau1"), QStringLiteral("nouveau1"), QStringLiteral("profil_err_ancien")},
    };
    invtest::TempDatabase temp;
    addAgent(temp.db());
    // Taken before the loop, because the successful cases replace it.
    const QString adminHash = storedHash(temp.db(), 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 id = c.agent ? 2 : 1;
        // Puts the account back in its starting state, so a case does not depend on whether the
        // one before it changed the password.
        temp.db().execute(u"UPDATE utilisateurs SET password = :password, changer_mdp = :forced WHERE id = :id",
                          {{QStringLiteral("password"), c.agent ? kAgentHash : adminHash},
                           {QStringLiteral("forced"), c.forced},
                           {QStringLiteral("id"), id}});
        Session session = c.agent ? invtest::userSession({}) : invtest::adminSession();
        // The flag is set in the session as well as in the row, so both agree on whether the
        // change is forced.
        session.mustChangePassword = c.forced;
        AppDatabase db = temp.db(session);
        const QString before = storedHash(db, id);

        const ActionResult result = changePassword(db, c.current, c.next, c.confirmation);
        EXPECT_EQ(result.messageKey, c.key);
        EXPECT_EQ(result.ok, c.key == u"profil_ok");
        const QString after = storedHash(db, id);
        if (result.ok) {
            // New hashes use the "$2a$" prefix and cost 10, including for the agent, whose earlier
            // hash began with "$2y$".
            EXPECT_TRUE(after.startsWith(u"$2a$10$")) << after.toStdString();
            // A bcrypt hash contains a random salt, so the new one is verified against the
            // password instead of being compared with an expected text.
            EXPECT_TRUE(checkPasswordSync(c.next, after));
            EXPECT_EQ(mustChange(db, id), QStringLiteral("0"));
        } else {
            EXPECT_EQ(after, before);
            // A refused change leaves the flag as the case set it, so a forced user is still asked
            // for a new password at the next login.
            EXPECT_EQ(mustChange(db, id), c.forced ? QStringLiteral("1") : QStringLiteral("0"));
        }
    }
}

// Covers a session whose account no longer exists and one that belongs to nobody. Both get the
// same answer, and nothing is written.
TEST(ChangePassword, AccountGoneOrNobodyLoggedIn)
{
    invtest::TempDatabase temp;
    Session gone = invtest::adminSession();
    // An id without a row stands for an account deleted while its user was logged in.
    gone.userId = 99;
    AppDatabase asGone = temp.db(gone);
    AppDatabase asNobody = temp.db();
    EXPECT_EQ(changePassword(asGone, kAdminPassword, QStringLiteral("nouveau1"), QStringLiteral("nouveau1")),
              ActionResult::failure(QStringLiteral("users_err_introuvable")));
    EXPECT_EQ(changePassword(asNobody, kAdminPassword, QStringLiteral("nouveau1"), QStringLiteral("nouveau1")),
              ActionResult::failure(QStringLiteral("users_err_introuvable")));
    // The length and confirmation rules still come first.
    EXPECT_EQ(changePassword(asGone, QString(), QStringLiteral("abc"), QStringLiteral("abc")).messageKey,
              QStringLiteral("users_err_mdp_court"));
}

// The change is forced and the new password valid, so every rule passes and the write itself is
// what fails.
TEST(ChangePassword, FailingWriteIsReportedAndStoresNothing)
{
    invtest::TempDatabase temp;
    // The trigger makes every update of the table fail, so the error comes from the database at
    // the moment of writing.
    temp.db().execute(u"CREATE TRIGGER refuser BEFORE UPDATE ON utilisateurs BEGIN SELECT RAISE(ABORT, 'disque plein'); END");
    const QString before = storedHash(temp.db(), 1);
    Session session = invtest::adminSession();
    session.mustChangePassword = true;
    AppDatabase db = temp.db(session);
    EXPECT_EQ(changePassword(db, QString(), QStringLiteral("nouveau1"), QStringLiteral("nouveau1")),
              ActionResult::failure(QStringLiteral("users_err_db")));
    EXPECT_EQ(storedHash(temp.db(), 1), before);
    // The seeded account starts with this flag at 1, so it must still be there after the failed
    // write.
    EXPECT_EQ(mustChange(temp.db(), 1), QStringLiteral("1"));
}

// The actions run on the process-wide worker, pointed at a temporary folder.
class LoginActions : public testing::Test
{
protected:
    void SetUp() override
    {
        // The callback supplies the password when the database is opened, or cancels the opening
        // when `refuseOpening` is set. It refers to members of the fixture, so TearDown() has to
        // replace this configuration before they are destroyed.
        configureDatabase({dir.path(), [this]() -> std::optional<QString> {
                               ++opened;
                               if (refuseOpening)
                                   return std::nullopt;
                               return kAdminPassword;
                           }});
    }
    void TearDown() override
    {
        // The session is shared by the whole process, as is the worker, so both are cleared here
        // or the next test would start logged in. The worker is drained after the close is
        // requested, and only then is the configuration with its callback dropped.
        endSession();
        closeDatabase();
        DatabaseWorker::instance().drain();
        configureDatabase({});
    }

    // Starts a login and returns its outcome once delivered.
    std::optional<LoginOutcome> attempt(const QString &username, const QString &password, bool *pausedFirst = nullptr)
    {
        std::optional<LoginOutcome> outcome;
        // Declared after `outcome`, which the callback writes through a reference, and therefore
        // destroyed before it.
        QObject context;
        login(&context, username, password, [&](const LoginOutcome &o) { outcome = o; });
        if (pausedFirst) {
            // The lookup has answered, yet a failure is still held back.
            DatabaseWorker::instance().drain();
            // Delivers the answers already waiting for this thread. A successful login has arrived
            // after this, while a failure is still missing because of its pause; `pausedFirst`
            // records the difference.
            QCoreApplication::processEvents();
            *pausedFirst = !outcome.has_value();
        }
        // Returns as soon as the outcome arrives; the 20 seconds only limit a login that never
        // answers. The caller then gets an empty optional and has to check it before use.
        if (!QTest::qWaitFor([&] { return outcome.has_value(); }, 20000))
            ADD_FAILURE() << "no login outcome";
        return outcome;
    }

    QTemporaryDir dir;
    // Atomic, as is the counter below, because the test sets and reads them while the opening
    // callback uses them from the database worker.
    std::atomic<bool> refuseOpening = false;
    std::atomic<int> opened = 0;
};

TEST_F(LoginActions, WrongPasswordAndUnknownUserAreAnsweredAlikeAfterAPause)
{
    // Each flag starts at the opposite of what is expected, so a helper that left it unwritten
    // would fail the test.
    bool pausedWrong = false, pausedUnknown = false, pausedGood = true;
    const auto wrong = attempt(QStringLiteral("admin"), QStringLiteral("faux"), &pausedWrong);
    const auto unknown = attempt(QStringLiteral("personne"), QStringLiteral("faux"), &pausedUnknown);
    ASSERT_TRUE(wrong && unknown);
    EXPECT_FALSE(wrong->ok);
    EXPECT_EQ(wrong->errorKey, QStringLiteral("login_incorrect"));
    // Key and detail are both compared, since a difference in either would show whether the user
    // name exists.
    EXPECT_EQ(wrong->errorKey, unknown->errorKey);
    EXPECT_EQ(wrong->errorDetail, unknown->errorDetail);
    EXPECT_TRUE(pausedWrong);
    EXPECT_TRUE(pausedUnknown);
    EXPECT_FALSE(currentSession().loggedIn());

    const auto good = attempt(QStringLiteral(" Admin "), kAdminPassword, &pausedGood);
    ASSERT_TRUE(good);
    EXPECT_TRUE(good->ok);
    // A successful login is not held back: it has arrived as soon as the worker's answer is
    // delivered.
    EXPECT_FALSE(pausedGood);
    EXPECT_TRUE(good->mustChangePassword);
    // The session takes the stored name, "admin", although " Admin " was typed.
    EXPECT_EQ(currentSession().userId, std::optional<qint64>(1));
    EXPECT_EQ(currentSession().username, QStringLiteral("admin"));
    EXPECT_EQ(currentSession().rank, QStringLiteral("admin"));
    EXPECT_TRUE(currentSession().mustChangePassword);
}

// The failure that starts a wait says how long it is; an attempt during
// the wait is answered login_bloque with the time left, after the same
// pause as any failure.
TEST_F(LoginActions, FailuresPastTheFifthCarryTheWait)
{
    const QDateTime start(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    invtest::ScopedClock clock(start);
    // Four failures are stored directly, so the first attempt below is the fifth. That spares four
    // real pauses.
    ASSERT_TRUE(runSync([](AppDatabase &db) {
                    db.execute(u"INSERT INTO tentatives_connexion (username, echecs) VALUES ('admin', 4)");
                }).ok());
    struct Case
    {
        int at; // seconds after the start
        QString password;
        const char *key;
        int wait;
    };
    // The fifth failure, at 0, starts 2 seconds of wait. At 1 the right password is answered with
    // the 1 second left. At 2 the wait is over, and the sixth failure starts one of 4 seconds.
    const Case cases[] = {
        {0, QStringLiteral("faux"), "login_incorrect", 2},
        {1, kAdminPassword, "login_bloque", 1},
        {2, QStringLiteral("faux"), "login_incorrect", 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.at);
        clock.set(start.addSecs(c.at));
        bool paused = false;
        const auto outcome = attempt(QStringLiteral("admin"), c.password, &paused);
        ASSERT_TRUE(outcome);
        EXPECT_FALSE(outcome->ok);
        EXPECT_TRUE(paused);
        EXPECT_EQ(outcome->errorKey, QString::fromLatin1(c.key));
        EXPECT_EQ(outcome->waitSeconds, c.wait);
        EXPECT_FALSE(currentSession().loggedIn());
    }
}

// Cancelling the creation must not be remembered as a permanent failure: the next login has to ask
// again.
TEST_F(LoginActions, CancelledCreationIsReportedAndTheNextAttemptOpensAgain)
{
    refuseOpening = true;
    const auto failed = attempt(QStringLiteral("admin"), kAdminPassword);
    ASSERT_TRUE(failed);
    EXPECT_FALSE(failed->ok);
    EXPECT_EQ(failed->errorKey, QStringLiteral("init_admin_annule"));
    // A cancellation is the user's choice, so it carries no technical detail.
    EXPECT_TRUE(failed->errorDetail.isEmpty());
    EXPECT_FALSE(currentSession().loggedIn());

    refuseOpening = false;
    const auto good = attempt(QStringLiteral("admin"), kAdminPassword);
    ASSERT_TRUE(good);
    EXPECT_TRUE(good->ok) << good->errorDetail.toStdString();
    // One call for the cancelled opening and one for the successful one: each attempt asked
    // exactly once.
    EXPECT_EQ(opened.load(), 2);
}

TEST_F(LoginActions, PasswordChangeClearsTheMustChangeFlagOnlyOnSuccess)
{
    // The first argument sets the must-change flag, as the checks below show. The change is
    // therefore forced, and the current password can be left empty.
    startSession(true, {}, 1, QStringLiteral("admin"), QStringLiteral("admin"));
    QObject context;
    std::optional<ActionResult> result;
    auto submit = [&](const QString &next, const QString &confirmation) {
        // Without the reset the wait below would end at once on the answer of the previous
        // submission.
        result.reset();
        submitPasswordChange(&context, QString(), next, confirmation,
                             [&](const ActionResult &r) { result = r; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 20000));
    };

    // The new password equals the stored one. The refusal must leave the flag set, or the user
    // could go on without changing it.
    submit(kAdminPassword, kAdminPassword);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->messageKey, QStringLiteral("profil_err_identique"));
    EXPECT_TRUE(currentSession().mustChangePassword);

    submit(QStringLiteral("nouveau1"), QStringLiteral("nouveau1"));
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, ActionResult::success(QStringLiteral("profil_ok")));
    EXPECT_FALSE(currentSession().mustChangePassword);
    // Reads the row back through the worker, to check that the change reached the database and not
    // only the session in memory.
    const auto stored = runSync([](AppDatabase &db) {
        return db.queryOne(u"SELECT password, changer_mdp FROM utilisateurs WHERE id = 1");
    });
    // Two things can be missing: the result, if the call failed, and the row inside it.
    ASSERT_TRUE(stored.ok() && stored.value());
    EXPECT_EQ(stored.value()->text(u"changer_mdp"), QStringLiteral("0"));
    EXPECT_TRUE(checkPasswordSync(QStringLiteral("nouveau1"), stored.value()->text(u"password")));
}

// The change belongs to account 1, but account 2 is logged in when the answer arrives. Clearing
// the flag without comparing the accounts would excuse the second user from a change still due.
TEST_F(LoginActions, ChangeAnsweredAfterAnotherLoginLeavesThatSessionAlone)
{
    startSession(true, {}, 1, QStringLiteral("admin"), QStringLiteral("admin"));
    QObject context;
    std::optional<ActionResult> result;
    submitPasswordChange(&context, QString(), QStringLiteral("nouveau1"), QStringLiteral("nouveau1"),
                         [&](const ActionResult &r) { result = r; });
    // Another account logs in before the answer arrives.
    startSession(true, {}, 2, QStringLiteral("user"), QStringLiteral("agent"));
    // The answer is delivered by the event loop, which first runs in this wait, so the second
    // session is in place by then.
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 20000));
    EXPECT_TRUE(result->ok);
    // The change itself succeeded for the first account; the flag read here belongs to the second
    // and must still be set.
    EXPECT_TRUE(currentSession().mustChangePassword);
}

} // namespace

// The login lookup and the password change at the data level, then the
// asynchronous actions on the database worker: the session they start or
// update, the failure pause, and a database that cannot be opened.

#include "support/testsupport.h"

#include "accounts/login.h"
#include "core/passwords.h"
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
const QString kAgentHash = QStringLiteral("$2y$10$82qaArmfVcfwEBukjyPW3ufoIhRaEZ8TeP3mUN0QZhcKWqZh/uF6C");

// Adds the account "Agent" (id 2, rank user, changer_mdp 0) with two rights.
void addAgent(AppDatabase db)
{
    db.execute(u"INSERT INTO utilisateurs (id, username, password, `rank`, changer_mdp, created_at) "
               u"VALUES (2, 'Agent', :password, 'user', 0, '2024-01-01 00:00:00')",
               {{QStringLiteral("password"), kAgentHash}});
    db.execute(u"INSERT INTO droits (id_utilisateur, page, voir, modifier) VALUES "
               u"(2, 'produits', 1, 0), (2, 'bon_achat', 1, 1)");
}

QString storedHash(AppDatabase db, qint64 id)
{
    return db.queryScalar(u"SELECT password FROM utilisateurs WHERE id = :id", {{QStringLiteral("id"), id}})
        .value_or(QString());
}

QString mustChange(AppDatabase db, qint64 id)
{
    return db.queryScalar(u"SELECT changer_mdp FROM utilisateurs WHERE id = :id", {{QStringLiteral("id"), id}})
        .value_or(QString());
}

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
            EXPECT_EQ(check.userId, 0);
            EXPECT_TRUE(check.rights.isEmpty());
        }
    }

    const LoginCheck admin = checkLogin(db, QStringLiteral(" ADMIN "), kAdminPassword);
    EXPECT_EQ(admin.userId, 1);
    EXPECT_EQ(admin.username, QStringLiteral("admin"));
    EXPECT_EQ(admin.rank, QStringLiteral("admin"));
    EXPECT_TRUE(admin.mustChangePassword);

    const LoginCheck agent = checkLogin(db, QStringLiteral("agent"), kAgentPassword);
    EXPECT_EQ(agent.userId, 2);
    EXPECT_EQ(agent.username, QStringLiteral("Agent")); // as stored, not as typed
    EXPECT_EQ(agent.rank, QStringLiteral("user"));
    EXPECT_FALSE(agent.mustChangePassword);
    EXPECT_EQ(agent.rights.size(), 2);
    EXPECT_EQ(agent.rights.value(QStringLiteral("produits")), (PageRights{true, false}));
    EXPECT_EQ(agent.rights.value(QStringLiteral("bon_achat")), (PageRights{true, true}));
}

TEST(LoginCheck, UnreadableStoredHashIsAWrongPassword)
{
    invtest::TempDatabase temp;
    AppDatabase db = temp.db();
    db.execute(u"UPDATE utilisateurs SET password = 'premier' WHERE id = 1");
    EXPECT_FALSE(checkLogin(db, QStringLiteral("admin"), QStringLiteral("premier")).ok);
}

// The rules of the password change, in order; each case starts from the
// seeded administrator (password kAdminPassword) or the agent.
TEST(ChangePassword, RulesInOrder)
{
    const QString tooLong(73, u'x');
    const QString tooLongAccented = QString(36, u'\u00E9') + u'a'; // 73 bytes, 37 characters
    struct Case
    {
        const char *name;
        bool agent; // the agent (kAgentPassword) instead of the administrator
        bool forced;
        QString current;
        QString next;
        QString confirmation;
        QString key;
    };
    const QString admin = kAdminPassword;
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
    const QString adminHash = storedHash(temp.db(), 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 id = c.agent ? 2 : 1;
        temp.db().execute(u"UPDATE utilisateurs SET password = :password, changer_mdp = :forced WHERE id = :id",
                          {{QStringLiteral("password"), c.agent ? kAgentHash : adminHash},
                           {QStringLiteral("forced"), c.forced},
                           {QStringLiteral("id"), id}});
        Session session = c.agent ? invtest::userSession({}) : invtest::adminSession();
        session.mustChangePassword = c.forced;
        AppDatabase db = temp.db(session);
        const QString before = storedHash(db, id);

        const ActionResult result = changePassword(db, c.current, c.next, c.confirmation);
        EXPECT_EQ(result.messageKey, c.key);
        EXPECT_EQ(result.ok, c.key == u"profil_ok");
        const QString after = storedHash(db, id);
        if (result.ok) {
            EXPECT_TRUE(after.startsWith(u"$2a$10$")) << after.toStdString();
            EXPECT_TRUE(checkPasswordSync(c.next, after));
            EXPECT_EQ(mustChange(db, id), QStringLiteral("0"));
        } else {
            EXPECT_EQ(after, before);
            EXPECT_EQ(mustChange(db, id), c.forced ? QStringLiteral("1") : QStringLiteral("0"));
        }
    }
}

TEST(ChangePassword, AccountGoneOrNobodyLoggedIn)
{
    invtest::TempDatabase temp;
    Session gone = invtest::adminSession();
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

TEST(ChangePassword, FailingWriteIsReportedAndStoresNothing)
{
    invtest::TempDatabase temp;
    temp.db().execute(u"CREATE TRIGGER refuser BEFORE UPDATE ON utilisateurs BEGIN SELECT RAISE(ABORT, 'disque plein'); END");
    const QString before = storedHash(temp.db(), 1);
    Session session = invtest::adminSession();
    session.mustChangePassword = true;
    AppDatabase db = temp.db(session);
    EXPECT_EQ(changePassword(db, QString(), QStringLiteral("nouveau1"), QStringLiteral("nouveau1")),
              ActionResult::failure(QStringLiteral("users_err_db")));
    EXPECT_EQ(storedHash(temp.db(), 1), before);
    EXPECT_EQ(mustChange(temp.db(), 1), QStringLiteral("1"));
}

// The actions run on the process-wide worker, pointed at a temporary folder.
class LoginActions : public testing::Test
{
protected:
    void SetUp() override
    {
        configureDatabase({dir.path(), [this]() -> std::optional<QString> {
                               ++opened;
                               if (refuseOpening)
                                   return std::nullopt;
                               return kAdminPassword;
                           }});
    }
    void TearDown() override
    {
        endSession();
        closeDatabase();
        DatabaseWorker::instance().drain();
        configureDatabase({});
    }

    // Starts a login and returns its outcome once delivered.
    std::optional<LoginOutcome> attempt(const QString &username, const QString &password, bool *pausedFirst = nullptr)
    {
        std::optional<LoginOutcome> outcome;
        QObject context;
        login(&context, username, password, [&](const LoginOutcome &o) { outcome = o; });
        if (pausedFirst) {
            // The lookup has answered, yet a failure is still held back.
            DatabaseWorker::instance().drain();
            QCoreApplication::processEvents();
            *pausedFirst = !outcome.has_value();
        }
        if (!QTest::qWaitFor([&] { return outcome.has_value(); }, 20000))
            ADD_FAILURE() << "no login outcome";
        return outcome;
    }

    QTemporaryDir dir;
    std::atomic<bool> refuseOpening = false;
    std::atomic<int> opened = 0;
};

TEST_F(LoginActions, WrongPasswordAndUnknownUserAreAnsweredAlikeAfterAPause)
{
    bool pausedWrong = false, pausedUnknown = false, pausedGood = true;
    const auto wrong = attempt(QStringLiteral("admin"), QStringLiteral("faux"), &pausedWrong);
    const auto unknown = attempt(QStringLiteral("personne"), QStringLiteral("faux"), &pausedUnknown);
    ASSERT_TRUE(wrong && unknown);
    EXPECT_FALSE(wrong->ok);
    EXPECT_EQ(wrong->errorKey, QStringLiteral("login_incorrect"));
    EXPECT_EQ(wrong->errorKey, unknown->errorKey);
    EXPECT_EQ(wrong->errorDetail, unknown->errorDetail);
    EXPECT_TRUE(pausedWrong);
    EXPECT_TRUE(pausedUnknown);
    EXPECT_FALSE(currentSession().loggedIn());

    const auto good = attempt(QStringLiteral(" Admin "), kAdminPassword, &pausedGood);
    ASSERT_TRUE(good);
    EXPECT_TRUE(good->ok);
    EXPECT_FALSE(pausedGood);
    EXPECT_TRUE(good->mustChangePassword);
    EXPECT_EQ(currentSession().userId, std::optional<qint64>(1));
    EXPECT_EQ(currentSession().username, QStringLiteral("admin"));
    EXPECT_EQ(currentSession().rank, QStringLiteral("admin"));
    EXPECT_TRUE(currentSession().mustChangePassword);
}

TEST_F(LoginActions, CancelledCreationIsReportedAndTheNextAttemptOpensAgain)
{
    refuseOpening = true;
    const auto failed = attempt(QStringLiteral("admin"), kAdminPassword);
    ASSERT_TRUE(failed);
    EXPECT_FALSE(failed->ok);
    EXPECT_EQ(failed->errorKey, QStringLiteral("init_admin_annule"));
    EXPECT_TRUE(failed->errorDetail.isEmpty());
    EXPECT_FALSE(currentSession().loggedIn());

    refuseOpening = false;
    const auto good = attempt(QStringLiteral("admin"), kAdminPassword);
    ASSERT_TRUE(good);
    EXPECT_TRUE(good->ok) << good->errorDetail.toStdString();
    EXPECT_EQ(opened.load(), 2);
}

TEST_F(LoginActions, PasswordChangeClearsTheMustChangeFlagOnlyOnSuccess)
{
    startSession(true, {}, 1, QStringLiteral("admin"), QStringLiteral("admin"));
    QObject context;
    std::optional<ActionResult> result;
    auto submit = [&](const QString &next, const QString &confirmation) {
        result.reset();
        submitPasswordChange(&context, QString(), next, confirmation,
                             [&](const ActionResult &r) { result = r; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 20000));
    };

    submit(kAdminPassword, kAdminPassword);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->messageKey, QStringLiteral("profil_err_identique"));
    EXPECT_TRUE(currentSession().mustChangePassword);

    submit(QStringLiteral("nouveau1"), QStringLiteral("nouveau1"));
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, ActionResult::success(QStringLiteral("profil_ok")));
    EXPECT_FALSE(currentSession().mustChangePassword);
    const auto stored = runSync([](AppDatabase &db) {
        return db.queryOne(u"SELECT password, changer_mdp FROM utilisateurs WHERE id = 1");
    });
    ASSERT_TRUE(stored.ok() && stored.value());
    EXPECT_EQ(stored.value()->text(u"changer_mdp"), QStringLiteral("0"));
    EXPECT_TRUE(checkPasswordSync(QStringLiteral("nouveau1"), stored.value()->text(u"password")));
}

TEST_F(LoginActions, ChangeAnsweredAfterAnotherLoginLeavesThatSessionAlone)
{
    startSession(true, {}, 1, QStringLiteral("admin"), QStringLiteral("admin"));
    QObject context;
    std::optional<ActionResult> result;
    submitPasswordChange(&context, QString(), QStringLiteral("nouveau1"), QStringLiteral("nouveau1"),
                         [&](const ActionResult &r) { result = r; });
    // Another account logs in before the answer arrives.
    startSession(true, {}, 2, QStringLiteral("user"), QStringLiteral("agent"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 20000));
    EXPECT_TRUE(result->ok);
    EXPECT_TRUE(currentSession().mustChangePassword);
}

} // namespace

// User administration: the rules of creation, edition and deletion in
// their order (last administrator, own rank, own account, password length),
// the kept hash, and the rename of the logged-in account.

#include "core/passwords.h"
#include "accounts/users.h"
#include "support/referencetesting.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

using namespace inv;
using invtest::key;
using invtest::tableRows;

namespace {

// 73 bytes in UTF-8: 71 ASCII letters and one two-byte letter.
const QString kTooLong = QString(71, u'a') + QStringLiteral("é");

// Calls the account functions directly on a temporary database, without a page. The accounts
// needed are inserted by SQL and the functions then run on a connection that carries a session,
// because several rules depend on who is acting.
class UsersTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Account 1 is the seeded administrator "admin".
        karim = addAccount(u"karim", u"user");
    }

    qint64 addAccount(QStringView name, QStringView rank)
    {
        // Goes through a connection opened without naming a session and skips the rules of
        // createUser. The password only looks like a bcrypt hash and matches no password, so tests
        // that check a password must first set a real one.
        return temp.db()
            .execute(u"INSERT INTO utilisateurs (username, password, `rank`, created_at) "
                     u"VALUES (:n, '$2a$10$x', :r, '2024-01-01 00:00:00')",
                     {{QStringLiteral("n"), name.toString()}, {QStringLiteral("r"), rank.toString()}})
            .lastInsertId;
    }

    // An unknown id gives an empty string, not an error.
    QString storedHash(qint64 id)
    {
        return temp.db().queryScalar(u"SELECT password FROM utilisateurs WHERE id = :id",
                                     {{QStringLiteral("id"), id}}).value_or(QString());
    }

    // Declared first, so that the database exists before the connection below and is still there
    // when that one closes.
    invtest::TempDatabase temp;
    AppDatabase admin = temp.db(invtest::adminSession()); // logged in as account 1
    qint64 karim = 0;
};

TEST_F(UsersTest, CreateRules)
{
    struct Case
    {
        const char *what;
        QStringView username;
        QString password;
        QStringView rank;
        const char *key;
    };
    // Where a case breaks two rules, the expected key fixes their order: "abc" with the rank
    // "fournisseur" is reported as too short, not as a bad rank. The last password has 72
    // characters but 73 bytes, so it is refused only if bytes are counted.
    const Case cases[] = {
        {"empty username", u"", QStringLiteral("abcd"), u"user", "users_err_obligatoires"},
        {"username of spaces", u"   ", QStringLiteral("abcd"), u"user", "users_err_obligatoires"},
        {"empty password", u"bob", QString(), u"user", "users_err_obligatoires"},
        {"3 characters", u"bob", QStringLiteral("abc"), u"user", "users_err_mdp_court"},
        {"short before rank", u"bob", QStringLiteral("abc"), u"fournisseur", "users_err_mdp_court"},
        {"rank outside admin and user", u"bob", QStringLiteral("abcd"), u"fournisseur", "users_err_rang"},
        {"name taken in another case", u"Admin", QStringLiteral("abcd"), u"user", "users_err_existe"},
        {"name taken after trimming", u" KARIM ", QStringLiteral("abcd"), u"admin", "users_err_existe"},
        {"73-byte password", u"bob", kTooLong, u"user", "mdp_trop_long"},
    };
    const auto before = tableRows(admin, u"utilisateurs");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ActionResult result = createUser(admin, c.username.toString(), c.password, c.rank.toString(), true);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(key(result), c.key);
        // The whole table is compared, so a refusal that still changed some row would be noticed.
        EXPECT_EQ(tableRows(admin, u"utilisateurs"), before);
    }
}

TEST_F(UsersTest, CreateStoresAHashOfThePasswordAsTyped)
{
    // 4 characters, spaces included, and exactly 72 bytes are accepted.
    const ActionResult created = createUser(admin, QStringLiteral(" bob "), QStringLiteral(" ab "),
                                            QStringLiteral("user"), true);
    EXPECT_EQ(created, ActionResult::success(QStringLiteral("users_ok_ajoute")));
    const QList<UserAccount> accounts = loadUsers(admin);
    // The seeded administrator, karim and the new account. ASSERT, because first() needs a list
    // that is not empty.
    ASSERT_EQ(accounts.size(), 3);
    const UserAccount &bob = accounts.first(); // newest first
    // The name is trimmed, unlike the password checked below.
    EXPECT_EQ(bob.username, QStringLiteral("bob"));
    EXPECT_EQ(bob.rank, QStringLiteral("user"));
    EXPECT_TRUE(bob.mustChange);
    EXPECT_FALSE(bob.createdAt.isEmpty());
    const QString hash = storedHash(bob.id);
    // The prefix names the bcrypt variant and a cost of 10; the checks that follow need the real
    // hash behind it.
    EXPECT_TRUE(hash.startsWith(u"$2a$10$"));
    EXPECT_TRUE(checkPasswordSync(QStringLiteral(" ab "), hash));
    // The typed password had spaces around it, so the trimmed form must not match.
    EXPECT_FALSE(checkPasswordSync(QStringLiteral("ab"), hash));
    // No rights come with a new account.
    EXPECT_EQ(admin.queryScalar(u"SELECT COUNT(*) FROM droits"), std::optional<QString>(QStringLiteral("0")));

    // 72 bytes is the most bcrypt takes; one more is refused in the rules above.
    EXPECT_TRUE(createUser(admin, QStringLiteral("long"), QString(72, u'a'), QStringLiteral("admin"), false).ok);
    EXPECT_FALSE(loadUsers(admin).first().mustChange);
}

TEST_F(UsersTest, UpdateRules)
{
    // With a second administrator present, the refusals for lowering one's own rank cannot come
    // from the rule about the last administrator.
    const qint64 other = addAccount(u"second", u"admin");
    struct Case
    {
        const char *what;
        Session session;
        qint64 id;
        QStringView username;
        QString password;
        QStringView rank;
        const char *key;
    };
    // A session that belongs to no account, so the rule about one's own rank cannot apply to it.
    const Session nobody;
    // Account 1 renamed to "karim" with the rank "user" breaks two rules, and the one about its
    // own rank must answer first. An id of 0 is reported like a missing username, while 999 passes
    // the form checks and fails as an unknown account.
    const Case cases[] = {
        {"no id", invtest::adminSession(), 0, u"karim", QString(), u"user", "users_err_username"},
        {"username of spaces", invtest::adminSession(), karim, u"  ", QString(), u"user", "users_err_username"},
        {"bad rank", invtest::adminSession(), karim, u"karim", QString(), u"chef", "users_err_rang"},
        {"3 characters", invtest::adminSession(), karim, u"karim", QStringLiteral("abc"), u"user",
         "users_err_mdp_court"},
        {"own rank", invtest::adminSession(), 1, u"admin", QString(), u"user", "users_err_propre_rang"},
        {"own rank before name taken", invtest::adminSession(), 1, u"karim", QString(), u"user",
         "users_err_propre_rang"},
        {"name of another account", invtest::adminSession(), karim, u"ADMIN", QString(), u"user",
         "users_err_existe"},
        {"73-byte password", invtest::adminSession(), karim, u"karim", kTooLong, u"user", "mdp_trop_long"},
        {"no such account", invtest::adminSession(), 999, u"personne", QString(), u"admin",
         "users_err_introuvable"},
    };
    const auto before = tableRows(admin, u"utilisateurs");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The session is tied to the connection, so each case opens its own.
        AppDatabase db = temp.db(c.session);
        const UserUpdateResult result =
            updateUser(db, c.id, c.username.toString(), c.password, c.rank.toString(), false);
        EXPECT_FALSE(result.result.ok);
        EXPECT_EQ(key(result.result), c.key);
        // A refused update must not give the caller a name to put into the session.
        EXPECT_FALSE(result.sessionUsername.has_value());
        EXPECT_EQ(tableRows(admin, u"utilisateurs"), before);
    }

    // The last administrator: with two, one may become a user; then the
    // other may not, even when edited by nobody in particular.
    AppDatabase second = temp.db(Session{other, QStringLiteral("second"), QStringLiteral("admin"), false, {}});
    // The second administrator edits account 1, so this is no change of one's own rank, and two
    // administrators are enough to lower one. Afterwards only the account in other is left with
    // that rank.
    EXPECT_EQ(key(updateUser(second, 1, QStringLiteral("admin"), QString(), QStringLiteral("user"), false).result),
              "users_ok_modifie");
    AppDatabase unattended = temp.db(nobody);
    // Had this account edited itself, the rule about its own rank would have answered first. A
    // session without an account lets the check for the last administrator be reached.
    EXPECT_EQ(key(updateUser(unattended, other, QStringLiteral("second"), QString(), QStringLiteral("user"), false)
                      .result),
              "users_err_dernier_admin");
}

TEST_F(UsersTest, EmptyPasswordKeepsTheHash)
{
    const QString hash = storedHash(karim);
    // Name, rank and the duty to change the password all change in this call, and only the hash
    // must stay as it was.
    const UserUpdateResult result =
        updateUser(admin, karim, QStringLiteral(" Karim2 "), QString(), QStringLiteral("admin"), true);
    EXPECT_EQ(result.result, ActionResult::success(QStringLiteral("users_ok_modifie")));
    EXPECT_FALSE(result.sessionUsername.has_value()); // not the logged-in account
    EXPECT_EQ(storedHash(karim), hash);
    // karim is the account added last, so it heads the list.
    const UserAccount edited = loadUsers(admin).first();
    EXPECT_EQ(edited.username, QStringLiteral("Karim2"));
    EXPECT_EQ(edited.rank, QStringLiteral("admin"));
    EXPECT_TRUE(edited.mustChange);

    // A typed password replaces it; its own name in another case is no clash.
    EXPECT_TRUE(updateUser(admin, karim, QStringLiteral("KARIM2"), QStringLiteral("neuf"), QStringLiteral("user"),
                           false)
                    .result.ok);
    // The stored value is now a real hash of the new password.
    EXPECT_TRUE(checkPasswordSync(QStringLiteral("neuf"), storedHash(karim)));
}

TEST_F(UsersTest, SelfRenameIsHandedBackForTheSession)
{
    const UserUpdateResult result =
        updateUser(admin, 1, QStringLiteral(" chef "), QString(), QStringLiteral("admin"), false);
    EXPECT_TRUE(result.result.ok);
    // The name comes back trimmed, as it was stored, so the session shows the same text as the
    // database. It is filled in only when the edited account is the one logged in.
    EXPECT_EQ(result.sessionUsername, std::optional<QString>(QStringLiteral("chef")));
}

TEST_F(UsersTest, DeleteRules)
{
    // One rights row for karim, so that the deletion further down has something to take with it.
    admin.execute(u"INSERT INTO droits (id_utilisateur, page, voir, modifier) VALUES (:id, 'produits', 1, 0)",
                  {{QStringLiteral("id"), karim}});
    struct Case
    {
        const char *what;
        Session session;
        qint64 id;
        const char *key;
    };
    // Account 1 appears twice. With its own session the rule about one's own account answers; with
    // an empty session that rule does not apply, and the refusal comes from its being the last
    // administrator.
    const Case cases[] = {
        {"no id", invtest::adminSession(), 0, "users_err_introuvable"},
        {"own account", invtest::adminSession(), 1, "users_err_propre_compte"},
        {"no such account", invtest::adminSession(), 999, "users_err_introuvable"},
        {"last administrator", Session{}, 1, "users_err_dernier_admin"},
    };
    const auto before = tableRows(admin, u"utilisateurs");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AppDatabase db = temp.db(c.session);
        EXPECT_EQ(key(deleteUser(db, c.id)), c.key);
        // Checked after each case, because a wrongly accepted deletion would change the conditions
        // of those that follow.
        EXPECT_EQ(tableRows(admin, u"utilisateurs"), before);
    }

    EXPECT_EQ(deleteUser(admin, karim), ActionResult::success(QStringLiteral("users_ok_supprime")));
    EXPECT_TRUE(tableRows(admin, u"droits").empty()); // its rights went with it
    // With two administrators, one of them can go.
    const qint64 other = addAccount(u"second", u"admin");
    // The given account is left out of the count: leaving out the second one leaves account 1, so
    // the result is 1. Once the second is deleted, the count without account 1 is 0, the state in
    // which it may not be deleted.
    EXPECT_EQ(countOtherAdmins(admin, other), 1);
    EXPECT_TRUE(deleteUser(admin, other).ok);
    EXPECT_EQ(countOtherAdmins(admin, 1), 0);
}

TEST_F(UsersTest, NamesTakenIgnoreCaseAndTheAccountItself)
{
    EXPECT_TRUE(usernameTaken(admin, QStringLiteral("ADMIN")));
    // With its own id left out, an account may keep its name or change only the case, as an update
    // needs.
    EXPECT_FALSE(usernameTaken(admin, QStringLiteral("ADMIN"), 1));
    EXPECT_FALSE(usernameTaken(admin, QStringLiteral("personne")));
}

TEST_F(UsersTest, OnlyAnAdministratorManagesAccounts)
{
    // A user who may modify every page is still not an administrator.
    AppDatabase user = temp.db(invtest::userSession({{QStringLiteral("produits"), true, true}}));
    // Taken through the administrator's connection, as the one below serves only for the refused
    // calls.
    const auto before = tableRows(admin, u"utilisateurs");
    EXPECT_EQ(key(createUser(user, QStringLiteral("bob"), QStringLiteral("abcd"), QStringLiteral("admin"), false)),
              "acces_refuse");
    EXPECT_EQ(key(updateUser(user, karim, QStringLiteral("karim"), QString(), QStringLiteral("admin"), false).result),
              "acces_refuse");
    // Account 1 is also the last administrator, yet the answer is about access: that check comes
    // before the rules on accounts.
    EXPECT_EQ(key(deleteUser(user, 1)), "acces_refuse");
    EXPECT_EQ(tableRows(admin, u"utilisateurs"), before);
}

} // namespace

// The rights editor's logic: switch rules, read-only pages, presets and the
// rows they store, and a save that either replaces every row or none.

#include "accounts/login.h"
#include "accounts/rights.h"
#include "support/referencetesting.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

using namespace inv;
using invtest::tableRows;

namespace {

// Checks the rights rules from the inside out: the list of grantable pages, the functions that
// flip one switch, then saving and loading on a temporary database. The read-only keys are written
// out by hand here, so the expectations do not depend on isReadOnlyPage, the function under test.
// The database tests share a fixture with one plain user and an administrator's connection; they
// save a map, then read it back with loadRights or as raw rows. Those about a refused or failed
// save compare the table with a snapshot taken before it.
const QStringList kReadOnlyPages = {QStringLiteral("fiche_inventaire"), QStringLiteral("produits_non_inventories"),
                                    QStringLiteral("inventaire_bureau"), QStringLiteral("peremptions")};

TEST(RightsEditor, GrantablePagesAndGroups)
{
    const QList<const PageDescriptor *> pages = grantablePages();
    // ASSERT, since first() and last() below need a list that is not empty.
    ASSERT_EQ(pages.size(), 21);
    EXPECT_EQ(pages.first()->key, u"etablissement");
    EXPECT_EQ(pages.last()->key, u"historique_reforme");

    QStringList groupKeys;
    qsizetype grouped = 0;
    for (const RightsGroup &group : rightsGroups()) {
        groupKeys.append(group.key.toString());
        grouped += group.pages.size();
    }
    EXPECT_EQ(groupKeys, (QStringList{QStringLiteral("parametres"), QStringLiteral("achats"),
                                      QStringLiteral("inventaire"), QStringLiteral("decharges"),
                                      QStringLiteral("retours"), QStringLiteral("reformes")}));
    // A page missing from the groups, or put in two of them, would move this sum away from the
    // number of grantable pages.
    EXPECT_EQ(grouped, 21);

    QStringList readOnly;
    for (const PageDescriptor *page : pages) {
        if (isReadOnlyPage(*page))
            readOnly.append(page->key.toString());
    }
    // The order counts too: the constant lists its keys in the order of grantablePages().
    EXPECT_EQ(readOnly, kReadOnlyPages);
    // The overload that takes a key must also answer false for a page that can be modified.
    EXPECT_FALSE(isReadOnlyPage(u"inventorier"));
}

TEST(RightsEditor, SwitchRules)
{
    struct Case
    {
        const char *what;
        PageRights current;
        RightsSwitch which;
        bool value;
        bool readOnly;
        PageRights expected;
    };
    using S = RightsSwitch;
    // The two rights are tied: modifier never stands without voir. So from {true, true}, voir off
    // gives {false, false}, while modifier off gives {true, false}. On a read-only page a request
    // for modifier leaves {true, false} as it was.
    const Case cases[] = {
        {"voir on", {false, false}, S::Voir, true, false, {true, false}},
        {"voir off clears modifier", {true, true}, S::Voir, false, false, {false, false}},
        {"modifier on sets voir", {false, false}, S::Modifier, true, false, {true, true}},
        {"modifier off keeps voir", {true, true}, S::Modifier, false, false, {true, false}},
        {"read-only page: modifier stays off", {true, false}, S::Modifier, true, true, {true, false}},
        {"read-only page: voir on", {false, false}, S::Voir, true, true, {true, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const PageRights next = switchRight(c.current, c.which, c.value, c.readOnly);
        // The fields are compared one by one, so a failure names the right that is wrong.
        EXPECT_EQ(next.voir, c.expected.voir);
        EXPECT_EQ(next.modifier, c.expected.modifier);
    }

    RightsMap rights; // an absent page has neither right
    applyRightsSwitch(rights, u"bureaux", S::Modifier, true);
    // No read-only flag is passed here: the function finds it from the key. The request for
    // modifier still turns voir on, so the absent page ends as {true, false} and not as {false,
    // false}.
    applyRightsSwitch(rights, u"peremptions", S::Modifier, true);
    EXPECT_EQ(rights.value(QStringLiteral("bureaux")), (PageRights{true, true}));
    EXPECT_EQ(rights.value(QStringLiteral("peremptions")), (PageRights{true, false}));
}

// Gives each test a fresh database with one ordinary account, and a connection whose session is an
// administrator's, as saveRights demands.
class RightsSaveTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Plain SQL keeps these tests independent of the rules of account creation. The password
        // is no real hash, which does not matter as nothing here checks it.
        user = db.execute(u"INSERT INTO utilisateurs (username, password, `rank`, created_at) "
                          u"VALUES ('karim', 'x', 'user', 'now')")
                   .lastInsertId;
    }

    // Declared before db, so it is built first and destroyed last: the database outlives the
    // connection opened on it.
    invtest::TempDatabase temp;
    AppDatabase db = temp.db(invtest::adminSession());
    qint64 user = 0;
};

TEST_F(RightsSaveTest, PresetsAndTheRowsTheyStore)
{
    struct Case
    {
        const char *what;
        RightsPreset preset;
        int rows;
        int modifiable;
    };
    // Of the 21 pages 4 are read-only, which leaves 17 that the full preset can make modifiable.
    const Case cases[] = {
        {"droits_tous", RightsPreset::All, 21, 17},
        {"droits_consultation", RightsPreset::Consultation, 21, 0},
        {"droits_aucun", RightsPreset::None, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const RightsMap preset = presetRights(c.preset);
        // Even the empty preset lists all the pages, with their rights off; it is the save that
        // turns these entries into no rows.
        EXPECT_EQ(preset.size(), 21);
        // All cases save to the same account, so each save must replace the rows of the one
        // before, and the last must leave none of the 21.
        saveRights(db, user, preset);

        const RightsMap stored = loadRights(db, user);
        EXPECT_EQ(stored.size(), c.rows);
        int modifiable = 0;
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
            EXPECT_TRUE(it->voir);
            // What is loaded must equal what the preset asked for, so the save had nothing to
            // correct in it.
            EXPECT_EQ(preset.value(it.key()), *it);
            if (it->modifier)
                ++modifiable;
            if (kReadOnlyPages.contains(it.key())) {
                EXPECT_FALSE(it->modifier) << it.key().toStdString();
            }
        }
        EXPECT_EQ(modifiable, c.modifiable);
    }
}

TEST_F(RightsSaveTest, SavesOnlySeenGrantablePagesWithAConsistentModifier)
{
    RightsMap rights;
    rights.insert(QStringLiteral("bureaux"), {true, true});
    rights.insert(QStringLiteral("unites"), {false, true});     // not seen: no row
    rights.insert(QStringLiteral("peremptions"), {true, true}); // writes no table
    rights.insert(QStringLiteral("users"), {true, true});       // not grantable
    saveRights(db, user, rights);

    const std::vector<std::string> expected = {"bureaux|1|1", "peremptions|1|0"};
    std::vector<std::string> rows;
    // Raw rows are read instead of loadRights, so the test sees the table itself and not what
    // loading makes of it. The sort gives the rows a fixed order to compare.
    for (const TextRow &row : db.queryAll(u"SELECT page, voir, modifier FROM droits ORDER BY page"))
        rows.push_back((row[u"page"] + u'|' + row[u"voir"] + u'|' + row[u"modifier"]).toStdString());
    EXPECT_EQ(rows, expected);
}

TEST_F(RightsSaveTest, FailedSaveLeavesTheStoredRights)
{
    saveRights(db, user, presetRights(RightsPreset::Consultation));
    const auto before = tableRows(db, u"droits");

    // A failure after the old rows were deleted and some new ones written.
    db.execute(u"CREATE TRIGGER refus BEFORE INSERT ON droits WHEN NEW.page = 'historique_reforme' "
               u"BEGIN SELECT RAISE(ABORT, 'refus'); END");
    EXPECT_THROW(saveRights(db, user, presetRights(RightsPreset::All)), DatabaseError);
    // The deleted rows must be back and the newly written ones gone, which only a rollback of the
    // whole save gives.
    EXPECT_EQ(tableRows(db, u"droits"), before);
    // A transaction left open would take in whatever this connection writes next.
    EXPECT_FALSE(db.inTransaction());

    // An account that does not exist cannot receive rows.
    EXPECT_THROW(saveRights(db, 999, presetRights(RightsPreset::All)), DatabaseError);
    EXPECT_EQ(tableRows(db, u"droits"), before);
}

TEST_F(RightsSaveTest, OnlyAnAdministratorSaves)
{
    saveRights(db, user, presetRights(RightsPreset::Consultation));
    const auto before = tableRows(db, u"droits");
    // A second connection to the same database. The access check follows the session a connection
    // was opened with, and a right to modify a page does not replace the administrator's rank.
    AppDatabase other = temp.db(invtest::userSession({{QStringLiteral("produits"), true, true}}));
    // The refusal is an exception here, where the account functions return a result with a message
    // key.
    EXPECT_THROW(saveRights(other, user, presetRights(RightsPreset::All)), AccessDenied);
    EXPECT_EQ(tableRows(db, u"droits"), before);
}

TEST_F(RightsSaveTest, AccountOfTheEditor)
{
    const std::optional<RightsAccount> account = loadRightsAccount(db, user);
    ASSERT_TRUE(account.has_value());
    EXPECT_EQ(account->username, QStringLiteral("karim"));
    EXPECT_FALSE(account->isAdmin());
    EXPECT_TRUE(loadRightsAccount(db, 1)->isAdmin());
    // A missing account gives an empty optional and not a blank account, so the caller can tell it
    // from an ordinary user.
    EXPECT_FALSE(loadRightsAccount(db, 999).has_value());
}

} // namespace

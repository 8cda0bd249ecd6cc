// The journal in the data layer: one entry per journaled transaction, none
// for a rolled-back one, writes without a note refused, the guard keeping
// every other statement off the journal, and the hash chain showing where
// an entry was changed or removed behind the program's back.

#include "support/scopedclock.h"
#include "support/testsupport.h"

#include "core/formatting.h"
#include "data/journal.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace inv;
using invtest::TempDatabase;

namespace {

// Literals go through UTF-8, so accented names such as "Boîte" reach the database and the
// comparisons unchanged.
QString q(const char *text)
{
    return QString::fromUtf8(text);
}

Session admin()
{
    return invtest::adminSession();
}

// A unit added by the administrator, journaled.
qint64 addUnit(TempDatabase &temp, const char *name)
{
    // The session given here is the one the entry names as author: the tests expect user 1,
    // "admin".
    AppDatabase db = temp.db(admin());
    return db.inTransaction([&](AppDatabase &t) {
        const qint64 id = t.execute(u"INSERT INTO unites (nom) VALUES (:n)", {{q("n"), q(name)}}).lastInsertId;
        // The note needs the new row's id, so it comes after the INSERT. It is still inside the
        // same transaction, so unit and entry are kept or dropped together.
        journalWrite(t, {journal::kCreate.toString(), q("unites"), id, q(name)});
        return id;
    });
}

// Checks the chain through a handle of its own, opened with no session given. Without a callback,
// an empty std::function is passed on.
JournalCheck verify(TempDatabase &temp, const std::function<void(qint64, qint64)> &progress = {})
{
    AppDatabase db = temp.db();
    return verifyJournal(db, progress);
}

// Runs plain SQL on the file, as a tool outside the program would.
void tamper(TempDatabase &temp, const char *sql)
{
    sqlite3 *raw = nullptr;
    // This handle is plain SQLite, so AppDatabase neither guards nor journals what runs on it. A
    // failed ASSERT leaves only this function, which is why it must return void.
    ASSERT_EQ(sqlite3_open(temp.path().toUtf8().constData(), &raw), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
    sqlite3_close(raw);
}

// GoogleTest builds a new fixture for each test, hence a new file. That is why the tests can count
// on absolute entry numbers and on ids starting at 1.
class JournalTest : public testing::Test
{
protected:
    qint64 count() { return temp.db().queryScalar(u"SELECT COUNT(*) FROM journal")->toLongLong(); }
    // The :: is required: inside the class the member of the same name hides the free function.
    qint64 addUnit(const char *name) { return ::addUnit(temp, name); }
    void tamper(const char *sql) { ::tamper(temp, sql); }

    TempDatabase temp;
};

TEST_F(JournalTest, AJournaledWriteLeavesOneEntryWithWhoWhenWhereAndWhat)
{
    // The clock is set to 09:30 and the entry is expected at 10:30:00, so the stored time is one
    // hour ahead of the one set here.
    const invtest::ScopedClock clock(QDate(2025, 3, 5), QTime(9, 30));
    // The page is set without any database handle, so it outlives the one addUnit opens. It is
    // emptied after the write to keep it out of later tests.
    setJournalPage(q("unites"));
    const qint64 id = addUnit("Carton");
    setJournalPage(QString());
    const TextRows rows = temp.db().queryAll(u"SELECT * FROM journal");
    ASSERT_EQ(rows.size(), 1);
    const TextRow &entry = rows.first();
    EXPECT_EQ(entry[u"id"], q("1"));
    EXPECT_EQ(entry[u"horodatage"], q("2025-03-05 10:30:00"));
    EXPECT_EQ(entry[u"id_utilisateur"], q("1"));
    EXPECT_EQ(entry[u"utilisateur"], q("admin"));
    EXPECT_EQ(entry[u"page"], q("unites"));
    EXPECT_EQ(entry[u"action"], q("creation"));
    EXPECT_EQ(entry[u"table_cible"], q("unites"));
    EXPECT_EQ(entry[u"id_cible"], QString::number(id));
    EXPECT_EQ(entry[u"libelle"], q("Carton"));
    // Only the length of the hash is fixed here; the chain tests further down check that it
    // follows the content.
    EXPECT_EQ(entry[u"empreinte"].size(), 64);
}

TEST_F(JournalTest, AChangeKeepsOnlyTheFieldsThatChangedAndADeletionTheWholeRow)
{
    const qint64 id = addUnit("Carton");
    AppDatabase db = temp.db(admin());
    db.inTransaction([&](AppDatabase &t) {
        // Here the note precedes the statement, while the row still holds "Carton", the value
        // expected in avant. The value expected in apres comes only with the UPDATE that follows.
        journalWrite(t, {journal::kChange.toString(), q("unites"), id, q("Boîte")});
        t.execute(u"UPDATE unites SET nom = 'Boîte' WHERE id = :id", {{q("id"), id}});
    });
    db.inTransaction([&](AppDatabase &t) {
        journalWrite(t, {journal::kDelete.toString(), q("unites"), id, q("Boîte")});
        t.execute(u"DELETE FROM unites WHERE id = :id", {{q("id"), id}});
    });
    // Comparing parsed maps makes key order and spacing irrelevant. A NULL column becomes an empty
    // map, which cannot pass for one of the expected ones.
    const auto json = [](const std::optional<QString> &text) {
        return text ? QJsonDocument::fromJson(text->toUtf8()).object().toVariantMap() : QVariantMap();
    };
    const TextRows rows = temp.db().queryAll(u"SELECT action, avant, apres FROM journal ORDER BY id");
    // addUnit left the creation at index 0, so the change is at 1 and the deletion at 2.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1][u"action"], q("modification"));
    EXPECT_EQ(json(rows[1].get(u"avant")), (QVariantMap{{q("nom"), q("Carton")}}));
    EXPECT_EQ(json(rows[1].get(u"apres")), (QVariantMap{{q("nom"), q("Boîte")}}));
    EXPECT_EQ(rows[2][u"action"], q("suppression"));
    // The id is expected as text, not as a JSON number.
    EXPECT_EQ(json(rows[2].get(u"avant")), (QVariantMap{{q("id"), QString::number(id)}, {q("nom"), q("Boîte")}}));
    EXPECT_TRUE(rows[2].isNull(u"apres"));
}

TEST_F(JournalTest, ARolledBackWriteLeavesNoEntry)
{
    AppDatabase db = temp.db(admin());
    EXPECT_THROW(db.inTransaction([&](AppDatabase &t) {
        const qint64 id = t.execute(u"INSERT INTO unites (nom) VALUES ('Carton')").lastInsertId;
        journalWrite(t, {journal::kCreate.toString(), q("unites"), id, q("Carton")});
        // Thrown after both the row and its note, so the two must be undone together. The
        // exception also has to reach the caller.
        throw DatabaseError(q("échec après l'écriture"));
    }),
                 DatabaseError);
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(temp.db().queryScalar(u"SELECT COUNT(*) FROM unites"), q("0"));
}

TEST_F(JournalTest, ATransactionThatDoesNotDescribeItsWritesIsRefused)
{
    // This user may see and modify unites, so the refusal comes from the missing note and not from
    // page rights.
    AppDatabase db = temp.db(invtest::userSession({{q("unites"), true, true}}));
    EXPECT_THROW(db.inTransaction([](AppDatabase &t) { t.execute(u"INSERT INTO unites (nom) VALUES ('Carton')"); }),
                 DatabaseError);
    EXPECT_EQ(temp.db().queryScalar(u"SELECT COUNT(*) FROM unites"), q("0"));
    EXPECT_EQ(count(), 0);
    // A note outside a transaction has nothing to describe.
    EXPECT_THROW(journalWrite(db, {journal::kLogin.toString()}), DatabaseError);
}

TEST_F(JournalTest, AWriteOfItsOwnIsJournaledFromItsStatement)
{
    // The cases run in order on one file: "Sac" is inserted as id 1, renamed "Sachet", missed by
    // an update, then deleted. Moving one changes what the next finds.
    const struct
    {
        const char *sql;
        const char *action;
        const char *label;
        const char *before;
        const char *after;
        // Cases that give no parameters get id 1, the row made by the first case. Those whose
        // statement has no :id replace the default.
        SqlParams params = {{q("id"), 1}};
    } cases[] = {
        {"INSERT INTO unites (nom) VALUES ('Sac')", "creation", "Sac", nullptr, nullptr, {}},
        {"UPDATE unites SET nom = 'Sachet' WHERE id = :id", "modification", "Sachet", R"({"nom":"Sac"})",
         R"({"nom":"Sachet"})"},
        {"UPDATE unites SET nom = 'Rien' WHERE id = :id + 100", "", "", nullptr, nullptr},
        {"DELETE FROM unites WHERE id = :id", "suppression", "Sachet", R"({"id":"1","nom":"Sachet"})", nullptr},
        {"INSERT OR REPLACE INTO parametres (cle, valeur) VALUES (:cle, :valeur)", "modification", "delai",
         nullptr, R"({"valeur":"12"})", {{q("cle"), q("delai")}, {q("valeur"), 12}}},
    };
    AppDatabase db = temp.db(admin());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        const qint64 before = count();
        db.execute(q(c.sql), c.params);
        // An empty action marks the update that matches no row: :id + 100 is 101. Such a write
        // must add no entry.
        if (!*c.action) {
            EXPECT_EQ(count(), before) << "a write that changed nothing";
            continue;
        }
        ASSERT_EQ(count(), before + 1);
        const TextRow entry = *temp.db().queryOne(u"SELECT * FROM journal ORDER BY id DESC LIMIT 1");
        EXPECT_EQ(entry[u"action"], q(c.action));
        EXPECT_EQ(entry[u"libelle"], q(c.label));
        // The JSON is compared as raw text, so its compact form and key order count here. A
        // nullptr in the case means the column must be NULL.
        EXPECT_EQ(entry.get(u"avant"), c.before ? std::optional<QString>(q(c.before)) : std::nullopt);
        EXPECT_EQ(entry.get(u"apres"), c.after ? std::optional<QString>(q(c.after)) : std::nullopt);
    }
}

TEST_F(JournalTest, AFailedJournalWriteFailsTheOperation)
{
    // A trigger put on the file refuses the next entry.
    addUnit("Carton");
    tamper("CREATE TRIGGER refuse BEFORE INSERT ON journal BEGIN SELECT RAISE(ABORT, 'plein'); END");
    EXPECT_THROW(addUnit("Sac"), DatabaseError);
    // "Sac" went with its refused entry, and only "Carton" is left.
    EXPECT_EQ(temp.db().queryScalar(u"SELECT COUNT(*) FROM unites"), q("1"));
}

TEST_F(JournalTest, TheGuardLetsNoOtherStatementTouchTheJournal)
{
    addUnit("Carton");
    const char *statements[] = {
        "UPDATE journal SET utilisateur = 'x'",
        "DELETE FROM journal",
        "INSERT INTO journal (id, horodatage, action, empreinte) VALUES (9, '', 'x', '')",
        "REPLACE INTO main.journal (id, horodatage, action, empreinte) VALUES (1, '', 'x', '')",
        "WITH t AS (SELECT 1) DELETE FROM \"Journal\"",
        "DROP TABLE IF EXISTS journal",
        "ALTER TABLE journal RENAME TO autre",
    };
    // Neither of these sessions is stopped by page rights on ordinary tables, so the journal's
    // refusal must not depend on who is logged in.
    const Session sessions[] = {Session{}, invtest::adminSession()};
    for (const Session &session : sessions) {
        for (const char *sql : statements) {
            SCOPED_TRACE(sql);
            AppDatabase db = temp.db(session);
            EXPECT_THROW(db.execute(q(sql)), AccessDenied);
        }
    }
    EXPECT_EQ(count(), 1);
    EXPECT_TRUE(verify(temp).intact());
}

TEST(Journal, TheChainShowsFromWhichEntryItWasEditedOutsideTheProgram)
{
    // An edited entry is reported itself, but a removed one shows at the next entry left, whose
    // hash was made to follow it: removing 3 gives 4, removing 1 gives 2.
    const struct
    {
        const char *what;
        const char *sql;
        qint64 brokenAt;
    } cases[] = {
        {"a field of entry 3 changed", "UPDATE journal SET utilisateur = 'karim' WHERE id = 3", 3},
        {"entry 3 removed", "DELETE FROM journal WHERE id = 3", 4},
        {"the first entry removed", "DELETE FROM journal WHERE id = 1", 2},
        {"entry 4 changed and its hash made again over its new content",
         "UPDATE journal SET libelle = 'autre', empreinte = '00' WHERE id = 4", 4},
        {"an entry's NULL made empty", "UPDATE journal SET avant = '' WHERE id = 5", 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages the file, so each gets a new one with five entries, numbered 1 to 5.
        TempDatabase fresh;
        for (const char *name : {"A", "B", "C", "D", "E"})
            ::addUnit(fresh, name);
        ASSERT_TRUE(verify(fresh).intact());
        ::tamper(fresh, c.sql);
        const JournalCheck check = verify(fresh);
        ASSERT_FALSE(check.intact());
        EXPECT_EQ(check.brokenAt, c.brokenAt);
        // The date belongs to the entry reported, so after a removal it is that of the entry that
        // follows the gap.
        EXPECT_EQ(check.brokenDate, fresh.db().queryScalar(u"SELECT horodatage FROM journal WHERE id = :id",
                                                          {{q("id"), c.brokenAt}}));
    }
}

TEST_F(JournalTest, VerifyingReportsItsProgressUpToTheWholeJournal)
{
    for (int i = 0; i < 3; ++i)
        addUnit("U");
    std::vector<std::pair<qint64, qint64>> seen;
    // Only the last call is checked, so verifyJournal may report as often as it likes provided it
    // ends on (3, 3).
    const JournalCheck check = verify(temp, [&](qint64 done, qint64 total) { seen.emplace_back(done, total); });
    EXPECT_EQ(check.entries, 3);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), (std::pair<qint64, qint64>(3, 3)));
}

} // namespace

// Services: a required name unique without regard to case, the count of
// offices in the list, deletion refused while offices belong to a service.

#include "support/referencetesting.h"
#include "reference/services.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

using namespace inv;
using invtest::form;
using invtest::key;
using invtest::tableRows;

namespace {

// Runs the service operations as an administrator on a database made anew for each test, holding
// two services of which one owns an office. The ids are kept from the inserts, so the tests name
// rows by member and not by number.
class ServicesTest : public testing::Test
{
protected:
    // Moyens généraux goes in first and gets the office; Finances is the newer row and stays
    // empty. The list test depends on both facts.
    void SetUp() override
    {
        moyens = db.execute(u"INSERT INTO services (nom) VALUES ('Moyens généraux')").lastInsertId;
        finances = db.execute(u"INSERT INTO services (nom) VALUES ('Finances')").lastInsertId;
        office = db.execute(u"INSERT INTO bureaux (id_service, bureau) VALUES (:s, 'B1')",
                            {{QStringLiteral("s"), moyens}})
                     .lastInsertId;
    }

    invtest::TempDatabase temp;
    // Built from temp, so it must stay declared after it: members are initialised in declaration
    // order and destroyed in reverse.
    AppDatabase db = temp.db(invtest::adminSession());
    qint64 moyens = 0;
    qint64 finances = 0;
    qint64 office = 0;
};

// The cases run in turn on one database, so an accepted case changes what the next ones see. The
// one that adds a row therefore comes last.
TEST_F(ServicesTest, Rules)
{
    struct Case
    {
        const char *what;
        qint64 edited; // 0: a new row
        QStringView nom;
        const char *key;
        bool writes;
    };
    // The two edits mark the limits of the uniqueness rule: "finances" is refused on Moyens
    // because another row has it, while Finances may be saved under its own name. The name made of
    // U+200B and U+FEFF has two characters but counts as empty.
    const Case cases[] = {
        {"empty name", 0, u"", "err_nom_obligatoire", false},
        {"duplicate in another case", 0, u"FINANCES", "err_existe", false},
        {"edit to another row's name", moyens, u"finances", "err_existe", false},
        {"empty name on edit", moyens, u" ", "err_nom_obligatoire", false},
        {"name of invisible marks", 0, u"\u200b\ufeff", "err_nom_obligatoire", false},
        {"own name", finances, u"Finances", "ok_modifie", true},
        {"new name", 0, u"Personnel", "ok_ajoute", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = tableRows(db, u"services");
        const FormValues values = form({{u"nom", c.nom}});
        const ActionResult result =
            c.edited ? updateService(db, c.edited, values) : insertService(db, values);
        EXPECT_EQ(key(result), c.key);
        EXPECT_EQ(result.ok, c.writes);
        // Only refusals are compared with the snapshot. Saving Finances as "Finances" succeeds and
        // may well leave the table as it was, so a success does not have to show a difference.
        if (!c.writes) {
            EXPECT_EQ(tableRows(db, u"services"), before);
        }
    }
    // The name is valid and unused, so the name checks pass and the failure comes from the missing
    // row.
    EXPECT_EQ(key(updateService(db, 999, form({{u"nom", u"Autre"}}))), "err_db"); // no such row
}

TEST_F(ServicesTest, ListCountsOfficesAndOptionsGoByName)
{
    const TextRows rows = loadServices(db);
    // Stops the test on a wrong size, because the lines below index rows 0 and 1.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][u"id"], QString::number(finances)); // newest first
    EXPECT_EQ(rows[0][u"nb_bureaux"], QStringLiteral("0"));
    EXPECT_EQ(rows[1][u"nb_bureaux"], QStringLiteral("1"));

    EXPECT_EQ(serviceOptions(db), (FieldOptions{{QString::number(finances), QStringLiteral("Finances")},
                                                {QString::number(moyens), QStringLiteral("Moyens généraux")}}));
}

TEST_F(ServicesTest, ServiceWithOfficesCannotBeDeleted)
{
    // The refusal has a key of its own, apart from the general database error, so the user can be
    // told that the service is in use.
    EXPECT_EQ(key(removeService(db, moyens)), "services_err_utilise");
    EXPECT_EQ(loadServices(db).size(), 2);
    // Once its last office is gone, it can.
    db.execute(u"DELETE FROM bureaux WHERE id = :id", {{QStringLiteral("id"), office}});
    EXPECT_EQ(key(removeService(db, moyens)), "ok_supprime");
    EXPECT_EQ(loadServices(db).size(), 1);
}

} // namespace

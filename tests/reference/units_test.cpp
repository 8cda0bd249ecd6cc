// Units: a required name unique without regard to case, deletion refused
// while products use the unit.

#include "support/referencetesting.h"
#include "reference/units.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

using namespace inv;
using invtest::form;
using invtest::key;
using invtest::tableRows;

namespace {

// Runs the unit operations as an administrator on a new database for each test, with two units
// whose ids are kept from their inserts. Neither unit is used by a product until a test adds one.
class UnitsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        kg = db.execute(u"INSERT INTO unites (nom) VALUES ('kg')").lastInsertId;
        litre = db.execute(u"INSERT INTO unites (nom) VALUES ('Litre')").lastInsertId;
    }

    invtest::TempDatabase temp;
    // Needs temp to be constructed first, so the two declarations must keep this order.
    AppDatabase db = temp.db(invtest::adminSession());
    qint64 kg = 0;
    qint64 litre = 0;
};

TEST_F(UnitsTest, Rules)
{
    struct Case
    {
        const char *what;
        qint64 edited; // 0: a new row
        QStringView nom;
        const char *key;
        bool writes;
    };
    // Uniqueness ignores case but leaves out the edited row: "KG" is refused as a new unit, while
    // the kg row itself may become "Kg". The cases share one database, so from that point on the
    // row reads "Kg".
    const Case cases[] = {
        {"empty name", 0, u"", "err_nom_obligatoire", false},
        {"name of spaces", kg, u"  ", "err_nom_obligatoire", false},
        {"duplicate in another case", 0, u"KG", "err_existe", false},
        {"edit to another row's name", kg, u"litre", "err_existe", false},
        {"own name in another case", kg, u"Kg", "ok_modifie", true},
        {"new name", 0, u"Boîte", "ok_ajoute", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = tableRows(db, u"unites");
        const FormValues values = form({{u"nom", c.nom}});
        // An id of 0 converts to false and selects the insert; any other value is the row to
        // update.
        const ActionResult result = c.edited ? updateUnit(db, c.edited, values) : insertUnit(db, values);
        EXPECT_EQ(key(result), c.key);
        EXPECT_EQ(result.ok, c.writes);
        // Checks both directions, which works because each accepted case changes something: "kg"
        // becomes "Kg", and "Boîte" is a new row. An accepted case that saved an identical name
        // would fail here.
        EXPECT_EQ(tableRows(db, u"unites") != before, c.writes);
    }
    // Carton is a free name, so it is the absent row that makes the update fail.
    EXPECT_EQ(key(updateUnit(db, 999, form({{u"nom", u"Carton"}}))), "err_db"); // no such row
    // Boîte is the newest row and also the first by name, ahead of Kg and Litre, so it leads both
    // the list and the options.
    EXPECT_EQ(loadUnits(db).first()[u"nom"], QStringLiteral("Boîte"));
    EXPECT_EQ(unitOptions(db).first().label, QStringLiteral("Boîte"));
}

TEST_F(UnitsTest, RemoveRefusedWhileProductsUseIt)
{
    // A product needs a category. The table is empty, so this row is the id 1 used in the next
    // insert.
    db.execute(u"INSERT INTO categories (nom, code) VALUES ('C', 'C')");
    db.execute(u"INSERT INTO produits (code, nom, id_categorie, type, id_unite, created_at) "
               u"VALUES ('P1', 'Eau', 1, 'consommable', :u, '2024-01-01 00:00:00')",
               {{QStringLiteral("u"), litre}});

    // Litre is held by the product and stays; kg was never used and goes, which leaves one row.
    EXPECT_EQ(key(removeUnit(db, litre)), "unites_err_utilisee");
    EXPECT_EQ(key(removeUnit(db, kg)), "ok_supprime");
    EXPECT_EQ(loadUnits(db).size(), 1);
}

} // namespace

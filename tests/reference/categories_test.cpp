// Categories: the form's rules in their order, the code locked once
// inventory numbers were given, deletion refused while products use one.

#include "reference/categories.h"
#include "support/referencetesting.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

using namespace inv;
using invtest::form;
using invtest::key;
using invtest::tableRows;

namespace {

// Runs the category rules against a temporary database opened under an administrator session and
// seeded before each test with Informatique (INF) and Mobilier (MOB). Tests send form values
// through the insert, update and remove functions, compare the message key of the result, then
// read the tables back to see what was really stored. Products, inventory numbers and counters are
// inserted by plain SQL, so a test holds just the dependent rows it needs. The member db comes
// from temp, so temp must stay declared before it: it is then built first and destroyed last.
class CategoriesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        info = db.execute(u"INSERT INTO categories (nom, code) VALUES ('Informatique', 'INF')").lastInsertId;
        mobilier = db.execute(u"INSERT INTO categories (nom, code) VALUES ('Mobilier', 'MOB')").lastInsertId;
    }

    // The product code is built from the category id, so id 1 gives "P1". A second call for the
    // same category would repeat that code.
    qint64 addProduct(qint64 category)
    {
        return db
            .execute(u"INSERT INTO produits (code, nom, id_categorie, type, created_at) "
                     u"VALUES ('P' || :cat, 'PC', :cat, 'inventoree', '2024-01-01 00:00:00')",
                     {{QStringLiteral("cat"), category}})
            .lastInsertId;
    }

    invtest::TempDatabase temp;
    AppDatabase db = temp.db(invtest::adminSession());
    qint64 info = 0;
    qint64 mobilier = 0;
};

TEST_F(CategoriesTest, FirstFailingRuleWinsAndNothingIsWritten)
{
    struct Case
    {
        const char *what;
        bool edit; // edits "Informatique" (INF); otherwise a new row
        QStringView nom;
        QStringView code;
        const char *key;
    };
    const Case cases[] = {
        {"empty name", false, u"", u"NEW", "err_nom_obligatoire"},
        {"name of spaces", false, u"   ", u"NEW", "err_nom_obligatoire"},
        {"name of invisible characters", false, u"\u200b \u2067\u2069", u"NEW", "err_nom_obligatoire"},
        {"code of invisible marks", false, u"Papeterie", u"\u200b\u200e", "categories_err_code_obligatoire"},
        {"code taken once its marks are out", false, u"Papeterie", u"I\u200bNF", "categories_err_code_existe"},
        {"name before code", false, u"", u"", "err_nom_obligatoire"},
        {"empty code", false, u"Papeterie", u"", "categories_err_code_obligatoire"},
        {"slash in code", false, u"Papeterie", u"A/B", "categories_err_code_barre"},
        {"slash before duplicates", false, u"informatique", u"I/N", "categories_err_code_barre"},
        {"name taken in another case", false, u"INFORMATIQUE", u"NEW", "err_existe"},
        {"name before code duplicate", false, u"mobilier", u"inf", "err_existe"},
        {"code taken in another case", false, u"Papeterie", u"inf", "categories_err_code_existe"},
        {"edit to another row's code", true, u"Informatique", u"mob", "categories_err_code_existe"},
        {"edit to another row's name", true, u"MOBILIER", u"INF", "err_existe"},
        {"edit with slash", true, u"Informatique", u"IN/F", "categories_err_code_barre"},
    };
    // Taken once, before the loop: each case must leave the table as it was at the start.
    const auto before = tableRows(db, u"categories");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const FormValues values = form({{u"nom", c.nom}, {u"code", c.code}});
        const ActionResult result = c.edit ? updateCategory(db, info, values) : insertCategory(db, values);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(key(result), c.key);
        EXPECT_EQ(tableRows(db, u"categories"), before);
    }
    // These values pass the form's rules, so the unknown id is the one thing left to refuse.
    EXPECT_EQ(key(updateCategory(db, 999, form({{u"nom", u"Papeterie"}, {u"code", u"PAP"}}))), "err_introuvable");
}

TEST_F(CategoriesTest, SavesValuesTrimmedAndAcceptsItsOwnNameAndCode)
{
    const ActionResult added = insertCategory(db, form({{u"nom", u" Papeterie "}, {u"code", u"PAP"}}));
    EXPECT_TRUE(added.ok);
    EXPECT_EQ(key(added), "ok_ajoute");
    // Its own name and code are not duplicates; a change of case only is a change.
    EXPECT_EQ(key(updateCategory(db, info, form({{u"nom", u"informatique"}, {u"code", u"inf"}}))), "ok_modifie");

    const TextRows rows = loadCategories(db);
    // Two seeded rows and the added one. The assertion ends the test on another size, so the
    // indexes below stay in range.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0][u"nom"], QStringLiteral("Papeterie")); // newest first
    EXPECT_EQ(rows[0][u"code"], QStringLiteral("PAP"));
    // The first row inserted comes last, still under its id: the update changed it in place.
    EXPECT_EQ(rows[2][u"id"], QString::number(info));
    EXPECT_EQ(rows[2][u"code"], QStringLiteral("inf"));
}

TEST_F(CategoriesTest, CodeIsLockedOnceInventoryNumbersExist)
{
    // The inventory row names only the product; the lock has to reach the category through it.
    const qint64 product = addProduct(info);
    db.execute(u"INSERT INTO inventaire (id_produit, inventaire) VALUES (:p, 1)", {{QStringLiteral("p"), product}});

    // The previous test accepts this same change from INF to inf, so the refusal here comes from
    // the inventory number alone.
    EXPECT_EQ(key(updateCategory(db, info, form({{u"nom", u"Informatique"}, {u"code", u"inf"}}))),
              "categories_err_code_utilise");
    EXPECT_EQ(db.queryScalar(u"SELECT code FROM categories WHERE id = :id", {{QStringLiteral("id"), info}}),
              std::optional<QString>(QStringLiteral("INF")));
    // The name may still change.
    EXPECT_EQ(key(updateCategory(db, info, form({{u"nom", u"Matériel informatique"}, {u"code", u"INF"}}))),
              "ok_modifie");
    // A category without numbers keeps a changeable code.
    EXPECT_EQ(key(updateCategory(db, mobilier, form({{u"nom", u"Mobilier"}, {u"code", u"MOBI"}}))), "ok_modifie");
}

TEST_F(CategoriesTest, RemoveRefusedWhileProductsUseIt)
{
    addProduct(info);
    db.execute(u"INSERT INTO compteurs_inventaire (id_categorie, dernier) VALUES (:c, 4)",
               {{QStringLiteral("c"), mobilier}});

    EXPECT_EQ(key(removeCategory(db, info)), "categories_err_utilisee");
    EXPECT_EQ(loadCategories(db).size(), 2);

    // The counter row does not block the deletion and goes away with its category, as the count of
    // 0 below shows.
    EXPECT_EQ(key(removeCategory(db, mobilier)), "ok_supprime");
    EXPECT_EQ(db.queryScalar(u"SELECT COUNT(*) FROM compteurs_inventaire"), std::optional<QString>(QStringLiteral("0")));
    EXPECT_EQ(key(removeCategory(db, mobilier)), "err_db"); // already gone
}

TEST_F(CategoriesTest, OptionsByNameWithTheirCode)
{
    // The comparison covers the order, the id sent as the value and the label, built as the name
    // followed by the code in brackets.
    EXPECT_EQ(categoryOptions(db),
              (FieldOptions{{QString::number(info), QStringLiteral("Informatique (INF)")},
                            {QString::number(mobilier), QStringLiteral("Mobilier (MOB)")}}));
}

} // namespace

// Suppliers: only the name is required, duplicates are allowed, empty
// optional fields are stored as "", the creation stamp is set once.

#include "support/scopedclock.h"
#include "core/formatting.h"
#include "support/referencetesting.h"
#include "reference/suppliers.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

using namespace inv;
using invtest::form;
using invtest::key;
using invtest::tableRows;

namespace {

// Runs the supplier operations as an administrator with the clock held at a chosen moment, so that
// the creation stamp can be compared to the second. The database is new for each test, hence the
// fixed ids 1 and 2 further down.
class SuppliersTest : public testing::Test
{
protected:
    // Half an hour before midnight UTC, so that the change to local time also changes the day.
    // Declared first, it is in force before the database is opened and until after it is closed.
    invtest::ScopedClock clock{QDate(2024, 3, 9), QTime(23, 30, 5)};

    invtest::TempDatabase temp;
    AppDatabase db = temp.db(invtest::adminSession());
};

TEST_F(SuppliersTest, NameRequiredDuplicatesAllowed)
{
    struct Case
    {
        const char *what;
        QStringView nom;
        const char *key;
    };
    // A name that is blank, or holds nothing but a zero-width space, is refused. The last three
    // cases would clash under a uniqueness rule, exactly or by case, and are all accepted.
    const Case cases[] = {
        {"empty name", u"", "err_nom_obligatoire"},
        {"name of spaces", u"  ", "err_nom_obligatoire"},
        {"name of a zero-width space", u"\u200b", "err_nom_obligatoire"},
        {"first", u"SARL Atlas", "ok_ajoute"},
        {"same name again", u"SARL Atlas", "ok_ajoute"},
        {"same name, another case", u"sarl atlas", "ok_ajoute"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(key(insertSupplier(db, form({{u"nom", c.nom}}))), c.key);
    }
    // Three of the six cases were accepted, and the refused ones left no row.
    EXPECT_EQ(loadSuppliers(db).size(), 3);
}

TEST_F(SuppliersTest, OptionalFieldsAndCreationStamp)
{
    ASSERT_TRUE(insertSupplier(db, form({{u"nom", u"Atlas"}})).ok); // no address, no telephone
    const TextRow row = loadSuppliers(db).first();
    // An empty QString equals a null one, so the comparison below cannot tell "" from NULL; isNull
    // can.
    EXPECT_FALSE(row.isNull(u"adresse"));
    EXPECT_EQ(row[u"adresse"], QString());
    EXPECT_FALSE(row.isNull(u"telephone"));
    // 23:30:05 on 9 March plus one hour is 00:30:05 on 10 March.
    EXPECT_EQ(row[u"created_at"], QStringLiteral("2024-03-10 00:30:05")); // UTC+1
    EXPECT_EQ(displayTimestamp(row.get(u"created_at")), QStringLiteral("10/03/2024 00:30"));

    const qint64 id = row[u"id"].toLongLong();
    // Moves the clock by months: if the update wrote the stamp again, created_at would show 2025
    // in the check below.
    clock.set(QDateTime(QDate(2025, 1, 1), QTime(8, 0), Qt::UTC));
    EXPECT_EQ(key(updateSupplier(db, id,
                                 form({{u"nom", u"Atlas"}, {u"adresse", u"Rue 1"}, {u"telephone", u"0550 12 34 56"}}))),
              "ok_modifie");
    const TextRow edited = loadSuppliers(db).first();
    EXPECT_EQ(edited[u"adresse"], QStringLiteral("Rue 1"));
    EXPECT_EQ(edited[u"telephone"], QStringLiteral("0550 12 34 56"));
    EXPECT_EQ(edited[u"created_at"], QStringLiteral("2024-03-10 00:30:05"));

    const auto before = tableRows(db, u"fournisseurs");
    EXPECT_EQ(key(updateSupplier(db, id, form({{u"nom", u""}}))), "err_nom_obligatoire");
    EXPECT_EQ(key(updateSupplier(db, 999, form({{u"nom", u"X"}}))), "err_db"); // no such row
    // Neither the blank name nor the unknown id touched the supplier edited above.
    EXPECT_EQ(tableRows(db, u"fournisseurs"), before);
}

TEST_F(SuppliersTest, SupplierWithPurchasesCannotBeDeleted)
{
    ASSERT_TRUE(insertSupplier(db, form({{u"nom", u"Atlas"}})).ok);
    ASSERT_TRUE(insertSupplier(db, form({{u"nom", u"Numidia"}})).ok);
    // Gives supplier 1 a purchase, written in SQL directly so that the test needs nothing from the
    // purchase pages.
    db.execute(u"INSERT INTO achats (num_achat, `date`, id_fournisseur) VALUES ('BA-1', 'd', 1)");

    EXPECT_EQ(key(removeSupplier(db, 1)), "fournisseurs_err_utilise");
    EXPECT_EQ(key(removeSupplier(db, 2)), "ok_supprime");
    // Atlas survived its refused deletion and Numidia is gone, so one option is left.
    EXPECT_EQ(supplierOptions(db), (FieldOptions{{QStringLiteral("1"), QStringLiteral("Atlas")}}));
}

} // namespace

// What every reference page shares: a user who may see but not modify a
// page has every write refused by the guard and leaves the data as it was;
// the right to modify one page does not open another.

#include "reference/categories.h"
#include "reference/establishment.h"
#include "reference/offices.h"
#include "reference/referencedata.h"
#include "support/referencetesting.h"
#include "reference/services.h"
#include "reference/suppliers.h"
#include "reference/units.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace inv;
using invtest::form;
using invtest::key;
using invtest::tableRows;

namespace {

// The operations of one page on a row that exists (id 1) and nothing uses.
struct PageWrites
{
    // Doubles as the key of the session's rights for the page and as the trace label of a failing
    // iteration.
    const char *page;
    QStringView table;
    FormValues values; // valid for an insert and an update of row 1
    std::function<ActionResult(AppDatabase &, const FormValues &)> insert;
    std::function<ActionResult(AppDatabase &, qint64, const FormValues &)> update;
    // The tests pass id 1. The entries for services and etablissement wrap their function in a
    // lambda that ignores that id: one removes row 2 instead, the other clears the record.
    std::function<ActionResult(AppDatabase &, qint64)> remove;
};

// The rows are seeded through an administrator's handle; the tests then open further handles on
// the same temporary database with the session under test, so that a refusal can only come from
// that session's rights.
class ReferenceWritesTest : public testing::Test
{
protected:
    // Order matters: the office refers to service 1, so the services go in first. The tables start
    // empty, and the tests count on the first row of each having id 1.
    void SetUp() override
    {
        AppDatabase admin = temp.db(invtest::adminSession());
        admin.execute(u"INSERT INTO etablissement (nom) VALUES ('Lycée')");
        admin.execute(u"INSERT INTO categories (nom, code) VALUES ('Info', 'INF')");
        admin.execute(u"INSERT INTO unites (nom) VALUES ('kg')");
        admin.execute(u"INSERT INTO services (nom) VALUES ('Moyens')");
        // Second service, id 2, without offices. Moyens owns B1, which would make its deletion
        // fail for a reason other than rights.
        admin.execute(u"INSERT INTO services (nom) VALUES ('Vide')");
        admin.execute(u"INSERT INTO bureaux (id_service, bureau) VALUES (1, 'B1')");
        admin.execute(u"INSERT INTO fournisseurs (nom, adresse, telephone, created_at) VALUES ('F', '', '', 'x')");
    }

    static std::vector<PageWrites> pages()
    {
        // Fills the update slot of a page that has no update. Neither test calls it: the first
        // skips that step for etablissement, the second does not update at all.
        const auto noUpdate = [](AppDatabase &, qint64, const FormValues &) { return ActionResult(); };
        return {
            {"categories", u"categories", form({{u"nom", u"Papeterie"}, {u"code", u"PAP"}}), insertCategory,
             updateCategory, removeCategory},
            {"unites", u"unites", form({{u"nom", u"Litre"}}), insertUnit, updateUnit, removeUnit},
            {"services", u"services", form({{u"nom", u"Personnel"}}), insertService, updateService,
             [](AppDatabase &db, qint64) { return removeService(db, 2); }},
            {"bureaux", u"bureaux", form({{u"bureau", u"B2"}, {u"id_service", u"1"}}), insertOffice, updateOffice,
             removeOffice},
            {"fournisseurs", u"fournisseurs", form({{u"nom", u"Atlas"}}), insertSupplier, updateSupplier,
             removeSupplier},
            {"etablissement", u"etablissement", form({{u"nom", u"Collège"}}), saveEstablishment, noUpdate,
             [](AppDatabase &db, qint64) { return clearEstablishment(db); }},
        };
    }

    invtest::TempDatabase temp;
};

TEST_F(ReferenceWritesTest, SeeOnlyUserChangesNothing)
{
    for (const PageWrites &p : pages()) {
        SCOPED_TRACE(p.page);
        // May see this page, and may modify every other one.
        Session session = invtest::userSession({});
        for (const PageWrites &other : pages())
            session.rights.insert(QString::fromUtf8(other.page), PageRights{true, other.page != p.page});
        AppDatabase db = temp.db(session);

        // Taken through the restricted handle itself, since seeing the page is enough to read its
        // table.
        const auto before = tableRows(db, p.table);
        EXPECT_EQ(key(p.insert(db, p.values)), "acces_refuse");
        if (QStringView(p.table) != u"etablissement") { // the record has no separate update
            EXPECT_EQ(key(p.update(db, 1, p.values)), "acces_refuse");
        }
        EXPECT_EQ(key(p.remove(db, 1)), "acces_refuse");
        // One comparison after the three attempts covers them all: a row added, changed or removed
        // by any of them would show here.
        EXPECT_EQ(tableRows(db, p.table), before);
    }
}

TEST_F(ReferenceWritesTest, UserWithTheModifyRightWrites)
{
    for (const PageWrites &p : pages()) {
        SCOPED_TRACE(p.page);
        AppDatabase db = temp.db(invtest::userSession({{QString::fromUtf8(p.page), true, true}}));
        // The iterations share one database, so earlier ones must leave what later ones need. The
        // services entry removes service 2, and service 1 is still there when the bureaux entry
        // inserts B2 into it.
        EXPECT_TRUE(p.insert(db, p.values).ok);
        EXPECT_TRUE(p.remove(db, 1).ok);
    }
}

TEST(ReferenceData, FormValuesAreReadTrimmed)
{
    // Trimming takes off outer blanks, tab included, but not inner ones: "1 2" keeps its space, is
    // no number, and gives no id instead of 1 or 12.
    const FormValues values = form({{u"nom", u"  Atlas \t"}, {u"id", u"12"}, {u"bad", u"1 2"}});
    EXPECT_EQ(formText(values, u"nom"), QStringLiteral("Atlas"));
    // QString compares null and empty as equal, so this accepts either for a missing field.
    EXPECT_EQ(formText(values, u"absent"), QString());
    EXPECT_EQ(formId(values, u"id"), std::optional<qint64>(12));
    EXPECT_EQ(formId(values, u"bad"), std::nullopt);
    EXPECT_EQ(formId(values, u"absent"), std::nullopt);
}

} // namespace

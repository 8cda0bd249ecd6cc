// What an office holds: quantities after hand-overs, returns and
// write-offs, the labels of the items now there, the missing office.

#include "support/stockfixture.h"

#include "support/smalldataset.h"

#include "data/connection.h"
#include "data/database.h"
#include "stock/monitoring/officeholdings.h"
#include "stock/quantities/balances.h"
#include "stock/quantities/items.h"

#include <gtest/gtest.h>

using namespace inv;

namespace {

// Records movements through the fixture, reads an office back with readOfficeInventory or
// officeHoldings, and compares quantities and item labels. Quantities follow from the movement
// lines, while labels follow from the rows of inventaire_etat, so a test with numbered items has
// to write both. The last test uses no hand-computed figures: for each office of a data set it
// rebuilds the holdings product by product with officeQuantity and a count of items, then expects
// officeHoldings to agree.
TEST(OfficeHoldings, QuantitiesAndTheNumbersOfTheItemsNowThere)
{
    invtest::StockFixture stock;
    const qint64 service = stock.service(QStringLiteral("Finances"));
    const qint64 office = stock.office(service, QStringLiteral("B12"));
    const qint64 other = stock.office(service, QStringLiteral("B13"));
    const qint64 paper = stock.product(QStringLiteral("Papier"), QStringLiteral("consommable"), 10);
    const qint64 screen = stock.product(QStringLiteral("Écran"), QStringLiteral("inventoree"), 3);
    const qint64 gone = stock.product(QStringLiteral("Agrafeuse"), QStringLiteral("consommable"), 2);
    // Papier ends at 5 - 2 - 1 = 2 in the office. Agrafeuse ends at 2 - 2 = 0 and must drop out of
    // the holdings, which is why two rows are expected below and not three.
    stock.handOver(paper, office, 5);
    stock.giveBack(paper, office, 2);
    stock.writeOff(paper, 1, office);
    stock.handOver(gone, office, 2);
    stock.giveBack(gone, office, 2);
    const qint64 toOffice = stock.handOver(screen, office, 2);
    const qint64 toOther = stock.handOver(screen, other, 1);
    const qint64 first = stock.number(screen);
    const qint64 second = stock.number(screen);
    const qint64 third = stock.number(screen);
    // The fixture's hand-over takes a product and a quantity, not items, so the link from a
    // numbered item to its movement is written here, with the voucher id as id_action.
    auto state = [&](qint64 item, const char16_t *etat, qint64 action) {
        stock.db().execute(u"INSERT INTO inventaire_etat (id_inventaire, etat, id_action) VALUES (:i, :e, :a)",
                           {{QStringLiteral("i"), item}, {QStringLiteral("e"), QString::fromUtf16(etat)},
                            {QStringLiteral("a"), action}});
    };
    state(first, u"decharge", toOffice);
    state(second, u"decharge", toOffice);
    state(third, u"decharge", toOther);
    // Only the second item gets a serial number, so the expected text covers a label with the SN
    // part and one without.
    stock.db().execute(u"UPDATE inventaire SET sn = 'SN-42' WHERE id = :id", {{QStringLiteral("id"), second}});

    const OfficeInventory inventory = readOfficeInventory(stock.db(), office);
    EXPECT_EQ(inventory.office, QStringLiteral("B12"));
    EXPECT_EQ(inventory.service, QStringLiteral("Finances"));
    ASSERT_EQ(inventory.holdings.size(), 2);
    EXPECT_EQ(inventory.holdings[0].name, QStringLiteral("Papier"));
    EXPECT_EQ(inventory.holdings[0].quantity.toDouble(), 2);
    EXPECT_EQ(inventory.holdings[0].numbers, QString());
    EXPECT_EQ(inventory.holdings[1].name, QStringLiteral("Écran"));
    EXPECT_EQ(inventory.holdings[1].quantity.toDouble(), 2);
    EXPECT_EQ(inventory.holdings[1].numbers, QStringLiteral("1/GEN/2025, 2/GEN/2025 (SN SN-42)"));

    // An item returned no longer counts among the office's numbers.
    const qint64 back = stock.giveBack(screen, office, 1);
    // The return adds a row and leaves the earlier "decharge" row in place, so the item's later
    // state has to win for 1/GEN/2025 to disappear.
    state(first, u"retour", back);
    EXPECT_EQ(officeHoldings(stock.db(), office)[1].text(u"numeros"), QStringLiteral("2/GEN/2025 (SN SN-42)"));
}

TEST(OfficeHoldings, MissingOfficeFails)
{
    invtest::StockFixture stock;
    try {
        // No office was created, so no id can match. An exception of another type would not be
        // caught below and would also fail the test.
        readOfficeInventory(stock.db(), 99);
        FAIL() << "no error";
    } catch (const DatabaseError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Bureau introuvable"));
    }
}

// The holdings read only the products and items once handed over to the
// office: on the small set, every office holds exactly what the quantity
// of each product and the state of each item say.
TEST(OfficeHoldings, SameAsEveryProductAndItemOnTheSmallSet)
{
    const std::unique_ptr<Connection> connection = openDatabaseFile(invtest::smallDataSetFolder(), {});
    AppDatabase db(*connection, Session{});
    const QString itemsInOffice = QStringLiteral("SELECT COUNT(*) FROM inventaire i WHERE ") + kItemOfficeSql.toString()
                                  + QStringLiteral(" = :b AND i.id_produit = :p");
    int held = 0;
    for (const TextRow &office : db.queryAll(u"SELECT id FROM bureaux")) {
        const qint64 officeId = office.text(u"id").toLongLong();
        QMap<qint64, double> expected;
        for (const TextRow &product : db.queryAll(u"SELECT id FROM produits")) {
            const qint64 productId = product.text(u"id").toLongLong();
            // An office where the product stands at zero or below is expected to have no row for
            // it at all, rather than a row showing 0.
            if (const double quantity = officeQuantity(db, productId, officeId); quantity > 0)
                expected.insert(productId, quantity);
        }
        QMap<qint64, double> shown;
        for (const TextRow &row : officeHoldings(db, officeId)) {
            const qint64 productId = row.text(u"id").toLongLong();
            shown.insert(productId, row.text(u"quantite").toDouble());
            // Labels are counted by their commas: two commas mean three labels. Empty text needs
            // its own case, since the formula would give 1 for it.
            const qsizetype labels = row.text(u"numeros").isEmpty() ? 0 : row.text(u"numeros").count(u',') + 1;
            EXPECT_EQ(labels, db.queryScalar(itemsInOffice, {{QStringLiteral("b"), officeId},
                                                             {QStringLiteral("p"), productId}})->toInt());
        }
        // Comparing whole maps catches a product missing from the holdings as well as one too
        // many; the order of the rows is not checked.
        EXPECT_EQ(shown, expected) << "office " << officeId;
        held += int(shown.size());
    }
    // Without this, a data set with no office or no goods handed over would pass with nothing
    // compared.
    EXPECT_GT(held, 0) << "the set has offices holding goods";
}

} // namespace

// The durable products still to number: remaining count per product over
// all its lots, never below zero, consumables left out.

#include "support/stockfixture.h"

#include "stock/inventory/uninventoried.h"

#include <gtest/gtest.h>

using namespace inv;

namespace {

using Texts = std::vector<std::string>;

// Each product becomes one string of name, category and remaining count, so a single comparison
// checks the order, the content and the text form of the count ("1.0"). An empty vector means
// nothing is left to number.
Texts listed(invtest::StockFixture &stock)
{
    Texts out;
    for (const TextRow &row : loadUninventoriedProducts(stock.db()))
        out.push_back((row[u"nom"] + u' ' + row[u"categorie"] + u' ' + row[u"restant"]).toStdString());
    return out;
}

TEST(Uninventoried, RemainingCountsAcrossLotsAndLeavesWhenNumbered)
{
    invtest::StockFixture stock;
    // 3 initial units plus 2 bought make 5. Three numbers carry no purchase line and a fourth
    // names the line, so 4 are numbered whichever lot they came from and 1 remains.
    const qint64 chair = stock.product(QStringLiteral("Chaise"), QStringLiteral("inventoree"), 3);
    const qint64 line = stock.buy(chair, 2);
    for (int i = 0; i < 3; ++i)
        stock.number(chair);
    stock.number(chair, line);
    stock.buy(stock.product(QStringLiteral("Papier"), QStringLiteral("consommable"), 50), 10);
    // Created after the chair but expected before it, so the list cannot simply follow creation
    // order.
    stock.product(QStringLiteral("Armoire"), QStringLiteral("inventoree"), 1);

    EXPECT_EQ(listed(stock), (Texts{"Armoire Catégorie GEN 1.0", "Chaise Catégorie GEN 1.0"}));
    // The fifth number brings the chair to 5 - 5 = 0, and the product must leave the list instead
    // of staying with a zero.
    stock.number(chair, line);
    EXPECT_EQ(listed(stock), Texts{"Armoire Catégorie GEN 1.0"});
}

TEST(Uninventoried, CountAtOrBelowZeroIsNotListed)
{
    struct Case
    {
        const char *name;
        double initial;
        QList<double> purchases;
        int numbered;
    };
    const Case cases[] = {
        {"exactly numbered", 2, {1}, 3},
        {"more numbers than units (purchase lowered)", 1, {}, 3},
        {"fractional sum a hair above the count", 0.6, {1.1, 1.3}, 3},
    };
    for (const Case &c : cases) {
        // A new stock for each case, because a product left over from the previous case could
        // appear in this one's list.
        invtest::StockFixture stock;
        const qint64 product = stock.product(QStringLiteral("Table"), QStringLiteral("inventoree"), c.initial);
        for (double quantity : c.purchases)
            stock.buy(product, quantity);
        for (int i = 0; i < c.numbered; ++i)
            stock.number(product);
        EXPECT_EQ(listed(stock), Texts()) << c.name;
    }
}

} // namespace

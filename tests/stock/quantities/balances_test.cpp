// The store balance and the office quantity: their SQL fragments, their
// values, and quantities exact to the millionth wherever a sum or a
// difference of decimals is compared, charged to a lot or shown.

#include "support/stockfixture.h"

#include "core/formatting.h"
#include "core/quantity.h"
#include "stock/movements/availability.h"
#include "stock/products/products.h"
#include "stock/quantities/balances.h"
#include "stock/quantities/stocklots.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

using namespace inv;
using invtest::StockFixture;

namespace {

QString q(const char *text)
{
    return QString::fromUtf8(text);
}

// --- Store balance -------------------------------------------------------------------

TEST(StoreBalance, IgnoresWriteOffsMadeInAnOffice)
{
    StockFixture f;
    AppDatabase &db = f.db();
    const qint64 office = f.office(f.service(), q("A"));
    const qint64 p = f.product(q("Toner"), q("consommable"), 10);
    f.buy(p, 5);
    f.handOver(p, office, 4);
    f.giveBack(p, office, 1);
    EXPECT_EQ(productBalance(db, p), 12.0);
    f.writeOff(p, 2, office); // from the office: the store does not change
    EXPECT_EQ(productBalance(db, p), 12.0);
    f.writeOff(p, 3); // from the store
    EXPECT_EQ(productBalance(db, p), 9.0);
    EXPECT_EQ(productBalance(db, 999), 0.0);
}

TEST(StoreBalance, ExpressionServesAnyProductRowAndRefusesValues)
{
    StockFixture f;
    AppDatabase &db = f.db();
    const qint64 office = f.office(f.service(), q("A"));
    const qint64 a = f.product(q("Encre"), q("consommable"), 4);
    const qint64 b = f.product(q("Colle"), q("consommable"), 1);
    f.buy(a, 6);
    f.handOver(a, office, 3);

    // Every product's balance in one statement, under another alias.
    const TextRows rows = db.queryAll(QStringLiteral("SELECT x.id, ") + storeBalanceExpression(u"x")
                                      + QStringLiteral(" AS balance FROM produits x ORDER BY x.id"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(toNumber(rows[0].get(u"balance")), 7.0);
    EXPECT_EQ(toNumber(rows[1].get(u"balance")), 1.0);
    EXPECT_EQ(productBalance(db, a), 7.0);
    EXPECT_EQ(productBalance(db, b), 1.0);

    // A sum for a product named by a parameter.
    EXPECT_EQ(toNumber(db.queryScalar(QStringLiteral("SELECT ") + handOversSum(u":id"), {{q("id"), a}})), 3.0);

    EXPECT_THROW(storeBalanceExpression(u"p.id"), DatabaseError);
    EXPECT_THROW(storeBalanceExpression(u"1"), DatabaseError);
    EXPECT_THROW(purchasesSum(u"p.id) OR (1"), DatabaseError);
    EXPECT_THROW(purchasesSum(u"5"), DatabaseError);
    EXPECT_THROW(purchasesSum(u"p."), DatabaseError);
    EXPECT_NO_THROW(purchasesSum(u"ad2.id_produit"));
}

// --- Office quantity -----------------------------------------------------------------

TEST(OfficeQuantity, ExpressionIsBuiltWithAParameterNameOnly)
{
    const QString expression = officeQuantityExpression(u":bureau");
    EXPECT_EQ(expression.count(QStringLiteral(":bureau")), 3);
    EXPECT_TRUE(expression.startsWith(u"(COALESCE((SELECT SUM(dd.quantite) FROM decharges_details dd"));
    EXPECT_THROW(officeQuantityExpression(u"5"), DatabaseError);
    EXPECT_THROW(officeQuantityExpression(u":"), DatabaseError);
    EXPECT_THROW(officeQuantityExpression(u":b OR 1"), DatabaseError);
    EXPECT_THROW(officeQuantityExpression(u":1b"), DatabaseError);
    EXPECT_NO_THROW(officeQuantityExpression(u":b_2"));
}

TEST(OfficeQuantity, HandOversMinusReturnsMinusWriteOffsFromTheOffice)
{
    StockFixture f;
    const qint64 service = f.service();
    const qint64 a = f.office(service, QStringLiteral("A"));
    const qint64 b = f.office(service, QStringLiteral("B"));
    const qint64 p = f.product(QStringLiteral("Chaise"), QStringLiteral("inventoree"), 30);
    const qint64 other = f.product(QStringLiteral("Table"), QStringLiteral("inventoree"), 30);
    f.handOver(p, a, 10);
    f.giveBack(p, a, 3);
    f.writeOff(p, 2, a); // from office A
    f.writeOff(p, 4);    // from the store: not the office's
    f.handOver(p, b, 4);
    f.handOver(other, a, 6);
    AppDatabase &db = f.db();
    EXPECT_DOUBLE_EQ(officeQuantity(db, p, a), 5.0);
    EXPECT_DOUBLE_EQ(officeQuantity(db, p, b), 4.0);
    EXPECT_DOUBLE_EQ(officeQuantity(db, other, a), 6.0);
    EXPECT_DOUBLE_EQ(officeQuantity(db, other, b), 0.0);
    EXPECT_DOUBLE_EQ(officeQuantity(db, 999, a), 0.0); // no such product

    // The same expression with another parameter name, inside a larger query.
    const QString sql = QStringLiteral("SELECT p.nom, ") + officeQuantityExpression(u":bureau")
                        + QStringLiteral(" AS q FROM produits p WHERE p.id = :p");
    const auto row = db.queryOne(sql, {{QStringLiteral("bureau"), a}, {QStringLiteral("p"), p}});
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(toNumber(row->get(u"q")), 5.0);
}

// --- Quantities exact to the millionth ---------------------------------------------------

// A consumable product with decimal movements. Its initial stock and its
// purchases are lots with an expiry; the hand-overs and returns concern one
// office. Then one more hand-over or return is written and re-checked in a
// transaction, as a movement voucher does.
struct ExactCase
{
    const char *name;
    double initialStock;
    std::vector<double> purchases;
    std::vector<double> handOvers;
    std::vector<double> returns;
    double checkedHandOver; // 0: none
    double checkedReturn;   // 0: none
    const char *refusal;    // "" when the checked movement is accepted
    const char *balance;    // the store balance as shown
    const char *inOffice;   // the office quantity as shown
    int lotsInStock;        // lots with something left
};

void PrintTo(const ExactCase &c, std::ostream *os)
{
    *os << c.name;
}

class ExactQuantities : public testing::TestWithParam<ExactCase>
{
};

TEST_P(ExactQuantities, ComparedChargedAndShownToTheMillionth)
{
    const ExactCase &c = GetParam();
    StockFixture f;
    AppDatabase &db = f.db();
    const qint64 office = f.office(f.service(), q("B1"));
    const qint64 p = f.product(q("Solvant"), q("consommable"), c.initialStock, q("2025-03-01"));
    for (double quantity : c.purchases)
        f.buy(p, quantity, q("2025-04-01"));
    for (double quantity : c.handOvers)
        f.handOver(p, office, quantity);
    for (double quantity : c.returns)
        f.giveBack(p, office, quantity);

    const ActionResult checked = runAction(q("mvt_ok_enregistre"), [&] {
        db.inTransaction([&](AppDatabase &t) {
            if (c.checkedHandOver > 0)
                f.handOver(p, office, c.checkedHandOver);
            if (c.checkedReturn > 0)
                f.giveBack(p, office, c.checkedReturn);
            recheckAvailability(t, {p}, {{p, office}});
        });
    });
    EXPECT_EQ(checked.ok ? QString() : checked.messageKey, q(c.refusal));

    // Values exact to the millionth, shown without tail.
    const double balance = productBalance(db, p);
    EXPECT_EQ(formatQuantity(balance), q(c.balance));
    EXPECT_EQ(balance, parseDecimal(q(c.balance)));
    const double inOffice = officeQuantity(db, p, office);
    EXPECT_EQ(formatQuantity(inOffice), q(c.inOffice));
    EXPECT_EQ(inOffice, parseDecimal(q(c.inOffice)));

    // The products list shows the same balance.
    const TextRows rows = loadProducts(db);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(formatQuantity(toNumber(rows[0].get(u"balance"))), q(c.balance));

    // No lot left with a crumb: what is left adds up to the balance, and a
    // product with nothing left has no expiry state.
    int inStock = 0;
    double left = 0;
    for (const StockLot &lot : listStockLots(db)) {
        inStock += lot.remaining > 0 ? 1 : 0;
        left += lot.remaining;
    }
    EXPECT_EQ(inStock, c.lotsInStock);
    EXPECT_EQ(roundQuantity(left), balance);
    EXPECT_EQ(datedLotsInStock(db).size(), c.lotsInStock);
    EXPECT_EQ(nearestExpiryByProduct(db).contains(p), c.lotsInStock > 0);
    EXPECT_EQ(rows[0].text(u"peremption").isEmpty(), c.lotsInStock == 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExactQuantities,
    testing::Values(
        ExactCase{"handing_over_0_1_then_the_last_0_2_of_0_3", 0.3, {}, {0.1}, {}, 0.2, 0, "", "0", "0,3", 0},
        ExactCase{"one_millionth_more_than_the_store_holds", 0.3, {}, {0.1}, {}, 0.200001, 0, "mvt_err_balance",
                  "0,2", "0,1", 1},
        ExactCase{"lots_of_0_3_and_0_4_all_handed_over", 0.3, {0.4}, {0.7}, {}, 0, 0, "", "0", "0,7", 0},
        ExactCase{"0_3_less_0_1_shows_0_2", 0.3, {}, {0.1}, {}, 0, 0, "", "0,2", "0,1", 1},
        ExactCase{"returning_0_1_then_the_last_0_2_of_0_3", 1, {}, {0.3}, {0.1}, 0, 0.2, "", "1", "0", 1},
        ExactCase{"one_millionth_more_than_the_office_holds", 1, {}, {0.3}, {0.1}, 0, 0.200001, "mvt_err_bureau",
                  "0,8", "0,2", 1}),
    [](const testing::TestParamInfo<ExactCase> &param) { return std::string(param.param.name); });

} // namespace

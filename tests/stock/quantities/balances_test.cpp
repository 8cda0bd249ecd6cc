// The store balance and the office quantity: their SQL fragments and
// their values.

#include "support/stockfixture.h"

#include "core/formatting.h"
#include "stock/quantities/balances.h"

#include <gtest/gtest.h>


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

} // namespace

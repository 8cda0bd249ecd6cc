// The printed purchase voucher's data: supplier, lines, total, expiry flag
// and the missing voucher.

#include "support/stockfixture.h"

#include "stock/purchases/purchasedocument.h"

#include <gtest/gtest.h>

using namespace inv;

namespace {

// Reads one voucher back through readPurchaseVoucher in two states, first with a dated line and no
// supplier, then with a supplier and no dated line, and checks that an unknown voucher throws. The
// document is a snapshot, so it is read again after the rows change.
TEST(PurchaseVoucherDocument, LinesTotalAndExpiryFlag)
{
    invtest::StockFixture stock;
    const qint64 pens = stock.product(QStringLiteral("Stylo"));
    const qint64 ink = stock.product(QStringLiteral("Encre"));
    const qint64 line = stock.buy(pens, 3);
    // Puts a second line on the same voucher by taking its id from the first line: 4 at 2.5, with
    // an expiry date.
    stock.db().execute(u"INSERT INTO achats_details (id_achat, id_produit, prix_achat, quantite, date_peremption) "
                       u"SELECT id_achat, :p, 2.5, 4, '2026-06-30' FROM achats_details WHERE id = :l",
                       {{QStringLiteral("p"), ink}, {QStringLiteral("l"), line}});
    const qint64 voucher = stock.db().queryScalar(u"SELECT id FROM achats")->toLongLong();

    PurchaseVoucherDocument document = readPurchaseVoucher(stock.db(), voucher);
    EXPECT_EQ(document.header.number, QStringLiteral("BA-00001"));
    EXPECT_EQ(document.header.supplier, QString());
    ASSERT_EQ(document.lines.size(), 2);
    EXPECT_EQ(document.lines[0].name, QStringLiteral("Stylo"));
    EXPECT_EQ(document.lines[0].expiry, QString());
    EXPECT_EQ(document.lines[1].expiry, QStringLiteral("2026-06-30"));
    // 3 × 100 + 4 × 2.5 = 310.
    EXPECT_DOUBLE_EQ(document.total, 310);
    EXPECT_TRUE(document.hasExpiry);

    stock.db().execute(u"INSERT INTO fournisseurs (nom, adresse, telephone, created_at) "
                       u"VALUES ('Papeterie', NULL, '021', '2025-01-01 00:00:00')");
    stock.db().execute(u"UPDATE achats SET id_fournisseur = (SELECT id FROM fournisseurs)");
    stock.db().execute(u"DELETE FROM achats_details WHERE date_peremption IS NOT NULL");
    document = readPurchaseVoucher(stock.db(), voucher);
    EXPECT_EQ(document.header.supplier, QStringLiteral("Papeterie"));
    // The address is NULL in the table and reads as empty text.
    EXPECT_EQ(document.header.address, QString());
    EXPECT_EQ(document.header.telephone, QStringLiteral("021"));
    // One dated line is enough to raise the flag; with it gone, the flag falls and the total is
    // back to 3 × 100.
    EXPECT_FALSE(document.hasExpiry);
    EXPECT_DOUBLE_EQ(document.total, 300);
}

TEST(PurchaseVoucherDocument, MissingVoucherFails)
{
    invtest::StockFixture stock;
    try {
        // The new store has no voucher, so any id is missing.
        readPurchaseVoucher(stock.db(), 5);
        FAIL() << "no error";
    } catch (const DatabaseError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Bon introuvable"));
    }
}

} // namespace

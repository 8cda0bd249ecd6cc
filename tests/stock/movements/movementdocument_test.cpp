// The printed movement voucher's data: header per kind, lines with their
// provenance, the attached items of durable lines, the signatures and the
// missing voucher.

#include "support/stockfixture.h"

#include "stock/movements/movementdocument.h"

#include <gtest/gtest.h>

using namespace inv;

namespace {

// Reads vouchers back through readMovementVoucher and checks the data they are printed from. Each
// test creates movements with the fixture and completes them with direct SQL where it needs a
// second line, attached items or header texts. The entry of movementKinds() passed to the reader
// selects which kind of voucher is read, so the same voucher id can exist under several kinds.
// Line data is spread over two lists, lines and itemTexts, matched by position.
TEST(MovementVoucherDocument, HandOverWithItemsOfItsDurableLine)
{
    invtest::StockFixture stock;
    const qint64 office = stock.office(stock.service(QStringLiteral("Finances")), QStringLiteral("Caisse"));
    const qint64 pens = stock.product(QStringLiteral("Stylo"), QStringLiteral("consommable"), 10);
    const qint64 laptops = stock.product(QStringLiteral("Portable"), QStringLiteral("inventoree"), 3);
    const qint64 voucher = stock.handOver(pens, office, 2);
    // The laptops go on the pens' voucher by hand, because the fixture's handOver creates a
    // voucher of its own at each call.
    stock.db().execute(u"INSERT INTO decharges_details (id_decharge, id_produit, quantite) VALUES (:v, :p, 2)",
                       {{QStringLiteral("v"), voucher}, {QStringLiteral("p"), laptops}});
    const qint64 first = stock.number(laptops);
    const qint64 second = stock.number(laptops);
    stock.number(laptops); // in the store, not attached
    stock.db().execute(u"UPDATE inventaire SET sn = 'X-9' WHERE id = :i", {{QStringLiteral("i"), second}});
    // The items are attached second first, while the expected text lists 1/GEN/2025 before
    // 2/GEN/2025, so the order must not be that of attachment.
    for (const qint64 item : {second, first}) {
        stock.db().execute(u"INSERT INTO inventaire_etat (id_inventaire, etat, id_action) VALUES (:i, 'decharge', :v)",
                           {{QStringLiteral("i"), item}, {QStringLiteral("v"), voucher}});
    }

    const MovementVoucherDocument document = readMovementVoucher(stock.db(), movementKinds()[0], voucher);
    EXPECT_EQ(document.kind, QStringLiteral("decharge"));
    EXPECT_EQ(document.header.number, QStringLiteral("DCH-00001"));
    EXPECT_EQ(document.header.date, QStringLiteral("2025-02-01 10:00:00"));
    EXPECT_EQ(document.header.office, QStringLiteral("Caisse"));
    EXPECT_EQ(document.header.service, QStringLiteral("Finances"));
    EXPECT_EQ(document.header.motif, QString());
    ASSERT_EQ(document.lines.size(), 2);
    EXPECT_EQ(document.lines[0].name, QStringLiteral("Stylo"));
    // The quantity is already text here and keeps its decimal, "2.0" for a stored 2.
    EXPECT_EQ(document.lines[0].quantity, QStringLiteral("2.0"));
    // The office of a hand-over stands in the header, so its lines carry none.
    EXPECT_FALSE(document.lines[0].officeLabel);
    EXPECT_EQ(document.lines[1].type, QStringLiteral("inventoree"));
    // One entry per line, at the same index: empty for the pens, the attached items for the
    // laptops. The third laptop number has no state row and must not show.
    EXPECT_EQ(document.itemTexts, (QStringList{QString(), QStringLiteral("1/GEN/2025, 2/GEN/2025 (SN X-9)")}));
    EXPECT_EQ(document.signatureKeys,
              (QStringList{QStringLiteral("impr_sig_magasinier"), QStringLiteral("impr_sig_beneficiaire")}));
}

TEST(MovementVoucherDocument, ReturnAndWriteOffHeadersAndProvenance)
{
    invtest::StockFixture stock;
    const qint64 office = stock.office(stock.service(QStringLiteral("Finances")), QStringLiteral("Caisse"));
    const qint64 pens = stock.product(QStringLiteral("Stylo"), QStringLiteral("consommable"), 10);
    stock.handOver(pens, office, 5);
    const qint64 back = stock.giveBack(pens, office, 1);
    // No WHERE is needed, as the fixture database holds this single return; the write-off update
    // further down relies on the same.
    stock.db().execute(u"UPDATE retours SET motif = 'En trop'");
    MovementVoucherDocument document = readMovementVoucher(stock.db(), movementKinds()[1], back);
    EXPECT_EQ(document.header.motif, QStringLiteral("En trop"));
    EXPECT_EQ(document.header.office, QStringLiteral("Caisse"));
    // The order of the keys matters: a return puts the service before the storekeeper, whereas a
    // hand-over starts with the storekeeper.
    EXPECT_EQ(document.signatureKeys,
              (QStringList{QStringLiteral("impr_sig_service"), QStringLiteral("impr_sig_magasinier")}));

    const qint64 off = stock.writeOff(pens, 1);
    // writeOff without an office made a first line taken from the store; this adds a second one to
    // the same voucher, taken from an office.
    stock.db().execute(u"INSERT INTO reformes_details (id_reforme, id_produit, quantite, id_bureau) VALUES (:v, :p, 1, :b)",
                       {{QStringLiteral("v"), off}, {QStringLiteral("p"), pens}, {QStringLiteral("b"), office}});
    stock.db().execute(u"UPDATE reformes SET num_pv = 'PV-3', observations = 'Cassés'");
    document = readMovementVoucher(stock.db(), movementKinds()[2], off);
    EXPECT_EQ(document.header.motif, QStringLiteral("perte"));
    EXPECT_EQ(document.header.reportNumber, QStringLiteral("PV-3"));
    EXPECT_EQ(document.header.observations, QStringLiteral("Cassés"));
    // The lines of one write-off may come from different places, so the header names no office and
    // each line shows its own.
    EXPECT_EQ(document.header.office, QString());
    ASSERT_EQ(document.lines.size(), 2);
    EXPECT_FALSE(document.lines[0].officeLabel);
    EXPECT_EQ(document.lines[1].officeLabel, QStringLiteral("Caisse - Finances"));
    // Lines without items still get an empty entry, which keeps this list as long as the lines.
    EXPECT_EQ(document.itemTexts, (QStringList{QString(), QString()}));
}

TEST(MovementVoucherDocument, MissingVoucherFails)
{
    invtest::StockFixture stock;
    for (const MovementKind &kind : movementKinds()) {
        try {
            readMovementVoucher(stock.db(), kind, 5);
            // ADD_FAILURE lets the loop go on to the remaining kinds, where FAIL would end the
            // test at the first.
            ADD_FAILURE() << "no error";
        } catch (const DatabaseError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Bon introuvable"));
        }
    }
}

} // namespace

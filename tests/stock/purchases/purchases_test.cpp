// Purchase vouchers: the editor's lists, the load of a voucher, its rules
// and the transaction that writes it with its re-checks.

#include "support/stockfixture.h"
#include "support/testsupport.h"

#include "core/formatting.h"
#include "core/quantity.h"
#include "stock/purchases/purchases.h"
#include "stock/vouchers/vouchernumbers.h"

#include <gtest/gtest.h>

#include <functional>

using namespace inv;
using invtest::StockFixture;

namespace {

// Tests saving, editing and listing purchase vouchers on a fixture database, and the row helpers
// of the editor, which need no database. Most tests build a voucher from the constructor's
// supplier and products, pass it to savePurchase, then compare the returned key and detail with
// what loadPurchase or plain SQL finds stored. Refusals are tables of cases: each starts from an
// acceptable voucher, spoils it through a small function, and expects the stored rows to stay as
// they were. Edits start from a voucher read back after its save, because only that one carries
// the voucher id and the line ids.
class Purchases : public testing::Test
{
protected:
    Purchases()
    {
        // The id is kept for every voucher built here, since a voucher without a known supplier is
        // refused.
        supplier = db().execute(u"INSERT INTO fournisseurs (nom, telephone, adresse, created_at) VALUES ('acme', '0550', 'Oran', '2025-01-01 08:00:00')")
                       .lastInsertId;
        office = stock.office(stock.service(), QStringLiteral("Bureau 1"));
        paper = stock.product(QStringLiteral("Papier"));
        // The type matters: an "inventoree" product takes whole quantities only and its lines can
        // carry inventory numbers, while a consumable accepts decimals.
        pc = stock.product(QStringLiteral("PC"), QStringLiteral("inventoree"));
    }

    AppDatabase &db() { return stock.db(); }

    // Builds a line without a line id, so a save inserts it as new. The default price and the
    // empty expiry pass all the rules, which lets a test spell out just the values it is about.
    PurchaseLine line(qint64 product, double quantity, double price = 10, const QString &expiry = QString())
    {
        PurchaseLine l;
        l.productId = product;
        // Any id other than pc is labelled as Papier, so a test adding a third product must extend
        // this choice and the one for the type.
        l.productName = product == pc ? QStringLiteral("PC") : QStringLiteral("Papier");
        l.productType = product == pc ? QStringLiteral("inventoree") : QStringLiteral("consommable");
        l.quantity = quantity;
        l.price = price;
        l.expiry = expiry;
        return l;
    }

    // The voucher has no id, which makes savePurchase create it. The number is fixed, so a test
    // that saves two of these must change one number or the second save is refused as a duplicate.
    PurchaseVoucher voucher(QList<PurchaseLine> lines)
    {
        PurchaseVoucher v;
        v.number = QStringLiteral("BA-00100");
        v.date = QStringLiteral("2025-03-10 09:30:00");
        v.supplierId = supplier;
        v.lines = std::move(lines);
        return v;
    }

    // Saves a new voucher and reads it back as the editor would.
    PurchaseVoucher saved(QList<PurchaseLine> lines)
    {
        // EXPECT is used because a gtest ASSERT can only stand in a function returning void. After
        // a refused save the test is marked failed and gets an empty voucher back.
        const ActionResult result = savePurchase(db(), voucher(std::move(lines)));
        EXPECT_TRUE(result.ok) << result.messageKey.toStdString();
        return loadPurchase(db(), result.value.value_or(0)).value_or(PurchaseVoucher());
    }

    // Results are compared as text, so a count of one is "1". A query without a value gives an
    // empty string.
    QString scalar(QStringView sql) { return db().queryScalar(sql).value_or(QString()); }

    // gtest builds a new Purchases object for each test, so these members and the ids below are
    // set again every time.
    StockFixture stock;
    qint64 supplier = 0;
    qint64 office = 0;
    qint64 paper = 0;
    qint64 pc = 0;
};

// --- Rules before anything is written ------------------------------------------

struct RuleCase
{
    const char *name;
    // Receives a voucher that would pass and changes it in place. Because it runs last, it can
    // also replace the number given by the loop.
    std::function<void(PurchaseVoucher &, qint64 paper, qint64 pc)> change;
    const char *key; // "" when the save passes
    // Names the product of the offending line, with its leading space and parentheses. It is empty
    // for rules about the header and is not compared when the save passes.
    const char *detail;
};

TEST_F(Purchases, RulesFirstFailureWinsAndNothingIsWrittenOnRefusal)
{
    // These purchases occupy BA-00001 to BA-00003. The duplicate cases rely on BA-00003, once with
    // an invisible mark inside and once in lower case between spaces.
    stock.buy(paper, 1); // BA-00001
    stock.buy(paper, 1); // BA-00002
    stock.buy(paper, 1); // BA-00003
    const RuleCase cases[] = {
        {"decimal quantity of a consumable", [](PurchaseVoucher &v, qint64, qint64) { v.lines[0].quantity = 2.5; }, "", ""},
        {"decimal quantity of a durable product",
         [](PurchaseVoucher &v, qint64, qint64) { v.lines[1].quantity = 2.5; }, "achats_err_quantite_entiere", " (PC)"},
        {"price 0", [](PurchaseVoucher &v, qint64, qint64) { v.lines[0].price = 0; }, "", ""},
        {"price -1", [](PurchaseVoucher &v, qint64, qint64) { v.lines[0].price = -1; }, "achats_err_prix", " (Papier)"},
        {"quantity 0", [](PurchaseVoucher &v, qint64, qint64) { v.lines[1].quantity = 0; }, "achats_err_quantite", " (PC)"},
        {"quantity rounding to 0", [](PurchaseVoucher &v, qint64, qint64) { v.lines[0].quantity = 1e-9; },
         "achats_err_quantite", " (Papier)"},
        // Beyond the limits no voucher reaches, sums would stop being numbers.
        {"quantity at its limit", [](PurchaseVoucher &v, qint64, qint64) { v.lines[0].quantity = kMaxQuantity; }, "", ""},
        {"quantity beyond its limit", [](PurchaseVoucher &v, qint64, qint64) { v.lines[0].quantity = 1e10; },
         "achats_err_quantite", " (Papier)"},
        {"quantity 1e308", [](PurchaseVoucher &v, qint64, qint64) { v.lines[1].quantity = 1e308; },
         "achats_err_quantite", " (PC)"},
        {"price at its limit", [](PurchaseVoucher &v, qint64, qint64) { v.lines[0].price = kMaxPrice; }, "", ""},
        {"price 1e300", [](PurchaseVoucher &v, qint64, qint64) { v.lines[0].price = 1e300; },
         "achats_err_prix", " (Papier)"},
        {"expiry on the voucher's day",
         [](PurchaseVoucher &v, qint64, qint64) { v.lines[0].expiry = QStringLiteral("2025-03-10"); }, "", ""},
        {"expiry the day before",
         [](PurchaseVoucher &v, qint64, qint64) { v.lines[0].expiry = QStringLiteral("2025-03-09"); },
         "achats_err_peremption", " (Papier)"},
        {"expiry not a date", [](PurchaseVoucher &v, qint64, qint64) { v.lines[0].expiry = QStringLiteral("bientôt"); },
         "achats_err_peremption", " (Papier)"},
        {"blank number", [](PurchaseVoucher &v, qint64, qint64) { v.number = QStringLiteral("  "); }, "achats_err_num", ""},
        {"number of invisible marks",
         [](PurchaseVoucher &v, qint64, qint64) { v.number = QStringLiteral("\u200b\u2066\u2069"); }, "achats_err_num", ""},
        {"number used once its marks are out",
         [](PurchaseVoucher &v, qint64, qint64) { v.number = QStringLiteral("BA-\u200b00003"); },
         "achats_err_num_existe", ""},
        {"bad date", [](PurchaseVoucher &v, qint64, qint64) { v.date = QStringLiteral("2025-02-30 10:00:00"); },
         "achats_err_date", ""},
        {"no supplier", [](PurchaseVoucher &v, qint64, qint64) { v.supplierId.reset(); }, "achats_err_fournisseur", ""},
        {"unknown supplier", [](PurchaseVoucher &v, qint64, qint64) { v.supplierId = 999; }, "achats_err_fournisseur", ""},
        {"no line", [](PurchaseVoucher &v, qint64, qint64) { v.lines.clear(); }, "achats_err_lignes", ""},
        {"number used in another case",
         [](PurchaseVoucher &v, qint64, qint64) { v.number = QStringLiteral(" ba-00003 "); }, "achats_err_num_existe", ""},
        {"number rule before the line rules",
         [](PurchaseVoucher &v, qint64, qint64) {
             // Both the number and a line are wrong here. The expected key has no product detail,
             // which shows that the header is judged first.
             v.number.clear();
             v.lines[0].price = -1;
         },
         "achats_err_num", ""},
        {"line rules in line order",
         [](PurchaseVoucher &v, qint64, qint64) {
             v.lines[0].price = -1;
             v.lines[1].quantity = 1.5;
         },
         "achats_err_prix", " (Papier)"},
    };
    // The loop variable must stay a reference into the array, because the voucher number is
    // computed from its address.
    for (const RuleCase &c : cases) {
        SCOPED_TRACE(c.name);
        PurchaseVoucher v = voucher({line(paper, 2), line(pc, 2)});
        // The position in the table gives each case its own number: the first gets BA-100, the
        // fourth BA-103. Accepted cases stay in the database, so a shared number would make later
        // ones fail as duplicates.
        v.number = QStringLiteral("BA-") + QString::number(100 + (&c - cases));
        c.change(v, paper, pc);
        // Counted again for each case, since every accepted case before it has added a voucher and
        // its lines.
        const QString before = scalar(u"SELECT COUNT(*) FROM achats");
        const QString linesBefore = scalar(u"SELECT COUNT(*) FROM achats_details");
        const ActionResult result = savePurchase(db(), v);
        // An empty key stands for a save that must pass. The refusal checks below are then
        // skipped.
        if (QString::fromUtf8(c.key).isEmpty()) {
            ASSERT_TRUE(result.ok) << result.messageKey.toStdString();
            EXPECT_EQ(result.messageKey, u"achats_ok_enregistre");
            continue;
        }
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.messageKey, QString::fromUtf8(c.key));
        EXPECT_EQ(result.detail, QString::fromUtf8(c.detail));
        // Both tables are counted, so a header written before its lines were refused would show up
        // here.
        EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM achats"), before);
        EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM achats_details"), linesBefore);
    }
}

TEST_F(Purchases, NewVoucherIsStoredAsValidated)
{
    // One line has decimals and an expiry, the other a price of 0 and no expiry, so both forms go
    // through the save and the load.
    PurchaseVoucher v = voucher({line(paper, 2.5, 12.75, QStringLiteral("2026-01-31")), line(pc, 3, 0)});
    // The outer spaces, the zero-width space and the direction mark must all be gone from the
    // stored number, leaving BA-00042.
    v.number = QStringLiteral("  BA-\u200b00042\u200e ");
    const ActionResult result = savePurchase(db(), v);
    ASSERT_TRUE(result.ok);
    ASSERT_TRUE(result.value);
    const std::optional<PurchaseVoucher> back = loadPurchase(db(), *result.value);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->number, u"BA-00042");
    EXPECT_EQ(back->date, u"2025-03-10 09:30:00");
    EXPECT_EQ(back->supplierId, supplier);
    ASSERT_EQ(back->lines.size(), 2);
    EXPECT_EQ(back->lines[0].quantity, 2.5);
    EXPECT_EQ(back->lines[0].price, 12.75);
    EXPECT_EQ(back->lines[0].expiry, u"2026-01-31");
    EXPECT_EQ(back->lines[1].productName, u"PC");
    EXPECT_EQ(back->lines[1].productType, u"inventoree");
    EXPECT_EQ(back->lines[1].expiry, u"");
    // A missing expiry reads back as empty text but is stored as NULL. Of the two lines only PC
    // has none, hence 1.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM achats_details WHERE date_peremption IS NULL"), u"1");
    // An unknown id gives an empty result, not an error.
    EXPECT_FALSE(loadPurchase(db(), 9999));
}

// --- Editing: re-checks inside the transaction -----------------------------------

TEST_F(Purchases, EditingKeepsLineIdsAndItsOwnNumber)
{
    // The voucher keeps its number BA-00100 through the edit, so the duplicate check must leave
    // out the voucher being edited.
    PurchaseVoucher v = saved({line(paper, 5), line(pc, 2)});
    const qint64 pcLine = *v.lines[1].lineId;
    // From here the PC line carries an inventory number, so it must be updated in place and its
    // quantity cannot go under 1.
    stock.number(pc, pcLine);
    // The PC line moves to index 0, which is why the next statement changes it there.
    v.lines.removeFirst(); // no number: removed
    v.lines[0].quantity = 4;
    // This line has no line id, so it is inserted beside the one that is kept.
    v.lines.append(line(paper, 1));
    v.date = QStringLiteral("2025-12-31 23:00:00"); // same year
    const ActionResult result = savePurchase(db(), v);
    ASSERT_TRUE(result.ok) << result.messageKey.toStdString();
    EXPECT_EQ(result.messageKey, u"achats_ok_modifie");
    EXPECT_EQ(result.value, v.id);
    const PurchaseVoucher back = *loadPurchase(db(), *v.id);
    ASSERT_EQ(back.lines.size(), 2);
    // The same id shows that the line was updated and not deleted and inserted again, which would
    // cut it off from its number.
    EXPECT_EQ(back.lines[0].lineId, pcLine);
    EXPECT_EQ(back.lines[0].quantity, 4);
    EXPECT_EQ(back.lines[0].numbers, 1);
    EXPECT_EQ(back.lines[1].productId, paper);
    EXPECT_EQ(back.date, u"2025-12-31 23:00:00");
}

struct EditCase
{
    const char *name;
    // Works on a copy of the saved voucher, so one case leaves nothing behind for the next.
    std::function<void(PurchaseVoucher &)> change;
    const char *key;
    const char *detail;
};

// Each case combines a harmless new number with one forbidden change. Finding the old number
// afterwards shows that the header and the lines are written together or not at all.
TEST_F(Purchases, EditRefusalsRollBackEverythingHeaderIncluded)
{
    PurchaseVoucher v = saved({line(paper, 5), line(pc, 3)});
    const qint64 paperLine = *v.lines[0].lineId;
    const qint64 pcLine = *v.lines[1].lineId;
    stock.number(pc, pcLine);
    stock.number(pc, pcLine);
    // Papier now has 5 + 1 bought, counting the purchase just below, and 4 handed over. Cutting
    // the line to 2 would leave 2 + 1 - 4 = -1 in the store, and removing it -3, so both are
    // refused.
    stock.handOver(paper, office, 4);
    const qint64 other = stock.buy(paper, 1); // a line of another voucher
    const EditCase cases[] = {
        {"year change with numbers", [](PurchaseVoucher &e) { e.date = QStringLiteral("2026-01-02 10:00:00"); },
         "achats_err_annee_numeros", ""},
        {"numbered line removed", [](PurchaseVoucher &e) { e.lines.removeLast(); }, "achats_err_ligne_numeros", " (PC)"},
        {"quantity under its numbers", [](PurchaseVoucher &e) { e.lines[1].quantity = 1; }, "achats_err_numeros",
         " (PC : 2)"},
        {"quantity under what was handed over", [](PurchaseVoucher &e) { e.lines[0].quantity = 2; },
         "achats_err_balance", " (Papier)"},
        {"line handed over removed", [](PurchaseVoucher &e) { e.lines.removeFirst(); }, "achats_err_balance", " (Papier)"},
        {"line of another voucher",
         [other](PurchaseVoucher &e) { e.lines[0].lineId = other; }, "err_introuvable", " (Papier)"},
    };
    // Taken before the refused edits and compared after them: the refused BA-77777 must leave no
    // trace in the numbering.
    const QString proposal = proposeVoucherNumber(db(), u"achats", u"num_achat", u"BA-");
    for (const EditCase &c : cases) {
        SCOPED_TRACE(c.name);
        PurchaseVoucher edit = v;
        edit.number = QStringLiteral("BA-77777"); // the header change must not survive
        c.change(edit);
        const ActionResult result = savePurchase(db(), edit);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.messageKey, QString::fromUtf8(c.key));
        EXPECT_EQ(result.detail, QString::fromUtf8(c.detail));
        const PurchaseVoucher back = *loadPurchase(db(), *v.id);
        EXPECT_EQ(back.number, v.number);
        EXPECT_EQ(back.date, v.date);
        ASSERT_EQ(back.lines.size(), 2);
        EXPECT_EQ(back.lines[0].lineId, paperLine);
        EXPECT_EQ(back.lines[0].quantity, 5);
        EXPECT_EQ(back.lines[1].quantity, 3);
    }
    EXPECT_EQ(proposeVoucherNumber(db(), u"achats", u"num_achat", u"BA-"), proposal);

    // The nearest changes that are still allowed: another date in the same year, and a PC quantity
    // of 2 for exactly two numbers.
    PurchaseVoucher sameYear = v;
    sameYear.date = QStringLiteral("2025-07-01 08:00:00");
    sameYear.lines[1].quantity = 2; // down to its numbers
    EXPECT_TRUE(savePurchase(db(), sameYear).ok);
}

TEST_F(Purchases, EditOfAVoucherRemovedMeanwhile)
{
    PurchaseVoucher v = saved({line(paper, 5)});
    // Stands for another user deleting the voucher while it is open in the editor.
    db().execute(u"DELETE FROM achats WHERE id = :id", {{QStringLiteral("id"), *v.id}});
    const ActionResult result = savePurchase(db(), v);
    EXPECT_EQ(result, ActionResult::failure(QStringLiteral("err_introuvable")));
    // The save must not bring the deleted voucher back as a new one.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM achats"), u"0");
}

TEST_F(Purchases, RemovedLineNamedByAWriteOffIsADatabaseErrorAndRollsBack)
{
    PurchaseVoucher v = saved({line(paper, 5), line(paper, 2, 10, QStringLiteral("2026-01-01"))});
    // The write-off takes 1 from the store and names the second line as its lot.
    stock.writeOff(paper, 1, 0, *v.lines[1].lineId);
    PurchaseVoucher edit = v;
    edit.number = QStringLiteral("BA-55555");
    edit.lines.removeLast();
    EXPECT_EQ(savePurchase(db(), edit).messageKey, u"err_db");
    EXPECT_EQ(loadPurchase(db(), *v.id)->number, v.number);
}

// --- The editor's lists -----------------------------------------------------------

TEST_F(Purchases, ProductListGivesBalanceAndLastPrice)
{
    // PC is never purchased in this test, so its listed price must come from the product itself.
    db().execute(u"UPDATE produits SET prix_achat = 7.5 WHERE id = :id", {{QStringLiteral("id"), pc}});
    // Same voucher date: the highest line id wins; a later voucher wins over both.
    PurchaseVoucher a = voucher({line(paper, 4, 11), line(paper, 1, 13)});
    ASSERT_TRUE(savePurchase(db(), a).ok);
    PurchaseVoucher b = voucher({line(paper, 2, 99)});
    b.number = QStringLiteral("BA-00101");
    // Saved last but dated earlier than the first voucher, so its price of 99 must lose to 13: the
    // voucher date counts before the line id.
    b.date = QStringLiteral("2025-03-01 09:00:00");
    ASSERT_TRUE(savePurchase(db(), b).ok);
    stock.handOver(paper, office, 1.5);
    const TextRows rows = loadPurchaseProducts(db());
    ASSERT_EQ(rows.size(), 2);
    // Upper case sorts before lower case here. An order blind to case would put Papier first and
    // swap the two rows.
    EXPECT_EQ(rows[0][u"nom"], u"PC"); // by name
    EXPECT_EQ(toNumber(rows[0].get(u"prix")), 7.5);
    EXPECT_EQ(toNumber(rows[0].get(u"balance")), 0);
    EXPECT_EQ(rows[1][u"nom"], u"Papier");
    EXPECT_EQ(toNumber(rows[1].get(u"prix")), 13);
    // 4 + 1 + 2 bought less 1.5 handed over.
    EXPECT_EQ(toNumber(rows[1].get(u"balance")), 5.5);
    EXPECT_EQ(rows[1].columns(),
              (QStringList{QStringLiteral("id"), QStringLiteral("code"), QStringLiteral("nom"), QStringLiteral("type"),
                           QStringLiteral("unite"), QStringLiteral("balance"), QStringLiteral("prix")}));
}

// --- Line rows of the editor (pure) ---------------------------------------------

TEST(PurchaseEntries, SameProductAndExpiryMergeOtherwiseAppend)
{
    PurchaseLine a;
    a.productId = 1;
    a.productName = QStringLiteral("Papier");
    a.price = 10;
    a.quantity = 0.1;
    QList<PurchaseEntry> rows;
    EXPECT_EQ(addPurchaseEntry(rows, a), 0);
    PurchaseLine again = a;
    // A different price does not make a different row: only the product and the expiry are
    // compared.
    again.price = 99;
    again.quantity = 0.2;
    EXPECT_EQ(addPurchaseEntry(rows, again), 0);
    ASSERT_EQ(rows.size(), 1);
    // The sum 0.1 + 0.2 is shown with a decimal comma and without the binary tail of the double.
    EXPECT_EQ(rows[0].quantityText, u"0,3");
    EXPECT_EQ(rows[0].priceText, u"10"); // the first price stays
    PurchaseLine later = a;
    later.expiry = QStringLiteral("2026-01-01");
    EXPECT_EQ(addPurchaseEntry(rows, later), 1);
    PurchaseLine other = a;
    other.productId = 2;
    EXPECT_EQ(addPurchaseEntry(rows, other), 2);
    // A typed quantity that is not a number counts as 0 in the sum.
    rows[1].quantityText = QStringLiteral("x");
    // The unreadable "x" adds nothing, so the row ends at 0 + 0.1 and not at 0.2.
    addPurchaseEntry(rows, later);
    EXPECT_EQ(rows[1].quantityText, u"0,1");
    EXPECT_DOUBLE_EQ(entriesTotal(rows), 10 * 0.3 + 10 * 0.1 + 10 * 0.1);
}

TEST(PurchaseEntries, FieldsReadInRowOrderQuantityBeforePrice)
{
    PurchaseLine a;
    a.productName = QStringLiteral("Papier");
    PurchaseLine b;
    b.productId = 2;
    b.productName = QStringLiteral("PC");
    // Each entry holds its line, the price text, then the quantity text. The first row reads as
    // 1250.5 and 2.5, with a space between thousands and a comma for decimals.
    QList<PurchaseEntry> rows{{a, QStringLiteral("1 250,5"), QStringLiteral("2,5")},
                              {b, QStringLiteral("abc"), QStringLiteral("x")}};
    // Both texts of the PC row are unreadable, and the quantity is the one reported. Once it is
    // corrected, the price is reported next.
    EXPECT_EQ(readPurchaseEntries(rows), ActionResult::failure(QStringLiteral("achats_err_quantite"), QStringLiteral(" (PC)")));
    rows[1].quantityText = QStringLiteral("3");
    EXPECT_EQ(readPurchaseEntries(rows), ActionResult::failure(QStringLiteral("achats_err_prix"), QStringLiteral(" (PC)")));
    rows[1].priceText = QStringLiteral("0");
    EXPECT_TRUE(readPurchaseEntries(rows).ok);
    // A successful reading also writes the parsed numbers into each row's line, which the subtotal
    // below depends on.
    EXPECT_EQ(rows[0].line.price, 1250.5);
    EXPECT_EQ(rows[0].line.quantity, 2.5);
    EXPECT_EQ(rows[1].line.quantity, 3);
    EXPECT_EQ(entrySubtotal(rows[0]), 1250.5 * 2.5);
}

} // namespace

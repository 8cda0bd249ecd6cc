// The purchase history and the deletion of a voucher: inventory state,
// search and summary, period bounds, the first screen of a long list, and
// the deletions refused (moved units, negative balance, a lot written off)
// that leave everything in place.

#include "support/stockfixture.h"

#include "stock/purchases/purchasehistory.h"

#include <gtest/gtest.h>

using namespace inv;

namespace {

// Runs the purchase queries and the deletion directly on a stock fixture's database, with no
// screen involved. Helpers insert vouchers, lines and suppliers by plain SQL and return row ids,
// which the tests hand to the listing, detail and deletion calls. The read tests compare rows and
// derived figures, while the deletion tests count the rows of achats, achats_details and
// inventaire after the call. Each test builds its own fixture, so voucher numbers can repeat from
// one test to the next.
struct Line
{
    qint64 product;
    double quantity;
    double price;
};

// A voucher of several lines, optionally from a supplier; returns its id.
qint64 voucher(invtest::StockFixture &stock, const QString &number, const QString &date, const QList<Line> &lines,
               qint64 supplier = 0)
{
    AppDatabase &db = stock.db();
    // A supplier of 0 is bound as SQL NULL, so the voucher has no supplier rather than one
    // pointing at id 0.
    const qint64 id = db.execute(u"INSERT INTO achats (num_achat, `date`, id_fournisseur) VALUES (:n, :d, :f)",
                                 {{QStringLiteral("n"), number}, {QStringLiteral("d"), date},
                                  {QStringLiteral("f"), supplier ? QVariant(supplier) : QVariant()}})
                          .lastInsertId;
    // Lines are inserted one by one in list order, and the inventory test counts on rising ids
    // when it takes the second line as firstLine() + 1. An empty list leaves a voucher without
    // lines, which the search test uses.
    for (const Line &line : lines) {
        db.execute(u"INSERT INTO achats_details (id_achat, id_produit, prix_achat, quantite) VALUES (:a, :p, :x, :q)",
                   {{QStringLiteral("a"), id}, {QStringLiteral("p"), line.product},
                    {QStringLiteral("x"), line.price}, {QStringLiteral("q"), line.quantity}});
    }
    return id;
}

qint64 supplier(invtest::StockFixture &stock, const QString &name)
{
    return stock.db()
        .execute(u"INSERT INTO fournisseurs (nom, telephone, created_at) VALUES (:n, '0550', '2025-01-01 08:00:00')",
                 {{QStringLiteral("n"), name}})
        .lastInsertId;
}

// The line id serves as the lot that number() and writeOff() take. The voucher must have at least
// one line, since MIN over no rows yields no id.
qint64 firstLine(invtest::StockFixture &stock, qint64 purchase)
{
    return stock.db()
        .queryScalar(u"SELECT MIN(id) FROM achats_details WHERE id_achat = :a", {{QStringLiteral("a"), purchase}})
        ->toLongLong();
}

// The voucher id is bound to :a in every call, so the queries all mention :a. Those that count the
// whole inventaire table do it with :a > 0, which holds for a real id and filters nothing out.
int count(invtest::StockFixture &stock, QStringView sql, qint64 purchase)
{
    return stock.db().queryScalar(sql, {{QStringLiteral("a"), purchase}})->toInt();
}

TEST(PurchaseHistory, InventoryStateOfAVoucher)
{
    struct Case
    {
        double durableLines, toInventory;
        InventoryState::Kind kind;
        double remaining;
    };
    // Without a durable line the answer is None, even with 4 units to number. With one, 2 units
    // left give ToInventory, while 0, -1 and 3e-9 all give Inventoried with exactly 0 remaining,
    // so neither a negative count nor a rounding residue is passed on.
    const Case cases[] = {
        {0, 0, InventoryState::Kind::None, 0},
        {0, 4, InventoryState::Kind::None, 0},
        {1, 2, InventoryState::Kind::ToInventory, 2},
        {2, 0, InventoryState::Kind::Inventoried, 0},
        {1, -1, InventoryState::Kind::Inventoried, 0},
        {1, 3e-9, InventoryState::Kind::Inventoried, 0}, // a sum's dust is no unit to number
    };
    for (const Case &c : cases) {
        const InventoryState state = inventoryState(c.durableLines, c.toInventory);
        EXPECT_EQ(state.kind, c.kind) << c.durableLines << " " << c.toInventory;
        EXPECT_EQ(state.remaining, c.remaining);
    }

    // From the list: consumables only; 3 durable units of which 1 numbered,
    // then all three.
    invtest::StockFixture stock;
    const qint64 paper = stock.product(QStringLiteral("Papier"));
    const qint64 screen = stock.product(QStringLiteral("Écran"), QStringLiteral("inventoree"));
    const qint64 consumables = voucher(stock, QStringLiteral("BA-00001"), QStringLiteral("2025-03-01 10:00:00"),
                                       {{paper, 10, 2.5}});
    const qint64 durable = voucher(stock, QStringLiteral("BA-00002"), QStringLiteral("2025-03-02 10:00:00"),
                                   {{paper, 1, 1}, {screen, 3, 100}});
    const qint64 lot = firstLine(stock, durable) + 1;
    stock.number(screen, lot);
    // Reads the state from the two figures a list row carries, over a period without bounds. An id
    // found in no row gives -1 remaining, a value that the case table above does not contain.
    auto stateOf = [&](qint64 id) {
        for (const TextRow &row : listPurchases(stock.db(), Period{}))
            if (row[u"id"].toLongLong() == id)
                return inventoryState(toNumber(row.get(u"nb_inventoree")), toNumber(row.get(u"a_inventorier")));
        return InventoryState{InventoryState::Kind::None, -1};
    };
    EXPECT_EQ(stateOf(consumables).kind, InventoryState::Kind::None);
    EXPECT_EQ(stateOf(durable).kind, InventoryState::Kind::ToInventory);
    EXPECT_EQ(stateOf(durable).remaining, 2);
    stock.number(screen, lot);
    stock.number(screen, lot);
    EXPECT_EQ(stateOf(durable).kind, InventoryState::Kind::Inventoried);

    const PurchaseDetail detail = loadPurchaseDetail(stock.db(), durable);
    ASSERT_TRUE(detail.header);
    // 1 x 1 for the paper plus 3 x 100 for the screens.
    EXPECT_EQ(toNumber(detail.header->get(u"total")), 301);
    EXPECT_EQ(toNumber(detail.header->get(u"a_inventorier")), 0);
    ASSERT_EQ(detail.lines.size(), 2);
    // Index 1 is the screen line, as lines come back in the order they were inserted. Its numeros
    // column reads 3, one for each number() call above.
    EXPECT_EQ(detail.lines[1][u"numeros"], QStringLiteral("3"));
    EXPECT_EQ(toNumber(detail.lines[1].get(u"montant")), 300);
    EXPECT_FALSE(loadPurchaseDetail(stock.db(), 999).header);
}

TEST(PurchaseHistory, SearchAndSummaryCountOnlyTheKeptRows)
{
    invtest::StockFixture stock;
    const qint64 paper = stock.product(QStringLiteral("Papier"));
    const qint64 acme = supplier(stock, QStringLiteral("ACME Fournitures"));
    const qint64 other = supplier(stock, QStringLiteral("Bureau Plus"));
    voucher(stock, QStringLiteral("BA-00010"), QStringLiteral("2025-03-01 10:00:00"), {{paper, 2, 10}}, acme);
    voucher(stock, QStringLiteral("BA-00011"), QStringLiteral("2025-03-02 10:00:00"), {{paper, 1, 7.5}}, other);
    voucher(stock, QStringLiteral("BA-00120"), QStringLiteral("2025-03-03 10:00:00"), {{paper, 3, 1}}, acme);
    voucher(stock, QStringLiteral("BA-00200"), QStringLiteral("2025-03-04 10:00:00"), {});
    const TextRows rows = listPurchases(stock.db(), Period{});
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0][u"num_achat"], QStringLiteral("BA-00200")); // newest first
    EXPECT_EQ(toNumber(rows[0].get(u"total")), 0);                 // no line: 0

    struct Case
    {
        QString term;
        QStringList numbers;
        double total;
    };
    // The voucher totals are 20, 7.5, 3 and 0, hence 30.5 for an empty term and 20 + 3 = 23 for
    // acme. Outer blanks and letter case are ignored, and a piece of the number is enough: 0012
    // occurs in BA-00120 alone, while ba-0001 fits BA-00010 and BA-00011.
    const Case cases[] = {
        {QString(), {QStringLiteral("BA-00200"), QStringLiteral("BA-00120"), QStringLiteral("BA-00011"),
                     QStringLiteral("BA-00010")}, 30.5},
        {QStringLiteral("  acme "), {QStringLiteral("BA-00120"), QStringLiteral("BA-00010")}, 23},
        {QStringLiteral("0012"), {QStringLiteral("BA-00120")}, 3},
        {QStringLiteral("ba-0001"), {QStringLiteral("BA-00011"), QStringLiteral("BA-00010")}, 27.5},
        {QStringLiteral("0011 bureau"), {QStringLiteral("BA-00011")}, 7.5}, // number, blank, supplier
        {QStringLiteral("introuvable"), {}, 0},
    };
    for (const Case &c : cases) {
        // The filter returns indexes into rows, so kept has a meaning only with those same rows,
        // and the newest-first order carries over.
        const QList<int> kept = filterPurchases(rows, c.term);
        QStringList numbers;
        for (int i : kept)
            numbers.append(rows[i][u"num_achat"]);
        EXPECT_EQ(numbers, c.numbers) << c.term.toStdString();
        EXPECT_DOUBLE_EQ(purchasesTotal(rows, kept), c.total) << c.term.toStdString();
    }
}

TEST(PurchaseHistory, PeriodBoundsAndFirstScreen)
{
    invtest::StockFixture stock;
    const qint64 paper = stock.product(QStringLiteral("Papier"));
    // The dates lie on both sides of each edge of March, one second apart: the last second of
    // February and midnight on 1 April must stay out, midnight on 1 March and the last second of
    // 31 March must stay in.
    const QStringList dates = {
        QStringLiteral("2026-02-28 23:59:59"), QStringLiteral("2026-03-01 00:00:00"),
        QStringLiteral("2026-03-15 12:00:00"), QStringLiteral("2026-03-31 23:59:59"),
        QStringLiteral("2026-04-01 00:00:00"),
    };
    for (int i = 0; i < int(dates.size()); ++i)
        voucher(stock, QStringLiteral("BA-%1").arg(i + 1), dates[i], {{paper, 1, 1}});
    const Period march{QStringLiteral("choisie"), QDate(2026, 3, 1), QDate(2026, 3, 31)};
    QStringList listed;
    for (const TextRow &row : listPurchases(stock.db(), march))
        listed.append(row[u"date"]);
    EXPECT_EQ(listed, (QStringList{dates[3], dates[2], dates[1]})); // start included, end bound excluded
    EXPECT_EQ(listPurchases(stock.db(), Period{}).size(), 5);

    // The first screen: the same first rows, in the same order, period kept.
    const TextRows first = listPurchases(stock.db(), march, 2);
    ASSERT_EQ(first.size(), 2);
    // The limit has to apply after the period filter and the sort: of the three March vouchers the
    // two latest remain, and the April one does not take a place.
    EXPECT_EQ(first[0][u"date"], dates[3]);
    EXPECT_EQ(first[1][u"date"], dates[2]);
    EXPECT_EQ(first[0].columns(), listPurchases(stock.db(), march)[0].columns());
}

TEST(PurchaseHistory, DeletionRemovesTheVoucherItsLinesAndNumbersButNotTheCounter)
{
    invtest::StockFixture stock;
    const qint64 screen = stock.product(QStringLiteral("Écran"), QStringLiteral("inventoree"));
    const qint64 purchase = voucher(stock, QStringLiteral("BA-00001"), QStringLiteral("2025-03-01 10:00:00"),
                                    {{screen, 2, 100}});
    const qint64 lot = firstLine(stock, purchase);
    stock.number(screen, lot);
    stock.number(screen, lot);
    stock.db().execute(u"INSERT INTO compteurs_inventaire (id_categorie, dernier) VALUES (:c, 2)",
                       {{QStringLiteral("c"), stock.defaultCategory()}});

    EXPECT_EQ(deletePurchase(stock.db(), purchase), ActionResult::success(QStringLiteral("achats_ok_supprime")));
    EXPECT_EQ(count(stock, u"SELECT COUNT(*) FROM achats WHERE id = :a", purchase), 0);
    EXPECT_EQ(count(stock, u"SELECT COUNT(*) FROM achats_details WHERE id_achat = :a", purchase), 0);
    EXPECT_EQ(count(stock, u"SELECT COUNT(*) FROM inventaire WHERE :a > 0", purchase), 0);
    // The counter stays at 2 although no numbered unit is left: deletion removes the rows but does
    // not wind the numbering back.
    EXPECT_EQ(stock.db().queryScalar(u"SELECT dernier FROM compteurs_inventaire"), QStringLiteral("2"));
    EXPECT_EQ(deletePurchase(stock.db(), purchase), ActionResult::failure(QStringLiteral("err_introuvable")));
}

TEST(PurchaseHistory, RefusedDeletionsLeaveEverythingInPlace)
{
    struct Case
    {
        const char *name;
        std::function<void(invtest::StockFixture &, qint64 product, qint64 lot)> arrange;
        bool durable;
        ActionResult expected;
    };
    // Each refusal has its own expected result: moved units and a negative balance have specific
    // message keys, while the written-off lot comes back as the general err_db.
    const Case cases[] = {
        {"a numbered unit was handed over",
         [](invtest::StockFixture &stock, qint64 product, qint64 lot) {
             // Two units are numbered but only the first gets a decharge state tied to the
             // hand-over, so one moved unit is enough to hold back the whole voucher.
             const qint64 item = stock.number(product, lot);
             stock.number(product, lot);
             const qint64 office = stock.office(stock.service(), QStringLiteral("B2"));
             const qint64 handOver = stock.handOver(product, office, 1);
             stock.db().execute(u"INSERT INTO inventaire_etat (id_inventaire, etat, id_action) "
                                u"VALUES (:i, 'decharge', :a)",
                                {{QStringLiteral("i"), item}, {QStringLiteral("a"), handOver}});
         },
         true, ActionResult::failure(QStringLiteral("achats_err_suppr_mouvements"))},
        {"the goods were partly handed over",
         [](invtest::StockFixture &stock, qint64 product, qint64) {
             // 3 of the 4 units bought are out, so taking the voucher away would leave the product
             // below zero. The expected result carries the product name as a detail beside the
             // message key.
             const qint64 office = stock.office(stock.service(), QStringLiteral("B2"));
             stock.handOver(product, office, 3);
         },
         false, ActionResult::failure(QStringLiteral("achats_err_balance"), QStringLiteral(" (Article)"))},
        {"a lot of the voucher was written off",
         [](invtest::StockFixture &stock, qint64 product, qint64 lot) { stock.writeOff(product, 0.5, 0, lot); },
         false, ActionResult::failure(QStringLiteral("err_db"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case keeps one case's movements out of the next and lets BA-00001
        // be used again.
        invtest::StockFixture stock;
        const qint64 product = stock.product(QStringLiteral("Article"),
                                             c.durable ? QStringLiteral("inventoree") : QStringLiteral("consommable"),
                                             1);
        const qint64 purchase = voucher(stock, QStringLiteral("BA-00001"), QStringLiteral("2025-03-01 10:00:00"),
                                        {{product, 4, 10}});
        const qint64 lot = firstLine(stock, purchase);
        c.arrange(stock, product, lot);
        // Counted after arrange() and before the deletion, because the case decides the figure: 2
        // in the first one.
        const int numbers = count(stock, u"SELECT COUNT(*) FROM inventaire WHERE :a > 0", purchase);

        EXPECT_EQ(deletePurchase(stock.db(), purchase), c.expected);
        EXPECT_EQ(count(stock, u"SELECT COUNT(*) FROM achats WHERE id = :a", purchase), 1);
        EXPECT_EQ(count(stock, u"SELECT COUNT(*) FROM achats_details WHERE id_achat = :a", purchase), 1);
        EXPECT_EQ(count(stock, u"SELECT COUNT(*) FROM inventaire WHERE :a > 0", purchase), numbers);
    }
}

} // namespace

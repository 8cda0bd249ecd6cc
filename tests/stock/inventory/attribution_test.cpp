// Inventory number attribution on small stocks: the lots and their order,
// the counter against the numbers present, the proposals as lots are
// ticked, and the transaction (serial numbers, a stale page, rights, no
// number given twice).

#include "support/stockfixture.h"

#include "stock/inventory/attribution.h"

#include <gtest/gtest.h>

using namespace inv;

namespace {

using Texts = std::vector<std::string>;

// Numbers of the product's units by number: "n sn" ("n -" when NULL).
Texts numbersOf(invtest::StockFixture &stock, qint64 productId)
{
    // Sorted by number, so a test can compare the whole list at once. A NULL serial number shows
    // as "1 -" while an empty string would show as "1 ", which keeps the two apart.
    Texts numbers;
    for (const TextRow &row : stock.db().queryAll(
             u"SELECT inventaire, sn FROM inventaire WHERE id_produit = :p ORDER BY inventaire",
             {{QStringLiteral("p"), productId}}))
        numbers.push_back((row[u"inventaire"] + u' ' + row.get(u"sn").value_or(QStringLiteral("-"))).toStdString());
    return numbers;
}

// Reads the counter row itself, not the value the code under test works out. "none" stands for a
// category without a row, which differs from a row holding 0.
QString counterOf(invtest::StockFixture &stock, qint64 categoryId)
{
    return stock.db()
        .queryScalar(u"SELECT dernier FROM compteurs_inventaire WHERE id_categorie = :c",
                     {{QStringLiteral("c"), categoryId}})
        .value_or(QStringLiteral("none"));
}

// Every lot to number selected, each unit with a blank serial number.
QList<LotChoice> everything(const QList<InventoryLot> &lots)
{
    // Lots with nothing left are skipped, so an empty result means everything is numbered. The
    // serial list has one entry per unit still to number: a lot of 5 with 2 numbered gets 3
    // blanks.
    QList<LotChoice> choices;
    for (const InventoryLot &lot : lots) {
        if (lot.remaining() >= 1)
            choices.append(LotChoice{lot, true, QStringList(int(lot.remaining()), QString())});
    }
    return choices;
}

// The two helpers hide the free functions of the same name, hence the "::" in their bodies. The
// free ones stay in use for tests that build their own stock for each case.
class AttributionTest : public testing::Test
{
protected:
    Texts numbersOf(qint64 productId) { return ::numbersOf(stock, productId); }
    QString counterOf(qint64 categoryId) { return ::counterOf(stock, categoryId); }
    // Changes only the product's category. Call it before loading lots, since each lot carries the
    // category it was loaded with.
    void moveToCategory(qint64 productId, qint64 categoryId)
    {
        stock.db().execute(u"UPDATE produits SET id_categorie = :c WHERE id = :p",
                           {{QStringLiteral("c"), categoryId}, {QStringLiteral("p"), productId}});
    }

    // Google Test builds a new fixture object for each test, so no numbers or counters carry over
    // from one test to the next.
    invtest::StockFixture stock;
};

// The rows are created in the opposite order to the one expected, Chaise before Bureau and June
// before January, so a list sorted by id would fail.
TEST_F(AttributionTest, LotsComeByCodeInitialStockFirstThenDateWithTheirCounts)
{
    const qint64 chair = stock.product(QStringLiteral("Chaise"), QStringLiteral("inventoree"), 2, {},
                                       QStringLiteral("2024-03-05 09:00:00"));
    const qint64 late = stock.buy(chair, 3, {}, QStringLiteral("2025-06-01 10:00:00"));
    const qint64 early = stock.buy(chair, 1.4, {}, QStringLiteral("2025-01-01 10:00:00"));
    const qint64 desk = stock.product(QStringLiteral("Bureau"), QStringLiteral("inventoree"));
    const qint64 deskLine = stock.buy(desk, 1);
    stock.buy(stock.product(QStringLiteral("Papier")), 10); // consumable: no lot
    // Numbers one unit of the June purchase, so that lot must report 1 numbered and 3 - 1 = 2
    // remaining.
    stock.number(chair, late);

    const QList<InventoryLot> lots = loadLots(stock.db(), std::nullopt, std::nullopt);
    // The lots are Bureau's purchase and, for Chaise, the initial stock and two purchases. It is
    // an assertion that stops the test, because the lines below index into the list.
    ASSERT_EQ(lots.size(), 4);
    // P-Bureau before P-Chaise; the initial stock (year of creation) first.
    EXPECT_EQ(lots[0].lineId, deskLine);
    // A lot without a purchase line is the initial stock. It has no voucher number either, and its
    // year comes from the product's creation date.
    EXPECT_FALSE(lots[1].lineId.has_value());
    EXPECT_EQ(lots[1].year, QStringLiteral("2024"));
    EXPECT_EQ(lots[1].quantity, 2);
    EXPECT_EQ(lots[1].voucherNumber, QString());
    EXPECT_EQ(lots[2].lineId, early);
    EXPECT_EQ(lots[2].quantity, 1); // 1.4 rounded
    EXPECT_EQ(lots[3].lineId, late);
    EXPECT_EQ(lots[3].numbered, 1);
    EXPECT_EQ(lots[3].remaining(), 2);
    EXPECT_EQ(lots[3].year, QStringLiteral("2025"));

    // A purchase leaves the initial stock out; a product keeps only its lots.
    const qint64 voucher = stock.db().queryScalar(u"SELECT id_achat FROM achats_details WHERE id = :l",
                                                  {{QStringLiteral("l"), late}})->toLongLong();
    // Each filter is tried alone. The voucher holds just the June line, so one lot is expected;
    // the product filter keeps the initial stock and both purchases of Chaise.
    const QList<InventoryLot> ofPurchase = loadLots(stock.db(), voucher, std::nullopt);
    ASSERT_EQ(ofPurchase.size(), 1);
    EXPECT_EQ(ofPurchase[0].lineId, late);
    EXPECT_EQ(loadLots(stock.db(), std::nullopt, chair).size(), 3);
}

// The next number must pass both the counter and the highest number in the table. The counter
// alone would miss units numbered without it, and the table alone would forget deleted numbers.
TEST_F(AttributionTest, LastNumberIsTheLargerOfCounterAndNumbersPresent)
{
    struct Case
    {
        const char *name;
        // Empty means that no counter row is inserted at all, which is not the same as a row with
        // 0.
        std::optional<int> counter;
        int unitsNumbered; // the fixture numbers them 1, 2, ...
        qint64 expected;
    };
    const Case cases[] = {
        {"nothing ever numbered", std::nullopt, 0, 0},
        {"counter only", 7, 0, 7},
        {"numbers without counter row", std::nullopt, 4, 4},
        {"counter lagging behind", 2, 4, 4},
        {"counter ahead (highest deleted)", 9, 4, 9},
    };
    for (const Case &c : cases) {
        // A new stock for each case, so the units and counter row of one case cannot raise the
        // result of the next. The initial stock of 10 leaves room for the 4 units numbered at
        // most.
        invtest::StockFixture fresh;
        const qint64 product = fresh.product(QStringLiteral("Table"), QStringLiteral("inventoree"), 10);
        for (int i = 0; i < c.unitsNumbered; ++i)
            fresh.number(product);
        if (c.counter)
            fresh.db().execute(u"INSERT INTO compteurs_inventaire (id_categorie, dernier) VALUES (:c, :d)",
                               {{QStringLiteral("c"), fresh.defaultCategory()}, {QStringLiteral("d"), *c.counter}});
        EXPECT_EQ(lastInventoryNumber(fresh.db(), fresh.defaultCategory()), c.expected) << c.name;
    }
}

// Works on lots built by hand, without a database: the proposals depend only on the lots, their
// ticks and the counters passed in.
TEST_F(AttributionTest, ProposalsFollowTheTicksPerCategory)
{
    // Filled by position, so a change in the order of the fields would shift these values. The
    // last two are the quantity, 2, and the units already numbered, 0.
    InventoryLot a{std::nullopt, 1, QStringLiteral("A"), QStringLiteral("A"), 1, QStringLiteral("INF"),
                   QStringLiteral("2024"), {}, {}, 2, 0};
    InventoryLot b = a;
    b.lineId = 10;
    b.quantity = 5;
    b.numbered = 2; // 3 left
    InventoryLot c = a;
    c.categoryId = 2;
    c.quantity = 1;
    // Last number used, by category. Category 1 continues at 6 and category 2 starts at 1.
    const InventoryCounters counters{{1, 5}, {2, 0}};
    struct Case
    {
        const char *name;
        bool selected[3];
        std::optional<qint64> expected[3];
    };
    // With all ticked, the first lot takes 6 and 7, so the second starts at 8; the third counts
    // alone in category 2 and gets 1. An unticked lot has no proposal and uses up no numbers, so
    // without the first lot the second starts at 6.
    const Case cases[] = {
        {"all", {true, true, true}, {6, 8, 1}},
        {"first off: the second starts where the first did", {false, true, true}, {std::nullopt, 6, 1}},
        {"second off", {true, false, true}, {6, std::nullopt, 1}},
        {"other category untouched", {true, true, false}, {6, 8, std::nullopt}},
        {"none", {false, false, false}, {std::nullopt, std::nullopt, std::nullopt}},
    };
    for (const Case &tc : cases) {
        // The serial lists are left empty on purpose of the call: the length of a run comes from
        // the lot's remaining units, not from the serials.
        const QList<LotChoice> choices{{a, tc.selected[0], {}}, {b, tc.selected[1], {}}, {c, tc.selected[2], {}}};
        const QList<std::optional<qint64>> firsts = proposeNumbers(choices, counters);
        EXPECT_EQ(firsts, (QList<std::optional<qint64>>{tc.expected[0], tc.expected[1], tc.expected[2]})) << tc.name;
    }
    // The label is number, category code and year. The second lot was copied from the first and so
    // keeps INF and 2024.
    EXPECT_EQ(inventoryLabel(8, b), QStringLiteral("8/INF/2024"));
}

// Table was bought before the Chaise purchase, yet takes the later numbers 6 and 7: lots go by
// product code first, and by date only within one product.
TEST_F(AttributionTest, InitialStockThenPurchaseAcrossProductsOfOneCategory)
{
    const qint64 chair = stock.product(QStringLiteral("Chaise"), QStringLiteral("inventoree"), 2, {},
                                       QStringLiteral("2024-03-05 09:00:00"));
    stock.buy(chair, 3, {}, QStringLiteral("2025-06-01 10:00:00"));
    const qint64 table = stock.product(QStringLiteral("Table"), QStringLiteral("inventoree"));
    stock.buy(table, 2, {}, QStringLiteral("2025-01-01 10:00:00"));
    const qint64 other = stock.product(QStringLiteral("Armoire"), QStringLiteral("inventoree"), 1);
    const qint64 elsewhere = stock.category(QStringLiteral("MOB"));
    // Must come before loadLots. Armoire then counts in its own category, which is why its single
    // unit is also number 1.
    moveToCategory(other, elsewhere);

    const QList<InventoryLot> lots = loadLots(stock.db(), std::nullopt, std::nullopt);
    const QList<LotChoice> choices = everything(lots);
    // The counters are read before anything is written; read afterwards, they would already
    // include the new numbers. In lot order the first numbers are 1 for Armoire, 1 and 3 for the
    // two Chaise lots, and 6 for Table.
    const QList<std::optional<qint64>> proposed = proposeNumbers(choices, readCounters(stock.db(), lots));
    const ActionResult result = attributeNumbers(stock.db(), choices);
    // The value is the number of units numbered over both categories: 1 + 2 + 3 + 2 = 8.
    EXPECT_EQ(result, ActionResult::success(QStringLiteral("inv_ok_attribues"), 8));

    EXPECT_EQ(numbersOf(chair), (Texts{"1 -", "2 -", "3 -", "4 -", "5 -"}));
    EXPECT_EQ(numbersOf(table), (Texts{"6 -", "7 -"}));
    EXPECT_EQ(numbersOf(other), Texts{"1 -"});
    EXPECT_EQ(counterOf(stock.defaultCategory()), QStringLiteral("7"));
    EXPECT_EQ(counterOf(elsewhere), QStringLiteral("1"));
    // The proposals shown were the numbers written.
    EXPECT_EQ(proposed, (QList<std::optional<qint64>>{1, 1, 3, 6}));
    // Rebuilds the labels in SQL, apart from the code under test. The left joins keep units of the
    // initial stock, which have no purchase line, and COALESCE then takes the product's creation
    // date: 2024 for units 1 and 2, the purchase's 2025 for 3 to 5.
    const Texts labels = [&] {
        Texts out;
        for (const TextRow &row : stock.db().queryAll(
                 u"SELECT i.inventaire || '/' || c.code || '/' || strftime('%Y', COALESCE(a.`date`, p.created_at)) AS l "
                 u"FROM inventaire i JOIN produits p ON p.id = i.id_produit JOIN categories c ON c.id = p.id_categorie "
                 u"LEFT JOIN achats_details ad ON ad.id = i.id_achats_details LEFT JOIN achats a ON a.id = ad.id_achat "
                 u"WHERE p.id = :p ORDER BY i.inventaire", {{QStringLiteral("p"), chair}}))
            out.push_back(row[u"l"].toStdString());
        return out;
    }();
    EXPECT_EQ(labels, (Texts{"1/GEN/2024", "2/GEN/2024", "3/GEN/2025", "4/GEN/2025", "5/GEN/2025"}));
    // Everything numbered: nothing left to number.
    EXPECT_TRUE(everything(loadLots(stock.db(), std::nullopt, std::nullopt)).isEmpty());
}

// Serial numbers go to the units in list order, so the first entry belongs to number 1.
TEST_F(AttributionTest, SerialNumbersAreTrimmedOrNull)
{
    const qint64 screen = stock.product(QStringLiteral("Ecran"), QStringLiteral("inventoree"), 4);
    QList<LotChoice> choices = everything(loadLots(stock.db(), std::nullopt, screen));
    ASSERT_EQ(choices.size(), 1);
    // Outer spaces and the tab go. A zero-width space with a blank leaves nothing and is stored as
    // NULL, like the null string. The direction mark inside the last one is dropped, but its
    // ordinary space stays: "AB 2".
    choices[0].serials = {QStringLiteral("  SN-1 \t"), QStringLiteral("\u200b "), QString(),
                          QStringLiteral("AB\u202e 2")};
    EXPECT_TRUE(attributeNumbers(stock.db(), choices).ok);
    EXPECT_EQ(numbersOf(screen), (Texts{"1 SN-1", "2 -", "3 -", "4 AB 2"}));
}

// Plain TEST, as each case needs its own stock. A refusal must leave both the units and the
// counter as they were, even when an earlier lot of the same call could have been numbered.
TEST(AttributionRefusals, WriteNothing)
{
    struct Case
    {
        const char *name;
        // Runs between loading the page and attributing, to play a change made by someone else
        // while the page is open.
        std::function<void(invtest::StockFixture &, qint64 product, qint64 line)> meanwhile;
        bool selectNone;
        // Empty means a default Session, which the first three cases use without being refused for
        // rights.
        std::optional<Session> session;
        QString expected;
    };
    const auto nothing = [](invtest::StockFixture &, qint64, qint64) {};
    const Case cases[] = {
        {"nothing selected", nothing, true, std::nullopt, QStringLiteral("inv_err_aucun")},
        {"purchase line lowered since the page loaded (second lot)",
         [](invtest::StockFixture &stock, qint64, qint64 line) {
             // Only the second lot goes stale, from 3 units to 2. The first is still valid, so
             // this case shows that nothing of it is kept when a later lot fails.
             stock.db().execute(u"UPDATE achats_details SET quantite = 2 WHERE id = :l", {{QStringLiteral("l"), line}});
         },
         false, std::nullopt, QStringLiteral("inv_err_quantite")},
        {"unit numbered from elsewhere meanwhile",
         [](invtest::StockFixture &stock, qint64 product, qint64) { stock.number(product); }, false, std::nullopt,
         QStringLiteral("inv_err_quantite")},
        {"no modify right", nothing, false, invtest::userSession({{QStringLiteral("inventorier"), true, false}}),
         QStringLiteral("acces_refuse")},
    };
    for (const Case &c : cases) {
        invtest::StockFixture stock;
        const qint64 chair = stock.product(QStringLiteral("Chaise"), QStringLiteral("inventoree"), 2);
        const qint64 line = stock.buy(chair, 3);
        QList<LotChoice> page = everything(loadLots(stock.db(), std::nullopt, std::nullopt));
        ASSERT_EQ(page.size(), 2);
        for (LotChoice &choice : page)
            choice.selected = !c.selectNone;
        c.meanwhile(stock, chair, line);
        // Taken after the change made meanwhile, because one case adds a numbered unit itself;
        // only what attributeNumbers writes should count as a difference.
        const Texts before = numbersOf(stock, chair);
        // A second AppDatabase on the same connection: it sees the same data but acts with the
        // rights of the case's session.
        AppDatabase db(stock.db().connection(), c.session.value_or(Session{}));
        EXPECT_EQ(attributeNumbers(db, page), ActionResult::failure(c.expected)) << c.name;
        EXPECT_EQ(numbersOf(stock, chair), before) << c.name;
        // Units numbered through the fixture leave no counter row, so "none" holds for that case
        // too.
        EXPECT_EQ(counterOf(stock, stock.defaultCategory()), QStringLiteral("none")) << c.name;
    }
}

// Number 3 is deleted while the counter still says 3. The highest number present is then 2, so
// counting from the table alone would give 3 a second time.
TEST_F(AttributionTest, DeletedHighestNumberIsNeverGivenAgain)
{
    const qint64 chair = stock.product(QStringLiteral("Chaise"), QStringLiteral("inventoree"), 3);
    ASSERT_TRUE(attributeNumbers(stock.db(), everything(loadLots(stock.db(), std::nullopt, chair))).ok);
    stock.db().execute(u"DELETE FROM inventaire WHERE id_produit = :p AND inventaire = 3", {{QStringLiteral("p"), chair}});

    const QList<InventoryLot> lots = loadLots(stock.db(), std::nullopt, chair);
    ASSERT_EQ(lots.size(), 1);
    EXPECT_EQ(lots[0].remaining(), 1); // the unit counts as one to number again
    // The larger of counter 3 and highest number 2 is 3, so the next is 4. The gap at 3 stays
    // open.
    EXPECT_EQ(proposeNumbers(everything(lots), readCounters(stock.db(), lots)).value(0), 4);
    EXPECT_EQ(attributeNumbers(stock.db(), everything(lots)).value, 1);
    EXPECT_EQ(numbersOf(chair), (Texts{"1 -", "2 -", "4 -"}));
    EXPECT_EQ(counterOf(stock.defaultCategory()), QStringLiteral("4"));
}

// Three of the 5 units carry numbers but the category has no counter row. Attribution starts from
// the highest number present, gives 4 and 5, and creates the row with 5.
TEST_F(AttributionTest, ContinuesAfterExistingNumbersWithoutCounterRow)
{
    const qint64 chair = stock.product(QStringLiteral("Chaise"), QStringLiteral("inventoree"), 5);
    for (int i = 0; i < 3; ++i)
        stock.number(chair); // 1, 2, 3 with no counter row
    EXPECT_EQ(attributeNumbers(stock.db(), everything(loadLots(stock.db(), std::nullopt, chair))).value, 2);
    EXPECT_EQ(numbersOf(chair), (Texts{"1 -", "2 -", "3 -", "4 -", "5 -"}));
    EXPECT_EQ(counterOf(stock.defaultCategory()), QStringLiteral("5"));
}

} // namespace

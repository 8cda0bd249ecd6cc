// The product sheet: its lines and running balance read from the movement
// tables, the missing product, and the sheet printed from the products page.

#include "support/capturingprintservice.h"
#include "support/pagetesting.h"
#include "support/pdfreading.h"
#include "support/stockfixture.h"

#include "core/translations.h"
#include "frame/messagebar.h"
#include "stock/products/products.h"
#include "stock/products/productsheet.h"
#include "stock/quantities/balances.h"
#include "stock/quantities/stocklots.h"
#include "support/smalldataset.h"
#include "data/connection.h"
#include "data/database.h"
#include "stock/products/productspage.h"

#include <gtest/gtest.h>

using namespace inv;

namespace {

// Checks a product's movement list, the sheet read from it and its printing. The first tests build
// a small store by hand and compare what loadProductMovements and readProductSheet return, then
// the small data set checks that values and remaining lots agree. The page tests put their rows in
// through sync, log in, show the products page and press its print button, with a capturing
// service taking the jobs. Line keeps the compared part of a movement, so a whole history is
// checked in one expectation.
struct Line
{
    QString type;
    QString number;
    double quantity;
    QString detail;
    double signedQuantity;
    double balance;
    // Member by member, doubles included: exact equality holds here because the quantities and
    // balances are small whole numbers.
    friend bool operator==(const Line &, const Line &) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Line.
// Without it a failed comparison would show raw bytes instead of the lines.
void PrintTo(const Line &l, std::ostream *os)
{
    *os << l.type.toStdString() << ' ' << l.number.toStdString() << ' ' << l.quantity << " '"
        << l.detail.toStdString() << "' " << l.signedQuantity << ' ' << l.balance;
}

// Leaves out the date, the voucher id and the value, which the tests check on the movements
// themselves.
QList<Line> linesOf(const QList<ProductMovement> &movements)
{
    QList<Line> lines;
    for (const ProductMovement &m : movements)
        lines.append({m.type, m.number, m.quantity, m.detail, m.signedQuantity, m.balance});
    return lines;
}

// Vouchers are made in another order than the one expected. The expected numbers show one counter
// running across the kinds: hand-over 1, write-off 2, return 3, purchase 4, write-off 5, purchase
// 6.
TEST(ProductMovements, SameDateLinesByKindThenLineWithRunningBalance)
{
    invtest::StockFixture stock;
    const qint64 finances = stock.office(stock.service(QStringLiteral("Finances")), QStringLiteral("B12"));
    const qint64 product = stock.product(QStringLiteral("Toner"), QStringLiteral("consommable"), 5);
    stock.handOver(product, finances, 3);                     // DCH-1
    stock.writeOff(product, 1, finances);                     // RF-1, from the office
    stock.giveBack(product, finances, 1);                     // RT-1
    stock.buy(product, 10);                                   // BA-1
    stock.writeOff(product, 2);                               // RF-2, from the store
    stock.buy(product, 4, {}, QStringLiteral("2024-12-31 23:59:59")); // BA-2, before everything else
    // Everything but BA-2 on the same moment: the kind decides, then the line.
    stock.db().execute(u"UPDATE achats SET `date` = '2025-02-01 10:00:00' WHERE num_achat = 'BA-00004'");
    // With one moment shared by these tables and BA-00004, the date can no longer order the lines:
    // purchases come first, then hand-overs, returns and write-offs.
    for (const char16_t *table : {u"decharges", u"retours", u"reformes"})
        stock.db().execute(QStringLiteral("UPDATE %1 SET `date` = '2025-02-01 10:00:00'").arg(QStringView(table)));
    // Without a supplier, the detail of both purchase lines is expected to be empty.
    stock.db().execute(u"UPDATE achats SET id_fournisseur = NULL");

    const QList<ProductMovement> movements = loadProductMovements(stock.db(), product);
    const QString office = QStringLiteral("B12 - Finances");
    // The balance runs 5, +4 = 9, +10 = 19, -3 = 16, +1 = 17, 0 = 17, -2 = 15. RF-00002 counts for
    // 0 because its unit had already left the store with the hand-over; its quantity still shows
    // 1.
    EXPECT_EQ(linesOf(movements), (QList<Line>{
                                      {QStringLiteral("stock_initial"), {}, 5, {}, 5, 5},
                                      {QStringLiteral("achat"), QStringLiteral("BA-00006"), 4, {}, 4, 9},
                                      {QStringLiteral("achat"), QStringLiteral("BA-00004"), 10, {}, 10, 19},
                                      {QStringLiteral("decharge"), QStringLiteral("DCH-00001"), 3, office, -3, 16},
                                      {QStringLiteral("retour"), QStringLiteral("RT-00003"), 1, office, 1, 17},
                                      {QStringLiteral("reforme"), QStringLiteral("RF-00002"), 1, office, 0, 17},
                                      {QStringLiteral("reforme"), QStringLiteral("RF-00005"), 2, {}, -2, 15},
                                  }));
    // The opening line stays first although BA-00006 is dated a few hours earlier, on 2024-12-31.
    EXPECT_EQ(movements.first().date, QStringLiteral("2025-01-01 08:00:00"));
    // The opening stock comes from the product itself, so there is no voucher to point to.
    EXPECT_FALSE(movements.first().voucherId.has_value());
    EXPECT_TRUE(movements[1].voucherId.has_value());
    // Ties the running balance to the figure the rest of the stock code uses: both must end at 15.
    EXPECT_EQ(movements.last().balance, productBalance(stock.db(), product));
}

TEST(ProductMovements, EmptyAndMissingProducts)
{
    invtest::StockFixture stock;
    const qint64 product = stock.product(QStringLiteral("Vide"));
    // A product that never moved still has its opening line, at zero. An empty list therefore
    // means that the product does not exist.
    EXPECT_EQ(linesOf(loadProductMovements(stock.db(), product)),
              (QList<Line>{{QStringLiteral("stock_initial"), {}, 0, {}, 0, 0}}));
    // The store holds a single product, so its id plus 100 belongs to none.
    EXPECT_TRUE(loadProductMovements(stock.db(), product + 100).isEmpty());

    const ProductSheet sheet = readProductSheet(stock.db(), product);
    EXPECT_EQ(sheet.titleKey, QStringLiteral("fiche_produit_titre"));
    EXPECT_EQ(sheet.code, QStringLiteral("P-Vide"));
    // A null QString equals an empty one, so this accepts either for a product without a unit.
    EXPECT_EQ(sheet.unit, QString());
    EXPECT_EQ(sheet.finalBalance, 0);
    try {
        readProductSheet(stock.db(), product + 100);
        // Reached when nothing was thrown; without it a silent return would pass the test.
        FAIL() << "no error";
    } catch (const DatabaseError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Produit introuvable"));
    }
}

// The value of each line: entries at their own price, exits at the prices
// of the lots the store charges them to (first expiring first, lots
// without expiry by date), a lot-named write-off at its lot's price.
TEST(ProductMovementValues, EachLineAtThePriceOfTheLotsItMoves)
{
    invtest::StockFixture stock;
    const qint64 office = stock.office(stock.service(QStringLiteral("Finances")), QStringLiteral("B12"));
    // This opening lot has no expiry and is older than the lot of 15 January, so it is charged
    // between the two purchases.
    const qint64 product = stock.product(QStringLiteral("Encre"), QStringLiteral("consommable"), 5); // at 100
    const qint64 expiring = stock.buy(product, 10, QStringLiteral("2025-06-30"));                      // charged first
    const qint64 later = stock.buy(product, 4, {}, QStringLiteral("2025-01-15 10:00:00"));            // charged last
    // Sets the price on the purchase line after the fact; buy returns the id of that line, which
    // also names the lot in the write-off below.
    const auto price = [&](qint64 line, double value) {
        stock.db().execute(u"UPDATE achats_details SET prix_achat = :p WHERE id = :id",
                           {{QStringLiteral("p"), value}, {QStringLiteral("id"), line}});
    };
    price(expiring, 20);
    price(later, 30);
    stock.handOver(product, office, 12);    // 10 × 20 + 2 × 100
    // A return undoes the hand-over from its end. Counting what is left as expiring/opening/later,
    // the lots go 10/5/4, then 0/3/4 after the hand-over, 1/5/4 after this return, 1/5/3 after the
    // named write-off and 0/4/3 after the write-off of 2.
    stock.giveBack(product, office, 3);     // back: the 2 at 100, then 1 at 20
    stock.writeOff(product, 1, 0, later);   // its own lot: 30
    stock.writeOff(product, 2);             // 1 × 20 + 1 × 100
    stock.writeOff(product, 1, office);     // left the store with the hand-over

    struct Expected
    {
        const char *type;
        std::optional<double> value;
    };
    const Expected expected[] = {{"stock_initial", 500}, {"achat", 200}, {"achat", 120}, {"decharge", 400},
                                 {"retour", 220},        {"reforme", 30}, {"reforme", 120}, {"reforme", std::nullopt}};
    const QList<ProductMovement> movements = loadProductMovements(stock.db(), product);
    // Must stop the test on a mismatch, since the loop uses the same index in both lists.
    ASSERT_EQ(movements.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < movements.size(); ++i) {
        EXPECT_EQ(movements[i].type, QString::fromLatin1(expected[i].type)) << i;
        // Compares optionals, so the write-off from the office must have no value at all; a value
        // of 0 would fail.
        EXPECT_EQ(movements[i].value, expected[i].value) << i << ' ' << expected[i].type;
    }

    // Exits past every lot (a damaged file) are worth the product's price.
    const qint64 bare = stock.product(QStringLiteral("Vide"), QStringLiteral("consommable"), 1);
    // One unit comes from the opening lot and two from no lot, each at 100: 300.
    stock.handOver(bare, office, 3);
    EXPECT_EQ(loadProductMovements(stock.db(), bare).last().value, std::optional<double>(300));
}

// On the small set, what the sheet's values leave in the store is what the
// lots still in it are worth, product by product.
TEST(ProductMovementValues, WhatIsLeftIsWhatTheLotsInStoreAreWorth)
{
    // Declared before db, which works on it, so that it is destroyed after it.
    const std::unique_ptr<Connection> connection = openDatabaseFile(invtest::smallDataSetFolder(), {});
    AppDatabase db(*connection, Session{});
    // Prices by purchase line, and below by product: a lot takes the first when it comes from a
    // purchase and the second when it is opening stock.
    QHash<qint64, double> linePrices;
    for (const TextRow &row : db.queryAll(u"SELECT id, prix_achat FROM achats_details"))
        linePrices.insert(row.text(u"id").toLongLong(), toNumber(row.get(u"prix_achat")));
    QHash<qint64, double> productPrices;
    for (const TextRow &row : db.queryAll(u"SELECT id, prix_achat FROM produits"))
        productPrices.insert(row.text(u"id").toLongLong(), toNumber(row.get(u"prix_achat")));
    QHash<qint64, double> inStore;
    // A product seen for the first time starts at 0 in the hash, then its lots add up: 3 left at
    // 20 and 2 at 100 give 260.
    for (const StockLot &lot : listStockLots(db))
        inStore[lot.productId] += lot.remaining * (lot.lineId ? linePrices.value(*lot.lineId) : productPrices.value(lot.productId));

    // Counts the exits met, so that the test cannot pass on a set where nothing ever left the
    // store.
    int moved = 0;
    // Walks the products rather than the lots, so a product with nothing left is checked too,
    // against 0.
    for (auto product = productPrices.cbegin(); product != productPrices.cend(); ++product) {
        double left = 0;
        for (const ProductMovement &line : loadProductMovements(db, product.key())) {
            // A line has a value exactly when it changes the store's stock. The opening line is
            // the exception: it has one even at quantity 0.
            ASSERT_EQ(line.value.has_value(), line.signedQuantity != 0 || line.type == u"stock_initial")
                << line.type.toStdString() << ' ' << line.number.toStdString();
            const double value = line.value.value_or(0);
            // Values carry no sign of their own, so the direction comes from the signed quantity.
            // A line without a value changes nothing.
            left += line.signedQuantity > 0 || line.type == u"stock_initial" ? value : -value;
            moved += line.signedQuantity < 0 ? 1 : 0;
        }
        // The tolerance grows with the amount, as rounding does: 1e-6 up to a value of 1, then a
        // millionth of it, so 0.5 for 500 000.
        EXPECT_NEAR(left, inStore.value(product.key()), 1e-6 * std::max(1.0, std::abs(left)))
            << "product " << product.key();
    }
    EXPECT_GT(moved, 0) << "the set has exits";
}

// Adds nothing to PageTest; it gives the print tests a suite name of their own.
class ProductSheetPrintTest : public invtest::PageTest
{
};

TEST_F(ProductSheetPrintTest, RowButtonPrintsTheSheetForAUserWhoOnlySees)
{
    // The product names category 1, so this insert counts on an empty table where the category
    // just added gets that id.
    const qint64 product = sync([](AppDatabase &db) {
        db.execute(u"INSERT INTO categories (nom, code) VALUES ('Informatique', 'INF')");
        db.execute(u"INSERT INTO produits (code, nom, id_categorie, type, stock_initial, prix_achat, created_at) "
                   u"VALUES ('PRD-00A1B2', 'Écran', 1, 'inventoree', 2, 100, '2025-01-01 08:00:00')");
        return db.queryScalar(u"SELECT id FROM produits")->toLongLong();
    });
    const QString id = QString::number(product);
    // The two flags are seeing and modifying: this user may open the page but change nothing.
    login(invtest::userSession({{QStringLiteral("produits"), true, false}}));
    // Receives the page's jobs without being handed to it, so it must exist before the click and
    // live until the last check.
    invtest::CapturingPrintService service;
    show(createProductsPage());
    // The rows arrive after the page is shown, and the button carries the product's id in its
    // name.
    ASSERT_TRUE(waitForWidget(QStringLiteral("imprimer_") + id));
    click(QStringLiteral("imprimer_") + id);
    ASSERT_TRUE(waitFor([&] { return !service.jobs.isEmpty(); }));
    EXPECT_EQ(service.jobs[0].name, QStringLiteral("Fiche PRD-00A1B2"));
    invtest::PdfReading pdf(service.jobs[0].pdf);
    ASSERT_TRUE(pdf.ok());
    const QString text = pdf.pageText(0);
    EXPECT_TRUE(text.contains(QStringLiteral("Fiche produit : Écran"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Stock initial")));
    // No movement was recorded, so the balance is the opening stock of 2.
    EXPECT_TRUE(text.contains(QStringLiteral("Balance : 2")));

    // The product deleted meanwhile: the red bar says so, nothing is printed.
    sync([](AppDatabase &db) { db.execute(u"DELETE FROM produits"); });
    // The page still shows the old row, so its button is there and the missing product is found
    // while the sheet is being read.
    click(QStringLiteral("imprimer_") + id);
    ASSERT_TRUE(waitFor([] { return !currentMessage().isEmpty(); }));
    // The text is the one readProductSheet throws for an unknown product, behind the translated
    // prefix for database errors.
    EXPECT_EQ(currentMessage(), tr(u"erreur_db") + QStringLiteral("Produit introuvable"));
    // Still the job of the first click.
    EXPECT_EQ(service.jobs.size(), 1);
}

// A print that fails is told as a failed print, in the interface language,
// never as a database error.
TEST_F(ProductSheetPrintTest, FailedPrintIsToldAsAPrintFailure)
{
    const qint64 product = sync([](AppDatabase &db) {
        db.execute(u"INSERT INTO categories (nom, code) VALUES ('Informatique', 'INF')");
        db.execute(u"INSERT INTO produits (code, nom, id_categorie, type, stock_initial, prix_achat, created_at) "
                   u"VALUES ('PRD-00A1B2', 'Écran', 1, 'inventoree', 2, 100, '2025-01-01 08:00:00')");
        return db.queryScalar(u"SELECT id FROM produits")->toLongLong();
    });
    const QString button = QStringLiteral("imprimer_") + QString::number(product);
    login(invtest::userSession({{QStringLiteral("produits"), true, false}}));
    // Records the jobs as usual but answers each with a failure, so the sheet is read and built
    // before the print goes wrong.
    invtest::CapturingPrintService failing(PrintStatus::Failed);
    show(createProductsPage());
    for (const QString &language : {QStringLiteral("fr"), QStringLiteral("ar")}) {
        SCOPED_TRACE(language.toStdString());
        AppState::instance().setCurrentLanguage(language);
        // The message of the previous turn would otherwise end the wait below at once, and the
        // French text would be compared with the Arabic one.
        clearMessage();
        ASSERT_TRUE(waitForWidget(button));
        click(button);
        ASSERT_TRUE(waitFor([] { return !currentMessage().isEmpty(); }));
        EXPECT_EQ(currentMessage(), trIn(language, u"impr_echec"));
        // This prefix is what sets a database error apart, as in the deleted product's message
        // above.
        EXPECT_FALSE(currentMessage().contains(trIn(language, u"erreur_db")));
    }
    // One job per language shows that both failures came from the print service and not from an
    // earlier step.
    EXPECT_EQ(failing.jobs.size(), 2);
}

} // namespace

// Stock lots charged first-expiring-first: a table of small
// hand-made scenarios, then the nearest expiry, the dated lots, the alert
// delay, the days left and the expiry states around today and the delay.

#include "support/scopedclock.h"
#include "support/stockfixture.h"

#include "core/formatting.h"
#include "stock/movements/availability.h"
#include "stock/quantities/balances.h"
#include "stock/quantities/stocklots.h"
#include "stock/products/products.h"

#include <gtest/gtest.h>

#include <vector>

using namespace inv;
using invtest::StockFixture;

namespace {

// --- listStockLots scenarios --------------------------------------------------

struct LotSpec
{
    // Known to the test alone: it ties a purchase to its expected result and to the write-offs
    // that name it.
    const char *label;
    double quantity;
    const char *expiry; // "" for none
    const char *date;   // voucher date
};

struct NamedWriteOff
{
    // Must be the label of one of the case's lots, since it is looked up among the lines bought.
    // An unknown label would give the id 0.
    const char *lot;
    // May be more than the lot holds. The part beyond it is not passed on to another lot.
    double quantity;
};

struct Expected
{
    const char *label; // "init" for the initial-stock lot
    double remaining;
};

struct LotsCase
{
    const char *name;
    // With 0 the product has no initial-stock lot, so "init" must not appear among the expected
    // lots.
    double initialStock;
    const char *initialExpiry;
    std::vector<LotSpec> lots;
    // The exits shared out among the lots are the hand-overs less the returns, plus the store
    // write-offs that name no lot.
    double handedOver;
    // When more comes back than went out, the lots stay full and do not grow beyond what was
    // bought.
    double returned;
    double storeWriteOff;  // from the store, naming no lot
    double officeWriteOff; // from the office, not an exit of the store
    // Each is taken from its own lot before the other exits are shared out.
    std::vector<NamedWriteOff> named;
    std::vector<Expected> expected; // in the returned (charging) order
};

// gtest finds this function through the argument's type and prints the case name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const LotsCase &c, std::ostream *os)
{
    *os << c.name;
}

// Holds no state: the test builds its own database, so the class only ties the parameter type to
// the suite.
class StockLotScenarios : public testing::TestWithParam<LotsCase>
{
};

// Writes one scenario as real movements, then compares the product's lots with the expected ones
// by position, which checks the charging order as well as the quantities.
TEST_P(StockLotScenarios, RemainingQuantities)
{
    const LotsCase &c = GetParam();
    StockFixture f;
    AppDatabase &db = f.db();
    const qint64 office = f.office(f.service(), QStringLiteral("B1"));
    // The voucher-like date given to the initial stock matters when it has no expiry, since
    // undated lots are charged from the oldest date.
    const qint64 product = f.product(QStringLiteral("Produit"), QStringLiteral("consommable"), c.initialStock,
                                     QString::fromUtf8(c.initialExpiry), QStringLiteral("2025-01-01 08:00:00"));
    // Another product's lots around it must not be mixed with its own.
    const qint64 other = f.product(QStringLiteral("Autre"), QStringLiteral("consommable"), 4);
    // This expiry is earlier than any in the scenarios. If products were mixed, this lot would be
    // charged first and the total of 10 checked at the end would drop.
    f.buy(other, 6, QStringLiteral("2024-12-01"));

    // One map leads from a line id back to its label to name the lots found, the other from a
    // label to its line id for the write-offs.
    QHash<qint64, QString> labelOfLine;
    QHash<QString, qint64> lineOfLabel;
    for (const LotSpec &lot : c.lots) {
        const qint64 line = f.buy(product, lot.quantity, QString::fromUtf8(lot.expiry), QString::fromUtf8(lot.date));
        labelOfLine.insert(line, QString::fromUtf8(lot.label));
        lineOfLabel.insert(QString::fromUtf8(lot.label), line);
    }
    // An amount of 0 means that the movement is absent, so none is written.
    if (c.handedOver > 0)
        f.handOver(product, office, c.handedOver);
    if (c.returned > 0)
        f.giveBack(product, office, c.returned);
    if (c.storeWriteOff > 0)
        f.writeOff(product, c.storeWriteOff);
    if (c.officeWriteOff > 0)
        f.writeOff(product, c.officeWriteOff, office);
    // The third argument 0 means that the write-off is made in the store, and the fourth names the
    // purchase line it is taken from.
    for (const NamedWriteOff &w : c.named)
        f.writeOff(product, w.quantity, 0, lineOfLabel.value(QString::fromUtf8(w.lot)));

    const QList<StockLot> lots = listStockLots(db);
    std::vector<Expected> actual;
    std::vector<StockLot> own;
    for (const StockLot &lot : lots) {
        // Skipping the other product keeps the returned order, which the comparison by position
        // needs.
        if (lot.productId != product)
            continue;
        own.push_back(lot);
    }
    // Stops the test on a different count, since the loop below indexes the expected lots with the
    // same position.
    ASSERT_EQ(own.size(), c.expected.size());
    for (std::size_t i = 0; i < own.size(); ++i) {
        const StockLot &lot = own[i];
        // A lot without a line id is the initial stock. A line that is not in the map would give
        // an empty label and fail the comparison.
        const QString label = lot.lineId ? labelOfLine.value(*lot.lineId) : QStringLiteral("init");
        EXPECT_EQ(label, QString::fromUtf8(c.expected[i].label)) << "position " << i;
        EXPECT_DOUBLE_EQ(lot.remaining, c.expected[i].remaining) << label.toStdString();
        // Whatever the exits and returns, what remains stays between 0 and the quantity of the
        // lot.
        EXPECT_GE(lot.remaining, 0.0);
        EXPECT_LE(lot.remaining, lot.quantity);
    }
    // The other product keeps its own lots untouched.
    double otherRemaining = 0;
    for (const StockLot &lot : lots) {
        if (lot.productId == other)
            otherRemaining += lot.remaining;
    }
    // 4 of initial stock plus 6 bought, with no movement of its own.
    EXPECT_DOUBLE_EQ(otherRemaining, 10.0);
}

// Lots are charged by expiry, then by voucher date, with undated lots last. For the undated
// initial stock, 15 out empties P (10) and takes 5 from Q, whose date of December 2024 is older
// than the initial stock's January 2025. When exits exceed the lots, 12 + 2 = 14 meet only 10, so
// both lots end at 0 and the other 4 are charged nowhere. With 3 named on B, B falls to 7 first,
// then the 6 handed over come out of A, leaving 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, StockLotScenarios,
    testing::Values(
        // Initial stock 10, June 20, May 5; 12 out, 2 back, 3 of June written off:
        // 0 (May), 12 (June), 10 (initial stock) = balance 22.
        LotsCase{"part_example", 10, "",
                 {{"juin", 20, "2025-06-30", "2025-01-10 10:00:00"}, {"mai", 5, "2025-05-31", "2025-01-11 10:00:00"}},
                 12, 2, 0, 0, {{"juin", 3}},
                 {{"mai", 0}, {"juin", 12}, {"init", 10}}},
        LotsCase{"two_dated_one_undated", 0, "",
                 {{"A", 10, "2025-03-01", "2025-01-05 10:00:00"},
                  {"B", 10, "2025-02-01", "2025-01-10 10:00:00"},
                  {"C", 10, "", "2025-01-01 10:00:00"}},
                 15, 0, 0, 0, {},
                 {{"B", 0}, {"A", 5}, {"C", 10}}},
        LotsCase{"undated_lots_by_date", 0, "",
                 {{"new", 4, "", "2025-03-01 10:00:00"}, {"old", 4, "", "2025-01-01 10:00:00"}},
                 5, 0, 0, 0, {},
                 {{"old", 0}, {"new", 3}}},
        LotsCase{"same_expiry_older_first", 0, "",
                 {{"A", 5, "2025-06-01", "2025-02-01 10:00:00"}, {"B", 5, "2025-06-01", "2025-01-01 10:00:00"}},
                 6, 0, 0, 0, {},
                 {{"B", 0}, {"A", 4}}},
        LotsCase{"exits_larger_than_lots", 0, "",
                 {{"A", 5, "2025-04-01", "2025-01-05 10:00:00"}, {"B", 5, "", "2025-01-06 10:00:00"}},
                 12, 0, 2, 0, {},
                 {{"A", 0}, {"B", 0}}},
        LotsCase{"more_returns_than_handovers", 0, "",
                 {{"A", 5, "2025-04-01", "2025-01-05 10:00:00"}, {"B", 5, "", "2025-01-06 10:00:00"}},
                 3, 5, 0, 0, {},
                 {{"A", 5}, {"B", 5}}},
        LotsCase{"named_writeoff_larger_than_its_lot", 0, "",
                 {{"A", 5, "2025-02-01", "2025-01-05 10:00:00"}, {"B", 10, "2025-09-01", "2025-01-06 10:00:00"}},
                 4, 0, 0, 0, {{"A", 8}},
                 {{"A", 0}, {"B", 6}}},
        LotsCase{"named_writeoff_charged_before_exits", 0, "",
                 {{"A", 10, "2025-02-01", "2025-01-05 10:00:00"}, {"B", 10, "2025-09-01", "2025-01-06 10:00:00"}},
                 6, 0, 0, 0, {{"B", 3}},
                 {{"A", 4}, {"B", 7}}},
        LotsCase{"initial_stock_with_its_own_expiry", 10, "2025-02-01",
                 {{"P", 10, "2025-03-01", "2025-01-05 10:00:00"}, {"Q", 10, "", "2025-01-06 10:00:00"}},
                 12, 0, 0, 0, {},
                 {{"init", 0}, {"P", 8}, {"Q", 10}}},
        LotsCase{"initial_stock_without_expiry_goes_with_undated_lots", 10, "",
                 {{"P", 10, "2025-03-01", "2025-01-05 10:00:00"}, {"Q", 10, "", "2024-12-01 10:00:00"}},
                 15, 0, 0, 0, {},
                 {{"P", 0}, {"Q", 5}, {"init", 10}}},
        LotsCase{"office_writeoffs_are_not_store_exits", 0, "",
                 {{"A", 10, "", "2025-01-05 10:00:00"}},
                 5, 0, 0, 3, {},
                 {{"A", 5}}},
        LotsCase{"store_writeoff_without_lot_is_an_exit", 0, "",
                 {{"A", 3, "2025-02-01", "2025-01-05 10:00:00"}, {"B", 10, "", "2025-01-06 10:00:00"}},
                 2, 0, 2, 0, {},
                 {{"A", 0}, {"B", 9}}},
        LotsCase{"decimal_quantities", 0, "",
                 {{"A", 2.5, "2025-02-01", "2025-01-05 10:00:00"}, {"B", 1.5, "", "2025-01-06 10:00:00"}},
                 3, 0, 0, 0, {},
                 {{"A", 0}, {"B", 1}}}));

// --- Lot list shape -----------------------------------------------------------

TEST(StockLots, LotFieldsAndGroupingByProduct)
{
    StockFixture f;
    const qint64 unit = f.unit(QStringLiteral("Boîte"));
    const qint64 a = f.product(QStringLiteral("Gants"), QStringLiteral("consommable"), 3, QStringLiteral("2026-01-01"),
                               QStringLiteral("2025-01-01 09:00:00"));
    // The unit is set on the product afterwards, and each of its lots must report it.
    f.db().execute(u"UPDATE produits SET id_unite = :u WHERE id = :p",
                   {{QStringLiteral("u"), unit}, {QStringLiteral("p"), a}});
    const qint64 b = f.product(QStringLiteral("Savon"));
    // Purchases alternate between the two products, so the grouping checked below cannot come from
    // the order of insertion alone.
    const qint64 lineB = f.buy(b, 2);
    const qint64 lineA = f.buy(a, 7, QStringLiteral("2025-12-01"), QStringLiteral("2025-01-15 11:00:00"));
    f.buy(b, 4, QString(), QStringLiteral("2025-01-20 10:00:00"));

    const QList<StockLot> lots = listStockLots(f.db());
    // The initial stock and one purchase of Gants, and two purchases of Savon. Savon has no
    // initial stock and so no lot for it.
    ASSERT_EQ(lots.size(), 4);
    // Grouped: each product's lots are contiguous.
    QList<qint64> order;
    for (const StockLot &lot : lots) {
        if (order.isEmpty() || order.last() != lot.productId) {
            // A product met again after another one has started would mean that its lots are
            // split.
            EXPECT_FALSE(order.contains(lot.productId));
            order.append(lot.productId);
        }
    }
    EXPECT_EQ(order.size(), 2);

    for (const StockLot &lot : lots) {
        // The missing line id marks the initial stock. It has no voucher number and takes its date
        // and expiry from the product.
        if (lot.productId == a && !lot.lineId) {
            EXPECT_EQ(lot.code, QStringLiteral("P-Gants"));
            EXPECT_EQ(lot.name, QStringLiteral("Gants"));
            EXPECT_EQ(lot.unit, QStringLiteral("Boîte"));
            EXPECT_EQ(lot.voucherNumber, QString());
            EXPECT_EQ(lot.date, QStringLiteral("2025-01-01 09:00:00"));
            EXPECT_EQ(lot.expiry, QStringLiteral("2026-01-01"));
            EXPECT_EQ(lot.quantity, 3.0);
        } else if (lot.lineId == lineA) {
            // An empty line id never equals a real one, so the initial lot cannot fall into this
            // branch or the next.
            EXPECT_FALSE(lot.voucherNumber.isEmpty());
            EXPECT_EQ(lot.date, QStringLiteral("2025-01-15 11:00:00"));
            EXPECT_EQ(lot.expiry, QStringLiteral("2025-12-01"));
            EXPECT_EQ(lot.remaining, 7.0);
        } else if (lot.lineId == lineB) {
            EXPECT_EQ(lot.unit, QString()); // no unit
            EXPECT_EQ(lot.expiry, QString());
        }
    }
}

// The same figures as the first scenario, seen from the other side: 10 + 20 + 5 - 12 + 2 - 3 = 22,
// which the lots must reach as 0 + 12 + 10.
TEST(StockLots, RemainingAddsUpToTheBalance)
{
    StockFixture f;
    const qint64 office = f.office(f.service(), QStringLiteral("B1"));
    const qint64 p = f.product(QStringLiteral("Papier"), QStringLiteral("consommable"), 10);
    const qint64 june = f.buy(p, 20, QStringLiteral("2025-06-30"));
    f.buy(p, 5, QStringLiteral("2025-05-31"));
    f.handOver(p, office, 12);
    f.giveBack(p, office, 2);
    // Names the June line, so the 3 come out of that lot and not out of the May lot that expires
    // first.
    f.writeOff(p, 3, 0, june);
    double sum = 0;
    for (const StockLot &lot : listStockLots(f.db()))
        sum += lot.remaining;
    EXPECT_DOUBLE_EQ(sum, 22.0);
    EXPECT_DOUBLE_EQ(productBalance(f.db(), p), 22.0);
}

TEST(StockLots, UnreadableNumbersCountAsZero)
{
    StockFixture f;
    AppDatabase &db = f.db();
    const qint64 office = f.office(f.service(), QStringLiteral("B1"));
    // With readable numbers the balance would be 5 + 4 - 2 = 7. The two updates below remove the 5
    // and the 2 from the reckoning.
    const qint64 p = f.product(QStringLiteral("Abime"), QStringLiteral("consommable"), 5);
    const qint64 line = f.buy(p, 4, QStringLiteral("2025-03-01"));
    f.handOver(p, office, 2);
    // Texts that are not numbers pass the CHECK constraints (text sorts after numbers).
    db.execute(u"UPDATE produits SET stock_initial = 'beaucoup' WHERE id = :p", {{QStringLiteral("p"), p}});
    // A hand-over that cannot be read takes nothing from the lots and gives nothing to the office.
    db.execute(u"UPDATE decharges_details SET quantite = 'deux' WHERE id_produit = :p", {{QStringLiteral("p"), p}});
    const QList<StockLot> lots = listStockLots(db);
    double remaining = 0;
    for (const StockLot &lot : lots) {
        if (lot.productId == p) {
            // The purchase keeps its full 4, while a lot for the damaged initial stock may only
            // show 0.
            EXPECT_EQ(lot.remaining, lot.lineId == line ? 4.0 : 0.0);
            remaining += lot.remaining;
        }
    }
    EXPECT_EQ(remaining, 4.0);
    // The balance and the lots must treat unreadable text alike, or their totals would drift
    // apart.
    EXPECT_EQ(productBalance(db, p), 4.0);
    EXPECT_EQ(officeQuantity(db, p, office), 0.0);
    EXPECT_EQ(nearestExpiryByProduct(db).value(p).lineId, std::optional<qint64>(line));
}

// --- Nearest expiry and dated lots ----------------------------------------------

TEST(StockLots, NearestExpiryIgnoresUsedUpAndUndatedLots)
{
    StockFixture f;
    const qint64 office = f.office(f.service(), QStringLiteral("B1"));
    const qint64 used = f.product(QStringLiteral("Epuise"));
    f.buy(used, 5, QStringLiteral("2025-03-01"));
    // These 5 undated units stay in stock, so the product is left out for having no dated lot
    // remaining, not for being empty.
    f.buy(used, 5);
    f.handOver(used, office, 5); // the dated lot goes first and is used up
    // The initial stock expires in August, between the two purchases, so it must be sorted among
    // them by its expiry.
    const qint64 mixed = f.product(QStringLiteral("Mixte"), QStringLiteral("consommable"), 2, QStringLiteral("2025-08-01"));
    f.buy(mixed, 1, QStringLiteral("2025-07-01"));
    f.buy(mixed, 1, QStringLiteral("2025-09-01"));
    const qint64 undated = f.product(QStringLiteral("SansDate"));
    f.buy(undated, 3);

    const QHash<qint64, StockLot> nearest = nearestExpiryByProduct(f.db());
    EXPECT_FALSE(nearest.contains(used));
    EXPECT_FALSE(nearest.contains(undated));
    ASSERT_TRUE(nearest.contains(mixed));
    EXPECT_EQ(nearest.value(mixed).expiry, QStringLiteral("2025-07-01"));

    const QList<StockLot> dated = datedLotsInStock(f.db());
    QStringList expiries;
    for (const StockLot &lot : dated)
        expiries.append(lot.expiry);
    // The lots come soonest first, and only from the product that still holds dated stock.
    EXPECT_EQ(expiries, (QStringList{QStringLiteral("2025-07-01"), QStringLiteral("2025-08-01"),
                                     QStringLiteral("2025-09-01")}));
}

// --- Alert delay -------------------------------------------------------------------

TEST(AlertDelay, ReadsTheSettingAsAWholeNumber)
{
    StockFixture f;
    AppDatabase &db = f.db();
    EXPECT_EQ(alertDelayDays(db), 30); // seeded
    // The value is bound as given, so the same helper can store text as well as NULL.
    auto set = [&](const QVariant &value) {
        db.execute(u"UPDATE parametres SET valeur = :v WHERE cle = 'alerte_peremption_jours'",
                   {{QStringLiteral("v"), value}});
    };
    set(QStringLiteral("12"));
    EXPECT_EQ(alertDelayDays(db), 12);
    set(QStringLiteral(" 7 "));
    EXPECT_EQ(alertDelayDays(db), 7);
    set(QStringLiteral("0"));
    // Zero is a real setting and must not be mistaken for a missing one.
    EXPECT_EQ(alertDelayDays(db), 0);
    set(QStringLiteral("abc"));
    EXPECT_EQ(alertDelayDays(db), 30);
    set(QStringLiteral("2.5"));
    // A decimal is not cut down to 2: it is refused as a whole number and the default of 30
    // applies.
    EXPECT_EQ(alertDelayDays(db), 30);
    set(QVariant());
    EXPECT_EQ(alertDelayDays(db), 30);
    // With no row at all the default applies too, as it does for NULL.
    db.execute(u"DELETE FROM parametres");
    EXPECT_EQ(alertDelayDays(db), 30);
}

// --- Days left and expiry state ------------------------------------------------------

class ExpiryStateTest : public testing::Test
{
protected:
    // 23:30 UTC is already the next day at UTC+1: today is 2025-03-11.
    invtest::ScopedClock clock{QDate(2025, 3, 10), QTime(23, 30)};

    // Counts from the fixed date that the clock above gives as today, so the two must be changed
    // together.
    static StockLot expiringIn(qint64 days)
    {
        StockLot lot;
        lot.expiry = formatStoredDate(QDate(2025, 3, 11).addDays(days));
        // One unit remains, so the lot counts as being in stock.
        lot.quantity = lot.remaining = 1;
        return lot;
    }
};

TEST_F(ExpiryStateTest, DaysLeftCountsCalendarDaysFromToday)
{
    const QDateTime now = appNow();
    // Confirms the move to the next day before the counts below rely on it. Reading the UTC date
    // would put each of them off by one.
    EXPECT_EQ(now.date(), QDate(2025, 3, 11));
    EXPECT_EQ(daysLeft(expiringIn(0), now), 0);
    EXPECT_EQ(daysLeft(expiringIn(1), now), 1);
    EXPECT_EQ(daysLeft(expiringIn(-1), now), -1);
    EXPECT_EQ(daysLeft(expiringIn(30), now), 30);
    StockLot none;
    EXPECT_FALSE(daysLeft(none, now).has_value());
    StockLot bad;
    // February has no 30th, so the text is no date and gives no count of days, just like an empty
    // expiry.
    bad.expiry = QStringLiteral("2025-02-30");
    EXPECT_FALSE(daysLeft(bad, now).has_value());
}

// Both ends of the delay belong to "bientot": days 0 to 30 are soon, -1 is expired and 31 is
// valid.
TEST_F(ExpiryStateTest, StatesAroundTodayAndTheDelay)
{
    const QDateTime now = appNow();
    const int delay = 30;
    EXPECT_EQ(expiryState(expiringIn(-1), now, delay), QStringLiteral("perime"));
    EXPECT_EQ(expiryState(expiringIn(0), now, delay), QStringLiteral("bientot"));
    EXPECT_EQ(expiryState(expiringIn(delay), now, delay), QStringLiteral("bientot"));
    EXPECT_EQ(expiryState(expiringIn(delay + 1), now, delay), QStringLiteral("valide"));
    // A lot without an expiry has an empty state, which is different from being valid.
    EXPECT_EQ(expiryState(StockLot{}, now, delay), QString());

    // With the delay 0: today is "bientot", tomorrow "valide".
    EXPECT_EQ(expiryState(expiringIn(0), now, 0), QStringLiteral("bientot"));
    EXPECT_EQ(expiryState(expiringIn(1), now, 0), QStringLiteral("valide"));
    EXPECT_EQ(expiryState(expiringIn(-1), now, 0), QStringLiteral("perime"));
}

TEST_F(ExpiryStateTest, CountOfAlertsUsesTheSettingAndTheClock)
{
    StockFixture f;
    const qint64 p = f.product(QStringLiteral("Lait"));
    // The five purchases surround the limits: one day past, today, the last day of the delay, the
    // day after it, and no expiry.
    f.buy(p, 1, formatStoredDate(QDate(2025, 3, 10)));  // expired yesterday
    f.buy(p, 1, formatStoredDate(QDate(2025, 3, 11)));  // today
    f.buy(p, 1, formatStoredDate(QDate(2025, 4, 10)));  // in 30 days
    f.buy(p, 1, formatStoredDate(QDate(2025, 4, 11)));  // in 31 days
    f.buy(p, 1);                                         // no expiry
    // Expired lots count as alerts too: yesterday, today and 30 days ahead make 3, while 31 days
    // and the undated lot stay out.
    EXPECT_EQ(countExpiryAlerts(f.db()), 3);
    // The setting is read again by the next count. With a delay of 0 the lot due in 30 days drops
    // out, leaving yesterday and today.
    f.db().execute(u"UPDATE parametres SET valeur = '0' WHERE cle = 'alerte_peremption_jours'");
    EXPECT_EQ(countExpiryAlerts(f.db()), 2);
}

} // namespace

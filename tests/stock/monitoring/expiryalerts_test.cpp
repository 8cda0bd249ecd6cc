// The expiry alerts' data: which lots the page lists and in what order,
// the filters as a table over the states, the search text, the delay typed
// in the dialog, the delay's save (administrators only), and the write-off
// a "Réformer" button opens.

#include "support/scopedclock.h"
#include "support/stockfixture.h"

#include "core/formatting.h"
#include "stock/monitoring/expiryalerts.h"

#include <gtest/gtest.h>

using namespace inv;
using invtest::StockFixture;

namespace {

// One cell of the filter table: whether a lot in this state is shown under this filter.
struct FilterCase
{
    const char *filter;
    const char *state;
    bool shown;
};

class ExpiryFilters : public testing::TestWithParam<FilterCase>
{
};

// The filter is tested as a plain function of two strings, without a stock or a clock; the states
// themselves are checked against dates further down.
TEST_P(ExpiryFilters, ShowsTheLotsOfItsStates)
{
    const FilterCase &c = GetParam();
    EXPECT_EQ(passesExpiryFilter(QString::fromLatin1(c.filter), QString::fromLatin1(c.state)), c.shown)
        << c.filter << " / " << c.state;
}

// The full product of four filters and three states, 12 cases. "alertes" is the union of "perime"
// and "bientot", and "tous" lets the valid lots through as well.
INSTANTIATE_TEST_SUITE_P(
    Table, ExpiryFilters,
    testing::Values(FilterCase{"alertes", "perime", true}, FilterCase{"alertes", "bientot", true},
                    FilterCase{"alertes", "valide", false}, FilterCase{"perime", "perime", true},
                    FilterCase{"perime", "bientot", false}, FilterCase{"perime", "valide", false},
                    FilterCase{"bientot", "bientot", true}, FilterCase{"bientot", "perime", false},
                    FilterCase{"bientot", "valide", false}, FilterCase{"tous", "perime", true},
                    FilterCase{"tous", "bientot", true}, FilterCase{"tous", "valide", true}));

TEST(ExpiryAlerts, ListsTheDatedLotsInStoreSoonestFirstWithTheirStates)
{
    // Today is 2025-06-01 at UTC+1; the delay is 30 days.
    invtest::ScopedClock clock{QDate(2025, 6, 1), QTime(9, 0)};
    StockFixture f;
    const qint64 office = f.office(f.service(), QStringLiteral("B1"));
    // The initial stock is a lot of its own with its own expiry, here today, and it has no
    // purchase line.
    const qint64 milk = f.product(QStringLiteral("Lait"), QStringLiteral("consommable"), 4, QStringLiteral("2025-06-01"));
    const qint64 in30 = f.buy(milk, 2, QStringLiteral("2025-07-01"));
    const qint64 in31 = f.buy(milk, 2, QStringLiteral("2025-07-02"));
    // Bought last but first to expire, so the expected order cannot come from the order of entry.
    const qint64 yesterday = f.buy(milk, 3, QStringLiteral("2025-05-31"));
    f.buy(milk, 9); // no expiry: never listed
    const qint64 gel = f.product(QStringLiteral("Gel"));
    f.buy(gel, 5, QStringLiteral("2025-05-01"));
    f.handOver(gel, office, 5); // used up: never listed
    // One unit of the expired lot goes first: 2 of it are left.
    f.handOver(milk, office, 1);

    // Of the six purchases and the dated initial stock of milk, four lots remain: the undated
    // purchase and the used-up gel drop out.
    const ExpiryPageData data = loadExpiryPage(f.db());
    EXPECT_EQ(data.delay, 30);
    ASSERT_EQ(data.lots.size(), 4);
    // Read once, so that the days and the state of each lot are measured from the same moment.
    const QDateTime now = appNow();
    struct Row
    {
        // Empty for the initial stock, which no purchase line stands for.
        std::optional<qint64> line;
        double remaining;
        qint64 days;
        QString state;
    };
    // The rows sit on the limits: -1 day is expired, 0 is still only soon, 30 is soon because the
    // delay is inclusive, and 31 is valid. The first lot shows 3 - 1 = 2 units after the handover.
    const std::vector<Row> expected{{yesterday, 2, -1, QStringLiteral("perime")},
                                    {std::nullopt, 4, 0, QStringLiteral("bientot")},
                                    {in30, 2, 30, QStringLiteral("bientot")},
                                    {in31, 2, 31, QStringLiteral("valide")}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const StockLot &lot = data.lots[qsizetype(i)];
        EXPECT_EQ(lot.lineId, expected[i].line) << i;
        EXPECT_EQ(lot.remaining, expected[i].remaining) << i;
        EXPECT_EQ(daysLeft(lot, now), expected[i].days) << i;
        EXPECT_EQ(expiryState(lot, now, data.delay), expected[i].state) << i;
    }

    // The same lots as the dated lots of the full lot list.
    const QList<StockLot> fromAll = datedLotsInStock(listStockLots(f.db()));
    // The page's own loading and the filtered full list must agree lot by lot and in the same
    // order. The sizes are asserted first because the loop indexes both lists.
    ASSERT_EQ(fromAll.size(), data.lots.size());
    for (qsizetype i = 0; i < fromAll.size(); ++i) {
        EXPECT_EQ(fromAll[i].lineId, data.lots[i].lineId);
        EXPECT_EQ(fromAll[i].remaining, data.lots[i].remaining);
        EXPECT_EQ(fromAll[i].voucherNumber, data.lots[i].voucherNumber);
        EXPECT_EQ(fromAll[i].name, data.lots[i].name);
    }

    // The search finds a lot by its voucher number, code or name.
    const QString voucher = data.lots[0].voucherNumber.toLower();
    // The search text is lower case, so the voucher number was lowered before looking for it.
    // Exactly one match shows that the number identifies a single lot here.
    int found = 0;
    for (const StockLot &lot : data.lots)
        found += lotSearchText(lot).contains(voucher) ? 1 : 0;
    EXPECT_EQ(found, 1);
    EXPECT_TRUE(lotSearchText(data.lots[1]).contains(u"lait"));
}

TEST(ExpiryAlerts, DelayTypedInTheDialog)
{
    // Spaces around the digits are accepted and 0 is a valid delay. A sign is refused even when
    // positive, as are decimals, letters and a null string; 99999999999 is refused because it
    // exceeds the int range instead of wrapping to another number.
    const std::vector<std::pair<QString, std::optional<int>>> cases{
        {QStringLiteral("12"), 12},      {QStringLiteral(" 7 "), 7},       {QStringLiteral("0"), 0},
        {QStringLiteral("-3"), std::nullopt}, {QStringLiteral("+5"), std::nullopt}, {QStringLiteral("2.5"), std::nullopt},
        {QStringLiteral("abc"), std::nullopt}, {QString(), std::nullopt}, {QStringLiteral("99999999999"), std::nullopt}};
    for (const auto &[text, value] : cases)
        EXPECT_EQ(parseAlertDelay(text), value) << text.toStdString();
}

TEST(ExpiryAlerts, OnlyAnAdministratorSavesTheDelay)
{
    // Both sessions work on one connection, so a value saved by the administrator is what the
    // refused user's attempt must leave unchanged.
    StockFixture f;
    AppDatabase admin(f.db().connection(), invtest::adminSession());
    EXPECT_TRUE(saveAlertDelay(admin, 12).ok);
    EXPECT_EQ(alertDelayDays(f.db()), 12);
    // Zero is stored as a real value and must not be read back as "not set", which would bring the
    // default of 30 back.
    EXPECT_TRUE(saveAlertDelay(admin, 0).ok);
    EXPECT_EQ(alertDelayDays(f.db()), 0);

    // The refusal is told by the result and not by an exception. The value is read again after the
    // next refusal, so one check that it is still 0 covers both.
    EXPECT_FALSE(saveAlertDelay(admin, -1).ok);
    // Even see and modify on the alerts page are not enough: the delay belongs to administrators.
    AppDatabase user(f.db().connection(), invtest::userSession({{QStringLiteral("peremptions"), true, true}}));
    EXPECT_EQ(saveAlertDelay(user, 45).messageKey, QStringLiteral("acces_refuse"));
    EXPECT_EQ(alertDelayDays(f.db()), 0);

    // The row is written again when it was missing.
    f.db().execute(u"DELETE FROM parametres");
    // With no row left, an update alone would change nothing; reading 20 back proves that the save
    // also creates the row.
    EXPECT_TRUE(saveAlertDelay(admin, 20).ok);
    EXPECT_EQ(alertDelayDays(f.db()), 20);
}

TEST(ExpiryAlerts, WriteOffOpensWithTheLotAndWhatRemains)
{
    // Lots filled by hand are enough here, since the arguments and the button's key are worked out
    // from the lot's fields without a database.
    StockLot purchase;
    purchase.lineId = 42;
    purchase.productId = 7;
    purchase.remaining = 2.5;
    const QVariantMap fromLine = writeOffArguments(purchase);
    EXPECT_EQ(fromLine.value(QStringLiteral("produit")).toLongLong(), 7);
    EXPECT_EQ(fromLine.value(QStringLiteral("quantite")).toDouble(), 2.5);
    EXPECT_EQ(fromLine.value(QStringLiteral("lot")).toLongLong(), 42);
    EXPECT_EQ(writeOffButtonKey(purchase), QStringLiteral("per_reformer_42"));

    StockLot initial;
    initial.productId = 7;
    initial.remaining = 3;
    const QVariantMap fromInitial = writeOffArguments(initial);
    // Both checks are needed: value() also returns an invalid variant for a missing key, so
    // contains() is what proves that "lot" is passed on purpose as empty.
    EXPECT_TRUE(fromInitial.contains(QStringLiteral("lot")));
    EXPECT_FALSE(fromInitial.value(QStringLiteral("lot")).isValid());
    EXPECT_EQ(writeOffButtonKey(initial), QStringLiteral("per_reformer_initial_7"));
}

} // namespace

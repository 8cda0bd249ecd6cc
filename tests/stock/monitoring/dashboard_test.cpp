// The dashboard's figures: the tiles shown by the see right, the month's
// first day with the clock set, the count of units still to number, and
// the last operations (order, ties, rights, and the same rows as the plain
// union of the sources on the small data set).

#include "support/scopedclock.h"
#include "support/smalldataset.h"
#include "support/stockfixture.h"

#include "data/database.h"
#include "stock/monitoring/dashboard.h"

#include <gtest/gtest.h>

using namespace inv;
using invtest::StockFixture;

namespace {

// Keeps the order of the tiles, so comparing the result checks their order as well as their
// presence.
QStringList tileKeys(const DashboardData &data)
{
    QStringList keys;
    for (const TileValue &value : data.tiles)
        keys.append(value.tile->labelKey.toString());
    return keys;
}

// A missing tile gives "(absent)" rather than an empty string, so a failed comparison tells a tile
// that was not shown from one with a wrong value.
QString tileValue(const DashboardData &data, QStringView labelKey)
{
    for (const TileValue &value : data.tiles) {
        if (value.tile->labelKey == labelKey)
            return value.value;
    }
    return QStringLiteral("(absent)");
}

// Joins kind and id, as in "achat:9", because ids are counted per source table and a purchase and
// a return may share the same one.
QStringList recentIds(const DashboardData &data)
{
    QStringList ids;
    for (const TextRow &row : data.recent)
        ids.append(row[u"type"] + u':' + row[u"id"]);
    return ids;
}

// One user's rights and what the dashboard must then show. The tiles are compared in order, while
// recentTypes must be written alphabetically because the test sorts the kinds it finds.
struct RightsCase
{
    const char *name;
    Session session;
    QStringList tiles;
    bool showsRecent;
    QStringList recentTypes; // the kinds the recent list may hold
};

// GoogleTest finds this overload by argument lookup and prints the case's name in failure
// messages; without it, it would dump the bytes of the struct.
void PrintTo(const RightsCase &c, std::ostream *os)
{
    *os << c.name;
}

class DashboardRights : public testing::TestWithParam<RightsCase>
{
};

// One voucher of each of the four kinds is recorded, so a kind missing from the recent list can
// only come from the rights and not from an empty table.
TEST_P(DashboardRights, TilesAndOperationsFollowTheSeeRight)
{
    const RightsCase &c = GetParam();
    StockFixture f;
    const qint64 office = f.office(f.service(), QStringLiteral("B1"));
    const qint64 p = f.product(QStringLiteral("Papier"), QStringLiteral("consommable"), 10);
    f.buy(p, 5);
    // The order matters: the office must hold units before it can give one back. Of 15 units, 3 go
    // out, 1 returns and 1 is written off.
    f.handOver(p, office, 3);
    f.giveBack(p, office, 1);
    f.writeOff(p, 1);
    // Same connection, second session: the vouchers were recorded through the fixture's own
    // database object, and just the reading runs with the rights under test.
    AppDatabase db(f.db().connection(), c.session);
    const DashboardData data = loadDashboard(db);
    EXPECT_EQ(tileKeys(data), c.tiles);
    EXPECT_EQ(data.showsRecent, c.showsRecent);
    if (!c.showsRecent)
        EXPECT_TRUE(data.recent.isEmpty());
    QStringList types;
    for (const TextRow &row : data.recent)
        types.append(row[u"type"]);
    // The list comes in date order and may repeat a kind. Removing duplicates and sorting turns it
    // into a set that can be compared with the expected kinds.
    types.removeDuplicates();
    types.sort();
    EXPECT_EQ(types, c.recentTypes);
}

// The three flags of a right are its page key, see and modify. The modify_without_see case shows
// that modifying alone opens neither a tile nor the list, and handovers_only that one see right
// opens its tile and its kind of operation. In two_rights, the product right adds a tile but no
// kind of operation.
INSTANTIATE_TEST_SUITE_P(
    Rights, DashboardRights,
    testing::Values(
        RightsCase{"admin", invtest::adminSession(),
                   {QStringLiteral("stat_peremptions"), QStringLiteral("stat_produits"),
                    QStringLiteral("stat_achats_mois"), QStringLiteral("stat_decharges_mois"),
                    QStringLiteral("stat_a_inventorier"), QStringLiteral("stat_retours_mois"),
                    QStringLiteral("stat_reformes_mois")},
                   true,
                   {QStringLiteral("achat"), QStringLiteral("decharge"), QStringLiteral("reforme"),
                    QStringLiteral("retour")}},
        RightsCase{"no_right", invtest::userSession({}), {}, false, {}},
        RightsCase{"modify_without_see", invtest::userSession({{QStringLiteral("historique_achat"), false, true}}),
                   {}, false, {}},
        RightsCase{"handovers_only", invtest::userSession({{QStringLiteral("historique_decharge"), true, false}}),
                   {QStringLiteral("stat_decharges_mois")}, true, {QStringLiteral("decharge")}},
        RightsCase{"two_rights",
                   invtest::userSession({{QStringLiteral("produits"), true, false},
                                         {QStringLiteral("historique_reforme"), true, false}}),
                   {QStringLiteral("stat_produits"), QStringLiteral("stat_reformes_mois")}, true,
                   {QStringLiteral("reforme")}}),
    [](const testing::TestParamInfo<RightsCase> &info) { return std::string(info.param.name); });

TEST(Dashboard, MonthCountsStartAtTheFirstOfTheMonthOfTheApplicationClock)
{
    // 23:30 UTC on 28 February is already 1 March at UTC+1.
    invtest::ScopedClock clock{QDate(2026, 2, 28), QTime(23, 30)};
    EXPECT_EQ(monthStart(appNow()), QStringLiteral("2026-03-01 00:00:00"));
    // The expected count is 2: the purchase one second before the month starts is left out, and
    // the one of April shows that the count has a lower bound but no upper one. Taking the month
    // from UTC would have started it on 1 February and counted 3.
    StockFixture f;
    const qint64 p = f.product(QStringLiteral("Encre"));
    f.buy(p, 1, QString(), QStringLiteral("2026-02-28 23:59:59")); // last second of February
    f.buy(p, 1, QString(), QStringLiteral("2026-03-01 00:00:00")); // first second of March
    f.buy(p, 1, QString(), QStringLiteral("2026-04-12 08:00:00")); // later, still counted
    AppDatabase db(f.db().connection(), invtest::adminSession());
    EXPECT_EQ(tileValue(loadDashboard(db), u"stat_achats_mois"), QStringLiteral("2"));
}

TEST(Dashboard, UnitsToNumberNeverLowerOtherProducts)
{
    StockFixture f;
    // The shortfall is cut at zero per product before the sum: 5 - 4 = 1 and 1 - 2 = -1 counted as
    // 0 give 1. Summing first would give 0 and hide the screen still to number.
    const qint64 a = f.product(QStringLiteral("Écran"), QStringLiteral("inventoree"), 3);
    f.buy(a, 2);
    for (int i = 0; i < 4; ++i)
        f.number(a); // 5 units, 4 numbered: 1 left
    const qint64 b = f.product(QStringLiteral("Chaise"), QStringLiteral("inventoree"), 1);
    f.number(b);
    f.number(b); // more numbers than units: counts 0, not -1
    f.product(QStringLiteral("Papier"), QStringLiteral("consommable"), 50); // consumables never count
    AppDatabase db(f.db().connection(), invtest::adminSession());
    EXPECT_EQ(tileValue(loadDashboard(db), u"stat_a_inventorier"), QStringLiteral("1"));
    // The consumable is left out of the units to number but is still a product, hence 3.
    EXPECT_EQ(tileValue(loadDashboard(db), u"stat_produits"), QStringLiteral("3"));
}

TEST(Dashboard, ExpiryTileCountsTheAlerts)
{
    // Against 1 June, the lots are 2 days past, 9 days ahead and 213 days ahead. The tile adds the
    // expired and the soon ones, 1 + 1 = 2.
    invtest::ScopedClock clock{QDate(2025, 6, 1), QTime(9, 0)};
    StockFixture f;
    const qint64 p = f.product(QStringLiteral("Lait"));
    f.buy(p, 2, QStringLiteral("2025-05-30")); // expired
    f.buy(p, 2, QStringLiteral("2025-06-10")); // soon
    f.buy(p, 2, QStringLiteral("2025-12-31")); // valid
    AppDatabase db(f.db().connection(), invtest::adminSession());
    EXPECT_EQ(tileValue(loadDashboard(db), u"stat_peremptions"), QStringLiteral("2"));
}

TEST(Dashboard, LastOperationsNewestFirstTiesByDecreasingId)
{
    StockFixture f;
    const qint64 p = f.product(QStringLiteral("Stylo"));
    // Nine purchases: the eight latest are listed; two share a date.
    for (int i = 1; i <= 9; ++i) {
        // Purchases 8 and 9 both get 8 January. The day is padded to two digits, so i = 3 gives
        // "2025-01-03", a form in which the order of the text is also the order of the dates.
        const QString date = i == 9 ? QStringLiteral("2025-01-08 10:00:00")
                                    : QStringLiteral("2025-01-%1 10:00:00").arg(i, 2, 10, QLatin1Char('0'));
        f.buy(p, 1, QString(), date);
    }
    AppDatabase db(f.db().connection(), invtest::adminSession());
    const DashboardData data = loadDashboard(db);
    // Ids start at 1 in a new stock, so the loop's counter is also the purchase's id. The tie puts
    // 9 before 8, and purchase 1, the oldest, falls outside the eight rows.
    QStringList expected;
    for (int id = 9; id >= 2; --id)
        expected.append(QStringLiteral("achat:%1").arg(id));
    EXPECT_EQ(recentIds(data), expected);
    EXPECT_EQ(data.recent.first()[u"num"], QStringLiteral("BA-00009"));
}

TEST(Dashboard, LastOperationsEqualThePlainUnionOfTheSources)
{
    // The connection is shared by the database objects made in the loop and must outlive them.
    const std::unique_ptr<Connection> connection = openDatabaseFile(invtest::smallDataSetFolder(), {});
    // All the sources, one source, then two. Each session needs the see right on at least one
    // source, or the joined statement below would have no SELECT in it.
    const std::vector<Session> sessions{
        invtest::adminSession(),
        invtest::userSession({{QStringLiteral("historique_retour"), true, false}}),
        invtest::userSession({{QStringLiteral("historique_achat"), true, false},
                              {QStringLiteral("historique_reforme"), true, false}})};
    for (const Session &session : sessions) {
        AppDatabase db(*connection, session);
        QStringList parts;
        // Builds the reference the simple way: the sources this session may see, joined whole,
        // then sorted and cut once. The dashboard may fetch its rows differently but must end with
        // the same ones.
        for (const RecentSource &source : recentSources()) {
            if (session.canSee(source.pageKey))
                parts.append(source.statement.toString());
        }
        // A union is sorted here by column position, so the sources need not agree on column
        // names. Column 2 breaks the ties of column 4, which makes the eight rows kept
        // predictable.
        const TextRows plain =
            db.queryAll(parts.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" ORDER BY 4 DESC, 2 DESC LIMIT 8"));
        const DashboardData data = loadDashboard(db);
        // Must stop the test on failure: the reference holds at most 8 rows because of its LIMIT,
        // so with 8 rows here the indexing below stays in range.
        ASSERT_EQ(data.recent.size(), 8);
        for (qsizetype i = 0; i < plain.size(); ++i)
            EXPECT_EQ(data.recent[i].values(), plain[i].values()) << i;
    }
}

} // namespace

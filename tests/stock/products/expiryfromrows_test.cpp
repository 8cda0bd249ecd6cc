// The nearest expiry read from the rows of the products load against the
// one computed from the full lot list: on the small generated data set
// (every product, and the products list's expiry column), and on a table of
// hand-made stocks with the awkward cases of the first-expiring-first
// charging.

#include "support/scopedclock.h"
#include "support/smalldataset.h"
#include "support/testsupport.h"

#include "core/formatting.h"
#include "data/connection.h"
#include "data/database.h"
#include "stock/quantities/stocklots.h"
#include "stock/products/products.h"
#include "support/stockfixture.h"

#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <optional>
#include <ostream>

using namespace inv;
using invtest::StockFixture;

namespace {

QString q(const char *text)
{
    return QString::fromUtf8(text);
}

// Every product of the load: the same lot (or none) both ways, field by
// field, numbers compared exactly. Returns how many products have one.
int expectSameNearest(AppDatabase &db)
{
    const TextRows rows = db.queryAll(kProductsLoadSql);
    const QHash<qint64, StockLot> expected = nearestExpiryByProduct(listStockLots(db));
    const QHash<qint64, StockLot> fast = nearestExpiryFromRows(db, rows);
    // Read a few products at a time too (as a first screen reads them): the
    // same lots.
    QHash<qint64, StockLot> bySlices;
    for (qsizetype from = 0; from < rows.size(); from += 60) {
        const QHash<qint64, StockLot> slice = nearestExpiryFromRows(db, rows.mid(from, 60));
        for (auto it = slice.cbegin(); it != slice.cend(); ++it)
            bySlices.insert(it.key(), it.value());
    }
    EXPECT_EQ(bySlices.size(), fast.size());
    for (auto it = bySlices.cbegin(); it != bySlices.cend(); ++it) {
        SCOPED_TRACE((q("slice, product ") + QString::number(it.key())).toStdString());
        EXPECT_TRUE(fast.contains(it.key()));
        if (!fast.contains(it.key()))
            continue;
        EXPECT_EQ(it->lineId, fast[it.key()].lineId);
        EXPECT_EQ(it->expiry, fast[it.key()].expiry);
        EXPECT_EQ(it->date, fast[it.key()].date);
        EXPECT_EQ(it->remaining, fast[it.key()].remaining);
    }
    int withLot = 0;
    for (const TextRow &row : rows) {
        const qint64 id = row.text(u"id").toLongLong();
        SCOPED_TRACE((q("product ") + QString::number(id)).toStdString());
        EXPECT_EQ(fast.contains(id), expected.contains(id));
        if (!fast.contains(id) || !expected.contains(id))
            continue;
        ++withLot;
        const StockLot &a = fast[id];
        const StockLot &b = expected[id];
        EXPECT_EQ(a.productId, b.productId);
        EXPECT_EQ(a.lineId, b.lineId);
        EXPECT_EQ(a.expiry, b.expiry);
        EXPECT_EQ(a.date, b.date);
        EXPECT_EQ(a.quantity, b.quantity);
        EXPECT_EQ(a.remaining, b.remaining);
    }
    EXPECT_EQ(fast.size(), expected.size());
    return withLot;
}

// loadProducts against the load statement completed from the full lot list.
void expectSameProductRows(AppDatabase &db)
{
    const TextRows expected = productsWithExpiryState(db.queryAll(kProductsLoadSql),
                                                      nearestExpiryByProduct(listStockLots(db)),
                                                      alertDelayDays(db), appNow());
    const TextRows rows = loadProducts(db);
    ASSERT_EQ(rows.size(), expected.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].columns(), expected[i].columns());
        EXPECT_EQ(rows[i].values(), expected[i].values()) << "row " << i;
    }
    // The first screen: the whole list's first rows.
    for (const int limit : {1, kProductsFirstScreen}) {
        const TextRows first = loadProducts(db, limit);
        ASSERT_EQ(first.size(), std::min<qsizetype>(limit, expected.size()));
        for (qsizetype i = 0; i < first.size(); ++i) {
            EXPECT_EQ(first[i].columns(), expected[i].columns());
            EXPECT_EQ(first[i].values(), expected[i].values()) << "first screen of " << limit << ", row " << i;
        }
    }
}

// --- The small generated data set ------------------------------------------------

class ExpiryFromRowsOnSmallSet : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_connection = openDatabaseFile(invtest::smallDataSetFolder(), {}).release();
    }
    static void TearDownTestSuite()
    {
        delete s_connection;
        s_connection = nullptr;
    }

    AppDatabase db{*s_connection, Session{}};

    static Connection *s_connection;
};

Connection *ExpiryFromRowsOnSmallSet::s_connection = nullptr;

TEST_F(ExpiryFromRowsOnSmallSet, SameNearestLotForEveryProduct)
{
    // The set has the cases the fast path treats apart.
    EXPECT_GT(toNumber(db.queryScalar(u"SELECT COUNT(*) FROM reformes_details "
                                      u"WHERE id_achats_details IS NOT NULL AND id_bureau IS NULL")),
              0);
    EXPECT_GT(toNumber(db.queryScalar(u"SELECT COUNT(*) FROM achats_details WHERE date_peremption IS NULL")), 0);
    EXPECT_GT(toNumber(db.queryScalar(u"SELECT COUNT(*) FROM produits WHERE stock_initial > 0 "
                                      u"AND peremption_stock_initial IS NOT NULL")),
              0);
    EXPECT_GT(expectSameNearest(db), 0);
}

TEST_F(ExpiryFromRowsOnSmallSet, SameExpiryColumnInTheProductsList)
{
    // Today in the middle of the nearest expiries, so that every state shows.
    QStringList expiries;
    for (const StockLot &lot : nearestExpiryByProduct(listStockLots(db)))
        expiries.append(lot.expiry);
    ASSERT_FALSE(expiries.isEmpty());
    expiries.sort();
    const QDate middle = QDate::fromString(expiries.at(expiries.size() / 2), Qt::ISODate);
    ASSERT_TRUE(middle.isValid());
    const invtest::ScopedClock clock(middle, QTime(9, 0));

    QSet<QString> states;
    for (const TextRow &row : loadProducts(db))
        states.insert(row.text(u"peremption"));
    EXPECT_TRUE(states.contains(kExpiryExpired.toString()));
    EXPECT_TRUE(states.contains(kExpirySoon.toString()));
    EXPECT_TRUE(states.contains(kExpiryValid.toString()));
    EXPECT_TRUE(states.contains(QString()));
    expectSameProductRows(db);
}

// --- Hand-made stocks ------------------------------------------------------------

// What a case expects of its product's nearest lot (none: no lot at all).
struct Nearest
{
    QString expiry;
    double remaining = 0;
    bool initialStock = false; // the initial-stock lot rather than a purchase line
};

struct StockCase
{
    const char *name;
    // Makes the product (and its movements) in `f`, returns its id.
    std::function<qint64(StockFixture &f, qint64 office)> build;
    std::optional<Nearest> expected;
};

void PrintTo(const StockCase &c, std::ostream *out)
{
    *out << c.name;
}

const QString kDay = q("2025-01-10 10:00:00");

const StockCase kCases[] = {
    {"exits larger than every lot",
     [](StockFixture &f, qint64 office) {
         const qint64 p = f.product(q("Tout-sorti"), q("consommable"), 2, q("2025-05-01"));
         f.buy(p, 3, q("2025-06-01"));
         f.handOver(p, office, 4);
         f.writeOff(p, 6); // exits 10 against 5 in store: the rest is dropped
         return p;
     },
     std::nullopt},
    {"more returns than hand-overs charge nothing",
     [](StockFixture &f, qint64 office) {
         const qint64 p = f.product(q("Retours"));
         f.buy(p, 4, q("2025-06-01"));
         f.handOver(p, office, 1);
         f.giveBack(p, office, 3);
         return p;
     },
     Nearest{q("2025-06-01"), 4}},
    {"a lot-named write-off larger than its lot",
     [](StockFixture &f, qint64 office) {
         const qint64 p = f.product(q("Reforme-lot"));
         const qint64 first = f.buy(p, 3, q("2025-03-01"));
         f.buy(p, 5, q("2025-04-01"));
         f.writeOff(p, 5, 0, first); // the first lot stops at 0, nothing spills over
         f.writeOff(p, 1);           // a store write-off naming no lot
         f.handOver(p, office, 1);
         return p;
     },
     Nearest{q("2025-04-01"), 3}},
    {"a write-off naming a lot without expiry",
     [](StockFixture &f, qint64 office) {
         const qint64 p = f.product(q("Reforme-sans-date"));
         f.buy(p, 4, q("2025-06-01"));
         const qint64 undated = f.buy(p, 5);
         f.writeOff(p, 3, 0, undated); // its own lot only, not the product's exits
         f.handOver(p, office, 1);
         return p;
     },
     Nearest{q("2025-06-01"), 3}},
    {"write-offs in an office do not touch the store",
     [](StockFixture &f, qint64 office) {
         const qint64 p = f.product(q("Bureau"));
         const qint64 line = f.buy(p, 5, q("2025-04-01"));
         f.handOver(p, office, 3);
         f.writeOff(p, 2, office, line);
         f.writeOff(p, 1, office);
         return p;
     },
     Nearest{q("2025-04-01"), 2}},
    {"lots without expiry are charged last",
     [](StockFixture &f, qint64 office) {
         const qint64 p = f.product(q("Sans-date"), q("consommable"), 6, QString());
         f.buy(p, 5);
         f.buy(p, 2, q("2025-09-01"));
         f.handOver(p, office, 1);
         return p;
     },
     Nearest{q("2025-09-01"), 1}},
    {"only lots without expiry left",
     [](StockFixture &f, qint64 office) {
         const qint64 p = f.product(q("Date-epuisee"));
         f.buy(p, 5);
         f.buy(p, 2, q("2025-09-01"));
         f.handOver(p, office, 3);
         return p;
     },
     std::nullopt},
    {"the initial stock with its own expiry",
     [](StockFixture &f, qint64 office) {
         const qint64 p = f.product(q("Initial"), q("consommable"), 4, q("2025-02-01"));
         f.buy(p, 5, q("2025-01-15"));
         f.buy(p, 5, q("2025-03-01"));
         f.handOver(p, office, 6);
         return p;
     },
     Nearest{q("2025-02-01"), 3, true}},
    {"same expiry: the earlier voucher first",
     [](StockFixture &f, qint64 office) {
         const qint64 p = f.product(q("Meme-date"));
         f.buy(p, 5, q("2025-05-05"), q("2025-01-10 10:00:00"));
         const qint64 earlier = f.buy(p, 5, q("2025-05-05"), q("2025-01-05 10:00:00"));
         f.writeOff(p, 4, 0, earlier);
         f.handOver(p, office, 3);
         return p;
     },
     Nearest{q("2025-05-05"), 3}},
    {"same expiry and same date: read order",
     [](StockFixture &f, qint64 office) {
         const qint64 p = f.product(q("Meme-jour"));
         const qint64 first = f.buy(p, 5, q("2025-05-05"), kDay);
         f.buy(p, 5, q("2025-05-05"), kDay);
         f.writeOff(p, 4, 0, first);
         f.handOver(p, office, 3); // the first lot (1 left) then 2 of the second
         return p;
     },
     Nearest{q("2025-05-05"), 3}},
    {"an expiry and a date outside the usual forms",
     [](StockFixture &f, qint64 office) {
         // The initial stock's date sorts before the voucher's as a text.
         const qint64 p = f.product(q("Formes"), q("consommable"), 1, q("2025-06-30"), q("2025-01-01T08:00:00"));
         const qint64 odd = f.buy(p, 2, q("2025-07-01"));
         f.buy(p, 2, q("2025-06-30"));
         f.db().execute(u"UPDATE achats_details SET date_peremption = '2025-6-30 ' WHERE id = :id",
                        {{q("id"), odd}});
         f.handOver(p, office, 2); // the initial stock, then 1 of the usual line
         return p;
     },
     Nearest{q("2025-06-30"), 1}},
    {"no lot at all",
     [](StockFixture &f, qint64) { return f.product(q("Vide")); },
     std::nullopt},
};

class ExpiryFromRowsCases : public testing::TestWithParam<StockCase>
{
};

TEST_P(ExpiryFromRowsCases, HandMadeStock)
{
    const StockCase &c = GetParam();
    StockFixture f;
    const qint64 office = f.office(f.service(), q("B1"));
    // Other products around it, so that lots are grouped by product.
    const qint64 before = f.product(q("Avant"), q("consommable"), 3, q("2025-08-01"));
    const qint64 p = c.build(f, office);
    f.buy(before, 2, q("2025-07-01"));

    const QHash<qint64, StockLot> fast = nearestExpiryFromRows(f.db(), f.db().queryAll(kProductsLoadSql));
    EXPECT_EQ(fast.contains(p), c.expected.has_value());
    if (c.expected && fast.contains(p)) {
        const StockLot &lot = fast[p];
        EXPECT_EQ(lot.expiry, c.expected->expiry);
        EXPECT_EQ(lot.remaining, c.expected->remaining);
        EXPECT_EQ(!lot.lineId.has_value(), c.expected->initialStock);
    }
    ASSERT_TRUE(fast.contains(before));
    EXPECT_EQ(fast[before].expiry, q("2025-07-01"));

    expectSameNearest(f.db());
    expectSameProductRows(f.db());
}

std::string caseName(const testing::TestParamInfo<StockCase> &param)
{
    std::string name;
    for (const char *c = param.param.name; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Stocks, ExpiryFromRowsCases, testing::ValuesIn(kCases), caseName);

TEST(ExpiryFromRows, AllCasesInOneStore)
{
    StockFixture f;
    const qint64 office = f.office(f.service(), q("B1"));
    for (const StockCase &c : kCases)
        c.build(f, office);
    EXPECT_GT(expectSameNearest(f.db()), 0);
    expectSameProductRows(f.db());
}

TEST(ExpiryFromRows, NoRowsNoLots)
{
    StockFixture f;
    EXPECT_TRUE(nearestExpiryFromRows(f.db(), {}).isEmpty());
    EXPECT_TRUE(loadProducts(f.db()).isEmpty());
}

} // namespace

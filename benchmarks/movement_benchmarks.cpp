// Benchmarks of the movement voucher editor's data on the large data set
// (part of inventaire_benchmarks, whose main opens the data set):
//   - the editor's product list for a write-off from the store (/0) and from
//     the office with the most hand-overs (/1), beside the bare execution of
//     its statement through SQLite's C API (the same text, :bureau bound,
//     rows stepped over without being read): the list should stay within
//     1.3 times its floor;
//   - once, on the busiest office, the statement as it was first written
//     (one correlated sum per product for the office) beside the one in
//     use: the rows must be the same, in the same order, with the same
//     rounded quantities (the counter "egales" is 1, else the run fails);
//   - the save of a 50-line hand-over (checks, writes and the availability
//     re-check in one transaction) on a copy of the database file, made
//     outside the timing: the data set itself is never written.

#include "benchsupport.h"

#include "support/movementproductsreference.h"

#include "core/formatting.h"
#include "core/quantity.h"
#include "data/connection.h"
#include "stock/movements/movements.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

using namespace invbench;

const inv::MovementKind &writeOffKind()
{
    return *inv::movementKindNamed(u"reforme");
}

void BM_MovementProductsStatementFloor(benchmark::State &state)
{
    inv::AppDatabase db = database();
    const bool fromOffice = state.range(0) == 1;
    const std::optional<qint64> office = busiestOffice(db);
    const QByteArray sql = inv::movementProductsSql(fromOffice).toUtf8();
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(connection().handle(), sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(connection().handle()));
        return;
    }
    if (fromOffice)
        sqlite3_bind_int64(stmt, sqlite3_bind_parameter_index(stmt, ":bureau"), office.value_or(0));
    std::int64_t rows = 0;
    for (auto _ : state) {
        rows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            ++rows;
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    state.counters["lignes"] = double(rows);
}

void BM_MovementProducts(benchmark::State &state)
{
    inv::AppDatabase db = database();
    const std::optional<qint64> office = state.range(0) == 1 ? busiestOffice(db) : std::nullopt;
    qsizetype rows = 0;
    for (auto _ : state) {
        const QList<inv::MovementProduct> products = inv::listMovementProducts(db, writeOffKind(), office);
        rows = products.size();
        benchmark::DoNotOptimize(products.constData());
    }
    state.counters["lignes"] = double(rows);
}

// The rows of the statement in use against those of the correlated one on
// the busiest office; the time is the correlated statement's.
void BM_MovementProductsSameAsCorrelated(benchmark::State &state)
{
    inv::AppDatabase db = database();
    const std::optional<qint64> office = busiestOffice(db);
    if (!office) {
        state.SkipWithError("aucune décharge");
        return;
    }
    const inv::SqlParams params{{QStringLiteral("bureau"), *office}};
    inv::TextRows reference;
    for (auto _ : state)
        reference = db.queryAll(invtest::kCorrelatedMovementProductsSql, params);
    const inv::TextRows rows = db.queryAll(inv::movementProductsSql(true), params);
    const auto rounded = [](const inv::TextRow &row, QStringView column) {
        return inv::roundQuantity(inv::toNumber(row.get(column)));
    };
    qsizetype same = 0;
    for (; same < qMin(rows.size(), reference.size()); ++same) {
        const inv::TextRow &a = rows[same];
        const inv::TextRow &b = reference[same];
        bool equal = true;
        for (const QStringView column : {u"id", u"code", u"nom", u"type", u"unite"})
            equal = equal && a.get(column) == b.get(column);
        equal = equal && rounded(a, u"balance") == rounded(b, u"balance")
                && rounded(a, u"quantite_bureau") == rounded(b, u"quantite_bureau");
        if (!equal)
            break;
    }
    const bool equal = rows.size() == reference.size() && same == rows.size();
    state.counters["lignes"] = double(rows.size());
    state.counters["egales"] = equal ? 1 : 0;
    if (!equal) {
        const std::string where = "lignes differentes a partir de la ligne " + std::to_string(same);
        state.SkipWithError(where.c_str());
    }
}

// A hand-over of one unit of each of the 50 products with the largest
// balances to the busiest office, saved as the editor saves it, on a copy.
void BM_HandOverSave50Lines(benchmark::State &state)
{
    QTemporaryDir folder;
    std::unique_ptr<inv::Connection> connection = openCopyOfDataSet(folder);
    if (!connection) {
        state.SkipWithError("copie impossible");
        return;
    }
    inv::AppDatabase db(*connection, inv::Session{});
    inv::MovementVoucher voucher = fiftyLineHandOver(db);
    if (!voucher.officeId) {
        state.SkipWithError("aucune décharge");
        return;
    }
    int saved = 0;
    for (auto _ : state) {
        voucher.number = QStringLiteral("BENCH-") + QString::number(++saved);
        const inv::ActionResult result = inv::saveMovement(db, *inv::movementKindNamed(u"decharge"), voucher);
        if (!result.ok) {
            state.SkipWithError(result.messageKey.toStdString().c_str());
            return;
        }
    }
    state.counters["lignes"] = double(voucher.lines.size());
}

} // namespace

BENCHMARK(BM_MovementProductsStatementFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_MovementProducts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_MovementProductsSameAsCorrelated)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HandOverSave50Lines)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

// Benchmarks of the inventory pages on the large data set:
//   - the attribution page's lot load (loadLots over every lot, and the
//     counters of their categories) beside the bare lot statement,
//   - the list of products still to number beside its bare statement,
//   - the inventory sheet of the busiest product (most movement lines).
// Part of inventaire_benchmarks (main in stock_benchmarks.cpp).

#include "benchsupport.h"

#include "stock/inventory/attribution.h"
#include "stock/inventory/uninventoried.h"
#include "stock/products/productsheet.h"

namespace {

using namespace invbench;

void BM_InventoryLotsStatementFloor(benchmark::State &state)
{
    measureFloor(state, {inv::kInventoryLotsSql});
}

void BM_InventoryLotsLoad(benchmark::State &state)
{
    inv::AppDatabase db = database();
    qsizetype lots = 0;
    for (auto _ : state) {
        const QList<inv::InventoryLot> result = inv::loadLots(db, std::nullopt, std::nullopt);
        lots = result.size();
        benchmark::DoNotOptimize(result.constData());
    }
    state.counters["rows"] = double(lots);
}

// What the page reads: the lots and the counters of their categories.
void BM_AttributionPageLoad(benchmark::State &state)
{
    inv::AppDatabase db = database();
    for (auto _ : state) {
        const QList<inv::InventoryLot> lots = inv::loadLots(db, std::nullopt, std::nullopt);
        benchmark::DoNotOptimize(inv::readCounters(db, lots));
    }
}

void BM_UninventoriedStatementFloor(benchmark::State &state)
{
    measureFloor(state, {inv::kUninventoriedSql});
}

void BM_UninventoriedLoad(benchmark::State &state)
{
    inv::AppDatabase db = database();
    qsizetype rows = 0;
    for (auto _ : state) {
        const inv::TextRows result = inv::loadUninventoriedProducts(db);
        rows = result.size();
        benchmark::DoNotOptimize(result.constData());
    }
    state.counters["rows"] = double(rows);
}

// The sheet of the product with the most movement lines.
void BM_InventorySheetBusiestProduct(benchmark::State &state)
{
    inv::AppDatabase db = database();
    const qint64 product =
        db.queryScalar(u"SELECT id_produit FROM (SELECT id_produit FROM achats_details UNION ALL "
                       u"SELECT id_produit FROM decharges_details UNION ALL SELECT id_produit FROM retours_details "
                       u"UNION ALL SELECT id_produit FROM reformes_details) GROUP BY id_produit "
                       u"ORDER BY COUNT(*) DESC LIMIT 1")
            .value_or(QString()).toLongLong();
    qsizetype lines = 0;
    for (auto _ : state) {
        const QList<inv::ProductMovement> movements = inv::loadProductMovements(db, product);
        lines = movements.size();
        benchmark::DoNotOptimize(movements.constData());
    }
    state.counters["lines"] = double(lines);
}

} // namespace

BENCHMARK(BM_InventoryLotsStatementFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_InventoryLotsLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_AttributionPageLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_UninventoriedStatementFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_UninventoriedLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_InventorySheetBusiestProduct)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);


// Benchmarks of the inventory pages on the large data set:
//   - the attribution page's lot load (loadLots over every lot, and the
//     counters of their categories) beside the bare lot statement,
//   - the list of products still to number beside its bare statement,
//   - the inventory sheet of the busiest product (most movement lines),
//   - each of the two pages from the navigation to the end of the first
//     frame painted with its rows (offscreen, administrator, French), the
//     database worker reading the file as the application does.
// Part of inventaire_benchmarks (main in stock_benchmarks.cpp).

#include "benchsupport.h"

#include "common/datatablecard.h"
#include "common/entitylistpage.h"
#include "core/appstate.h"
#include "core/session.h"
#include "frame/navigation.h"
#include "shell/approot.h"
#include "stock/inventory/attribution.h"
#include "stock/inventory/attributionpage.h"
#include "stock/inventory/uninventoried.h"
#include "stock/products/productsheet.h"

#include <QApplication>
#include <QVBoxLayout>

#include <chrono>

namespace {

using namespace invbench;
using Clock = std::chrono::steady_clock;

void BM_InventoryLotsStatementFloor(benchmark::State &state)
{
    BareStatements floor({inv::kInventoryLotsSql});
    if (!floor.error().empty()) {
        state.SkipWithError(floor.error().c_str());
        return;
    }
    std::int64_t rows = 0;
    for (auto _ : state)
        rows = floor.run();
    state.counters["rows"] = double(rows);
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
    BareStatements floor({inv::kUninventoriedSql});
    if (!floor.error().empty()) {
        state.SkipWithError(floor.error().c_str());
        return;
    }
    std::int64_t rows = 0;
    for (auto _ : state)
        rows = floor.run();
    state.counters["rows"] = double(rows);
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

// The page of `route` from the navigation to the end of the first frame
// painted once `ready` holds; manual time in milliseconds.
void measurePage(benchmark::State &state, const QString &route, const std::function<bool(QWidget *)> &ready)
{
    inv::AppState::instance().setCurrentLanguage(QStringLiteral("fr"));
    inv::startSession(false, {}, 1, QStringLiteral("admin"), QStringLiteral("admin"));
    {
        QWidget window;
        window.resize(1280, 800);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *root = new inv::AppRoot(&window);
        layout->addWidget(root);
        window.show();
        for (auto _ : state) {
            inv::navigateTo(root, QStringLiteral("/home"));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            const Clock::time_point start = Clock::now();
            inv::navigateTo(root, route);
            while (!ready(root->currentPage()) &&
                   std::chrono::duration<double>(Clock::now() - start).count() < 60)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            window.repaint(); // the first frame with the rows
            state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        }
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    inv::endSession();
}

void BM_AttributionPageFirstRows(benchmark::State &state)
{
    measurePage(state, QStringLiteral("/inventorier"), [](QWidget *page) {
        auto *attribution = page->findChild<inv::AttributionPage *>();
        return attribution && !attribution->isLoading();
    });
}

void BM_UninventoriedPageFirstRows(benchmark::State &state)
{
    measurePage(state, QStringLiteral("/produits_non_inventories"), [](QWidget *page) {
        auto *list = page->findChild<inv::EntityListPage *>();
        return list && !list->isLoading();
    });
}

} // namespace

BENCHMARK(BM_InventoryLotsStatementFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_InventoryLotsLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_AttributionPageLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_UninventoriedStatementFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_UninventoriedLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_InventorySheetBusiestProduct)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_AttributionPageFirstRows)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_UninventoriedPageFirstRows)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);

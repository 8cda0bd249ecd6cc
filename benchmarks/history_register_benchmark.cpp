// The purchase history and the inventory register on the large data set:
// their data parts against their bare statements, their first screens of
// rows, the pages from navigation to the first rows painted (the whole
// list then completes in the background), and a search keystroke once the
// whole list is there (the first one builds the rows' search texts).

#include "benchsupport.h"

#include "common/datatablecard.h"
#include "common/entitylistpage.h"
#include "core/appstate.h"
#include "core/session.h"
#include "data/databaseworker.h"
#include "frame/navigation.h"
#include "shell/approot.h"
#include "stock/inventory/register.h"
#include "stock/inventory/registerpage.h"
#include "stock/purchases/purchasehistory.h"
#include "stock/purchases/purchasehistorypage.h"

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>

#include <chrono>
#include <memory>

namespace invbench {

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

QString bareRegisterSql()
{
    return inv::registerSql().replace(QStringLiteral(":limite"), QStringLiteral("-1"));
}

void BM_RegisterLoadFloor(benchmark::State &state)
{
    const QString sql = bareRegisterSql();
    BareStatements bare({sql});
    if (!bare.error().empty()) {
        state.SkipWithError(bare.error().c_str());
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(bare.run());
}

void BM_RegisterLoad(benchmark::State &state)
{
    inv::AppDatabase db = database();
    for (auto _ : state)
        state.counters["rows"] = double(inv::loadRegister(db).size());
}

void BM_RegisterFirstScreen(benchmark::State &state)
{
    inv::AppDatabase db = database();
    for (auto _ : state)
        benchmark::DoNotOptimize(inv::loadRegister(db, inv::kRegisterFirstScreen));
}

void BM_PurchaseHistoryFloor(benchmark::State &state)
{
    BareStatements bare({inv::kPurchaseHistorySql});
    if (!bare.error().empty()) {
        state.SkipWithError(bare.error().c_str());
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(bare.run());
}

void BM_PurchaseHistoryLoad(benchmark::State &state)
{
    inv::AppDatabase db = database();
    for (auto _ : state)
        state.counters["rows"] = double(inv::listPurchases(db, inv::Period{}).size());
}

void BM_PurchaseHistoryFirstScreen(benchmark::State &state)
{
    inv::AppDatabase db = database();
    for (auto _ : state)
        benchmark::DoNotOptimize(inv::listPurchases(db, inv::Period{}, inv::kPurchaseHistoryFirstScreen));
}

// The application root in a window, an administrator logged in.
class RootBench
{
public:
    explicit RootBench(const QString &language)
    {
        inv::AppState::instance().setCurrentLanguage(language);
        inv::startSession(false, {}, 1, QStringLiteral("admin"), QStringLiteral("admin"));
        m_window = std::make_unique<QWidget>();
        m_window->resize(1280, 800);
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        root = new inv::AppRoot(m_window.get());
        layout->addWidget(root);
        m_window->show();
    }
    ~RootBench()
    {
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        inv::endSession();
        inv::AppState::instance().setCurrentLanguage(QStringLiteral("fr"));
    }

    void home()
    {
        inv::navigateTo(root, QStringLiteral("/home"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // Navigates to `route` and waits until `table()` shows rows, then paints
    // the window: the time to the first rows on screen.
    template<class Table>
    double firstRows(const QString &route, Table table)
    {
        const Clock::time_point start = Clock::now();
        inv::navigateTo(root, route);
        inv::DataTableCard *card = nullptr;
        while (msSince(start) < 60000) {
            card = table();
            if (card && card->visibleRowCount() > 0)
                break;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        m_window->repaint();
        return msSince(start);
    }

    // Waits until `done()`, the whole list read.
    template<class Done>
    static void waitUntil(Done done)
    {
        const Clock::time_point start = Clock::now();
        while (!done() && msSince(start) < 120000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }

    // Types `text` one character more at a time into `search`; returns the
    // first keystroke's time and the longest of the others.
    static std::pair<double, double> type(QLineEdit *search, const QString &text)
    {
        double first = 0, longest = 0;
        for (int n = 1; n <= int(text.size()); ++n) {
            const Clock::time_point start = Clock::now();
            search->setText(text.left(n));
            const double ms = msSince(start);
            if (n == 1)
                first = ms;
            else
                longest = std::max(longest, ms);
        }
        search->clear();
        return {first, longest};
    }

    inv::AppRoot *root = nullptr;

private:
    std::unique_ptr<QWidget> m_window;
};

QString language(const benchmark::State &state)
{
    return state.range(0) == 0 ? QStringLiteral("fr") : QStringLiteral("ar");
}

void BM_RegisterPageFirstRows(benchmark::State &state)
{
    RootBench bench(language(state));
    double searchFirst = 0, searchLongest = 0;
    for (auto _ : state) {
        bench.home();
        const double ms = bench.firstRows(QStringLiteral("/registre_inventaire"), [&] {
            auto *list = bench.root->currentPage()->findChild<inv::EntityListPage *>();
            return list ? list->table() : nullptr;
        });
        state.SetIterationTime(ms / 1000.0);
        auto *list = bench.root->currentPage()->findChild<inv::EntityListPage *>();
        RootBench::waitUntil([&] { return !list->isLoading(); });
        state.counters["rows"] = list->table()->visibleRowCount();
        // The user reads the list a moment: the worker makes the search texts.
        const Clock::time_point shown = Clock::now();
        RootBench::waitUntil([&] { return msSince(shown) > 1500; });
        const auto [first, longest] = RootBench::type(
            bench.root->currentPage()->findChild<QLineEdit *>(QStringLiteral("gestion_recherche")),
            language(state) == u"fr" ? QStringLiteral("dans un") : QStringLiteral("في مكتب"));
        searchFirst = std::max(searchFirst, first);
        searchLongest = std::max(searchLongest, longest);
    }
    state.counters["recherche_1re_touche_ms"] = searchFirst;
    state.counters["recherche_touche_ms"] = searchLongest;
}

void BM_PurchaseHistoryPageFirstRows(benchmark::State &state)
{
    RootBench bench(language(state));
    double searchFirst = 0, searchLongest = 0;
    for (auto _ : state) {
        bench.home();
        const double ms = bench.firstRows(QStringLiteral("/historique_achat"), [&] {
            auto *page = bench.root->currentPage()->findChild<inv::PurchaseHistoryPage *>();
            return page ? page->table() : nullptr;
        });
        state.SetIterationTime(ms / 1000.0);
        auto *page = bench.root->currentPage()->findChild<inv::PurchaseHistoryPage *>();
        RootBench::waitUntil([&] { return !page->isLoading(); });
        state.counters["rows"] = page->table()->visibleRowCount();
        const auto [first, longest] = RootBench::type(
            bench.root->currentPage()->findChild<QLineEdit *>(QStringLiteral("historique_recherche")),
            QStringLiteral("ba-0012"));
        searchFirst = std::max(searchFirst, first);
        searchLongest = std::max(searchLongest, longest);
    }
    state.counters["recherche_1re_touche_ms"] = searchFirst;
    state.counters["recherche_touche_ms"] = searchLongest;
}

BENCHMARK(BM_RegisterLoadFloor)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);
BENCHMARK(BM_RegisterLoad)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);
BENCHMARK(BM_RegisterFirstScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PurchaseHistoryFloor)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);
BENCHMARK(BM_PurchaseHistoryLoad)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);
BENCHMARK(BM_PurchaseHistoryFirstScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegisterPageFirstRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_PurchaseHistoryPageFirstRows)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);

} // namespace

} // namespace invbench

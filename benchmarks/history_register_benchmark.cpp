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
#include "stock/quantities/items.h"
#include "stock/inventory/registerpage.h"
#include "stock/purchases/purchasehistory.h"
#include "stock/purchases/purchasehistorypage.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QLineEdit>
#include <QVBoxLayout>

#include <chrono>
#include <ctime>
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

// The same rows read into columns, as the register's page reads them.
void BM_RegisterRowsLoad(benchmark::State &state)
{
    inv::AppDatabase db = database();
    for (auto _ : state)
        state.counters["rows"] = double(inv::loadRegisterRows(db).rowCount());
}

// The search of the register in the database (what a search typed while
// the register is read shows first): the label of the oldest item, a
// translated state word, a word with a space.
void BM_RegisterFind(benchmark::State &state)
{
    inv::AppDatabase db = database();
    const QString label = db.queryScalar(QStringLiteral("SELECT ") + inv::kItemLabelSql.toString()
                                         + QStringLiteral(" FROM inventaire i ") + inv::kItemLabelJoinsSql.toString()
                                         + QStringLiteral(" ORDER BY i.id LIMIT 1"))
                              .value_or(QString());
    const QString terms[] = {label, QStringLiteral("réformé"), QStringLiteral("dans un")};
    const QString &term = terms[state.range(0)];
    int rows = 0;
    for (auto _ : state)
        rows = inv::findRegisterRows(db, term, QStringLiteral("fr")).rowCount();
    state.counters["lignes_trouvees"] = rows;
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

// The register's page, its list and its search box, once the page shows.
struct RegisterOnScreen
{
    inv::EntityListPage *list = nullptr;
    QLineEdit *search = nullptr;

    explicit RegisterOnScreen(inv::AppRoot *root)
    {
        list = root->currentPage()->findChild<inv::EntityListPage *>();
        search = root->currentPage()->findChild<QLineEdit *>(QStringLiteral("gestion_recherche"));
    }
    // The rows shown answer the text typed last, over the whole list.
    bool settled() const { return !list->isLoading() && !list->isFiltering(); }
    // Waits for that, the interface thread asleep between short looks (a
    // loop of processEvents would spin and count as its work).
    void waitSettled() const
    {
        if (settled())
            return;
        QEventLoop loop;
        QTimer look;
        look.setInterval(2);
        QObject::connect(&look, &QTimer::timeout, &loop, [&] {
            if (settled())
                loop.quit();
        });
        look.start();
        loop.exec();
    }
    bool shows(const QString &id) const
    {
        inv::DataTableCard *card = list->table();
        for (int row = 0; row < card->visibleRowCount(); ++row) {
            if (card->cellText(row, 0) == id)
                return true;
        }
        return false;
    }
};

// The interface thread's processor time, in milliseconds.
double threadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// The store-keeper opens the register and, as soon as its first rows show,
// types the label of the oldest item (the last row of the list; second
// argument 0) or of the newest (on the first screen; 1): the time from the
// text typed to the frame painted with that item's row.
void BM_RegisterFirstSearch(benchmark::State &state)
{
    inv::AppDatabase db = database();
    const std::optional<inv::TextRow> oldest = db.queryOne(
        QStringLiteral("SELECT i.id, ") + inv::kItemLabelSql.toString() + QStringLiteral(" AS libelle FROM inventaire i ")
        + inv::kItemLabelJoinsSql.toString()
        + (state.range(1) == 0 ? QStringLiteral(" ORDER BY i.id LIMIT 1") : QStringLiteral(" ORDER BY i.id DESC LIMIT 1")));
    if (!oldest) {
        state.SkipWithError("registre vide");
        return;
    }
    RootBench bench(language(state));
    for (auto _ : state) {
        bench.home();
        bench.firstRows(QStringLiteral("/registre_inventaire"), [&] {
            auto *list = bench.root->currentPage()->findChild<inv::EntityListPage *>();
            return list ? list->table() : nullptr;
        });
        RegisterOnScreen page(bench.root);
        const Clock::time_point start = Clock::now();
        page.search->setText((*oldest)[u"libelle"]);
        RootBench::waitUntil([&] { return !page.list->isFiltering() && page.shows((*oldest)[u"id"]); });
        bench.root->window()->repaint();
        state.SetIterationTime(msSince(start) / 1000.0);
        // The rows found once the whole list is searched.
        RootBench::waitUntil([&] { return page.settled(); });
        state.counters["lignes_trouvees"] = page.list->table()->visibleRowCount();
    }
}

// One keystroke at a time on the whole register (416,000 items on the
// large set): the interface thread's processor time from the key to the
// rows painted (`interface_ms`, the longest keystroke; the manual time is
// its median over the word), and the time the rows took to show
// (`jusqu_aux_lignes_ms`, the longest).
void BM_RegisterKeystroke(benchmark::State &state)
{
    RootBench bench(language(state));
    bench.home();
    bench.firstRows(QStringLiteral("/registre_inventaire"), [&] {
        auto *list = bench.root->currentPage()->findChild<inv::EntityListPage *>();
        return list ? list->table() : nullptr;
    });
    RegisterOnScreen page(bench.root);
    RootBench::waitUntil([&] { return page.settled(); });
    // The user reads the list a moment first.
    const Clock::time_point shown = Clock::now();
    RootBench::waitUntil([&] { return msSince(shown) > 1500; });
    const QString word = language(state) == u"fr" ? QStringLiteral("dans un") : QStringLiteral("في مكتب");
    double longestUi = 0, longestWall = 0;
    for (auto _ : state) {
        std::vector<double> uis;
        for (int n = 1; n <= int(word.size()); ++n) {
            const double cpu = threadMs();
            const Clock::time_point start = Clock::now();
            page.search->setText(word.left(n));
            page.waitSettled();
            bench.root->window()->repaint();
            const double ui = threadMs() - cpu;
            uis.push_back(ui);
            longestUi = std::max(longestUi, ui);
            longestWall = std::max(longestWall, msSince(start));
        }
        std::sort(uis.begin(), uis.end());
        state.SetIterationTime(uis[uis.size() / 2] / 1000.0);
        page.search->clear();
        RootBench::waitUntil([&] { return page.settled(); });
    }
    state.counters["rows"] = page.list->table()->model()->allRowCount();
    state.counters["interface_ms"] = longestUi;
    state.counters["jusqu_aux_lignes_ms"] = longestWall;
}

// The peak resident memory of the process (VmHWM) after the products, the
// register (searched once) and the hand-over history are opened in turn,
// each whole. Run it alone (--benchmark_filter=BM_ListsPeakMemory): the
// peak counts everything the process did before.
void BM_ListsPeakMemory(benchmark::State &state)
{
    RootBench bench(QStringLiteral("fr"));
    bench.home();
    const double dashboard = statusMegabytes("VmHWM");
    const auto open = [&](const QString &route) {
        inv::navigateTo(bench.root, route);
        for (int pass = 0; pass < 3; ++pass) {
            inv::DatabaseWorker::instance().drain();
            QCoreApplication::processEvents();
        }
    };
    for (auto _ : state) {
        open(QStringLiteral("/produits"));
        state.counters["pic_produits_mo"] = statusMegabytes("VmHWM");
        open(QStringLiteral("/registre_inventaire"));
        RegisterOnScreen page(bench.root);
        RootBench::waitUntil([&] { return page.settled(); });
        page.search->setText(QStringLiteral("dans"));
        RootBench::waitUntil([&] { return page.settled(); });
        state.counters["pic_registre_mo"] = statusMegabytes("VmHWM");
        open(QStringLiteral("/historique_decharge"));
        state.counters["pic_historique_mo"] = statusMegabytes("VmHWM");
        bench.home();
    }
    state.counters["pic_tableau_de_bord_mo"] = dashboard;
    state.counters["pic_mo"] = statusMegabytes("VmHWM");
    state.counters["actuelle_mo"] = statusMegabytes("VmRSS");
}

BENCHMARK(BM_RegisterLoadFloor)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);
BENCHMARK(BM_RegisterLoad)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);
BENCHMARK(BM_RegisterRowsLoad)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);
BENCHMARK(BM_RegisterFirstScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegisterFind)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);
BENCHMARK(BM_PurchaseHistoryFloor)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);
BENCHMARK(BM_PurchaseHistoryLoad)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);
BENCHMARK(BM_PurchaseHistoryFirstScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegisterPageFirstRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_RegisterFirstSearch)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_RegisterKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_ListsPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PurchaseHistoryPageFirstRows)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);

} // namespace

} // namespace invbench

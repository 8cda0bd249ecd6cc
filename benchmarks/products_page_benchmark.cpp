// The products page as the user meets it: from the click on its menu item
// (navigation to "/produits" through the application root) to the end of
// the first frame painted with rows, on the large data set, offscreen, in
// French (argument 0) and Arabic (argument 1). The database worker reads
// the set's file as the application does, with an administrator logged in.
// Each pass starts from the dashboard; the time is the click's alone
// (manual time), split into counters: building the page (the click
// itself), waiting for the rows (until the worker's answer reaches the
// interface thread: the load, which starts during the building), and
// showing them (table filled, row buttons, layout, the frame's painting).
// BM_PageFirstRows measures other pages the same way, opened by route.

#include "benchsupport.h"

#include "common/datatablecard.h"
#include "common/entitylistpage.h"
#include "common/exportbutton.h"
#include "core/appstate.h"
#include "core/session.h"
#include "data/databaseworker.h"
#include "frame/navigation.h"
#include "shell/approot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTableView>
#include <QVBoxLayout>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace invbench {

namespace {

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Notes when the first answer of the database worker reaches the interface
// thread (the rows of the load: nothing else is asked meanwhile).
class AnswerWatcher : public QObject
{
public:
    explicit AnswerWatcher(std::optional<Clock::time_point> *arrival) : m_arrival(arrival)
    {
        inv::DatabaseWorker::instance().relay()->installEventFilter(this);
    }
    ~AnswerWatcher() override { inv::DatabaseWorker::instance().relay()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MetaCall && !*m_arrival)
            *m_arrival = Clock::now();
        return QObject::eventFilter(watched, event);
    }

private:
    std::optional<Clock::time_point> *m_arrival;
};

struct Phases
{
    double building = 0; // the click: the page built, its load issued
    double waiting = 0;  // until the rows reach the interface thread
    double showing = 0;  // until the end of the first frame painted with rows
    double total() const { return building + waiting + showing; }
};

// A window holding the application root, an administrator logged in, on
// the dashboard.
class PageBench
{
public:
    explicit PageBench(const QString &language)
    {
        inv::AppState::instance().setCurrentLanguage(language);
        inv::startSession(false, {}, 1, QStringLiteral("admin"), QStringLiteral("admin"));
        m_window = std::make_unique<FrameWindow>();
        m_window->resize(1280, 800);
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_root = new inv::AppRoot(m_window.get());
        layout->addWidget(m_root);
        m_window->show();
        showDashboard();
    }
    ~PageBench()
    {
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        inv::endSession();
        inv::AppState::instance().setCurrentLanguage(QStringLiteral("fr"));
    }

    // The dashboard, painted, the previous page deleted.
    void showDashboard()
    {
        inv::navigateTo(m_root, QStringLiteral("/home"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // Clicks the products item of the side menu and waits for the first
    // frame painted with rows; false when the page could not be shown.
    bool openProducts(Phases &phases)
    {
        auto *item = m_root->currentPage()->findChild<QAbstractButton *>(QStringLiteral("menu_produits"));
        if (!item)
            return false;
        return measure(phases, [item] { item->click(); });
    }

    // Opens `route` from the page shown and waits for the first frame
    // painted with rows in its first table.
    bool openPage(const QString &route, Phases &phases)
    {
        return measure(phases, [this, route] { inv::navigateTo(m_root, route); });
    }

    // Shows the page of `route`, painted with its data, the previous page
    // deleted and the worker idle.
    void showPage(const QString &route)
    {
        inv::navigateTo(m_root, route);
        for (int pass = 0; pass < 3; ++pass) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            inv::DatabaseWorker::instance().drain();
            QCoreApplication::processEvents();
        }
    }

    int rowCount() const { return m_rowCount; }
    inv::AppRoot *root() const { return m_root; }

private:
    // Runs `open` (a click or a navigation) and waits for the first frame
    // painted with rows in the new page's first table.
    bool measure(Phases &phases, const std::function<void()> &open)
    {
        std::optional<Clock::time_point> rows;
        const AnswerWatcher answer(&rows);
        const Clock::time_point click = Clock::now();
        open();
        const Clock::time_point built = Clock::now();

        auto *table = m_root->currentPage()->findChild<inv::DataTableCard *>();
        if (!table)
            return false;
        bool rowsPainted = false;
        RowsPaintWatcher watcher(table, &rowsPainted);
        table->view()->viewport()->installEventFilter(&watcher);
        std::optional<Clock::time_point> painted;
        m_window->frameDone = [&] {
            if (rowsPainted && !painted)
                painted = Clock::now();
        };
        while (!painted && msBetween(click, Clock::now()) < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        m_window->frameDone = nullptr;
        table->view()->viewport()->removeEventFilter(&watcher);
        if (!painted || !rows || table->visibleRowCount() == 0)
            return false;
        phases.building = msBetween(click, built);
        phases.waiting = msBetween(built, *rows);
        phases.showing = msBetween(*rows, *painted);
        m_rowCount = table->visibleRowCount();
        return true;
    }

    std::unique_ptr<FrameWindow> m_window;
    inv::AppRoot *m_root = nullptr;
    int m_rowCount = 0;
};

// The phases' averages as counters of the benchmark.
void reportPhases(benchmark::State &state, const Phases &sum, int rows)
{
    const auto average = [](double total) { return benchmark::Counter(total, benchmark::Counter::kAvgIterations); };
    state.counters["construction_ms"] = average(sum.building);
    state.counters["attente_lignes_ms"] = average(sum.waiting);
    state.counters["affichage_ms"] = average(sum.showing);
    state.counters["rows"] = rows;
}

void BM_ProductsPageClickToFirstPaint(benchmark::State &state)
{
    PageBench bench(state.range(0) == 0 ? QStringLiteral("fr") : QStringLiteral("ar"));
    Phases phases;
    // Once before measuring: the worker opens the file and SQLite's cache fills.
    if (!bench.openProducts(phases)) {
        state.SkipWithError("la page des produits ne s'affiche pas");
        return;
    }
    Phases sum;
    for (auto _ : state) {
        bench.showDashboard();
        if (!bench.openProducts(phases)) {
            state.SkipWithError("la page des produits ne s'affiche pas");
            return;
        }
        state.SetIterationTime(phases.total() / 1000.0);
        sum.building += phases.building;
        sum.waiting += phases.waiting;
        sum.showing += phases.showing;
    }
    reportPhases(state, sum, bench.rowCount());
}

BENCHMARK(BM_ProductsPageClickToFirstPaint)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Other pages, from their opening to the first frame painted with rows in
// their first table (French): the page they are opened from, then theirs.
struct OpenedPage
{
    const char *from;
    const char *route;
};
constexpr OpenedPage kOpenedPages[] = {
    {"/profil", "/home"},
    {"/home", "/peremptions"},
    {"/home", "/produits_non_inventories"},
    {"/home", "/registre_inventaire"},
    {"/home", "/historique_achat"},
    {"/home", "/historique_decharge"},
};

void BM_PageFirstRows(benchmark::State &state)
{
    const OpenedPage &page = kOpenedPages[state.range(0)];
    state.SetLabel(page.route);
    PageBench bench(QStringLiteral("fr"));
    const QString from = QString::fromLatin1(page.from);
    const QString route = QString::fromLatin1(page.route);
    Phases phases;
    // Once before measuring: the worker opens the file and SQLite's cache fills.
    bench.showPage(from);
    if (!bench.openPage(route, phases)) {
        state.SkipWithError("la page ne montre pas de lignes");
        return;
    }
    Phases sum;
    for (auto _ : state) {
        bench.showPage(from);
        if (!bench.openPage(route, phases)) {
            state.SkipWithError("la page ne montre pas de lignes");
            return;
        }
        state.SetIterationTime(phases.total() / 1000.0);
        sum.building += phases.building;
        sum.waiting += phases.waiting;
        sum.showing += phases.showing;
    }
    reportPhases(state, sum, bench.rowCount());
}

BENCHMARK(BM_PageFirstRows)
    ->DenseRange(0, int(std::size(kOpenedPages)) - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

// The register exported whole (about 416,000 items on the large set), from
// its Exporter action to the file complete under its name: /0 .xlsx, /1 .csv.
void BM_RegisterExport(benchmark::State &state)
{
    PageBench bench(QStringLiteral("fr"));
    bench.showPage(QStringLiteral("/registre_inventaire"));
    auto *list = bench.root()->currentPage()->findChild<inv::EntityListPage *>();
    while (list && list->isLoading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    inv::ExportButton *button = list ? list->exportButton() : nullptr;
    if (!button) {
        state.SkipWithError("le registre ne s'affiche pas");
        return;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(state.range(0) == 0 ? QStringLiteral("registre.xlsx") : QStringLiteral("registre.csv"));
    for (auto _ : state) {
        QString error;
        QEventLoop loop;
        const QMetaObject::Connection done = QObject::connect(
            button, &inv::ExportButton::exportFinished, &loop, [&](const QString &e) { error = e; loop.quit(); });
        button->exportTo(path);
        loop.exec();
        QObject::disconnect(done);
        if (!error.isEmpty())
            state.SkipWithError(error.toUtf8().constData());
    }
    state.counters["rows"] = list->table()->visibleRowCount();
    state.counters["octets"] = double(QFileInfo(path).size());
}
BENCHMARK(BM_RegisterExport)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

} // namespace invbench

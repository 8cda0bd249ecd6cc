// The movement history and the voucher detail on the large data set
// (~155,000 hand-overs), on a copy of the set made in a temporary folder
// (the detail's 200-line hand-over is added to the copy):
//   - the hand-over history over the whole period (listMovements) and its
//     first screen (the latest vouchers), each beside its bare statement
//     stepped to its end through SQLite's C API without reading a column;
//   - the detail of a 200-line hand-over (loadMovement: header, lines and
//     their attachment counts) beside its two bare statements;
//   - the two pages as the user meets them, offscreen at 1280 × 800: from
//     the page's creation to the first frame painted with rows, and for the
//     history the time until the whole period is shown (complete_ms).
// Prints, last, each data part's ratio to its floor.
//
//   inventaire_movement_benchmark --data=DIR [benchmark options]
// or INVENTAIRE_BENCH_DATA=DIR; DIR holds database.db.

#include "benchsupport.h"

#include "core/appcontext.h"
#include "core/appstate.h"
#include "core/session.h"
#include "data/database.h"
#include "data/databaseworker.h"
#include "common/datatablecard.h"
#include "stock/movements/itemassignment.h"
#include "stock/movements/movementdetailpage.h"
#include "stock/movements/movementhistory.h"
#include "stock/movements/movementhistorypage.h"
#include "stock/quantities/items.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

using namespace invbench;
using Clock = std::chrono::steady_clock;

const inv::MovementKind &handOvers()
{
    return inv::movementKinds()[0];
}

qint64 g_bigVoucher = 0; // the 200-line hand-over added to the copy

// A statement prepared on the connection with its named parameters bound,
// stepped to its end without reading a column.
class BoundStatement
{
public:
    BoundStatement(const QString &sql, const QVariantMap &params)
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(connection().handle(), text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK) {
            m_error = sqlite3_errmsg(connection().handle());
            return;
        }
        for (auto it = params.cbegin(); it != params.cend(); ++it) {
            const int index = sqlite3_bind_parameter_index(m_stmt, (u':' + it.key()).toUtf8().constData());
            if (index > 0 && !it.value().isNull())
                sqlite3_bind_int64(m_stmt, index, it.value().toLongLong());
        }
    }
    ~BoundStatement() { sqlite3_finalize(m_stmt); }
    BoundStatement(const BoundStatement &) = delete;
    BoundStatement &operator=(const BoundStatement &) = delete;

    const std::string &error() const { return m_error; }
    std::int64_t run()
    {
        std::int64_t rows = 0;
        while (sqlite3_step(m_stmt) == SQLITE_ROW)
            ++rows;
        sqlite3_reset(m_stmt);
        return rows;
    }

private:
    sqlite3_stmt *m_stmt = nullptr;
    std::string m_error;
};

// --- Data parts and their floors ------------------------------------------------

// /0: the whole period; /1: the first screen.
void BM_HistoryLoad(benchmark::State &state)
{
    const int first = state.range(0) ? inv::MovementHistoryPage::kFirstScreen : 0;
    inv::AppDatabase db = database();
    std::int64_t rows = 0;
    for (auto _ : state)
        rows += inv::listMovements(db, handOvers(), inv::Period{}, first).size();
    state.counters["rows"] = benchmark::Counter(double(rows), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_HistoryLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(3);

void BM_HistoryStatementFloor(benchmark::State &state)
{
    const bool limited = state.range(0) != 0;
    BoundStatement floor(inv::movementHistorySql(handOvers(), limited),
                         {{QStringLiteral("premiers"), limited ? QVariant(inv::MovementHistoryPage::kFirstScreen) : QVariant()}});
    if (!floor.error().empty()) {
        state.SkipWithError(floor.error().c_str());
        return;
    }
    std::int64_t rows = 0;
    for (auto _ : state)
        rows += floor.run();
    state.counters["rows"] = benchmark::Counter(double(rows), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_HistoryStatementFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(3);

void BM_DetailLoad(benchmark::State &state)
{
    inv::AppDatabase db = database();
    std::int64_t lines = 0;
    for (auto _ : state)
        lines += inv::loadMovement(db, handOvers(), g_bigVoucher).lines.size();
    state.counters["lines"] = benchmark::Counter(double(lines), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DetailLoad)->Unit(benchmark::kMillisecond)->Repetitions(3);

// The header statement and the lines statement of the detail, as loadMovement composes them.
void BM_DetailStatementsFloor(benchmark::State &state)
{
    const inv::MovementKind &kind = handOvers();
    BoundStatement header(QStringLiteral("SELECT m.id, m.num_decharge AS num, m.`date`, m.id_bureau, b.bureau, s.nom AS service "
                                         "FROM decharges m JOIN bureaux b ON b.id = m.id_bureau JOIN services s ON s.id = "
                                         "b.id_service WHERE m.id = :id"),
                          {{QStringLiteral("id"), g_bigVoucher}});
    BoundStatement lines(
        QStringLiteral("SELECT l.id, l.id_produit, p.code, p.nom, p.type, COALESCE(u.nom, '') AS unite, l.quantite, "
                       "NULL AS id_bureau, '' AS bureau, NULL AS id_achats_details, "
                       "(SELECT COUNT(*) FROM inventaire_etat e JOIN inventaire i ON i.id = e.id_inventaire WHERE ")
            + inv::assignedFilter(kind)
            + QStringLiteral(") AS affectes FROM decharges_details l JOIN produits p ON p.id = l.id_produit "
                             "LEFT JOIN unites u ON u.id = p.id_unite WHERE l.id_decharge = :bon ORDER BY l.id"),
        {{QStringLiteral("bon"), g_bigVoucher}});
    if (!header.error().empty() || !lines.error().empty()) {
        state.SkipWithError((header.error() + lines.error()).c_str());
        return;
    }
    std::int64_t rows = 0;
    for (auto _ : state)
        rows += header.run() + lines.run();
    state.counters["rows"] = benchmark::Counter(double(rows), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DetailStatementsFloor)->Unit(benchmark::kMillisecond)->Repetitions(3);

// --- The pages -----------------------------------------------------------------------

double msSince(Clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// Builds the page in a shown window and waits until its table has rows and a
// frame is painted; then, when `complete` is given, until it holds.
template<class Page>
void measurePage(benchmark::State &state, const std::function<QWidget *()> &create,
                 const std::function<bool(Page *)> &complete)
{
    inv::startSession(false, {}, 1, QStringLiteral("admin"), QStringLiteral("admin"));
    double completeMs = 0;
    for (auto _ : state) {
        auto window = std::make_unique<QWidget>();
        window->resize(1280, 800);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        const Clock::time_point start = Clock::now();
        QWidget *frame = create();
        layout->addWidget(frame);
        window->show();
        auto *page = frame->template findChild<Page *>();
        inv::DataTableCard *table = page->template findChild<inv::DataTableCard *>();
        while (table->visibleRowCount() == 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        QCoreApplication::processEvents();
        window->repaint();
        state.SetIterationTime(msSince(start) / 1000.0);
        if (complete) {
            while (!complete(page))
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            completeMs += msSince(start);
        }
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        inv::DatabaseWorker::instance().drain();
        QCoreApplication::processEvents();
    }
    if (complete)
        state.counters["complete_ms"] = benchmark::Counter(completeMs, benchmark::Counter::kAvgIterations);
    inv::endSession();
}

void BM_HistoryPageFirstRows(benchmark::State &state)
{
    measurePage<inv::MovementHistoryPage>(
        state, [] { return inv::MovementHistoryPage::create(handOvers()); },
        [](inv::MovementHistoryPage *page) { return page->isComplete(); });
}
BENCHMARK(BM_HistoryPageFirstRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

void BM_DetailPageFirstRows(benchmark::State &state)
{
    measurePage<inv::MovementDetailPage>(state, [] { return inv::MovementDetailPage::create(handOvers(), g_bigVoucher); },
                                         {});
}
BENCHMARK(BM_DetailPageFirstRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

// --- Set-up ----------------------------------------------------------------------------

// A hand-over of one unit of each of 200 products to the first office, each
// durable line with one item of the store attached.
qint64 addBigVoucher()
{
    inv::AppDatabase db = database();
    return db.inTransaction([](inv::AppDatabase &t) {
        const qint64 voucher = t.execute(u"INSERT INTO decharges (num_decharge, `date`, id_bureau) "
                                         u"VALUES ('BENCH-200', '2026-11-30 12:00:00', (SELECT MIN(id) FROM bureaux))")
                                   .lastInsertId;
        t.execute(u"INSERT INTO decharges_details (id_decharge, id_produit, quantite) "
                  u"SELECT :v, id, 1 FROM produits ORDER BY id LIMIT 200",
                  {{QStringLiteral("v"), voucher}});
        t.execute(QStringLiteral("INSERT INTO inventaire_etat (id_inventaire, etat, id_action) "
                                 "SELECT (SELECT i.id FROM inventaire i WHERE i.id_produit = l.id_produit AND ")
                      + inv::kItemStateSql.toString()
                      + QStringLiteral(" = 'magasin' ORDER BY i.id LIMIT 1), 'decharge', :v "
                                       "FROM decharges_details l JOIN produits p ON p.id = l.id_produit "
                                       "WHERE l.id_decharge = :v AND p.type = 'inventoree' AND EXISTS "
                                       "(SELECT 1 FROM inventaire i WHERE i.id_produit = l.id_produit AND ")
                      + inv::kItemStateSql.toString() + QStringLiteral(" = 'magasin')"),
                  {{QStringLiteral("v"), voucher}});
        return voucher;
    });
}

double ratio(const MedianReporter &reporter, const std::string &load, const std::string &floor)
{
    const auto l = reporter.medians.find(load);
    const auto f = reporter.medians.find(floor);
    return l == reporter.medians.end() || f == reporter.medians.end() || f->second <= 0 ? 0 : l->second / f->second;
}

void printSummary(const MedianReporter &reporter)
{
    std::printf("\nRésumé (médianes)\n");
    auto line = [&](const char *what, const std::string &load, const std::string &floor) {
        const auto l = reporter.medians.find(load);
        const auto f = reporter.medians.find(floor);
        if (l == reporter.medians.end() || f == reporter.medians.end())
            return;
        std::printf("  %-40s %9.1f ms  plancher %9.1f ms  rapport %.2f\n", what, l->second, f->second,
                    ratio(reporter, load, floor));
    };
    line("historique, toute la période", "BM_HistoryLoad/0", "BM_HistoryStatementFloor/0");
    line("historique, premier écran", "BM_HistoryLoad/1", "BM_HistoryStatementFloor/1");
    line("détail d'un bon de 200 lignes", "BM_DetailLoad", "BM_DetailStatementsFloor");
    for (const char *page : {"BM_HistoryPageFirstRows", "BM_DetailPageFirstRows"}) {
        const auto m = reporter.medians.find(page);
        if (m == reporter.medians.end())
            continue;
        std::printf("  %-40s %9.1f ms jusqu'aux premières lignes peintes", page, m->second);
        const auto c = reporter.counters.find(page);
        if (c != reporter.counters.end() && c->second.count("complete_ms"))
            std::printf(", liste complète %.1f ms", c->second.at("complete_ms"));
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<char *> rest;
    const QString folder = dataFolderArgument(argc, argv, rest);
    int restCount = int(rest.size());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(restCount, rest.data());
    inv::appContext().dataDirectory = QStringLiteral(INVENTAIRE_BENCH_DATA_DIR);
    const QString source = QDir(folder).filePath(QStringLiteral("database.db"));
    if (folder.isEmpty() || !QFileInfo::exists(source)) {
        std::fprintf(stderr, "Jeu de données introuvable : donnez --data=DOSSIER ou INVENTAIRE_BENCH_DATA (dossier "
                             "contenant database.db, créé par inventaire_generate --size large).\n");
        return 2;
    }
    // The benchmark writes (the 200-line voucher): it works on a copy.
    QTemporaryDir copy;
    if (!copy.isValid() || !QFile::copy(source, copy.filePath(QStringLiteral("database.db")))) {
        std::fprintf(stderr, "Copie du jeu de données impossible.\n");
        return 1;
    }
    try {
        setConnection(inv::openDatabaseFile(copy.path(), {}));
        g_bigVoucher = addBigVoucher();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Préparation impossible : %s\n", e.what());
        return 1;
    }
    inv::configureDatabase({copy.path(), {}});

    return runWithSummary(restCount, rest.data(), printSummary);
}

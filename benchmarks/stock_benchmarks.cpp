// Benchmarks of the stock reads and the products page on a large data set
// (made beforehand with inventaire_generate --size large):
//   - the products page load end to end (statement, text rows, stock lots,
//     expiry states; the rows of the previous pass are let go outside the
//     timing, as a page does after the load),
//   - the bare execution of the products load statement through SQLite's C
//     API, stepping over the rows without reading them (the statement's
//     floor), and of every statement of the load (the load statement and
//     those of the expiry part: the load's floor),
//   - the expiry part of the load (nearestExpiryFromRows and the states),
//     and the bare execution of its statements,
//   - listStockLots, and the bare execution of its three statements,
//   - recheckAvailability for a 50-line hand-over,
//   - a backup of the whole database (VACUUM INTO a new file), with the
//     size of the file it writes, and the check a restore makes of a file
//     (integrity check, version, tables) on the large file,
//   - the products page from the click on its menu item to its first frame
//     painted with rows, in French and Arabic (products_page_benchmark.cpp).
// Prints the query plan of the load statement first and, last, the ratio
// load / its floor (from the medians of the two benchmarks, and from floor
// and load measured in turn, less sensitive to a machine whose speed drifts),
// the page's figures beside the floor, and the peak memory of the process.
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
//
//   inventaire_benchmarks --data=DIR [benchmark options]
// or INVENTAIRE_BENCH_DATA=DIR; DIR holds database.db.

#include "benchsupport.h"

#include "backup/backup.h"
#include "core/appcontext.h"
#include "core/formatting.h"
#include "data/database.h"
#include "data/databaseworker.h"
#include "stock/monitoring/dashboard.h"
#include "stock/monitoring/expiryalerts.h"
#include "stock/monitoring/officeholdings.h"
#include "stock/movements/availability.h"
#include "stock/quantities/stocklots.h"
#include "stock/products/products.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace invbench;

// The floor: the load statement stepped to its end, no column read.
void BM_ProductsLoadStatementFloor(benchmark::State &state)
{
    measureFloor(state, {inv::kProductsLoadSql});
}

// Every statement of the load stepped to its end, no column read: the load
// statement and those of nearestExpiryFromRows (the alert delay's one-row
// read is left out). The floor of loadProducts.
const QList<QStringView> kLoadStatements = {
    inv::kProductsLoadSql, inv::kExpiryVoucherDatesSql, inv::kExpiryLinesSql, inv::kStoreWriteOffsSql};

void BM_ProductsLoadStatementsFloor(benchmark::State &state)
{
    measureFloor(state, kLoadStatements);
}

// The products page load, end to end.
void BM_ProductsLoad(benchmark::State &state)
{
    inv::AppDatabase db = database();
    qsizetype rows = 0;
    inv::TextRows previous;
    for (auto _ : state) {
        // The rows a page shows are let go when it replaces or closes them,
        // on the interface thread: not part of the load.
        state.PauseTiming();
        previous = {};
        state.ResumeTiming();
        previous = inv::loadProducts(db);
        rows = previous.size();
        benchmark::DoNotOptimize(previous.constData());
    }
    state.counters["rows"] = double(rows);
}

// Only the statement converted to text rows (no lots, no states).
void BM_ProductsLoadStatementRows(benchmark::State &state)
{
    inv::AppDatabase db = database();
    inv::TextRows previous;
    for (auto _ : state) {
        state.PauseTiming();
        previous = {};
        state.ResumeTiming();
        previous = db.queryAll(inv::kProductsLoadSql);
        benchmark::DoNotOptimize(previous.constData());
    }
}

// The three statements of listStockLots stepped to their end, no column
// read (the floor of the lot list).
void BM_ListStockLotsStatementsFloor(benchmark::State &state)
{
    measureFloor(state, {inv::kLotsSql, inv::kExitsSql, inv::kLotWriteOffsSql});
}

void BM_ListStockLots(benchmark::State &state)
{
    inv::AppDatabase db = database();
    qsizetype lots = 0;
    for (auto _ : state) {
        const QList<inv::StockLot> result = inv::listStockLots(db);
        lots = result.size();
        benchmark::DoNotOptimize(result.constData());
    }
    state.counters["lots"] = double(lots);
}

// The expiry part of the load: nearest expiry per product from the rows
// read beforehand (its statements included) and the state column.
void BM_ProductsExpiryFromRows(benchmark::State &state)
{
    inv::AppDatabase db = database();
    const inv::TextRows rows = db.queryAll(inv::kProductsLoadSql);
    const int delay = inv::alertDelayDays(db);
    const QDateTime now = inv::appNow();
    for (auto _ : state) {
        // The load's own rows are completed in place: each pass gets a copy
        // made outside the timing.
        state.PauseTiming();
        inv::TextRows copy;
        copy.reserve(rows.size());
        const auto columns = std::make_shared<const QStringList>(rows.first().columns());
        for (const inv::TextRow &row : rows) {
            QList<std::optional<QString>> values;
            values.reserve(row.size() + 1);
            values.append(row.values());
            copy.append(inv::TextRow(columns, std::move(values)));
        }
        state.ResumeTiming();
        const inv::TextRows result =
            inv::productsWithExpiryState(std::move(copy), inv::nearestExpiryFromRows(db, rows), delay, now);
        benchmark::DoNotOptimize(result.constData());
    }
}

// The statements of nearestExpiryFromRows stepped to their end, no column
// read (its floor).
void BM_ExpiryFromRowsStatementsFloor(benchmark::State &state)
{
    measureFloor(state, {inv::kExpiryVoucherDatesSql, inv::kExpiryLinesSql, inv::kStoreWriteOffsSql});
}

// The expiry alerts' load (dated lots in store and the delay), and its
// floor: its three statements stepped to their end.
void BM_ExpiryAlertsStatementsFloor(benchmark::State &state)
{
    measureFloor(state, {inv::kDatedLotsSql, inv::kDatedExitsSql, inv::kLotWriteOffsSql});
}

void BM_ExpiryAlertsLoad(benchmark::State &state)
{
    BareStatements floor({inv::kDatedLotsSql, inv::kDatedExitsSql, inv::kLotWriteOffsSql});
    inv::AppDatabase db = database();
    inv::ExpiryPageData data;
    measureLoadBesideFloor(
        state, floor, [&] { data = inv::loadExpiryPage(db); }, [&] { data = {}; });
    state.counters["lots"] = double(inv::loadExpiryPage(db).lots.size());
}

// Every statement of the dashboard's load for an administrator, the floor
// of that load (the month's start left NULL): `recent` holds the text of its
// recent operations, kept alive while they are prepared.
QList<QStringView> dashboardStatements(const QString &recent)
{
    QList<QStringView> sqls = {inv::kDatedLotsSql, inv::kDatedExitsSql, inv::kLotWriteOffsSql, recent};
    for (const inv::DashboardTile &tile : inv::dashboardTiles()) {
        if (!tile.countSql.isEmpty())
            sqls.append(tile.countSql);
    }
    return sqls;
}

void BM_DashboardStatementsFloor(benchmark::State &state)
{
    measureFloor(state, dashboardStatements(inv::recentOperationsSql(adminSession())));
}

void BM_DashboardLoad(benchmark::State &state)
{
    const QString recent = inv::recentOperationsSql(adminSession());
    BareStatements floor(dashboardStatements(recent));
    inv::AppDatabase db(connection(), adminSession());
    inv::DashboardData data;
    measureLoadBesideFloor(
        state, floor, [&] { data = inv::loadDashboard(db); }, [&] { data = {}; });
}

// The holdings of the office that received the most products.
void BM_OfficeInventoryBusiest(benchmark::State &state)
{
    inv::AppDatabase db = database();
    const std::optional<QString> office = db.queryScalar(
        u"SELECT d.id_bureau FROM decharges_details dd JOIN decharges d ON d.id = dd.id_decharge "
        u"GROUP BY d.id_bureau ORDER BY COUNT(DISTINCT dd.id_produit) DESC, d.id_bureau LIMIT 1");
    if (!office) {
        state.SkipWithError("aucune décharge");
        return;
    }
    qsizetype rows = 0;
    for (auto _ : state) {
        const inv::TextRows holdings = inv::officeHoldings(db, office->toLongLong());
        rows = holdings.size();
        benchmark::DoNotOptimize(holdings.constData());
    }
    state.counters["lignes"] = double(rows);
}

// A hand-over of 50 lines to one office: 50 balances, then 50 office
// quantities, inside a transaction.
void BM_RecheckAvailability50Lines(benchmark::State &state)
{
    inv::AppDatabase db = database();
    const std::optional<QString> office = db.queryScalar(
        u"SELECT d.id_bureau FROM decharges_details dd JOIN decharges d ON d.id = dd.id_decharge "
        u"GROUP BY d.id_bureau ORDER BY COUNT(DISTINCT dd.id_produit) DESC, d.id_bureau LIMIT 1");
    if (!office) {
        state.SkipWithError("aucune décharge");
        return;
    }
    const qint64 officeId = office->toLongLong();
    QList<qint64> products;
    QList<inv::ProductOffice> pairs;
    for (const inv::TextRow &row :
         db.queryAll(u"SELECT DISTINCT dd.id_produit FROM decharges_details dd JOIN decharges d ON d.id = dd.id_decharge "
                     u"WHERE d.id_bureau = :b ORDER BY dd.id_produit LIMIT 50",
                     {{QStringLiteral("b"), officeId}})) {
        products.append(row[u"id_produit"].toLongLong());
        pairs.append({products.last(), officeId});
    }
    for (auto _ : state) {
        db.inTransaction([&](inv::AppDatabase &t) { inv::recheckAvailability(t, products, pairs); });
    }
    state.counters["lines"] = double(products.size());
}

// A backup as the page makes it: VACUUM INTO a new file of the backup
// folder (a temporary one here); the file is removed outside the timing.
void BM_Backup(benchmark::State &state)
{
    QTemporaryDir folder;
    inv::setBackupFolder(folder.path());
    inv::AppDatabase db = database();
    double bytes = 0;
    for (auto _ : state) {
        const QString path = inv::makeBackup(db, u"benchmark");
        state.PauseTiming();
        bytes = double(QFileInfo(path).size());
        QFile::remove(path);
        state.ResumeTiming();
    }
    inv::setBackupFolder({});
    state.counters["Mo"] = bytes / (1024.0 * 1024.0);
    state.counters["base_Mo"] = double(QFileInfo(connection().path()).size()) / (1024.0 * 1024.0);
}

// The check a restore makes of the file it is given, on the large file.
void BM_CheckDatabaseFile(benchmark::State &state)
{
    for (auto _ : state) {
        if (inv::checkDatabaseFile(connection().path()) != inv::DatabaseFileCheck::Usable) {
            state.SkipWithError("fichier refusé");
            return;
        }
    }
}

BENCHMARK(BM_ProductsLoadStatementFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ProductsLoadStatementsFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ProductsLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ProductsLoadStatementRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ProductsExpiryFromRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ExpiryFromRowsStatementsFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ListStockLotsStatementsFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ListStockLots)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ExpiryAlertsStatementsFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ExpiryAlertsLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_DashboardStatementsFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_DashboardLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_OfficeInventoryBusiest)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_RecheckAvailability50Lines)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
// Each pass writes a whole copy: one pass per repetition.
BENCHMARK(BM_Backup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_CheckDatabaseFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

// The processor time of the calling thread, in milliseconds: what other
// processes of a shared machine take from it does not count.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The floor and the load measured in turn, pair after pair, so that a
// machine slowing down or speeding up between two benchmarks (shared
// virtual machines do) weighs on both sides of each ratio alike; in real
// time and in the thread's processor time.
void printPairedRatio()
{
    using Clock = std::chrono::steady_clock;
    BareStatements floor(kLoadStatements);
    if (!floor.error().empty())
        return;
    inv::AppDatabase db = database();
    std::vector<double> floors, loads, ratios, cpuFloors, cpuLoads, cpuRatios;
    inv::TextRows previous;
    for (int pair = 0; pair < 9; ++pair) {
        const auto start = Clock::now();
        const double cpuStart = threadCpuMs();
        floor.run();
        const auto middle = Clock::now();
        const double cpuMiddle = threadCpuMs();
        previous = inv::loadProducts(db);
        const auto end = Clock::now();
        const double cpuEnd = threadCpuMs();
        previous = {};
        floors.push_back(std::chrono::duration<double, std::milli>(middle - start).count());
        loads.push_back(std::chrono::duration<double, std::milli>(end - middle).count());
        ratios.push_back(loads.back() / floors.back());
        cpuFloors.push_back(cpuMiddle - cpuStart);
        cpuLoads.push_back(cpuEnd - cpuMiddle);
        cpuRatios.push_back(cpuLoads.back() / cpuFloors.back());
    }
    const auto median = [](std::vector<double> values) {
        std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
        return values[values.size() / 2];
    };
    std::printf("  en alternance (9 paires), temps réel : partie données %.0f ms, plancher %.0f ms, "
                "rapport médian %.2f\n",
                median(loads), median(floors), median(ratios));
    std::printf("  en alternance, temps processeur du fil : partie données %.0f ms, plancher %.0f ms, "
                "rapport médian %.2f\n",
                median(cpuLoads), median(cpuFloors), median(cpuRatios));
}

void printPlan(const char *title, const QString &sql)
{
    std::printf("EXPLAIN QUERY PLAN — %s\n", title);
    const QByteArray text = (QStringLiteral("EXPLAIN QUERY PLAN ") + sql).toUtf8();
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(connection().handle(), text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK) {
        std::printf("  (%s)\n", sqlite3_errmsg(connection().handle()));
        return;
    }
    std::map<int, int> depth;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const int id = sqlite3_column_int(stmt, 0);
        const int parent = sqlite3_column_int(stmt, 1);
        depth[id] = parent == 0 ? 1 : depth[parent] + 1;
        std::printf("%*s%s\n", 2 * depth[id], "", reinterpret_cast<const char *>(sqlite3_column_text(stmt, 3)));
    }
    sqlite3_finalize(stmt);
    std::printf("\n");
}

void printDataSet()
{
    inv::AppDatabase db = database();
    std::printf("Jeu de données : %s\n", qPrintable(connection().path()));
    static const char16_t *const kTables[] = {u"produits", u"achats_details", u"decharges_details",
                                              u"retours_details", u"reformes_details", u"inventaire",
                                              u"inventaire_etat"};
    for (const char16_t *table : kTables) {
        const QString name = QString::fromUtf16(table);
        std::printf("  %-20s %10s\n", qPrintable(name),
                    qPrintable(db.queryScalar(QStringLiteral("SELECT COUNT(*) FROM ") + name).value_or(QString())));
    }
    std::printf("  SQLite %s\n\n", sqlite3_libversion());
}

// The offscreen platform warns at every window it shows that it passes no
// size hints on: not worth a line each.
QtMessageHandler g_defaultHandler = nullptr;
void quietMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!message.contains(u"propagateSizeHints"))
        g_defaultHandler(type, context, message);
}

// The load and the page beside their floors, from the medians, and the
// process's memory.
void printSummary(const MedianReporter &reporter)
{
    const auto median = [&](const std::string &name) {
        const auto found = reporter.medians.find(name);
        return found == reporter.medians.end() ? -1.0 : found->second;
    };
    const auto line = [](const std::string &title, double ms) {
        // Padded by characters, not bytes (the titles hold accents).
        const int characters = int(QString::fromStdString(title).size());
        std::printf("  %s%*s %6.0f ms", title.c_str(), qMax(0, 50 - characters), "", ms);
    };
    const double statement = median("BM_ProductsLoadStatementFloor");
    const double statements = median("BM_ProductsLoadStatementsFloor");
    const double load = median("BM_ProductsLoad");
    std::printf("\nPage des produits, grand jeu (médianes)\n");
    if (statement > 0) {
        line("plancher : instruction de chargement", statement);
        std::printf("\n");
    }
    if (statements > 0) {
        line("plancher : toutes les instructions du chargement", statements);
        std::printf("\n");
    }
    if (load > 0) {
        line("partie données (loadProducts)", load);
        if (statements > 0)
            std::printf("   %.2f × son plancher", load / statements);
        if (statement > 0)
            std::printf(", %.2f × l'instruction", load / statement);
        std::printf("\n");
        if (statements > 0)
            printPairedRatio();
    }
    static const char *const kLanguages[] = {"fr", "ar"};
    for (int language = 0; language < 2; ++language) {
        const std::string name = "BM_ProductsPageClickToFirstPaint/" + std::to_string(language);
        const double page = median(name);
        if (page < 0)
            continue;
        line(std::string("clic → première image avec lignes, ") + kLanguages[language], page);
        const auto counters = reporter.counters.find(name);
        if (counters != reporter.counters.end()) {
            const auto counter = [&](const char *key) {
                const auto found = counters->second.find(key);
                return found == counters->second.end() ? -1.0 : found->second;
            };
            std::printf("   (construction %.0f, attente des lignes %.0f, affichage %.0f ms)",
                        counter("construction_ms"), counter("attente_lignes_ms"), counter("affichage_ms"));
        }
        std::printf("\n");
    }
    std::printf("  mémoire du processus : pic %.0f Mo, actuelle %.0f Mo\n", statusMegabytes("VmHWM"),
                statusMegabytes("VmRSS"));
}

} // namespace

int main(int argc, char **argv)
{
    // Our own option first, then Google Benchmark's.
    std::vector<char *> rest;
    const QString folder = dataFolderArgument(argc, argv, rest);
    int restCount = int(rest.size());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    g_defaultHandler = qInstallMessageHandler(quietMessages);
    QApplication app(restCount, rest.data());
    // Fonts and Qt's translations from the build's data folder.
    inv::appContext().dataDirectory = QStringLiteral(INVENTAIRE_BENCH_DATA_DIR);

    if (folder.isEmpty() || !QFileInfo::exists(QDir(folder).filePath(QStringLiteral("database.db")))) {
        std::fprintf(stderr,
                     "Jeu de données introuvable : donnez --data=DOSSIER ou INVENTAIRE_BENCH_DATA (dossier "
                     "contenant database.db, créé par inventaire_generate --size large).\n");
        return 2;
    }
    try {
        // An existing file is opened as the application opens it.
        setConnection(inv::openDatabaseFile(folder, {}));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Ouverture impossible : %s\n", e.what());
        return 1;
    }

    printDataSet();
    printPlan("chargement des produits", inv::kProductsLoadSql.toString());
    printPlan("lots (étape 1)", inv::kLotsSql.toString());
    printPlan("sorties nettes (étape 2)", inv::kExitsSql);
    printPlan("réformes nommant un lot (étape 3)", inv::kLotWriteOffsSql.toString());
    printPlan("sorties nettes des produits ayant un lot daté (alertes)", inv::kDatedExitsSql);
    printPlan("dates des achats pour la péremption", inv::kExpiryVoucherDatesSql.toString());
    printPlan("lignes d'achat pour la péremption", inv::kExpiryLinesSql.toString());
    printPlan("réformes du magasin", inv::kStoreWriteOffsSql.toString());

    // The pages read the set through the database worker, as the
    // application does.
    inv::configureDatabase({folder, {}});

    return runWithSummary(restCount, rest.data(), printSummary);
}

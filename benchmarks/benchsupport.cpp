/*
 * Keeps one process-wide connection to the data set and builds on it what the benchmarks share:
 * application runners, raw SQLite statements, sample data and timing loops. A program takes its
 * own option out with dataFolderArgument, hands the opened connection to setConnection and then
 * calls runWithSummary, which runs the benchmarks and drops the connection last. The helpers
 * dereference that connection directly, so it has to be set before them. A statement that fails to
 * prepare is kept as text in BareStatements, and the measuring functions turn it into a skipped
 * benchmark.
 */
#include "benchsupport.h"

#include "stock/movements/movements.h"

#include "common/datatablecard.h"
#include "data/databaseworker.h"

#include <QEvent>
#include <QFile>

#include <sqlite3.h>

#include <chrono>
#include <memory>

namespace invbench {

inv::Session adminSession()
{
    inv::Session s;
    s.userId = 1;
    s.username = QStringLiteral("admin");
    s.rank = QStringLiteral("admin");
    return s;
}

std::unique_ptr<inv::Connection> openCopyOfDataSet(const QTemporaryDir &folder)
{
    // QFile::copy refuses to overwrite, so a second call with the same folder gives null.
    // QTemporaryDir deletes its content when destroyed: the folder has to outlive the returned
    // connection.
    const QString copy = folder.filePath(QStringLiteral("database.db"));
    if (!folder.isValid() || !QFile::copy(connection().path(), copy))
        return nullptr;
    return inv::Connection::open(copy, false);
}

std::optional<qint64> busiestOffice(inv::AppDatabase &db)
{
    // Distinct products count, not lines: an office given product 7 twice and product 8 once
    // scores 2. Equal scores go to the smallest id_bureau, so the choice is the same from run to
    // run.
    const std::optional<QString> office = db.queryScalar(
        u"SELECT d.id_bureau FROM decharges_details dd JOIN decharges d ON d.id = dd.id_decharge "
        u"GROUP BY d.id_bureau ORDER BY COUNT(DISTINCT dd.id_produit) DESC, d.id_bureau LIMIT 1");
    if (!office)
        return std::nullopt;
    return office->toLongLong();
}

inv::MovementVoucher fiftyLineHandOver(inv::AppDatabase &db)
{
    inv::MovementVoucher voucher;
    voucher.date = QStringLiteral("2026-11-30 10:00:00");
    voucher.officeId = busiestOffice(db);
    for (const inv::MovementProduct &product : inv::listMovementProducts(db, *inv::movementKindNamed(u"decharge"), {})) {
        // A data set with fewer than 50 such products gives a shorter voucher.
        if (product.balance >= 1000 && voucher.lines.size() < 50) {
            inv::MovementLine line;
            line.productId = product.id;
            line.productName = product.name;
            line.productType = product.type;
            line.quantity = 1;
            voucher.lines.append(line);
        }
    }
    return voucher;
}

namespace {
std::unique_ptr<inv::Connection> g_connection;
} // namespace

QString dataFolderArgument(int argc, char **argv, std::vector<char *> &rest)
{
    // The environment variable is the default; a --data argument replaces it, and the last one
    // given wins.
    QString folder = qEnvironmentVariable("INVENTAIRE_BENCH_DATA");
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        // rfind from position 0 can match at the start alone, which makes it a prefix test; 7 is
        // the length of "--data=". The program name, argv[0], goes into `rest` like the other
        // arguments.
        if (arg.rfind("--data=", 0) == 0)
            folder = QString::fromLocal8Bit(arg.substr(7).c_str());
        else
            rest.push_back(argv[i]);
    }
    return folder;
}

inv::Connection &connection()
{
    return *g_connection;
}

void setConnection(std::unique_ptr<inv::Connection> connection)
{
    g_connection = std::move(connection);
}

inv::AppDatabase database()
{
    return inv::AppDatabase(*g_connection, inv::Session{});
}

BareStatements::BareStatements(const QList<QStringView> &sqls)
{
    for (QStringView sql : sqls) {
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(g_connection->handle(), text.constData(), int(text.size()), &stmt, nullptr)
            != SQLITE_OK) {
            // Copied at once, since SQLite reuses its message buffer. The statements prepared
            // before the failure stay in m_statements for the destructor to finalize.
            m_error = sqlite3_errmsg(g_connection->handle());
            return;
        }
        m_statements.push_back(stmt);
    }
}

BareStatements::BareStatements(const QList<QStringView> &sqls, const QMap<QString, qint64> &integers)
    : BareStatements(sqls)
{
    for (sqlite3_stmt *stmt : m_statements) {
        for (auto it = integers.cbegin(); it != integers.cend(); ++it) {
            // SQLite's parameter names include the colon. The index is 0 when a statement lacks
            // the name, so one map can serve statements with different parameters.
            const int index = sqlite3_bind_parameter_index(stmt, (u':' + it.key()).toUtf8().constData());
            if (index > 0)
                sqlite3_bind_int64(stmt, index, it.value());
        }
    }
}

// The statements belong to g_connection, so this object has to go before the connection is closed.
BareStatements::~BareStatements()
{
    for (sqlite3_stmt *stmt : m_statements)
        sqlite3_finalize(stmt);
}

std::int64_t BareStatements::run()
{
    std::int64_t rows = 0;
    for (sqlite3_stmt *stmt : m_statements) {
        while (sqlite3_step(stmt) == SQLITE_ROW)
            ++rows;
        // Rewinds the statement for the next run; the bound values survive a reset.
        sqlite3_reset(stmt);
    }
    return rows;
}

void MedianReporter::ReportRuns(const std::vector<Run> &reports)
{
    for (const Run &run : reports) {
        // Google Benchmark computes a median only for repeated benchmarks; one run once leaves no
        // entry in the maps.
        if (run.aggregate_name == "median" && !run.error_occurred) {
            // Built from the function and its arguments, leaving out suffixes such as
            // "/iterations:2" that the full run name would carry.
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty())
                name += '/' + run.run_name.args;
            medians[name] = run.GetAdjustedRealTime();
            for (const auto &[counter, value] : run.counters)
                counters[name][counter] = value.value;
        }
    }
    ConsoleReporter::ReportRuns(reports);
}

void measureFloor(benchmark::State &state, const QList<QStringView> &sqls)
{
    BareStatements floor(sqls);
    measureFloor(state, floor);
}

void measureFloor(benchmark::State &state, BareStatements &floor)
{
    if (!floor.error().empty()) {
        state.SkipWithError(floor.error().c_str());
        return;
    }
    std::int64_t rows = 0;
    for (auto _ : state)
        rows += floor.run();
    // Averaged over the iterations: 10 iterations of 500 rows add up to 5,000 and are shown as
    // 500.
    state.counters["rows"] = benchmark::Counter(double(rows), benchmark::Counter::kAvgIterations);
}

void measureLoadBesideFloor(benchmark::State &state, BareStatements &floor, const std::function<void()> &load,
                            const std::function<void()> &release)
{
    using Clock = std::chrono::steady_clock;
    if (!floor.error().empty()) {
        state.SkipWithError(floor.error().c_str());
        return;
    }
    const auto msSince = [](Clock::time_point start) {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    double loads = 0;
    double floors = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        load();
        loads += msSince(start);
        // Load and floor alternate within one iteration, so a slow spell of the machine weighs on
        // both. The pause keeps the release and the floor out of the reported time.
        state.PauseTiming();
        release();
        const Clock::time_point floorStart = Clock::now();
        floor.run();
        floors += msSince(floorStart);
        state.ResumeTiming();
    }
    // A ratio of sums, not a mean of ratios: loads of 12 and 18 ms over floors of 5 and 5 ms give
    // 3.
    state.counters["rapport_paires"] = floors > 0 ? loads / floors : 0;
}

bool FrameWindow::event(QEvent *event)
{
    // The base class does the painting here; calling frameDone before it would stop the clock too
    // early.
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::UpdateRequest && frameDone)
        frameDone();
    return handled;
}

bool RowsPaintWatcher::eventFilter(QObject *watched, QEvent *event)
{
    // The flag is raised but not lowered here, so whoever owns it clears it before the next
    // measure. The event then goes on to the table as usual.
    if (event->type() == QEvent::Paint && m_table->visibleRowCount() > 0)
        *m_painted = true;
    return QObject::eventFilter(watched, event);
}

double statusMegabytes(const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The colon keeps a key from matching a longer name. "VmHWM:  204800 kB" is cut to
        // "204800", then divided by 1024 to give 200.
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

bool resetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

int runWithSummary(int argc, char **argv, const std::function<void(const MedianReporter &)> &summary)
{
    // Initialize removes the options it knows from argv, so whatever is left is reported as
    // unrecognized.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    inv::closeDatabase();
    inv::DatabaseWorker::instance().drain();
    // Called while the benchmark connection is still open, so the summary can still query the data
    // set.
    summary(reporter);
    setConnection(nullptr);
    return 0;
}

} // namespace invbench

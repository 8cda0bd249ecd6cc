#pragma once

// What the benchmark files of inventaire_benchmarks share: the connection of
// the measuring thread to the data set, the bare statements (the floor of
// what runs them through the application), the reporter that keeps the
// median of each benchmark, the window and the watcher that tell when a
// page's rows are on screen, and the process's memory.

#include "data/appdatabase.h"
#include "data/connection.h"
#include "stock/movements/movementvoucher.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct sqlite3_stmt;

namespace inv {
class DataTableCard;
}

namespace invbench {

// The benchmark programs' own option, --data=DIR (or INVENTAIRE_BENCH_DATA):
// the folder of the data set. The other arguments are left in `rest`, for
// the application and Google Benchmark.
QString dataFolderArgument(int argc, char **argv, std::vector<char *> &rest);

// The data set's connection, opened by main on the measuring thread.
inv::Connection &connection();
void setConnection(std::unique_ptr<inv::Connection> connection);
// A runner on that connection, with nobody logged in.
inv::AppDatabase database();

// An administrator's session (account 1, "admin").
inv::Session adminSession();

// A copy of the data set's file in `folder` (database.db), opened for
// writing: the benchmarks that save never write the data set itself.
// Null when the copy fails.
std::unique_ptr<inv::Connection> openCopyOfDataSet(const QTemporaryDir &folder);

// The office with the most products handed over to it.
std::optional<qint64> busiestOffice(inv::AppDatabase &db);
// A hand-over of one unit of each of the first 50 products with a balance
// of at least 1,000 to the busiest office, dated 30 November 2026, without
// a number (no office when there is no hand-over at all).
inv::MovementVoucher fiftyLineHandOver(inv::AppDatabase &db);

// Statements prepared straight on the connection and stepped to their end
// without reading a column: the floor of what runs them through the
// application. Parameters stay unbound, that is NULL.
class BareStatements
{
public:
    explicit BareStatements(const QList<QStringView> &sqls);
    // With the named integer parameters of `integers` bound (":limite" ->
    // "limite"), the others left NULL.
    BareStatements(const QList<QStringView> &sqls, const QMap<QString, qint64> &integers);
    ~BareStatements();
    BareStatements(const BareStatements &) = delete;
    BareStatements &operator=(const BareStatements &) = delete;

    // Empty when every statement was prepared.
    const std::string &error() const { return m_error; }

    // Steps every statement to its end; returns how many rows they gave.
    std::int64_t run();

private:
    std::vector<sqlite3_stmt *> m_statements;
    std::string m_error;
};

// Measures `sqls` stepped to their end as the floor of what runs them, with
// the rows they gave per iteration as the counter "rows".
void measureFloor(benchmark::State &state, const QList<QStringView> &sqls);
void measureFloor(benchmark::State &state, BareStatements &floor);

// Measures `load`, each run followed by `release` (letting its result go, as
// a page lets its list go) and by the floor `floor`, both outside the
// timing: the counter "rapport_paires" is the load's time over the floor's
// in the same pairs, whatever else the machine did between two benchmarks.
void measureLoadBesideFloor(benchmark::State &state, BareStatements &floor, const std::function<void()> &load,
                            const std::function<void()> &release);

// Console output, keeping the median real time (in the benchmark's unit) and
// the median counters of each benchmark by its full name ("BM_X" or
// "BM_X/1").
class MedianReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &reports) override;
    std::map<std::string, double> medians;
    std::map<std::string, std::map<std::string, double>> counters;
};

// The window of the page benchmarks: tells when it has finished painting a
// frame (the widgets' paint events and the flush to the backing store
// happen inside the window's update request).
class FrameWindow : public QWidget
{
public:
    std::function<void()> frameDone;

protected:
    bool event(QEvent *event) override;
};

// Notes when a table's viewport paints while it has rows.
class RowsPaintWatcher : public QObject
{
public:
    RowsPaintWatcher(inv::DataTableCard *table, bool *painted) : m_table(table), m_painted(painted) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    inv::DataTableCard *m_table;
    bool *m_painted;
};

// A line of /proc/self/status in megabytes ("VmHWM": the peak resident
// memory, "VmRSS": the current one); negative when unknown.
double statusMegabytes(const QByteArray &key);
// Starts the peak resident memory (VmHWM) again from the current one
// (Linux 4.0 and later); false when the system does not allow it.
bool resetPeakMemory();

// Runs the benchmarks named on the command line (`argc`, `argv` without
// the program's own options) with the median reporter, then closes the
// database worker's connection, prints `summary` from the medians and
// forgets the benchmark connection. Returns the program's exit status.
int runWithSummary(int argc, char **argv, const std::function<void(const MedianReporter &)> &summary);

} // namespace invbench

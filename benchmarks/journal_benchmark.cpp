// The journal on the large data set (part of inventaire_benchmarks, whose
// main opens the data set and points the database worker at it):
//   - the journal page, from its creation to its first rows painted, with an
//     administrator logged in (/0 French, /1 Arabic), beside its bare first
//     screen statement; then a search typed as one types, to its rows;
//   - the whole chain verified (the page's "verify"), with the entries per
//     second;
//   - a 50-line hand-over saved with its journal entry beside the same save
//     without it, in pairs, on a copy of the file: "rapport_journal" is the
//     time with over the time without;
//   - the bytes the journal takes in the file per entry (SQLite's dbstat
//     when the library has it, else the file's size share).

#include "benchsupport.h"

#include "common/datatablecard.h"
#include "core/appstate.h"
#include "core/session.h"
#include "data/databaseworker.h"
#include "data/journal.h"
#include "journal/journalentries.h"
#include "journal/journalpage.h"
#include "stock/movements/movements.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>

namespace invbench {

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

void waitUntil(const std::function<bool()> &done, int ms = 120000)
{
    const Clock::time_point start = Clock::now();
    while (!done() && msSince(start) < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

void BM_JournalFirstScreenStatement(benchmark::State &state)
{
    inv::AppDatabase db(connection(), adminSession());
    std::int64_t rows = 0;
    for (auto _ : state)
        rows = inv::listJournal(db, {}, std::nullopt).size();
    state.counters["rows"] = double(rows);
}

void BM_JournalPageFirstRows(benchmark::State &state)
{
    const inv::Session admin = adminSession();
    inv::AppState::instance().setCurrentLanguage(state.range(0) == 0 ? QStringLiteral("fr") : QStringLiteral("ar"));
    inv::startSession(false, {}, *admin.userId, admin.rank, admin.username);
    double searchMs = 0;
    for (auto _ : state) {
        FrameWindow window;
        window.resize(1280, 800);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        window.show();
        QCoreApplication::processEvents();
        bool painted = false;
        const Clock::time_point start = Clock::now();
        QWidget *frame = inv::JournalPage::create();
        layout->addWidget(frame);
        auto *page = frame->findChild<inv::JournalPage *>();
        RowsPaintWatcher watcher(page->table(), &painted);
        page->table()->view()->viewport()->installEventFilter(&watcher);
        waitUntil([&] { return painted; });
        state.SetIterationTime(msSince(start) / 1000.0);
        state.counters["rows"] = page->table()->visibleRowCount();
        // A search as a person types it: the rows of the last text.
        waitUntil([&] { return !page->isLoading(); });
        auto *search = page->findChild<QLineEdit *>(QStringLiteral("journal_recherche"));
        const Clock::time_point typed = Clock::now();
        search->setText(QStringLiteral("DCH-0150"));
        QCoreApplication::processEvents();
        waitUntil([&] { return !page->isLoading() && !page->rows().isEmpty()
                               && page->rows().first()[u"libelle"].startsWith(u"DCH-0150"); });
        searchMs = std::max(searchMs, msSince(typed) - 250); // less the pause the page waits for
        delete frame;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["recherche_ms"] = searchMs;
    inv::endSession();
    inv::AppState::instance().setCurrentLanguage(QStringLiteral("fr"));
}

void BM_JournalVerify(benchmark::State &state)
{
    inv::AppDatabase db(connection(), adminSession());
    inv::JournalCheck check;
    for (auto _ : state)
        check = inv::checkJournalChain(db, [](qint64, qint64) {});
    state.counters["entrees"] = double(check.entries);
    state.counters["intacte"] = check.intact() ? 1 : 0;
    state.counters["entrees_par_s"] = benchmark::Counter(double(check.entries), benchmark::Counter::kIsRate);
    if (!check.intact())
        state.SkipWithError("chaîne rompue");
}

// One unit of each of the 50 products with the largest balances handed
// over to the office holding the most products, saved as the editor saves
// it with its journal entry and without it, in turns, on a copy.
void BM_HandOverSave50LinesJournalCost(benchmark::State &state)
{
    QTemporaryDir folder;
    std::unique_ptr<inv::Connection> connection = openCopyOfDataSet(folder);
    if (!connection) {
        state.SkipWithError("copie impossible");
        return;
    }
    inv::AppDatabase db(*connection, adminSession());
    inv::MovementVoucher voucher = fiftyLineHandOver(db);
    const inv::MovementKind &handOver = *inv::movementKindNamed(u"decharge");
    int saved = 0;
    double with = 0, without = 0;
    auto save = [&]() -> double {
        voucher.number = QStringLiteral("BENCH-") + QString::number(++saved);
        const Clock::time_point start = Clock::now();
        const inv::ActionResult result = inv::saveMovement(db, handOver, voucher);
        const double ms = msSince(start);
        if (!result.ok)
            state.SkipWithError(result.messageKey.toStdString().c_str());
        return ms;
    };
    for (auto _ : state) {
        double bare = 0;
        {
            inv::JournalMeasurementPause pause;
            bare = save();
        }
        const double journaled = save();
        without += bare;
        with += journaled;
        state.SetIterationTime(journaled / 1000.0);
    }
    state.counters["lignes"] = double(voucher.lines.size());
    state.counters["sans_journal_ms"] = without / double(state.iterations());
    state.counters["rapport_journal"] = without > 0 ? with / without : 0;
}

void BM_JournalBytesPerEntry(benchmark::State &state)
{
    inv::AppDatabase db(connection(), adminSession());
    double bytes = 0, entries = 0;
    for (auto _ : state) {
        entries = db.queryScalar(u"SELECT COUNT(*) FROM journal").value_or(QString()).toDouble();
        // The pages of the table and of its index, when SQLite has dbstat.
        try {
            bytes = db.queryScalar(u"SELECT SUM(pgsize) FROM dbstat WHERE name IN ('journal', 'idx_journal_horodatage')")
                        .value_or(QString())
                        .toDouble();
        } catch (const std::exception &) {
            bytes = 0;
        }
        if (bytes <= 0) // without dbstat: the stored text, a lower bound
            bytes = db.queryScalar(u"SELECT SUM(LENGTH(horodatage) + LENGTH(utilisateur) + LENGTH(page) + LENGTH(action) "
                                   u"+ LENGTH(table_cible) + LENGTH(libelle) + COALESCE(LENGTH(avant), 0) "
                                   u"+ COALESCE(LENGTH(apres), 0) + LENGTH(empreinte) + 24) FROM journal")
                        .value_or(QString())
                        .toDouble();
    }
    state.counters["entrees"] = entries;
    state.counters["octets_par_entree"] = entries > 0 ? bytes / entries : 0;
}

} // namespace

BENCHMARK(BM_JournalFirstScreenStatement)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_JournalPageFirstRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_JournalVerify)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_HandOverSave50LinesJournalCost)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_JournalBytesPerEntry)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace invbench

// A user's road through the list pages on the large data set, offscreen,
// in French: the administrator logs in on the login page and, as soon as
// the dashboard is on screen, opens the products; then the register, the
// hand-over history, the products, the purchase history, the register and
// the expiry alerts. Each step is timed from the navigation to its route
// (what the menu item's click does) to the end of the first frame painted
// with rows in the page's table, and the next step starts as soon as that
// frame is on screen: the previous page's work (the rest of its list, the
// dashboard's counts) may still be running or queued in the database
// worker, as when a user moves on at once. Each step is printed beside its
// page's bare statements, those the page runs before its first rows,
// stepped through SQLite's C API (the floor), and the peak resident memory
// of the process during the chains (VmHWM, started again before them).
//
// The chains run on a copy of the set's file in a temporary folder, whose
// administrator is given a known password and no forced change (a login
// leaves nothing else in the file); after each chain the administrator
// logs out (the connection closes), so every chain starts from the login
// page as a new session does.

#include "benchsupport.h"

#include "common/datatablecard.h"
#include "core/appstate.h"
#include "core/passwords.h"
#include "data/database.h"
#include "data/databaseworker.h"
#include "frame/navigation.h"
#include "shell/approot.h"
#include "stock/inventory/register.h"
#include "stock/inventory/registerpage.h"
#include "stock/movements/movementhistory.h"
#include "stock/movements/movementhistorypage.h"
#include "stock/quantities/movementkinds.h"
#include "stock/products/products.h"
#include "stock/purchases/purchasehistory.h"
#include "stock/purchases/purchasehistorypage.h"
#include "stock/quantities/stocklots.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace invbench {

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

const QString kPassword = QStringLiteral("Chaine-2026!");

struct Step
{
    const char *route;
    const char *label;
};

// The road: the first step is taken from the dashboard right after the login.
constexpr Step kSteps[] = {
    {"/produits", "connexion → produits"},
    {"/registre_inventaire", "registre"},
    {"/historique_decharge", "historique des décharges"},
    {"/produits", "produits"},
    {"/historique_achat", "historique des achats"},
    {"/registre_inventaire", "registre"},
    {"/peremptions", "alertes de péremption"},
};

// The statements a page runs before its first rows, bound as it binds them
// (the first screen's length; the period's bounds left NULL: every voucher).
std::unique_ptr<BareStatements> pageFloor(const QString &route, std::vector<QString> &texts)
{
    if (route == u"/produits")
        return std::make_unique<BareStatements>(QList<QStringView>{inv::kProductsLoadSql, inv::kExpiryVoucherDatesSql,
                                                                   inv::kExpiryLinesSql, inv::kStoreWriteOffsSql});
    if (route == u"/registre_inventaire") {
        texts.push_back(inv::registerSql());
        return std::make_unique<BareStatements>(QList<QStringView>{texts.back()},
                                                QMap<QString, qint64>{{QStringLiteral("limite"), inv::kRegisterFirstScreen}});
    }
    if (route == u"/historique_decharge") {
        texts.push_back(inv::movementHistorySql(inv::movementKinds()[0], true));
        return std::make_unique<BareStatements>(
            QList<QStringView>{texts.back()},
            QMap<QString, qint64>{{QStringLiteral("premiers"), inv::MovementHistoryPage::kFirstScreen}});
    }
    if (route == u"/historique_achat")
        return std::make_unique<BareStatements>(
            QList<QStringView>{inv::kPurchaseHistoryFirstSql},
            QMap<QString, qint64>{{QStringLiteral("limite"), inv::kPurchaseHistoryFirstScreen}});
    if (route == u"/peremptions")
        return std::make_unique<BareStatements>(
            QList<QStringView>{inv::kDatedLotsSql, inv::kDatedExitsSql, inv::kLotWriteOffsSql});
    return nullptr;
}

// The median time of `floor` run `runs` times.
double floorMs(BareStatements &floor, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const Clock::time_point start = Clock::now();
        floor.run();
        times.push_back(msSince(start));
    }
    return median(times);
}

// A copy of the set's file whose administrator logs in with kPassword,
// without a forced change; the worker is pointed at it for the object's
// life, then back at the set.
class DataCopy
{
public:
    DataCopy() : m_previous(inv::databaseSettings())
    {
        const QString copy = m_folder.filePath(QStringLiteral("database.db"));
        if (!m_folder.isValid() || !QFile::copy(connection().path(), copy)) {
            m_error = "copie du jeu impossible";
            return;
        }
        QFile(copy).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const std::optional<QString> hash = inv::hashPasswordSync(kPassword);
        sqlite3 *db = nullptr;
        sqlite3_stmt *stmt = nullptr;
        const QByteArray path = QFile::encodeName(copy);
        const QByteArray hashText = hash.value_or(QString()).toUtf8();
        const bool done = hash && sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
                          && sqlite3_prepare_v2(db,
                                                "UPDATE utilisateurs SET password = ?1, changer_mdp = 0 "
                                                "WHERE username = 'admin'",
                                                -1, &stmt, nullptr)
                                 == SQLITE_OK
                          && sqlite3_bind_text(stmt, 1, hashText.constData(), int(hashText.size()), SQLITE_TRANSIENT)
                                 == SQLITE_OK
                          && sqlite3_step(stmt) == SQLITE_DONE && sqlite3_changes(db) == 1;
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        if (!done) {
            m_error = "le compte admin de la copie ne peut être préparé";
            return;
        }
        inv::closeDatabase();
        inv::DatabaseWorker::instance().drain();
        inv::configureDatabase({m_folder.path(), m_previous.adminPassword});
    }
    ~DataCopy()
    {
        inv::closeDatabase();
        inv::DatabaseWorker::instance().drain();
        inv::configureDatabase(m_previous);
    }

    const char *error() const { return m_error; }

private:
    inv::DatabaseSettings m_previous;
    QTemporaryDir m_folder;
    const char *m_error = nullptr;
};

// The application root in a window of 1280 × 800, nobody logged in.
class ChainBench
{
public:
    ChainBench()
    {
        inv::AppState::instance().setCurrentLanguage(QStringLiteral("fr"));
        m_window = std::make_unique<FrameWindow>();
        m_window->resize(1280, 800);
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_root = new inv::AppRoot(m_window.get());
        layout->addWidget(m_root);
        m_window->show();
        QCoreApplication::processEvents();
    }
    ~ChainBench()
    {
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        inv::endSession();
    }

    // Logs in through the login page and waits for the dashboard's first
    // frame; the time from the click, or none when the dashboard does not
    // come (a refusal, the password change page).
    std::optional<double> logIn()
    {
        QWidget *page = m_root->currentPage();
        auto *user = page->findChild<QLineEdit *>(QStringLiteral("login_username"));
        auto *password = page->findChild<QLineEdit *>(QStringLiteral("login_password"));
        auto *button = page->findChild<QPushButton *>(QStringLiteral("login_bouton"));
        if (!user || !password || !button)
            return std::nullopt;
        user->setText(QStringLiteral("admin"));
        password->setText(kPassword);
        const Clock::time_point click = Clock::now();
        button->click();
        while (m_root->currentRoute() != u"/home" && msSince(click) < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        if (m_root->currentRoute() != u"/home")
            return std::nullopt;
        waitForFrame(click);
        return msSince(click);
    }

    // Navigates to `route` and waits for the first frame painted with rows
    // in its page's first table: the time from the navigation, or none.
    std::optional<double> open(const QString &route)
    {
        const Clock::time_point click = Clock::now();
        inv::navigateTo(m_root, route);
        auto *table = m_root->currentPage()->findChild<inv::DataTableCard *>();
        if (!table)
            return std::nullopt;
        bool rowsPainted = false;
        RowsPaintWatcher watcher(table, &rowsPainted);
        table->view()->viewport()->installEventFilter(&watcher);
        std::optional<Clock::time_point> painted;
        m_window->frameDone = [&] {
            if (rowsPainted && !painted)
                painted = Clock::now();
        };
        while (!painted && msSince(click) < 120000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        m_window->frameDone = nullptr;
        table->view()->viewport()->removeEventFilter(&watcher);
        if (!painted)
            return std::nullopt;
        return std::chrono::duration<double, std::milli>(*painted - click).count();
    }

    // Logs out once every job queued has ended: the login page, the
    // connection closed.
    void logOut()
    {
        inv::DatabaseWorker::instance().drain();
        QCoreApplication::processEvents();
        inv::logout(m_root->currentPage());
        inv::DatabaseWorker::instance().drain();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

private:
    // Waits for the next frame of the window to be painted.
    void waitForFrame(Clock::time_point from)
    {
        bool framed = false;
        m_window->frameDone = [&] { framed = true; };
        m_window->update();
        while (!framed && msSince(from) < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        m_window->frameDone = nullptr;
    }

    std::unique_ptr<FrameWindow> m_window;
    inv::AppRoot *m_root = nullptr;
};

void BM_NavigationChain(benchmark::State &state)
{
    DataCopy copy;
    if (copy.error()) {
        state.SkipWithError(copy.error());
        return;
    }
    ChainBench bench;
    constexpr size_t kCount = std::size(kSteps);
    std::vector<std::vector<double>> steps(kCount);
    std::vector<double> logins;
    const bool peakReset = resetPeakMemory();
    for (auto _ : state) {
        const std::optional<double> login = bench.logIn();
        if (!login) {
            state.SkipWithError("la connexion n'aboutit pas au tableau de bord");
            return;
        }
        logins.push_back(*login);
        double total = 0;
        for (size_t i = 0; i < kCount; ++i) {
            const std::optional<double> ms = bench.open(QString::fromLatin1(kSteps[i].route));
            if (!ms) {
                state.SkipWithError((std::string("pas de lignes à l'écran : ") + kSteps[i].route).c_str());
                return;
            }
            steps[i].push_back(*ms);
            total += *ms;
        }
        state.SetIterationTime(total / 1000.0);
        state.PauseTiming();
        bench.logOut();
        state.ResumeTiming();
    }
    const double peak = statusMegabytes("VmHWM");
    state.counters["connexion_ms"] = median(logins);
    state.counters["pic_memoire_Mo"] = peak;

    // The floors, on the benchmark's own connection to the set, the worker idle.
    std::printf("\nChaîne de navigation, grand jeu (%zu passages, médianes ; clic → première image avec lignes)\n",
                logins.size());
    std::printf("  %-4s %-28s %10s %12s %8s\n", "", "page", "temps (ms)", "plancher (ms)", "rapport");
    std::printf("  %-4s %-28s %10.0f\n", "0", "connexion → tableau de bord", median(logins));
    for (size_t i = 0; i < kCount; ++i) {
        std::vector<QString> texts;
        const std::unique_ptr<BareStatements> floor = pageFloor(QString::fromLatin1(kSteps[i].route), texts);
        const double floorTime = floor && floor->error().empty() ? floorMs(*floor, 5) : -1;
        const double step = median(steps[i]);
        const QString label = QString::fromUtf8(kSteps[i].label);
        // Padded by characters, not bytes (the labels hold accents).
        std::printf("  %-4zu %s%*s %10.0f %12.1f %8.1f\n", i + 1, kSteps[i].label, int(std::max<qsizetype>(0, 28 - label.size())), "",
                    step, floorTime, floorTime > 0 ? step / floorTime : 0.0);
        state.counters[std::to_string(i + 1) + "_ms"] = step;
        state.counters[std::to_string(i + 1) + "_plancher_ms"] = floorTime;
    }
    std::printf("  mémoire résidente au plus haut pendant les chaînes : %.0f Mo%s\n\n", peak,
                peakReset ? "" : " (pic du processus : le système ne permet pas de le repartir)");
}

BENCHMARK(BM_NavigationChain)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

} // namespace invbench

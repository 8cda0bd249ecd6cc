// Opening the database file: creation with the schema, reopening, refusals
// that leave the file untouched, and the worker that owns the connection.

#include "support/testsupport.h"
#include "support/workerhold.h"

#include "core/passwords.h"
#include "data/databaseworker.h"
#include "data/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <thread>

using namespace inv;
using invtest::kAdminPassword;

namespace {

// Stands in for the password dialog and counts how often it is asked. The counter is atomic
// because the worker may call the source from its own thread, and it must outlive the source,
// which keeps only a pointer to it.
AdminPasswordSource fixedPassword(std::atomic<int> *calls = nullptr)
{
    return [calls] {
        if (calls)
            ++*calls;
        return std::optional<QString>(kAdminPassword);
    };
}

TEST(DatabaseFile, FreshFolderGetsTheWholeSchema)
{
    QTemporaryDir dir;
    // Neither of the two levels exists yet, so the opening has to create the whole path and not
    // just the last folder.
    const QString folder = dir.filePath(QStringLiteral("com.nordavel/inventaire"));
    auto connection = openDatabaseFile(folder, fixedPassword());
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/database.db")));
    EXPECT_EQ(databasePath(), std::optional<QString>(folder + QStringLiteral("/database.db")));

    AppDatabase db(*connection, Session{});
    EXPECT_EQ(db.queryScalar(u"PRAGMA user_version"), std::optional<QString>(QStringLiteral("3")));
    // SQLite keeps this setting per connection and not in the file, so it has to be switched on at
    // each opening. Without it the RESTRICT and CASCADE rules of the schema would be ignored.
    EXPECT_EQ(db.queryScalar(u"PRAGMA foreign_keys"), std::optional<QString>(QStringLiteral("1")));
    // sqlite_sequence is left out because SQLite creates it by itself for AUTOINCREMENT columns. A
    // step that adds a table has to raise this number.
    EXPECT_EQ(db.queryScalar(u"SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence'"),
              std::optional<QString>(QStringLiteral("23")));
    // The name filter leaves out the indexes SQLite makes for UNIQUE constraints, whose names
    // begin with sqlite_autoindex_.
    EXPECT_EQ(db.queryScalar(u"SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%'"),
              std::optional<QString>(QStringLiteral("20")));
    EXPECT_EQ(db.queryScalar(u"SELECT valeur FROM parametres WHERE cle = 'alerte_peremption_jours'"),
              std::optional<QString>(QStringLiteral("30")));

    const TextRows users = db.queryAll(u"SELECT * FROM utilisateurs");
    // Stops here if the list is empty, since the next line takes a reference to its first row.
    ASSERT_EQ(users.size(), 1);
    const TextRow &admin = users.first();
    EXPECT_EQ(admin[u"username"], QStringLiteral("admin"));
    EXPECT_EQ(admin[u"rank"], QStringLiteral("admin"));
    EXPECT_EQ(admin[u"changer_mdp"], QStringLiteral("1"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"))
                    .match(admin[u"created_at"]).hasMatch());
    // The bcrypt form: "$2a$" names the variant and "10" the cost. The 60 characters checked next
    // are these 7, then 22 of salt and 31 of hash.
    EXPECT_TRUE(admin[u"password"].startsWith(QStringLiteral("$2a$10$")));
    EXPECT_EQ(admin[u"password"].size(), 60);
    // The random salt makes the hash different each time, so it can only be checked by verifying a
    // password against it: the right one must pass and another must fail.
    EXPECT_TRUE(checkPasswordSync(kAdminPassword, admin[u"password"]));
    EXPECT_FALSE(checkPasswordSync(QStringLiteral("autre"), admin[u"password"]));
}

TEST(DatabaseFile, StepOneHasTheListedStatements)
{
    // The version stored in a file counts the steps it has been through, so the number of steps
    // and schemaVersion() move together. A file past step one does not run it again, which is why
    // its statement count is pinned: a schema change needs a further step.
    ASSERT_EQ(migrationSteps().size(), 3u);
    EXPECT_EQ(migrationSteps()[0].size(), 42u);
    EXPECT_EQ(schemaVersion(), 3);
}

TEST(DatabaseFile, ReopeningRunsNoStepAndKeepsData)
{
    QTemporaryDir dir;
    std::atomic<int> asked = 0;
    {
        // The block closes the first connection before the file is opened a second time, so the
        // row is read back from the file and not from the state of an open connection.
        auto connection = openDatabaseFile(dir.path(), fixedPassword(&asked));
        AppDatabase(*connection, Session{}).execute(u"INSERT INTO unites (nom) VALUES ('kg')");
    }
    auto connection = openDatabaseFile(dir.path(), fixedPassword(&asked));
    AppDatabase db(*connection, Session{});
    // The password was asked for once, by the opening that created the file. The second one found
    // an account and left it alone, as the user count below confirms.
    EXPECT_EQ(asked.load(), 1);
    EXPECT_EQ(db.queryScalar(u"SELECT COUNT(*) FROM unites"), std::optional<QString>(QStringLiteral("1")));
    EXPECT_EQ(db.queryScalar(u"SELECT COUNT(*) FROM utilisateurs"), std::optional<QString>(QStringLiteral("1")));
}

// Every write is journalled beside the file and synced at commit, whatever
// SQLite's build defaults; a file another tool left in WAL mode comes back
// to the rollback journal, so database.db alone holds every commit.
TEST(DatabaseFile, WritesUseARollbackJournalSyncedAtCommit)
{
    QTemporaryDir dir;
    // The returned connection is dropped at once, so this line creates the file and closes it
    // again.
    openDatabaseFile(dir.path(), fixedPassword());
    const QString path = dir.filePath(QStringLiteral("database.db"));
    for (const bool leftInWal : {false, true}) {
        SCOPED_TRACE(leftInWal ? "file left in WAL mode" : "file of the program");
        if (leftInWal) {
            // Goes through SQLite directly, as another tool would. WAL mode is recorded in the
            // file itself, so it is still in force after this handle is closed and the next
            // opening has to undo it.
            sqlite3 *raw = nullptr;
            ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(raw, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(raw);
        }
        {
            // Closed at the end of this block, before the side files are looked for.
            auto connection = openDatabaseFile(dir.path(), fixedPassword());
            AppDatabase db(*connection, Session{});
            EXPECT_EQ(db.queryScalar(u"PRAGMA journal_mode"), std::optional<QString>(QStringLiteral("delete")));
            // 2 is SQLite's FULL: the data is synced to the disk at each commit.
            EXPECT_EQ(db.queryScalar(u"PRAGMA synchronous"), std::optional<QString>(QStringLiteral("2")));
            db.execute(u"INSERT INTO unites (nom) VALUES ('kg')");
        }
        EXPECT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
        // In "delete" mode the journal exists only while a write is under way; one left behind
        // would mean a transaction that did not finish.
        EXPECT_FALSE(QFile::exists(path + QStringLiteral("-journal")));
    }
}

// A write another program (a second window of it) has under way makes an
// opening and its statements wait for it rather than fail at once with
// "database is locked".
TEST(DatabaseFile, AnOpeningWaitsForAWriteUnderWayElsewhere)
{
    QTemporaryDir dir;
    openDatabaseFile(dir.path(), fixedPassword());
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(dir.filePath(QStringLiteral("database.db")).toUtf8().constData(), &other), SQLITE_OK);
    // With a rollback journal an exclusive transaction keeps out readers too, so even the first
    // read of the opening below has to wait for it.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; INSERT INTO unites (nom) VALUES ('kg')", nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Commits after 300 ms, while the main thread is already trying to open the file. The thread
    // uses the raw handle, so the handle may be closed only after the join.
    std::thread commit([other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    // The error is caught so that the join below is reached in any case: a std::thread destroyed
    // while still joinable ends the whole process.
    try {
        auto connection = openDatabaseFile(dir.path(), fixedPassword());
        AppDatabase db(*connection, Session{});
        // Seeing the row proves that the opening waited for the commit; it could not have read the
        // file before that.
        EXPECT_EQ(db.queryScalar(u"SELECT COUNT(*) FROM unites WHERE nom = 'kg'"), std::optional<QString>(QStringLiteral("1")));
    } catch (const DatabaseError &e) {
        ADD_FAILURE() << e.what();
    }
    commit.join();
    sqlite3_close(other);
}

TEST(DatabaseFile, NewerVersionIsRefusedAndUntouched)
{
    QTemporaryDir dir;
    {
        auto connection = openDatabaseFile(dir.path(), fixedPassword());
        // 7 is beyond the 3 steps the program knows, so the file looks as if a later version had
        // written it.
        AppDatabase(*connection, Session{}).execute(u"PRAGMA user_version = 7");
    }
    const QString path = dir.filePath(QStringLiteral("database.db"));
    // Readable by others: a newer program's file keeps even its mode.
    const QFile::Permissions permissionsBefore = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther;
    QFile::setPermissions(path, permissionsBefore);
    // Read once the connection is closed and the mode is set, so that a later difference can only
    // come from the refused opening.
    const QByteArray before = invtest::fileBytes(path);
    try {
        openDatabaseFile(dir.path(), fixedPassword());
        FAIL() << "expected DatabaseError";
    } catch (const DatabaseError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("version plus récente"))) << e.what();
        // The message is French text, while the key and detail let the interface build it in its
        // own language. The detail gives the file's version and then the program's: "7 / 3".
        EXPECT_EQ(e.messageKey(), QStringLiteral("base_err_version_recente"));
        EXPECT_EQ(e.messageDetail(), QStringLiteral("7 / ") + QString::number(schemaVersion()));
    }
    EXPECT_TRUE(QFile::permissions(path).testFlag(QFile::ReadOther));
    EXPECT_EQ(invtest::fileBytes(path), before);
}

TEST(DatabaseFile, ForeignFileFailsWithSqliteTextAndIsUntouched)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("database.db"));
    QByteArray junk;
    // 200 times 24 bytes makes 4800, well beyond the 100 bytes of a SQLite header, so the file is
    // judged by its content and not by being too short.
    for (int i = 0; i < 200; ++i)
        junk += "ceci n'est pas une base ";
    {
        // The block closes the file, which flushes it, before the opening reads it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(junk);
    }
    try {
        openDatabaseFile(dir.path(), fixedPassword());
        FAIL() << "expected DatabaseError";
    } catch (const DatabaseError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("not a database"))) << e.what();
    }
    EXPECT_EQ(invtest::fileBytes(path), junk);
}

TEST(DatabaseFile, CancelledPasswordCreatesNothing)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("neuf"));
    try {
        // An empty optional is how a source says that the user cancelled.
        openDatabaseFile(folder, [] { return std::optional<QString>(); });
        FAIL() << "expected DatabaseError";
    } catch (const DatabaseError &e) {
        // Shown in the interface language, from the translation table.
        EXPECT_EQ(e.messageKey(), QStringLiteral("init_admin_annule"));
        // A key missing from both languages would give the same text twice, so the difference
        // shows that it is translated.
        EXPECT_NE(trIn(u"ar", e.messageKey()), trIn(u"fr", e.messageKey()));
    }
    // Requires the password to be asked before the folder is made. Otherwise a cancelled first
    // start would leave an empty folder or a half-made database behind.
    EXPECT_FALSE(QDir(folder).exists());
}

// The worker is process-wide: each test points it at its own folder and
// closes the connection when done.
class DatabaseWorkerTest : public testing::Test
{
protected:
    void configure(AdminPasswordSource source)
    {
        // Only records the folder and the password source. The file is opened by the first job
        // that needs it, so a test can still expect its source not to have been called.
        configureDatabase({dir.path(), std::move(source)});
    }
    // The order matters: the close is requested, drain waits until the worker has finished what is
    // queued, and then the settings are emptied. dir is destroyed after this, so its folder is
    // removed once the file is closed.
    void TearDown() override
    {
        closeDatabase();
        DatabaseWorker::instance().drain();
        configureDatabase({});
    }
    QTemporaryDir dir;
};

TEST_F(DatabaseWorkerTest, FailedFirstOpeningThenSuccess)
{
    std::atomic<int> calls = 0;
    // The return type is spelled out because the two returns have different types, which the
    // compiler could not reconcile by itself.
    configure([&calls]() -> std::optional<QString> {
        if (++calls == 1)
            return std::nullopt; // the user cancels the first time
        return kAdminPassword;
    });
    const auto first = runSync([](AppDatabase &db) { return db.queryScalar(u"SELECT 1"); });
    ASSERT_FALSE(first.ok());
    EXPECT_EQ(first.failure().kind, DbFailure::Kind::Database);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("database.db"))));

    // A failed opening is not remembered: the next job tries again and asks again. That makes two
    // calls in all, checked below.
    const auto second = runSync([](AppDatabase &db) { return db.queryScalar(u"SELECT COUNT(*) FROM utilisateurs"); });
    ASSERT_TRUE(second.ok()) << second.errorText().toStdString();
    EXPECT_EQ(second.value(), std::optional<QString>(QStringLiteral("1")));
    EXPECT_EQ(calls.load(), 2);
}

TEST_F(DatabaseWorkerTest, CallersQueuedDuringAnOpeningShareItsFailure)
{
    // Holds the opening inside the password source until the test releases it, as an open dialog
    // would.
    std::latch release(1);
    std::atomic<int> calls = 0;
    configure([&]() -> std::optional<QString> {
        ++calls;
        release.wait();
        return std::nullopt;
    });
    // runSync blocks its caller, so each call gets a thread. The first to arrive starts the
    // opening and the others wait behind it.
    std::vector<std::future<DbOutcome<std::monostate>>> results;
    for (int i = 0; i < 3; ++i)
        results.push_back(std::async(std::launch::async, [] { return runSync([](AppDatabase &) {}); }));
    // From here on the opening is known to be under way. A caller that came after its failure
    // would start another one, as the test above shows, and the count would be 2.
    while (calls.load() == 0)
        QThread::msleep(5);
    QThread::msleep(50); // let the other callers queue behind the opening
    release.count_down();
    for (auto &r : results)
        EXPECT_FALSE(r.get().ok());
    EXPECT_EQ(calls.load(), 1);
}

TEST_F(DatabaseWorkerTest, JobsRunInOrderAndNeverInsideATransaction)
{
    configure(fixedPassword());
    // Opens the database beforehand, so that creating the file does not disturb the timing below.
    ASSERT_TRUE(runSync([](AppDatabase &) {}).ok());

    // A slow transaction issued first; a reader issued while it runs must see
    // all of it or none of it (here: all, since it was issued later).
    std::latch started(1);
    // Runs on its own thread because runSync would otherwise hold this one until the transaction
    // is over.
    auto writer = std::async(std::launch::async, [&] {
        return runSync([&](AppDatabase &db) {
            db.inTransaction([&](AppDatabase &tx) {
                tx.execute(u"INSERT INTO unites (nom) VALUES ('a')");
                // Signals with one of the two rows written and the transaction still open; the
                // pause then leaves the reader time to be queued. A read let in at this point
                // would count 1.
                started.count_down();
                QThread::msleep(100);
                tx.execute(u"INSERT INTO unites (nom) VALUES ('b')");
            });
        });
    });
    started.wait();
    const auto seen = runSync([](AppDatabase &db) { return db.queryScalar(u"SELECT COUNT(*) FROM unites"); });
    EXPECT_TRUE(writer.get().ok());
    ASSERT_TRUE(seen.ok());
    EXPECT_EQ(seen.value(), std::optional<QString>(QStringLiteral("2")));

    std::vector<int> order;
    // order needs no lock: the jobs run one after another on the worker's thread, and drain()
    // returns before this thread reads the list. i is captured by value since the loop has moved
    // on when the job runs.
    for (int i = 0; i < 20; ++i)
        DatabaseWorker::instance().enqueue([i, &order](Connection *, const DbFailure *) { order.push_back(i); });
    DatabaseWorker::instance().drain();
    ASSERT_EQ(order.size(), 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(order[size_t(i)], i);
}

TEST_F(DatabaseWorkerTest, ResultsReachTheInterfaceThreadUnlessTheContextIsGone)
{
    configure(fixedPassword());
    QObject alive;
    auto *closed = new QObject;
    std::optional<QString> received;
    bool closedCalled = false;
    Qt::HANDLE thread = nullptr;
    // The job runs on the worker and its answer is delivered through the event loop of this
    // thread. The lambda notes its thread so that the test can tell the two apart.
    dbCall(
        &alive, [](AppDatabase &db) { return db.queryScalar(u"SELECT 'ok'"); },
        [&](const DbOutcome<std::optional<QString>> &outcome) {
            received = outcome.ok() ? outcome.value() : std::nullopt;
            thread = QThread::currentThreadId();
        });
    dbCall(closed, [](AppDatabase &) {}, [&](const DbOutcome<std::monostate> &) { closedCalled = true; });
    // Deleted while its job may be queued, running or done. The answer has not been delivered in
    // any of these cases, because this thread has not yet processed events.
    delete closed;
    // drain() makes sure that the jobs are over and their answers posted; processEvents() then
    // delivers them. Without the second call received would still be empty.
    DatabaseWorker::instance().drain();
    QCoreApplication::processEvents();
    EXPECT_EQ(received, std::optional<QString>(QStringLiteral("ok")));
    EXPECT_EQ(thread, QThread::currentThreadId());
    EXPECT_FALSE(closedCalled);
}

TEST_F(DatabaseWorkerTest, CloseThenNextStatementOpensAgain)
{
    std::atomic<int> asked = 0;
    configure(fixedPassword(&asked));
    ASSERT_TRUE(runSync([](AppDatabase &db) { db.execute(u"INSERT INTO unites (nom) VALUES ('kg')"); }).ok());
    closeDatabase();
    // The file can be replaced while closed (as a restore does).
    const QString path = dir.filePath(QStringLiteral("database.db"));
    // Moving the file away shows which one is read next. A connection left open would still see
    // the 'kg' row, while a new opening creates another file with no units.
    ASSERT_TRUE(QFile::rename(path, path + QStringLiteral(".old")));
    const auto count = runSync([](AppDatabase &db) { return db.queryScalar(u"SELECT COUNT(*) FROM unites"); });
    ASSERT_TRUE(count.ok());
    EXPECT_EQ(count.value(), std::optional<QString>(QStringLiteral("0")));
    // Asked once for each file created.
    EXPECT_EQ(asked.load(), 2);
}

TEST_F(DatabaseWorkerTest, GuardUsesTheSessionOfTheCaller)
{
    configure(fixedPassword());
    // The session is handed over with the job, and the guard judges by it even though the worker's
    // connection is shared. The count below uses the default session and shows that nothing was
    // written.
    const auto refused = runSync([](AppDatabase &db) { db.execute(u"INSERT INTO unites (nom) VALUES ('x')"); },
                                 invtest::userSession({{QStringLiteral("unites"), true, false}}));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.failure().kind, DbFailure::Kind::AccessDenied);
    const auto count = runSync([](AppDatabase &db) { return db.queryScalar(u"SELECT COUNT(*) FROM unites"); });
    EXPECT_EQ(count.value(), std::optional<QString>(QStringLiteral("0")));
}

// A read that SQLite would run for minutes unless it is cut short.
constexpr auto kEndlessRead =
    u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 4000000000) SELECT COUNT(*) FROM c";

// A page's reads go with the page, however it goes: destroyed, or left (the
// navigation abandons the reads of everything inside the page it leaves).
TEST_F(DatabaseWorkerTest, AReadOfAClosedPageIsCutShortAndTheNextPageReadsAtOnce)
{
    configure(fixedPassword());
    ASSERT_TRUE(runSync([](AppDatabase &) {}).ok());
    for (const bool destroyed : {true, false}) {
        SCOPED_TRACE(destroyed ? "page destroyed" : "page left");
        auto *page = new QObject;
        // The reads belong to a child of the page, so both ways of leaving have to reach what lies
        // inside the page and not only the page object itself.
        auto *part = new QObject(page); // a piece of the page asks
        std::atomic<bool> started = false, queuedRan = false;
        std::atomic<int> slowCode = 0;
        bool closedAnswered = false;
        dbRead(
            part,
            [&](AppDatabase &db) {
                started = true;
                // Catches the error only to note its code and throws it on, so the failure takes
                // the same way as without this block.
                try {
                    return db.queryScalar(kEndlessRead);
                } catch (const DatabaseError &error) {
                    slowCode = error.sqliteCode();
                    throw;
                }
            },
            [&](const DbOutcome<std::optional<QString>> &) { closedAnswered = true; });
        // Waits behind the endless read and must be dropped without having started. Its answer
        // sets the same flag as the first one's, as neither may arrive.
        dbRead(part, [&](AppDatabase &) { queuedRan = true; },
               [&](const DbOutcome<std::monostate> &) { closedAnswered = true; });
        QObject next;
        std::optional<QString> seen;
        dbRead(&next, [](AppDatabase &db) { return db.queryScalar(u"SELECT 'ok'"); },
               [&](const DbOutcome<std::optional<QString>> &outcome) {
                   seen = outcome.ok() ? outcome.value() : std::nullopt;
               });
        // The read has to be running before the page goes. If it were still queued it would simply
        // be dropped, and slowCode would stay 0 instead of showing an interruption.
        while (!started)
            QThread::msleep(1);
        if (destroyed)
            delete page;
        else
            abandonReads(page);
        DatabaseWorker::instance().drain();
        QCoreApplication::processEvents();
        // The code SQLite gives a statement stopped from another thread, so the read ended by
        // being cut short and not by finishing.
        EXPECT_EQ(slowCode.load(), SQLITE_INTERRUPT);
        EXPECT_FALSE(queuedRan.load());
        EXPECT_FALSE(closedAnswered);
        EXPECT_EQ(seen, std::optional<QString>(QStringLiteral("ok")));
        // In the second pass the page lives until here, so its answers were held back by
        // abandonReads alone and not by the object's death.
        if (!destroyed)
            delete page;
    }
}

TEST_F(DatabaseWorkerTest, AWriteQueuedByAClosedPageStillCompletes)
{
    configure(fixedPassword());
    ASSERT_TRUE(runSync([](AppDatabase &) {}).ok());
    auto *page = new QObject;
    std::atomic<bool> started = false;
    // Keeps the worker busy so that the write below is still in the queue when the page goes,
    // which is the moment that could lose it.
    dbRead(
        page,
        [&](AppDatabase &db) {
            started = true;
            return db.queryScalar(kEndlessRead);
        },
        [](const DbOutcome<std::optional<QString>> &) {});
    // Issued with dbCall, not dbRead: leaving a page drops its reads, but a write the user has
    // asked for must still be carried out in full.
    dbCall(
        page,
        [](AppDatabase &db) {
            db.inTransaction([](AppDatabase &tx) {
                tx.execute(u"INSERT INTO unites (nom) VALUES ('a')");
                tx.execute(u"INSERT INTO unites (nom) VALUES ('b')");
            });
        },
        [](const DbOutcome<std::monostate> &) {});
    while (!started)
        QThread::msleep(1);
    abandonReads(page);
    delete page;
    // Queued behind the write, so its answer comes after both inserts. It also shows that the
    // endless read was cut short, or this call would wait for minutes.
    const auto count = runSync([](AppDatabase &db) { return db.queryScalar(u"SELECT COUNT(*) FROM unites"); });
    ASSERT_TRUE(count.ok()) << count.errorText().toStdString();
    EXPECT_EQ(count.value(), std::optional<QString>(QStringLiteral("2")));
}

TEST_F(DatabaseWorkerTest, ANewerReadOfTheSamePurposeReplacesTheOlder)
{
    configure(fixedPassword());
    ASSERT_TRUE(runSync([](AppDatabase &) {}).ok());
    QObject page;
    QStringList ran, answered;
    {
        // Holds the worker until the end of the block, so that the five reads gather in the queue.
        // Without it the old rows could be read before the newer request arrives.
        invtest::WorkerHold hold;
        for (const auto &[purpose, name] : {std::pair{"lignes", "old rows"}, std::pair{"lots", "lots"},
                                            std::pair{"lignes", "new rows"}, std::pair{"", "plain"},
                                            std::pair{"", "plain again"}}) {
            const QString label = QString::fromUtf8(name);
            dbRead(
                &page, QString::fromUtf8(purpose), [&ran, label](AppDatabase &) { ran.append(label); },
                [&answered, label](const DbOutcome<std::monostate> &) { answered.append(label); });
        }
    }
    DatabaseWorker::instance().drain();
    QCoreApplication::processEvents();
    // "new rows" stands after "lots": the newer read keeps its own place in the queue and does not
    // take over that of "old rows". The two reads without a purpose do not replace each other.
    const QStringList expected{QStringLiteral("lots"), QStringLiteral("new rows"), QStringLiteral("plain"),
                               QStringLiteral("plain again")};
    EXPECT_EQ(ran, expected);
    // The replaced read is dropped entirely; its callback gets no answer, not even a failure.
    EXPECT_EQ(answered, expected);
}

TEST_F(DatabaseWorkerTest, AReadMayNotWrite)
{
    configure(fixedPassword());
    ASSERT_TRUE(runSync([](AppDatabase &) {}).ok());
    QObject page;
    // Stays empty if no answer comes, so the check below tells a refused write from a lost
    // callback.
    std::optional<bool> ok;
    // The same insert is accepted through runSync in the tests above with the default session, so
    // the refusal comes from dbRead itself and not from missing rights.
    dbRead(&page, [](AppDatabase &db) { db.execute(u"INSERT INTO unites (nom) VALUES ('x')"); },
           [&](const DbOutcome<std::monostate> &outcome) { ok = outcome.ok(); });
    DatabaseWorker::instance().drain();
    QCoreApplication::processEvents();
    EXPECT_EQ(ok, std::optional<bool>(false));
    const auto count = runSync([](AppDatabase &db) { return db.queryScalar(u"SELECT COUNT(*) FROM unites"); });
    EXPECT_EQ(count.value(), std::optional<QString>(QStringLiteral("0")));
}

} // namespace

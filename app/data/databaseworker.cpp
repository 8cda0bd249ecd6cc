/*
 * Runs database work on one thread, which holds the shared connection. Callers put tasks in a
 * queue guarded by m_mutex; loop takes them in order and opens the connection when a job first
 * needs it. A read also carries a shared flag: once set, a waiting read is skipped and a running
 * one cut short. The table of pending reads has no lock, so startRead, finishRead and abandonReads
 * belong on one thread, the one m_relay lives on. shutdown lets the queue run out, then joins the
 * thread.
 */
#include "data/databaseworker.h"

#include "data/connection.h"
#include "data/database.h"

#include <sqlite3.h>

#include <atomic>

namespace inv {

namespace {

// The worker once instance() has made it.
std::atomic<DatabaseWorker *> g_started{nullptr};

// Opens the shared connection as configured: the data folder's file, and
// the administrator password source for a new one.
std::unique_ptr<Connection> openSharedConnection()
{
    const DatabaseSettings settings = databaseSettings();
    return openDatabaseFile(dataFolder(), settings.adminPassword);
}

// SQLite's progress handler during a read: cuts the running statement short
// once nobody waits for the read, unless a transaction is open.
struct ReadWatch
{
    const std::atomic<bool> *abandoned;
    sqlite3 *db;
};

// A nonzero result makes SQLite end the statement with SQLITE_INTERRUPT. sqlite3_get_autocommit
// gives 0 inside a transaction, so a statement there runs on even with the flag set.
int interruptAbandonedRead(void *data)
{
    const auto *watch = static_cast<const ReadWatch *>(data);
    return watch->abandoned->load(std::memory_order_relaxed) && sqlite3_get_autocommit(watch->db) ? 1 : 0;
}

// Virtual machine instructions between two looks at the flag: a few
// microseconds of work.
constexpr int kReadWatchInterval = 1000;

} // namespace

AppDatabase HeldConnection::database()
{
    // Opens on the first call and again after close. Other standard exceptions become
    // DatabaseError, so callers can catch the data layer's types alone.
    if (!m_slot) {
        try {
            m_slot = openSharedConnection();
        } catch (const DataLayerError &) {
            throw;
        } catch (const std::exception &e) {
            throw DatabaseError(QString::fromUtf8(e.what()));
        }
    }
    return AppDatabase(*m_slot, m_session);
}

void HeldConnection::close()
{
    m_slot.reset();
}

DatabaseWorker &DatabaseWorker::instance()
{
    static DatabaseWorker worker;
    return worker;
}

DatabaseWorker::DatabaseWorker() : m_relay(std::make_unique<QObject>())
{
    // Started in the body, when the members are already built: loop uses the mutex, the condition
    // and the queue at once.
    m_thread = std::thread([this] { loop(); });
    g_started = this;
}

void DatabaseWorker::shutdownIfStarted()
{
    // Reads g_started rather than calling instance, which would start a worker just to stop it.
    if (DatabaseWorker *worker = g_started.load())
        worker->shutdown();
}

DatabaseWorker::~DatabaseWorker()
{
    shutdown();
}

void DatabaseWorker::post(std::function<void()> task)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(Task{std::move(task), {}, {}});
    }
    m_wake.notify_one();
}

void DatabaseWorker::enqueue(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(Task{{}, std::move(job), {}});
    }
    m_wake.notify_one();
}

void DatabaseWorker::enqueueRead(ReadFlag abandoned, Job job)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(Task{{}, std::move(job), {}, std::move(abandoned)});
    }
    m_wake.notify_one();
}

ReadFlag DatabaseWorker::startRead(QObject *context, const QString &purpose)
{
    auto flag = std::make_shared<std::atomic<bool>>(false);
    if (!context)
        return flag;
    auto found = m_reads.find(context);
    if (found == m_reads.end()) {
        found = m_reads.insert(context, {});
        // Connected once per context, when its entry is made; the entry then stays, even with no
        // reads, until the object is destroyed. The lambda uses the pointer only as a key, since
        // the object is already going.
        QObject::connect(context, &QObject::destroyed, m_relay.get(), [this, context] {
            const auto reads = m_reads.take(context);
            for (const PendingRead &read : reads)
                read.flag->store(true);
        });
    }
    std::vector<PendingRead> &reads = found.value();
    // A new read replaces those of the same context and purpose, waiting or running; reads with an
    // empty purpose stay side by side.
    if (!purpose.isEmpty()) {
        std::erase_if(reads, [&purpose](const PendingRead &read) {
            if (read.purpose != purpose)
                return false;
            read.flag->store(true);
            return true;
        });
    }
    reads.push_back(PendingRead{purpose, flag});
    return flag;
}

void DatabaseWorker::finishRead(QObject *context, const ReadFlag &flag)
{
    const auto found = m_reads.find(context);
    if (found != m_reads.end())
        std::erase_if(found.value(), [&flag](const PendingRead &read) { return read.flag == flag; });
}

void DatabaseWorker::abandonReads(QObject *root)
{
    for (auto it = m_reads.begin(); it != m_reads.end(); ++it) {
        bool inside = false;
        for (QObject *object = it.key(); object && !inside; object = object->parent())
            inside = object == root;
        if (!inside)
            continue;
        for (const PendingRead &read : it.value())
            read.flag->store(true);
        // Only the list is emptied: removing the entry would make the next startRead connect to
        // destroyed a second time.
        it.value().clear();
    }
}

void DatabaseWorker::runRead(const ReadFlag &abandoned, const Job &job)
{
    sqlite3 *db = m_connection->handle();
    ReadWatch watch{abandoned.get(), db};
    sqlite3_progress_handler(db, kReadWatchInterval, &interruptAbandonedRead, &watch);
    {
        ReadJobScope scope(abandoned.get());
        job(m_connection.get(), nullptr);
    }
    // SQLite holds the address of watch, a local variable, so the handler is taken off before this
    // method returns. The handle is compared first because db must not be used once its connection
    // is no longer the one held.
    if (m_connection && m_connection->handle() == db)
        sqlite3_progress_handler(db, 0, nullptr, nullptr);
}

void DatabaseWorker::enqueueFileJob(FileJob job)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(Task{{}, {}, std::move(job)});
    }
    m_wake.notify_one();
}

void DatabaseWorker::closeDatabase()
{
    // Queued like other tasks: earlier work finishes first, and the next job that needs the
    // connection opens the file again.
    post([this] { m_connection.reset(); });
}

void DatabaseWorker::drain()
{
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    // The task refers to the local promise, which the wait keeps alive. Calling this on the worker
    // thread would make it wait for itself.
    post([&done] { done.set_value(); });
    finished.wait();
}

void DatabaseWorker::shutdown()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void DatabaseWorker::loop()
{
    for (;;) {
        Task task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty())
                break; // stopping, and nothing left to do
            task = std::move(m_queue.front());
            m_queue.pop_front();
        }
        if (task.abandoned && task.abandoned->load())
            continue; // nobody waits for this read any more
        if (task.run) {
            task.run();
            continue;
        }
        if (task.fileJob) {
            // A file job gets the holder of the connection itself, possibly empty, so it can close
            // or replace the connection.
            task.fileJob(m_connection);
            continue;
        }
        if (!m_connection) {
            try {
                m_connection = openSharedConnection();
            } catch (const DataLayerError &e) {
                // The jobs queued while this opening ran share its failure,
                // up to the first job on the file (which may replace it);
                // nothing is held, so the next job opens again.
                const auto *database = dynamic_cast<const DatabaseError *>(&e);
                const DbFailure failure =
                    database ? DbFailure::of(*database) : DbFailure::of(DbFailure::Kind::Database, e);
                std::deque<Task> waiting;
                {
                    // The lock is held for the swap alone, so the jobs called below can queue new
                    // work without a deadlock.
                    std::lock_guard lock(m_mutex);
                    waiting.swap(m_queue);
                }
                task.job(nullptr, &failure);
                // With jobs A and B, a file job F and a job C, A and B get the failure while F and
                // C stay for the main loop. Posted tasks need no connection and simply run.
                while (!waiting.empty() && !waiting.front().fileJob) {
                    Task next = std::move(waiting.front());
                    waiting.pop_front();
                    if (next.job)
                        next.job(nullptr, &failure);
                    else
                        next.run();
                }
                if (!waiting.empty()) {
                    std::lock_guard lock(m_mutex);
                    // What arrived meanwhile goes behind the tasks left over, which keeps the
                    // order of arrival.
                    waiting.insert(waiting.end(), std::make_move_iterator(m_queue.begin()),
                                   std::make_move_iterator(m_queue.end()));
                    m_queue.swap(waiting);
                }
                continue;
            } catch (const std::exception &e) {
                // Here only this job gets the failure; the queued ones stay, and the next job
                // tries the opening again.
                const DbFailure failure{DbFailure::Kind::Database, QString::fromUtf8(e.what()), {}, QString()};
                task.job(nullptr, &failure);
                continue;
            }
        }
        if (task.abandoned)
            runRead(task.abandoned, task.job);
        else
            task.job(m_connection.get(), nullptr);
    }
    // Closed on the thread that used it: opened with SQLITE_OPEN_NOMUTEX, the connection has no
    // lock of its own.
    m_connection.reset();
}

void abandonReads(QObject *page)
{
    DatabaseWorker::instance().abandonReads(page);
}

void closeDatabase()
{
    DatabaseWorker::instance().closeDatabase();
}

} // namespace inv

#include "data/databaseworker.h"

#include "data/connection.h"
#include "data/database.h"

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

} // namespace

AppDatabase HeldConnection::database()
{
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
    m_thread = std::thread([this] { loop(); });
    g_started = this;
}

void DatabaseWorker::shutdownIfStarted()
{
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
    post([this] { m_connection.reset(); });
}

void DatabaseWorker::drain()
{
    std::promise<void> done;
    std::future<void> finished = done.get_future();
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
        if (task.run) {
            task.run();
            continue;
        }
        if (task.fileJob) {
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
                    std::lock_guard lock(m_mutex);
                    waiting.swap(m_queue);
                }
                task.job(nullptr, &failure);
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
                    waiting.insert(waiting.end(), std::make_move_iterator(m_queue.begin()),
                                   std::make_move_iterator(m_queue.end()));
                    m_queue.swap(waiting);
                }
                continue;
            } catch (const std::exception &e) {
                const DbFailure failure{DbFailure::Kind::Database, QString::fromUtf8(e.what()), {}, QString()};
                task.job(nullptr, &failure);
                continue;
            }
        }
        task.job(m_connection.get(), nullptr);
    }
    m_connection.reset();
}

void closeDatabase()
{
    DatabaseWorker::instance().closeDatabase();
}

} // namespace inv

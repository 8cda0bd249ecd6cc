#include "data/databaseworker.h"

#include "data/connection.h"
#include "data/database.h"

namespace inv {

DatabaseWorker &DatabaseWorker::instance()
{
    static DatabaseWorker worker;
    return worker;
}

DatabaseWorker::DatabaseWorker() : m_relay(std::make_unique<QObject>())
{
    m_thread = std::thread([this] { loop(); });
}

DatabaseWorker::~DatabaseWorker()
{
    shutdown();
}

void DatabaseWorker::post(std::function<void()> task)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(Task{std::move(task), {}});
    }
    m_wake.notify_one();
}

void DatabaseWorker::enqueue(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(Task{{}, std::move(job)});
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
        if (!m_connection) {
            try {
                const DatabaseSettings settings = databaseSettings();
                m_connection = openDatabaseFile(dataFolder(), settings.adminPassword);
            } catch (const DataLayerError &e) {
                // The jobs queued while this opening ran share its failure;
                // nothing is held, so the next job opens again.
                const DbFailure failure = DbFailure::of(DbFailure::Kind::Database, e);
                std::deque<Task> waiting;
                {
                    std::lock_guard lock(m_mutex);
                    waiting.swap(m_queue);
                }
                task.job(nullptr, &failure);
                while (!waiting.empty()) {
                    Task next = std::move(waiting.front());
                    waiting.pop_front();
                    if (next.job)
                        next.job(nullptr, &failure);
                    else
                        next.run();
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

#pragma once

// The one thread that owns the shared SQLite connection. Jobs run one at a
// time in the order they were issued; a transaction is one job, so nothing
// interleaves with it. The connection is opened by the first job that needs
// it (jobs queued during that opening share its outcome) and closed by
// closeDatabase(). Results come back on the interface thread, tied to a
// context object: a result whose context has been destroyed is dropped.
//
// submit/dbCall/closeDatabase: interface thread. runSync: any thread but the
// worker's own (tests and tools only; the interface never waits).

#include "core/session.h"
#include "core/translations.h"
#include "data/appdatabase.h"
#include "data/errors.h"

#include <QObject>
#include <QPointer>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <variant>

namespace inv {

class Connection;

// Why a database job did not produce its value.
struct DbFailure
{
    enum class Kind { Database, AccessDenied, Refused, Other };
    Kind kind = Kind::Other;
    QString message;      // error text (DatabaseError, AccessDenied, other)
    ActionResult refusal; // for Refused
    QString messageKey;   // translation key of a message of the program's own

    static DbFailure of(Kind kind, const DataLayerError &error)
    {
        return DbFailure{kind, error.message(), {}, error.messageKey()};
    }
};

// Value or failure of a job, delivered on the interface thread.
template<class T>
class DbOutcome
{
public:
    DbOutcome(T value) : m_data(std::move(value)) {}
    DbOutcome(DbFailure failure) : m_data(std::move(failure)) {}

    bool ok() const { return std::holds_alternative<T>(m_data); }
    const T &value() const { return std::get<T>(m_data); }
    T &value() { return std::get<T>(m_data); }
    const DbFailure &failure() const { return std::get<DbFailure>(m_data); }
    // The error text to show after "erreur_db", in the interface language
    // when the program wrote it.
    QString errorText() const
    {
        if (ok())
            return QString();
        const DbFailure &f = failure();
        return f.messageKey.isEmpty() ? f.message : inv::tr(f.messageKey);
    }

private:
    std::variant<T, DbFailure> m_data;
};

class DatabaseWorker
{
public:
    // A job receives the open connection, or none with the opening's failure.
    using Job = std::function<void(Connection *connection, const DbFailure *openFailure)>;

    static DatabaseWorker &instance();
    ~DatabaseWorker();

    // Queues a job that needs the connection.
    void enqueue(Job job);
    // Forgets the held connection and closes it, after the jobs queued before.
    void closeDatabase();
    // Waits for every queued job to finish (tests).
    void drain();
    // Stops the thread after the queued jobs (end of the process).
    void shutdown();

    // Relay object living on the interface thread; results are posted to it.
    QObject *relay() const { return m_relay.get(); }

private:
    DatabaseWorker();
    void loop();
    void post(std::function<void()> task);

    struct Task
    {
        std::function<void()> run;
        Job job; // set for jobs that need the connection
    };

    std::unique_ptr<QObject> m_relay;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Task> m_queue;
    bool m_stopping = false;
    std::unique_ptr<Connection> m_connection; // worker thread only
    std::thread m_thread;
};

namespace detail {

template<class T>
using JobValue = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

// Runs `work` on an AppDatabase and turns what it raises into a failure.
template<class F>
auto runJob(Connection *connection, const DbFailure *openFailure, const Session &session, F &work)
    -> DbOutcome<JobValue<std::invoke_result_t<F, AppDatabase &>>>
{
    using R = std::invoke_result_t<F, AppDatabase &>;
    if (openFailure)
        return *openFailure;
    try {
        AppDatabase db(*connection, session);
        if constexpr (std::is_void_v<R>) {
            work(db);
            return std::monostate{};
        } else {
            return work(db);
        }
    } catch (const AccessDenied &e) {
        return DbFailure::of(DbFailure::Kind::AccessDenied, e);
    } catch (const DatabaseError &e) {
        return DbFailure::of(DbFailure::Kind::Database, e);
    } catch (const ActionRefused &e) {
        return DbFailure{DbFailure::Kind::Refused, QString(), e.result(), QString()};
    } catch (const std::exception &e) {
        return DbFailure{DbFailure::Kind::Other, QString::fromUtf8(e.what()), {}, QString()};
    } catch (...) {
        return DbFailure{DbFailure::Kind::Other, QStringLiteral("?"), {}, QString()};
    }
}

} // namespace detail

// Runs `work(AppDatabase&)` on the database worker with the session in force
// now, then calls `done(DbOutcome)` on the interface thread unless `context`
// has been destroyed meanwhile.
template<class F, class Done>
void dbCall(QObject *context, F work, Done done)
{
    const Session session = currentSession();
    QPointer<QObject> guard(context);
    DatabaseWorker &worker = DatabaseWorker::instance();
    QObject *relay = worker.relay();
    worker.enqueue([session, work = std::move(work), done = std::move(done), guard,
                    relay](Connection *connection, const DbFailure *openFailure) mutable {
        auto outcome = detail::runJob(connection, openFailure, session, work);
        QMetaObject::invokeMethod(
            relay,
            [guard, done = std::move(done), outcome = std::move(outcome)]() mutable {
                if (guard)
                    done(outcome);
            },
            Qt::QueuedConnection);
    });
}

// Runs `work` on the worker and waits for its outcome (tests and tools).
template<class F>
auto runSync(F work, const Session &session = Session{})
    -> DbOutcome<detail::JobValue<std::invoke_result_t<F, AppDatabase &>>>
{
    using Outcome = DbOutcome<detail::JobValue<std::invoke_result_t<F, AppDatabase &>>>;
    auto promise = std::make_shared<std::promise<Outcome>>();
    std::future<Outcome> future = promise->get_future();
    DatabaseWorker::instance().enqueue(
        [promise, session, work = std::move(work)](Connection *connection,
                                                   const DbFailure *openFailure) mutable {
            promise->set_value(detail::runJob(connection, openFailure, session, work));
        });
    return future.get();
}

// Forgets and closes the shared connection (logout, restore).
void closeDatabase();

} // namespace inv

#pragma once

// The one thread that owns the shared SQLite connection. Jobs run one at a
// time in the order they were issued; a transaction is one job, so nothing
// interleaves with it. The connection is opened by the first job that needs
// it (jobs queued during that opening share its outcome) and closed by
// closeDatabase(). Results come back on the interface thread, tied to a
// context object: a result whose context has been destroyed is dropped.
//
// Jobs on the database file itself (backup checks, restore) run in the same
// queue and receive the held connection, which they may open or close.
//
// A read issued for a page (dbRead) is work the page waits for, and only it:
// when the page goes (destroyed, or abandoned by the navigation) or asks
// again for the same thing, the read is dropped before it runs, and a read
// already running is cut short (SQLite's progress handler interrupts its
// statement; long loops call throwIfAbandoned). A read may not write.
// Writes and transactions issued by dbCall always run to their end.
//
// submit/dbCall/fileCall/closeDatabase: interface thread. runSync/
// runFileSync: any thread but the worker's own (tests and tools only; the
// interface never waits).

#include "core/formatting.h"
#include "core/session.h"
#include "core/threadannotations.h"
#include "core/translations.h"
#include "data/appdatabase.h"
#include "data/errors.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <atomic>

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
    int sqliteCode = 0;   // extended result code of a failure reported by SQLite
    QString messageDetail = {}; // what follows messageKey's text

    static DbFailure of(Kind kind, const DataLayerError &error)
    {
        return DbFailure{kind, error.message(), {}, error.messageKey(), 0, error.messageDetail()};
    }
    static DbFailure of(const DatabaseError &error)
    {
        return DbFailure{Kind::Database, error.message(), {}, error.messageKey(), error.sqliteCode(),
                         error.messageDetail()};
    }

    // The text to show after "erreur_db": a message of the program's own in
    // the interface language, a common failure of SQLite under its own
    // translated text with SQLite's text as the detail, any other failure's
    // own text.
    QString text() const
    {
        if (!messageKey.isEmpty())
            return inv::tr(messageKey) + isolateText(messageDetail);
        const QString key = kind == Kind::Database ? sqliteFailureKey(sqliteCode) : QString();
        return key.isEmpty() ? message : inv::tr(key) + databaseFailureDetail(message);
    }
    // The failure as the outcome of a write action: a refusal its own
    // result, the write guard "acces_refuse", a common failure of SQLite its
    // own key with SQLite's text as the detail, anything else "err_db" with
    // the error's own text (translated when the program wrote it) as the
    // detail.
    ActionResult actionResult() const
    {
        switch (kind) {
        case Kind::Refused:
            return refusal;
        case Kind::AccessDenied:
            return ActionResult::failure(QStringLiteral("acces_refuse"));
        case Kind::Database:
            if (messageKey.isEmpty() && !sqliteFailureKey(sqliteCode).isEmpty())
                return databaseFailureResult(DatabaseError(message, sqliteCode));
            break;
        case Kind::Other:
            break;
        }
        return ActionResult::failure(QStringLiteral("err_db"), databaseFailureDetail(text()));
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
        return ok() ? QString() : failure().text();
    }

private:
    std::variant<T, DbFailure> m_data;
};

// The outcome of a write job as the page shows it: the job's own result, or
// its failure as DbFailure::actionResult gives it. resultMessage (errors.h)
// is what the user reads of it.
inline ActionResult actionResultOf(const DbOutcome<ActionResult> &outcome)
{
    return outcome.ok() ? outcome.value() : outcome.failure().actionResult();
}

// The shared connection as the worker holds it, handed to the jobs that work
// on the database file itself: they may open it as the first statement
// would, run statements on it, or close it so that the file can be moved or
// replaced. Worker thread only, for the length of one job.
class HeldConnection
{
public:
    HeldConnection(std::unique_ptr<Connection> &slot, Session session)
        : m_slot(slot), m_session(std::move(session))
    {
    }

    // A runner on the connection with the job's session, opening the file
    // first when it is not open. Throws DatabaseError.
    AppDatabase database();
    // Closes the connection (nothing when it is not open); the next
    // statement opens the file again.
    void close();
    bool isOpen() const { return m_slot != nullptr; }
    // The session in force when the job was issued.
    const Session &session() const { return m_session; }

private:
    std::unique_ptr<Connection> &m_slot;
    Session m_session;
};

// Set on the interface thread when nobody waits for a read any more; read on
// the worker.
using ReadFlag = std::shared_ptr<std::atomic<bool>>;

class DatabaseWorker
{
public:
    // A job receives the open connection, or none with the opening's failure.
    using Job = std::function<void(Connection *connection, const DbFailure *openFailure)>;
    // A job on the file: receives the held connection, open or not.
    using FileJob = std::function<void(std::unique_ptr<Connection> &held)>;

    static DatabaseWorker &instance();
    ~DatabaseWorker();

    // Queues a job that needs the connection.
    void enqueue(Job job);
    // Queues a read: dropped when `abandoned` is set before it runs, its
    // statements interrupted when it is set while it runs (outside a
    // transaction), and refused if it writes.
    void enqueueRead(ReadFlag abandoned, Job job);
    // Queues a job on the database file, in turn with the others.
    void enqueueFileJob(FileJob job);
    // Forgets the held connection and closes it, after the jobs queued before.
    void closeDatabase();
    // Waits for every queued job to finish (tests).
    void drain();
    // Stops the thread after the queued jobs (end of the process).
    void shutdown();
    // shutdown() of the worker if it has been started; a process that never
    // issued a statement has no thread to stop (and starts none).
    static void shutdownIfStarted();

    // Relay object living on the interface thread; results are posted to it.
    QObject *relay() const { return m_relay.get(); }

    // Interface thread. A new read of `context`: with a `purpose`, the
    // context's earlier reads of the same purpose are abandoned.
    ReadFlag startRead(QObject *context, const QString &purpose);
    // The read has answered (or failed): it is no longer abandoned with its
    // context.
    void finishRead(QObject *context, const ReadFlag &flag);
    // Abandons every read of `root` and of the objects inside it.
    void abandonReads(QObject *root);

private:
    DatabaseWorker();
    void loop();
    void post(std::function<void()> task);
    void runRead(const ReadFlag &abandoned, const Job &job);

    struct Task
    {
        std::function<void()> run;
        Job job;         // set for jobs that need the connection
        FileJob fileJob; // set for jobs on the file
        ReadFlag abandoned = {}; // set for reads
    };
    struct PendingRead
    {
        QString purpose;
        ReadFlag flag;
    };

    std::unique_ptr<QObject> m_relay;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Task> m_queue;
    bool m_stopping = false;
    std::unique_ptr<Connection> m_connection; // worker thread only
    QHash<QObject *, std::vector<PendingRead>> m_reads; // interface thread only
    std::thread m_thread;
};

namespace detail {

template<class T>
using JobValue = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

// Calls `work()` and turns what it raises into a failure.
template<class F>
auto capture(F &&work) -> DbOutcome<JobValue<std::invoke_result_t<F>>>
{
    using R = std::invoke_result_t<F>;
    try {
        if constexpr (std::is_void_v<R>) {
            work();
            return std::monostate{};
        } else {
            return work();
        }
    } catch (const AccessDenied &e) {
        return DbFailure::of(DbFailure::Kind::AccessDenied, e);
    } catch (const DatabaseError &e) {
        return DbFailure::of(e);
    } catch (const ActionRefused &e) {
        return DbFailure{DbFailure::Kind::Refused, QString(), e.result(), QString()};
    } catch (const std::exception &e) {
        return DbFailure{DbFailure::Kind::Other, QString::fromUtf8(e.what()), {}, QString()};
    } catch (...) {
        return DbFailure{DbFailure::Kind::Other, QStringLiteral("?"), {}, QString()};
    }
}

// Runs `work` on an AppDatabase and turns what it raises into a failure.
template<class F>
auto runJob(Connection *connection, const DbFailure *openFailure, const Session &session, F &work)
    -> DbOutcome<JobValue<std::invoke_result_t<F, AppDatabase &>>>
{
    if (openFailure)
        return *openFailure;
    return capture([&]() -> decltype(auto) {
        AppDatabase db(*connection, session);
        return work(db);
    });
}

// Runs `work` on the held connection and turns what it raises into a failure.
template<class F>
auto runFileJob(std::unique_ptr<Connection> &slot, const Session &session, F &work)
    -> DbOutcome<JobValue<std::invoke_result_t<F, HeldConnection &>>>
{
    return capture([&]() -> decltype(auto) {
        HeldConnection held(slot, session);
        return work(held);
    });
}

// Where a job issued from the interface thread answers: the session in
// force when it was issued, and the object its answer is tied to.
struct Reply
{
    Session session;
    QPointer<QObject> guard;
    QObject *relay;
};

inline Reply replyTo(QObject *context)
{
    return Reply{currentSession(), context, DatabaseWorker::instance().relay()};
}

// Hands `outcome` to `done` on the interface thread unless the reply's
// object has been destroyed meanwhile.
template<class Outcome, class Done>
void deliver(const Reply &reply, Done done, Outcome outcome)
{
    invokeHandedOver(reply.relay, [guard = reply.guard, done = std::move(done), outcome = std::move(outcome)]() mutable {
        if (guard)
            done(outcome);
    });
}

// Hands a read's outcome to `done` on the interface thread unless the read
// was abandoned or its object destroyed meanwhile.
template<class Outcome, class Done>
void deliverRead(const Reply &reply, ReadFlag abandoned, Done done, Outcome outcome)
{
    invokeHandedOver(reply.relay, [guard = reply.guard, abandoned = std::move(abandoned), done = std::move(done),
                                   outcome = std::move(outcome)]() mutable {
        if (abandoned->load() || !guard)
            return;
        DatabaseWorker::instance().finishRead(guard, abandoned);
        done(outcome);
    });
}

} // namespace detail

// Runs the read `work(AppDatabase&)` for `context` (a page or a piece of
// it) on the database worker, then `done(DbOutcome)` on the interface
// thread. The read is dropped, or cut short while it runs, once nobody
// waits for it: `context` destroyed, abandoned (abandonReads), or a newer
// read of the same `purpose` issued for it (an empty purpose is never
// superseded). `work` may not write.
template<class F, class Done>
void dbRead(QObject *context, const QString &purpose, F work, Done done)
{
    DatabaseWorker &worker = DatabaseWorker::instance();
    ReadFlag abandoned = worker.startRead(context, purpose);
    worker.enqueueRead(abandoned, [reply = detail::replyTo(context), abandoned, work = std::move(work),
                                   done = std::move(done)](Connection *connection,
                                                           const DbFailure *openFailure) mutable {
        auto outcome = detail::runJob(connection, openFailure, reply.session, work);
        detail::deliverRead(reply, std::move(abandoned), std::move(done), std::move(outcome));
    });
}

template<class F, class Done>
void dbRead(QObject *context, F work, Done done)
{
    dbRead(context, QString(), std::move(work), std::move(done));
}

// Drops the reads of `page` and of everything inside it (a page left).
// Interface thread.
void abandonReads(QObject *page);

// Runs `work(AppDatabase&)` on the database worker with the session in force
// now, then calls `done(DbOutcome)` on the interface thread unless `context`
// has been destroyed meanwhile.
template<class F, class Done>
void dbCall(QObject *context, F work, Done done)
{
    DatabaseWorker::instance().enqueue(
        [reply = detail::replyTo(context), work = std::move(work),
         done = std::move(done)](Connection *connection, const DbFailure *openFailure) mutable {
            detail::deliver(reply, std::move(done), detail::runJob(connection, openFailure, reply.session, work));
        });
}

// Runs `work(HeldConnection&)` on the database worker, in turn with the
// statement jobs, with the session in force now; then `done(DbOutcome)` on
// the interface thread unless `context` has been destroyed meanwhile.
template<class F, class Done>
void fileCall(QObject *context, F work, Done done)
{
    DatabaseWorker::instance().enqueueFileJob(
        [reply = detail::replyTo(context), work = std::move(work),
         done = std::move(done)](std::unique_ptr<Connection> &slot) mutable {
            detail::deliver(reply, std::move(done), detail::runFileJob(slot, reply.session, work));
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

// Runs `work(HeldConnection&)` on the worker and waits for its outcome
// (tests and tools).
template<class F>
auto runFileSync(F work, const Session &session = Session{})
    -> DbOutcome<detail::JobValue<std::invoke_result_t<F, HeldConnection &>>>
{
    using Outcome = DbOutcome<detail::JobValue<std::invoke_result_t<F, HeldConnection &>>>;
    auto promise = std::make_shared<std::promise<Outcome>>();
    std::future<Outcome> future = promise->get_future();
    DatabaseWorker::instance().enqueueFileJob(
        [promise, session, work = std::move(work)](std::unique_ptr<Connection> &slot) mutable {
            promise->set_value(detail::runFileJob(slot, session, work));
        });
    return future.get();
}

// Forgets and closes the shared connection (logout, restore).
void closeDatabase();

} // namespace inv

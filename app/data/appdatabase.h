#pragma once

// The statement runner every feature uses: named parameters, the write
// guard, rows as text, transactions. An AppDatabase is bound to one open
// connection and to the session in force when its job was issued; it runs
// on the thread that owns the connection (the database worker in the
// application, the test's own thread in unit tests).

#include "core/session.h"
#include "data/errors.h"
#include "data/writeguard.h"
#include "data/sqlrows.h"

#include <QString>
#include <QStringView>

#include <atomic>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

struct sqlite3_stmt;

namespace inv {

class Connection;

// A statement with its named parameters replaced by "?" and their values in
// order of appearance.
struct BoundStatement
{
    QString sql;
    QVariantList values;
};

// Replaces every :name outside quoted text, [bracketed] names and comments
// by "?" (where SQLite reads a parameter); throws DatabaseError
// "Paramètre manquant : :name" when the map lacks a name.
BoundStatement bindNamedParameters(QStringView sql, const SqlParams &params);

enum class StatementKind { Query, Insert, Update, Other };

// The text form of a column of the current row: NULL gives none, a real its
// shortest text that reads back ("3.0"), an integer its digits.
std::optional<QString> columnText(sqlite3_stmt *stmt, int column);

// Marks the job running on this thread as a read for as long as it lives:
// its statements may not write (a writing statement throws DatabaseError
// before it runs), and `abandoned`, once set, tells throwIfAbandoned that
// nobody waits for the read any more. The database worker sets it around
// the reads it runs.
class ReadJobScope
{
public:
    explicit ReadJobScope(const std::atomic<bool> *abandoned);
    ~ReadJobScope();
    ReadJobScope(const ReadJobScope &) = delete;
    ReadJobScope &operator=(const ReadJobScope &) = delete;

private:
    const std::atomic<bool> *m_previous;
};

// Throws DatabaseError (SQLITE_INTERRUPT) when the read running on this
// thread has been abandoned: long computations of a read call it now and
// then, as SQLite's statements are cut short on their own.
void throwIfAbandoned();

// Classification by the statement's first keyword, comments skipped; a
// WITH clause classes as the statement it introduces.
StatementKind classifyStatement(QStringView sql);

class AppDatabase
{
public:
    AppDatabase(Connection &connection, Session session)
        : m_connection(connection), m_session(std::move(session))
    {
    }

    QueryResult execute(QStringView sql, const SqlParams &params = {});
    // Every row as text; `spareColumns` leaves room in each row for values
    // the caller appends afterwards.
    TextRows queryAll(QStringView sql, const SqlParams &params = {}, int spareColumns = 0);
    std::optional<TextRow> queryOne(QStringView sql, const SqlParams &params = {});
    std::optional<QString> queryScalar(QStringView sql, const SqlParams &params = {});

    // Whether any row of `table` has `column` = id.
    bool exists(QStringView table, QStringView column, qint64 id);
    // Whether another row (id excluded) has `column` equal to `value`,
    // ignoring letter case; `extraCondition` follows the WHERE clause.
    bool isDuplicate(QStringView table, QStringView column, const QString &value, qint64 id = 0,
                     QStringView extraCondition = {}, const SqlParams &extraParams = {});

    // Runs `action` (taking AppDatabase&) between BEGIN IMMEDIATE and COMMIT;
    // anything it raises rolls everything back and passes on.
    template<class F>
    auto inTransaction(F &&action) -> std::invoke_result_t<F, AppDatabase &>;

    // Runs a query and hands its statement, positioned on each row in turn,
    // to `onRow` (readers that walk many rows without converting them).
    // Throws DatabaseError for a statement that is not a query.
    void forEachStatementRow(QStringView sql, const SqlParams &params,
                             const std::function<void(sqlite3_stmt *)> &onRow);

    bool inTransaction() const { return m_inTransaction; }
    const Session &session() const { return m_session; }
    Connection &connection() const { return m_connection; }

private:
    void begin();
    void commit();
    void rollback() noexcept;

    template<class Sink>
    void run(QStringView sql, const SqlParams &params, StatementKind &kind, Sink &&sink);

    Connection &m_connection;
    Session m_session; // the rights in force when the job was issued
    bool m_inTransaction = false;
};

template<class F>
auto AppDatabase::inTransaction(F &&action) -> std::invoke_result_t<F, AppDatabase &>
{
    if (m_inTransaction)
        throw DatabaseError(QStringLiteral("Transaction déjà ouverte"));
    begin();
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<F, AppDatabase &>>) {
            std::forward<F>(action)(*this);
            commit();
        } else {
            auto result = std::forward<F>(action)(*this);
            commit();
            return result;
        }
    } catch (...) {
        rollback();
        throw;
    }
}

// Maps the outcome of a write action to an ActionResult: completion gives
// okKey, AccessDenied "acces_refuse", DatabaseError "err_db" (a common
// failure of SQLite its own key, SQLite's text as the detail), a refusal its
// own result; anything else passes on.
template<class F>
ActionResult runAction(const QString &okKey, F &&action)
{
    try {
        using R = std::invoke_result_t<F>;
        if constexpr (std::is_void_v<R>) {
            std::forward<F>(action)();
            return ActionResult::success(okKey);
        } else {
            // An action may hand back a value (a new voucher's id, a count).
            return ActionResult::success(okKey, std::optional<qint64>(std::forward<F>(action)()));
        }
    } catch (const AccessDenied &) {
        return ActionResult::failure(QStringLiteral("acces_refuse"));
    } catch (const DatabaseError &error) {
        return databaseFailureResult(error);
    } catch (const ActionRefused &refusal) {
        return refusal.result();
    }
}

} // namespace inv

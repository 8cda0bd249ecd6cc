#pragma once

// One open SQLite connection with its cache of prepared statements. Owned
// and used by a single thread (the database worker, or a test's own thread).

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace inv {

class Connection;
class DatabaseError;

// A prepared statement lent for one run. When the lease ends the statement
// is reset with its bindings cleared and goes back to the cache (or, for a
// statement prepared apart, is finalized). Empty for a text with nothing to
// run (only white space or a comment).
class StatementLease
{
public:
    StatementLease() = default;
    ~StatementLease();
    StatementLease(StatementLease &&other) noexcept;
    StatementLease &operator=(StatementLease &&other) noexcept;
    StatementLease(const StatementLease &) = delete;
    StatementLease &operator=(const StatementLease &) = delete;

    sqlite3_stmt *get() const { return m_stmt; }
    explicit operator bool() const { return m_stmt != nullptr; }

private:
    friend class Connection;
    StatementLease(Connection *connection, sqlite3_stmt *stmt, bool cached)
        : m_connection(connection), m_stmt(stmt), m_cached(cached)
    {
    }
    void release() noexcept;

    Connection *m_connection = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    bool m_cached = false;
};

class Connection
{
public:
    // Opens (creating when allowed) the file with a rollback journal
    // (journal_mode DELETE) and synchronous FULL; throws DatabaseError.
    static std::unique_ptr<Connection> open(const QString &path, bool create = true);
    // Opens an existing file for reading only (checks of a file that must
    // not change); throws DatabaseError.
    static std::unique_ptr<Connection> openReadOnly(const QString &path);
    // Opens an existing file read-write, as the program opens its database,
    // but refusing every change (query_only). SQLite passes over parts of
    // the schema it cannot use (a CHECK naming an unknown column) in a file
    // opened read-only, and refuses them in one opened read-write: the
    // check of a file about to become the database opens it this way.
    // Throws DatabaseError.
    static std::unique_ptr<Connection> openQueryOnly(const QString &path);
    ~Connection();

    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    sqlite3 *handle() const { return m_db; }
    const QString &path() const { return m_path; }

    // The prepared statement for `sql`, from the cache when it was prepared
    // before, lent until the lease ends. A statement still being run (a
    // reader's rows being walked while its callback runs other statements)
    // is never finalized by the cache; asking for the same text again while
    // it runs gives a statement prepared apart. Throws DatabaseError.
    StatementLease lease(const QString &sql);

    // Statements kept prepared. When the cache is full, the statements not
    // in use are finalized before a new one is kept.
    static constexpr qsizetype kStatementCacheCapacity = 256;
    qsizetype cachedStatementCount() const { return m_statements.size(); }

    // SQLite's text of the last failure, with its code.
    QString lastError() const;
    [[noreturn]] void raise() const;

private:
    friend class StatementLease;
    Connection(sqlite3 *db, QString path) : m_db(db), m_path(std::move(path)) {}
    static std::unique_ptr<Connection> openWith(const QString &path, int flags);
    void giveBack(sqlite3_stmt *stmt) noexcept { m_inUse.remove(stmt); }
    void evictIdleStatements();

    sqlite3 *m_db = nullptr;
    QString m_path;
    QHash<QString, sqlite3_stmt *> m_statements;
    QSet<sqlite3_stmt *> m_inUse; // cached statements currently lent
};

// Whether SQLite refused a file as not a database or as damaged
// (SQLITE_NOTADB, SQLITE_CORRUPT), rather than failing for another reason
// (rights, lock, missing file).
bool isDamagedFileError(const DatabaseError &error);

} // namespace inv

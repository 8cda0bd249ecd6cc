#pragma once

// One open SQLite connection with its cache of prepared statements. Owned
// and used by a single thread (the database worker, or a test's own thread).

#include <QHash>
#include <QString>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace inv {

class DatabaseError;

class Connection
{
public:
    // Opens (creating when allowed) the file; throws DatabaseError.
    static std::unique_ptr<Connection> open(const QString &path, bool create = true);
    // Opens an existing file for reading only (checks of a file that must
    // not change); throws DatabaseError.
    static std::unique_ptr<Connection> openReadOnly(const QString &path);
    ~Connection();

    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    sqlite3 *handle() const { return m_db; }
    const QString &path() const { return m_path; }

    // A prepared statement for `sql`, from the cache when it was prepared
    // before. The caller resets it after use (see StatementLease).
    sqlite3_stmt *prepare(const QString &sql);
    void clearStatementCache();

    // SQLite's text of the last failure, with its code.
    QString lastError() const;
    [[noreturn]] void raise() const;

private:
    Connection(sqlite3 *db, QString path) : m_db(db), m_path(std::move(path)) {}
    static std::unique_ptr<Connection> openWith(const QString &path, int flags);

    sqlite3 *m_db = nullptr;
    QString m_path;
    QHash<QString, sqlite3_stmt *> m_statements;
};

// Whether SQLite refused a file as not a database or as damaged
// (SQLITE_NOTADB, SQLITE_CORRUPT), rather than failing for another reason
// (rights, lock, missing file).
bool isDamagedFileError(const DatabaseError &error);

} // namespace inv

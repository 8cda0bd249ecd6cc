#include "data/connection.h"

#include "data/errors.h"

#include <sqlite3.h>

#include <utility>

namespace inv {

namespace {

constexpr int kBusyTimeoutMs = 5000;

QString sqliteMessage(sqlite3 *db, int code)
{
    const char *text = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    const int extended = db ? sqlite3_extended_errcode(db) : code;
    return QString::fromUtf8(text) + QStringLiteral(" (code ") + QString::number(extended)
           + u')';
}
} // namespace

std::unique_ptr<Connection> Connection::open(const QString &path, bool create)
{
    std::unique_ptr<Connection> connection =
        openWith(path, SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0));
    // How a write reaches the disk is set here rather than left to the way
    // SQLite was built. A rollback journal deleted at commit (DELETE), with
    // synchronous FULL: a commit that returned has reached the disk, and a
    // write cut short (the program killed, the power lost) leaves a journal
    // that the next opening plays back, so the file holds every committed
    // transaction and nothing of the others. DELETE is the mode every file
    // of this program was written in, so older files open as they are; WAL
    // would keep recent commits in -wal and -shm files beside database.db,
    // which a copy of database.db alone (a backup) would miss.
    for (const char *pragma : {"PRAGMA journal_mode = DELETE", "PRAGMA synchronous = FULL"}) {
        if (sqlite3_exec(connection->m_db, pragma, nullptr, nullptr, nullptr) != SQLITE_OK)
            connection->raise();
    }
    return connection;
}

std::unique_ptr<Connection> Connection::openReadOnly(const QString &path)
{
    return openWith(path, SQLITE_OPEN_READONLY);
}

std::unique_ptr<Connection> Connection::openQueryOnly(const QString &path)
{
    std::unique_ptr<Connection> connection = openWith(path, SQLITE_OPEN_READWRITE);
    if (sqlite3_exec(connection->m_db, "PRAGMA query_only = ON", nullptr, nullptr, nullptr) != SQLITE_OK)
        connection->raise();
    return connection;
}

std::unique_ptr<Connection> Connection::openWith(const QString &path, int flags)
{
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = sqliteMessage(db, rc);
        const int code = db ? sqlite3_extended_errcode(db) : rc;
        sqlite3_close_v2(db);
        throw DatabaseError(message, code);
    }
    sqlite3_extended_result_codes(db, 1);
    // A write of another connection to the file (a second window of the
    // program) is waited for, a few seconds at most, rather than failing
    // at once with "database is locked".
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    return std::unique_ptr<Connection>(new Connection(db, path));
}

Connection::~Connection()
{
    evictIdleStatements();
    sqlite3_close_v2(m_db);
}

StatementLease Connection::lease(const QString &sql)
{
    sqlite3_stmt *cached = m_statements.value(sql);
    if (cached && !m_inUse.contains(cached)) {
        m_inUse.insert(cached);
        return StatementLease(this, cached, true);
    }
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    const int rc = sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()),
                                      cached ? 0 : SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        raise();
    }
    if (!stmt) // only white space or a comment: nothing to run
        return StatementLease();
    if (cached) // the cached one is running further up: this one is apart
        return StatementLease(this, stmt, false);
    if (m_statements.size() >= kStatementCacheCapacity)
        evictIdleStatements();
    m_statements.insert(sql, stmt);
    m_inUse.insert(stmt);
    return StatementLease(this, stmt, true);
}

void Connection::evictIdleStatements()
{
    for (auto it = m_statements.begin(); it != m_statements.end();) {
        if (m_inUse.contains(it.value())) {
            ++it;
            continue;
        }
        sqlite3_finalize(it.value());
        it = m_statements.erase(it);
    }
}

QString Connection::lastError() const
{
    return sqliteMessage(m_db, sqlite3_errcode(m_db));
}

void Connection::raise() const
{
    throw DatabaseError(lastError(), sqlite3_extended_errcode(m_db));
}

bool isDamagedFileError(const DatabaseError &error)
{
    const int primary = error.sqliteCode() & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

StatementLease::~StatementLease()
{
    release();
}

StatementLease::StatementLease(StatementLease &&other) noexcept
    : m_connection(std::exchange(other.m_connection, nullptr)),
      m_stmt(std::exchange(other.m_stmt, nullptr)), m_cached(other.m_cached)
{
}

StatementLease &StatementLease::operator=(StatementLease &&other) noexcept
{
    if (this != &other) {
        release();
        m_connection = std::exchange(other.m_connection, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_cached = other.m_cached;
    }
    return *this;
}

void StatementLease::release() noexcept
{
    if (!m_stmt)
        return;
    if (m_cached) {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        m_connection->giveBack(m_stmt);
    } else {
        sqlite3_finalize(m_stmt);
    }
    m_stmt = nullptr;
}

} // namespace inv

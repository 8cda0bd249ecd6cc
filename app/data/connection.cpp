#include "data/connection.h"

#include "data/errors.h"

#include <sqlite3.h>

namespace inv {

namespace {
constexpr qsizetype kMaxCachedStatements = 256;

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
    return openWith(path, SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0));
}

std::unique_ptr<Connection> Connection::openReadOnly(const QString &path)
{
    return openWith(path, SQLITE_OPEN_READONLY);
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
    return std::unique_ptr<Connection>(new Connection(db, path));
}

Connection::~Connection()
{
    clearStatementCache();
    sqlite3_close_v2(m_db);
}

sqlite3_stmt *Connection::prepare(const QString &sql)
{
    if (sqlite3_stmt *cached = m_statements.value(sql))
        return cached;
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    const int rc = sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()),
                                      SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        raise();
    }
    if (!stmt) // only white space or a comment: nothing to run
        return nullptr;
    if (m_statements.size() >= kMaxCachedStatements)
        clearStatementCache();
    m_statements.insert(sql, stmt);
    return stmt;
}

void Connection::clearStatementCache()
{
    for (sqlite3_stmt *stmt : std::as_const(m_statements))
        sqlite3_finalize(stmt);
    m_statements.clear();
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

} // namespace inv

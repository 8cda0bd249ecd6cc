#include "data/rowstream.h"

#include "common/formatting.h"
#include "data/connection.h"

#include <sqlite3.h>

namespace inv {

namespace {

// Resets the cached statement and its bindings whatever the callback does.
class Lease
{
public:
    explicit Lease(sqlite3_stmt *stmt) : m_stmt(stmt) {}
    ~Lease()
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    Lease(const Lease &) = delete;
    Lease &operator=(const Lease &) = delete;

private:
    sqlite3_stmt *m_stmt;
};

void bind(Connection &connection, sqlite3_stmt *stmt, int index, const QVariant &value)
{
    int rc = SQLITE_OK;
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(stmt, index);
    } else {
        switch (value.metaType().id()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
            rc = sqlite3_bind_int64(stmt, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt, index, value.toDouble());
            break;
        default: {
            const QByteArray utf8 = value.toString().toUtf8();
            rc = sqlite3_bind_text64(stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        connection.raise();
}

} // namespace

int RowCursor::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

bool RowCursor::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

double RowCursor::number(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return double(sqlite3_column_int64(m_stmt, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_stmt, column);
    case SQLITE_NULL:
        return 0.0;
    default:
        return toNumber(text(column));
    }
}

qint64 RowCursor::integer(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return sqlite3_column_int64(m_stmt, column);
    case SQLITE_NULL:
        return 0;
    default:
        return qint64(number(column));
    }
}

std::optional<QString> RowCursor::text(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_NULL:
        return std::nullopt;
    case SQLITE_INTEGER:
        return QString::number(sqlite3_column_int64(m_stmt, column));
    case SQLITE_FLOAT:
        return realToText(sqlite3_column_double(m_stmt, column));
    default:
        return QString::fromUtf8(
            reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column)),
            sqlite3_column_bytes(m_stmt, column));
    }
}

QByteArrayView RowCursor::utf8(int column) const
{
    if (sqlite3_column_type(m_stmt, column) == SQLITE_NULL)
        return QByteArrayView("", 0);
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return QByteArrayView(bytes, sqlite3_column_bytes(m_stmt, column));
}

void forEachRow(AppDatabase &db, QStringView sql, const SqlParams &params,
                const std::function<void(const RowCursor &row)> &onRow)
{
    const BoundStatement bound = bindNamedParameters(sql, params);
    if (classifyStatement(bound.sql) != StatementKind::Query)
        throw DatabaseError(QStringLiteral("Lecture en continu réservée aux requêtes"));
    checkWriteAllowed(bound.sql, db.session());

    Connection &connection = db.connection();
    sqlite3_stmt *stmt = connection.prepare(bound.sql);
    if (!stmt)
        return;
    Lease lease(stmt);
    const int expected = sqlite3_bind_parameter_count(stmt);
    if (expected != bound.values.size())
        throw DatabaseError(QStringLiteral("Nombre de paramètres incorrect"));
    for (int i = 0; i < expected; ++i)
        bind(connection, stmt, i + 1, bound.values[i]);

    const RowCursor cursor(stmt);
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            onRow(cursor);
            continue;
        }
        if (rc == SQLITE_DONE)
            break;
        connection.raise();
    }
}

} // namespace inv

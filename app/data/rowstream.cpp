/*
 * Reads single cells of a streamed query directly from the SQLite statement, choosing each
 * conversion by the type SQLite holds for the value, while AppDatabase prepares the statement and
 * steps through its rows.
 */
#include "data/rowstream.h"

#include "core/formatting.h"

#include <sqlite3.h>

namespace inv {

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
    // Text such as "12.5" is parsed here and gives 12.5.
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
    // A real 3.9 gives 3, and the text "3.9" does too, through number().
    default:
        return qint64(number(column));
    }
}

std::optional<QString> RowCursor::text(int column) const
{
    return columnText(m_stmt, column);
}

QByteArrayView RowCursor::utf8(int column) const
{
    // Tested before the conversion below, since SQLite leaves a column's type undefined once it
    // has been converted.
    if (sqlite3_column_type(m_stmt, column) == SQLITE_NULL)
        return QByteArrayView("", 0);
    // The text is fetched before its length, so that the byte count is that of the UTF-8 form.
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return QByteArrayView(bytes, sqlite3_column_bytes(m_stmt, column));
}

void forEachRow(AppDatabase &db, QStringView sql, const SqlParams &params,
                const std::function<void(const RowCursor &row)> &onRow)
{
    db.forEachStatementRow(sql, params, [&onRow](sqlite3_stmt *stmt) { onRow(RowCursor(stmt)); });
}

} // namespace inv

#pragma once

// Typed, streaming reading of a query's rows, for the few reads that walk
// many rows (every stock lot, every product) and would otherwise pay for
// one text per cell. Same statement text, named parameters, statement cache
// and errors as AppDatabase; only queries are accepted. Runs on the thread
// that owns the connection, like AppDatabase.

#include "data/appdatabase.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

struct sqlite3_stmt;

namespace inv {

// The current row of a streamed query; valid only inside the callback.
class RowCursor
{
public:
    explicit RowCursor(sqlite3_stmt *stmt) : m_stmt(stmt) {}

    int columnCount() const;
    bool isNull(int column) const;
    // A number as the data layer reads it: NULL and text that is not a number
    // count as 0 (a numeric text is read, like toNumber of formatting.h).
    double number(int column) const;
    // An integer column (ids); 0 for NULL, a real is truncated.
    qint64 integer(int column) const;
    // The value as text (NULL gives none), with the text forms of TextRow.
    std::optional<QString> text(int column) const;
    // The UTF-8 bytes of the value as text ("" for NULL), valid until the
    // next row; lets callers reuse an equal text instead of copying it.
    QByteArrayView utf8(int column) const;

private:
    sqlite3_stmt *m_stmt;
};

// Runs the query `sql` with `params` and calls `onRow` for every row, in
// order. Throws DatabaseError (statement failure, missing parameter, or a
// statement that is not a query). `onRow` may run other statements on `db`,
// this same text included: the statement being walked stays prepared.
void forEachRow(AppDatabase &db, QStringView sql, const SqlParams &params,
                const std::function<void(const RowCursor &row)> &onRow);

} // namespace inv

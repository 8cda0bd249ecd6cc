#pragma once

// Rows kept column by column, for long lists: each column is one text
// buffer with the end of every value, a list of distinct values with one
// small index per row (names repeated on many rows: products, offices,
// states), or integers. A row becomes a TextRow only on demand. Copies
// share their data; a copy being filled detaches. Read from any thread once
// filled.

#include "data/sqlrows.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace inv {

class ColumnRows
{
public:
    enum class Storage : std::uint8_t {
        Text,    // one buffer for the column's values
        Shared,  // distinct values, one index a row
        Integer, // whole numbers, shown in their text form
    };
    static constexpr std::uint32_t kNull = 0xFFFFFFFFu;

    ColumnRows();
    ColumnRows(QStringList columns, QList<Storage> storages);
    // Every row of `rows` (columns of the first row), each column kept as
    // `storages` says (Text for the others).
    static ColumnRows fromTextRows(const TextRows &rows, const QList<Storage> &storages = {});

    int rowCount() const;
    int columnCount() const { return int(m_data->columns->size()); }
    const QStringList &columns() const { return *m_data->columns; }
    int columnIndex(QStringView column) const;
    Storage storage(int column) const { return m_data->cols[std::size_t(column)].storage; }

    bool isNull(int row, int column) const;
    // The value as text, none when NULL.
    std::optional<QString> value(int row, int column) const;
    // The value as text, "" when NULL.
    QString text(int row, int column) const { return value(row, column).value_or(QString()); }
    // A Text column's value without copying ("" when NULL).
    QStringView textView(int row, int column) const;
    // A Shared column: the row's index into its distinct values (kNull when NULL).
    std::uint32_t code(int row, int column) const { return m_data->cols[std::size_t(column)].codes[std::size_t(row)]; }
    const QStringList &distinct(int column) const { return m_data->cols[std::size_t(column)].distinct; }
    // An Integer column's value (0 when NULL).
    qint64 integer(int row, int column) const { return m_data->cols[std::size_t(column)].ints[std::size_t(row)]; }

    // One row as the features read rows.
    TextRow row(int row) const;
    // The rows kept, in this order (indexes into these rows).
    ColumnRows select(const QList<int> &rows) const;

    // Filling, one row at a time: every column gets one value per row, in
    // column order.
    void appendText(int column, QStringView value);
    void appendNull(int column);
    void appendInteger(int column, qint64 value);
    // A Shared column: adds a distinct value and returns its index, then
    // rows refer to it by appendCode.
    std::uint32_t addDistinct(int column, const QString &value);
    void appendCode(int column, std::uint32_t code);
    // Adds a value to any column (a Shared column looks its value up).
    void append(int column, const std::optional<QString> &value);
    // Frees the room reserved while filling.
    void squeeze();

private:
    struct Column
    {
        Storage storage = Storage::Text;
        QString chars;                   // Text
        std::vector<std::uint32_t> ends; // Text: end of each value in chars
        QStringList distinct;            // Shared
        std::vector<std::uint32_t> codes; // Shared
        std::vector<qint64> ints;        // Integer
        std::vector<bool> nulls;         // Text and Integer: set only once a NULL is met
        QHash<QString, std::uint32_t> lookup; // Shared, while filling by value
        std::size_t size() const;
    };
    struct Data
    {
        std::shared_ptr<const QStringList> columns;
        std::vector<Column> cols;
    };
    Column &writable(int column);

    std::shared_ptr<Data> m_data;
};

} // namespace inv

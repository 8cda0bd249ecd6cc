/*
 * Fills and reads tables held as one buffer per column. The append methods extend a single column,
 * so a row is complete only once each column has received its value. They reach the data through
 * writable, which first makes a private copy if another ColumnRows shares it; squeeze closes the
 * filling. value checks its indexes, whereas isNull, textView and select use theirs directly and
 * need valid ones.
 */
#include "data/columnrows.h"

namespace inv {

std::size_t ColumnRows::Column::size() const
{
    switch (storage) {
    case Storage::Text:
        return ends.size();
    case Storage::Shared:
        return codes.size();
    case Storage::Integer:
        return ints.size();
    }
    return 0;
}

ColumnRows::ColumnRows() : ColumnRows(QStringList(), QList<Storage>()) {}

ColumnRows::ColumnRows(QStringList columns, QList<Storage> storages) : m_data(std::make_shared<Data>())
{
    m_data->cols.resize(std::size_t(columns.size()));
    for (qsizetype c = 0; c < columns.size(); ++c)
        m_data->cols[std::size_t(c)].storage = storages.value(c, Storage::Text);
    m_data->columns = std::make_shared<const QStringList>(std::move(columns));
}

ColumnRows ColumnRows::fromTextRows(const TextRows &rows, const QList<Storage> &storages)
{
    // The names come from the first row, so an empty list gives a table without columns, whatever
    // storages says.
    if (rows.isEmpty())
        return ColumnRows();
    const QStringList columns = rows.first().columns();
    ColumnRows result(columns, storages);
    for (const TextRow &row : rows) {
        // Rows with the same names are read by position; a row with others is searched by name, so
        // a different column order does no harm.
        const bool same = row.columns() == columns;
        for (int c = 0; c < int(columns.size()); ++c)
            result.append(c, same ? row.values().value(c) : row.get(columns[c]));
    }
    result.squeeze();
    return result;
}

int ColumnRows::rowCount() const
{
    // Only the first column is counted: halfway through filling a row, the result already includes
    // it although later columns are one value short.
    return m_data->cols.empty() ? 0 : int(m_data->cols.front().size());
}

int ColumnRows::columnIndex(QStringView column) const
{
    const QStringList &names = *m_data->columns;
    for (qsizetype c = 0; c < names.size(); ++c) {
        if (names[c] == column)
            return int(c);
    }
    return -1;
}

bool ColumnRows::isNull(int row, int column) const
{
    const Column &col = m_data->cols[std::size_t(column)];
    if (col.storage == Storage::Shared)
        return col.codes[std::size_t(row)] == kNull;
    // An empty nulls vector means that the column has met no NULL so far.
    return !col.nulls.empty() && col.nulls[std::size_t(row)];
}

QStringView ColumnRows::textView(int row, int column) const
{
    const Column &col = m_data->cols[std::size_t(column)];
    // For "ab", "" and "cde" the ends are 2, 2 and 5, so row 2 starts at 2 and is 3 characters
    // long. A NULL repeats the end before it and reads as empty.
    const std::uint32_t begin = row == 0 ? 0 : col.ends[std::size_t(row) - 1];
    return QStringView(col.chars).mid(begin, col.ends[std::size_t(row)] - begin);
}

std::optional<QString> ColumnRows::value(int row, int column) const
{
    // isNull comes last because it indexes without checks and relies on the range tests before it.
    if (column < 0 || column >= columnCount() || row < 0 || row >= rowCount() || isNull(row, column))
        return std::nullopt;
    const Column &col = m_data->cols[std::size_t(column)];
    switch (col.storage) {
    case Storage::Text:
        return textView(row, column).toString();
    case Storage::Shared:
        return col.distinct.at(col.codes[std::size_t(row)]);
    case Storage::Integer:
        return integerToText(col.ints[std::size_t(row)]);
    }
    return std::nullopt;
}

TextRow ColumnRows::row(int row) const
{
    QList<std::optional<QString>> values;
    values.reserve(columnCount());
    for (int c = 0; c < columnCount(); ++c)
        values.append(value(row, c));
    return TextRow(m_data->columns, std::move(values));
}

ColumnRows ColumnRows::select(const QList<int> &rows) const
{
    QList<Storage> storages;
    for (const Column &col : m_data->cols)
        storages.append(col.storage);
    ColumnRows result(*m_data->columns, storages);
    result.m_data->columns = m_data->columns;
    for (int c = 0; c < columnCount(); ++c) {
        // The distinct list is taken whole, even values no kept row uses, so that the codes copied
        // below keep their meaning.
        if (storage(c) == Storage::Shared)
            result.m_data->cols[std::size_t(c)].distinct = distinct(c);
    }
    for (int r : rows) {
        for (int c = 0; c < columnCount(); ++c) {
            switch (storage(c)) {
            case Storage::Text:
                if (isNull(r, c))
                    result.appendNull(c);
                else
                    result.appendText(c, textView(r, c));
                break;
            case Storage::Shared:
                // A NULL needs no test here: kNull is copied like any other code.
                result.appendCode(c, code(r, c));
                break;
            case Storage::Integer:
                if (isNull(r, c))
                    result.appendNull(c);
                else
                    result.appendInteger(c, integer(r, c));
                break;
            }
        }
    }
    result.squeeze();
    return result;
}

ColumnRows::Column &ColumnRows::writable(int column)
{
    // The other holders keep the old data. A Column reference obtained before this copy still
    // points into their data, so take it afresh after any detach.
    if (m_data.use_count() > 1)
        m_data = std::make_shared<Data>(*m_data);
    return m_data->cols[std::size_t(column)];
}

void ColumnRows::appendText(int column, QStringView value)
{
    Column &col = writable(column);
    col.chars.append(value);
    // Ends are 32-bit, so the text of one column must stay under 4294967296 characters.
    col.ends.push_back(std::uint32_t(col.chars.size()));
    if (!col.nulls.empty())
        col.nulls.push_back(false);
}

void ColumnRows::appendNull(int column)
{
    Column &col = writable(column);
    switch (col.storage) {
    case Storage::Shared:
        col.codes.push_back(kNull);
        return;
    case Storage::Text:
        col.ends.push_back(std::uint32_t(col.chars.size()));
        break;
    case Storage::Integer:
        col.ints.push_back(0);
        break;
    }
    // The placeholder is already stored, hence the minus one: if the first NULL is the third
    // value, size is 3, two false entries are filled in and true follows.
    if (col.nulls.empty())
        col.nulls.assign(col.size() - 1, false);
    col.nulls.push_back(true);
}

void ColumnRows::appendInteger(int column, qint64 value)
{
    Column &col = writable(column);
    col.ints.push_back(value);
    if (!col.nulls.empty())
        col.nulls.push_back(false);
}

std::uint32_t ColumnRows::addDistinct(int column, const QString &value)
{
    Column &col = writable(column);
    // The value is neither searched for nor put in lookup: adding it twice gives two codes, and
    // append would not find it either.
    col.distinct.append(value);
    return std::uint32_t(col.distinct.size() - 1);
}

void ColumnRows::appendCode(int column, std::uint32_t code)
{
    writable(column).codes.push_back(code);
}

void ColumnRows::append(int column, const std::optional<QString> &value)
{
    if (!value) {
        appendNull(column);
        return;
    }
    Column &col = writable(column);
    switch (col.storage) {
    case Storage::Text:
        appendText(column, *value);
        break;
    case Storage::Shared: {
        // Filling with "Lyon", "Paris", "Lyon" stores the codes 0, 1, 0. The search works only
        // until squeeze empties lookup; after that a known value would be added a second time.
        auto found = col.lookup.constFind(*value);
        if (found == col.lookup.cend()) {
            col.distinct.append(*value);
            found = col.lookup.insert(*value, std::uint32_t(col.distinct.size() - 1));
        }
        col.codes.push_back(found.value());
        break;
    }
    case Storage::Integer:
        // Text that is not a whole number is stored as 0, not as NULL.
        appendInteger(column, value->toLongLong());
        break;
    }
}

void ColumnRows::squeeze()
{
    // Detaching first keeps the shrinking away from tables that share this data.
    if (m_data.use_count() > 1)
        m_data = std::make_shared<Data>(*m_data);
    for (Column &col : m_data->cols) {
        col.chars.squeeze();
        col.ends.shrink_to_fit();
        col.codes.shrink_to_fit();
        col.ints.shrink_to_fit();
        col.lookup = {};
    }
}

} // namespace inv

#pragma once

// The search of a long list kept column by column. A row's search text is
// the values of some of its columns (a value translated when the column
// says so), joined by spaces and lower-cased, and a row is found when that
// text contains the trimmed, lower-cased term: the same rows as filterRows
// over those texts, without making them. A term without a space can only
// lie inside one value, so it is looked for in each column, once per
// distinct value of the shared columns; a term with a space is looked for
// in the joined text, made one row at a time. Any thread: the lower-cased
// copies are made when the search is built and only read afterwards.

#include "data/columnrows.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace inv {

// A column a row is found by.
struct SearchColumn
{
    QString column;
    // When set, the value searched is the translation of prefix + value
    // (the text the table shows).
    QString translatePrefix;
};

class ColumnSearch
{
public:
    ColumnSearch(ColumnRows rows, const QList<SearchColumn> &columns, const QString &language);

    const ColumnRows &rows() const { return m_rows; }
    const QString &language() const { return m_language; }

    // The rows (indexes, in order) whose search text contains the trimmed,
    // lower-cased `term`; every row for an empty term. With `within`, only
    // those rows are looked at (the rows found for a term this one
    // contains). None when `cancelled` says so on the way.
    std::optional<QList<int>> find(const QString &term, const QList<int> *within = nullptr,
                                   const std::function<bool()> &cancelled = {}) const;

private:
    struct Searched
    {
        int column = -1;
        ColumnRows::Storage storage = ColumnRows::Storage::Text;
        QStringList distinct;           // Shared: lower-cased, translated
        QString chars;                  // Text: the column's values lower-cased, one after the other
        std::vector<std::uint32_t> ends; // Text: end of each row's value in chars
    };
    QStringView lowered(const Searched &searched, int row, QChar *digits) const;

    ColumnRows m_rows;
    QString m_language;
    std::vector<Searched> m_columns;
};

} // namespace inv

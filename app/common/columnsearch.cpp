/*
 * Finds the rows whose lower-cased column values contain a term. The constructor prepares the text
 * once: one entry per distinct value for shared columns, one long string with row ends for text
 * columns, and nothing for integers, which are written out as they are read. find() then picks a
 * path by whether the term holds a space, and both paths only read the prepared data, using
 * buffers local to the call.
 */
#include "common/columnsearch.h"

#include "core/searchtext.h"
#include "core/translations.h"

namespace inv {

namespace {

constexpr int kPollEvery = 4096; // rows between two looks at `cancelled`

} // namespace

ColumnSearch::ColumnSearch(ColumnRows rows, const QList<SearchColumn> &columns, const QString &language)
    : m_rows(std::move(rows)), m_language(language)
{
    const int count = m_rows.rowCount();
    for (const SearchColumn &wanted : columns) {
        Searched searched;
        // A column that is not found keeps index -1 and the default Text storage: it gets an empty
        // value per row below, and find() checks the index before reading it.
        searched.column = m_rows.columnIndex(wanted.column);
        if (searched.column >= 0)
            searched.storage = m_rows.storage(searched.column);
        switch (searched.storage) {
        case ColumnRows::Storage::Shared:
            for (const QString &value : m_rows.distinct(searched.column)) {
                // An empty value stays empty instead of being looked up as the bare prefix.
                const QString shown = wanted.translatePrefix.isEmpty() || value.isEmpty()
                                          ? value
                                          : trIn(language, wanted.translatePrefix + value);
                // Appended in the order of distinct(), because a row's code is later used as the
                // index into this list.
                searched.distinct.append(shown.toLower());
            }
            break;
        case ColumnRows::Storage::Text:
            searched.ends.reserve(std::size_t(count));
            for (int row = 0; row < count; ++row) {
                QString shown;
                if (searched.column >= 0 && !wanted.translatePrefix.isEmpty()) {
                    const QString value = m_rows.text(row, searched.column);
                    if (!value.isEmpty())
                        shown = trIn(language, wanted.translatePrefix + value);
                    appendLowered(searched.chars, shown);
                } else if (searched.column >= 0) {
                    appendLowered(searched.chars, m_rows.textView(row, searched.column));
                }
                // One end per row, even for an empty value, so that row numbers index it directly.
                // Values "ab", "" and "cde" give ends 2, 2, 5: row 2 starts at 2 and is 3
                // characters long.
                searched.ends.push_back(std::uint32_t(searched.chars.size()));
            }
            searched.chars.squeeze();
            break;
        case ColumnRows::Storage::Integer:
            break;
        }
        m_columns.push_back(std::move(searched));
    }
}

// Returns a view, not a copy: it points into `searched` or, for an integer, is made with the
// caller's `digits`, so use it before that buffer is filled again.
QStringView ColumnSearch::lowered(const Searched &searched, int row, QChar *digits) const
{
    switch (searched.storage) {
    case ColumnRows::Storage::Shared: {
        const std::uint32_t code = m_rows.code(row, searched.column);
        return code == ColumnRows::kNull ? QStringView() : QStringView(searched.distinct.at(code));
    }
    case ColumnRows::Storage::Text: {
        const std::uint32_t begin = row == 0 ? 0 : searched.ends[std::size_t(row) - 1];
        return QStringView(searched.chars).mid(begin, searched.ends[std::size_t(row)] - begin);
    }
    case ColumnRows::Storage::Integer:
        return m_rows.isNull(row, searched.column) ? QStringView() : decimalText(m_rows.integer(row, searched.column), digits);
    }
    return {};
}

std::optional<QList<int>> ColumnSearch::find(const QString &term, const QList<int> *within,
                                             const std::function<bool()> &cancelled) const
{
    const QString needle = term.trimmed().toLower();
    const int count = m_rows.rowCount();
    QList<int> found;
    // An empty term returns here, before `within` and `cancelled` are looked at.
    if (needle.isEmpty()) {
        found.resize(count);
        for (int row = 0; row < count; ++row)
            found[row] = row;
        return found;
    }
    // Shared values are looked at once each.
    std::vector<std::vector<char>> sharedHits(m_columns.size());
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
        if (m_columns[c].storage == ColumnRows::Storage::Shared) {
            // One flag per distinct value, in code order, so testing a row is a lookup rather than
            // a text search.
            for (const QString &value : m_columns[c].distinct)
                sharedHits[c].push_back(value.contains(needle) ? 1 : 0);
        }
    }
    const bool spaced = needle.contains(u' ');
    QChar digits[24];
    QString joined;
    const auto matches = [&](int row) {
        if (row < 0 || row >= count)
            return false;
        if (spaced) {
            joined.resize(0);
            for (std::size_t c = 0; c < m_columns.size(); ++c) {
                // The separator is added even around a null value or an unknown column. "red" next
                // to "box" is found by "red box", but with an empty column between them the text
                // holds two spaces and is not.
                if (c > 0)
                    joined.append(u' ');
                if (m_columns[c].column >= 0)
                    joined.append(lowered(m_columns[c], row, digits));
            }
            return joined.contains(needle);
        }
        for (std::size_t c = 0; c < m_columns.size(); ++c) {
            const Searched &searched = m_columns[c];
            if (searched.column < 0)
                continue;
            if (searched.storage == ColumnRows::Storage::Shared) {
                const std::uint32_t code = m_rows.code(row, searched.column);
                if (code != ColumnRows::kNull && sharedHits[c][code])
                    return true;
            } else if (lowered(searched, row, digits).contains(needle)) {
                return true;
            }
        }
        return false;
    };
    const int total = within ? int(within->size()) : count;
    for (int i = 0; i < total; ++i) {
        // Also asked at i = 0, so a search cancelled beforehand looks at no row. nullopt means
        // given up; an empty list means nothing matched.
        if (cancelled && i % kPollEvery == 0 && cancelled())
            return std::nullopt;
        const int row = within ? within->at(i) : i;
        if (matches(row))
            found.append(row);
    }
    return found;
}

} // namespace inv

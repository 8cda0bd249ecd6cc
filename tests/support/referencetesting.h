#pragma once

// Helpers of the reference-data and account tests: a form's values from a
// table of literals, and a whole table as printable text, to show that a
// refused write changed nothing.

#include "core/formvalues.h"
#include "data/appdatabase.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace invtest {

inline inv::FormValues form(std::initializer_list<std::pair<QStringView, QStringView>> values)
{
    inv::FormValues out;
    for (const auto &[key, value] : values)
        out.insert(key.toString(), value.toString());
    return out;
}

// Every row of `table` in id order, each as "value|value|...".
inline std::vector<std::string> tableRows(inv::AppDatabase &db, QStringView table)
{
    std::vector<std::string> rows;
    for (const inv::TextRow &row : db.queryAll(QStringLiteral("SELECT * FROM ") + table.toString()
                                               + QStringLiteral(" ORDER BY 1"))) {
        QStringList cells;
        for (const std::optional<QString> &value : row.values())
            cells.append(value.value_or(QStringLiteral("<null>")));
        rows.push_back(cells.join(u'|').toStdString());
    }
    return rows;
}

inline std::string key(const inv::ActionResult &result)
{
    return result.messageKey.toStdString();
}

} // namespace invtest

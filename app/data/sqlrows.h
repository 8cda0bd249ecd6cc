#pragma once

// Rows as the features read them: column names in select order and each
// value as text or none. Plain values; any thread.

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

#include <memory>
#include <optional>

namespace inv {

// Parameter map of a statement: name (without the colon) to value. A null
// QVariant binds NULL; booleans bind 1 and 0.
using SqlParams = QVariantMap;

// One row converted to text: NULL gives none.
class TextRow
{
public:
    TextRow() = default;
    TextRow(std::shared_ptr<const QStringList> columns, QList<std::optional<QString>> values)
        : m_columns(std::move(columns)), m_values(std::move(values))
    {
    }

    // The value of a column, or none when NULL or absent.
    std::optional<QString> get(QStringView column) const;
    // The value of a column, "" when NULL or absent.
    QString text(QStringView column) const { return get(column).value_or(QString()); }
    QString operator[](QStringView column) const { return text(column); }
    bool isNull(QStringView column) const { return !get(column).has_value(); }
    bool has(QStringView column) const { return indexOf(column) >= 0; }

    const QStringList &columns() const;
    const QList<std::optional<QString>> &values() const { return m_values; }
    qsizetype size() const { return m_values.size(); }

    // Sets or adds a column (used by features that complete rows).
    void set(const QString &column, std::optional<QString> value);
    // Adds a value at the end; `columns` are this row's columns and the new
    // one's name (shared by every row completed the same way).
    void append(std::shared_ptr<const QStringList> columns, std::optional<QString> value);

private:
    qsizetype indexOf(QStringView column) const;

    std::shared_ptr<const QStringList> m_columns;
    QList<std::optional<QString>> m_values;
};

using TextRows = QList<TextRow>;

// The result of execute(): raw values as SQLite returned them.
struct QueryResult
{
    QStringList columns;
    QList<QVariantList> rows;
    qint64 changes = 0;
    qint64 lastInsertId = 0;
};

// Text form of a real: the shortest text that reads back to the same value,
// always with a fractional part or an exponent ("3.0", "2.5", "1e+21").
QString realToText(double value);
// Text form of an integer ("-42").
QString integerToText(qint64 value);

} // namespace inv

#include "data/sqlrows.h"

#include <QLocale>

#include <cmath>

namespace inv {

qsizetype TextRow::indexOf(QStringView column) const
{
    if (!m_columns)
        return -1;
    const QStringList &cols = *m_columns;
    for (qsizetype i = 0; i < cols.size(); ++i) {
        if (cols[i] == column)
            return i;
    }
    return -1;
}

std::optional<QString> TextRow::get(QStringView column) const
{
    const qsizetype i = indexOf(column);
    if (i < 0 || i >= m_values.size())
        return std::nullopt;
    return m_values[i];
}

const QStringList &TextRow::columns() const
{
    static const QStringList empty;
    return m_columns ? *m_columns : empty;
}

void TextRow::set(const QString &column, std::optional<QString> value)
{
    const qsizetype i = indexOf(column);
    if (i >= 0) {
        m_values[i] = std::move(value);
        return;
    }
    QStringList cols = columns();
    cols.append(column);
    m_columns = std::make_shared<const QStringList>(std::move(cols));
    m_values.append(std::move(value));
}

QString realToText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

} // namespace inv

#include "data/sqlrows.h"

#include <QLocale>

#include <cmath>
#include <iterator>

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

void TextRow::append(std::shared_ptr<const QStringList> columns, std::optional<QString> value)
{
    Q_ASSERT(columns && columns->size() == m_values.size() + 1);
    m_columns = std::move(columns);
    m_values.append(std::move(value));
}

namespace {

// The digits of an integer, written backwards from `end`; returns where
// they start.
char16_t *writeInteger(qint64 value, char16_t *end)
{
    // Through the unsigned magnitude, so the smallest qint64 has one too.
    quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    do {
        *--end = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        *--end = u'-';
    return end;
}

} // namespace

QString integerToText(qint64 value)
{
    char16_t buffer[24];
    char16_t *const end = buffer + std::size(buffer);
    const char16_t *begin = writeInteger(value, end);
    return QString(reinterpret_cast<const QChar *>(begin), end - begin);
}

QString realToText(double value)
{
    // Whole numbers with at most two trailing zeros below 10^15 (most
    // quantities and prices): their shortest form is their digits, written
    // here directly. Longer runs of zeros take the exponent form ("1e+05"),
    // so they go the general way with everything else.
    if (value > -1e15 && value < 1e15 && value == std::trunc(value)) {
        const auto whole = qint64(value);
        if (whole == 0 || whole % 1000 != 0) {
            char16_t buffer[32];
            char16_t *const end = buffer + std::size(buffer) - 2;
            end[0] = u'.';
            end[1] = u'0';
            const char16_t *begin = writeInteger(whole, end);
            return QString(reinterpret_cast<const QChar *>(begin), end + 2 - begin);
        }
    }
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

#include "stock/vouchers/vouchernumbers.h"

#include <limits>
#include <optional>

namespace inv {

namespace {

// The whole decimal number written in `text`, surrounding blanks and a
// sign allowed ("  +12 "); none for anything else or a number beyond 64 bits.
std::optional<qint64> parseWholeNumber(QStringView text)
{
    const QStringView number = text.trimmed();
    qsizetype i = 0;
    const bool negative = !number.isEmpty() && number[0] == u'-';
    if (!number.isEmpty() && (number[0] == u'-' || number[0] == u'+'))
        ++i;
    if (i == number.size())
        return std::nullopt;
    // Accumulated as a negative value, whose range holds the smallest qint64.
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    qint64 value = 0;
    for (; i < number.size(); ++i) {
        const char16_t c = number[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        if (value < (lowest + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    if (value == lowest)
        return std::nullopt;
    return -value;
}

} // namespace

QString proposeVoucherNumber(AppDatabase &db, QStringView table, QStringView column, QStringView prefix)
{
    const QString name = column.toString();
    const QString sql = QStringLiteral("SELECT ") + name + QStringLiteral(" AS num FROM ") + table.toString()
                        + QStringLiteral(" WHERE ") + name + QStringLiteral(" LIKE :motif");
    const TextRows rows = db.queryAll(sql, {{QStringLiteral("motif"), prefix.toString() + u'%'}});
    qint64 largest = 0;
    for (const TextRow &row : rows) {
        const QString num = row.text(u"num");
        largest = std::max(largest, parseWholeNumber(QStringView(num).mid(prefix.size())).value_or(0));
    }
    // Unsigned, so that the largest qint64 still has a successor.
    const quint64 next = quint64(largest) + 1;
    return prefix.toString() + QString::number(next).rightJustified(5, u'0');
}

} // namespace inv

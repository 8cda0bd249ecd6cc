/*
 * Produces lower-cased and decimal text in storage the caller supplies, so ASCII values and
 * numbers need no temporary string.
 */
#include "core/searchtext.h"

namespace inv {

void appendLowered(QString &out, QStringView value)
{
    for (const QChar c : value) {
        if (c.unicode() >= 0x80) {
            out.append(value.toString().toLower());
            return;
        }
    }
    const qsizetype start = out.size();
    out.append(value);
    QChar *data = out.data() + start;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (data[i] >= u'A' && data[i] <= u'Z')
            data[i] = QChar(data[i].unicode() + 0x20);
    }
}

QStringView decimalText(qint64 value, QChar *digits)
{
    QChar *end = digits + 24;
    QChar *p = end;
    const bool negative = value < 0;
    // Unsigned negation also covers the lowest qint64, whose magnitude 9223372036854775808 has no
    // signed form. Its 19 digits and sign fit the 24 places, filled from the end backwards.
    quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);
    do {
        *--p = QChar(u'0' + char16_t(magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative)
        *--p = QChar(u'-');
    return QStringView(p, end - p);
}

} // namespace inv

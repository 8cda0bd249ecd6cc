#include "stock/quantities/lotcharging.h"

#include <QStringView>
#include <QUtf8StringView>

#include <initializer_list>

namespace inv {

namespace {

// One code unit of a text as a number (bytes unsigned).
int unitAt(QUtf8StringView text, qsizetype i)
{
    return static_cast<unsigned char>(text[i]);
}
int unitAt(QLatin1StringView text, qsizetype i)
{
    return static_cast<unsigned char>(text[i].toLatin1());
}
int unitAt(QStringView text, qsizetype i)
{
    return text[i].unicode();
}

// The number made of the digits at `positions`, or -1 when one is not a digit.
template <typename Text>
qint64 digitsAt(Text text, std::initializer_list<int> positions)
{
    qint64 key = 0;
    for (int i : positions) {
        const int c = unitAt(text, i);
        if (c < '0' || c > '9')
            return -1;
        key = key * 10 + (c - '0');
    }
    return key;
}

// yyyymmdd of "YYYY-MM-DD", -1 for any other text.
template <typename Text>
qint64 dayKey(Text text)
{
    if (text.size() != 10 || unitAt(text, 4) != '-' || unitAt(text, 7) != '-')
        return -1;
    return digitsAt(text, {0, 1, 2, 3, 5, 6, 8, 9});
}

// yyyymmddhhmmss of "YYYY-MM-DD HH:MM:SS", -1 for any other text.
template <typename Text>
qint64 timestampKey(Text text)
{
    if (text.size() != 19 || unitAt(text, 10) != ' ' || unitAt(text, 13) != ':' || unitAt(text, 16) != ':')
        return -1;
    const qint64 day = dayKey(text.first(10));
    const qint64 time = day < 0 ? -1 : digitsAt(text, {11, 12, 14, 15, 17, 18});
    return time < 0 ? -1 : day * 1000000 + time;
}

// Writes `count` digits of `value` (zero-padded) at `out`; returns the end.
QChar *writeDigits(QChar *out, qint64 value, int count)
{
    for (int i = count - 1; i >= 0; --i, value /= 10)
        out[i] = QChar(u'0' + int(value % 10));
    return out + count;
}

// Writes a yyyymmdd key as "YYYY-MM-DD" at `out`; returns the end.
QChar *writeDay(QChar *out, qint64 key)
{
    out = writeDigits(out, key / 10000, 4);
    *out++ = u'-';
    out = writeDigits(out, key / 100 % 100, 2);
    *out++ = u'-';
    return writeDigits(out, key % 100, 2);
}

int sign(int value)
{
    return (value > 0) - (value < 0);
}

// Two texts compared, a key >= 0 standing for its text in the usual form.
template <typename FromKey>
int compareTexts(qint64 aKey, QAnyStringView aText, qint64 bKey, QAnyStringView bText, FromKey fromKey)
{
    const QString aKeyText = aKey >= 0 ? fromKey(aKey) : QString();
    const QString bKeyText = bKey >= 0 ? fromKey(bKey) : QString();
    return sign(QAnyStringView::compare(aKey >= 0 ? QAnyStringView(aKeyText) : aText,
                                        bKey >= 0 ? QAnyStringView(bKeyText) : bText));
}

} // namespace

int compareExpiryTexts(const LotOrder &a, const LotOrder &b)
{
    return compareTexts(a.expiry, a.expiryText, b.expiry, b.expiryText,
                        [](qint64 key) { return expiryFromKey(int(key)); });
}

int compareDateTexts(const LotOrder &a, const LotOrder &b)
{
    return compareTexts(a.date, a.dateText, b.date, b.dateText, [](qint64 key) { return dateFromKey(key); });
}

int expiryKey(QAnyStringView expiry)
{
    if (expiry.isEmpty())
        return kNoExpiry;
    return int(expiry.visit([](auto text) { return dayKey(text); }));
}

qint64 dateKey(QAnyStringView date)
{
    return date.visit([](auto text) { return timestampKey(text); });
}

QString expiryFromKey(int key)
{
    QString text(10, Qt::Uninitialized);
    writeDay(text.data(), key);
    return text;
}

QString dateFromKey(qint64 key)
{
    const qint64 time = key % 1000000;
    QString text(19, Qt::Uninitialized);
    QChar *out = writeDay(text.data(), key / 1000000);
    *out++ = u' ';
    out = writeDigits(out, time / 10000, 2);
    *out++ = u':';
    out = writeDigits(out, time / 100 % 100, 2);
    *out++ = u':';
    writeDigits(out, time % 100, 2);
    return text;
}

LotOrder lotOrder(std::optional<qint64> lineId, QAnyStringView date, QAnyStringView expiry)
{
    LotOrder order;
    order.expiry = expiryKey(expiry);
    if (order.expiry == kOtherForm)
        order.expiryText = expiry;
    order.date = dateKey(date);
    if (order.date == kOtherForm)
        order.dateText = date;
    order.lineId = lineId;
    return order;
}

double leftAfterNamedWriteOffs(double quantity, double writtenOff)
{
    if (writtenOff == 0)
        return quantity;
    return std::clamp(roundQuantity(quantity - writtenOff), 0.0, std::max(quantity, 0.0));
}

} // namespace inv

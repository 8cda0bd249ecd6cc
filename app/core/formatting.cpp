#include "core/formatting.h"

#include "core/quantity.h"

#include <QLocale>
#include <QMutex>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>
#include <limits>

namespace inv {

namespace {

QMutex g_clockMutex;
std::function<QDateTime()> g_clock;

constexpr int kUtcOffsetSeconds = 3600;

QString twoDigits(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

// Four digits at least, so that a stored date of the years before 1000
// reads back and sorts as text.
QString year(int y)
{
    return QStringLiteral("%1").arg(y, 4, 10, QLatin1Char('0'));
}

} // namespace

QDateTime appNow()
{
    QDateTime utc;
    {
        QMutexLocker lock(&g_clockMutex);
        utc = g_clock ? g_clock() : QDateTime::currentDateTimeUtc();
    }
    // Wall-clock fields at UTC+1, kept in a zone-free form so that no
    // daylight-saving rule of the computer applies.
    const QDateTime shifted = utc.toUTC().addSecs(kUtcOffsetSeconds);
    return QDateTime(shifted.date(), shifted.time(), Qt::UTC);
}

void setAppClock(std::function<QDateTime()> utcNow)
{
    QMutexLocker lock(&g_clockMutex);
    g_clock = std::move(utcNow);
}

QString formatStoredDate(const QDate &d)
{
    return year(d.year()) + u'-' + twoDigits(d.month()) + u'-' + twoDigits(d.day());
}

QString formatStoredDate(const QDateTime &dt)
{
    return formatStoredDate(dt.date());
}

QString formatTimestamp(const QDateTime &dt)
{
    const QTime t = dt.time();
    return formatStoredDate(dt.date()) + u' ' + twoDigits(t.hour()) + u':' + twoDigits(t.minute())
           + u':' + twoDigits(t.second());
}

QString formatDate(const QDate &d)
{
    return twoDigits(d.day()) + u'/' + twoDigits(d.month()) + u'/' + year(d.year());
}

QString formatDate(const QDateTime &dt)
{
    return formatDate(dt.date());
}

QString formatDateTime(const QDateTime &dt)
{
    const QTime t = dt.time();
    return formatDate(dt.date()) + u' ' + twoDigits(t.hour()) + u':' + twoDigits(t.minute());
}

std::optional<QDateTime> parseDateTime(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Date alone, or date and time separated by a space or "T", with
    // optional seconds, fraction and zone.
    static const QRegularExpression pattern(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d{1,9}))?)?"
        "(Z|[+-]\\d{2}(?::?\\d{2})?)?)?$"));
    const QRegularExpressionMatch m = pattern.match(trimmed);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    QTime time(0, 0);
    if (m.hasCaptured(4)) {
        int ms = 0;
        if (m.hasCaptured(7))
            ms = m.captured(7).left(3).leftJustified(3, u'0').toInt();
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(),
                     m.hasCaptured(6) ? m.captured(6).toInt() : 0, ms);
        if (!time.isValid())
            return std::nullopt;
    }
    return QDateTime(date, time, Qt::UTC);
}

QString displayDate(const std::optional<QString> &text)
{
    if (!text)
        return QString();
    const auto parsed = parseDateTime(*text);
    return parsed ? formatDate(*parsed) : *text;
}

QString displayTimestamp(const std::optional<QString> &text)
{
    if (!text)
        return QStringLiteral("-");
    const auto parsed = parseDateTime(*text);
    return parsed ? formatDateTime(*parsed) : *text;
}

QString isolateLtr(const QString &text)
{
    if (text.isEmpty())
        return text;
    return QChar(0x2066) + text + QChar(0x2069);
}

namespace {

constexpr char16_t kPdi = 0x2069;

bool opensIsolate(char16_t c)
{
    return c == 0x2066 || c == 0x2067 || c == 0x2068;
}

// Whether the text holds direction controls that reach beyond it: an
// embedding or an override (U+202A to U+202E), or an isolate it does not
// close or closes without opening. Isolates it pairs end inside it.
bool leaksDirection(const QString &text)
{
    int open = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x202A && u <= 0x202E)
            return true;
        if (opensIsolate(u))
            ++open;
        else if (u == kPdi && --open < 0)
            return true;
    }
    return open != 0;
}

// The text with its isolates paired: a closing one without its opening
// left out, those left open closed at the end.
QString balancedIsolates(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    int open = 0;
    for (const QChar c : text) {
        if (opensIsolate(c.unicode())) {
            ++open;
        } else if (c.unicode() == kPdi) {
            if (open == 0)
                continue;
            --open;
        }
        out.append(c);
    }
    while (open-- > 0)
        out.append(QChar(kPdi));
    return out;
}

} // namespace

QString isolateText(const QString &text)
{
    if (text.isEmpty())
        return text;
    // The direction of the first strong letter, chosen here, and a mark of
    // that direction at the end: Qt's layout gives the closing punctuation
    // of an isolated text the direction of the paragraph without it.
    const bool rtl = text.isRightToLeft();
    return QChar(rtl ? 0x2067 : 0x2066) + balancedIsolates(text) + QChar(rtl ? 0x200F : 0x200E) + QChar(kPdi);
}

QString isolateData(const QString &text)
{
    if (!leaksDirection(text))
        return text;
    // A line break ends nothing in a label's or a cell's layout: each line
    // keeps its controls to itself.
    QStringList lines = text.split(u'\n');
    for (QString &line : lines)
        line = isolateText(line);
    return lines.join(u'\n');
}

QString nameDetail(const QString &name)
{
    return QStringLiteral(" (") + isolateData(name) + u')';
}

bool isInvisibleMark(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x200B && u <= 0x200F) || (u >= 0x202A && u <= 0x202E) || u == 0x2060
           || (u >= 0x2066 && u <= 0x2069) || u == 0xFEFF || u == 0x061C;
}

QString withoutInvisibleMarks(const QString &text)
{
    QString out = text;
    out.removeIf(isInvisibleMark);
    return out;
}

bool isBlankText(QStringView text)
{
    for (const QChar c : text) {
        if (!c.isSpace() && c.category() != QChar::Other_Format)
            return false;
    }
    return true;
}

QString nonFiniteText(double value)
{
    const QString warning = QChar(0x26A0);
    if (std::isnan(value))
        return warning;
    return warning + QChar(0x00A0) + (value < 0 ? QStringLiteral("-") : QString()) + QChar(0x221E);
}

QString groupThousands(const QString &digits)
{
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out.append(QChar(0x00A0));
        out.append(digits[i]);
    }
    return out;
}

QString formatAmount(std::optional<double> value)
{
    const double x = value.value_or(0.0);
    double scaled = std::round(std::fabs(x) * 100.0); // halves away from zero
    if (!std::isfinite(scaled)) // beyond any amount: a total that overflowed
        return nonFiniteText(x);
    QString cents;
    if (scaled < 0x1p53) {
        cents = QString::number(scaled, 'f', 0).rightJustified(3, u'0');
    } else {
        // Beyond 2^53 cents, the amount times 100 is no longer exact: the
        // whole dinars and their fraction are taken apart first (both are
        // exact), so that 10^21 does not show as 999...916 113,92.
        double whole = std::trunc(std::fabs(x));
        double fraction = std::round((std::fabs(x) - whole) * 100.0);
        if (fraction >= 100.0) {
            whole += 1.0;
            fraction = 0.0;
        }
        cents = QString::number(whole, 'f', 0) + QString::number(fraction, 'f', 0).rightJustified(2, u'0');
        scaled = whole + fraction; // only its being zero matters below
    }
    // The cents as digits, whatever their number (a double may hold more
    // than a 64-bit integer does).
    const QString integer = groupThousands(cents.left(cents.size() - 2));
    return (x < 0 && scaled != 0 ? QStringLiteral("-") : QString()) + integer + u',' + cents.right(2)
           + QChar(0x00A0) + QStringLiteral("DA");
}

QString formatQuantity(std::optional<double> value)
{
    const double x = roundQuantity(value.value_or(0.0)); // also no "-0"
    if (!std::isfinite(x))
        return nonFiniteText(x);
    if (x == std::trunc(x) && std::fabs(x) < 1e15)
        return QString::number(static_cast<long long>(x));
    QString text = QString::number(x, 'f', QLocale::FloatingPointShortest);
    text.replace(u'.', u',');
    return text;
}

std::optional<double> parseDecimal(const QString &text)
{
    QString cleaned;
    cleaned.reserve(text.size());
    for (QChar c : text) {
        if (!c.isSpace())
            cleaned.append(c == u',' ? u'.' : c);
    }
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+)(?:[eE][+-]?\\d+)?$"));
    if (cleaned.isEmpty() || !number.match(cleaned).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = cleaned.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

double toNumber(const std::optional<QString> &text)
{
    if (!text)
        return 0.0;
    const QStringView trimmed = QStringView(*text).trimmed();
    // The data layer writes an infinite REAL as "Infinity", SQLite as "Inf".
    if (trimmed == u"Infinity" || trimmed == u"Inf")
        return std::numeric_limits<double>::infinity();
    if (trimmed == u"-Infinity" || trimmed == u"-Inf")
        return -std::numeric_limits<double>::infinity();
    bool ok = false;
    const double v = trimmed.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

PeriodBounds periodBounds(const Period &period)
{
    const QDate today = appNow().date();
    const QDate tomorrow = today.addDays(1);
    auto at = [](const QDate &d) { return std::optional<QString>(formatStoredDate(d) + QStringLiteral(" 00:00:00")); };
    if (period.key == u"jour")
        return {at(today), at(tomorrow)};
    if (period.key == u"semaine")
        return {at(today.addDays(-6)), at(tomorrow)};
    if (period.key == u"mois")
        return {at(QDate(today.year(), today.month(), 1)), at(tomorrow)};
    if (period.key == u"annee")
        return {at(QDate(today.year(), 1, 1)), at(tomorrow)};
    if (period.key == u"choisie" && period.first && period.last)
        return {at(*period.first), at(period.last->addDays(1))};
    return {};
}

QVariantMap periodParams(const Period &period)
{
    const PeriodBounds b = periodBounds(period);
    return {{QStringLiteral("debut"), b.debut ? QVariant(*b.debut) : QVariant()},
            {QStringLiteral("fin"), b.fin ? QVariant(*b.fin) : QVariant()}};
}

} // namespace inv

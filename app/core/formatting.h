#pragma once

// Formatting and parsing of dates, amounts and quantities, the application
// clock (UTC+1 wall-clock time whatever the computer's zone) and the period
// filter's bounds. Pure functions; any thread.

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace inv {

// The application clock: now at UTC+1, as wall-clock fields.
QDateTime appNow();

// Replaces the source of the current UTC instant (tests); an empty function
// restores the system clock.
void setAppClock(std::function<QDateTime()> utcNow);

QString formatTimestamp(const QDateTime &dt); // YYYY-MM-DD HH:MM:SS
QString formatStoredDate(const QDate &d);     // YYYY-MM-DD
QString formatStoredDate(const QDateTime &dt);
QString formatDate(const QDate &d);           // DD/MM/YYYY
QString formatDate(const QDateTime &dt);
QString formatDateTime(const QDateTime &dt);  // DD/MM/YYYY HH:MM

// Reads YYYY-MM-DD, YYYY-MM-DD HH:MM:SS and the other ISO 8601 forms; none
// when the text is not a valid date.
std::optional<QDateTime> parseDateTime(const QString &text);

// formatDate of the parsed text; "" for none; the text itself when it does
// not parse.
QString displayDate(const std::optional<QString> &text);
// formatDateTime of the parsed text; "-" for none; the text itself when it
// does not parse.
QString displayTimestamp(const std::optional<QString> &text);

// The text between U+2066 and U+2069 so that it keeps its left-to-right
// order inside Arabic text; "" stays "".
QString isolateLtr(const QString &text);
// The text isolated in the direction of its own first letter (between
// U+2066 or U+2067 and U+2069), whatever surrounds it: an error's text or a
// path after an Arabic sentence; "" stays "". Isolates that the text opens
// and does not close are closed, and a closing one it has not opened is
// left out, so that the isolation ends where the text does.

QString isolateText(const QString &text);

// A text from the data (a name, a motif, a label) placed beside other
// text: isolated as isolateText does when it carries direction controls
// that would otherwise run on into the text after it (an embedding, an
// override, an isolate left open or closed without being opened);
// unchanged otherwise. Each line of a text of several lines is isolated on
// its own.
QString isolateData(const QString &text);
// " (" + isolateData(name) + ")": the detail after a message about a named
// row.
QString nameDetail(const QString &name);

// What an amount or a quantity that is not a finite number shows instead
// of a figure (a sum that overflowed, an infinite value kept in an older
// file): a warning sign and ∞ (with its sign), or the sign alone for NaN.
// Never 0.
QString nonFiniteText(double value);

// Whether `c` is a zero-width or direction mark: U+200B–U+200F, U+202A–U+202E,
// U+2060, U+2066–U+2069, U+FEFF and U+061C. Invisible, they would make two
// codes that look the same differ.
bool isInvisibleMark(QChar c);
// The text without its zero-width and direction marks: codes, voucher
// numbers and serial numbers are typed and stored without them.
QString withoutInvisibleMarks(const QString &text);
// Whether the text is empty once its blanks and invisible format characters
// (every character of Unicode's category Cf, the marks above among them) are
// left out: such a name or code would show as nothing.
bool isBlankText(QStringView text);

// 1 234 567,89 DA (no-break spaces); none counts as 0; not finite:
// nonFiniteText.
QString formatAmount(std::optional<double> value);
// `digits` grouped by three from the right with no-break spaces.
QString groupThousands(const QString &digits);
// 3 rather than 3.0; 2,5; rounded to six decimals (roundQuantity), so
// 0,3 − 0,1 shows 0,2; none counts as 0; not finite: nonFiniteText.
QString formatQuantity(std::optional<double> value);
// Surrounding and inner white space removed, "," read as "."; none when not
// a number.
std::optional<double> parseDecimal(const QString &text);
// Number held in a text row cell; what cannot be read counts as 0. An
// infinite value ("Infinity", "-Infinity", as a row cell holds it; also
// SQLite's own "Inf", "-Inf") stays infinite, so that it shows as an error
// and never passes as 0.
double toNumber(const std::optional<QString> &text);

// The period filter of history screens.
struct Period
{
    QString key = QStringLiteral("tout"); // tout, jour, semaine, mois, annee, choisie
    std::optional<QDate> first;            // range, for "choisie"
    std::optional<QDate> last;
    friend bool operator==(const Period &, const Period &) = default;
};

struct PeriodBounds
{
    std::optional<QString> debut;
    std::optional<QString> fin;
};

PeriodBounds periodBounds(const Period &period);
// The SQL parameters "debut" and "fin" (NULL when unbounded).
QVariantMap periodParams(const Period &period);

} // namespace inv

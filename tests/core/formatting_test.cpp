// Dates, amounts, quantities, decimal input and period bounds.

#include "support/scopedclock.h"
#include "core/formatting.h"

#include <gtest/gtest.h>

#include <limits>

using namespace inv;

namespace {

// Shared by the expected amounts and by the decimal input that has a no-break space between its
// digit groups.
const QChar nbsp(0x00A0);

// Expected amounts are typed with an underscore where a no-break space belongs, since in source
// that character can't be told from an ordinary space. Each underscore is replaced, so "5,00_DA"
// becomes 5,00, U+00A0, DA.
QString withNbsp(QString s)
{
    return s.replace(u'_', nbsp);
}

TEST(Formatting, Amounts)
{
    // Rounding to two decimals has to come before grouping: 999.999 becomes 1000.00 and only then
    // needs a thousands separator. An absent value shows as a zero amount, unlike the non-finite
    // values of the next test.
    const std::pair<std::optional<double>, const char *> cases[] = {
        {1234567.891, "1_234_567,89_DA"}, {5.0, "5,00_DA"},   {-0.5, "-0,50_DA"},
        {999.999, "1_000,00_DA"},         {std::nullopt, "0,00_DA"}, {0.005, "0,01_DA"},
        {100.0, "100,00_DA"},             {1000.0, "1_000,00_DA"},
        // No minus sign before an amount that shows as zero.
        {-0.001, "0,00_DA"},              {-0.0, "0,00_DA"},
        // Amounts beyond a 64-bit count of cents (a price times a large
        // quantity) keep their digits.
        {0x1p70, "1_180_591_620_717_411_303_424,00_DA"},
        {-1e17, "-100_000_000_000_000_000,00_DA"},
        // Beyond 2^53 cents the amount times 100 is not exact: the largest
        // line allowed, and cents beside fourteen digits of dinars.
        {1e21, "1_000_000_000_000_000_000_000,00_DA"},
        {123456789012345.67, "123_456_789_012_345,67_DA"},
    };
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(formatAmount(value), withNbsp(QString::fromUtf8(expected)));
}

TEST(Formatting, WhatIsNotAFiniteNumberShowsAsAnErrorNeverAsZero)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    // The warning sign and its no-break space stand before an infinity; NaN shows the sign alone,
    // without the space.
    const QString warning = QStringLiteral("\u26a0\u00a0");
    // A row cell gives an infinite REAL (a sum that overflowed, a value kept
    // in an older file) as "Infinity"; SQLite's own text is "Inf".
    const std::pair<QString, double> stored[] = {
        {QStringLiteral("Infinity"), inf}, {QStringLiteral("-Infinity"), -inf},
        {QStringLiteral("Inf"), inf},      {QStringLiteral("-Inf"), -inf},
        {QStringLiteral(" 67 "), 67.0},
        {QStringLiteral("abc"), 0.0}, {QString(), 0.0},
    };
    // Infinities of the same sign compare equal, so a plain equality check covers them. Spaces
    // around a number are ignored, and text that is no number counts as 0, as does an absent
    // value.
    for (const auto &[text, value] : stored)
        EXPECT_EQ(toNumber(text), value) << text.toStdString();
    EXPECT_EQ(toNumber(std::nullopt), 0.0);

    const struct
    {
        double value;
        QString shown;
    } cases[] = {
        {inf, warning + QStringLiteral("\u221e")},
        {-inf, warning + QStringLiteral("-\u221e")},
        {std::numeric_limits<double>::quiet_NaN(), QStringLiteral("\u26a0")},
    };
    // The three functions must give the same text, so that an overflowed value looks alike in an
    // amount column and in a quantity column.
    for (const auto &c : cases) {
        EXPECT_EQ(formatAmount(c.value), c.shown) << c.value;
        EXPECT_EQ(formatQuantity(c.value), c.shown) << c.value;
        EXPECT_EQ(nonFiniteText(c.value), c.shown) << c.value;
    }
    // The product exceeds the largest double, about 1.8e308, and becomes infinity. A total that
    // overflows while being computed thus shows like one read back from stored text.
    EXPECT_EQ(formatAmount(1e300 * 1e10), formatAmount(toNumber(QStringLiteral("Inf"))));
}

TEST(Formatting, QuantitiesAndDecimalInput)
{
    // Quantities carry no unit and no thousands separator, and show only the decimals they need:
    // 0.125 keeps three, 4.0 none. Binary noise must not show either: 0.1 + 0.2 is
    // 0.30000000000000004 and reads 0,3, while 0.3 - 0.1 - 0.2 is about -2.8e-17 and reads 0
    // without a minus sign.
    EXPECT_EQ(formatQuantity(4.0), QStringLiteral("4"));
    EXPECT_EQ(formatQuantity(2.5), QStringLiteral("2,5"));
    EXPECT_EQ(formatQuantity(std::nullopt), QStringLiteral("0"));
    EXPECT_EQ(formatQuantity(-0.0), QStringLiteral("0"));
    EXPECT_EQ(formatQuantity(0.1 + 0.2), QStringLiteral("0,3"));
    EXPECT_EQ(formatQuantity(0.3 - 0.1 - 0.2), QStringLiteral("0"));
    EXPECT_EQ(formatQuantity(0.125), QStringLiteral("0,125"));
    EXPECT_EQ(formatQuantity(1e20), QStringLiteral("100000000000000000000"));

    // Blank and unreadable input both give nullopt, never 0. Spaces between digits are dropped, so
    // " 1 250,5 " is 1250.5. Typed "inf" is refused here although toNumber accepts "Inf" from
    // stored text.
    const std::pair<QString, std::optional<double>> inputs[] = {
        {QString(), std::nullopt},
        {QStringLiteral("   "), std::nullopt},
        {QStringLiteral("12,50"), 12.5},
        {QStringLiteral(" 1 250,5 "), 1250.5},
        {QStringLiteral("1") + nbsp + QStringLiteral("200"), 1200.0},
        {QStringLiteral("1.2.3"), std::nullopt},
        {QStringLiteral("abc"), std::nullopt},
        {QStringLiteral("-3"), -3.0},
        {QStringLiteral("0x10"), std::nullopt},
        {QStringLiteral("inf"), std::nullopt},
    };
    for (const auto &[text, expected] : inputs)
        EXPECT_EQ(parseDecimal(text), expected) << text.toStdString();
}

TEST(Formatting, DatesAndTimestamps)
{
    // Day, month and time parts are all different single digits, so a swapped field or a missing
    // leading zero changes the text.
    const QDateTime dt(QDate(2026, 3, 5), QTime(7, 8, 9), Qt::UTC);
    EXPECT_EQ(formatTimestamp(dt), QStringLiteral("2026-03-05 07:08:09"));
    EXPECT_EQ(formatStoredDate(dt), QStringLiteral("2026-03-05"));
    EXPECT_EQ(formatDate(dt), QStringLiteral("05/03/2026"));
    EXPECT_EQ(formatDateTime(dt), QStringLiteral("05/03/2026 07:08"));

    // The display functions start from stored text. What they can't read as a date comes back
    // unchanged, so the user still sees it; an absent date gives an empty text, but an absent
    // timestamp gives a dash.
    EXPECT_EQ(displayDate(QStringLiteral("2026-03-05 07:08:09")), QStringLiteral("05/03/2026"));
    EXPECT_EQ(displayDate(QStringLiteral("2026-03-05")), QStringLiteral("05/03/2026"));
    EXPECT_EQ(displayDate(std::nullopt), QString());
    EXPECT_EQ(displayDate(QStringLiteral("hier")), QStringLiteral("hier"));
    EXPECT_EQ(displayTimestamp(QStringLiteral("2026-03-05T07:08:09Z")), QStringLiteral("05/03/2026 07:08"));
    EXPECT_EQ(displayTimestamp(std::nullopt), QStringLiteral("-"));
    EXPECT_EQ(displayTimestamp(QStringLiteral("pas une date")), QStringLiteral("pas une date"));
    // A typed year before 1000 keeps its four digits, so that it reads back.
    const QDateTime early(QDate(200, 1, 1), QTime(0, 0), Qt::UTC);
    EXPECT_EQ(formatTimestamp(early), QStringLiteral("0200-01-01 00:00:00"));
    EXPECT_EQ(formatDate(early), QStringLiteral("01/01/0200"));
    // QDateTime equality compares instants, so the text must be read back as UTC: read as local
    // time it would differ on a machine in another zone.
    EXPECT_EQ(parseDateTime(formatTimestamp(early)), early);
    // Impossible dates and hours are refused, not carried over into March or into the next day.
    EXPECT_FALSE(parseDateTime(QStringLiteral("2026-02-30")).has_value());
    EXPECT_FALSE(parseDateTime(QStringLiteral("2026-01-01 25:00:00")).has_value());
}

TEST(Formatting, IsolationMarks)
{
    // U+2066 and U+2069 open and close a left-to-right isolate, which keeps a voucher number in
    // order inside Arabic text. An empty text gets no marks and so stays empty.
    EXPECT_EQ(isolateLtr(QString()), QString());
    EXPECT_EQ(isolateLtr(QStringLiteral("BA-12")),
              QChar(0x2066) + QStringLiteral("BA-12") + QChar(0x2069));
}

// Times are set in UTC and read back through appNow or periodBounds. The clock's initial value is
// never relied on: each test calls at() before it reads the time.
class ClockTest : public testing::Test
{
protected:
    void at(int y, int m, int d, int h, int min) { clock.set(QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC)); }
    invtest::ScopedClock clock{QDateTime::currentDateTimeUtc()};
};

TEST_F(ClockTest, AppNowIsUtcPlusOneWhateverTheZone)
{
    // One hour more crosses the day, the month and the year at once.
    at(2026, 12, 31, 23, 30);
    EXPECT_EQ(formatTimestamp(appNow()), QStringLiteral("2027-01-01 00:30:00"));
    at(2026, 7, 1, 12, 0); // no summer time either
    EXPECT_EQ(formatTimestamp(appNow()), QStringLiteral("2026-07-01 13:00:00"));
}

TEST_F(ClockTest, PeriodBounds)
{
    at(2026, 12, 16, 10, 0); // a Wednesday
    // The clock is read when the lambda is called, so at() must come first. Missing bounds become
    // the text "null" to let one pair comparison cover both ends.
    auto bounds = [](const char *key) {
        const PeriodBounds b = periodBounds(Period{QString::fromLatin1(key), {}, {}});
        return std::make_pair(b.debut.value_or(QStringLiteral("null")), b.fin.value_or(QStringLiteral("null")));
    };
    using P = std::pair<QString, QString>;
    // The end is the midnight after the last day, here the 17th for a clock on the 16th. "semaine"
    // is the seven days ending today, 10 to 16 December, not the calendar week that began on
    // Monday the 14th.
    EXPECT_EQ(bounds("jour"), P(QStringLiteral("2026-12-16 00:00:00"), QStringLiteral("2026-12-17 00:00:00")));
    EXPECT_EQ(bounds("semaine"), P(QStringLiteral("2026-12-10 00:00:00"), QStringLiteral("2026-12-17 00:00:00")));
    EXPECT_EQ(bounds("mois"), P(QStringLiteral("2026-12-01 00:00:00"), QStringLiteral("2026-12-17 00:00:00")));
    EXPECT_EQ(bounds("annee"), P(QStringLiteral("2026-01-01 00:00:00"), QStringLiteral("2026-12-17 00:00:00")));
    EXPECT_EQ(bounds("tout"), P(QStringLiteral("null"), QStringLiteral("null")));
    // A chosen period without dates has no bounds, just like "tout".
    EXPECT_EQ(bounds("choisie"), P(QStringLiteral("null"), QStringLiteral("null")));

    at(2026, 3, 1, 8, 0); // the 1st of a month: "mois" covers that day only
    EXPECT_EQ(bounds("mois"), P(QStringLiteral("2026-03-01 00:00:00"), QStringLiteral("2026-03-02 00:00:00")));
    at(2026, 2, 28, 23, 30); // already 1 March at UTC+1
    EXPECT_EQ(bounds("jour"), P(QStringLiteral("2026-03-01 00:00:00"), QStringLiteral("2026-03-02 00:00:00")));

    // The last day chosen is included: with 4 May at both ends, the end moves to midnight on 5
    // May.
    const Period oneDay{QStringLiteral("choisie"), QDate(2026, 5, 4), QDate(2026, 5, 4)};
    const QVariantMap params = periodParams(oneDay);
    EXPECT_EQ(params.value(QStringLiteral("debut")).toString(), QStringLiteral("2026-05-04 00:00:00"));
    EXPECT_EQ(params.value(QStringLiteral("fin")).toString(), QStringLiteral("2026-05-05 00:00:00"));
    EXPECT_TRUE(periodParams(Period{}).value(QStringLiteral("debut")).isNull());
}

} // namespace

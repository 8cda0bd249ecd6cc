// The closing sentence of a purchase voucher: its amount in words in French
// and in Arabic, the centimes apart, rounded to the centime, and the
// amounts too large for words in digits.

#include "core/quantity.h"
#include "documents/amountwords.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace inv;

namespace {

struct AmountCase
{
    double amount;
    const char16_t *french;  // the dinars in words (or digits)
    const char16_t *arabic;
    int centimes;
};

const AmountCase kAmounts[] = {
    {0, u"zéro", u"صفر", 0},
    {1, u"un", u"واحد", 0},
    {21, u"vingt-et-un", u"واحد وعشرون", 0},
    {80, u"quatre-vingts", u"ثمانون", 0},
    {71, u"soixante-et-onze", u"واحد وسبعون", 0},
    {1'000'000, u"un million", u"مليون", 0},
    {2500.50, u"deux mille cinq cents", u"ألفين وخمسة مائة", 50},
    // Rounded to the centime: the centimes carry into the dinars.
    {19.999, u"vingt", u"عشرون", 0},
    {0.07, u"zéro", u"صفر", 7},
    // The largest spelled out, then the first written in digits, then the
    // largest line a voucher may hold (a price and a quantity at their
    // limits).
    {1e17, u"cent billiards", u"مائة كوادرليون", 0},
    {kSpelledDinarsLimit, u"1 000 000 000 000 000 000", u"1 000 000 000 000 000 000", 0},
    {kMaxPrice * kMaxQuantity, u"1 000 000 000 000 000 000 000", u"1 000 000 000 000 000 000 000", 0},
};

// `text` with its spaces made no-break spaces, as amounts group their digits.
QString grouped(const char16_t *text)
{
    return QString::fromUtf16(text).replace(u' ', QChar::Nbsp);
}

TEST(AmountWords, SentenceInBothLanguages)
{
    for (const AmountCase &c : kAmounts) {
        SCOPED_TRACE(c.amount);
        const bool digits = c.amount >= kSpelledDinarsLimit;
        const QString french = digits ? grouped(c.french) : QString::fromUtf16(c.french);
        const QString arabic = digits ? grouped(c.arabic) : QString::fromUtf16(c.arabic);
        const QString centimes = QString::number(c.centimes);
        const bool singular = c.amount < 2;
        EXPECT_EQ(amountSentence(u"fr", c.amount),
                  QStringLiteral("Arrêté le présent bon à la somme de : ") + french
                      + (singular ? QStringLiteral(" dinar algérien et ") : QStringLiteral(" dinars algériens et "))
                      + centimes + (c.centimes < 2 ? QStringLiteral(" centime") : QStringLiteral(" centimes")));
        EXPECT_EQ(amountSentence(u"ar", c.amount), QStringLiteral("أوقف هذا الوصل على مبلغ : ") + arabic
                                                       + QStringLiteral(" دينار جزائري و ") + centimes
                                                       + QStringLiteral(" سنتيم"));
    }
}

TEST(AmountWords, UnreadableOrNegativeAmountsReadAsZero)
{
    for (const double amount : {-5.0, std::nan(""), HUGE_VAL}) {
        SCOPED_TRACE(amount);
        EXPECT_EQ(amountSentence(u"fr", amount),
                  QStringLiteral("Arrêté le présent bon à la somme de : zéro dinar algérien et 0 centime"));
    }
}

} // namespace

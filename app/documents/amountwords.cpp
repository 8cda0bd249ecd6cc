/*
 * Splits an amount into whole dinars and centimes, puts the dinars in words or, when too large, in
 * grouped digits, and joins them with translated labels into one sentence.
 */
#include "documents/amountwords.h"

#include "core/formatting.h"
#include "core/translations.h"

#include <unicode/locid.h>
#include <unicode/rbnf.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

namespace inv {

QString spelledOut(QStringView language, qint64 number)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(language == u"ar" ? "ar" : "fr");
    // One formatter per language and thread: building one reads its rules.
    thread_local std::unique_ptr<icu::RuleBasedNumberFormat> formatters[2];
    // The slot follows the same test as the locale, so any language but "ar" shares the French
    // formatter.
    std::unique_ptr<icu::RuleBasedNumberFormat> &formatter = formatters[language == u"ar" ? 1 : 0];
    if (!formatter) {
        formatter = std::make_unique<icu::RuleBasedNumberFormat>(icu::URBNF_SPELLOUT, locale, status);
        if (U_FAILURE(status)) {
            // An emptied slot makes the next call try again; this one falls back to plain digits.
            formatter.reset();
            return QString::number(number);
        }
    }
    icu::UnicodeString words;
    formatter->format(static_cast<int64_t>(number), words);
    // The length is passed because ICU's buffer need not end in a null character.
    return QString(reinterpret_cast<const QChar *>(words.getBuffer()), words.length());
}

QString amountSentence(QStringView language, double amount)
{
    // NaN, infinities and negative amounts are written as zero.
    if (!std::isfinite(amount) || amount < 0)
        amount = 0;
    double dinars = std::floor(amount);
    double centimes = std::round((amount - dinars) * 100);
    // Rounding can fill a whole dinar: 2.999 gives 2 and 100, carried to 3 and 0.
    if (centimes >= 100) {
        dinars += 1;
        centimes = 0;
    }
    QString words;
    if (dinars < kSpelledDinarsLimit) {
        // Below the limit the cast cannot overflow qint64.
        words = spelledOut(language, qint64(dinars));
    } else {
        // Digits grouped by three, as every amount of the documents.
        words = groupThousands(QString::number(dinars, 'f', 0));
    }
    // Zero and one take the singular.
    return trIn(language, u"impr_arrete_somme") + QStringLiteral(" : ") + words + u' '
           + trIn(language, dinars < 2 ? u"impr_dinar" : u"impr_dinars") + u' ' + trIn(language, u"impr_et") + u' '
           + QString::number(qint64(centimes)) + u' '
           + trIn(language, centimes < 2 ? u"impr_centime" : u"impr_centimes");
}

} // namespace inv

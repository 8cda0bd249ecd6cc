#pragma once

// Amounts written in words, as a voucher's total is "arrêté" under its
// table: the dinars spelled out by ICU's rule-based number formatting in
// French or in Arabic, the centimes in digits. Pure; any thread.

#include <QString>
#include <QStringView>

namespace inv {

// The dinars spelled out stay below a trillion (10^18): ICU's spell-out
// rules go wrong from there, and such amounts are written in digits.
inline constexpr double kSpelledDinarsLimit = 1e18;

// `number` (0 or more) in words in `language` ("fr" or "ar").
QString spelledOut(QStringView language, qint64 number);

// The closing sentence of a purchase voucher for `amount` DA in
// `language`: the dinars in words (in digits from kSpelledDinarsLimit) and
// the centimes, the amount rounded to the centime; "dinar" and "centime"
// in the singular for 0 and 1.
QString amountSentence(QStringView language, double amount);

} // namespace inv

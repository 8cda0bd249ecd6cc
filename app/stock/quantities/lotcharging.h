#pragma once

// How the store gives out its lots: the one charging order of a product's
// lots (first expiring first, lots without expiry last) and the arithmetic
// of what is left of each lot. Shared by the lot list, the nearest expiry of
// the products list and the data-set generator's simulated store. Pure.

#include "core/quantity.h"

#include <QAnyStringView>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <optional>

namespace inv {

// Sort keys of a lot's texts: yyyymmdd for an expiry "YYYY-MM-DD",
// yyyymmddhhmmss for a date "YYYY-MM-DD HH:MM:SS". Within one form,
// comparing the keys compares the texts.
inline constexpr int kNoExpiry = -2; // the lot has no expiry ("")
inline constexpr int kOtherForm = -1; // a text in another form: compared as text

int expiryKey(QAnyStringView expiry);  // kNoExpiry for "", kOtherForm for other forms
qint64 dateKey(QAnyStringView date);   // kOtherForm for other forms
QString expiryFromKey(int key);        // the text of a key >= 0
QString dateFromKey(qint64 key);

// Where a lot stands in the charging order.
struct LotOrder
{
    int expiry = kNoExpiry;  // expiryKey of the expiry
    qint64 date = kOtherForm; // dateKey of the date
    QAnyStringView expiryText; // read only when expiry is kOtherForm
    QAnyStringView dateText;   // read only when date is kOtherForm
    std::optional<qint64> lineId; // the purchase line; none for the initial stock
};

// The order of a lot from its texts, which must outlive it when they are not
// in the usual forms.
LotOrder lotOrder(std::optional<qint64> lineId, QAnyStringView date, QAnyStringView expiry);

// The expiries, or the dates, of two lots compared as texts (negative, 0,
// positive), for when one of them is in another form.
int compareExpiryTexts(const LotOrder &a, const LotOrder &b);
int compareDateTexts(const LotOrder &a, const LotOrder &b);

// Whether `a` is charged before `b`: lots with an expiry first; then by
// expiry, then by date (as texts, which sort as dates); then the initial
// stock before the purchase lines, these by line id.
inline bool chargedBefore(const LotOrder &a, const LotOrder &b)
{
    const bool aDated = a.expiry != kNoExpiry;
    const bool bDated = b.expiry != kNoExpiry;
    if (aDated != bDated)
        return aDated;
    if (aDated) {
        if (a.expiry >= 0 && b.expiry >= 0) {
            if (a.expiry != b.expiry)
                return a.expiry < b.expiry;
        } else if (const int c = compareExpiryTexts(a, b)) {
            return c < 0;
        }
    }
    if (a.date >= 0 && b.date >= 0) {
        if (a.date != b.date)
            return a.date < b.date;
    } else if (const int c = compareDateTexts(a, b)) {
        return c < 0;
    }
    if (a.lineId.has_value() != b.lineId.has_value())
        return !a.lineId.has_value();
    return a.lineId.value_or(0) < b.lineId.value_or(0);
}

// What is left of a lot of `quantity` after the write-offs from the store
// that name it (`writtenOff` in all): never below 0 nor above the quantity;
// the quantity itself when nothing was written off. They are charged to that
// lot only, before any other exit.
double leftAfterNamedWriteOffs(double quantity, double writtenOff);

// Puts one product's lots [first, last) in charging order and charges its
// net exits to them: while something is left to charge, each lot in turn
// gives what it has left, up to what is still to charge. What no lot can
// take is dropped; exits of 0 or below charge nothing. `orderOf(lot)` gives
// the lot's LotOrder, `remainingOf(lot)` a double& to what is left of it.
// Every quantity computed on the way is rounded (roundQuantity).
template <typename Iterator, typename OrderOf, typename RemainingOf>
void chargeFirstExpiringFirst(Iterator first, Iterator last, double exits, OrderOf orderOf,
                              RemainingOf remainingOf)
{
    std::sort(first, last,
              [&orderOf](const auto &a, const auto &b) { return chargedBefore(orderOf(a), orderOf(b)); });
    double left = roundQuantity(exits);
    for (Iterator lot = first; lot != last && left > 0; ++lot) {
        double &remaining = remainingOf(*lot);
        const double taken = std::min(left, remaining);
        if (!(taken > 0))
            continue;
        remaining = roundQuantity(remaining - taken);
        left = roundQuantity(left - taken);
    }
}

} // namespace inv

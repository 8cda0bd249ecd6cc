#pragma once

// Quantities are exact to the millionth of a unit. They are stored as
// binary floating-point numbers, so a sum or a difference of them carries
// tiny errors (0,3 − 0,1 − 0,2 gives −5,55e-17): every computed quantity
// goes through roundQuantity before it is compared with zero, charged to a
// lot or shown. SQL that compares such sums rounds them the same way, with
// ROUND(x, 6). Pure; any thread.

namespace inv {

// The number of decimals a quantity keeps.
inline constexpr int kQuantityDecimals = 6;

// The largest quantity a voucher line or a product's initial stock may
// hold: a thousand million units, far beyond any real voucher, and small
// enough that a quantity keeps its six decimals exactly.
inline constexpr double kMaxQuantity = 1e9;
// The largest unit price a purchase line or a product may hold: a million
// million DA. A line's amount (price × quantity) and any sum of them stay
// finite numbers.
inline constexpr double kMaxPrice = 1e12;

// Whether a typed or stored quantity (or price) is a finite number within
// the limit above, either sign; the callers check the sign themselves.
bool isQuantityWithinLimit(double quantity);
bool isPriceWithinLimit(double price);

// `value` rounded to kQuantityDecimals decimals (halves away from zero),
// -0 given as 0. Values too large to carry six decimals, infinities and
// NaN are returned unchanged.
double roundQuantity(double value);

} // namespace inv

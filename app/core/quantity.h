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

// `value` rounded to kQuantityDecimals decimals (halves away from zero),
// -0 given as 0. Values too large to carry six decimals, infinities and
// NaN are returned unchanged.
double roundQuantity(double value);

} // namespace inv

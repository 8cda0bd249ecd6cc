#include "core/quantity.h"

#include <cmath>

namespace inv {

namespace {

constexpr double kScale = 1e6; // 10^kQuantityDecimals
static_assert(kQuantityDecimals == 6);

// From this magnitude on, a double has no digit left below the millionth.
constexpr double kLargest = 0x1p53 / kScale;

} // namespace

bool isQuantityWithinLimit(double quantity)
{
    return std::isfinite(quantity) && std::fabs(quantity) <= kMaxQuantity;
}

bool isPriceWithinLimit(double price)
{
    return std::isfinite(price) && std::fabs(price) <= kMaxPrice;
}

double roundQuantity(double value)
{
    if (!(std::fabs(value) < kLargest))
        return value;
    const double rounded = std::round(value * kScale) / kScale;
    return rounded == 0.0 ? 0.0 : rounded;
}

} // namespace inv

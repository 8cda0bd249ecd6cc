// The rounding of computed quantities to six decimals.

#include "core/quantity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using inv::roundQuantity;

namespace {

TEST(Quantity, SumsAndDifferencesOfDecimalsComeBackExact)
{
    // The second column holds the double nearest to the decimal result. The comparison is exact,
    // without tolerance, so a rounded quantity can be compared with == or tested against zero.
    const struct
    {
        double computed;
        double exact;
    } cases[] = {
        {0.3 - 0.1 - 0.2, 0.0},     // -2.8e-17
        {0.3 - (0.1 + 0.2), 0.0},   // -5.6e-17
        {0.4 - (0.7 - 0.3), 0.0},   // 5.6e-17
        {0.1 + 0.2, 0.3},
        {0.3 - 0.1, 0.2},
        {0.7 - 0.4, 0.3},
        {12.5 - 0.000001, 12.499999},
        {-(0.1 + 0.2), -0.3},
        {0.0000004, 0.0},           // below half a millionth
        {0.0000006, 0.000001},
        {2.5, 2.5},
        {1e9 + 0.1 + 0.2, 1000000000.3},
        {1e20, 1e20},               // no digit below the unit: unchanged
    };
    for (const auto &c : cases)
        EXPECT_EQ(roundQuantity(c.computed), c.exact) << c.computed;
}

TEST(Quantity, NoNegativeZeroAndNonFiniteValuesUnchanged)
{
    // -0.0 == 0.0 holds, so only the sign bit reveals a negative zero. The last case is a small
    // negative value that becomes zero by rounding.
    EXPECT_FALSE(std::signbit(roundQuantity(-0.0)));
    EXPECT_FALSE(std::signbit(roundQuantity(0.3 - 0.1 - 0.2)));
    EXPECT_FALSE(std::signbit(roundQuantity(-0.0000004)));
    EXPECT_EQ(roundQuantity(std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
    // NaN differs from itself, so equality can't check it.
    EXPECT_TRUE(std::isnan(roundQuantity(std::numeric_limits<double>::quiet_NaN())));
}

} // namespace

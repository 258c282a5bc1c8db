/*
 * Checks that MulDiv rounds a * b / c to the nearest integer and returns -1 for a zero divisor or
 * a result too large for int.
 */
#include "platform/core/MulDiv.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(MulDiv, RoundsHalvesAwayFromZeroAndFailsOnOverflow) {
    struct Case {
        int a, b, c, want;
    };
    // 5 * 150 / 100 is 7.5 and gives 8. INT_MAX * 2 / 2 must survive a product wider than 32 bits.
    const Case cases[] = {
        {96, 100, 96, 100},
        {144, 100, 96, 150},
        {5, 150, 100, 8},
        {3, 150, 100, 5},
        {7, 150, 100, 11},
        {1, 150, 100, 2},
        {-12, 150, 100, -18},
        {-5, 150, 100, -8},
        {5, -150, 100, -8},
        {5, 150, -100, -8},
        {-5, -150, -100, -8},
        {1, 1, 3, 0},
        {2, 1, 3, 1},
        {-2, 1, 3, -1},
        {31, 150, 100, 47},
        {7, 1, 0, -1},
        {INT_MAX, 2, 1, -1},
        {INT_MAX, 2, 2, INT_MAX},
        {65536, 65536, 65536, 65536},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.want) << c.a << " * " << c.b << " / " << c.c;
    }
}

}  // namespace

/*
 * Tolerance checks for points and vectors that return a gtest result, so a failed EXPECT_TRUE
 * prints both values and their distance.
 */
#pragma once

#include <gtest/gtest.h>

#include "kit/ge/GePoint2d.h"
#include "kit/ge/GePoint3d.h"

// Component-wise comparison with a stated tolerance and a readable failure message.
inline ::testing::AssertionResult nearPoint(const OdGePoint3d& a, const OdGePoint3d& b, double tol) {
    // The limit applies to the straight-line distance: errors of 3 and 4 in two coordinates count
    // as 5. A NaN coordinate fails.
    if (a.distanceTo(b) <= tol) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << "), distance " << a.distanceTo(b);
}

inline ::testing::AssertionResult nearPoint(const OdGePoint2d& a, const OdGePoint2d& b, double tol) {
    if (a.distanceTo(b) <= tol) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ") vs (" << b.x << ", " << b.y
                                         << "), distance " << a.distanceTo(b);
}

// With both vectors set off from the origin, the distance between their tips is the length of
// their difference.
inline ::testing::AssertionResult nearVector(const OdGeVector3d& a, const OdGeVector3d& b, double tol) {
    return nearPoint(OdGePoint3d::kOrigin + a, OdGePoint3d::kOrigin + b, tol);
}

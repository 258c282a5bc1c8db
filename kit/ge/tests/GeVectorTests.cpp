/*
 * Pins down how vectors and points behave in ordinary and degenerate cases: normalizing, angles,
 * perpendiculars, direction tests, rotation, mirroring, projection and equality. The tests share
 * no state of their own. Several use pairs of values just inside and just outside a tolerance or
 * threshold, so a changed limit shows up as a failure.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kit/ge/GePoint3d.h"
#include "kit/ge/GeVector2d.h"
#include "kit/ge/GeVector3d.h"
#include "kit/ge/tests/GeTestUtil.h"

namespace {

TEST(GeVector, ZeroLengthNormalizeReportsAndKeepsVector) {
    OdGeVector3d v(0, 0, 0);
    OdGe::ErrorCondition status = OdGe::kOk;
    v.normalize(OdGeContext::gTol, status);
    EXPECT_EQ(status, OdGe::k0This);
    EXPECT_EQ(v.x, 0.0);
    // Dividing the zero vector by its own length would give NaN here.
    EXPECT_FALSE(std::isnan(v.normal().x));
    // The length is not zero but lies within the tolerance, so it is reported in the same way.
    OdGeVector2d w(1e-12, 0);
    w.normalize(OdGeContext::gTol, status);
    EXPECT_EQ(status, OdGe::k0This);
    OdGeVector3d u(3, 4, 0);
    // The status still holds the error from the call before, so this also shows that success
    // overwrites it.
    u.normalize(OdGeContext::gTol, status);
    EXPECT_EQ(status, OdGe::kOk);
    EXPECT_NEAR(u.x, 0.6, 1e-15);
    EXPECT_NEAR(u.y, 0.8, 1e-15);
}

struct AngleCase {
    OdGeVector3d from, to, ref;
    double expected;
};

// Angles about a reference run from 0 up to a full turn, and flipping the reference turns a
// quarter into three quarters. In the last row, y to z is the positive direction about x, so z to
// y takes 3π/2, whatever the lengths.
TEST(GeVector, AngleToAboutReferenceRunsCounterClockwise) {
    const AngleCase cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, OdaPI / 2},      {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}, 3 * OdaPI / 2},
        {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, OdaPI},         {{1, 0, 0}, {1, 0, 0}, {0, 0, 1}, 0.0},
        {{1, 0, 0}, {1, -1, 0}, {0, 0, 1}, 7 * OdaPI / 4}, {{0, 0, 2}, {0, 3, 0}, {1, 0, 0}, 3 * OdaPI / 2},
    };
    for (const AngleCase& c : cases) {
        EXPECT_NEAR(c.from.angleTo(c.to, c.ref), c.expected, 1e-12);
        // Without a reference the smaller of the two ways round is returned: 7π/4 becomes π/4.
        EXPECT_NEAR(c.from.angleTo(c.to), std::min(c.expected, Oda2PI - c.expected), 1e-12);
    }
    // The result is not negative, as std::atan2 would give (-3π/4) for this vector.
    EXPECT_NEAR(OdGeVector2d(-1, -1).angle(), 5 * OdaPI / 4, 1e-12);
    EXPECT_EQ(OdGeVector2d(0, 0).angle(), 0.0);
}

TEST(GeVector, PerpVectorFollowsArbitraryAxisRule) {
    struct Case {
        OdGeVector3d normal, expectedX;
    };
    // For the normal (1, 1, 0), scaled to (k, k, 0), the cross product of Z with it is (-k, k, 0).
    const double k = std::sqrt(0.5);
    const Case cases[] = {
        {{0, 0, 1}, {1, 0, 0}},
        {{0, 0, -1}, {-1, 0, 0}},
        {{1, 0, 0}, {0, 1, 0}},
        {{0, 1, 0}, {-1, 0, 0}},
        {{0, 0, 5}, {1, 0, 0}},
        // Just under the 1/64 threshold the Y axis is used; just above it the Z axis.
        {{0.01, 0, 1}, OdGeVector3d(0, 1, 0).crossProduct(OdGeVector3d(0.01, 0, 1).normal()).normal()},
        {{0.02, 0, 1}, OdGeVector3d(0, 0, 1).crossProduct(OdGeVector3d(0.02, 0, 1).normal()).normal()},
        {{1, 1, 0}, {-k, k, 0}},
    };
    for (const Case& c : cases) {
        const OdGeVector3d x = c.normal.perpVector();
        EXPECT_TRUE(nearVector(x, c.expectedX, 1e-12));
        EXPECT_TRUE(x.isPerpendicularTo(c.normal));
        EXPECT_TRUE(x.isUnitLength());
    }
}

TEST(GeVector, DirectionRelations) {
    const OdGeVector3d a(1, 2, 3);
    EXPECT_TRUE(a.isParallelTo(a * -4.0));
    EXPECT_FALSE(a.isCodirectionalTo(a * -4.0));
    EXPECT_TRUE(a.isCodirectionalTo(a * 0.5));
    EXPECT_TRUE(a.isPerpendicularTo(a.perpVector()));
    // A zero vector has no direction, so it is neither parallel nor perpendicular to another,
    // although its dot product is 0.
    EXPECT_FALSE(a.isParallelTo(OdGeVector3d()));
    EXPECT_FALSE(OdGeVector3d().isPerpendicularTo(a));
    EXPECT_TRUE(OdGeVector2d(2, 0).isParallelTo({-1, 1e-12}));
    EXPECT_FALSE(OdGeVector2d(2, 0).isParallelTo({-1, 1e-6}));
}

TEST(GeVector, RotateMirrorAndProject) {
    OdGeVector3d v(1, 0, 0);
    v.rotateBy(OdaPI / 2, OdGeVector3d::kZAxis);
    EXPECT_TRUE(nearVector(v, {0, 1, 0}, 1e-15));
    v.rotateBy(1.0, OdGeVector3d());  // no axis: unchanged
    EXPECT_TRUE(nearVector(v, {0, 1, 0}, 1e-15));
    OdGeVector3d m(1, 2, 3);
    // The argument is the normal of the mirror plane and need not be a unit vector: only z changes
    // sign.
    m.mirror({0, 0, 2});
    EXPECT_TRUE(nearVector(m, {1, 2, -3}, 1e-15));
    EXPECT_TRUE(nearVector(OdGeVector3d(1, 2, 3).orthoProject({0, 0, 1}), {1, 2, 0}, 1e-15));
    // Projection along (1, 0, -1) onto the XY plane: the z component slides into x.
    EXPECT_TRUE(nearVector(OdGeVector3d(0, 0, 2).project({0, 0, 1}, {1, 0, -1}), {2, 0, 0}, 1e-14));
    // A direction lying in the plane cannot project: the vector comes back unchanged.
    EXPECT_TRUE(nearVector(OdGeVector3d(0, 0, 2).project({0, 0, 1}, {1, 0, 0}), {0, 0, 2}, 0));
    OdGeVector2d w(1, 1);
    // In 2D the argument is the direction of the mirror line instead, so x stays and y changes
    // sign.
    w.mirror({1, 0});
    EXPECT_NEAR(w.x, 1, 1e-15);
    EXPECT_NEAR(w.y, -1, 1e-15);
}

TEST(GePoint, EqualityUsesTolerance) {
    // The two differences, 1e-11 and 1e-9, lie on either side of the default tolerance used by the
    // operators.
    EXPECT_EQ(OdGePoint3d(1, 2, 3), OdGePoint3d(1, 2, 3 + 1e-11));
    EXPECT_NE(OdGePoint3d(1, 2, 3), OdGePoint3d(1, 2, 3 + 1e-9));
    EXPECT_TRUE(OdGePoint3d(1, 2, 3).isEqualTo({1, 2, 3.001}, OdGeTol(0.01)));
    OdGePoint3d p(2, 0, 0);
    p.rotateBy(OdaPI, OdGeVector3d::kZAxis, {1, 0, 0});
    EXPECT_TRUE(nearPoint(p, {0, 0, 0}, 1e-15));
    // Scaling about (1, 1, 1) gives 1 + 2 * (3 - 1) = 5, exact in floating point, hence the zero
    // tolerance.
    p.set(3, 3, 3).scaleBy(2, {1, 1, 1});
    EXPECT_TRUE(nearPoint(p, {5, 5, 5}, 0));
}

}  // namespace

/*
 * Checks axis-aligned boxes, the bounding block that can also be a parallelepiped, and planes. The
 * box tests start from the empty state and follow it through growing, transforming and overlap
 * queries, since an empty box has to stay empty and add nothing throughout. The plane tests cover
 * projection and coordinates within the plane, then inputs that define no proper plane.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kit/ge/GeBoundBlock3d.h"
#include "kit/ge/GeExtents2d.h"
#include "kit/ge/GeExtents3d.h"
#include "kit/ge/GeMatrix2d.h"
#include "kit/ge/GeMatrix3d.h"
#include "kit/ge/GePlane.h"
#include "kit/ge/tests/GeTestUtil.h"

namespace {

TEST(GeExtents3d, NewBoxIsEmptyWithSentinelCorners) {
    const OdGeExtents3d ext;
    EXPECT_FALSE(ext.isValidExtents());
    // The empty state is stored as a minimum above the maximum. With 1e20 and -1e20 the first
    // ordinary point is below the one and above the other, so it replaces both corners.
    EXPECT_EQ(ext.minPoint().x, 1e20);
    EXPECT_EQ(ext.minPoint().z, 1e20);
    EXPECT_EQ(ext.maxPoint().y, -1e20);
    EXPECT_TRUE(ext.isEqualTo(OdGeExtents3d::kInvalid));
    EXPECT_FALSE(OdGeExtents2d().isValidExtents());
    EXPECT_EQ(OdGeExtents2d().maxPoint().x, -1e20);
}

TEST(GeExtents3d, FirstPointSetsBothCornersThenGrows) {
    OdGeExtents3d ext;
    ext.addPoint({1, 2, 3});
    EXPECT_TRUE(ext.isValidExtents());
    EXPECT_TRUE(nearPoint(ext.minPoint(), {1, 2, 3}, 0));
    EXPECT_TRUE(nearPoint(ext.maxPoint(), {1, 2, 3}, 0));
    ext.addPoint({-1, 5, 3});
    ext.addExt(OdGeExtents3d());  // empty adds nothing
    // The corners are taken per coordinate, so neither has to be a point that was added: here they
    // combine (1, 2, 3) and (-1, 5, 3). Had the empty box's corners been added as points, the box
    // would have grown to 1e20.
    EXPECT_TRUE(nearPoint(ext.minPoint(), {-1, 2, 3}, 0));
    EXPECT_TRUE(nearPoint(ext.maxPoint(), {1, 5, 3}, 0));
    EXPECT_TRUE(nearPoint(ext.center(), {0, 3.5, 3}, 0));
    // Containment allows a tiny margin: 1e-11 beyond the face still counts as inside, 0.1 does
    // not.
    EXPECT_TRUE(ext.contains(OdGePoint3d(0, 5 + 1e-11, 3)));
    EXPECT_FALSE(ext.contains(OdGePoint3d(0, 5.1, 3)));
}

TEST(GeExtents3d, TransformBoxesTheMovedCorners) {
    OdGeExtents3d ext({0, 0, 0}, {2, 1, 0});
    ext.transformBy(OdGeMatrix3d::rotation(OdaPI / 2, OdGeVector3d::kZAxis));
    // The quarter turn takes (2, 1) to (-1, 2), so the old minimum and maximum are no longer the
    // extreme corners and the box has to be built again from all of them.
    EXPECT_TRUE(nearPoint(ext.minPoint(), {-1, 0, 0}, 1e-15));
    EXPECT_TRUE(nearPoint(ext.maxPoint(), {0, 2, 0}, 1e-15));
    OdGeExtents3d square({0, 0, 0}, {1, 1, 0});
    square.transformBy(OdGeMatrix3d::rotation(OdaPI / 4, OdGeVector3d::kZAxis));
    // The turned unit square is sqrt(2) wide, and its new box holds more than the square itself.
    // Turning that box back would give a side of 2, not 1.
    EXPECT_NEAR(square.diagonal().x, std::sqrt(2.0), 1e-15);
    OdGeExtents3d empty;
    // Scaling the stored corners would turn 1e20 into 2e20 and the box would no longer equal
    // kInvalid, so an empty box has to pass through unchanged.
    empty.transformBy(OdGeMatrix3d::scaling(2.0));
    EXPECT_FALSE(empty.isValidExtents());
    EXPECT_TRUE(empty.isEqualTo(OdGeExtents3d::kInvalid));
    OdGeExtents2d flat({0, 0}, {2, 1});
    flat.transformBy(OdGeMatrix2d::rotation(OdaPI));
    EXPECT_TRUE(nearPoint(flat.minPoint(), {-2, -1}, 1e-15));
}

TEST(GeExtents3d, OverlapQueries) {
    const OdGeExtents3d a({0, 0, 0}, {2, 2, 2});
    OdGeExtents3d common;
    EXPECT_EQ(a.intersectWith(OdGeExtents3d({1, 1, 1}, {3, 3, 3}), &common), OdGe::kIntersectOk);
    EXPECT_TRUE(common.isEqualTo(OdGeExtents3d({1, 1, 1}, {2, 2, 2})));
    // A miss also resets the result to an empty box, so the overlap from the call before does not
    // survive.
    EXPECT_EQ(a.intersectWith(OdGeExtents3d({3, 0, 0}, {4, 1, 1}), &common), OdGe::kIntersectNot);
    EXPECT_FALSE(common.isValidExtents());
    EXPECT_TRUE(a.isDisjoint(OdGeExtents3d({3, 0, 0}, {4, 1, 1})));
    EXPECT_FALSE(a.isDisjoint(OdGeExtents3d({2, 0, 0}, {4, 1, 1})));  // touching faces meet
    EXPECT_TRUE(a.isDisjoint(OdGeExtents3d()));
    EXPECT_TRUE(a.contains(OdGeExtents3d({0.5, 0.5, 0.5}, {1, 1, 1})));
    OdGeExtents3d c;
    // The corners are sorted per coordinate: (3, -1, 0) and (1, 2, -5) give (1, -1, -5) and (3, 2,
    // 0). The expansion below then takes the maximum to (4, 3, 1).
    c.comparingSet({3, -1, 0}, {1, 2, -5});
    EXPECT_TRUE(nearPoint(c.minPoint(), {1, -1, -5}, 0));
    c.expandBy({1, 1, 1});
    EXPECT_TRUE(nearPoint(c.maxPoint(), {4, 3, 1}, 0));
}

TEST(GeBoundBlock3d, BoxAndParallelepiped) {
    OdGeBoundBlock3d block({2, 2, 0}, {0, 0, 1});
    EXPECT_TRUE(block.isBox());
    EXPECT_TRUE(nearPoint(block.minPoint(), {0, 0, 0}, 0));
    EXPECT_TRUE(nearPoint(block.maxPoint(), {2, 2, 1}, 0));
    // Swelling by 1 moves the corners to (-1, -1, -1) and (3, 3, 2); the point added next changes
    // the maximum in x alone.
    block.swell(1.0);
    EXPECT_TRUE(nearPoint(block.minPoint(), {-1, -1, -1}, 0));
    block.extend({10, 0, 0});
    EXPECT_TRUE(nearPoint(block.maxPoint(), {10, 3, 2}, 0));
    // A rotated unit square kept as a parallelepiped: its corners are exact, its box is the bound.
    OdGeBoundBlock3d tilted(OdGePoint3d::kOrigin, {1, 1, 0}, {-1, 1, 0}, {0, 0, 1});
    EXPECT_FALSE(tilted.isBox());
    EXPECT_TRUE(tilted.contains({0, 1, 0.5}));
    // In terms of the sides (1, 1) and (-1, 1) this point is 0.55 of the first and -0.45 of the
    // second, and the negative share puts it outside. After setToBox the same point is inside.
    EXPECT_FALSE(tilted.contains({1, 0.1, 0.5}));  // inside the box, outside the block
    EXPECT_TRUE(nearPoint(tilted.center(), {0, 1, 0.5}, 1e-15));
    tilted.setToBox(true);
    EXPECT_TRUE(tilted.contains({1, 0.1, 0.5}));
    EXPECT_TRUE(nearPoint(tilted.minPoint(), {-1, 0, 0}, 0));
}

TEST(GePlane, CoefficientsProjectionAndCoordinates) {
    const OdGePlane plane(0, 0, 2, -4);  // z = 2
    double a, b, c, d;
    // The coefficients come back scaled to a unit normal, with d divided by the same length: (0,
    // 0, 2, -4) becomes (0, 0, 1, -2).
    plane.getCoefficients(a, b, c, d);
    EXPECT_NEAR(c, 1.0, 1e-15);
    EXPECT_NEAR(d, -2.0, 1e-15);
    EXPECT_NEAR(plane.signedDistanceTo({5, 5, 5}), 3.0, 1e-15);
    EXPECT_TRUE(nearPoint(OdGePoint3d(1, 2, 9).orthoProject(plane), {1, 2, 2}, 1e-15));
    EXPECT_TRUE(nearPoint(OdGePoint3d(0, 0, 5).project(plane, {1, 0, -1}), {3, 0, 2}, 1e-14));
    // A direction parallel to the plane never reaches it, and the point comes back unchanged.
    // OdGeMatrix3d::projection treats the same case differently and projects orthogonally.
    EXPECT_TRUE(nearPoint(OdGePoint3d(0, 0, 5).project(plane, {1, 0, 0}), {0, 0, 5}, 0));
    OdGePoint3d m(1, 2, 3);
    EXPECT_TRUE(nearPoint(m.mirror(plane), {1, 2, 1}, 1e-15));

    const OdGePlane tilted({1, 1, 1}, OdGeVector3d(1, 2, 2));
    for (const OdGePoint2d& uv : {OdGePoint2d(0, 0), OdGePoint2d(3, -2), OdGePoint2d(-1, 7)}) {
        const OdGePoint3d p(tilted, uv);
        EXPECT_TRUE(tilted.isOn(p));
        EXPECT_TRUE(nearPoint(p.convert2d(tilted), uv, 1e-14));
    }
}

TEST(GePlane, DegenerateInputsStillGiveAPlane) {
    const OdGePlane fromZero({1, 2, 3}, OdGeVector3d());
    EXPECT_TRUE(nearVector(fromZero.normal(), {0, 0, 1}, 0));
    const OdGePlane collinear(OdGePoint3d(0, 0, 0), OdGePoint3d(1, 1, 1), OdGePoint3d(2, 2, 2));
    EXPECT_FALSE(std::isnan(collinear.normal().x));
    // Three collinear points leave the normal open, so the test asks for a unit vector without
    // naming its direction.
    EXPECT_TRUE(collinear.normal().isUnitLength());
    const OdGePlane three(OdGePoint3d(0, 0, 1), OdGePoint3d(1, 0, 1), OdGePoint3d(0, 1, 1));
    EXPECT_TRUE(nearVector(three.normal(), {0, 0, 1}, 1e-15));
    EXPECT_TRUE(three.isCoplanarTo(OdGePlane(0, 0, 1, -1)));
    const OdGePlane skewAxes({0, 0, 0}, OdGeVector3d(2, 0, 0), OdGeVector3d(1, 1, 0));
    OdGePoint3d o;
    OdGeVector3d u, v;
    skewAxes.get(o, u, v);
    // The given axes are not perpendicular. The second one loses its part along the first and
    // comes back with unit length, so (1, 1, 0) becomes (0, 1, 0).
    EXPECT_TRUE(nearVector(v, {0, 1, 0}, 1e-15));
    OdGePlane moved = OdGePlane::kXYPlane;
    // The translation acts first and lifts the plane to z = 3; the quarter turn about x then takes
    // (0, 0, 3) to (0, -3, 0).
    moved.transformBy(OdGeMatrix3d::rotation(OdaPI / 2, OdGeVector3d::kXAxis) *
                      OdGeMatrix3d::translation({0, 0, 3}));
    EXPECT_TRUE(nearVector(moved.normal(), {0, -1, 0}, 1e-15));
    EXPECT_NEAR(moved.distanceTo(OdGePoint3d::kOrigin), 3.0, 1e-15);
}

}  // namespace

/*
 * Checks 2D and 3D transforms: how they are built, in which order products act, how they are
 * inverted and how they carry plane coordinates to the world and back. Most expectations are a
 * point worked out by hand; where that is impractical, a transform is combined with its inverse or
 * two routes to the same world point are compared. Matrices act on column vectors, so a product is
 * read from right to left throughout.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kit/ge/GeMatrix2d.h"
#include "kit/ge/GeMatrix3d.h"
#include "kit/ge/GePlane.h"
#include "kit/ge/GeScale3d.h"
#include "kit/ge/tests/GeTestUtil.h"

namespace {

// A transform mixing every kind of part, so products and inverses see non-trivial entries.
OdGeMatrix3d mixedTransform() {
    // The scaling acts first, then the rotation about (1, 1, 1), then the translation. The
    // determinant is that of the scaling alone, 2 * 0.5 * 3 = 3, which the inverse test relies on.
    return OdGeMatrix3d::translation({3, -2, 7}) * OdGeMatrix3d::rotation(0.7, {1, 2, 3}, {1, 1, 1}) *
           OdGeMatrix3d::scaling(OdGeScale3d(2, 0.5, 3));
}

TEST(GeMatrix3d, RotationFollowsRightHandRuleAboutCenter) {
    struct Case {
        double angle;
        OdGeVector3d axis;
        OdGePoint3d center, in, out;
    };
    // Reversing the axis reverses the turn. The half turn about (1, 1, 0) takes the offset (1, 0,
    // 5) to (-1, 0, 5), which gives (0, 1, 5). A third of a turn about (1, 1, 1) moves x to y, and
    // that axis is not of unit length, so the rotation has to normalise it.
    const Case cases[] = {
        {OdaPI / 2, {0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
        {OdaPI / 2, {0, 0, -1}, {0, 0, 0}, {1, 0, 0}, {0, -1, 0}},
        {OdaPI / 2, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {OdaPI, {0, 0, 1}, {1, 1, 0}, {2, 1, 5}, {0, 1, 5}},
        {2 * OdaPI / 3, {1, 1, 1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(nearPoint(OdGeMatrix3d::rotation(c.angle, c.axis, c.center) * c.in, c.out, 1e-14));
    }
}

TEST(GeMatrix3d, ProductAppliesRightOperandFirst) {
    const OdGeMatrix3d move = OdGeMatrix3d::translation({10, 0, 0});
    const OdGeMatrix3d turn = OdGeMatrix3d::rotation(OdaPI / 2, OdGeVector3d::kZAxis);
    // With turn acting first, (1, 0, 0) goes to (0, 1, 0) and then to (10, 1, 0). In the other
    // order it goes to (11, 0, 0) and then to (0, 11, 0).
    EXPECT_TRUE(nearPoint((move * turn) * OdGePoint3d(1, 0, 0), {10, 1, 0}, 1e-14));
    EXPECT_TRUE(nearPoint((turn * move) * OdGePoint3d(1, 0, 0), {0, 11, 0}, 1e-14));
    OdGeMatrix3d m = move;
    m.preMultBy(turn);
    EXPECT_TRUE(m.isEqualTo(turn * move));
    m = move;
    m.postMultBy(turn);
    EXPECT_TRUE(m.isEqualTo(move * turn));
    // Vectors ignore the translation.
    EXPECT_TRUE(nearVector((move * turn) * OdGeVector3d(1, 0, 0), {0, 1, 0}, 1e-14));
}

TEST(GeMatrix3d, InverseUndoesTransform) {
    const OdGeMatrix3d m = mixedTransform();
    const OdGeMatrix3d inv = m.inverse();
    EXPECT_TRUE((m * inv).isEqualTo(OdGeMatrix3d::kIdentity, OdGeTol(1e-12)));
    const OdGePoint3d p(4, -5, 6);
    EXPECT_TRUE(nearPoint(inv * (m * p), p, 1e-12));
    EXPECT_NEAR(m.det(), 2 * 0.5 * 3, 1e-12);
    // Tiny but regular scales still invert.
    const OdGeMatrix3d tiny = OdGeMatrix3d::scaling(1e-6);
    // The determinant here is 1e-18, so comparing it with a fixed small number would call the
    // matrix singular. The check has to allow for the size of the entries.
    EXPECT_FALSE(tiny.isSingular());
    EXPECT_TRUE(nearPoint(tiny.inverse() * OdGePoint3d(1e-6, 0, 0), {1, 0, 0}, 1e-12));
    // A screen's view of a drawing a billion units a pixel (or a millionth) across: scales far below
    // the translation of hundreds of pixels.
    // And the map from there to the view's own axes about a target far out: a translation by far
    // coordinates beside unit axes.
    for (double unitsPerPixel : {1e9, 1e12, 1e-6}) {
        SCOPED_TRACE(unitsPerPixel);
        OdGeMatrix3d toScreen = OdGeMatrix3d::scaling(OdGeScale3d(1 / unitsPerPixel, -1 / unitsPerPixel, 1));
        toScreen.setTranslation(OdGeVector3d(800, 500, 0));
        // At 1e12 units per pixel this translation reaches 2e14 beside axes of length 1, while
        // toScreen has axes of 1e-12 beside a translation of 800. Neither is singular, so the size
        // of the translation must not count against the axes.
        const OdGeMatrix3d toEye = OdGeMatrix3d::translation(OdGeVector3d(-2e2 * unitsPerPixel, 1.5e2 * unitsPerPixel, -1));
        ASSERT_FALSE(toEye.isSingular());
        const OdGePoint3d far(123 * unitsPerPixel, 45 * unitsPerPixel, 0);
        const OdGePoint3d eyeBack = toEye.inverse() * (toEye * far);
        // The tolerance grows with the coordinate. Near 1.23e14 neighbouring doubles are about
        // 0.016 apart, so a fixed tolerance of 1e-9 could be met by an exact match alone.
        EXPECT_NEAR(eyeBack.x, far.x, 1e-9 * std::fabs(far.x));
        EXPECT_NEAR(eyeBack.y, far.y, 1e-9 * std::fabs(far.y));
        ASSERT_FALSE(toScreen.isSingular());
        // Whatever the scale, this point lands on the screen at (1000, 650): 200 + 800 and 150 +
        // 500.
        const OdGePoint3d world(200 * unitsPerPixel, -150 * unitsPerPixel, 0);
        const OdGePoint3d back = toScreen.inverse() * (toScreen * world);
        EXPECT_NEAR(back.x, world.x, 1e-9 * std::fabs(world.x));
        EXPECT_NEAR(back.y, world.y, 1e-9 * std::fabs(world.y));
    }
}

TEST(GeMatrix3d, SingularMatrixIsReportedAndLeftAlone) {
    const OdGeMatrix3d flat = OdGeMatrix3d::scaling(OdGeScale3d(1, 1, 0));
    EXPECT_TRUE(flat.isSingular());
    OdGeMatrix3d out;
    // The two ways to invert report failure differently: this one returns false, while invert()
    // below gives no result and leaves the matrix as it was.
    EXPECT_FALSE(flat.inverse(out, 1e-10));
    OdGeMatrix3d copy = flat;
    copy.invert();
    EXPECT_TRUE(copy.isEqualTo(flat));
    EXPECT_EQ(flat.det(), 0.0);
    OdGeMatrix3d zero;
    // With the whole diagonal cleared there is no scale left to measure a determinant against, and
    // the answer still has to be singular.
    zero.entry[0][0] = zero.entry[1][1] = zero.entry[2][2] = zero.entry[3][3] = 0.0;
    EXPECT_TRUE(zero.isSingular());
}

TEST(GeMatrix3d, MirroringAndProjection) {
    const OdGePlane plane({0, 0, 2}, OdGeVector3d::kZAxis);
    EXPECT_TRUE(nearPoint(OdGeMatrix3d::mirroring(plane) * OdGePoint3d(1, 2, 5), {1, 2, -1}, 1e-14));
    // A mirror keeps sizes but swaps handedness, hence -1.
    EXPECT_NEAR(OdGeMatrix3d::mirroring(plane).det(), -1.0, 1e-14);
    // This overload mirrors through a point instead of a plane: 2 * (1, 1, 1) - (0, 0, 0) = (2, 2,
    // 2).
    EXPECT_TRUE(
        nearPoint(OdGeMatrix3d::mirroring(OdGePoint3d(1, 1, 1)) * OdGePoint3d(0, 0, 0), {2, 2, 2}, 0));
    // Oblique projection along (1, 0, -1) onto z = 2.
    EXPECT_TRUE(
        nearPoint(OdGeMatrix3d::projection(plane, {1, 0, -1}) * OdGePoint3d(0, 0, 5), {3, 0, 2}, 1e-14));
    // A direction parallel to the plane falls back to the orthogonal projection.
    EXPECT_TRUE(
        nearPoint(OdGeMatrix3d::projection(plane, {1, 0, 0}) * OdGePoint3d(4, 3, 5), {4, 3, 2}, 1e-14));
}

TEST(GeMatrix3d, PlaneToWorldUsesArbitraryAxisFrame) {
    // The arbitrary axis rule takes x as Y cross n when both n.x and n.y are below 1/64 in size,
    // and as Z cross n otherwise. The list reaches both branches: (0.01, 0.01, -1) still falls
    // under the first, (1, 0, 0) and (0.3, -0.2, 0.9) under the second. Some normals are not of
    // unit length, so the frame has to normalise them.
    const OdGeVector3d normals[] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {0.3, -0.2, 0.9}, {0.01, 0.01, -1}};
    for (const OdGeVector3d& n : normals) {
        const OdGeMatrix3d toWorld = OdGeMatrix3d::planeToWorld(n);
        EXPECT_TRUE(nearVector(toWorld.getCsXAxis(), n.perpVector(), 1e-15));
        EXPECT_TRUE(nearVector(toWorld.getCsZAxis(), n.normal(), 1e-15));
        EXPECT_TRUE(toWorld.isUniScaledOrtho());
        EXPECT_NEAR(toWorld.det(), 1.0, 1e-14);  // right-handed
        EXPECT_TRUE(
            (toWorld * OdGeMatrix3d::worldToPlane(n)).isEqualTo(OdGeMatrix3d::kIdentity, OdGeTol(1e-14)));
    }
    // Object coordinates of a circle drawn with normal (0, 0, -1) have mirrored x.
    EXPECT_TRUE(nearPoint(OdGeMatrix3d::planeToWorld(OdGeVector3d(0, 0, -1)) * OdGePoint3d(5, 0, 2),
                          {-5, 0, -2}, 1e-15));
    const OdGePlane plane({1, 2, 3}, OdGeVector3d(1, 0, 0), OdGeVector3d(0, 0, 1));
    // A plane given with its own axes uses those instead of the arbitrary axis rule: 2 along x and
    // 3 along z from (1, 2, 3) give (3, 2, 6).
    EXPECT_TRUE(nearPoint(OdGeMatrix3d::planeToWorld(plane) * OdGePoint3d(2, 3, 0), {3, 2, 6}, 1e-15));
    EXPECT_TRUE(nearPoint(OdGeMatrix3d::worldToPlane(plane) * OdGePoint3d(3, 2, 6), {2, 3, 0}, 1e-15));
}

TEST(GeMatrix3d, AlignCoordSysMapsFrames) {
    const OdGeMatrix3d m = OdGeMatrix3d::alignCoordSys({1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {5, 5, 5},
                                                       {0, 2, 0}, {-2, 0, 0}, {0, 0, 2});
    EXPECT_TRUE(nearPoint(m * OdGePoint3d(1, 0, 0), {5, 5, 5}, 1e-14));
    // A point is read as an offset from the old origin (1, 0, 0), and that offset is laid out
    // along the new axes from (5, 5, 5). Here the offset is one step along x, which becomes (0, 2,
    // 0). For (1, 1, 1) the offset is (0, 1, 1), so (-2, 0, 0) and (0, 0, 2) are added.
    EXPECT_TRUE(nearPoint(m * OdGePoint3d(2, 0, 0), {5, 7, 5}, 1e-14));
    EXPECT_TRUE(nearPoint(m * OdGePoint3d(1, 1, 1), {3, 5, 7}, 1e-14));
    EXPECT_TRUE(m.isUniScaledOrtho());
    EXPECT_NEAR(m.scale(), 2.0, 1e-15);
    // Unequal scales keep the axes perpendicular but not equally long, so the uniform check fails
    // while the scaled one below passes.
    EXPECT_FALSE(OdGeMatrix3d::scaling(OdGeScale3d(1, 2, 1)).isUniScaledOrtho());
    EXPECT_TRUE(OdGeMatrix3d::scaling(OdGeScale3d(1, 2, 1)).isScaledOrtho());
}

TEST(GeMatrix3d, ConvertToLocalKeepsWorldPositions) {
    struct Case {
        OdGeMatrix3d m;
        OdGeVector3d normal;
        double elevation;
    };
    const Case cases[] = {
        {OdGeMatrix3d::rotation(0.5, OdGeVector3d::kZAxis, {1, 2, 0}), {0, 0, 1}, 4.0},
        {OdGeMatrix3d::mirroring(OdGePlane(OdGePoint3d::kOrigin, OdGeVector3d::kYAxis)), {0, 0, 1}, 0.0},
        {OdGeMatrix3d::translation({1, 2, 3}) * OdGeMatrix3d::scaling(2.0), {0.3, 0.4, 0.8}, -1.5},
        {OdGeMatrix3d::rotation(1.0, {1, 0, 0}), {0, 0, 1}, 2.0},
    };
    for (const Case& c : cases) {
        // convertToLocal reads the old normal and elevation and overwrites them with the new ones.
        // Copies are passed because the old values are still needed to place the points before the
        // transform.
        OdGeVector3d normal = c.normal;
        double elevation = c.elevation;
        const OdGeMatrix2d local = c.m.convertToLocal(normal, elevation);
        for (const OdGePoint2d& p : {OdGePoint2d(0, 0), OdGePoint2d(3, -1), OdGePoint2d(-2, 5)}) {
            // The same plane point reaches the world by two routes: lifted with the old normal and
            // elevation and then moved by m, or moved in 2D by the local matrix and then lifted
            // with the new normal and elevation. Both must end at the same place.
            const OdGePoint3d before =
                OdGeMatrix3d::planeToWorld(c.normal) * OdGePoint3d(p.x, p.y, c.elevation);
            const OdGePoint2d q = local * p;
            const OdGePoint3d after = OdGeMatrix3d::planeToWorld(normal) * OdGePoint3d(q.x, q.y, elevation);
            EXPECT_TRUE(nearPoint(after, c.m * before, 1e-12));
        }
    }
    // The mirror flips the plane's normal.
    OdGeVector3d n = OdGeVector3d::kZAxis;
    double e = 0;
    // The mirror leaves the z direction itself alone but turns y around. The mirrored x and y
    // axes, (1, 0, 0) and (0, -1, 0), have the cross product (0, 0, -1), and that is the new
    // normal.
    OdGeMatrix3d::mirroring(OdGePlane(OdGePoint3d::kOrigin, OdGeVector3d::kYAxis)).convertToLocal(n, e);
    EXPECT_TRUE(nearVector(n, {0, 0, -1}, 1e-15));
}

TEST(GeMatrix2d, TransformsAndInverse) {
    // The fixed point is (1, 1), so the offset (1, 0) is what gets turned to (0, 1), and in the
    // next check stretched to (3, 0).
    EXPECT_TRUE(nearPoint(OdGeMatrix2d::rotation(OdaPI / 2, {1, 1}) * OdGePoint2d(2, 1), {1, 2}, 1e-15));
    EXPECT_TRUE(nearPoint(OdGeMatrix2d::scaling(3, {1, 1}) * OdGePoint2d(2, 1), {4, 1}, 1e-15));
    EXPECT_TRUE(nearPoint(OdGeMatrix2d::mirroring(OdGePoint2d(1, 1)) * OdGePoint2d(2, 3), {0, -1}, 1e-15));
    const OdGeMatrix2d m =
        OdGeMatrix2d::translation({5, -1}) * OdGeMatrix2d::rotation(0.3) * OdGeMatrix2d::scaling(2.5);
    EXPECT_TRUE((m * m.inverse()).isEqualTo(OdGeMatrix2d::kIdentity, OdGeTol(1e-13)));
    // In 2D a uniform scale enters the determinant squared: 2.5 * 2.5 = 6.25.
    EXPECT_NEAR(m.det(), 6.25, 1e-13);
    EXPECT_TRUE(m.isUniScaledOrtho());
    EXPECT_NEAR(m.scale(), 2.5, 1e-14);
    OdGeMatrix2d flat = OdGeMatrix2d::scaling(0.0);
    EXPECT_TRUE(flat.isSingular());
    OdGeMatrix2d align;
    align.setToAlignCoordSys({0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 1}, {-1, 0});
    EXPECT_TRUE(nearPoint(align * OdGePoint2d(1, 0), {1, 2}, 1e-15));
}

TEST(GeScale3d, ExtractScaleReadsAxesAndHandedness) {
    OdGeScale3d s;
    // The lengths of the axes alone would give 2, 3 and 4. The minus sign has to come from the
    // axes being left-handed, and it is expected on z.
    s.extractScale(OdGeMatrix3d::rotation(0.4, {0, 0, 1}) * OdGeMatrix3d::scaling(OdGeScale3d(2, 3, -4)));
    EXPECT_TRUE(s.isEqualTo(OdGeScale3d(2, 3, -4), OdGeTol(1e-14)));
    EXPECT_TRUE(OdGeScale3d(2).isProportional());
    EXPECT_FALSE(OdGeScale3d(2, 2, 2.1).isProportional());
    OdGeMatrix3d m;
    OdGeScale3d(2, 3, 4).getMatrix(m);
    EXPECT_TRUE(nearPoint(m * OdGePoint3d(1, 1, 1), {2, 3, 4}, 0));
}

}  // namespace

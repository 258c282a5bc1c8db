#include <gtest/gtest.h>

#include <cmath>

#include "kit/ge/GeCircArc2d.h"
#include "kit/ge/GeCircArc3d.h"
#include "kit/ge/GeCompositeCurve2d.h"
#include "kit/ge/GeEllipArc3d.h"
#include "kit/ge/GeLineSeg2d.h"
#include "kit/ge/GeLineSeg3d.h"
#include "kit/ge/GeNurbCurve3d.h"
#include "kit/ge/GePolyline2d.h"
#include "kit/ge/tests/GeTestUtil.h"

namespace {

double totalLength(const OdGeCurve2dPtrArray& pieces) {
    double len = 0.0;
    for (const OdGeCurve2dPtr& c : pieces) {
        len += c->length();
    }
    return len;
}

double enclosedArea(const OdGeCurve2dPtrArray& pieces) {
    double area = 0.0;
    EXPECT_TRUE(OdGeCompositeCurve2d(pieces).area(0.0, static_cast<double>(pieces.size()), area));
    return area;
}

// Every point of the offset lies at the offset distance from the original, and the pieces form a chain.
void expectAtDistance(const OdGeCurve2d& original, const OdGeCurve2dPtrArray& pieces, double distance,
                      bool closed) {
    for (size_t i = 0; i < pieces.size(); ++i) {
        OdGePoint2dArray pts;
        pieces[i]->getSamplePoints(21, pts);
        for (const OdGePoint2d& p : pts) {
            EXPECT_NEAR(original.distanceTo(p), std::fabs(distance), 1e-9) << "piece " << i;
        }
        if (i + 1 < pieces.size() || closed) {
            EXPECT_TRUE(nearPoint(pieces[i]->endPoint(), pieces[(i + 1) % pieces.size()]->startPoint(), 1e-9))
                << "gap after piece " << i;
        }
    }
}

OdGePolyline2d square() {
    return OdGePolyline2d({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, true);
}

TEST(GeOffset, SegmentsAndArcs) {
    OdGeCurve2dPtrArray out;
    ASSERT_TRUE(OdGeLineSeg2d(OdGePoint2d(0, 0), OdGePoint2d(10, 0)).getTrimmedOffset(2.0, out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(nearPoint(out[0]->startPoint(), {0, -2}, 1e-15));  // right of travel along +x
    ASSERT_TRUE(OdGeLineSeg2d(OdGePoint2d(0, 0), OdGePoint2d(10, 0)).getTrimmedOffset(-2.0, out));
    EXPECT_TRUE(nearPoint(out[0]->endPoint(), {10, 2}, 1e-15));

    struct Case {
        bool clockwise;
        double distance;
        double radius;  // 0: vanishes
    };
    const Case cases[] = {
        {false, 1.0, 4.0}, {true, 1.0, 2.0}, {false, -1.0, 2.0}, {false, -3.0, 0.0}, {true, 5.0, 0.0}};
    for (const Case& c : cases) {
        const OdGeCircArc2d arc(OdGePoint2d(1, 1), 3.0, 0.5, 2.0, OdGeVector2d::kXAxis, c.clockwise);
        const bool ok = arc.getTrimmedOffset(c.distance, out);
        ASSERT_EQ(ok, c.radius > 0.0);
        if (ok) {
            ASSERT_EQ(out.size(), 1u);
            const auto& moved = static_cast<const OdGeCircArc2d&>(*out[0]);
            EXPECT_NEAR(moved.radius(), c.radius, 1e-14);
            EXPECT_EQ(moved.isClockWise(), c.clockwise);
            EXPECT_NEAR(moved.sweepAngle(), arc.sweepAngle(), 1e-14);
        }
    }
}

TEST(GeOffset, SquareCornersByJoinKind) {
    const OdGePolyline2d sq = square();
    OdGeCurve2dPtrArray out;
    ASSERT_TRUE(sq.getTrimmedOffset(1.0, out, OdGe::kExtend));
    ASSERT_EQ(out.size(), 4u);
    EXPECT_TRUE(nearPoint(out[0]->startPoint(), {-1, -1}, 1e-12));
    EXPECT_TRUE(nearPoint(out[1]->startPoint(), {5, -1}, 1e-12));
    EXPECT_NEAR(totalLength(out), 24.0, 1e-12);
    EXPECT_NEAR(enclosedArea(out), 36.0, 1e-10);

    ASSERT_TRUE(sq.getTrimmedOffset(1.0, out, OdGe::kFillet));
    ASSERT_EQ(out.size(), 8u);
    EXPECT_NEAR(totalLength(out), 16.0 + Oda2PI, 1e-12);
    EXPECT_NEAR(enclosedArea(out), 32.0 + OdaPI, 1e-10);
    expectAtDistance(sq, out, 1.0, true);

    ASSERT_TRUE(sq.getTrimmedOffset(1.0, out, OdGe::kChamfer));
    ASSERT_EQ(out.size(), 8u);
    EXPECT_NEAR(totalLength(out), 16.0 + 4 * std::sqrt(2.0), 1e-12);

    // Inwards the corners are cut where the pieces cross.
    ASSERT_TRUE(sq.getTrimmedOffset(-1.0, out));
    ASSERT_EQ(out.size(), 4u);
    EXPECT_NEAR(totalLength(out), 8.0, 1e-12);
    EXPECT_NEAR(enclosedArea(out), 4.0, 1e-10);
    expectAtDistance(sq, out, -1.0, true);
}

TEST(GeOffset, ChainsWithArcsKeepTheirDistance) {
    // A 4 x 2 rectangle whose right side is a half circle bulging outwards (convex).
    const OdGePolyline2d rounded({{0, 0}, {4, 0}, {4, 2}, {0, 2}}, {0.0, 1.0, 0.0, 0.0}, true);
    OdGeCurve2dPtrArray out;
    ASSERT_TRUE(rounded.getTrimmedOffset(0.5, out));
    // A convex loop offset outwards with round corners grows by 2π times the distance.
    EXPECT_NEAR(totalLength(out), rounded.length() + OdaPI, 1e-10);
    expectAtDistance(rounded, out, 0.5, true);
    ASSERT_TRUE(rounded.getTrimmedOffset(-0.5, out));
    expectAtDistance(rounded, out, -0.5, true);
    EXPECT_NEAR(enclosedArea(out), 3.5 * 1 + OdaPI * 0.25 / 2,
                1e-9);  // 3.5 x 1 box and a half disc of radius 0.5
    // An open zigzag: outer corners get arcs, inner corners are cut.
    const OdGePolyline2d zigzag({{0, 0}, {3, 3}, {6, 0}, {9, 3}});
    ASSERT_TRUE(zigzag.getTrimmedOffset(0.4, out));
    expectAtDistance(zigzag, out, 0.4, false);
    EXPECT_EQ(out.size(), 4u);  // three segments, and an arc at the left turn (outside of a right offset)
}

TEST(GeOffset, UnsupportedCurvesAndPlanes) {
    OdGeCurve3dPtrArray out;
    EXPECT_FALSE(OdGeEllipArc3d().getTrimmedOffset(1.0, OdGeVector3d::kZAxis, out));
    EXPECT_FALSE(OdGeNurbCurve3d(OdGePoint3dArray{{0, 0, 0}, {1, 1, 0}, {2, 0, 0}})
                     .getTrimmedOffset(1.0, OdGeVector3d::kZAxis, out));
    // An arc standing in another plane.
    EXPECT_FALSE(OdGeCircArc3d(OdGePoint3d::kOrigin, OdGeVector3d::kXAxis, 1.0)
                     .getTrimmedOffset(1.0, OdGeVector3d::kZAxis, out));
    EXPECT_FALSE(
        OdGeLineSeg3d(OdGePoint3d(0, 0, 0), OdGePoint3d(1, 0, 0)).getTrimmedOffset(1.0, OdGeVector3d(), out));
    // The same arc offsets fine in its own plane.
    ASSERT_TRUE(OdGeCircArc3d(OdGePoint3d::kOrigin, OdGeVector3d::kXAxis, 1.0)
                    .getTrimmedOffset(1.0, OdGeVector3d::kXAxis, out));
    EXPECT_NEAR(static_cast<const OdGeCircArc3d&>(*out[0]).radius(), 2.0, 1e-15);
}

}  // namespace

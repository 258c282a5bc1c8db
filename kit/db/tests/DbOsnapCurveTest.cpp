/*
 * Checks the snap points of single curves and of a point, and the passage between database curves
 * and geometry curves. The snap checks run from a table in which a row gives an entity, a mode,
 * the pick and last points, the points that must appear and how many there may be. The later tests
 * turn entities into geometry curves to compare length and start point, and load such a curve back
 * into a polyline to compare its vertices and bulges. The entities are created on their own,
 * without a database, and no state passes from one test to another.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "kit/db/DbArc.h"
#include "kit/db/DbCircle.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbPoint.h"
#include "kit/db/DbPolyline.h"
#include "kit/ge/GeCurve3d.h"
#include "kit/ge/GeInterval.h"

namespace {

// Looks for one point within 1e-9 and ignores order. It says nothing about surplus points, so the
// snap table compares the count as well.
bool has(const OdGePoint3dArray& pts, const OdGePoint3d& p) {
    return std::any_of(pts.begin(), pts.end(),
                       [&](const OdGePoint3d& q) { return q.isEqualTo(p, OdGeTol(1e-9)); });
}

TEST(DbOsnap, SnapKindsOnLinesArcsCirclesAndPolylines) {
    OdDbLinePtr line = OdDbLine::createObject();
    line->setStartPoint(OdGePoint3d(0, 0, 0));
    line->setEndPoint(OdGePoint3d(4, 0, 0));
    OdDbCirclePtr circle = OdDbCircle::createObject();
    circle->setCenter(OdGePoint3d(10, 0, 0));
    circle->setRadius(2);
    OdDbPolylinePtr pl = OdDbPolyline::createObject();
    pl->addVertexAt(0, OdGePoint2d(0, 10));
    // A bulge is the tangent of a quarter of the arc's angle, so 1.0 is a half circle,
    // counterclockwise from (4, 10) to (8, 10). Its centre is (6, 10), its radius 2 and its middle
    // (6, 8), below the chord.
    pl->addVertexAt(1, OdGePoint2d(4, 10), 1.0);
    pl->addVertexAt(2, OdGePoint2d(8, 10));

    struct Case {
        OdDbEntity* ent;
        OdDb::OsnapMode mode;
        // pick is where the cursor is, and last is the point a perpendicular or tangent is drawn
        // from. Rows that leave one as {} pass the origin.
        OdGePoint3d pick, last;
        std::vector<OdGePoint3d> expected;
        std::size_t count;
    };
    // The tangent row looks from (10, 4) at a circle of radius 2 whose centre is 4 away. The
    // touching points lie 2 * 2 / 4 = 1 above the centre and sqrt(4 - 1) to either side.
    const Case cases[] = {
        {line, OdDb::kOsModeEnd, {}, {}, {{0, 0, 0}, {4, 0, 0}}, 2},
        {line, OdDb::kOsModeMid, {}, {}, {{2, 0, 0}}, 1},
        {line, OdDb::kOsModeNear, {3, 5, 0}, {}, {{3, 0, 0}}, 1},
        {line, OdDb::kOsModePerp, {}, {7, 3, 0}, {{7, 0, 0}}, 1},  // lines extend for the foot
        {circle, OdDb::kOsModeCen, {}, {}, {{10, 0, 0}}, 1},
        {circle, OdDb::kOsModeQuad, {}, {}, {{12, 0, 0}, {10, 2, 0}, {8, 0, 0}, {10, -2, 0}}, 4},
        {circle, OdDb::kOsModeEnd, {}, {}, {}, 0},
        {circle,
         OdDb::kOsModeTan,
         {},
         {10, 4, 0},
         {{10 + std::sqrt(3.0), 1, 0}, {10 - std::sqrt(3.0), 1, 0}},
         2},
        {pl, OdDb::kOsModeEnd, {}, {}, {{0, 10, 0}, {4, 10, 0}, {8, 10, 0}}, 3},
        {pl, OdDb::kOsModeCen, {}, {}, {{6, 10, 0}}, 1},
        {pl, OdDb::kOsModeMid, {}, {}, {{2, 10, 0}, {6, 8, 0}}, 2},
    };
    for (const auto& c : cases) {
        OdGePoint3dArray pts;
        ASSERT_EQ(c.ent->getOsnapPoints(c.mode, c.pick, c.last, pts), eOk);
        EXPECT_EQ(pts.size(), c.count) << c.ent->isA()->name().toUtf8() << " mode " << c.mode;
        for (const auto& p : c.expected)
            EXPECT_TRUE(has(pts, p)) << c.ent->isA()->name().toUtf8() << " mode " << c.mode << " " << p.x
                                     << "," << p.y;
    }
    OdDbPointPtr node = OdDbPoint::createObject();
    node->setPosition(OdGePoint3d(1, 2, 3));
    OdGePoint3dArray pts;
    node->getOsnapPoints(OdDb::kOsModeNode, OdGePoint3d(), OdGePoint3d(), pts);
    ASSERT_EQ(pts.size(), 1u);
    EXPECT_EQ(pts[0], OdGePoint3d(1, 2, 3));
}

TEST(DbCurve, GeometryCurvesMatchTheEntities) {
    OdDbArcPtr arc = OdDbArc::createObject();
    arc->setCenter(OdGePoint3d(1, 1, 0));
    arc->setRadius(2);
    arc->setStartAngle(0);
    arc->setEndAngle(1.5707963267948966);
    OdDbPolylinePtr pl = OdDbPolyline::createObject();
    // The bulge makes the first segment a half circle over a chord of 2, with length pi, and the
    // straight segment adds 3. A conversion that dropped the bulge would measure 5 instead of
    // about 6.14.
    pl->addVertexAt(0, OdGePoint2d(0, 0), 1.0);
    pl->addVertexAt(1, OdGePoint2d(2, 0));
    pl->addVertexAt(2, OdGePoint2d(2, 3));
    for (OdDbCurve* c : {static_cast<OdDbCurve*>(arc.get()), static_cast<OdDbCurve*>(pl.get())}) {
        std::unique_ptr<OdGeCurve3d> g;
        ASSERT_EQ(c->getOdGeCurve(g), eOk);
        double len = 0;
        c->getLength(len);
        // The curve is measured and evaluated over its own interval, because its parameter need
        // not start at 0 or match that of the entity.
        OdGeInterval iv = g->getInterval();
        EXPECT_NEAR(g->length(iv.lowerBound(), iv.upperBound()), len, 1e-6) << c->isA()->name().toUtf8();
        OdGePoint3d s;
        c->getStartPoint(s);
        EXPECT_TRUE(g->evaluate(iv.lowerBound(), 0, nullptr).isEqualTo(s, OdGeTol(1e-9)));
    }
}

}  // namespace

namespace {

TEST(DbPolyline, SetFromCurveKeepsLinesAndArcs) {
    // Build a polyline, turn it into a geometry curve and back: the same vertices and bulges.
    OdDbPolylinePtr source = OdDbPolyline::createObject();
    // A bulge belongs to the segment that starts at its vertex. The two bulges have opposite
    // signs, so an arc that comes back turning the wrong way is noticed.
    source->addVertexAt(0, OdGePoint2d(0, 0), 0.5);
    source->addVertexAt(1, OdGePoint2d(4, 0));
    source->addVertexAt(2, OdGePoint2d(4, 3), -0.25);
    source->addVertexAt(3, OdGePoint2d(0, 3));
    source->setClosed(true);
    source->setElevation(2);
    std::unique_ptr<OdGeCurve3d> curve;
    ASSERT_EQ(source->getOdGeCurve(curve), eOk);
    OdDbPolylinePtr back = OdDbPolyline::createObject();
    // The target starts with a vertex and widths of its own. They must be replaced, not added to:
    // four vertices are expected afterwards, not five, and no width.
    back->addVertexAt(0, OdGePoint2d(9, 9), 0, 1, 1);
    ASSERT_EQ(back->setFromOdGeCurve(*curve), eOk);
    // The closing segment ends where the first one starts, and that shared point must come back as
    // the closed flag and not as a fifth vertex.
    ASSERT_EQ(back->numVerts(), 4u);
    EXPECT_TRUE(back->isClosed());
    EXPECT_NEAR(back->elevation(), 2, 1e-12);
    for (unsigned i = 0; i < 4; ++i) {
        OdGePoint2d a, b;
        source->getPointAt(i, a);
        back->getPointAt(i, b);
        EXPECT_TRUE(a.isEqualTo(b)) << i;
        EXPECT_NEAR(back->getBulgeAt(i), source->getBulgeAt(i), 1e-9) << i;
    }
    EXPECT_FALSE(back->hasWidth());
}

}  // namespace

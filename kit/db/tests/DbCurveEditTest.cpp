// Curves for edits: split, break, trim to a point, offset and join, by kind of curve; and viewports
// exploded into what they show.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "kit/db/Db2dPolyline.h"
#include "kit/db/Db3dPolyline.h"
#include "kit/db/DbArc.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCircle.h"
#include "kit/db/DbCurve.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbEllipse.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbSpline.h"
#include "kit/db/DbText.h"
#include "kit/db/DbVertex.h"
#include "kit/db/DbViewport.h"
#include "kit/ge/GeCompositeCurve3d.h"
#include "kit/ge/GeLineSeg3d.h"
#include "kit/ge/GePlane.h"

namespace {

double lengthOf(const OdRxObjectPtr& o) {
    double len = 0;
    OdDbCurve::cast(o)->getLength(len);
    return len;
}

OdGePoint3d startOf(const OdRxObjectPtr& o) {
    OdGePoint3d p;
    OdDbCurve::cast(o)->getStartPoint(p);
    return p;
}

OdGePoint3d endOf(const OdRxObjectPtr& o) {
    OdGePoint3d p;
    OdDbCurve::cast(o)->getEndPoint(p);
    return p;
}

// Points along a curve, evenly in its parameter.
std::vector<OdGePoint3d> samples(const OdDbCurve* c, int n = 200) {
    double s = 0, e = 0;
    c->getStartParam(s);
    c->getEndParam(e);
    std::vector<OdGePoint3d> out;
    for (int i = 0; i <= n; ++i) {
        OdGePoint3d p;
        if (c->getPointAtParam(s + (e - s) * i / n, p) == eOk)
            out.push_back(p);
    }
    return out;
}

// How far the farthest of the points lies from the curve.
double farthestFrom(const OdDbCurve* c, const std::vector<OdGePoint3d>& pts) {
    double worst = 0;
    for (const auto& p : pts) {
        OdGePoint3d foot;
        if (c->getClosestPointTo(p, foot, false) != eOk)
            return 1e300;
        worst = std::max(worst, foot.distanceTo(p));
    }
    return worst;
}

OdDbObjectId appendToModel(OdDbDatabase* db, OdDbEntity* e) {
    return OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite))->appendOdDbEntity(e);
}

OdDb3dPolylinePtr polyline3d(OdDbDatabase* db, std::initializer_list<OdGePoint3d> points, bool closed = false) {
    OdDb3dPolylinePtr p3 = OdDb3dPolyline::createObject();
    appendToModel(db, p3);
    for (const auto& v : points) {
        OdDb3dPolylineVertexPtr vx = OdDb3dPolylineVertex::createObject();
        vx->setPosition(v);
        p3->appendVertex(vx);
    }
    if (closed)
        p3->makeClosed();
    return p3;
}

OdDb2dPolylinePtr polyline2d(OdDbDatabase* db, std::initializer_list<std::tuple<double, double, double>> points) {
    OdDb2dPolylinePtr old = OdDb2dPolyline::createObject();
    appendToModel(db, old);
    for (auto [x, y, bulge] : points) {
        OdDb2dVertexPtr v = OdDb2dVertex::createObject();
        v->setPosition({x, y, 0});
        v->setBulge(bulge);
        v->setStartWidth(0.5);
        v->setEndWidth(0.5);
        old->appendVertex(v);
    }
    return old;
}

// Every kind splits into pieces of its own kind that run end to end and add up to the whole.
TEST(DbCurveEdit, SplitKeepsKindLengthAndContinuity) {
    OdDbLinePtr line = OdDbLine::createObject();
    line->setEndPoint({10, 0, 0});
    line->setColorIndex(3);
    OdDbArcPtr arc = OdDbArc::createObject();
    arc->setRadius(5);
    arc->setEndAngle(M_PI);
    OdDbEllipsePtr ellipse = OdDbEllipse::createObject();
    ellipse->set({0, 0, 0}, {0, 0, 1}, {4, 0, 0}, 0.5, 0, M_PI);
    OdDbPolylinePtr pl = OdDbPolyline::createObject();
    pl->addVertexAt(0, OdGePoint2d(0, 0), 0, 1, 3);
    pl->addVertexAt(1, OdGePoint2d(10, 0), 1.0, 2, 2);  // a half circle to (10, 10)
    pl->addVertexAt(2, OdGePoint2d(10, 10));
    OdDbSplinePtr spline = OdDbSpline::createObject();
    spline->setFitData({{0, 0, 0}, {5, 5, 0}, {10, 0, 0}, {15, 5, 0}}, OdGeVector3d(), OdGeVector3d());
    struct Case {
        const char* name;
        OdDbCurve* curve;
        std::vector<double> fractions;  // of the parameter range
    };
    const Case cases[] = {{"line", line, {0.25, 0.5}}, {"arc", arc, {0.5}}, {"ellipse", ellipse, {0.3}},
                          {"polyline inside its arc", pl, {0.75}}, {"spline", spline, {0.4, 0.7}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double s = 0, e = 0, whole = 0;
        c.curve->getStartParam(s);
        c.curve->getEndParam(e);
        c.curve->getLength(whole);
        std::vector<double> params;
        for (double f : c.fractions)
            params.push_back(s + (e - s) * f);
        OdRxObjectPtrArray pieces;
        ASSERT_EQ(c.curve->getSplitCurves(params, pieces), eOk);
        ASSERT_EQ(pieces.size(), c.fractions.size() + 1);
        double sum = 0;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i]->isA(), c.curve->isA());
            sum += lengthOf(pieces[i]);
            if (i > 0) {
                EXPECT_TRUE(startOf(pieces[i]).isEqualTo(endOf(pieces[i - 1]), OdGeTol(1e-6)));
            }
            OdGePoint3d at;
            c.curve->getPointAtParam(i < params.size() ? params[i] : e, at);
            EXPECT_TRUE(endOf(pieces[i]).isEqualTo(at, OdGeTol(1e-6))) << i;
        }
        EXPECT_NEAR(sum, whole, 1e-6 * std::max(1.0, whole));
    }
    // The split line keeps its colour; the polyline pieces meet with the width the cut falls on.
    OdRxObjectPtrArray lines, halves;
    ASSERT_EQ(line->getSplitCurves({5}, lines), eOk);
    EXPECT_EQ(OdDbEntity::cast(lines[1])->colorIndex(), 3);
    ASSERT_EQ(pl->getSplitCurves({0.5}, halves), eOk);
    ASSERT_EQ(halves.size(), 2u);
    double sw = 0, ew = 0;
    OdDbPolyline::cast(halves[0])->getWidthsAt(0, sw, ew);
    EXPECT_DOUBLE_EQ(sw, 1);
    EXPECT_DOUBLE_EQ(ew, 2);
    OdDbPolyline::cast(halves[1])->getWidthsAt(0, sw, ew);
    EXPECT_DOUBLE_EQ(sw, 2);
    EXPECT_DOUBLE_EQ(ew, 3);
    EXPECT_DOUBLE_EQ(OdDbPolyline::cast(halves[1])->getBulgeAt(1), 1.0);
}

// Old-style 2-D polylines are cut and offset as light polylines with the same vertices.
TEST(DbCurveEdit, OldStylePolylinesSplitAndOffset) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDb2dPolylinePtr old = OdDb2dPolyline::createObject();
    OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite))->appendOdDbEntity(old);
    for (OdGePoint3d p : {OdGePoint3d(0, 0, 0), OdGePoint3d(10, 0, 0), OdGePoint3d(10, 10, 0)}) {
        OdDb2dVertexPtr v = OdDb2dVertex::createObject();
        v->setPosition(p);
        old->appendVertex(v);
    }
    OdRxObjectPtrArray pieces;
    ASSERT_EQ(old->getSplitCurves({1.5}, pieces), eOk);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_NEAR(lengthOf(pieces[0]), 15, 1e-9);
    EXPECT_TRUE(endOf(pieces[0]).isEqualTo({10, 5, 0}, OdGeTol(1e-9)));
    OdRxObjectPtrArray offsets;
    ASSERT_EQ(old->getOffsetCurves(1, offsets), eOk);
    ASSERT_EQ(offsets.size(), 1u);
    EXPECT_TRUE(startOf(offsets[0]).isEqualTo({0, -1, 0}, OdGeTol(1e-9)));
}

TEST(DbCurveEdit, ClosedCurvesBreakAndTrim) {
    OdDbCirclePtr circle = OdDbCircle::createObject();
    circle->setRadius(2);
    OdRxObjectPtrArray pieces;
    ASSERT_EQ(odDbBreakCurve(circle, {2, 0, 0}, {0, 2, 0}, pieces), eOk);
    ASSERT_EQ(pieces.size(), 1u);
    // What stays runs from the second point round to the first: three quarters.
    EXPECT_NEAR(lengthOf(pieces[0]), 2 * M_PI * 2 * 0.75, 1e-9);
    EXPECT_TRUE(startOf(pieces[0]).isEqualTo({0, 2, 0}, OdGeTol(1e-9)));

    OdDbLinePtr line = OdDbLine::createObject();
    line->setEndPoint({10, 0, 0});
    pieces.clear();
    ASSERT_EQ(odDbBreakCurve(line, {7, 0, 0}, {3, 0, 0}, pieces), eOk);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_NEAR(lengthOf(pieces[0]) + lengthOf(pieces[1]), 6, 1e-9);

    OdDbCurvePtr kept;
    ASSERT_EQ(odDbTrimCurveToPoint(line, {4, 0, 0}, {9, 1, 0}, kept), eOk);
    EXPECT_TRUE(startOf(kept).isEqualTo({4, 0, 0}, OdGeTol(1e-9)));
    EXPECT_TRUE(endOf(kept).isEqualTo({10, 0, 0}, OdGeTol(1e-9)));
    EXPECT_EQ(odDbTrimCurveToPoint(line, {4, 1, 0}, {9, 1, 0}, kept), eInvalidInput);  // not on the line
}

TEST(DbCurveEdit, OffsetsOfEveryKind) {
    OdDbLinePtr line = OdDbLine::createObject();
    line->setEndPoint({10, 0, 0});
    OdRxObjectPtrArray out;
    ASSERT_EQ(line->getOffsetCurves(2, out), eOk);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(startOf(out[0]).isEqualTo({0, -2, 0}, OdGeTol(1e-9)));  // right of the direction

    OdDbCirclePtr circle = OdDbCircle::createObject();
    circle->setRadius(3);
    out.clear();
    circle->getOffsetCurves(-1, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(OdDbCircle::cast(out[0])->radius(), 2, 1e-12);
    out.clear();
    circle->getOffsetCurves(-5, out);
    EXPECT_TRUE(out.empty());  // the inside vanishes

    // A square, counter-clockwise, offset to the right (outwards): straight sides 1 further out and
    // rounded corners.
    OdDbPolylinePtr square = OdDbPolyline::createObject();
    for (auto [x, y] : {std::pair{0, 0}, {10, 0}, {10, 10}, {0, 10}})
        square->addVertexAt(square->numVerts(), OdGePoint2d(x, y));
    square->setClosed(true);
    out.clear();
    ASSERT_EQ(square->getOffsetCurves(1, out), eOk);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(lengthOf(out[0]), 40 + 2 * M_PI, 1e-6);

    OdGePoint3d nearest;
    OdDbCurve::cast(out[0])->getClosestPointTo({5, -5, 0}, nearest);
    EXPECT_TRUE(nearest.isEqualTo({5, -1, 0}, OdGeTol(1e-6)));
}

// Smooth curves have no offset of their own kind: an ellipse or a spline gives a spline whose every point
// lies the offset distance from the original (checked through the original's own closest point), on the
// side the sign asks for, with its ends beside the original's ends. A flat 3-D polyline is offset in its
// own plane; curves that have no plane, or whose offset would fold back on itself, give none.
TEST(DbCurveEdit, OffsetsOfEllipsesSplinesAnd3dPolylines) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDbEllipsePtr whole = OdDbEllipse::createObject();
    whole->set({1, 2, 0}, {0, 0, 1}, {6, 0, 0}, 0.5);  // semi-axes 6 and 3; tightest bend radius 1.5
    OdDbEllipsePtr part = OdDbEllipse::createObject();
    part->set({0, 0, 0}, {0, 0, 1}, {0, 4, 0}, 0.25, 0.3, 2.5);
    OdDbEllipsePtr tilted = OdDbEllipse::createObject();
    tilted->set({0, 0, 5}, OdGeVector3d(0, 1, 1).normal(), {3, 0, 0}, 0.6);
    OdDbSplinePtr wave = OdDbSpline::createObject();
    wave->setFitData({{0, 0, 0}, {5, 4, 0}, {10, 0, 0}, {15, 4, 0}, {20, 0, 0}}, OdGeVector3d(), OdGeVector3d());
    OdDbSplinePtr upright = OdDbSpline::createObject();  // in the plane y = 3
    upright->setFitData({{0, 3, 0}, {4, 3, 3}, {8, 3, 0}}, OdGeVector3d(), OdGeVector3d());
    struct Case {
        const char* name;
        OdDbCurve* curve;
        double distance;
        OdGePoint3d nearPoint;  // a point of the offset, on the side asked for
    };
    const Case cases[] = {
        {"ellipse outwards", whole.get(), 1.0, {8, 2, 0}},
        {"ellipse inwards", whole.get(), -1.2, {5.8, 2, 0}},
        {"ellipse far inwards", whole.get(), -2.5, {1, 2.5, 0}},  // beyond no bend at the ends of the minor axis
        {"elliptical arc", part.get(), 0.5, {-1.5, 0, 0}},
        {"elliptical arc inwards", part.get(), -0.5, {-0.5, 0, 0}},
        {"tilted ellipse", tilted.get(), 0.7, {}},
        {"open spline", wave.get(), 1.5, {}},
        {"upright spline", upright.get(), -0.5, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OdRxObjectPtrArray out;
        OdResult r = c.curve->getOffsetCurves(c.distance, out);
        if (std::string(c.name) == "ellipse far inwards") {
            EXPECT_EQ(r, eNotApplicable);  // it would fold into loops round the ends of the major axis
            EXPECT_TRUE(out.empty());
            continue;
        }
        ASSERT_EQ(r, eOk);
        ASSERT_EQ(out.size(), 1u);
        OdDbSplinePtr o = OdDbSpline::cast(out[0]);
        ASSERT_TRUE(o);
        double s = 0, e = 0;
        ASSERT_EQ(o->getStartParam(s), eOk);
        ASSERT_EQ(o->getEndParam(e), eOk);
        double worst = 0;
        for (int i = 0; i <= 997; ++i) {
            OdGePoint3d q, foot;
            o->getPointAtParam(s + (e - s) * i / 997, q);
            ASSERT_EQ(c.curve->getClosestPointTo(q, foot, false), eOk);
            worst = std::max(worst, std::fabs(q.distanceTo(foot) - std::fabs(c.distance)));
        }
        EXPECT_LT(worst, 1e-5);
        if (c.curve->isClosed()) {
            EXPECT_TRUE(startOf(out[0]).isEqualTo(endOf(out[0]), OdGeTol(1e-9)));
        } else {
            // The ends sit square beside the original's ends.
            for (auto [mine, theirs] : {std::pair{startOf(out[0]), startOf(c.curve)}, {endOf(out[0]), endOf(c.curve)}})
                EXPECT_NEAR(mine.distanceTo(theirs), std::fabs(c.distance), 1e-9);
        }
        if (c.nearPoint != OdGePoint3d()) {
            OdGePoint3d foot;
            o->getClosestPointTo(c.nearPoint, foot, false);
            EXPECT_LT(foot.distanceTo(c.nearPoint), 1e-5);
        }
    }
    OdRxObjectPtrArray out;
    EXPECT_EQ(whole->getOffsetCurves(-3, out), eOk);  // the inside is used up
    EXPECT_TRUE(out.empty());

    OdDbSplinePtr twisted = OdDbSpline::createObject();
    twisted->setFitData({{0, 0, 0}, {4, 3, 1}, {8, 0, 5}, {9, 9, 9}}, OdGeVector3d(), OdGeVector3d());
    EXPECT_EQ(twisted->getOffsetCurves(1, out), eNotApplicable);

    // A rectangle in a plane tilted 45 degrees about the x axis, counter-clockwise seen from above, offset
    // outwards in that plane: straight sides 1 further out and rounded corners.
    OdDb3dPolylinePtr tiltedRect = polyline3d(db, {{0, 0, 0}, {10, 0, 0}, {10, 10, 10}, {0, 10, 10}}, true);
    out.clear();
    ASSERT_EQ(tiltedRect->getOffsetCurves(1, out), eOk);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(lengthOf(out[0]), 2 * (10 + 10 * M_SQRT2) + 2 * M_PI, 1e-6);
    OdGePoint3d nearest;
    OdDbCurve::cast(out[0])->getClosestPointTo({5, 20, 20}, nearest, false);
    EXPECT_TRUE(nearest.isEqualTo({5, 10 + M_SQRT1_2, 10 + M_SQRT1_2}, OdGeTol(1e-6)));

    OdDb3dPolylinePtr bent = polyline3d(db, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {10, 10, 5}});
    out.clear();
    EXPECT_EQ(bent->getOffsetCurves(1, out), eNotApplicable);
    EXPECT_TRUE(out.empty());
}

TEST(DbCurveEdit, JoinLinesArcsAndPolylines) {
    OdDbLinePtr a = OdDbLine::createObject(), b = OdDbLine::createObject(), off = OdDbLine::createObject();
    a->setEndPoint({5, 0, 0});
    b->setStartPoint({5, 0, 0});
    b->setEndPoint({9, 0, 0});
    off->setStartPoint({9, 1, 0});
    off->setEndPoint({12, 1, 0});
    ASSERT_EQ(a->joinEntity(b), eOk);
    EXPECT_TRUE(a->endPoint().isEqualTo({9, 0, 0}));
    EXPECT_EQ(a->joinEntity(off), eInvalidInput);

    OdDbArcPtr first = OdDbArc::createObject(), second = OdDbArc::createObject();
    first->setRadius(1);
    first->setEndAngle(M_PI / 2);
    second->setRadius(1);
    second->setStartAngle(M_PI / 2);
    second->setEndAngle(M_PI);
    ASSERT_EQ(first->joinEntity(second), eOk);
    EXPECT_NEAR(first->endAngle(), M_PI, 1e-12);
    // A mirrored arc of the same circle (drawn about the downward normal) joins too: the quarter from
    // pi to 3 pi / 2 mirrored across the x axis and back is the same curve drawn the other way round.
    OdDbArcPtr mirrored = OdDbArc::createObject();
    mirrored->setRadius(1);
    mirrored->setStartAngle(M_PI / 2);
    mirrored->setEndAngle(M_PI);
    mirrored->transformBy(OdGeMatrix3d::mirroring(OdGePlane(OdGePoint3d::kOrigin, OdGeVector3d::kYAxis)));
    ASSERT_LT(mirrored->normal().z, 0);
    OdGePoint3d ms, me;
    mirrored->getStartPoint(ms);
    mirrored->getEndPoint(me);
    ASSERT_TRUE((ms.isEqualTo({-1, 0, 0}, OdGeTol(1e-9)) && me.isEqualTo({0, -1, 0}, OdGeTol(1e-9))) ||
                (me.isEqualTo({-1, 0, 0}, OdGeTol(1e-9)) && ms.isEqualTo({0, -1, 0}, OdGeTol(1e-9))));
    ASSERT_EQ(first->joinEntity(mirrored), eOk);
    EXPECT_NEAR(first->sweep(), 1.5 * M_PI, 1e-9);
    OdGePoint3d fe;
    first->getEndPoint(fe);
    EXPECT_TRUE(fe.isEqualTo({0, -1, 0}, OdGeTol(1e-9)));

    OdDbPolylinePtr pl = OdDbPolyline::createObject();
    pl->addVertexAt(0, OdGePoint2d(0, 0));
    pl->addVertexAt(1, OdGePoint2d(5, 0));
    OdDbLinePtr after = OdDbLine::createObject(), before = OdDbLine::createObject();
    after->setStartPoint({5, 0, 0});
    after->setEndPoint({5, 5, 0});
    before->setStartPoint({-3, 0, 0});
    before->setEndPoint({0, 0, 0});
    ASSERT_EQ(pl->joinEntity(after), eOk);
    ASSERT_EQ(pl->joinEntity(before), eOk);
    ASSERT_EQ(pl->numVerts(), 4u);
    double len = 0;
    pl->getLength(len);
    EXPECT_NEAR(len, 13, 1e-9);
    OdGePoint3d s;
    pl->getStartPoint(s);
    EXPECT_TRUE(s.isEqualTo({-3, 0, 0}));
}

// Arcs of one ellipse join end to end (also when the other is described from the opposite major axis)
// and close into the whole ellipse; splines join end to end into one that passes through both, run this
// spline's way, whichever end of the other meets it; lines, arcs and splines of other degrees join a
// spline at its degree.
TEST(DbCurveEdit, JoinEllipsesAndSplines) {
    const OdGePoint3d centre(2, 1, 0);
    auto arcOf = [&](const OdGeVector3d& major, double ratio, double from, double to) {
        OdDbEllipsePtr e = OdDbEllipse::createObject();
        e->set(centre, {0, 0, 1}, major, ratio, from, to);
        return e;
    };
    OdDbEllipsePtr first = arcOf({6, 0, 0}, 0.5, 0, 2);
    OdDbEllipsePtr flipped = arcOf({-6, 0, 0}, 0.5, 2 + M_PI, 4 - M_PI);  // params 2..4 of the first's
    OdDbEllipsePtr rest = arcOf({6, 0, 0}, 0.5, 4, 2 * M_PI);
    OdDbEllipsePtr other = arcOf({6, 0, 0}, 0.4, 2, 3);
    OdDbEllipsePtr apart = arcOf({6, 0, 0}, 0.5, 2.5, 3);
    EXPECT_EQ(first->joinEntity(other), eInvalidInput);
    EXPECT_EQ(first->joinEntity(apart), eInvalidInput);
    const OdGePoint3d before = startOf(first), farEnd = endOf(flipped);
    ASSERT_EQ(first->joinEntity(flipped), eOk);
    EXPECT_TRUE(startOf(first).isEqualTo(before, OdGeTol(1e-9)));
    EXPECT_TRUE(endOf(first).isEqualTo(farEnd, OdGeTol(1e-9)));
    EXPECT_NEAR(first->endParam(), 4, 1e-9);
    // The rest comes before the joined arc's start and closes the ellipse.
    ASSERT_EQ(first->joinEntity(rest), eOk);
    EXPECT_TRUE(first->isClosed());
    // A circle drawn as an ellipse joins whatever way its major axis points.
    OdDbEllipsePtr round1 = arcOf({3, 0, 0}, 1, 0, 1), round2 = arcOf({0, 3, 0}, 1, 1 - M_PI / 2, 2 - M_PI / 2);
    ASSERT_EQ(round1->joinEntity(round2), eOk);
    EXPECT_NEAR(round1->sweep(), 2, 1e-9);

    auto fitSpline = [](std::vector<OdGePoint3d> pts) {
        OdDbSplinePtr s = OdDbSpline::createObject();
        s->setFitData(pts, OdGeVector3d(), OdGeVector3d());
        return s;
    };
    OdDbSplinePtr a = fitSpline({{0, 0, 0}, {3, 2, 0}, {6, 0, 0}, {9, 1, 0}});
    OdDbSplinePtr b = fitSpline({{15, 0, 0}, {12, 3, 1}, {9, 1, 0}});  // runs back into a's end
    OdDbSplinePtr c = fitSpline({{-4, -4, 0}, {-2, 1, 0}, {0, 0, 0}});  // ends at a's start
    const double lengths = lengthOf(a) + lengthOf(b) + lengthOf(c);
    // Points along the curves before they join, which the joined spline must pass through.
    std::vector<OdGePoint3d> onThem;
    auto sample = [&](std::initializer_list<const OdDbCurve*> curves) {
        for (const OdDbCurve* s : curves)
            for (int i = 0; i <= 20; ++i) {
                double t0 = 0, t1 = 0;
                OdGePoint3d p;
                s->getStartParam(t0);
                s->getEndParam(t1);
                s->getPointAtParam(t0 + (t1 - t0) * i / 20, p);
                onThem.push_back(p);
            }
    };
    sample({a.get(), b.get(), c.get()});
    ASSERT_EQ(a->joinEntity(b), eOk);
    ASSERT_EQ(a->joinEntity(c), eOk);
    EXPECT_TRUE(startOf(a).isEqualTo({-4, -4, 0}, OdGeTol(1e-9)));
    EXPECT_TRUE(endOf(a).isEqualTo({15, 0, 0}, OdGeTol(1e-9)));
    EXPECT_NEAR(lengthOf(a), lengths, 1e-6 * lengths);
    for (const auto& p : onThem) {
        OdGePoint3d foot;
        a->getClosestPointTo(p, foot, false);
        EXPECT_LT(foot.distanceTo(p), 1e-7) << p.x << "," << p.y << "," << p.z;
    }
    // Curves of other degrees join too, raised to the spline's: a quadratic spline, a line and an arc.
    OdDbSplinePtr quadratic = OdDbSpline::createObject();
    quadratic->setNurbsData(2, false, false, false, {{15, 0, 0}, {16, 2, 0}, {18, 0, 0}}, {0, 0, 0, 1, 1, 1}, {});
    OdDbLinePtr tail = OdDbLine::createObject();
    tail->setStartPoint({18, 0, 0});
    tail->setEndPoint({18, 5, 0});
    OdDbArcPtr head = OdDbArc::createObject();  // a quarter circle ending at (-4, -4)
    head->setCenter({-4, -7, 0});
    head->setRadius(3);
    head->setStartAngle(0);
    head->setEndAngle(M_PI / 2);
    const double more = lengthOf(quadratic) + lengthOf(tail) + lengthOf(head);
    sample({quadratic.get(), tail.get(), head.get()});
    ASSERT_EQ(a->joinEntity(quadratic), eOk);
    ASSERT_EQ(a->joinEntity(tail), eOk);
    ASSERT_EQ(a->joinEntity(head), eOk);
    EXPECT_EQ(a->degree(), 3);
    EXPECT_TRUE(startOf(a).isEqualTo({-1, -7, 0}, OdGeTol(1e-9)));
    EXPECT_TRUE(endOf(a).isEqualTo({18, 5, 0}, OdGeTol(1e-9)));
    EXPECT_NEAR(lengthOf(a), lengths + more, 1e-6 * (lengths + more));
    for (const auto& p : onThem) {
        OdGePoint3d foot;
        a->getClosestPointTo(p, foot, false);
        EXPECT_LT(foot.distanceTo(p), 1e-7) << p.x << "," << p.y << "," << p.z;
    }
    OdDbSplinePtr far = fitSpline({{30, 0, 0}, {31, 1, 0}, {33, 0, 0}});
    EXPECT_EQ(a->joinEntity(far), eInvalidInput);
}

// Every kind of curve split, joined back, broken, trimmed and offset, checked against the source
// itself: split pieces are curves of the database that lie on the source, run end to end, add up to its
// length (open pieces of a closed curve too) and join back into it; what a break or a trim leaves has
// the length outside the gap; every point of an offset lies the offset distance from the source.
TEST(DbCurveEdit, EditsOfEveryKindAgainstTheSource) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDbLinePtr line = OdDbLine::createObject();
    line->setStartPoint({1, 1, 0});
    line->setEndPoint({9, 5, 0});
    OdDbArcPtr arc = OdDbArc::createObject();
    arc->setCenter({2, 2, 0});
    arc->setRadius(4);
    arc->setStartAngle(5.5);  // across angle 0
    arc->setEndAngle(2);
    OdDbCirclePtr circle = OdDbCircle::createObject();
    circle->setCenter({-3, 4, 0});
    circle->setRadius(2.5);
    OdDbEllipsePtr ellipse = OdDbEllipse::createObject();
    ellipse->set({0, 0, 0}, {0, 0, 1}, {5, 2, 0}, 0.6);
    OdDbEllipsePtr ellipticalArc = OdDbEllipse::createObject();
    ellipticalArc->set({0, 0, 0}, {0, 0, 1}, {0, 5, 0}, 0.5, 0.4, 2.8);
    OdDbPolylinePtr bulged = OdDbPolyline::createObject();  // line, outward arc, line, varying widths
    bulged->addVertexAt(0, OdGePoint2d(0, 0), 0, 1, 2);
    bulged->addVertexAt(1, OdGePoint2d(10, 0), 0.4, 2, 2);
    bulged->addVertexAt(2, OdGePoint2d(10, 8), 0, 2, 1);
    bulged->addVertexAt(3, OdGePoint2d(3, 8));
    OdDbPolylinePtr square = OdDbPolyline::createObject();  // closed, counter-clockwise, constant width
    for (auto [x, y] : {std::pair{0, 0}, {10, 0}, {10, 10}, {0, 10}})
        square->addVertexAt(square->numVerts(), OdGePoint2d(x, y));
    square->setClosed(true);
    square->setConstantWidth(0.3);
    OdDb2dPolylinePtr old = polyline2d(db, {{0, 0, 0}, {6, 0, -0.5}, {6, 6, 0}, {0, 9, 0}});
    OdDb3dPolylinePtr flat = polyline3d(db, {{0, 0, 0}, {10, 0, 0}, {10, 10, 10}, {0, 10, 10}});
    OdDb3dPolylinePtr bent = polyline3d(db, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {10, 10, 5}});
    OdDbSplinePtr spline = OdDbSpline::createObject();
    spline->setFitData({{0, 0, 0}, {4, 3, 0}, {8, -1, 0}, {12, 2, 0}}, OdGeVector3d(), OdGeVector3d());
    OdDbSplinePtr loop = OdDbSpline::createObject();  // closed, periodic in its control points
    loop->setNurbsData(3, false, true, false,
                       {{0, 0, 0}, {4, -2, 0}, {8, 0, 0}, {8, 6, 0}, {4, 8, 0}, {0, 6, 0}, {0, 0, 0}, {4, -2, 0}, {8, 0, 0}},
                       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {});
    struct Case {
        const char* name;
        const OdDbCurve* curve;
        double offset;  // 0: no offset in one plane
    };
    const Case cases[] = {
        {"line", line, 1.5},          {"arc across angle 0", arc, -1},    {"circle", circle, 0.75},
        {"ellipse", ellipse, 0.5},    {"elliptical arc", ellipticalArc, -0.4},
        {"polyline with an arc and widths", bulged, 0.8}, {"closed polyline", square, -1.5},
        {"closed polyline outwards", square, 2}, {"old-style polyline", old, 0.6},
        {"flat 3-D polyline", flat, 1}, {"3-D polyline out of one plane", bent, 0},
        {"spline", spline, 0.7},      {"closed spline", loop, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double s = 0, e = 0, whole = 0;
        ASSERT_EQ(c.curve->getStartParam(s), eOk);
        ASSERT_EQ(c.curve->getEndParam(e), eOk);
        ASSERT_EQ(c.curve->getLength(whole), eOk);
        OdRxObjectPtrArray pieces;
        ASSERT_EQ(c.curve->getSplitCurves({s + (e - s) * 0.62, s + (e - s) * 0.27}, pieces), eOk);
        ASSERT_EQ(pieces.size(), c.curve->isClosed() ? 2u : 3u);
        double sum = 0;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            OdDbCurvePtr piece = OdDbCurve::cast(pieces[i]);
            ASSERT_TRUE(piece);
            EXPECT_TRUE(piece->objectId().isNull());
            EXPECT_FALSE(piece->isClosed());
            sum += lengthOf(piece);
            EXPECT_LT(farthestFrom(c.curve, samples(piece)), 1e-6) << i;
            const OdRxObjectPtr& next = pieces[(i + 1) % pieces.size()];
            if (i + 1 < pieces.size() || c.curve->isClosed()) {
                EXPECT_TRUE(endOf(piece).isEqualTo(startOf(next), OdGeTol(1e-6))) << i;
            }
        }
        EXPECT_NEAR(sum, whole, 1e-6 * whole);
        // The pieces join back into one curve of the whole length, closed again when the source was.
        std::vector<const OdDbCurve*> parts;
        for (const auto& piece : pieces)
            parts.push_back(OdDbCurve::cast(piece).get());
        OdRxObjectPtrArray rejoined;
        ASSERT_EQ(odDbJoinCurves(parts, rejoined), eOk);
        ASSERT_EQ(rejoined.size(), 1u);
        EXPECT_NEAR(lengthOf(rejoined[0]), whole, 1e-6 * whole);
        EXPECT_EQ(OdDbCurve::cast(rejoined[0])->isClosed(), c.curve->isClosed());
        // A break between two points leaves the length outside the gap (round from the second point to
        // the first on a closed curve); a trim to a point keeps the side asked for.
        auto at = [&](double f, double* dist = nullptr) {
            OdGePoint3d p;
            c.curve->getPointAtParam(s + (e - s) * f, p);
            if (dist)
                c.curve->getDistAtParam(s + (e - s) * f, *dist);
            return p;
        };
        double d1 = 0, d2 = 0, d3 = 0;
        const OdGePoint3d p1 = at(0.27, &d1), p2 = at(0.62, &d2), p3 = at(0.5, &d3);
        OdRxObjectPtrArray kept;
        ASSERT_EQ(odDbBreakCurve(c.curve, p1, p2, kept), eOk);
        double left = 0;
        for (const auto& k : kept) {
            left += lengthOf(k);
            EXPECT_LT(farthestFrom(c.curve, samples(OdDbCurve::cast(k))), 1e-6);
        }
        EXPECT_NEAR(left, whole - (d2 - d1), 1e-6 * whole);
        if (!c.curve->isClosed()) {
            OdDbCurvePtr tail;
            ASSERT_EQ(odDbTrimCurveToPoint(c.curve, p3, at(0.9), tail), eOk);
            EXPECT_NEAR(lengthOf(tail), whole - d3, 1e-6 * whole);
        }
        OdRxObjectPtrArray offsets;
        const OdResult r = c.curve->getOffsetCurves(c.offset == 0 ? 1 : c.offset, offsets);
        if (c.offset == 0) {
            EXPECT_EQ(r, eNotApplicable);
            continue;
        }
        ASSERT_EQ(r, eOk);
        ASSERT_EQ(offsets.size(), 1u);
        OdDbCurvePtr o = OdDbCurve::cast(offsets[0]);
        ASSERT_TRUE(o);
        EXPECT_EQ(o->isClosed(), c.curve->isClosed());
        if (c.curve->isClosed()) {
            EXPECT_TRUE(startOf(o).isEqualTo(endOf(o), OdGeTol(1e-9)));
        }
        double worst = 0;
        for (const auto& p : samples(o, 997)) {
            OdGePoint3d foot;
            ASSERT_EQ(c.curve->getClosestPointTo(p, foot, false), eOk);
            worst = std::max(worst, std::fabs(p.distanceTo(foot) - std::fabs(c.offset)));
        }
        EXPECT_LT(worst, 1e-5);
    }
}

// An offset polyline, and one set to a piece of itself (as a break does), keeps its widths: a constant
// width as it is; varying widths segment by segment as the source has them where it runs.
TEST(DbCurveEdit, PolylinePiecesAndOffsetsKeepWidths) {
    OdDbPolylinePtr pl = OdDbPolyline::createObject();
    pl->addVertexAt(0, OdGePoint2d(0, 0), 0, 1, 3);
    pl->addVertexAt(1, OdGePoint2d(10, 0), 0, 3, 3);
    pl->addVertexAt(2, OdGePoint2d(10, 10));
    OdRxObjectPtrArray out;
    ASSERT_EQ(pl->getOffsetCurves(1, out), eOk);  // to the right: outside the corner, which is rounded
    ASSERT_EQ(out.size(), 1u);
    OdDbPolylinePtr o = OdDbPolyline::cast(out[0]);
    ASSERT_EQ(o->numVerts(), 4u);
    double sw = 0, ew = 0;
    o->getWidthsAt(0, sw, ew);  // beside the first segment, square across from its ends
    EXPECT_NEAR(sw, 1, 1e-9);
    EXPECT_NEAR(ew, 3, 1e-9);
    o->getWidthsAt(2, sw, ew);
    EXPECT_NEAR(sw, 3, 1e-9);
    EXPECT_NEAR(ew, 3, 1e-9);

    // Set to the part from the middle of its first segment to the middle of the second (the piece a
    // break would keep): it tapers from 2 to 3, then runs at 3 and stops where the source still had 3.
    OdDbPolylinePtr cut = OdDbPolyline::createObject();
    cut->copyFrom(pl);
    OdGeCompositeCurve3d piece(OdGeCurve3dPtrArray{std::make_shared<OdGeLineSeg3d>(OdGePoint3d(5, 0, 0), OdGePoint3d(10, 0, 0)),
                                                   std::make_shared<OdGeLineSeg3d>(OdGePoint3d(10, 0, 0), OdGePoint3d(10, 5, 0))});
    ASSERT_EQ(cut->setFromOdGeCurve(piece), eOk);
    ASSERT_EQ(cut->numVerts(), 3u);
    cut->getWidthsAt(0, sw, ew);
    EXPECT_NEAR(sw, 2, 1e-9);
    EXPECT_NEAR(ew, 3, 1e-9);
    cut->getWidthsAt(1, sw, ew);
    EXPECT_NEAR(sw, 3, 1e-9);
    EXPECT_NEAR(ew, 3, 1e-9);
    // Geometry elsewhere takes no widths.
    OdGeCompositeCurve3d elsewhere(OdGeCurve3dPtrArray{std::make_shared<OdGeLineSeg3d>(OdGePoint3d(0, 5, 0), OdGePoint3d(4, 5, 0))});
    ASSERT_EQ(cut->setFromOdGeCurve(elsewhere), eOk);
    EXPECT_FALSE(cut->hasWidth());

    OdDbPolylinePtr wide = OdDbPolyline::createObject();
    wide->addVertexAt(0, OdGePoint2d(0, 0));
    wide->addVertexAt(1, OdGePoint2d(10, 0), 0.5);
    wide->addVertexAt(2, OdGePoint2d(20, 0));
    wide->setConstantWidth(2);
    out.clear();
    ASSERT_EQ(wide->getOffsetCurves(1, out), eOk);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_DOUBLE_EQ(OdDbPolyline::cast(out[0])->getConstantWidth(), 2);
}

// Curves of no size are refused with an error by every edit, never cut, offset or joined into
// something of no size; so are distances and places that are no number.
TEST(DbCurveEdit, CurvesOfNoSizeAreRefused) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDbLinePtr dot = OdDbLine::createObject();
    dot->setStartPoint({1, 1, 0});
    dot->setEndPoint({1, 1, 0});
    OdDbCirclePtr noCircle = OdDbCircle::createObject();
    OdDbArcPtr noArc = OdDbArc::createObject();
    noArc->setEndAngle(1);
    OdDbSplinePtr onePoint = OdDbSpline::createObject();
    onePoint->setFitData({{2, 2, 0}, {2, 2, 0}, {2, 2, 0}}, OdGeVector3d(), OdGeVector3d());
    OdDbPolylinePtr onePlace = OdDbPolyline::createObject();
    onePlace->addVertexAt(0, OdGePoint2d(3, 3));
    onePlace->addVertexAt(1, OdGePoint2d(3, 3));
    OdDb3dPolylinePtr noVertices = polyline3d(db, {});
    OdDbLinePtr real = OdDbLine::createObject();
    real->setStartPoint({1, 1, 0});
    real->setEndPoint({5, 1, 0});
    const OdDbCurve* curves[] = {dot, noCircle, noArc, onePoint, onePlace, noVertices};
    for (const OdDbCurve* c : curves) {
        SCOPED_TRACE(c->isA()->name().c_str());
        OdRxObjectPtrArray out;
        EXPECT_EQ(c->getSplitCurves({0.5}, out), eDegenerateGeometry);
        EXPECT_EQ(c->getOffsetCurves(1, out), eDegenerateGeometry);
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(real->joinEntity(c), eDegenerateGeometry);
        EXPECT_EQ(odDbJoinCurves({real.get(), c}, out), eDegenerateGeometry);
        EXPECT_TRUE(out.empty());
    }
    OdRxObjectPtrArray out;
    EXPECT_EQ(real->getOffsetCurves(std::nan(""), out), eInvalidInput);
    EXPECT_EQ(real->getSplitCurves({1, std::nan(""), 3}, out), eInvalidInput);
    EXPECT_EQ(real->getSplitCurvesAtPoints({OdGePoint3d(std::nan(""), 1, 0)}, out), eInvalidInput);
    EXPECT_TRUE(real->startPoint().isEqualTo({1, 1, 0}));
}

// Joining as a user asks for it: whatever the order and direction of the curves, each chain that meets
// end to end becomes one curve through every point of its parts with their length added up.
TEST(DbCurveEdit, JoinGathersChainsIntoOneCurve) {
    auto ln = [](OdGePoint3d a, OdGePoint3d b) {
        OdDbLinePtr l = OdDbLine::createObject();
        l->setStartPoint(a);
        l->setEndPoint(b);
        l->setColorIndex(5);
        return l;
    };
    auto arcOf = [](OdGePoint3d c, double r, double a, double b) {
        OdDbArcPtr arc = OdDbArc::createObject();
        arc->setCenter(c);
        arc->setRadius(r);
        arc->setStartAngle(a);
        arc->setEndAngle(b);
        return arc;
    };
    OdDbLinePtr l1 = ln({4, 0, 0}, {9, 0, 0}), l2 = ln({0, 0, 0}, {4, 0, 0}), l3 = ln({12, 0, 0}, {9, 0, 0});
    OdDbArcPtr q1 = arcOf({0, 0, 0}, 2, 0, 2), q2 = arcOf({0, 0, 0}, 2, 4, 0), q3 = arcOf({0, 0, 0}, 2, 2, 4);
    // A slot: two lines and two half circles, given out of order.
    OdDbLinePtr bottom = ln({0, 0, 0}, {10, 0, 0}), top = ln({10, 4, 0}, {0, 4, 0});
    OdDbArcPtr right = arcOf({10, 2, 0}, 2, -M_PI / 2, M_PI / 2), left = arcOf({0, 2, 0}, 2, M_PI / 2, 3 * M_PI / 2);
    OdDbPolylinePtr hook = OdDbPolyline::createObject();
    hook->addVertexAt(0, OdGePoint2d(20, 0));
    hook->addVertexAt(1, OdGePoint2d(25, 0), 1.0);
    hook->addVertexAt(2, OdGePoint2d(25, 4));
    OdDbLinePtr intoHook = ln({25, 4, 0}, {20, 4, 0}), apart = ln({40, 0, 0}, {41, 1, 0});
    struct Case {
        const char* name;
        std::vector<const OdDbCurve*> curves;
        std::vector<const char*> kinds;  // of the results
    };
    const Case cases[] = {
        {"lines in line", {l1, l2, l3}, {"AcDbLine"}},
        {"arcs that close their circle", {q1, q2, q3}, {"AcDbCircle"}},
        {"lines and arcs round a slot", {top, right, left, bottom}, {"AcDbPolyline"}},
        {"a line onto a polyline, and one apart", {intoHook, apart, hook}, {"AcDbPolyline", "AcDbLine"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OdRxObjectPtrArray joined;
        ASSERT_EQ(odDbJoinCurves(c.curves, joined), eOk);
        ASSERT_EQ(joined.size(), c.kinds.size());
        double parts = 0, whole = 0;
        for (const OdDbCurve* part : c.curves)
            parts += lengthOf(OdRxObjectPtr(const_cast<OdDbCurve*>(part)));
        for (std::size_t i = 0; i < joined.size(); ++i) {
            EXPECT_STREQ(joined[i]->isA()->name().c_str(), OdString(c.kinds[i]).c_str());
            whole += lengthOf(joined[i]);
        }
        EXPECT_NEAR(whole, parts, 1e-9 * parts);
        // Every point of every part lies on one of the results.
        for (const OdDbCurve* part : c.curves) {
            double best = 1e300;
            for (const auto& r : joined)
                best = std::min(best, farthestFrom(OdDbCurve::cast(r), samples(part, 50)));
            EXPECT_LT(best, 1e-9);
        }
        EXPECT_EQ(OdDbEntity::cast(joined[0])->colorIndex(), OdDbEntity::cast(OdRxObjectPtr(const_cast<OdDbCurve*>(c.curves[0])))->colorIndex());
    }
    OdRxObjectPtrArray slot;
    ASSERT_EQ(odDbJoinCurves({top, right, left, bottom}, slot), eOk);
    EXPECT_TRUE(OdDbCurve::cast(slot[0])->isClosed());
    double area = 0;
    OdDbCurve::cast(slot[0])->getArea(area);
    EXPECT_NEAR(area, 40 + M_PI * 4, 1e-9);
    // Nothing joins what is given, which stays as it was.
    EXPECT_TRUE(l1->startPoint().isEqualTo({4, 0, 0}));
    EXPECT_TRUE(l1->endPoint().isEqualTo({9, 0, 0}));
}

// Old-style polylines join in place: a 2-D one as a light one would, its vertex entities rewritten with
// their widths; a 3-D one takes straight runs and closes when a run comes back to its start. Several
// curves join one in whatever order they come.
TEST(DbCurveEdit, OldStylePolylinesJoinInPlace) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDb2dPolylinePtr old = polyline2d(db, {{0, 0, 0}, {5, 0, 1.0}, {5, 4, 0}});
    OdDbLinePtr after = OdDbLine::createObject(), before = OdDbLine::createObject();
    after->setStartPoint({5, 4, 0});
    after->setEndPoint({0, 4, 0});
    before->setStartPoint({0, -3, 0});
    before->setEndPoint({0, 0, 0});
    const double length = lengthOf(old) + 5 + 3;
    std::vector<int> joined;
    ASSERT_EQ(old->joinEntities({after.get(), before.get()}, joined), eOk);
    EXPECT_EQ(joined, (std::vector<int>{0, 1}));
    EXPECT_NEAR(lengthOf(old), length, 1e-9);
    EXPECT_TRUE(startOf(old).isEqualTo({0, -3, 0}));
    EXPECT_TRUE(endOf(old).isEqualTo({0, 4, 0}));
    ASSERT_EQ(old->vertexIds().size(), 5u);
    OdDb2dVertexPtr v = OdDb2dVertex::cast(old->vertexIds()[2].openObject());
    EXPECT_DOUBLE_EQ(v->bulge(), 1.0);  // the half circle is kept
    EXPECT_DOUBLE_EQ(v->startWidth(), 0.5);

    OdDb3dPolylinePtr p3 = polyline3d(db, {{0, 0, 0}, {4, 0, 3}});
    OdDbLinePtr far = OdDbLine::createObject(), up = OdDbLine::createObject(), back = OdDbLine::createObject();
    far->setStartPoint({4, 4, 3});  // meets it only once up has joined
    far->setEndPoint({8, 8, 8});
    up->setStartPoint({4, 4, 3});  // runs into its end, the wrong way round
    up->setEndPoint({4, 0, 3});
    back->setStartPoint({8, 8, 8});  // runs into its start
    back->setEndPoint({0, 0, 0});
    std::vector<int> order;
    ASSERT_EQ(p3->joinEntities({far.get(), up.get(), back.get()}, order), eOk);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 0}));
    EXPECT_TRUE(p3->isClosed());  // far came back round to where back began
    OdGePoint3dArray pts;
    p3->getPoints(pts);
    ASSERT_EQ(pts.size(), 4u);
    EXPECT_TRUE(pts[0].isEqualTo({8, 8, 8}));
    EXPECT_TRUE(pts[3].isEqualTo({4, 4, 3}));
    EXPECT_NEAR(lengthOf(p3), std::sqrt(192.0) + 5 + 4 + std::sqrt(57.0), 1e-9);
    OdDbArcPtr arc = OdDbArc::createObject();
    arc->setRadius(1);
    arc->setEndAngle(1);
    EXPECT_EQ(p3->joinEntity(arc), eInvalidInput);
}

}  // namespace

namespace {

// A viewport explodes into what it shows: model curves moved to paper and cut at its edges, whole
// entities inside kept, entities outside and those on layers frozen in it left out.
TEST(DbCurveEdit, ViewportsExplodeIntoTheirClippedContent) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    auto model = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite));
    OdDbLinePtr across = OdDbLine::createObject();
    across->setStartPoint({-10, 0, 0});
    across->setEndPoint({10, 0, 0});
    model->appendOdDbEntity(across);
    OdDbCirclePtr small = OdDbCircle::createObject();
    small->setRadius(3);
    model->appendOdDbEntity(small);
    OdDbCirclePtr big = OdDbCircle::createObject();
    big->setRadius(6);
    model->appendOdDbEntity(big);
    OdDbTextPtr far = OdDbText::createObject();
    far->setPosition({100, 100, 0});
    far->setTextString(L"far");
    model->appendOdDbEntity(far);

    OdDbViewportPtr vp = OdDbViewport::createObject();
    vp->setCenterPoint({5, 5, 0});
    vp->setWidth(10);
    vp->setHeight(10);
    vp->setViewCenter(OdGePoint2d(0, 0));
    vp->setViewHeight(10);
    vp->setFieldInt(OdDbViewport::kNumber, 2);
    OdDbBlockTableRecord::cast(db->getPaperSpaceId().openObject(OdDb::kForWrite))->appendOdDbEntity(vp);
    OdRxObjectPtrArray shown;
    ASSERT_EQ(vp->explode(shown), eOk);
    int lines = 0, circles = 0, arcs = 0, texts = 0;
    double arcLength = 0;
    for (auto& o : shown) {
        if (OdDbLinePtr l = OdDbLine::cast(o)) {
            ++lines;
            EXPECT_TRUE(l->startPoint().isEqualTo({0, 5, 0}, OdGeTol(1e-9)));
            EXPECT_TRUE(l->endPoint().isEqualTo({10, 5, 0}, OdGeTol(1e-9)));
        } else if (OdDbCirclePtr c = OdDbCircle::cast(o)) {
            ++circles;
            EXPECT_TRUE(c->center().isEqualTo({5, 5, 0}, OdGeTol(1e-9)));
        } else if (OdDbArcPtr a = OdDbArc::cast(o)) {
            ++arcs;
            double len = 0;
            a->getLength(len);
            arcLength += len;
        } else if (OdDbText::cast(o)) {
            ++texts;
        }
    }
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(circles, 1);
    // The big circle shows as four arcs between the edges, each pi/2 - 2 acos(5/6) of angle.
    EXPECT_EQ(arcs, 4);
    EXPECT_NEAR(arcLength, 4 * 6 * (M_PI / 2 - 2 * std::acos(5.0 / 6.0)), 1e-6);
    EXPECT_EQ(texts, 0);

    vp->freezeLayersInViewport({db->getLayerZeroId()});
    shown.clear();
    vp->explode(shown);
    EXPECT_TRUE(shown.empty());
    vp->setOff();
    EXPECT_EQ(vp->explode(shown), eOk);
    EXPECT_TRUE(shown.empty());
}

}  // namespace

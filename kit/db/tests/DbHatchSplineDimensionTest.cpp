#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "FakeFilers.h"
#include "kit/db/DbAlignedDimension.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDimStyleTableRecord.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbSpline.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/ge/Ge.h"

namespace {

TEST(DbHatch, ReadsEdgeLoopsWithSplineEdgesAndSourceLists) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    ListDxfFiler f(OdDb::vAC32, db);
    // One edge loop: a line, a half circle (counter-clockwise) and a spline edge with fit data, then the
    // loop's own 97 source count; and a polyline hole.
    f.groups() = {{100, "AcDbEntity"}, {8, "0"},    {100, "AcDbHatch"}, {10, "0"},     {20, "0"},   {30, "0"},
                  {210, "0"},          {220, "0"},  {230, "1"},         {2, "ANSI31"}, {70, "0"},   {71, "0"},
                  {91, "2"},           {92, "1"},   {93, "3"},          {72, "1"},     {10, "0"},   {20, "0"},
                  {11, "4"},           {21, "0"},   {72, "2"},          {10, "2"},     {20, "0"},   {40, "2"},
                  {50, "0"},           {51, "180"}, {73, "1"},          {72, "4"},     {94, "3"},   {73, "0"},
                  {74, "0"},           {95, "8"},   {96, "4"},          {40, "0"},     {40, "0"},   {40, "0"},
                  {40, "0"},           {40, "1"},   {40, "1"},          {40, "1"},     {40, "1"},   {10, "0"},
                  {20, "0"},           {10, "0"},   {20, "1"},          {10, "1"},     {20, "1"},   {10, "1"},
                  {20, "0"},           {97, "2"},   {11, "0"},          {21, "0"},     {11, "1"},   {21, "0"},
                  {12, "0"},           {22, "1"},   {13, "0"},          {23, "-1"},    {97, "0"},   {92, "2"},
                  {72, "0"},           {73, "1"},   {93, "4"},          {10, "1"},     {20, "0.5"}, {10, "3"},
                  {20, "0.5"},         {10, "3"},   {20, "1"},          {10, "1"},     {20, "1"},   {97, "0"},
                  {75, "0"},           {76, "1"},   {52, "45"},         {41, "2"},     {77, "0"},   {78, "1"},
                  {53, "45"},          {43, "0"},   {44, "0"},          {45, "-2.2"},  {46, "2.2"}, {79, "0"},
                  {98, "1"},           {10, "2"},   {20, "1"},          {0, "ENDSEC"}};
    OdDbHatchPtr h = OdDbHatch::createObject();
    ASSERT_EQ(h->dxfIn(&f), eOk);
    EXPECT_EQ(f.nextItem(), 0);
    ASSERT_EQ(h->numLoops(), 2);
    const auto& outer = h->loopAt(0);
    ASSERT_EQ(outer.edges.size(), 3u);
    EXPECT_EQ(outer.edges[1].type, OdDbHatch::Edge::kCircArc);
    EXPECT_NEAR(outer.edges[1].endAngle, OdaPI, 1e-12);
    EXPECT_EQ(outer.edges[2].knots.size(), 8u);
    EXPECT_EQ(outer.edges[2].fit.size(), 2u);
    EXPECT_TRUE(h->loopAt(1).isPolyline());
    EXPECT_EQ(h->loopAt(1).vertices.size(), 4u);
    EXPECT_EQ(h->patternName(), OdString(L"ANSI31"));
    EXPECT_FALSE(h->isSolidFill());
    ASSERT_EQ(h->patternLines().size(), 1u);
    EXPECT_NEAR(h->patternLines()[0].offset.y, 2.2, 1e-12);
    EXPECT_EQ(h->seedPoints().size(), 1u);

    // Written and read again it stays the same.
    ListDxfFiler out(OdDb::vAC32, db);
    h->dxfOut(&out);
    OdDbHatchPtr back = OdDbHatch::createObject();
    out.rewind();
    ASSERT_EQ(back->dxfIn(&out), eOk);
    ListDxfFiler again(OdDb::vAC32, db);
    back->dxfOut(&again);
    EXPECT_EQ(again.groups(), out.groups());
}

TEST(DbHatch, AreaOfOuterLoopMinusHoleAndExtentsWithArcs) {
    OdDbHatchPtr h = OdDbHatch::createObject();
    // A 4 x 2 rectangle with a half-disc bulging out of its bottom edge, and a 1 x 1 hole.
    ASSERT_EQ(h->appendLoop(OdDbHatch::kExternal, {{0, 0}, {4, 0}, {4, 2}, {0, 2}}, {1.0, 0, 0, 0}), eOk);
    ASSERT_EQ(h->appendLoop(OdDbHatch::kDefault, {{1, 1}, {2, 1}, {2, 1.5}, {1, 1.5}}, {}), eOk);
    double area = 0;
    h->getArea(area);
    // The bottom edge runs left to right; a positive bulge turns counter-clockwise, so the arc dips below.
    EXPECT_NEAR(area, 8 + OdaPI * 4 / 2 - 0.5, 1e-3);
    OdGeExtents3d ext;
    ASSERT_EQ(h->getGeomExtents(ext), eOk);
    EXPECT_NEAR(ext.minPoint().y, -2.0, 1e-3);
    EXPECT_EQ(h->appendLoop(OdDbHatch::kExternal, std::vector<OdGePoint2d>{}, {}), eInvalidInput);
    // A negative bulge dents the outline inward instead.
    OdDbHatchPtr dent = OdDbHatch::createObject();
    dent->appendLoop(OdDbHatch::kExternal, {{0, 0}, {4, 0}, {4, 2}, {0, 2}}, {-1.0, 0, 0, 0});
    dent->getArea(area);
    EXPECT_NEAR(area, 8 - OdaPI * 4 / 2, 1e-3);

    ASSERT_EQ(h->transformBy(OdGeMatrix3d::scaling(2.0)), eOk);
    h->getArea(area);
    EXPECT_NEAR(area, 4 * (8 + OdaPI * 2 - 0.5), 4e-3);
    EXPECT_EQ(h->transformBy(OdGeMatrix3d::scaling(OdGeScale3d(1, 2, 1))), eCannotScaleNonUniformly);
}

// A bulge so small that the arc's radius is astronomic (as a damaged file gives) measures as the straight
// edge it nearly is: its count of arc steps was infinity converted to an int.
TEST(DbHatch, ANearlyStraightBulgeMeasuresAsItsChord) {
    OdDbHatchPtr h = OdDbHatch::createObject();
    ASSERT_EQ(h->appendLoop(OdDbHatch::kExternal, {{0, 0}, {4, 0}, {4, 2}, {0, 2}}, {1e-200, 0, 0, 0}), eOk);
    OdGeExtents3d ext;
    ASSERT_EQ(h->getGeomExtents(ext), eOk);
    EXPECT_NEAR(ext.minPoint().x, 0.0, 1e-9);
    EXPECT_NEAR(ext.minPoint().y, 0.0, 1e-9);
    EXPECT_NEAR(ext.maxPoint().x, 4.0, 1e-9);
    EXPECT_NEAR(ext.maxPoint().y, 2.0, 1e-9);
}

// A spline edge of a hatch's loop is drawn as its curve, whether it names its control points or only
// the points it runs through: neither the control polygon's corner nor the straight lines between fit
// points.
TEST(DbHatch, ASplineEdgeOfALoopFollowsItsCurve) {
    OdDbHatch::Edge first, last;
    first.start = {0, 10};
    first.end = {0, 0};
    last.start = {0, 0};
    last.end = {10, 0};
    // A quadratic from (10, 0) to (0, 10) pulled towards (10, 10): x = 10 (1 - t^2), y = 10 t (2 - t).
    OdDbHatch::Edge byControl;
    byControl.type = OdDbHatch::Edge::kSpline;
    byControl.degree = 2;
    byControl.knots = {0, 0, 0, 1, 1, 1};
    byControl.ctrl = {{10, 0}, {10, 10}, {0, 10}};
    auto onQuadratic = [](const OdGePoint2d& p) {
        const double t = std::sqrt(std::max(0.0, 1 - p.x / 10));
        return std::fabs(p.y - 10 * t * (2 - t)) < 0.05;
    };
    // Through three points of the circle of radius 10 about the origin.
    OdDbHatch::Edge byFit;
    byFit.type = OdDbHatch::Edge::kSpline;
    byFit.degree = 3;
    byFit.fit = {{10, 0}, {10 * std::sqrt(0.5), 10 * std::sqrt(0.5)}, {0, 10}};
    auto nearCircle = [](const OdGePoint2d& p) { return std::fabs(std::hypot(p.x, p.y) - 10) < 0.3; };
    const struct {
        const char* name;
        OdDbHatch::Edge spline;
        std::function<bool(const OdGePoint2d&)> onCurve;
    } cases[] = {{"control points", byControl, onQuadratic}, {"fit points", byFit, nearCircle}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OdDbHatchPtr h = OdDbHatch::createObject();
        ASSERT_EQ(h->appendLoop(OdDbHatch::kExternal, std::vector<OdDbHatch::Edge>{last, c.spline, first}), eOk);
        OdGePoint3dArray points;
        h->getLoopPoints(0, points, 0.01);
        int onCurve = 0;
        for (const OdGePoint3d& p : points) {
            if (p.x < 1e-9 || p.y < 1e-9)
                continue;  // on the straight edges
            EXPECT_TRUE(c.onCurve(OdGePoint2d(p.x, p.y))) << p.x << ", " << p.y;
            ++onCurve;
        }
        EXPECT_GT(onCurve, 8) << "the curve is drawn in short steps";
    }
}

TEST(DbSpline, FitDataGivesACurveThroughThePoints) {
    OdDbSplinePtr s = OdDbSpline::createObject();
    std::vector<OdGePoint3d> fit = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}};
    ASSERT_EQ(s->setFitData(fit, OdGeVector3d(), OdGeVector3d()), eOk);
    EXPECT_EQ(s->degree(), 3);
    EXPECT_FALSE(s->controlPoints().empty());
    OdGePoint3d start, end, closest;
    s->getStartPoint(start);
    s->getEndPoint(end);
    EXPECT_TRUE(start.isEqualTo(fit.front(), OdGeTol(1e-9)));
    EXPECT_TRUE(end.isEqualTo(fit.back(), OdGeTol(1e-9)));
    // Every fit point is on the curve.
    for (const auto& p : fit) {
        s->getClosestPointTo(p, closest, false);
        EXPECT_LT(closest.distanceTo(p), 1e-6);
    }
    double len = 0;
    ASSERT_EQ(s->getLength(len), eOk);
    EXPECT_GT(len, 3 * std::sqrt(2.0) - 1e-9);  // no shorter than the chords
    EXPECT_EQ(s->setNurbsData(3, false, false, false, {{0, 0, 0}, {1, 0, 0}}, {0, 1}, {}), eInvalidInput);
}

TEST(DbDimension, ExtentsAndExplodeComeFromItsBlock) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(db->getBlockTableId().openObject(OdDb::kForWrite));
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::createObject();
    block->setName(L"*D1");
    OdDbObjectId blockId = blocks->add(block);
    OdDbLinePtr dimLine = OdDbLine::createObject();
    dimLine->setStartPoint(OdGePoint3d(0, 1, 0));
    dimLine->setEndPoint(OdGePoint3d(10, 1, 0));
    block->appendOdDbEntity(dimLine);

    OdDbAlignedDimensionPtr dim = OdDbAlignedDimension::createObject();
    dim->setDimBlockId(blockId);
    dim->setFieldPoint(OdDbAlignedDimension::kXLine1Point, OdGePoint3d(0, 0, 0));
    dim->setFieldPoint(OdDbAlignedDimension::kXLine2Point, OdGePoint3d(10, 0, 0));
    dim->setFieldDouble(OdDbDimension::kMeasurement, 10);
    dim->setDimensionText(L"L=<>");
    OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite))->appendOdDbEntity(dim);

    OdGeExtents3d ext;
    dim->getGeomExtents(ext);
    EXPECT_EQ(ext.maxPoint(), OdGePoint3d(10, 1, 0));
    EXPECT_EQ(dim->formatMeasurement(2), OdString(L"L=10.00"));
    // By the style: DIMLFAC 0.5, DIMDEC 1, DIMPOST suffix.
    OdDbDimStyleTableRecordPtr style =
        OdDbDimStyleTableRecord::cast(db->getDimStyleStandardId().openObject(OdDb::kForWrite));
    style->setVar(L"DIMLFAC", 0.5);
    style->setDimdec(1);
    style->setVar(L"DIMPOST", OdString(L"<> mm"));
    style.release();
    dim->setDimensionStyle(db->getDimStyleStandardId());
    EXPECT_EQ(dim->measurementText(), OdString(L"L=5.0 mm"));
    dim->setDimensionText(L"");
    EXPECT_EQ(dim->measurementText(), OdString(L"5.0 mm"));
    dim->transformBy(OdGeMatrix3d::translation(OdGeVector3d(5, 5, 0)));
    dim->getGeomExtents(ext);
    EXPECT_EQ(ext.maxPoint(), OdGePoint3d(15, 6, 0));
    EXPECT_EQ(dim->fieldPoint(OdDbAlignedDimension::kXLine2Point), OdGePoint3d(15, 5, 0));
    OdRxObjectPtrArray pieces;
    ASSERT_EQ(dim->explode(pieces), eOk);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(OdDbLine::cast(pieces[0])->startPoint(), OdGePoint3d(5, 6, 0));
}

}  // namespace

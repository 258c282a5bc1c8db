// Object snap: a table of entity type x snap mode, snaps inside nested block references, entities
// meeting each other, and degenerate geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "kit/db/Db3dPolyline.h"
#include "kit/db/DbArc.h"
#include "kit/db/DbAttribute.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCircle.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbEllipse.h"
#include "kit/db/DbFace.h"
#include "kit/db/DbFcf.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbHostAppServices.h"
#include "kit/db/DbLeader.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbMLeader.h"
#include "kit/db/DbMline.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbOle2Frame.h"
#include "kit/db/DbPoint.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbRasterImage.h"
#include "kit/db/DbRay.h"
#include "kit/db/DbRotatedDimension.h"
#include "kit/db/DbSolid.h"
#include "kit/db/DbSpline.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbText.h"
#include "kit/db/DbVertex.h"
#include "kit/db/ResBuf.h"

namespace {

using P = OdGePoint3d;
using Pts = std::vector<P>;

// Compares without regard to order. Equal counts plus a match for each wanted point rule out
// surplus points only while the wanted points are further apart than the tolerance: {A, A} fails
// against {A, B}, because nothing matches B. Keep duplicates out of the expected lists.
bool samePointSets(const OdGePoint3dArray& got, const Pts& want) {
    if (got.size() != want.size())
        return false;
    for (const P& w : want) {
        if (!std::any_of(got.begin(), got.end(), [&](const P& g) { return g.distanceTo(w) < 1e-6; }))
            return false;
    }
    return true;
}

// Used for failure messages only. std::to_string prints six decimals, so two points that differ by
// about the comparison tolerance of 1e-6 can look the same here.
std::string show(const OdGePoint3dArray& pts) {
    std::string s;
    for (const auto& p : pts)
        s += "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ") ";
    return s;
}

// The line belongs to no database until a caller appends it, which is enough for snapping and
// intersecting.
OdDbLinePtr line(P a, P b) {
    OdDbLinePtr l = OdDbLine::createObject();
    l->setStartPoint(a);
    l->setEndPoint(b);
    return l;
}

OdDbObjectId appendTo(const OdDbObjectId& block, OdDbEntity* e) {
    // The block record is opened for write in a temporary that is gone at the end of the
    // statement, so callers can append again or open the block elsewhere without closing anything.
    return OdDbBlockTableRecord::cast(block.openObject(OdDb::kForWrite))->appendOdDbEntity(e);
}

// Returns the id alone. The table and the new record are let go on return, and callers reach the
// block again through appendTo or a reference. The record has its name before it is added to the
// table.
OdDbObjectId newBlock(OdDbDatabase* db, const wchar_t* name) {
    OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(db->getBlockTableId().openObject(OdDb::kForWrite));
    OdDbBlockTableRecordPtr b = OdDbBlockTableRecord::createObject();
    b->setName(name);
    return blocks->add(b);
}

TEST(DbOsnapTable, EveryEntityTypeAndSnapMode) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    // The middle of the quarter arc of radius 5 lies at 45 degrees, so both of its coordinates are
    // 5 * sqrt(0.5), about 3.54.
    const double s45 = 5 * std::sqrt(0.5);

    // Extension works only beyond the ends: a pick at (13, 0.2) drops to (13, 0), while a pick at
    // (5, 1) drops inside the line and gives nothing. Parallel goes from the last point (0, 5) in
    // the line's direction as far as the pick (7, 6) reaches, to (7, 5).
    OdDbLinePtr ln = line({0, 0, 0}, {10, 0, 0});
    OdDbArcPtr arc = OdDbArc::createObject();
    arc->setCenter({0, 0, 0});
    // Seen from (10, 0), the tangents touch the full circle at x = 25 / 10 = 2.5 and y = plus or
    // minus 5 * sqrt(0.75). Only the upper point lies on this quarter, so one answer is expected.
    // The extension row is the reverse: its answer (-5, 0) is on the circle but off the arc.
    arc->setRadius(5);
    arc->setStartAngle(0);
    arc->setEndAngle(M_PI / 2);
    OdDbCirclePtr circle = OdDbCircle::createObject();
    circle->setCenter({20, 0, 0});
    circle->setRadius(2);
    OdDbEllipsePtr ellipse = OdDbEllipse::createObject();
    // The major axis is 4 long and the ratio 0.5 makes the minor one 2, so the quadrants are 4 to
    // the left and right of (0, 20) and 2 above and below it.
    ellipse->set({0, 20, 0}, {0, 0, 1}, {4, 0, 0}, 0.5);
    // A polyline that crosses itself at (5, 5).
    OdDbPolylinePtr bow = OdDbPolyline::createObject();
    for (auto [x, y] : {std::pair{0, 0}, {10, 10}, {10, 0}, {0, 10}})
        bow->addVertexAt(bow->numVerts(), OdGePoint2d(x, y));
    // A 3-D polyline whose first and last legs cross only as seen from above.
    OdDb3dPolylinePtr p3 = OdDb3dPolyline::createObject();
    // The vertices are database objects held by the polyline, so the polyline joins the model
    // space before it takes them.
    appendTo(db->getModelSpaceId(), p3);
    // At (5, 5) the first leg has z = 0 and the last one z = 5, so they miss each other by 5. The
    // intersection mode must stay empty, while the apparent one gives the crossing with z = 0.
    for (P v : {P(0, 0, 0), P(10, 10, 0), P(10, 0, 5), P(0, 10, 5)}) {
        OdDb3dPolylineVertexPtr vx = OdDb3dPolylineVertex::createObject();
        vx->setPosition(v);
        p3->appendVertex(vx);
    }
    OdDbPointPtr point = OdDbPoint::createObject();
    point->setPosition({1, 2, 0});
    OdDbTextPtr text = OdDbText::createObject();
    text->setPosition({3, 4, 0});
    OdDbMTextPtr mtext = OdDbMText::createObject();
    mtext->setLocation({5, 6, 0});
    OdDbSplinePtr spline = OdDbSpline::createObject();
    // A spline through fit points passes through (5, 5, 0) itself, so a nearest snap picked there
    // has to return the pick unchanged. The end tangents are passed as zero vectors.
    spline->setFitData({{0, 0, 0}, {5, 5, 0}, {10, 0, 0}}, OdGeVector3d(), OdGeVector3d());

    OdDbRayPtr ray = OdDbRay::createObject();
    // The ray runs only towards positive x. Behind the base, nearest stops at the base (0, 30),
    // while extension carries the line on backwards to (-3, 30). Over the ray itself extension
    // gives nothing.
    ray->setBasePoint({0, 30, 0});
    ray->setUnitDir({1, 0, 0});
    OdDbXlinePtr xline = OdDbXline::createObject();
    // This one runs both ways from its base point, so the base is not an end, and the nearest
    // point to (1, -50) is (0, -50), well behind the base.
    xline->setBasePoint({0, 40, 0});
    xline->setUnitDir({0, 1, 0});
    // A square hatch from a polyline loop, and a half disc of a line and a clockwise arc edge.
    OdDbHatchPtr square = OdDbHatch::createObject();
    // The four zeros are the bulges, one for each vertex, so all the edges are straight. The loop
    // closes by itself: the edge from (30, 4) back to (30, 0) is not listed, yet its middle (30,
    // 2) is expected.
    square->appendLoop(OdDbHatch::kExternal | OdDbHatch::kPolyline,
                       {OdGePoint2d(30, 0), OdGePoint2d(34, 0), OdGePoint2d(34, 4), OdGePoint2d(30, 4)},
                       {0, 0, 0, 0});
    OdDbHatchPtr halfDisc = OdDbHatch::createObject();
    {
        // The chord keeps the type that a new Edge starts with. The case for the middles takes it
        // as a straight line, with its middle at (40, 0).
        OdDbHatch::Edge chord, arcEdge;
        chord.start = {38, 0};
        chord.end = {42, 0};
        arcEdge.type = OdDbHatch::Edge::kCircArc;
        arcEdge.center = {40, 0};
        arcEdge.radius = 2;
        // Clockwise from (42, 0) over the bottom back to (38, 0): stored as 0 to 180 degrees.
        arcEdge.startAngle = 0;
        arcEdge.endAngle = M_PI;
        // With ccw false the stored angles count clockwise, so a stored 90 degrees is the point
        // (40, -2) and not (40, 2). Reading them the usual way would put the arc, its middle and
        // its lower quadrant above the chord.
        arcEdge.ccw = false;
        halfDisc->appendLoop(OdDbHatch::kExternal, {chord, arcEdge});
    }
    // A solid triangle (third corner repeated) and a face with one hidden edge.
    OdDbSolidPtr solid = OdDbSolid::createObject();
    // Repeating the corner leaves an edge of no length. It must add neither a second (50, 4) nor a
    // middle of its own, which is why three corners and three middles are expected.
    for (auto [i, q] : {std::pair{0, P(50, 0, 0)}, {1, P(54, 0, 0)}, {2, P(50, 4, 0)}, {3, P(50, 4, 0)}})
        solid->setPointAt(i, q);
    OdDbFacePtr face = OdDbFace::createObject();
    for (auto [i, q] : {std::pair{0, P(60, 0, 0)}, {1, P(64, 0, 0)}, {2, P(64, 4, 0)}, {3, P(60, 4, 0)}})
        face->setVertexAt(i, q);
    // Edge 1 runs from vertex 1 to vertex 2. Hiding it takes away the middle (64, 2) alone; its
    // two corners are still expected as ends.
    face->makeEdgeInvisibleAt(1);  // (64,0)-(64,4)
    OdDbLeaderPtr leader = OdDbLeader::createObject();
    for (P v : {P(70, 0, 0), P(74, 4, 0), P(78, 4, 0)})
        leader->appendVertex(v);
    // With the arrowhead switched on, the first vertex (70, 0) is still expected as an end, so
    // drawing the arrow must not shorten the line that is snapped on.
    leader->enableArrowHead();
    OdDbRasterImagePtr image = OdDbRasterImage::createObject();
    // The arguments are the origin corner and the two side vectors, so the corner opposite the
    // origin is (80 + 4, 0 + 2) = (84, 2).
    image->setOrientation({80, 0, 0}, {4, 0, 0}, {0, 2, 0});
    OdDbOle2FramePtr ole = OdDbOle2Frame::createObject();
    // The corners are given as upper left and lower right; the other two, (96, 4) and (90, 0),
    // have to be worked out from them.
    ole->setPosition({90, 4, 0}, {96, 0, 0});
    OdDbAttributePtr attribute = OdDbAttribute::createObject();
    attribute->setPosition({7, 8, 0});

    OdDbFcfPtr fcf = OdDbFcf::createObject();
    fcf->setLocation({100, 0, 0});

    struct Case {
        const char* name;
        // A plain pointer that owns nothing. The smart pointers declared above keep the entities
        // alive until the test ends.
        OdDbEntity* ent;
        OdDb::OsnapMode mode;
        P pick, last;
        Pts want;
    };
    // An empty expected list is a check in itself: a mode that does not apply to the entity must
    // return eOk with no points, and not an error. Picks left as {} are the origin, in modes whose
    // expected answer does not depend on the cursor.
    const Case cases[] = {
        {"tolerance insertion", fcf, OdDb::kOsModeIns, {}, {}, {{100, 0, 0}}},
        {"tolerance has no end", fcf, OdDb::kOsModeEnd, {}, {}, {}},
        {"ray end is its base", ray, OdDb::kOsModeEnd, {}, {}, {{0, 30, 0}}},
        {"ray nearest", ray, OdDb::kOsModeNear, {100, 31, 0}, {}, {{100, 30, 0}}},
        {"ray nearest behind its base", ray, OdDb::kOsModeNear, {-5, 31, 0}, {}, {{0, 30, 0}}},
        {"ray perpendicular", ray, OdDb::kOsModePerp, {}, {7, 35, 0}, {{7, 30, 0}}},
        {"ray extension behind its base", ray, OdDb::kOsModeExt, {-3, 30.2, 0}, {}, {{-3, 30, 0}}},
        {"ray extension over the ray", ray, OdDb::kOsModeExt, {3, 30.2, 0}, {}, {}},
        {"ray parallel", ray, OdDb::kOsModePar, {6, 33, 0}, {0, 32, 0}, {{6, 32, 0}}},
        {"ray has no middle", ray, OdDb::kOsModeMid, {}, {}, {}},
        {"construction line has no end", xline, OdDb::kOsModeEnd, {}, {}, {}},
        {"construction line nearest either way", xline, OdDb::kOsModeNear, {1, -50, 0}, {}, {{0, -50, 0}}},
        {"hatch loop corners", square, OdDb::kOsModeEnd, {}, {}, {{30, 0, 0}, {34, 0, 0}, {34, 4, 0}, {30, 4, 0}}},
        {"hatch loop edge middles", square, OdDb::kOsModeMid, {}, {}, {{32, 0, 0}, {34, 2, 0}, {32, 4, 0}, {30, 2, 0}}},
        {"hatch loop nearest", square, OdDb::kOsModeNear, {33, 4.5, 0}, {}, {{33, 4, 0}}},
        {"hatch loop has no crossing", square, OdDb::kOsModeIntersec, {}, {}, {}},
        {"hatch arc edge centre", halfDisc, OdDb::kOsModeCen, {}, {}, {{40, 0, 0}}},
        {"hatch clockwise arc edge lies below", halfDisc, OdDb::kOsModeQuad, {}, {}, {{42, 0, 0}, {40, -2, 0}, {38, 0, 0}}},
        {"hatch arc edge middle", halfDisc, OdDb::kOsModeMid, {}, {}, {{40, 0, 0}, {40, -2, 0}}},
        {"solid triangle corners", solid, OdDb::kOsModeEnd, {}, {}, {{50, 0, 0}, {54, 0, 0}, {50, 4, 0}}},
        {"solid triangle edge middles", solid, OdDb::kOsModeMid, {}, {}, {{52, 0, 0}, {52, 2, 0}, {50, 2, 0}}},
        {"solid nearest on its edge", solid, OdDb::kOsModeNear, {49, 1, 0}, {}, {{50, 1, 0}}},
        {"face middles of visible edges", face, OdDb::kOsModeMid, {}, {}, {{62, 0, 0}, {62, 4, 0}, {60, 2, 0}}},
        {"face corners", face, OdDb::kOsModeEnd, {}, {}, {{60, 0, 0}, {64, 0, 0}, {64, 4, 0}, {60, 4, 0}}},
        {"leader vertices, the arrow tip first", leader, OdDb::kOsModeEnd, {}, {}, {{70, 0, 0}, {74, 4, 0}, {78, 4, 0}}},
        {"leader segment middles", leader, OdDb::kOsModeMid, {}, {}, {{72, 2, 0}, {76, 4, 0}}},
        {"leader nearest", leader, OdDb::kOsModeNear, {77, 5, 0}, {}, {{77, 4, 0}}},
        {"image corners", image, OdDb::kOsModeEnd, {}, {}, {{80, 0, 0}, {84, 0, 0}, {84, 2, 0}, {80, 2, 0}}},
        {"image edge middles", image, OdDb::kOsModeMid, {}, {}, {{82, 0, 0}, {84, 1, 0}, {82, 2, 0}, {80, 1, 0}}},
        {"image nearest on its frame", image, OdDb::kOsModeNear, {81, -1, 0}, {}, {{81, 0, 0}}},
        {"OLE frame corners", ole, OdDb::kOsModeEnd, {}, {}, {{90, 4, 0}, {96, 4, 0}, {96, 0, 0}, {90, 0, 0}}},
        {"OLE frame edge middles", ole, OdDb::kOsModeMid, {}, {}, {{93, 4, 0}, {96, 2, 0}, {93, 0, 0}, {90, 2, 0}}},
        {"attribute insertion", attribute, OdDb::kOsModeIns, {}, {}, {{7, 8, 0}}},
        {"attribute has no end", attribute, OdDb::kOsModeEnd, {}, {}, {}},
        {"line end", ln, OdDb::kOsModeEnd, {1, 1, 0}, {}, {{0, 0, 0}, {10, 0, 0}}},
        {"line mid", ln, OdDb::kOsModeMid, {}, {}, {{5, 0, 0}}},
        {"line centre", ln, OdDb::kOsModeCen, {}, {}, {}},
        {"line nearest", ln, OdDb::kOsModeNear, {3, 1, 0}, {}, {{3, 0, 0}}},
        {"line perpendicular", ln, OdDb::kOsModePerp, {}, {4, 5, 0}, {{4, 0, 0}}},
        {"line extension past its end", ln, OdDb::kOsModeExt, {13, 0.2, 0}, {}, {{13, 0, 0}}},
        {"line extension over the line", ln, OdDb::kOsModeExt, {5, 1, 0}, {}, {}},
        {"line parallel", ln, OdDb::kOsModePar, {7, 6, 0}, {0, 5, 0}, {{7, 5, 0}}},
        {"line intersection alone", ln, OdDb::kOsModeIntersec, {}, {}, {}},
        {"arc end", arc, OdDb::kOsModeEnd, {}, {}, {{5, 0, 0}, {0, 5, 0}}},
        {"arc mid", arc, OdDb::kOsModeMid, {}, {}, {{s45, s45, 0}}},
        {"arc centre", arc, OdDb::kOsModeCen, {}, {}, {{0, 0, 0}}},
        {"arc quadrants on it", arc, OdDb::kOsModeQuad, {}, {}, {{5, 0, 0}, {0, 5, 0}}},
        {"arc tangent from outside", arc, OdDb::kOsModeTan, {}, {10, 0, 0}, {{2.5, 5 * std::sqrt(0.75), 0}}},
        {"arc extension", arc, OdDb::kOsModeExt, {-6, 0, 0}, {}, {{-5, 0, 0}}},
        {"arc extension on the arc", arc, OdDb::kOsModeExt, {4, 4, 0}, {}, {}},
        {"circle centre", circle, OdDb::kOsModeCen, {}, {}, {{20, 0, 0}}},
        {"circle quadrants", circle, OdDb::kOsModeQuad, {}, {}, {{22, 0, 0}, {20, 2, 0}, {18, 0, 0}, {20, -2, 0}}},
        {"circle has no ends", circle, OdDb::kOsModeEnd, {}, {}, {}},
        {"circle nearest", circle, OdDb::kOsModeNear, {25, 0, 0}, {}, {{22, 0, 0}}},
        {"ellipse centre", ellipse, OdDb::kOsModeCen, {}, {}, {{0, 20, 0}}},
        {"ellipse quadrants", ellipse, OdDb::kOsModeQuad, {}, {}, {{4, 20, 0}, {0, 22, 0}, {-4, 20, 0}, {0, 18, 0}}},
        {"polyline vertices", bow, OdDb::kOsModeEnd, {}, {}, {{0, 0, 0}, {10, 10, 0}, {10, 0, 0}, {0, 10, 0}}},
        {"polyline crossing itself", bow, OdDb::kOsModeIntersec, {}, {}, {{5, 5, 0}}},
        {"polyline nearest", bow, OdDb::kOsModeNear, {10.5, 3, 0}, {}, {{10, 3, 0}}},
        {"3-D polyline: no true crossing", p3, OdDb::kOsModeIntersec, {}, {}, {}},
        {"3-D polyline: apparent crossing", p3, OdDb::kOsModeApint, {}, {}, {{5, 5, 0}}},
        {"point node", point, OdDb::kOsModeNode, {}, {}, {{1, 2, 0}}},
        {"point has no end", point, OdDb::kOsModeEnd, {}, {}, {}},
        {"text insertion", text, OdDb::kOsModeIns, {}, {}, {{3, 4, 0}}},
        {"mtext insertion", mtext, OdDb::kOsModeIns, {}, {}, {{5, 6, 0}}},
        {"spline ends", spline, OdDb::kOsModeEnd, {}, {}, {{0, 0, 0}, {10, 0, 0}}},
        {"spline nearest on a fit point", spline, OdDb::kOsModeNear, {5, 5, 0}, {}, {{5, 5, 0}}},
    };
    for (const Case& c : cases) {
        // A new array for each row keeps the points of one case out of the next. The checks are
        // EXPECT and not ASSERT, so one failing row does not hide the ones after it.
        OdGePoint3dArray got;
        EXPECT_EQ(c.ent->getOsnapPoints(c.mode, c.pick, c.last, got), eOk) << c.name;
        EXPECT_TRUE(samePointSets(got, c.want)) << c.name << ": " << show(got);
        // The full form answers the same for entities outside blocks.
        OdGePoint3dArray full;
        OdDbObjectIdArray ids;
        // Marker 0 stands for no picked part and the identity matrix for a plain view, so nothing
        // in the extra arguments may change the answer. The ids are collected because the
        // signature asks for them and are not looked at here.
        EXPECT_EQ(c.ent->getOsnapPoints(c.mode, 0, c.pick, c.last, OdGeMatrix3d::kIdentity, full, ids), eOk);
        EXPECT_TRUE(samePointSets(full, c.want)) << c.name << " (full form): " << show(full);
    }
}

// Snaps of entities two block levels down come out in the reference's coordinates; the insertion
// form leaves them in the entity's own.
TEST(DbOsnapTable, NestedBlockReferencesCarryTheirTransforms) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDbObjectId inner = newBlock(db.get(), L"INNER");
    OdDbObjectId lineId = appendTo(inner, line({0, 0, 0}, {1, 0, 0}));
    OdDbObjectId outer = newBlock(db.get(), L"OUTER");
    OdDbBlockReferencePtr innerRef = OdDbBlockReference::createObject();
    innerRef->setBlockTableRecord(inner);
    innerRef->setPosition({0, 1, 0});
    // The scale acts before the move, so the line's end (1, 0) becomes (2, 0) and then (2, 1).
    innerRef->setScaleFactors(OdGeScale3d(2, 2, 2));
    OdDbObjectId innerRefId = appendTo(outer, innerRef);
    OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
    ref->setBlockTableRecord(outer);
    ref->setPosition({10, 10, 0});
    // The quarter turn takes (0, 1) to (-1, 0) and (2, 1) to (-1, 2). Adding the position (10, 10)
    // gives the ends (9, 10) and (9, 12) that are expected below.
    ref->setRotation(M_PI / 2);
    appendTo(db->getModelSpaceId(), ref);

    // INNER's line (0,0)-(1,0) lands at (0,1)-(2,1) in OUTER, then turned a quarter about (10,10).
    OdGePoint3dArray pts;
    OdDbObjectIdArray ids;
    // The pick is in the coordinates of the model and lies on the line as it is drawn there, at
    // its middle.
    ASSERT_EQ(ref->getOsnapPoints(OdDb::kOsModeEnd, 0, {9, 11, 0}, {}, OdGeMatrix3d::kIdentity, pts, ids), eOk);
    EXPECT_TRUE(samePointSets(pts, {{9, 10, 0}, {9, 12, 0}})) << show(pts);
    ASSERT_EQ(ids.size(), pts.size());
    // ids runs parallel to pts. For a point found two levels down it names the entity that stands
    // directly in OUTER, the inner reference, and not the line itself.
    EXPECT_EQ(ids[0], innerRefId);
    // The arrays are emptied so that the next comparison sees the points of one call only. Later
    // calls clear just pts, because ids is not read again.
    pts.clear();
    ids.clear();
    ref->getOsnapPoints(OdDb::kOsModeMid, 0, {9, 11, 0}, {}, OdGeMatrix3d::kIdentity, pts, ids);
    EXPECT_TRUE(samePointSets(pts, {{9, 11, 0}})) << show(pts);
    pts.clear();
    ref->getOsnapPoints(OdDb::kOsModeNear, 0, {8.5, 11.5, 0}, {}, OdGeMatrix3d::kIdentity, pts, ids);
    EXPECT_TRUE(samePointSets(pts, {{9, 11.5, 0}})) << show(pts);
    pts.clear();
    // Only the insertion point of the reference that was asked is expected. The inner reference's
    // own one, which would land at (9, 10), must not be reported.
    ref->getOsnapPoints(OdDb::kOsModeIns, 0, {}, {}, OdGeMatrix3d::kIdentity, pts, ids);
    EXPECT_TRUE(samePointSets(pts, {{10, 10, 0}})) << show(pts);

    // The line itself asked with the insertion matrix: its own coordinates.
    OdDbEntityPtr leaf = OdDbEntity::cast(lineId.openObject());
    pts.clear();
    // The product applies the right-hand matrix first: from INNER to OUTER, then from OUTER to the
    // model. Swapping the factors would describe a different placement.
    OdGeMatrix3d m = ref->blockTransform() * innerRef->blockTransform();
    // The pick is given in the line's own coordinates as well. Had the matrix been applied to the
    // answer, the ends would come out as (9, 10) and (9, 12).
    leaf->getOsnapPoints(OdDb::kOsModeEnd, 0, {0.5, 0, 0}, {}, OdGeMatrix3d::kIdentity, pts, ids, m);
    EXPECT_TRUE(samePointSets(pts, {{0, 0, 0}, {1, 0, 0}})) << show(pts);

    // Two entities meet through intersectWith, inside references too.
    OdGePoint3dArray hits;
    // The crossing line lies at y = 11, halfway up the nested line as it stands in the model at x
    // = 9. The reference is the argument here, so the plain line has to look inside it.
    OdDbLinePtr across = line({8, 11, 0}, {10, 11, 0});
    ASSERT_EQ(across->intersectWith(ref, OdDb::kOnBothOperands, hits), eOk);
    EXPECT_TRUE(samePointSets(hits, {{9, 11, 0}})) << show(hits);
}

// A dimension snaps on the lines of its picture and at its definition points; a reference's insertion
// snap also finds the attributes it carries.
TEST(DbOsnapTable, DimensionsAndAttributedReferences) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDbRotatedDimensionPtr dim = OdDbRotatedDimension::createObject();
    // The extension lines start 10 apart on y = 0, and the definition point (10, 5) puts the
    // dimension line at y = 5.
    dim->setFieldPoint(OdDbRotatedDimension::kXLine1Point, {0, 0, 0});
    dim->setFieldPoint(OdDbRotatedDimension::kXLine2Point, {10, 0, 0});
    dim->setFieldPoint(OdDbRotatedDimension::kDefPoint, {10, 5, 0});
    dim->setDimensionStyle(db->getDimStyleStandardId());
    appendTo(db->getModelSpaceId(), dim);
    // The snaps below rely on the picture that this call builds, so the points, the style and the
    // place in the model space are all set before it. ASSERT stops the test here, since without a
    // picture the later checks mean nothing.
    ASSERT_EQ(dim->recomputeDimBlock(), eOk);
    OdGePoint3dArray pts;
    dim->getOsnapPoints(OdDb::kOsModeNear, {1, 5.1, 0}, {}, pts);
    EXPECT_TRUE(samePointSets(pts, {{1, 5, 0}})) << show(pts);
    pts.clear();
    // The dimension line's ends are the arrow tips on the extension lines.
    dim->getOsnapPoints(OdDb::kOsModeEnd, {}, {}, pts);
    // Only the presence of the two tips is checked, because the extension lines in the same
    // picture have ends of their own, whose places depend on the style.
    for (P want : {P(0, 5, 0), P(10, 5, 0)}) {
        EXPECT_TRUE(std::any_of(pts.begin(), pts.end(), [&](const P& p) { return p.distanceTo(want) < 1e-6; }))
            << show(pts);
    }
    // Bounds the ends that were not named above: they must stay between the two extension lines
    // and below y = 6. That leaves room for extension lines that run a little past the dimension
    // line at y = 5, but not for stray points.
    for (const P& p : pts)
        EXPECT_TRUE(p.x > -1e-6 && p.x < 10 + 1e-6 && p.y > -1e-6 && p.y < 6) << show(pts);
    pts.clear();
    // The node mode gives the three definition points set above and nothing from the picture, so
    // this time the whole set is compared.
    dim->getOsnapPoints(OdDb::kOsModeNode, {}, {}, pts);
    EXPECT_TRUE(samePointSets(pts, {{0, 0, 0}, {10, 0, 0}, {10, 5, 0}})) << show(pts);
    // A line through the dimension line meets it.
    OdGePoint3dArray hits;
    // The unnamed line lives until the end of the statement, which is long enough, since the hits
    // are plain points in an array of the test's own.
    line({2, 4, 0}, {2, 6, 0})->intersectWith(dim, OdDb::kOnBothOperands, hits);
    EXPECT_TRUE(samePointSets(hits, {{2, 5, 0}})) << show(hits);

    OdDbObjectId tagged = newBlock(db.get(), L"TAGGED");
    appendTo(tagged, line({0, 0, 0}, {1, 0, 0}));
    OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
    ref->setBlockTableRecord(tagged);
    ref->setPosition({20, 20, 0});
    appendTo(db->getModelSpaceId(), ref);
    OdDbAttributePtr att = OdDbAttribute::createObject();
    // An attribute keeps its position in the coordinates of the model, not of the block. The
    // expected point is therefore (21, 22), without the reference's (20, 20) added to it.
    att->setPosition({21, 22, 0});
    ref->appendAttribute(att);
    pts.clear();
    ref->getOsnapPoints(OdDb::kOsModeIns, {}, {}, pts);
    EXPECT_TRUE(samePointSets(pts, {{20, 20, 0}, {21, 22, 0}})) << show(pts);
}

// Lines meet lines, arcs and polylines; an extended line meets what the segment misses; two long
// polylines meet where they cross (each compared only with the segments whose extents reach it).
TEST(DbOsnapTable, EntitiesMeetEachOther) {
    OdDbLinePtr a = line({0, 0, 0}, {10, 0, 0});
    OdDbLinePtr b = line({5, -5, 0}, {5, 5, 0});
    // Starts one unit above a, so the two segments do not touch. With kExtendArg the argument is
    // carried on downwards and meets a at (5, 0); a itself needs no extending.
    OdDbLinePtr shortB = line({5, 1, 0}, {5, 5, 0});
    OdDbArcPtr arc = OdDbArc::createObject();
    arc->setCenter({5, 0, 0});
    arc->setRadius(3);
    // The half circle about (5, 0) with radius 3 begins at (8, 0) and ends at (2, 0), both on a.
    // So the test also demands that contact at the very end of a curve counts as a hit.
    arc->setStartAngle(0);
    arc->setEndAngle(M_PI);
    OdGePoint3dArray pts;
    a->intersectWith(b, OdDb::kOnBothOperands, pts);
    EXPECT_TRUE(samePointSets(pts, {{5, 0, 0}})) << show(pts);
    pts.clear();
    a->intersectWith(shortB, OdDb::kOnBothOperands, pts);
    EXPECT_TRUE(pts.empty()) << show(pts);
    a->intersectWith(shortB, OdDb::kExtendArg, pts);
    EXPECT_TRUE(samePointSets(pts, {{5, 0, 0}})) << show(pts);
    pts.clear();
    a->intersectWith(arc, OdDb::kOnBothOperands, pts);
    EXPECT_TRUE(samePointSets(pts, {{2, 0, 0}, {8, 0, 0}})) << show(pts);
    // Outlines of hatches and images, and rays, meet lines too.
    OdDbHatchPtr square = OdDbHatch::createObject();
    // The sides at x = 1 and x = 3 cross a, while the other two run parallel to it at y = -1 and y
    // = 1 and add nothing.
    square->appendLoop(OdDbHatch::kExternal | OdDbHatch::kPolyline,
                       {OdGePoint2d(1, -1), OdGePoint2d(3, -1), OdGePoint2d(3, 1), OdGePoint2d(1, 1)}, {0, 0, 0, 0});
    pts.clear();
    a->intersectWith(square, OdDb::kOnBothOperands, pts);
    EXPECT_TRUE(samePointSets(pts, {{1, 0, 0}, {3, 0, 0}})) << show(pts);
    OdDbRasterImagePtr image = OdDbRasterImage::createObject();
    image->setOrientation({6, -1, 0}, {2, 0, 0}, {0, 2, 0});
    pts.clear();
    // Here the outline is the caller and the line the argument, the reverse of the hatch check, so
    // both orders of the operands are covered.
    image->intersectWith(a, OdDb::kOnBothOperands, pts);
    EXPECT_TRUE(samePointSets(pts, {{6, 0, 0}, {8, 0, 0}})) << show(pts);
    OdDbRayPtr up = OdDbRay::createObject();
    up->setBasePoint({4, -100, 0});
    up->setUnitDir({0, 1, 0});
    // Has the same base as the ray before it but points away from a. It must find nothing, which
    // would fail if a ray were treated as a line without ends.
    OdDbRayPtr down = OdDbRay::createObject();
    down->setBasePoint({4, -100, 0});
    down->setUnitDir({0, -1, 0});
    pts.clear();
    up->intersectWith(a, OdDb::kOnBothOperands, pts);
    EXPECT_TRUE(samePointSets(pts, {{4, 0, 0}})) << show(pts);
    pts.clear();
    down->intersectWith(a, OdDb::kOnBothOperands, pts);
    EXPECT_TRUE(pts.empty()) << show(pts);

    // Comparing each segment of one zigzag with each of the other would take 20000 * 20000 = 400
    // million steps, so the size makes a missing extents filter show in the running time.
    const int n = 20000;
    OdDbPolylinePtr zig = OdDbPolyline::createObject(), straight = OdDbPolyline::createObject(),
                    far = OdDbPolyline::createObject();
    for (int i = 0; i <= n; ++i) {
        // y changes between 0 and 1 at each step, so each of the n segments crosses y = 0.5 once,
        // at x = i + 0.5, and n hits are expected. The other zigzag has the same x range but lies
        // between y = 5 and y = 6, so only y can tell the two apart.
        zig->addVertexAt(unsigned(i), OdGePoint2d(i, i % 2));
        far->addVertexAt(unsigned(i), OdGePoint2d(i, 5 + i % 2));
    }
    // The straight line starts before the zigzag and ends after it, so no crossing falls on one of
    // its ends.
    straight->addVertexAt(0, OdGePoint2d(-1, 0.5));
    straight->addVertexAt(1, OdGePoint2d(n + 1, 0.5));
    pts.clear();
    zig->intersectWith(straight, OdDb::kOnBothOperands, pts);
    EXPECT_EQ(pts.size(), std::size_t(n));
    pts.clear();
    zig->intersectWith(far, OdDb::kOnBothOperands, pts);
    EXPECT_TRUE(pts.empty());
}

// (0,0) -> (10,0) -> half circle about (10,5) through (15,5) -> (10,10) -> (0,10), closed back to (0,0).
OdDbPolylinePtr slot() {
    OdDbPolylinePtr pl = OdDbPolyline::createObject();
    pl->addVertexAt(0, OdGePoint2d(0, 0));
    // The bulge of 1.0 makes the second segment a half circle that bulges to the right. Counted
    // from 1, as the markers do, the segments are the bottom line, this arc, the top line and the
    // closing line on the left.
    pl->addVertexAt(1, OdGePoint2d(10, 0), 1.0);
    pl->addVertexAt(2, OdGePoint2d(10, 10));
    pl->addVertexAt(3, OdGePoint2d(0, 10));
    // Closing adds the fourth segment, from (0, 10) back to (0, 0), without a fifth vertex.
    pl->setClosed(true);
    return pl;
}

// A 3-D polyline (0,0,0) -> (4,0,3) -> (4,4,3) in the model of db.
OdDb3dPolylinePtr crooked(OdDbDatabase* db) {
    // The first leg has its middle at (2, 0, 1.5) and the second at (4, 2, 3). Both rise or stand
    // above the plane, so an answer flattened to z = 0 does not match. The database passed in must
    // outlive the use of the result.
    OdDb3dPolylinePtr p3 = OdDb3dPolyline::createObject();
    appendTo(db->getModelSpaceId(), p3);
    for (P v : {P(0, 0, 0), P(4, 0, 3), P(4, 4, 3)}) {
        OdDb3dPolylineVertexPtr vx = OdDb3dPolylineVertex::createObject();
        vx->setPosition(v);
        p3->appendVertex(vx);
    }
    return p3;
}

// A pick on one segment of a polyline (its 1-based selection marker) snaps on that segment alone; no
// marker, a marker past the last segment, and crossings answer for the whole polyline.
TEST(DbOsnapTable, TheSelectionMarkerPicksOneSegment) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDbPolylinePtr pl = slot();
    OdDb3dPolylinePtr p3 = crooked(db);
    struct Case {
        const char* name;
        const OdDbEntity* ent;
        OdGsMarker marker;
        OdDb::OsnapMode mode;
        P pick;
        Pts want;
    };
    // The nearest row picks at (9, 0.5), right beside the bottom line, but carries marker 3 for
    // the top line; the answer (9, 10) shows that the marker outweighs the distance. Marker 9 is
    // past the four segments of the closed outline, so all four middles are expected.
    const Case cases[] = {
        {"first segment ends", pl, 1, OdDb::kOsModeEnd, {5, 0, 0}, {{0, 0, 0}, {10, 0, 0}}},
        {"arc segment ends", pl, 2, OdDb::kOsModeEnd, {15, 5, 0}, {{10, 0, 0}, {10, 10, 0}}},
        {"arc segment middle", pl, 2, OdDb::kOsModeMid, {15, 5, 0}, {{15, 5, 0}}},
        {"arc segment centre", pl, 2, OdDb::kOsModeCen, {15, 5, 0}, {{10, 5, 0}}},
        {"closing segment middle", pl, 4, OdDb::kOsModeMid, {0, 5, 0}, {{0, 5, 0}}},
        {"nearest on the picked segment", pl, 3, OdDb::kOsModeNear, {9, 0.5, 0}, {{9, 10, 0}}},
        {"no marker", pl, 0, OdDb::kOsModeEnd, {5, 0, 0}, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}},
        {"marker past the end", pl, 9, OdDb::kOsModeMid, {5, 0, 0}, {{5, 0, 0}, {15, 5, 0}, {5, 10, 0}, {0, 5, 0}}},
        {"3-D polyline second leg", p3, 2, OdDb::kOsModeMid, {4, 2, 3}, {{4, 2, 3}}},
        {"3-D polyline first leg", p3, 1, OdDb::kOsModeEnd, {2, 0, 1.5}, {{0, 0, 0}, {4, 0, 3}}},
    };
    for (const auto& c : cases) {
        OdGePoint3dArray pts;
        OdDbObjectIdArray ids;
        ASSERT_EQ(c.ent->getOsnapPoints(c.mode, c.marker, c.pick, {}, OdGeMatrix3d::kIdentity, pts, ids), eOk);
        EXPECT_TRUE(samePointSets(pts, c.want)) << c.name << ": " << show(pts);
        // The form with an insertion matrix passes the marker on.
        OdGePoint3dArray viaInsert;
        c.ent->getOsnapPoints(c.mode, c.marker, c.pick, {}, OdGeMatrix3d::kIdentity, viaInsert, ids,
                              OdGeMatrix3d::kIdentity);
        EXPECT_TRUE(samePointSets(viaInsert, c.want)) << c.name << ": " << show(viaInsert);
    }
}

// Extension and parallel snaps of polylines: the picked segment (its selection marker) runs on as its
// line or round its circle and gives the direction to go parallel to; without a marker an open polyline
// runs on past its two ends only, a closed one nowhere, and the segment nearest the pick is the one to
// go parallel to.
TEST(DbOsnapTable, PolylineSegmentsExtendAndGiveTheirDirection) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDbPolylinePtr closed = slot();
    OdDbPolylinePtr open = OdDbPolyline::createObject();
    // The corner at (10, 0) is an inner one: only (0, 0) and (10, 10) are open ends that an
    // extension may start from.
    for (auto [x, y] : {std::pair{0, 0}, {10, 0}, {10, 10}})
        open->addVertexAt(open->numVerts(), OdGePoint2d(x, y));
    OdDb3dPolylinePtr p3 = crooked(db);
    struct Case {
        const char* name;
        const OdDbEntity* ent;
        OdGsMarker marker;
        OdDb::OsnapMode mode;
        P pick, last;
        Pts want;
    };
    // The picked arc lies on the circle about (10, 5) with radius 5, so a pick at (4, 5) goes to
    // the far side, (5, 5). For the open polyline, (12, 0.1) is near the first segment carried on
    // past (10, 0), but that is no open end and gives nothing. A pick at (10.5, 5) is nearest to
    // the upright segment, so the parallel from (0, 0) goes up to (0, 5).
    const Case cases[] = {
        {"picked line segment runs on", closed, 1, OdDb::kOsModeExt, {13, 0.2, 0}, {}, {{13, 0, 0}}},
        {"picked line segment, pick over it", closed, 1, OdDb::kOsModeExt, {5, 1, 0}, {}, {}},
        {"picked arc segment goes on round its circle", closed, 2, OdDb::kOsModeExt, {4, 5, 0}, {}, {{5, 5, 0}}},
        {"parallel to the picked segment", closed, 3, OdDb::kOsModePar, {3, 3, 0}, {0, 1, 0}, {{3, 1, 0}}},
        {"picked 3-D leg runs on", p3, 1, OdDb::kOsModeExt, {8, 0, 6}, {}, {{8, 0, 6}}},
        {"open polyline before its start", open, 0, OdDb::kOsModeExt, {-3, 0.1, 0}, {}, {{-3, 0, 0}}},
        {"open polyline past its end", open, 0, OdDb::kOsModeExt, {10.2, 14, 0}, {}, {{10, 14, 0}}},
        {"open polyline at an inner corner", open, 0, OdDb::kOsModeExt, {12, 0.1, 0}, {}, {}},
        {"closed polyline has no open end", closed, 0, OdDb::kOsModeExt, {-3, 0.1, 0}, {}, {}},
        {"parallel to the nearest segment", open, 0, OdDb::kOsModePar, {10.5, 5, 0}, {0, 0, 0}, {{0, 5, 0}}},
    };
    for (const auto& c : cases) {
        OdGePoint3dArray pts;
        OdDbObjectIdArray ids;
        ASSERT_EQ(c.ent->getOsnapPoints(c.mode, c.marker, c.pick, c.last, OdGeMatrix3d::kIdentity, pts, ids), eOk);
        EXPECT_TRUE(samePointSets(pts, c.want)) << c.name << ": " << show(pts);
    }
}

// Multilines and multileaders are kept as read, yet snap on the lines they draw: each element of a
// multiline along its vertices shifted by the element's offset along the miters, and each leader line
// of a multileader from its arrow tip to the connection point, with the landing after it.
TEST(DbOsnapTable, MultilinesAndMultileadersSnapOnTheirLines) {
    // Builds a linked chain from pairs of group code and value and returns its first link; an
    // empty list would return null. The type of the literal decides what is stored, so real values
    // have to be written as 0.0 and whole numbers as 0.
    auto chain = [](std::initializer_list<std::pair<int, std::variant<double, int, OdGePoint3d, const wchar_t*>>> items) {
        OdResBufPtr head, tail;
        for (const auto& [code, value] : items) {
            OdResBufPtr rb = OdResBuf::newRb(code);
            // std::visit passes the value on in its own type, so that the fitting overload of
            // setValue is chosen for a number, a point or a string.
            std::visit([&](const auto& v) { rb->setValue(v); }, value);
            // The first item becomes both head and tail. After that, tail moves to the result of
            // setNext, and head is left alone because it is what the caller gets.
            tail = tail ? tail->setNext(rb) : (head = rb);
        }
        return head;
    };
    // Two elements half a unit either side of (0,0) -> (10,0) -> (10,10); at the corner the miter runs
    // at 45 degrees, so the elements' offsets along it are half a unit times the square root of 2.
    const double r2 = std::sqrt(2.0);
    OdDbMlinePtr mline = OdDbMline::createObject();
    // For each vertex the groups 11, 12 and 13 give the point, the direction and the miter,
    // followed by one offset in group 41 for each of the two elements. At the corner, 0.5 * r2
    // along (-1 / r2, 1 / r2) is (-0.5, 0.5), which gives (9.5, 0.5); the negative offset gives
    // (10.5, -0.5).
    mline->keptData().dxfGroups = chain({{71, 1}, {72, 3}, {73, 2},
        {11, 0.0}, {21, 0.0}, {31, 0.0}, {12, P(1, 0, 0)}, {13, P(0, 1, 0)}, {74, 1}, {41, 0.5}, {75, 0}, {74, 1}, {41, -0.5}, {75, 0},
        {11, P(10, 0, 0)}, {12, P(0, 1, 0)}, {13, P(-1 / r2, 1 / r2, 0)}, {74, 1}, {41, 0.5 * r2}, {75, 0}, {74, 1}, {41, -0.5 * r2}, {75, 0},
        {11, P(10, 10, 0)}, {12, P(0, 1, 0)}, {13, P(-1, 0, 0)}, {74, 1}, {41, 0.5}, {75, 0}, {74, 1}, {41, -0.5}, {75, 0}});
    OdDbMLeaderPtr mleader = OdDbMLeader::createObject();
    // Code 10 occurs twice with different meanings: inside LEADER it is the connection point (28,
    // 25), inside LEADER_LINE a vertex of the line. The strings that open and close the sections
    // therefore have to stay in order. The landing runs from the connection point 2.0 along (1,
    // 0), to (30, 25).
    mleader->keptData().dxfGroups = chain({{300, L"CONTEXT_DATA{"}, {40, 1.0}, {12, P(20, 20, 0)},
        {302, L"LEADER{"}, {10, P(28, 25, 0)}, {11, P(1, 0, 0)}, {40, 2.0},
        {304, L"LEADER_LINE{"}, {10, P(20, 20, 0)}, {10, P(25, 25, 0)}, {305, L"}"}, {303, L"}"},
        {301, L"}"}, {170, 1}, {291, 1}});
    struct Case {
        const char* name;
        const OdDbEntity* ent;
        OdDb::OsnapMode mode;
        P pick;
        Pts want;
    };
    // The ends and middles belong to the two shifted elements and not to the path through the
    // vertices: the inner element has legs from x = 0 to 9.5 and from y = 0.5 to 10, with middles
    // at 4.75 and 5.25. In the multileader the connection point joins two pieces but is expected
    // once.
    const Case cases[] = {
        {"multiline element ends", mline, OdDb::kOsModeEnd, {}, {{0, 0.5, 0}, {9.5, 0.5, 0}, {9.5, 10, 0}, {0, -0.5, 0}, {10.5, -0.5, 0}, {10.5, 10, 0}}},
        {"multiline element middles", mline, OdDb::kOsModeMid, {}, {{4.75, 0.5, 0}, {9.5, 5.25, 0}, {5.25, -0.5, 0}, {10.5, 4.75, 0}}},
        {"multiline nearest", mline, OdDb::kOsModeNear, {3, 1, 0}, {{3, 0.5, 0}}},
        {"multiline has no centre", mline, OdDb::kOsModeCen, {}, {}},
        {"multileader line ends", mleader, OdDb::kOsModeEnd, {}, {{20, 20, 0}, {25, 25, 0}, {28, 25, 0}, {30, 25, 0}}},
        {"multileader line middles", mleader, OdDb::kOsModeMid, {}, {{22.5, 22.5, 0}, {26.5, 25, 0}, {29, 25, 0}}},
        {"multileader nearest on its landing", mleader, OdDb::kOsModeNear, {29.5, 26, 0}, {{29.5, 25, 0}}},
    };
    for (const auto& c : cases) {
        OdGePoint3dArray pts;
        EXPECT_EQ(c.ent->getOsnapPoints(c.mode, c.pick, {}, pts), eOk);
        EXPECT_TRUE(samePointSets(pts, c.want)) << c.name << ": " << show(pts);
    }
    // They meet other entities where their lines do.
    OdGePoint3dArray hits;
    // The line crosses the path at (3, 0) as well, but nothing is drawn there, so only the hits on
    // the two elements at y = 0.5 and y = -0.5 may come back.
    EXPECT_EQ(mline->intersectWith(line({3, -5, 0}, {3, 5, 0}), OdDb::kOnBothOperands, hits), eOk);
    EXPECT_TRUE(samePointSets(hits, {{3, 0.5, 0}, {3, -0.5, 0}})) << show(hits);
    // Without readable data there is nothing to snap to, and nothing fails.
    OdDbMlinePtr empty = OdDbMline::createObject();
    OdGePoint3dArray none;
    EXPECT_EQ(empty->getOsnapPoints(OdDb::kOsModeEnd, {}, {}, none), eOk);
    EXPECT_TRUE(none.empty()) << show(none);
}

// Degenerate geometry answers no points in any mode, and never fails.
TEST(DbOsnapTable, DegenerateGeometryAnswersNothing) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDbLinePtr dot = line({1, 1, 0}, {1, 1, 0});
    // The radius is not set here or on the arc below. The cases count on both starting with radius
    // 0, as their names in the table say.
    OdDbCirclePtr noCircle = OdDbCircle::createObject();
    noCircle->setCenter({1, 1, 0});
    OdDbArcPtr noArc = OdDbArc::createObject();
    noArc->setCenter({1, 1, 0});
    OdDbSplinePtr samePoints = OdDbSpline::createObject();
    // Three equal fit points leave no length to spread the parameter over and no direction at the
    // ends, so this reaches any division by the length of the curve.
    samePoints->setFitData({{2, 2, 0}, {2, 2, 0}, {2, 2, 0}}, OdGeVector3d(), OdGeVector3d());
    OdDbPolylinePtr onePlace = OdDbPolyline::createObject();
    onePlace->addVertexAt(0, OdGePoint2d(3, 3));
    onePlace->addVertexAt(1, OdGePoint2d(3, 3));
    OdDbObjectId gone = newBlock(db.get(), L"GONE");
    appendTo(gone, line({0, 0, 0}, {1, 0, 0}));
    OdDbBlockReferencePtr orphan = OdDbBlockReference::createObject();
    orphan->setBlockTableRecord(gone);
    appendTo(db->getModelSpaceId(), orphan);
    // The block is erased only after the reference has been placed, so the reference keeps the id
    // of a record that is no longer there.
    gone.openObject(OdDb::kForWrite)->erase();
    // The two arrays go together by index, and the loop takes its length from this one. A new
    // entity needs its name added at the same place below.
    const OdDbEntity* ents[] = {dot, noCircle, noArc, samePoints, onePlace, orphan};
    const char* names[] = {"zero-length line", "zero-radius circle", "zero-radius arc",
                           "spline on one point", "polyline on one point", "reference to an erased block"};
    // Runs over the integers from the first mode to the last, so it depends on their order in the
    // enumeration. A mode numbered outside that range would not be tried.
    for (int m = OdDb::kOsModeEnd; m <= OdDb::kOsModeExt; ++m) {
        if (m == OdDb::kOsModeIns)
            continue;  // a reference's insertion point is there even without its block
        for (std::size_t i = 0; i < std::size(ents); ++i) {
            OdGePoint3dArray pts;
            OdDbObjectIdArray ids;
            // The last point (5, 5) lies away from all the shapes, so perpendicular, tangent and
            // parallel snaps have a real starting point, and an empty answer can only come from
            // the shape.
            EXPECT_EQ(ents[i]->getOsnapPoints(OdDb::OsnapMode(m), 0, {0, 0, 0}, {5, 5, 0}, OdGeMatrix3d::kIdentity,
                                              pts, ids),
                      eOk);
            EXPECT_TRUE(pts.empty()) << names[i] << " mode " << m << ": " << show(pts);
            OdGePoint3dArray hits;
            // Both sides may be extended, yet a line of no length has no direction to extend in,
            // so no hit may be made up. For the first entity this is the dot against itself, where
            // even the shared point does not count.
            EXPECT_EQ(ents[i]->intersectWith(dot, OdDb::kExtendBoth, hits), eOk);
            EXPECT_TRUE(hits.empty()) << names[i];
        }
    }
}

TEST(DbOsnapTable, ApertureAndGripVariablesOfTheHost) {
    ExHostAppServices services;
    EXPECT_EQ(services.getAPERTURE(), 10);
    // Too small a value is raised to 1 and not ignored; otherwise the 10 from before would still
    // be there. The later 20 shows that an ordinary value is kept as it is.
    services.setAPERTURE(0);
    EXPECT_EQ(services.getAPERTURE(), 1);  // a box of no size would catch nothing
    services.setAPERTURE(20);
    EXPECT_EQ(services.getAPERTURE(), 20);
    EXPECT_EQ(services.getGRIPSIZE(), 5);
    EXPECT_EQ(services.getGRIPOBJLIMIT(), 100);
    // Works like the aperture: 0 is accepted by the setter but comes back as 1.
    services.setGRIPCOLOR(0);
    EXPECT_EQ(services.getGRIPCOLOR(), 1);  // by block is no colour for a grip
}

}  // namespace

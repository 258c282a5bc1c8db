// Grips: a table of entity type x grip index (which grips follow when one is dragged), the grip data
// protocol, and degenerate geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "kit/db/Db2dPolyline.h"
#include "kit/db/Db3dPolyline.h"
#include "kit/db/DbArc.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCircle.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbEllipse.h"
#include "kit/db/DbFcf.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbOle2Frame.h"
#include "kit/db/DbPolyFaceMesh.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbRasterImage.h"
#include "kit/db/DbRay.h"
#include "kit/db/DbRotatedDimension.h"
#include "kit/db/DbSolid.h"
#include "kit/db/DbSpline.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbText.h"
#include "kit/db/DbVertex.h"

namespace {

const OdGeVector3d kOffset(3, 4, 0);

struct Row {
    const char* name;
    OdDbEntity* ent;
    int grip;
    // Grips that follow the dragged one by the whole offset; every other grip must not move, unless
    // `reshapes` says the entity's shape changes in a way the other grips show (radius, scale).
    std::vector<int> follow;
    bool reshapes = false;
};

// Appends vertex objects of type Vertex at the points to an old-style polyline or mesh in a database.
template <class Vertex, class Owner>
void appendVertices(Owner* owner, std::initializer_list<OdGePoint3d> points) {
    for (const OdGePoint3d& p : points) {
        OdSmartPtr<Vertex> vx = Vertex::createObject();
        vx->setPosition(p);
        owner->appendVertex(vx);
    }
}

TEST(DbGripTable, EveryEntityTypeAndGripIndex) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    auto model = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite));
    OdDbLinePtr ln = OdDbLine::createObject();
    ln->setStartPoint({0, 0, 0});
    ln->setEndPoint({10, 0, 0});
    OdDbCirclePtr circle = OdDbCircle::createObject();
    circle->setCenter({20, 0, 0});
    circle->setRadius(5);
    OdDbArcPtr arc = OdDbArc::createObject();
    arc->setCenter({0, 20, 0});
    arc->setRadius(5);
    arc->setStartAngle(0);
    arc->setEndAngle(M_PI);
    OdDbEllipsePtr ellipse = OdDbEllipse::createObject();
    ellipse->set({0, 40, 0}, {0, 0, 1}, {6, 0, 0}, 0.5);
    OdDbPolylinePtr pl = OdDbPolyline::createObject();
    for (unsigned i = 0; i < 3; ++i)
        pl->addVertexAt(i, OdGePoint2d(i * 10.0, 60), i == 0 ? 0.5 : 0.0, 1.0, 2.0);
    OdDbSplinePtr byFit = OdDbSpline::createObject();
    byFit->setFitData({{0, 80, 0}, {5, 85, 0}, {10, 80, 0}, {15, 85, 0}}, OdGeVector3d(), OdGeVector3d());
    OdDbSplinePtr byCtrl = OdDbSpline::createObject();
    byCtrl->setNurbsData(2, false, false, false, {{0, 90, 0}, {5, 95, 0}, {10, 90, 0}}, {0, 0, 0, 1, 1, 1}, {});
    OdDbRayPtr ray = OdDbRay::createObject();
    ray->setBasePoint({0, 100, 0});
    ray->setUnitDir({1, 0, 0});
    OdDbSolidPtr solid = OdDbSolid::createObject();
    for (int i = 0; i < 4; ++i)
        solid->setPointAt(i, OdGePoint3d(i % 2 * 4.0, 110 + i / 2 * 4.0, 0));
    OdDb3dPolylinePtr p3 = OdDb3dPolyline::createObject();
    model->appendOdDbEntity(p3);
    appendVertices<OdDb3dPolylineVertex>(p3.get(), {{0, 120, 0}, {5, 125, 3}, {10, 120, 0}});
    OdDbHatchPtr hatch = OdDbHatch::createObject();
    hatch->appendLoop(OdDbHatch::kExternal | OdDbHatch::kPolyline,
                      {OdGePoint2d(0, 130), OdGePoint2d(4, 130), OdGePoint2d(4, 134)}, {0, 0, 0});
    OdDbRasterImagePtr image = OdDbRasterImage::createObject();
    image->setOrientation({0, 140, 0}, {4, 0, 0}, {0, 2, 0});
    OdDbTextPtr text = OdDbText::createObject();
    text->setPosition({0, 150, 0});
    OdDbRotatedDimensionPtr dim = OdDbRotatedDimension::createObject();
    dim->setFieldPoint(OdDbRotatedDimension::kXLine1Point, {0, 160, 0});
    dim->setFieldPoint(OdDbRotatedDimension::kXLine2Point, {10, 160, 0});
    dim->setFieldPoint(OdDbRotatedDimension::kDefPoint, {10, 165, 0});
    dim->setDimensionStyle(db->getDimStyleStandardId());
    model->appendOdDbEntity(dim);

    OdDbOle2FramePtr ole = OdDbOle2Frame::createObject();
    ole->setPosition({0, 174, 0}, {6, 170, 0});
    // An old-style polyline: its grips are its vertex objects, each dragged alone.
    OdDb2dPolylinePtr p2 = OdDb2dPolyline::createObject();
    model->appendOdDbEntity(p2);
    appendVertices<OdDb2dVertex>(p2.get(), {{0, 180, 0}, {5, 185, 0}, {10, 180, 0}});

    OdDbFcfPtr fcf = OdDbFcf::createObject();
    fcf->setLocation({0, 190, 0});
    // A polyface mesh of one triangle: grips at its three vertices, none at the face record.
    OdDbPolyFaceMeshPtr mesh = OdDbPolyFaceMesh::createObject();
    model->appendOdDbEntity(mesh);
    appendVertices<OdDbPolyFaceMeshVertex>(mesh.get(), {{0, 200, 0}, {4, 200, 1}, {0, 204, 2}});
    OdDbFaceRecordPtr faceRecord = OdDbFaceRecord::createObject();
    for (int i = 0; i < 3; ++i)
        faceRecord->setVertexAt(i, i + 1);
    mesh->appendVertex(faceRecord);
    OdGePoint3dArray meshGrips;
    mesh->getGripPoints(meshGrips);
    EXPECT_EQ(meshGrips.size(), 3u);

    const Row rows[] = {
        {"tolerance location moves it", fcf, 0, {0}},
        {"mesh vertex", mesh, 1, {1}},
        {"OLE frame corner scales it", ole, 2, {}, true},
        {"OLE frame: all corners but one stay", ole, 0, {}, true},
        {"old-style polyline vertex", p2, 1, {1}},
        {"old-style polyline last vertex", p2, 2, {2}},
        {"line start", ln, 0, {0}, true},
        {"line middle moves it", ln, 1, {0, 1, 2}},
        {"line end", ln, 2, {2}, true},
        {"circle centre moves it", circle, 0, {0, 1, 2, 3, 4}},
        {"circle quadrant sets the radius", circle, 1, {}, true},
        {"arc centre moves it", arc, 3, {0, 1, 2, 3}},
        {"arc start", arc, 0, {0}, true},
        {"ellipse centre moves it", ellipse, 0, {0, 1, 2, 3, 4}},
        {"polyline first vertex", pl, 0, {0}},
        {"polyline last vertex", pl, 2, {2}},
        {"spline fit point", byFit, 2, {2}},
        {"spline control point", byCtrl, 1, {1}},
        {"ray base moves it", ray, 0, {0, 1}},
        {"ray direction grip turns it", ray, 1, {}, true},
        {"solid corner", solid, 3, {3}},
        {"3-D polyline vertex", p3, 1, {1}},
        {"hatch loop vertex", hatch, 2, {2}},
        {"image corner scales it", image, 2, {}, true},
        {"text position", text, 0, {0}},
        {"dimension second point", dim, 1, {1}, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        OdDbGripDataPtrArray before;
        ASSERT_EQ(r.ent->getGripPoints(before, 1.0, 5, OdGeVector3d(0, 0, 1), 0), eOk);
        ASSERT_LT(std::size_t(r.grip), before.size());
        OdDbGripDataPtrArray drag{before[std::size_t(r.grip)]};
        ASSERT_EQ(r.ent->moveGripPointsAt(drag, kOffset, 0), eOk);
        OdGePoint3dArray after;
        ASSERT_EQ(r.ent->getGripPoints(after), eOk);
        ASSERT_EQ(after.size(), before.size());
        // The dragged grip always lands where the cursor took it, unless the entity turns about it.
        if (std::string(r.name) != "ray direction grip turns it" &&
            std::string(r.name) != "image corner scales it" &&
            std::string(r.name) != "circle quadrant sets the radius" &&
            std::string(r.name).rfind("OLE", 0) != 0) {
            EXPECT_TRUE(after[std::size_t(r.grip)].isEqualTo(before[std::size_t(r.grip)]->gripPoint() + kOffset,
                                                             OdGeTol(1e-6)));
        }
        for (std::size_t i = 0; i < after.size(); ++i) {
            const OdGePoint3d was = before[i]->gripPoint();
            bool follows = std::find(r.follow.begin(), r.follow.end(), int(i)) != r.follow.end();
            if (follows) {
                EXPECT_TRUE(after[i].isEqualTo(was + kOffset, OdGeTol(1e-6))) << "grip " << i;
            } else if (!r.reshapes) {
                EXPECT_TRUE(after[i].isEqualTo(was, OdGeTol(1e-6))) << "grip " << i;
            }
        }
    }
    // Shapes that change as a whole: the circle's radius is the distance to the dragged quadrant,
    // the image keeps its opposite corner and proportions, the dimension remeasures.
    EXPECT_NEAR(circle->radius(), OdGePoint3d(20, 0, 0).distanceTo(OdGePoint3d(28, 4, 0)) - 0, 1e-9);
    OdGePoint3dArray corners;
    image->getGripPoints(corners);
    EXPECT_TRUE(corners[0].isEqualTo(OdGePoint3d(0, 140, 0), OdGeTol(1e-9)));
    EXPECT_NEAR(image->uVector().length() / image->vVector().length(), 2.0, 1e-9);
    EXPECT_NEAR(dim->measurement(), 13.0, 1e-9);
    // The OLE frame: dragging the lower-right corner by (3, 4) scales about the upper left by the
    // offset's share along the diagonal (6, -4): k = 1 + (3*6 - 4*4) / 52; then the upper-left corner
    // dragged scales about the lower right the same way.
    const double k1 = 1 + (3.0 * 6 - 4.0 * 4) / 52;
    const OdGePoint3d lr1(6 * k1, 174 - 4 * k1, 0);
    const OdGeVector3d diag2 = OdGePoint3d(0, 174, 0) - lr1;
    const double k2 = 1 + kOffset.dotProduct(diag2) / diag2.dotProduct(diag2);
    OdGePoint3d ul, lr;
    ASSERT_TRUE(ole->getPosition(ul, lr));
    EXPECT_TRUE(lr.isEqualTo(lr1, OdGeTol(1e-9))) << lr.x << ", " << lr.y;
    EXPECT_TRUE(ul.isEqualTo(lr1 + diag2 * k2, OdGeTol(1e-9))) << ul.x << ", " << ul.y;
    EXPECT_FALSE(hatch->associative());
}

// An associative hatch dragged by a grip takes its boundary objects along and stays associative: the
// lines of an edge loop meet at the moved corner again, a polyline loop's polyline moves that vertex.
// A grip with no boundary grip under it lets the hatch go of its boundary, which stays put.
TEST(DbGripTable, AssociativeHatchesTakeTheirBoundaryAlong) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    auto model = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite));
    const OdGePoint2d corners[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    std::vector<OdDbObjectId> lineIds;
    std::vector<OdDbHatch::Edge> edges;
    for (int i = 0; i < 4; ++i) {
        const OdGePoint2d a = corners[i], b = corners[(i + 1) % 4];
        OdDbLinePtr l = OdDbLine::createObject();
        l->setStartPoint({a.x, a.y, 0});
        l->setEndPoint({b.x, b.y, 0});
        lineIds.push_back(model->appendOdDbEntity(l));
        OdDbHatch::Edge e;
        e.start = a;
        e.end = b;
        edges.push_back(e);
    }
    auto hatchOn = [&](auto&& addLoop, const std::vector<OdDbObjectId>& sources) {
        OdDbHatchPtr h = OdDbHatch::createObject();
        addLoop(h);
        h->setLoopSources(0, sources);
        h->setAssociative(true);
        model->appendOdDbEntity(h);
        return h;
    };
    auto lineAt = [](const OdDbObjectId& id) { return OdDbLine::cast(id.openObject()); };

    OdDbHatchPtr byLines = hatchOn([&](OdDbHatch* h) { h->appendLoop(OdDbHatch::kExternal, edges); }, lineIds);
    ASSERT_EQ(byLines->moveGripPointsAt(OdIntArray{2}, kOffset), eOk);  // the corner (10, 10)
    EXPECT_TRUE(byLines->associative());
    EXPECT_TRUE(byLines->loopAt(0).edges[2].start.isEqualTo(OdGePoint2d(13, 14)));
    EXPECT_TRUE(lineAt(lineIds[1])->endPoint().isEqualTo({13, 14, 0}));
    EXPECT_TRUE(lineAt(lineIds[2])->startPoint().isEqualTo({13, 14, 0}));
    EXPECT_TRUE(lineAt(lineIds[0])->endPoint().isEqualTo({10, 0, 0}));  // the others stay

    OdDbPolylinePtr outline = OdDbPolyline::createObject();
    for (const auto& c : corners)
        outline->addVertexAt(outline->numVerts(), c);
    outline->setClosed(true);
    OdDbObjectId outlineId = model->appendOdDbEntity(outline);
    OdDbHatchPtr byPolyline = hatchOn(
        [&](OdDbHatch* h) {
            h->appendLoop(OdDbHatch::kExternal | OdDbHatch::kPolyline, {corners, corners + 4}, {0, 0, 0, 0});
        },
        {outlineId});
    ASSERT_EQ(byPolyline->moveGripPointsAt(OdIntArray{3}, kOffset), eOk);
    EXPECT_TRUE(byPolyline->associative());
    OdGePoint2d moved;
    OdDbPolyline::cast(outlineId.openObject())->getPointAt(3, moved);
    EXPECT_TRUE(moved.isEqualTo(OdGePoint2d(3, 14)));
    EXPECT_TRUE(byPolyline->loopAt(0).vertices[3].isEqualTo(OdGePoint2d(3, 14)));

    // Its boundary is elsewhere: the hatch edits alone and is no longer associative.
    OdDbHatchPtr parted = hatchOn([&](OdDbHatch* h) { h->appendLoop(OdDbHatch::kExternal, edges); }, {lineIds[0]});
    const OdGePoint3d before = lineAt(lineIds[0])->endPoint();
    ASSERT_EQ(parted->moveGripPointsAt(OdIntArray{3}, kOffset), eOk);
    EXPECT_FALSE(parted->associative());
    EXPECT_TRUE(lineAt(lineIds[0])->endPoint().isEqualTo(before));
}

int statusCalls = 0;
void countStatus(OdDbGripData*, const OdDbObjectId&, OdDbGripOperations::GripStatus) {
    ++statusCalls;
}

// The grip data carry the entity's callbacks; degenerate entities have no grips to offer.
TEST(DbGripTable, GripDataAndDegenerateEntities) {
    OdDbLinePtr ln = OdDbLine::createObject();
    ln->setEndPoint({1, 0, 0});
    OdDbGripDataPtrArray grips;
    ASSERT_EQ(ln->getGripPoints(grips, 1.0, 5, OdGeVector3d(0, 0, 1), 0), eOk);
    ASSERT_EQ(grips.size(), 3u);
    EXPECT_EQ(grips[2]->index(), 2);
    grips[0]->setGripOpStatFunc(&countStatus);
    grips[0]->gripOpStatFunc()(grips[0].get(), OdDbObjectId(), OdDbGripOperations::kGripEnd);
    EXPECT_EQ(statusCalls, 1);
    EXPECT_TRUE(ln->cloneMeForDragging());

    OdDbLinePtr dot = OdDbLine::createObject();
    OdDbCirclePtr noCircle = OdDbCircle::createObject();
    OdDbSplinePtr onePoint = OdDbSpline::createObject();
    onePoint->setFitData({{2, 2, 0}, {2, 2, 0}}, OdGeVector3d(), OdGeVector3d());
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDbBlockReferencePtr orphan = OdDbBlockReference::createObject();
    orphan->setBlockTableRecord(db->getLayerZeroId());  // not a block at all
    for (OdDbEntity* e : {static_cast<OdDbEntity*>(dot.get()), static_cast<OdDbEntity*>(noCircle.get()),
                          static_cast<OdDbEntity*>(onePoint.get()), static_cast<OdDbEntity*>(orphan.get())}) {
        OdDbGripDataPtrArray none;
        EXPECT_EQ(e->getGripPoints(none, 1.0, 5, OdGeVector3d(0, 0, 1), 0), eOk);
        EXPECT_TRUE(none.empty()) << e->isA()->name().toUtf8();
        EXPECT_EQ(e->moveGripPointsAt(none, kOffset, 0), eOk);
    }
}

}  // namespace

/*
 * Exercises lines, circles and a leader held in memory, without a database. Each test changes an
 * entity through setters, transforms, grips or numbered field rows, then reads the result back by
 * another route, so that the two views have to agree. The same object is carried through several
 * steps, so later expectations build on the earlier moves.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kit/db/DbCircle.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbLeader.h"
#include "kit/db/DbLine.h"
#include "kit/ge/Ge.h"
#include "kit/ge/GeScale3d.h"

namespace {

TEST(DbLine, ExtentsTransformAndCurveQueries) {
    OdDbLinePtr line = OdDbLine::createObject();
    line->setStartPoint(OdGePoint3d(1, 1, 0));
    line->setEndPoint(OdGePoint3d(4, 5, 0));
    OdGeExtents3d ext;
    ASSERT_EQ(line->getGeomExtents(ext), eOk);
    EXPECT_EQ(ext.minPoint(), OdGePoint3d(1, 1, 0));
    EXPECT_EQ(ext.maxPoint(), OdGePoint3d(4, 5, 0));

    double len = 0;
    ASSERT_EQ(line->getLength(len), eOk);
    EXPECT_DOUBLE_EQ(len, 5.0);
    OdGePoint3d p;
    // The line spans 3 in x and 4 in y, so its length is 5 and half of it ends at (1 + 1.5, 1 +
    // 2).
    ASSERT_EQ(line->getPointAtDist(2.5, p), eOk);
    EXPECT_TRUE(p.isEqualTo(OdGePoint3d(2.5, 3, 0)));
    EXPECT_EQ(line->getPointAtDist(6, p), eInvalidInput);
    OdGePoint3d closest;
    // With false the line is not extended: (10, 10) projects beyond its end, so the end point is
    // the answer.
    line->getClosestPointTo(OdGePoint3d(10, 10, 0), closest, false);
    EXPECT_EQ(closest, OdGePoint3d(4, 5, 0));

    line->transformBy(OdGeMatrix3d::translation(OdGeVector3d(1, 0, 0)));
    EXPECT_EQ(line->startPoint(), OdGePoint3d(2, 1, 0));

    // Grips: ends and middle; moving the middle one moves the whole line.
    OdDbGripDataPtrArray grips;
    ASSERT_EQ(line->getGripData(grips), eOk);
    ASSERT_EQ(grips.size(), 3u);
    // Index 1 is the middle grip: after the move the line runs from (2, 1) to (5, 5).
    EXPECT_EQ(grips[1]->index(), 1);
    EXPECT_EQ(grips[1]->gripPoint(), OdGePoint3d(3.5, 3, 0));
    line->moveGripPointsAt(OdIntArray{1}, OdGeVector3d(0, 1, 0));
    EXPECT_EQ(line->startPoint(), OdGePoint3d(2, 2, 0));
    EXPECT_EQ(line->endPoint(), OdGePoint3d(5, 6, 0));
}

TEST(DbLine, FieldsByRow) {
    OdDbLinePtr line = OdDbLine::createObject();
    int row = line->findField("endPoint");
    // An unknown name gives -1, which the cast to unsigned below would turn into a huge row
    // number.
    ASSERT_GE(row, 0);
    EXPECT_EQ(line->setField(unsigned(row), OdDbFieldValue(OdGePoint3d(7, 8, 9))), eOk);
    EXPECT_EQ(line->endPoint(), OdGePoint3d(7, 8, 9));
    EXPECT_EQ(line->setField(unsigned(row), OdDbFieldValue(OdString(L"no"))), eInvalidInput);
    int thickness = line->findField("thickness");
    // An integer is accepted by a real-valued row and widened, while the string above was refused.
    EXPECT_EQ(line->setField(unsigned(thickness), OdDbFieldValue(std::int64_t(3))), eOk);
    EXPECT_DOUBLE_EQ(line->thickness(), 3.0);
    EXPECT_EQ(line->fieldDef(unsigned(thickness)).dxf, 39);
    EXPECT_EQ(line->normal(), OdGeVector3d(0, 0, 1));
    EXPECT_EQ(line->findField("nothing"), -1);
}

TEST(DbCircle, ScalesUniformlyOnlyAndKeepsOcsCentre) {
    OdDbCirclePtr c = OdDbCircle::createObject();
    c->setCenter(OdGePoint3d(1, 2, 0));
    c->setRadius(2);
    ASSERT_EQ(c->transformBy(OdGeMatrix3d::scaling(3.0, OdGePoint3d(0, 0, 0))), eOk);
    EXPECT_TRUE(c->center().isEqualTo(OdGePoint3d(3, 6, 0)));
    EXPECT_DOUBLE_EQ(c->radius(), 6.0);
    // Stretching y alone would make an ellipse, which a circle cannot hold.
    EXPECT_EQ(c->transformBy(OdGeMatrix3d::scaling(OdGeScale3d(1, 2, 1))), eCannotScaleNonUniformly);
    EXPECT_THROW(c->setRadius(-1), OdError);

    // A circle in a tilted plane: the row keeps OCS coordinates, the accessor answers world ones.
    OdDbCirclePtr t = OdDbCircle::createObject();
    // The normal goes first, because setCenter needs it to convert the world point into plane
    // coordinates. By the arbitrary axis rule (5, 1, 2) becomes (1, 2, 5) here.
    t->setNormal(OdGeVector3d(1, 0, 0));
    t->setCenter(OdGePoint3d(5, 1, 2));
    t->setRadius(1);
    EXPECT_TRUE(t->center().isEqualTo(OdGePoint3d(5, 1, 2)));
    EXPECT_FALSE(t->fieldPoint(OdDbCircle::kCenter).isEqualTo(OdGePoint3d(5, 1, 2)));
    OdGeExtents3d ext;
    t->getGeomExtents(ext);
    EXPECT_NEAR(ext.maxPoint().x - ext.minPoint().x, 0.0, 1e-12);
    EXPECT_NEAR(ext.maxPoint().y - ext.minPoint().y, 2.0, 1e-12);
    OdGePoint3d p;
    t->getPointAtParam(OdaPI / 3, p);
    EXPECT_NEAR(p.distanceTo(t->center()), 1.0, 1e-12);
    EXPECT_NEAR(p.x, 5.0, 1e-12);
    double param = 0;
    // The parameter is an angle, so the point made from pi/3 has to give pi/3 back.
    ASSERT_EQ(t->getParamAtPoint(p, param), eOk);
    EXPECT_NEAR(param, OdaPI / 3, 1e-12);
    double area = 0;
    t->getArea(area);
    EXPECT_NEAR(area, OdaPI, 1e-12);
}

}  // namespace

// A leader's DWG origin is its first vertex: it is set with that vertex and follows it when the vertex
// or the whole leader moves, so a moved leader does not write the old place as its origin.
TEST(DbEntityGeometry, LeaderOriginFollowsTheFirstVertex) {
    OdDbLeaderPtr leader = OdDbLeader::createObject();
    leader->appendVertex(OdGePoint3d(1, 2, 0));
    leader->appendVertex(OdGePoint3d(5, 6, 0));
    EXPECT_EQ(leader->fieldPoint(OdDbLeader::kOrigin), OdGePoint3d(1, 2, 0));
    // Vertex 1 is not the origin's source, so the origin stays at (1, 2).
    leader->setVertexAt(1, OdGePoint3d(7, 7, 0));
    EXPECT_EQ(leader->fieldPoint(OdDbLeader::kOrigin), OdGePoint3d(1, 2, 0));
    leader->setVertexAt(0, OdGePoint3d(3, 3, 0));
    EXPECT_EQ(leader->fieldPoint(OdDbLeader::kOrigin), OdGePoint3d(3, 3, 0));
    ASSERT_EQ(leader->transformBy(OdGeMatrix3d::translation(OdGeVector3d(10, 0, 0))), eOk);
    EXPECT_EQ(leader->fieldPoint(OdDbLeader::kOrigin), OdGePoint3d(13, 3, 0));
    EXPECT_EQ(leader->vertexAt(0), OdGePoint3d(13, 3, 0));
}

/*
 * Supplies what is special to the length and the angle measure: their prompts, the dimension made
 * from the picked points, and where its line or arc goes for a cursor position. MakeDimension
 * refuses points that measure nothing by answering null. Place relies on that check, since it
 * divides by lengths that MakeDimension has found not to be zero, so it may only be called with
 * points that passed.
 */
#include "measure/MeasureLengthDragger.h"

#include "kit/db/Db3PointAngularDimension.h"
#include "kit/db/DbAlignedDimension.h"

ODRX_CONS_DEFINE_MEMBERS(CMeasureLengthDragger, CDimensionDraggerBase)
ODRX_CONS_DEFINE_MEMBERS(CMeasureAngularDragger, CDimensionDraggerBase)

namespace {

// Distances up to this count as no distance; the angle measure also uses it as a limit for the
// sine between its arms.
constexpr double kSamePoint = 1e-10;

}  // namespace

// --- length ---

const CMeasurePointsDragger::TSteps& CMeasureLengthDragger::Steps() const {
    static const TSteps steps{102,
                              L"测量长度：点击左键指定或输入第一点，Esc退出",
                              L"指定第一点:",
                              {L"测量长度：点击左键指定或输入第二点，右键取消，Esc退出"},
                              {L"第一点的位移:"},
                              L"测量长度：点击左键指定尺寸线位置，右键取消，Esc退出",
                              false};
    return steps;
}

OdDbDimensionPtr CMeasureLengthDragger::MakeDimension(const std::vector<OdGePoint3d>& points) const {
    if (points[0].distanceTo(points[1]) <= kSamePoint) {
        return OdDbDimensionPtr();
    }
    OdDbAlignedDimensionPtr dimension = OdDbAlignedDimension::createObject();
    dimension->setFieldPoint(OdDbAlignedDimension::kXLine1Point, points[0]);
    dimension->setFieldPoint(OdDbAlignedDimension::kXLine2Point, points[1]);
    // The dimension line starts on the measured points themselves; Place moves it aside later.
    dimension->setFieldPoint(OdDbAlignedDimension::kDefPoint, points[1]);
    return OdDbDimensionPtr(dimension.get());
}

void CMeasureLengthDragger::Place(OdDbDimension* dimension, const std::vector<OdGePoint3d>& points,
                                  const OdGePoint3d& cursor) const {
    // The dimension line runs parallel to the measured points through the cursor's side offset.
    const OdGeVector3d along = points[1] - points[0];
    const OdGeVector3d unit = along / along.length();
    const OdGeVector3d rel = cursor - points[1];
    // Removes the part of the cursor offset that runs along the measured line and keeps the
    // sideways part. For points (0,0) and (10,0) and cursor (4,3) the offset (-6,3) becomes (0,3),
    // so the line passes through (10,3).
    dimension->setFieldPoint(OdDbAlignedDimension::kDefPoint,
                             points[1] + (rel - unit * rel.dotProduct(unit)));
}

// --- angle ---

const CMeasurePointsDragger::TSteps& CMeasureAngularDragger::Steps() const {
    static const TSteps steps{105,
                              L"测量角度：点击左键指定或输入角的顶点，Esc退出",
                              L"指定顶点:",
                              {L"测量角度：点击左键指定第一条边上的点，右键取消，Esc退出",
                               L"测量角度：点击左键指定第二条边上的点，右键取消，Esc退出"},
                              {L"顶点的位移:", L"顶点的位移:"},
                              L"测量角度：点击左键指定圆弧位置，右键取消，Esc退出",
                              true};
    return steps;
}

OdDbDimensionPtr CMeasureAngularDragger::MakeDimension(const std::vector<OdGePoint3d>& points) const {
    const OdGeVector3d a = points[1] - points[0], b = points[2] - points[0];
    // The cross product divided by both arm lengths is the sine of the angle, so the limit doesn't
    // depend on how long the arms are. Angles of 0 and of 180 degrees are both refused. The length
    // tests stand first because a zero arm has no direction.
    if (a.length() <= kSamePoint || b.length() <= kSamePoint ||
        a.crossProduct(b).length() <= kSamePoint * a.length() * b.length()) {
        // An arm of no length, or both arms on one line: no angle to show.
        return OdDbDimensionPtr();
    }
    OdDb3PointAngularDimensionPtr dimension = OdDb3PointAngularDimension::createObject();
    dimension->setFieldPoint(OdDb3PointAngularDimension::kCenterPoint, points[0]);
    dimension->setFieldPoint(OdDb3PointAngularDimension::kXLine1Point, points[1]);
    dimension->setFieldPoint(OdDb3PointAngularDimension::kXLine2Point, points[2]);
    return OdDbDimensionPtr(dimension.get());
}

void CMeasureAngularDragger::Place(OdDbDimension* dimension, const std::vector<OdGePoint3d>& points,
                                   const OdGePoint3d& cursor) const {
    OdGePoint3d arc = cursor;
    // A cursor on the vertex would give an arc of radius zero.
    if (cursor.distanceTo(points[0]) <= kSamePoint) {
        // The arc needs a radius: half the shorter arm, between the arms.
        const OdGeVector3d a = (points[1] - points[0]).normal(), b = (points[2] - points[0]).normal();
        const double r = 0.5 * std::min(points[0].distanceTo(points[1]), points[0].distanceTo(points[2]));
        // The sum of the two unit vectors points along the bisector and can't vanish, as opposite
        // arms were refused. Arms of 10 and 4 give a radius of 2.
        arc = points[0] + (a + b).normal() * r;
    }
    dimension->setFieldPoint(OdDb3PointAngularDimension::kDefPoint, arc);
}

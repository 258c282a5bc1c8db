/*
 * Draws the corners picked so far plus the cursor point, building the point list anew at each draw
 * so that changes made through Vertices and MovingPoint need no further copying.
 */
#include "view/tools/QZPolygon.h"

ODRX_CONS_DEFINE_MEMBERS(CQZPolygon, OdRxObject)

void CQZPolygon::Init(OdGsViewPtr view, OdGsModelPtr model, IQZSnapManagerPtr snapManager,
                      const OdGePoint3d& first) {
    EraseFromView();
    m_vertices.push_back(first);
    m_moving = first;
    AttachTo(OdDbDatabasePtr(), view, model, snapManager);
}

std::vector<OdGePoint3d> CQZPolygon::DrawPoints() const {
    std::vector<OdGePoint3d> points = m_vertices;
    points.push_back(m_moving);
    return points;
}

void CQZPolygon::viewportDraw(OdGiViewportDraw* vd) const {
    vd->subEntityTraits().setColor(40);
    const std::vector<OdGePoint3d> points = DrawPoints();
    // One corner and the cursor make 2 points, an open line; a second corner makes 3, and the
    // outline closes.
    if (points.size() < 3) {
        vd->geometry().polyline(std::int32_t(points.size()), points.data());
    } else {
        vd->subEntityTraits().setFillType(kOdGiFillNever);
        vd->geometry().polygon(std::int32_t(points.size()), points.data());
    }
}

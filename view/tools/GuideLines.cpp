#include "view/tools/GuideLines.h"

ODRX_CONS_DEFINE_MEMBERS(CReferenceLine, OdRxObject)
ODRX_CONS_DEFINE_MEMBERS(C3PointAngular, OdRxObject)
ODRX_CONS_DEFINE_MEMBERS(CProportionLine, OdRxObject)

void CReferenceLine::Init(OdDbDatabasePtr database, OdGsViewPtr view, OdGsModelPtr model,
                          IQZSnapManagerPtr snapManager, const OdGePoint3d& start, const OdGePoint3d& end) {
    EraseFromView();
    m_start = start;
    m_end = end;
    AttachTo(database, view, model, snapManager);
}

void CReferenceLine::viewportDraw(OdGiViewportDraw* vd) const {
    // Too short to give a direction on screen: the plain segment.
    const OdGeMatrix3d toEye = vd->viewport().getWorldToEyeTransform();
    OdGePoint3d s = m_start;
    OdGePoint3d e = m_end;
    s.transformBy(toEye);
    e.transformBy(toEye);
    const OdGePoint3d& upper = e.y >= s.y ? m_end : m_start;
    const double pixel = PixelSizeAt(vd, upper);
    if (m_start.distanceTo(m_end) < pixel || !(pixel > 0)) {
        vd->subEntityTraits().setColor(40);
        DrawSegment(vd, m_start, m_end);
        return;
    }
    DrawDashedGuide(vd, m_start, m_end);
}

void C3PointAngular::Init(OdGsViewPtr view, OdGsModelPtr model, IQZSnapManagerPtr snapManager,
                          const OdGePoint3d& point) {
    EraseFromView();
    m_vertex = point;
    m_first = point;
    m_second = point;
    AttachTo(OdDbDatabasePtr(), view, model, snapManager);
}

void C3PointAngular::viewportDraw(OdGiViewportDraw* vd) const {
    vd->subEntityTraits().setColor(40);
    bool drawn = false;
    if (m_vertex.distanceTo(m_first) > 0) {
        DrawSegment(vd, m_vertex, m_first);
        drawn = true;
    }
    if (m_vertex.distanceTo(m_second) > 0) {
        DrawSegment(vd, m_vertex, m_second);
        drawn = true;
    }
    if (!drawn) {
        DrawSegment(vd, m_vertex, m_first);
    }
}

void CProportionLine::Init(OdGsViewPtr view, OdGsModelPtr model, IQZSnapManagerPtr snapManager,
                           const OdGePoint3d& point) {
    EraseFromView();
    m_start = OdGePoint3d(point.x, point.y, 0);
    m_end = m_start;
    AttachTo(OdDbDatabasePtr(), view, model, snapManager);
}

void CProportionLine::viewportDraw(OdGiViewportDraw* vd) const {
    const double pixel = PixelSizeAt(vd, m_start);
    if (m_start.distanceTo(m_end) >= pixel && pixel > 0 && m_extension) {
        DrawDashedGuide(vd, m_start, m_end);
    }
    vd->subEntityTraits().setColor(40);
    DrawSegment(vd, m_start, m_end);
}

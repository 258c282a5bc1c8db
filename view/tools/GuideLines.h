// The tools' guide drawables: a dashed reference ray through two points to the border of the view,
// the two legs of an angle, and the proportion line (a solid segment with an optional dashed guide
// beyond its end, shown while the segment lies on a screen row or column).
#pragma once

#include "view/tools/QZTransientDrawable.h"

class CReferenceLine : public CQZTransientDrawable {
public:
    ODRX_DECLARE_MEMBERS(CReferenceLine);
    CReferenceLine() = default;

    void Init(OdDbDatabasePtr database, OdGsViewPtr view, OdGsModelPtr model, IQZSnapManagerPtr snapManager,
              const OdGePoint3d& start, const OdGePoint3d& end);
    void SetStartPoint(const OdGePoint3d& p) { m_start = p; }
    void SetEndPoint(const OdGePoint3d& p) { m_end = p; }
    const OdGePoint3d& StartPoint() const { return m_start; }
    const OdGePoint3d& EndPoint() const { return m_end; }

    void viewportDraw(OdGiViewportDraw* vd) const override;

private:
    OdGePoint3d m_start;
    OdGePoint3d m_end;
};
using CReferenceLinePtr = OdSmartPtr<CReferenceLine>;

class C3PointAngular : public CQZTransientDrawable {
public:
    ODRX_DECLARE_MEMBERS(C3PointAngular);
    C3PointAngular() = default;

    // Vertex and both leg points at the point.
    void Init(OdGsViewPtr view, OdGsModelPtr model, IQZSnapManagerPtr snapManager, const OdGePoint3d& point);
    void SetVertex(const OdGePoint3d& p) { m_vertex = p; }
    void SetFirstPoint(const OdGePoint3d& p) { m_first = p; }
    void SetSecondPoint(const OdGePoint3d& p) { m_second = p; }
    const OdGePoint3d& Vertex() const { return m_vertex; }

    void viewportDraw(OdGiViewportDraw* vd) const override;

private:
    OdGePoint3d m_vertex;
    OdGePoint3d m_first;
    OdGePoint3d m_second;
};
using C3PointAngularPtr = OdSmartPtr<C3PointAngular>;

class CProportionLine : public CQZTransientDrawable {
public:
    ODRX_DECLARE_MEMBERS(CProportionLine);
    CProportionLine() = default;

    // Start and end at the point, on the plane z = 0.
    void Init(OdGsViewPtr view, OdGsModelPtr model, IQZSnapManagerPtr snapManager, const OdGePoint3d& point);
    void SetEndPoint(const OdGePoint3d& p) { m_end = OdGePoint3d(p.x, p.y, 0); }
    void SetExtension(int on) { m_extension = on; }
    const OdGePoint3d& StartPoint() const { return m_start; }
    const OdGePoint3d& EndPoint() const { return m_end; }
    int Extension() const { return m_extension; }

    void viewportDraw(OdGiViewportDraw* vd) const override;

private:
    int m_extension = 0;
    OdGePoint3d m_start;
    OdGePoint3d m_end;
};
using CProportionLinePtr = OdSmartPtr<CProportionLine>;

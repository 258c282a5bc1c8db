#pragma once

#include <vector>

#include "kit/db/DbCurve.h"
#include "kit/db/DbPolylineVertices.h"
#include "kit/ge/GeCircArc3d.h"
#include "kit/ge/GeCurve3d.h"
#include "kit/ge/GeLineSeg3d.h"
#include "kit/ge/GePoint2d.h"

// The lightweight polyline: 2-D vertices in the plane of its normal at an elevation, each with a bulge
// (tan of a quarter of the included angle of the segment that starts there) and start/end widths.
class OdDbPolyline : public OdDbCurve {
    ODRX_DECLARE_MEMBERS(OdDbPolyline);
    ODDB_DECLARE_FIELDS();

    enum { kDwgData, kVertices, kFlags, kConstantWidth, kElevation, kThickness, kNormal, kFieldCount };
    enum SegType { kLine, kArc, kCoincident, kPoint, kEmpty };

    using Vertex = OdDbPolylineVertex;

    OdDbPolyline() = default;

    unsigned numVerts() const { return unsigned(m_vertices.size()); }
    void addVertexAt(unsigned index, const OdGePoint2d& pt, double bulge = 0., double startWidth = -1.,
                     double endWidth = -1.);
    void removeVertexAt(unsigned index);
    void reset(bool reuse, unsigned numVerts);
    void getPointAt(unsigned index, OdGePoint2d& pt) const;
    // The vertex in world coordinates.
    void getPointAt(unsigned index, OdGePoint3d& pt) const;
    void setPointAt(unsigned index, const OdGePoint2d& pt);
    double getBulgeAt(unsigned index) const;
    void setBulgeAt(unsigned index, double bulge);
    void getWidthsAt(unsigned index, double& startWidth, double& endWidth) const;
    void setWidthsAt(unsigned index, double startWidth, double endWidth);
    const OdDbPolylineVertices& vertices() const { return m_vertices; }

    bool isClosed() const override { return (fieldInt(kFlags) & 1) != 0; }
    void setClosed(bool v);
    bool hasPlinegen() const { return (fieldInt(kFlags) & 128) != 0; }
    void setPlinegen(bool v);
    bool hasWidth() const;
    bool hasBulges() const;
    bool isOnlyLines() const { return !hasBulges(); }
    double getConstantWidth() const { return fieldDouble(kConstantWidth); }
    void setConstantWidth(double w);
    double elevation() const { return fieldDouble(kElevation); }
    void setElevation(double e) { setFieldDouble(kElevation, e); }
    double thickness() const { return fieldDouble(kThickness); }
    void setThickness(double t) { setFieldDouble(kThickness, t); }
    OdGeVector3d normal() const { return fieldVector(kNormal); }
    void setNormal(const OdGeVector3d& n);
    unsigned numSegments() const;
    SegType segType(unsigned index) const;
    OdResult getLineSegAt(unsigned index, OdGeLineSeg3d& seg) const;
    OdResult getArcSegAt(unsigned index, OdGeCircArc3d& arc) const;
    // Replaces the vertices by those of a curve made of line segments and circular arcs (one segment, or
    // a composite of them) in one plane. A curve that runs along the polyline itself (a piece of it)
    // keeps the widths the polyline had there; other widths are dropped. The polyline is closed when the
    // curve ends where it starts. The plane's normal is taken from normal when given, else from the curve.
    OdResult setFromOdGeCurve(const OdGeCurve3d& curve, const OdGeVector3d* normal = nullptr,
                              double tol = 1e-10);
    // Takes the widths of a polyline it runs along or beside (a piece or an offset of it): a constant
    // width as it is; otherwise each segment the widths of the source segment across from its middle,
    // at the points across from its ends (a corner between segments takes the width at its corner).
    void takeWidthsFrom(const OdDbPolyline& source);

    OdString dxfSubclass() const override { return L"AcDbPolyline"; }
    OdResult getGeomExtents(OdGeExtents3d& extents) const override;
    OdResult transformBy(const OdGeMatrix3d& xform) override;
    // Lines and arcs, one per segment (zero-length segments are left out).
    OdResult explode(OdRxObjectPtrArray& entitySet) const override;
    using OdDbEntity::getGripPoints;  // the grip-data forms stay visible
    OdResult getGripPoints(OdGePoint3dArray& points) const override;
    using OdDbEntity::moveGripPointsAt;  // the grip-data forms stay visible
    OdResult moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) override;

    // Parameter i is vertex i; between vertices it grows with the angle (arcs) or distance (lines).
    OdResult getStartParam(double& param) const override;
    OdResult getEndParam(double& param) const override;
    OdResult getPointAtParam(double param, OdGePoint3d& p) const override;
    OdResult getParamAtPoint(const OdGePoint3d& p, double& param) const override;
    OdResult getDistAtParam(double param, double& dist) const override;
    OdResult getParamAtDist(double dist, double& param) const override;
    OdResult getFirstDeriv(double param, OdGeVector3d& d) const override;
    OdResult getClosestPointTo(const OdGePoint3d& given, OdGePoint3d& closest, bool extend) const override;
    // Area enclosed by the closed outline (bulges included), always positive.
    OdResult getArea(double& area) const override;
    void copyFrom(const OdRxObject* source) override;

private:
    friend struct OdDbPolylineIo;
    void checkIndex(unsigned index) const;
    // The world transform of the polyline's plane (OCS with the elevation).
    OdGeMatrix3d planeToWorld() const;
    double segmentLength(unsigned i) const;
    OdDbPolylineVertices m_vertices;
};
using OdDbPolylinePtr = OdSmartPtr<OdDbPolyline>;

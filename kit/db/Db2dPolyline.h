/*
 * Declares a curve whose vertices are database objects of their own: the polyline keeps their ids
 * and that of the SEQEND in an OdDbVertexList, and its flags, widths, thickness, elevation and
 * normal in numbered fields. New vertices enter through appendVertex, which needs the polyline to
 * be in a database, while ids of existing ones are recorded with addLoadedVertex and setSeqendId.
 */
#pragma once

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCurve.h"
#include "kit/db/DbVertex.h"
#include "kit/db/DbVertexList.h"

// The old-style 2-D polyline: its vertices are OdDb2dVertex entities it owns, ended by a SEQEND.
class OdDb2dPolyline : public OdDbCurve {
    ODRX_DECLARE_MEMBERS(OdDb2dPolyline);
    ODDB_DECLARE_FIELDS();

    // These numbers are the positions the field accessors below use; kFieldCount has to stay last
    // to equal their count.
    enum {
        kDwgData,
        kFlags,
        kCurveType,
        kStartWidth,
        kEndWidth,
        kThickness,
        kElevationPoint,
        kNormal,
        kDwgHandles,
        kFieldCount
    };

    OdDb2dPolyline() = default;

    // Appends a vertex (not in a database yet); the polyline must be in one.
    OdDbObjectId appendVertex(OdDb2dVertex* vertex);
    OdDbObjectIteratorPtr vertexIterator() const;
    // Refers to the live list, so adding a vertex while iterating over it can invalidate the
    // iterators.
    const OdDbObjectIdArray& vertexIds() const { return m_list.vertices; }
    // Only records the id, without a check for duplicates; the order of the calls becomes the
    // order of the vertices.
    void addLoadedVertex(const OdDbObjectId& id) { m_list.vertices.push_back(id); }
    OdDbObjectId seqendId() const { return m_list.seqend; }
    void setSeqendId(const OdDbObjectId& id) { m_list.seqend = id; }

    bool isClosed() const override { return (fieldInt(kFlags) & 1) != 0; }
    // Closing and opening touch bit 1 alone: flags 4 become 5 when closed and 4 again when opened.
    void makeClosed() { setFieldInt(kFlags, fieldInt(kFlags) | 1); }
    void makeOpen() { setFieldInt(kFlags, fieldInt(kFlags) & ~1); }
    OdDb::Poly2dType polyType() const;
    double elevation() const { return fieldPoint(kElevationPoint).z; }
    // The elevation is the z of a stored point, and setting it resets that point's x and y to 0.
    void setElevation(double e) { setFieldPoint(kElevationPoint, OdGePoint3d(0, 0, e)); }
    double defaultStartWidth() const { return fieldDouble(kStartWidth); }
    double defaultEndWidth() const { return fieldDouble(kEndWidth); }
    double thickness() const { return fieldDouble(kThickness); }
    OdGeVector3d normal() const { return fieldVector(kNormal); }
    void setNormal(const OdGeVector3d& n) { setFieldVector(kNormal, n); }
    // The same outline as a lightweight polyline (spline-fit frames left out), for curve queries.
    void toPolyline(class OdDbPolyline* out) const;

    OdString dxfSubclass() const override { return L"AcDb2dPolyline"; }
    OdResult getGeomExtents(OdGeExtents3d& extents) const override;
    OdResult transformBy(const OdGeMatrix3d& xform) override;
    using OdDbEntity::getGripPoints;  // the grip-data forms stay visible
    OdResult getGripPoints(OdGePoint3dArray& points) const override;
    using OdDbEntity::moveGripPointsAt;  // the grip-data forms stay visible
    OdResult moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) override;
    OdResult explode(OdRxObjectPtrArray& entitySet) const override;
    OdResult getStartParam(double& param) const override;
    OdResult getEndParam(double& param) const override;
    OdResult getPointAtParam(double param, OdGePoint3d& p) const override;
    OdResult getDistAtParam(double param, double& dist) const override;
    OdResult getParamAtDist(double dist, double& param) const override;
    OdResult getParamAtPoint(const OdGePoint3d& p, double& param) const override;
    OdResult getClosestPointTo(const OdGePoint3d& given, OdGePoint3d& closest, bool extend) const override;
    OdResult getArea(double& area) const override;
    void dxfOutFields(OdDbDxfFiler* filer) const override;
    OdResult dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) override;
    void copyFrom(const OdRxObject* source) override;
    // A copy that holds copies of the vertices (see OdDbVertexList::held).
    OdRxObjectPtr clone() const override;
    // The vertex and SEQEND ids sit in m_list beside the numbered fields, so work on the fields
    // alone would not reach them.
    void translateIds(const OdDbIdMapping& idMap) override;
    void getHardReferences(OdDbObjectIdArray& owned, OdDbObjectIdArray& pointers) const override;
    void subErase(bool erasing) override;
    OdDbObjectPtr deepClone(OdDbIdMapping& idMap, OdDbObject* owner, bool isPrimary = true) const override;

    // Changes made through this reference act on the polyline's own list directly, past the
    // methods above.
    OdDbVertexList& vertexList() { return m_list; }
    const OdDbVertexList& vertexList() const { return m_list; }

private:
    OdDbVertexList m_list;
};
using OdDb2dPolylinePtr = OdSmartPtr<OdDb2dPolyline>;

#pragma once

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCurve.h"
#include "kit/db/DbVertex.h"
#include "kit/db/DbVertexList.h"

// The 3-D polyline: straight segments through OdDb3dPolylineVertex entities it owns.
class OdDb3dPolyline : public OdDbCurve {
    ODRX_DECLARE_MEMBERS(OdDb3dPolyline);
    ODDB_DECLARE_FIELDS();

    enum { kSplineFlags, kClosedFlags, kDwgCount, kFlags, kElevationPoint, kDwgHandles, kFieldCount };

    OdDb3dPolyline() = default;

    OdDbObjectId appendVertex(OdDb3dPolylineVertex* vertex);
    OdDbObjectIteratorPtr vertexIterator() const;
    const OdDbObjectIdArray& vertexIds() const { return m_list.vertices; }
    void addLoadedVertex(const OdDbObjectId& id) { m_list.vertices.push_back(id); }
    OdDbObjectId seqendId() const { return m_list.seqend; }
    void setSeqendId(const OdDbObjectId& id) { m_list.seqend = id; }
    bool isClosed() const override;
    void makeClosed();
    void makeOpen();
    // World points of the vertices that are not spline control points.
    void getPoints(OdGePoint3dArray& points) const;

    OdString dxfSubclass() const override { return L"AcDb3dPolyline"; }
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
    OdResult getClosestPointTo(const OdGePoint3d& given, OdGePoint3d& closest, bool extend = false) const override;
    void dxfOutFields(OdDbDxfFiler* filer) const override;
    OdResult dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) override;
    void copyFrom(const OdRxObject* source) override;
    // A copy that holds copies of the vertices (see OdDbVertexList::held).
    OdRxObjectPtr clone() const override;
    void translateIds(const OdDbIdMapping& idMap) override;
    void getHardReferences(OdDbObjectIdArray& owned, OdDbObjectIdArray& pointers) const override;
    void subErase(bool erasing) override;
    OdDbObjectPtr deepClone(OdDbIdMapping& idMap, OdDbObject* owner, bool isPrimary = true) const override;

    OdDbVertexList& vertexList() { return m_list; }
    const OdDbVertexList& vertexList() const { return m_list; }

private:
    OdDbVertexList m_list;
};
using OdDb3dPolylinePtr = OdSmartPtr<OdDb3dPolyline>;

// The polyline class of a DXF POLYLINE by its group 70 flags: 8 gives a 3-D polyline, 16 a polygon
// mesh, 64 a polyface mesh, anything else a 2-D polyline.
OdRxClass* odDbPolylineClassForFlags(int flags);

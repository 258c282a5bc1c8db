/*
 * Declares a grid mesh whose vertices are separate entities. The mesh keeps their ids and the id
 * of the seqend in an OdDbVertexList, and the grid's sizes and flags in fields. Copying, erasing,
 * id translation and the listing of references are overridden here, as the list lies outside the
 * fields.
 */
#pragma once

#include "kit/db/DbEntity.h"
#include "kit/db/DbVertex.h"
#include "kit/db/DbVertexList.h"

// An M x N grid of OdDbPolygonMeshVertex entities.
class OdDbPolygonMesh : public OdDbEntity {
    ODRX_DECLARE_MEMBERS(OdDbPolygonMesh);
    ODDB_DECLARE_FIELDS();

    enum {
        kFlags,
        kCurveType,
        kMSize,
        kNSize,
        kMDensity,
        kNDensity,
        kDwgCount,
        kElevationPoint,
        kDwgHandles,
        kFieldCount
    };

    OdDbPolygonMesh() = default;
    OdDbObjectId appendVertex(OdDbPolygonMeshVertex* vertex);
    const OdDbObjectIdArray& vertexIds() const { return m_list.vertices; }
    // Only adds the id to the list. The size fields stay as they are, so M and N have to be set
    // separately.
    void addLoadedVertex(const OdDbObjectId& id) { m_list.vertices.push_back(id); }
    OdDbObjectId seqendId() const { return m_list.seqend; }
    void setSeqendId(const OdDbObjectId& id) { m_list.seqend = id; }
    int mSize() const { return int(fieldInt(kMSize)); }
    int nSize() const { return int(fieldInt(kNSize)); }
    // Changes the stored number alone; no vertex is added or removed to match it.
    void setMSize(int m) { setFieldInt(kMSize, m); }
    void setNSize(int n) { setFieldInt(kNSize, n); }
    // Two bits of one flags field close the two directions independently: 33 closes both, 32
    // closes N alone.
    bool isMClosed() const { return (fieldInt(kFlags) & 1) != 0; }
    bool isNClosed() const { return (fieldInt(kFlags) & 32) != 0; }

    OdString dxfSubclass() const override { return L"AcDbPolygonMesh"; }
    // Grips at its vertices (not at the face records), each moved alone.
    using OdDbEntity::getGripPoints;  // the grip-data forms stay visible
    OdResult getGripPoints(OdGePoint3dArray& points) const override;
    using OdDbEntity::moveGripPointsAt;  // the grip-data forms stay visible
    OdResult moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) override;
    OdResult getGeomExtents(OdGeExtents3d& extents) const override;
    OdResult transformBy(const OdGeMatrix3d& xform) override;
    // The grid lines as lines.
    OdResult explode(OdRxObjectPtrArray& entitySet) const override;
    void dxfOutFields(OdDbDxfFiler* filer) const override;
    OdResult dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) override;
    void copyFrom(const OdRxObject* source) override;
    // A copy that holds copies of the vertices (see OdDbVertexList::held).
    OdRxObjectPtr clone() const override;
    void translateIds(const OdDbIdMapping& idMap) override;
    void getHardReferences(OdDbObjectIdArray& owned, OdDbObjectIdArray& pointers) const override;
    void subErase(bool erasing) override;
    OdDbVertexList& vertexList() { return m_list; }
    const OdDbVertexList& vertexList() const { return m_list; }

private:
    OdDbVertexList m_list;
};
using OdDbPolygonMeshPtr = OdSmartPtr<OdDbPolygonMesh>;

#pragma once

#include "kit/db/DbEntity.h"
#include "kit/db/DbVertex.h"
#include "kit/db/DbVertexList.h"

// A mesh of faces: OdDbPolyFaceMeshVertex entities followed by OdDbFaceRecord entities that index them.
class OdDbPolyFaceMesh : public OdDbEntity {
    ODRX_DECLARE_MEMBERS(OdDbPolyFaceMesh);
    ODDB_DECLARE_FIELDS();

    enum { kNumVertices, kNumFaces, kDwgCount, kFlags, kElevationPoint, kDwgHandles, kFieldCount };

    OdDbPolyFaceMesh() = default;
    OdDbObjectId appendVertex(OdDbVertex* vertexOrFace);
    const OdDbObjectIdArray& vertexIds() const { return m_list.vertices; }
    void addLoadedVertex(const OdDbObjectId& id) { m_list.vertices.push_back(id); }
    OdDbObjectId seqendId() const { return m_list.seqend; }
    void setSeqendId(const OdDbObjectId& id) { m_list.seqend = id; }
    int numVertices() const { return int(fieldInt(kNumVertices)); }
    int numFaces() const { return int(fieldInt(kNumFaces)); }

    OdString dxfSubclass() const override { return L"AcDbPolyFaceMesh"; }
    // Grips at its vertices (not at the face records), each moved alone.
    using OdDbEntity::getGripPoints;  // the grip-data forms stay visible
    OdResult getGripPoints(OdGePoint3dArray& points) const override;
    using OdDbEntity::moveGripPointsAt;  // the grip-data forms stay visible
    OdResult moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) override;
    OdResult getGeomExtents(OdGeExtents3d& extents) const override;
    OdResult transformBy(const OdGeMatrix3d& xform) override;
    // One 3-D face per face record.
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
using OdDbPolyFaceMeshPtr = OdSmartPtr<OdDbPolyFaceMesh>;

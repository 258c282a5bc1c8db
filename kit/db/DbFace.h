#pragma once

#include "kit/db/DbEntity.h"

// A 3-D face: three or four world corners and which edges are invisible.
class OdDbFace : public OdDbEntity {
    ODRX_DECLARE_MEMBERS(OdDbFace);
    ODDB_DECLARE_FIELDS();

    enum { kDwgData, kPoint1, kPoint2, kPoint3, kPoint4, kInvisibleEdges, kFieldCount };

    OdDbFace() = default;
    OdResult getVertexAt(int i, OdGePoint3d& p) const;
    OdResult setVertexAt(int i, const OdGePoint3d& p);
    bool isEdgeVisibleAt(int i) const { return (fieldInt(kInvisibleEdges) & (1 << i)) == 0; }
    void makeEdgeInvisibleAt(int i);
    void makeEdgeVisibleAt(int i);

    OdString dxfSubclass() const override { return L"AcDbFace"; }
    OdResult getGeomExtents(OdGeExtents3d& extents) const override;
    OdResult transformBy(const OdGeMatrix3d& xform) override;
    using OdDbEntity::getGripPoints;  // the grip-data forms stay visible
    OdResult getGripPoints(OdGePoint3dArray& points) const override;
    using OdDbEntity::moveGripPointsAt;  // the grip-data forms stay visible
    OdResult moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) override;
};
using OdDbFacePtr = OdSmartPtr<OdDbFace>;

/*
 * Declares a leader as a curve whose simple properties sit in numbered fields while its points sit
 * in a vector. Most accessors read or write one field through the base class by its enum number.
 * Vertices are changed through appendVertex and setVertexAt, which also look after the origin
 * field, so the vector is handed out read-only. The overrides give the generic entity and curve
 * code its extents, grips, parameters and exploded form.
 */
#pragma once

#include "kit/db/DbCurve.h"

// A leader line (straight or spline path) with an arrowhead, usually attached to an MText.
class OdDbLeader : public OdDbCurve {
    ODRX_DECLARE_MEMBERS(OdDbLeader);
    ODDB_DECLARE_FIELDS();

    enum {
        kUnknown1,
        kAnnotationType,
        kPathType,
        kVertices,
        kOrigin,
        kNormal,
        kHorizontalDir,
        kBlockOffset,
        kEndPointProjection,
        kDimGap,
        kBoxHeight,
        kBoxWidth,
        kHookLineOnX,
        kArrowOn,
        kArrowType,
        kArrowSize,
        kUnknown2,
        kUnknown3,
        kUnknown4,
        kByBlockColor,
        kUnknown5,
        kUnknown6,
        kAnnotation,
        kDimStyle,
        kFieldCount
    };

    OdDbLeader() = default;

    int numVertices() const { return int(m_vertices.size()); }
    // An index out of range throws from the vector's own check; a negative one turns into a huge
    // unsigned value and is caught the same way.
    OdGePoint3d vertexAt(int i) const { return m_vertices.at(std::size_t(i)); }
    void appendVertex(const OdGePoint3d& p);
    void setVertexAt(int i, const OdGePoint3d& p);
    // The reference shows the live list, and appending a vertex may invalidate iterators and
    // references to its elements.
    const std::vector<OdGePoint3d>& vertices() const { return m_vertices; }
    bool hasArrowHead() const { return fieldBool(kArrowOn); }
    void enableArrowHead() { setFieldBool(kArrowOn, true); }
    void disableArrowHead() { setFieldBool(kArrowOn, false); }
    // Only path type 1 is a spline; every other value is treated as straight segments.
    bool isSplined() const { return fieldInt(kPathType) == 1; }
    OdDbObjectId annotationObjId() const { return fieldId(kAnnotation); }
    void attachAnnotation(const OdDbObjectId& id) { setFieldId(kAnnotation, id); }
    OdDbObjectId dimensionStyle() const { return fieldId(kDimStyle); }
    void setDimensionStyle(const OdDbObjectId& id) { setFieldId(kDimStyle, id); }
    OdGeVector3d normal() const { return fieldVector(kNormal); }

    OdString dxfSubclass() const override { return L"AcDbLeader"; }
    OdResult getGeomExtents(OdGeExtents3d& extents) const override;
    OdResult transformBy(const OdGeMatrix3d& xform) override;
    OdResult dxfInEnd(OdDbDxfFiler* filer) override;
    OdResult explode(OdRxObjectPtrArray& entitySet) const override;
    using OdDbEntity::getGripPoints;  // the grip-data forms stay visible
    OdResult getGripPoints(OdGePoint3dArray& points) const override;
    using OdDbEntity::moveGripPointsAt;  // the grip-data forms stay visible
    OdResult moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) override;
    OdResult getStartParam(double& param) const override;
    OdResult getEndParam(double& param) const override;
    OdResult getPointAtParam(double param, OdGePoint3d& p) const override;
    void copyFrom(const OdRxObject* source) override;

private:
    friend struct OdDbLeaderIo;
    // Ordered from the arrow's tip onwards. As this is no ordinary field, OdDbLeaderIo and
    // copyFrom have to handle it explicitly.
    std::vector<OdGePoint3d> m_vertices;
};
using OdDbLeaderPtr = OdSmartPtr<OdDbLeader>;

#pragma once

#include "kit/db/DbEntity.h"

// Base of the VERTEX entities an old-style polyline owns.
class OdDbVertex : public OdDbEntity {
    ODRX_DECLARE_MEMBERS(OdDbVertex);
    OdDbVertex() = default;
};
using OdDbVertexPtr = OdSmartPtr<OdDbVertex>;

// A vertex of a 2-D polyline: point in the polyline's OCS (z = its elevation), widths, bulge.
class OdDb2dVertex : public OdDbVertex {
    ODRX_DECLARE_MEMBERS(OdDb2dVertex);
    ODDB_DECLARE_FIELDS();

    enum { kDwgData, kPosition, kStartWidth, kEndWidth, kBulge, kVertexId, kTangent, kFlags, kFieldCount };

    OdDb2dVertex() = default;
    OdGePoint3d position() const { return fieldPoint(kPosition); }
    void setPosition(const OdGePoint3d& p) { setFieldPoint(kPosition, p); }
    double startWidth() const { return fieldDouble(kStartWidth); }
    double endWidth() const { return fieldDouble(kEndWidth); }
    void setStartWidth(double w) { setFieldDouble(kStartWidth, w); }
    void setEndWidth(double w) { setFieldDouble(kEndWidth, w); }
    double bulge() const { return fieldDouble(kBulge); }
    void setBulge(double b) { setFieldDouble(kBulge, b); }
    double tangent() const { return fieldDouble(kTangent); }
    int vertexFlags() const { return int(fieldInt(kFlags)); }
    void setVertexFlags(int f) { setFieldInt(kFlags, f); }
    OdDb::Vertex2dType vertexType() const;
    OdString dxfSubclass() const override { return L"AcDb2dVertex"; }
    OdResult transformBy(const OdGeMatrix3d& xform) override;
};
using OdDb2dVertexPtr = OdSmartPtr<OdDb2dVertex>;

// A vertex of a 3-D polyline, polygon mesh or polyface mesh: flags and a world point.
class OdDb3dPolylineVertex : public OdDbVertex {
    ODRX_DECLARE_MEMBERS(OdDb3dPolylineVertex);
    ODDB_DECLARE_FIELDS();

    enum { kFlags, kPosition, kFieldCount };

    OdDb3dPolylineVertex() = default;
    OdGePoint3d position() const { return fieldPoint(kPosition); }
    void setPosition(const OdGePoint3d& p) { setFieldPoint(kPosition, p); }
    int vertexFlags() const { return int(fieldInt(kFlags)); }
    void setVertexFlags(int f) { setFieldInt(kFlags, f); }
    OdString dxfSubclass() const override { return L"AcDb3dPolylineVertex"; }
    OdResult transformBy(const OdGeMatrix3d& xform) override;
};
using OdDb3dPolylineVertexPtr = OdSmartPtr<OdDb3dPolylineVertex>;

class OdDbPolygonMeshVertex : public OdDb3dPolylineVertex {
    ODRX_DECLARE_MEMBERS(OdDbPolygonMeshVertex);
    OdDbPolygonMeshVertex() = default;
    OdString dxfSubclass() const override { return L"AcDbPolygonMeshVertex"; }
};
using OdDbPolygonMeshVertexPtr = OdSmartPtr<OdDbPolygonMeshVertex>;

class OdDbPolyFaceMeshVertex : public OdDb3dPolylineVertex {
    ODRX_DECLARE_MEMBERS(OdDbPolyFaceMeshVertex);
    OdDbPolyFaceMeshVertex() = default;
    OdString dxfSubclass() const override { return L"AcDbPolyFaceMeshVertex"; }
};
using OdDbPolyFaceMeshVertexPtr = OdSmartPtr<OdDbPolyFaceMeshVertex>;

// A face of a polyface mesh: up to four 1-based vertex indexes, negative for an invisible edge.
class OdDbFaceRecord : public OdDbVertex {
    ODRX_DECLARE_MEMBERS(OdDbFaceRecord);
    ODDB_DECLARE_FIELDS();

    enum { kIndex1, kIndex2, kIndex3, kIndex4, kFlags, kPosition, kFieldCount };

    OdDbFaceRecord() = default;
    int getVertexAt(int i) const { return int(fieldInt(unsigned(kIndex1 + i))); }
    void setVertexAt(int i, int index) { setFieldInt(unsigned(kIndex1 + i), index); }
    OdString dxfSubclass() const override { return L"AcDbFaceRecord"; }
};
using OdDbFaceRecordPtr = OdSmartPtr<OdDbFaceRecord>;

// The vertex class of a DXF VERTEX by its group 70 flags (its subclass is not known before).
OdRxClass* odDbVertexClassForFlags(int flags);

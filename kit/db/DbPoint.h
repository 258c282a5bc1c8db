/*
 * Gives a point entity typed access to its four fields and overrides the entity's extents,
 * transformation and grip calls. The values sit in the base's field storage under the indices of
 * the enum, and each accessor is a plain read or write by index.
 */
#pragma once

#include "kit/db/DbEntity.h"

// A point; PDMODE and PDSIZE of the drawing decide how it is drawn.
class OdDbPoint : public OdDbEntity {
    ODRX_DECLARE_MEMBERS(OdDbPoint);
    ODDB_DECLARE_FIELDS();

    // The field table in DbPoint.cpp lists its rows in this order; a new field needs a place in
    // both, ahead of kFieldCount.
    enum { kPosition, kThickness, kNormal, kEcsRotation, kFieldCount };

    OdDbPoint() = default;
    explicit OdDbPoint(const OdGePoint3d& p) { setPosition(p); }
    OdGePoint3d position() const { return fieldPoint(kPosition); }
    void setPosition(const OdGePoint3d& p) { setFieldPoint(kPosition, p); }
    double thickness() const { return fieldDouble(kThickness); }
    void setThickness(double t) { setFieldDouble(kThickness, t); }
    OdGeVector3d normal() const { return fieldVector(kNormal); }
    void setNormal(const OdGeVector3d& n) { setFieldVector(kNormal, n); }
    double ecsRotation() const { return fieldDouble(kEcsRotation); }
    void setEcsRotation(double a) { setFieldDouble(kEcsRotation, a); }

    OdString dxfSubclass() const override { return L"AcDbPoint"; }
    OdResult getGeomExtents(OdGeExtents3d& extents) const override;
    OdResult transformBy(const OdGeMatrix3d& xform) override;
    using OdDbEntity::getGripPoints;  // the grip-data forms stay visible
    OdResult getGripPoints(OdGePoint3dArray& points) const override;
    using OdDbEntity::moveGripPointsAt;  // the grip-data forms stay visible
    OdResult moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) override;
};
using OdDbPointPtr = OdSmartPtr<OdDbPoint>;

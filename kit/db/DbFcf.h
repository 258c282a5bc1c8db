#pragma once

#include "kit/db/DbEntity.h"

// A geometric tolerance (feature control frame): its text of control codes placed at a point.
class OdDbFcf : public OdDbEntity {
    ODRX_DECLARE_MEMBERS(OdDbFcf);
    ODDB_DECLARE_FIELDS();

    enum { kUnknown, kHeight, kDimGap, kLocation, kDirection, kNormal, kText, kDimStyle, kFieldCount };

    OdDbFcf() = default;
    OdString text() const { return fieldString(kText); }
    void setText(const OdString& s) { setFieldString(kText, s); }
    OdGePoint3d location() const { return fieldPoint(kLocation); }
    void setLocation(const OdGePoint3d& p) { setFieldPoint(kLocation, p); }
    OdGeVector3d direction() const { return fieldVector(kDirection); }
    OdDbObjectId dimensionStyle() const { return fieldId(kDimStyle); }

    OdString dxfSubclass() const override { return L"AcDbFcf"; }
    OdResult getGeomExtents(OdGeExtents3d& extents) const override;
    OdResult transformBy(const OdGeMatrix3d& xform) override;
    // One grip at its location, which carries the frame.
    using OdDbEntity::getGripPoints;  // the grip-data forms stay visible
    OdResult getGripPoints(OdGePoint3dArray& points) const override;
    using OdDbEntity::moveGripPointsAt;  // the grip-data forms stay visible
    OdResult moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) override;
};
using OdDbFcfPtr = OdSmartPtr<OdDbFcf>;

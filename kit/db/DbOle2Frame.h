#pragma once

#include "kit/db/DbEntity.h"

// An embedded or linked OLE object: its data blob (a private header with the placement, then the
// object's compound file) is kept as read.
class OdDbOle2Frame : public OdDbEntity {
    ODRX_DECLARE_MEMBERS(OdDbOle2Frame);
    ODDB_DECLARE_FIELDS();

    enum { kOleVersion, kOleType, kTileMode, kData, kLockAspect, kFieldCount };
    enum Type { kLink = 1, kEmbedded = 2, kStatic = 3 };

    OdDbOle2Frame() = default;
    Type getType() const { return Type(fieldInt(kOleType)); }
    bool isInPaperSpaceTile() const { return fieldInt(kTileMode) != 0; }
    bool lockAspect() const { return fieldBool(kLockAspect); }
    const OdBinaryData& data() const { return m_data; }
    void setData(const OdBinaryData& data);
    // The client type name and the two corners from the data header; false when the header is too
    // short to hold them.
    bool getUserType(OdString& type) const;
    bool getPosition(OdGePoint3d& upperLeft, OdGePoint3d& lowerRight) const;
    void setPosition(const OdGePoint3d& upperLeft, const OdGePoint3d& lowerRight);
    // Whether the corners given are not finite or beyond 1e20 (the frame then counts as unplaced).
    bool hasAbsurdCorners() const;

    OdString dxfSubclass() const override { return L"AcDbOle2Frame"; }
    OdResult getGeomExtents(OdGeExtents3d& extents) const override;
    OdResult transformBy(const OdGeMatrix3d& xform) override;
    using OdDbEntity::getGripPoints;  // the grip-data forms stay visible
    OdResult getGripPoints(OdGePoint3dArray& points) const override;
    using OdDbEntity::moveGripPointsAt;  // the grip-data forms stay visible
    OdResult moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) override;
    void copyFrom(const OdRxObject* source) override;

private:
    friend struct OdDbOle2FrameIo;
    bool rawCorners(double (&v)[6]) const;
    OdBinaryData m_data;
    // Placement read from DXF (10/11) or set by the program when the header does not carry it.
    bool m_hasPosition = false;
    OdGePoint3d m_upperLeft, m_lowerRight;
};
using OdDbOle2FramePtr = OdSmartPtr<OdDbOle2Frame>;

#pragma once

#include <vector>

#include "kit/db/DbEntity.h"
#include "kit/ge/GePoint2d.h"

// A raster image placed by its lower-left corner and the vectors of one pixel along its width and
// height, optionally clipped by a rectangle or polygon in pixel coordinates.
class OdDbRasterImage : public OdDbEntity {
    ODRX_DECLARE_MEMBERS(OdDbRasterImage);
    ODDB_DECLARE_FIELDS();

    enum {
        kClassVersion,
        kOrigin,
        kUVector,
        kVVector,
        kImageSize,
        kDisplayProps,
        kClipping,
        kBrightness,
        kContrast,
        kFade,
        kClipInverted,
        kClipBoundary,
        kImageDef,
        kReactor,
        kFieldCount
    };
    enum ImageDisplayOpt { kShow = 1, kShowUnAligned = 2, kClip = 4, kTransparent = 8 };

    OdDbRasterImage() = default;

    OdDbObjectId imageDefId() const { return fieldId(kImageDef); }
    void setImageDefId(const OdDbObjectId& id) { setFieldId(kImageDef, id); }
    OdDbObjectId reactorId() const { return fieldId(kReactor); }
    void setReactorId(const OdDbObjectId& id) { setFieldId(kReactor, id); }
    OdGePoint3d origin() const { return fieldPoint(kOrigin); }
    OdGeVector3d uVector() const { return fieldVector(kUVector); }
    OdGeVector3d vVector() const { return fieldVector(kVVector); }
    OdGePoint2d imageSize() const { return fieldPoint(kImageSize).convert2d(); }
    // Places the image: origin, and u, v spanning the whole image (not one pixel).
    void setOrientation(const OdGePoint3d& origin, const OdGeVector3d& u, const OdGeVector3d& v);
    void setImageSize(const OdGePoint2d& pixels) {
        setFieldPoint(kImageSize, OdGePoint3d(pixels.x, pixels.y, 0));
    }
    bool isSetDisplayOpt(ImageDisplayOpt opt) const { return (fieldInt(kDisplayProps) & opt) != 0; }
    void setDisplayOpt(ImageDisplayOpt opt, bool on);
    bool isClipped() const { return fieldBool(kClipping); }
    int brightness() const { return int(fieldInt(kBrightness)); }
    int contrast() const { return int(fieldInt(kContrast)); }
    int fade() const { return int(fieldInt(kFade)); }
    // Clip boundary in pixel coordinates (2 points for a rectangle).
    const std::vector<OdGePoint2d>& clipBoundary() const { return m_clip; }
    void setClipBoundary(const std::vector<OdGePoint2d>& points);
    // The corners of the (clipped) image in world coordinates.
    void getVertices(OdGePoint3dArray& points) const;

    OdString dxfSubclass() const override { return L"AcDbRasterImage"; }
    OdResult getGeomExtents(OdGeExtents3d& extents) const override;
    OdResult transformBy(const OdGeMatrix3d& xform) override;
    using OdDbEntity::getGripPoints;  // the grip-data forms stay visible
    OdResult getGripPoints(OdGePoint3dArray& points) const override;
    using OdDbEntity::moveGripPointsAt;  // the grip-data forms stay visible
    OdResult moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) override;
    void copyFrom(const OdRxObject* source) override;

private:
    friend struct OdDbRasterImageIo;
    std::vector<OdGePoint2d> m_clip;
};
using OdDbRasterImagePtr = OdSmartPtr<OdDbRasterImage>;

// A wipeout: a polygon that masks what is behind it (an image without a picture).
class OdDbWipeout : public OdDbRasterImage {
    ODRX_DECLARE_MEMBERS(OdDbWipeout);
    OdDbWipeout() = default;
    OdString dxfSubclass() const override { return L"AcDbWipeout"; }
};
using OdDbWipeoutPtr = OdSmartPtr<OdDbWipeout>;

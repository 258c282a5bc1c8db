#pragma once

#include "kit/db/DbObject.h"
#include "kit/ge/GePoint2d.h"

// The image file an image entity shows: its path and pixel size, kept in the ACAD_IMAGE_DICT.
class OdDbRasterImageDef : public OdDbObject {
    ODRX_DECLARE_MEMBERS(OdDbRasterImageDef);
    ODDB_DECLARE_FIELDS();

    enum { kClassVersion, kSize, kFileName, kLoaded, kResUnits, kPixelSize, kFieldCount };

    OdDbRasterImageDef() = default;
    OdString sourceFileName() const { return fieldString(kFileName); }
    void setSourceFileName(const OdString& path) { setFieldString(kFileName, path); }
    OdGePoint2d size() const { return fieldPoint(kSize).convert2d(); }
    void setSize(const OdGePoint2d& pixels) { setFieldPoint(kSize, OdGePoint3d(pixels.x, pixels.y, 0)); }
    bool isLoaded() const { return fieldBool(kLoaded); }
    OdGePoint2d resolutionMMPerPixel() const { return fieldPoint(kPixelSize).convert2d(); }
};
using OdDbRasterImageDefPtr = OdSmartPtr<OdDbRasterImageDef>;

// Links an image definition to one image entity (owned by the image).
class OdDbRasterImageDefReactor : public OdDbObject {
    ODRX_DECLARE_MEMBERS(OdDbRasterImageDefReactor);
    ODDB_DECLARE_FIELDS();
    enum { kClassVersion, kFieldCount };
    OdDbRasterImageDefReactor() = default;
};
using OdDbRasterImageDefReactorPtr = OdSmartPtr<OdDbRasterImageDefReactor>;

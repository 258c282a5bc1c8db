/*
 * Gives typed access to a named view's field table and keeps the UCS saved with the view in plain
 * members beside it. OdDbViewIo moves those members through DWG when the ucsAssociated field is
 * set, and copyFrom() carries them into copies.
 */
#pragma once

#include "kit/db/DbSymbolTableRecord.h"
#include "kit/ge/GePoint2d.h"

// A named view: centre, size, direction and target, and the UCS it was saved with.
class OdDbViewTableRecord : public OdDbSymbolTableRecord {
    ODRX_DECLARE_MEMBERS(OdDbViewTableRecord);
    ODDB_DECLARE_FIELDS();

    enum {
        kHeight = OdDbSymbolTableRecord::kFieldCount,
        kWidth,
        kCenter,
        kTarget,
        kViewDirection,
        kTwist,
        kLensLength,
        kFrontClip,
        kBackClip,
        // Stands for the four-bit DWG form only; the value read from it is stored in kViewMode.
        kViewModeDwg,
        kViewMode,
        kRenderMode,
        kUseDefaultLights,
        kLightingType,
        kBrightness,
        kContrast,
        kAmbientColor,
        kPaperSpace,
        kUcsAssociated,
        kUcsData,
        kCameraPlottable,
        kFieldCount
    };

    OdDbViewTableRecord() = default;
    OdGePoint2d centerPoint() const { return fieldPoint(kCenter).convert2d(); }
    // The field holds three coordinates, so z is set to 0 here and dropped again by centerPoint().
    void setCenterPoint(const OdGePoint2d& p) { setFieldPoint(kCenter, OdGePoint3d(p.x, p.y, 0)); }
    double height() const { return fieldDouble(kHeight); }
    void setHeight(double h) { setFieldDouble(kHeight, h); }
    double width() const { return fieldDouble(kWidth); }
    void setWidth(double w) { setFieldDouble(kWidth, w); }
    OdGePoint3d target() const { return fieldPoint(kTarget); }
    OdGeVector3d viewDirection() const { return fieldVector(kViewDirection); }
    double viewTwist() const { return fieldDouble(kTwist); }
    bool isPaperspaceView() const { return fieldBool(kPaperSpace); }

    OdString dxfSubclass() const override { return L"AcDbViewTableRecord"; }
    void copyFrom(const OdRxObject* source) override;

private:
    friend struct OdDbViewIo;
    // These have meaning while kUcsAssociated is set. A DWG view without a UCS leaves them at
    // their present values, by default the world axes at the origin.
    OdGePoint3d m_ucsOrigin;
    OdGeVector3d m_ucsX{1, 0, 0}, m_ucsY{0, 1, 0};
    double m_ucsElevation = 0;
    int m_ucsOrtho = 0;
};
using OdDbViewTableRecordPtr = OdSmartPtr<OdDbViewTableRecord>;

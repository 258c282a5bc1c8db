#pragma once

#include "kit/db/DbSymbolTableRecord.h"
#include "kit/ge/GePoint2d.h"

// A tiled viewport of model space ("*Active" is the current one): the view and its drawing aids.
class OdDbViewportTableRecord : public OdDbSymbolTableRecord {
    ODRX_DECLARE_MEMBERS(OdDbViewportTableRecord);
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
        kViewModeDwg,
        kViewMode,
        kRenderMode,
        kUseDefaultLights,
        kLightingType,
        kBrightness,
        kContrast,
        kAmbientColor,
        kLowerLeft,
        kUpperRight,
        kUcsFollow,
        kCircleZoom,
        kFastZoom,
        kUcsIcon,
        kGridOn,
        kGridSpacing,
        kSnapOn,
        kSnapStyle,
        kSnapIsoPair,
        kSnapAngle,
        kSnapBase,
        kSnapSpacing,
        kUcsAtOrigin,
        kUcsPerViewport,
        kUcsOrigin,
        kUcsXAxis,
        kUcsYAxis,
        kUcsElevation,
        kUcsOrthoType,
        kGridFlags,
        kGridMajor,
        kAspect,
        kAspectOut,
        kBackground,
        kVisualStyle,
        kSun,
        kNamedUcs,
        kBaseUcs,
        kFieldCount
    };

    OdDbViewportTableRecord() = default;

    OdGePoint2d centerPoint() const { return fieldPoint(kCenter).convert2d(); }
    void setCenterPoint(const OdGePoint2d& p) { setFieldPoint(kCenter, OdGePoint3d(p.x, p.y, 0)); }
    double height() const { return fieldDouble(kHeight); }
    void setHeight(double h) { setFieldDouble(kHeight, h); }
    double width() const { return fieldDouble(kWidth); }
    void setWidth(double w) { setFieldDouble(kWidth, w); }
    OdGePoint3d target() const { return fieldPoint(kTarget); }
    void setTarget(const OdGePoint3d& p) { setFieldPoint(kTarget, p); }
    OdGeVector3d viewDirection() const { return fieldVector(kViewDirection); }
    void setViewDirection(const OdGeVector3d& v) { setFieldVector(kViewDirection, v); }
    double viewTwist() const { return fieldDouble(kTwist); }
    void setViewTwist(double a) { setFieldDouble(kTwist, a); }
    OdGePoint2d lowerLeftCorner() const { return fieldPoint(kLowerLeft).convert2d(); }
    OdGePoint2d upperRightCorner() const { return fieldPoint(kUpperRight).convert2d(); }
    bool gridEnabled() const { return fieldBool(kGridOn); }
    void setGridEnabled(bool v) { setFieldBool(kGridOn, v); }
    OdGePoint2d gridIncrements() const { return fieldPoint(kGridSpacing).convert2d(); }
    bool snapEnabled() const { return fieldBool(kSnapOn); }
    OdGePoint2d snapIncrements() const { return fieldPoint(kSnapSpacing).convert2d(); }
    int ucsIconMode() const { return int(fieldInt(kUcsIcon)); }

    OdString dxfSubclass() const override { return L"AcDbViewportTableRecord"; }
    OdResult dxfInEnd(OdDbDxfFiler* filer) override;
};
using OdDbViewportTableRecordPtr = OdSmartPtr<OdDbViewportTableRecord>;

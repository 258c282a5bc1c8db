#pragma once

#include "kit/db/DbEntity.h"
#include "kit/ge/GePoint2d.h"

// A paper-space viewport: a window onto model space, placed on the layout (centre, width, height) and
// looking at a view (view centre, height, direction, target, twist).
class OdDbViewport : public OdDbEntity {
    ODRX_DECLARE_MEMBERS(OdDbViewport);
    ODDB_DECLARE_FIELDS();

    enum {
        kCenter,
        kWidth,
        kHeight,
        kViewTarget,
        kViewDirection,
        kTwist,
        kViewHeight,
        kLensLength,
        kFrontClip,
        kBackClip,
        kSnapAngle,
        kViewCenter,
        kSnapBase,
        kSnapSpacing,
        kGridSpacing,
        kCircleZoom,
        kGridMajor,
        kFrozenCount,
        kStatus,
        kStyleSheet,
        kRenderMode,
        kUcsAtOrigin,
        kUcsPerViewport,
        kUcsOrigin,
        kUcsXAxis,
        kUcsYAxis,
        kUcsElevation,
        kUcsOrthoType,
        kShadePlot,
        kDefaultLights,
        kLightingType,
        kBrightness,
        kContrast,
        kAmbientColor,
        kHandles,
        kNumber,
        kFieldCount
    };
    // Bits of the status word.
    enum Status {
        kPerspective = 0x1,
        kFrontClipOn = 0x2,
        kBackClipOn = 0x4,
        kUcsFollow = 0x8,
        kFrontClipNotAtEye = 0x10,
        kUcsIconOn = 0x20,
        kUcsIconAtOrigin = 0x40,
        kFastZoom = 0x80,
        kSnapOn = 0x100,
        kGridOn = 0x200,
        kIsoSnap = 0x400,
        kHidePlot = 0x800,
        kLocked = 0x4000,
        kNonRectClip = 0x10000,
        kViewportOff = 0x20000,
        kGridBeyondLimits = 0x40000,
        kAdaptiveGrid = 0x80000
    };

    OdDbViewport() = default;

    OdGePoint3d centerPoint() const { return fieldPoint(kCenter); }
    void setCenterPoint(const OdGePoint3d& p) { setFieldPoint(kCenter, p); }
    double width() const { return fieldDouble(kWidth); }
    void setWidth(double w);
    double height() const { return fieldDouble(kHeight); }
    void setHeight(double h);
    OdGePoint2d viewCenter() const { return fieldPoint(kViewCenter).convert2d(); }
    void setViewCenter(const OdGePoint2d& p) { setFieldPoint(kViewCenter, OdGePoint3d(p.x, p.y, 0)); }
    double viewHeight() const { return fieldDouble(kViewHeight); }
    void setViewHeight(double h);
    OdGePoint3d viewTarget() const { return fieldPoint(kViewTarget); }
    void setViewTarget(const OdGePoint3d& p) { setFieldPoint(kViewTarget, p); }
    OdGeVector3d viewDirection() const { return fieldVector(kViewDirection); }
    void setViewDirection(const OdGeVector3d& v) { setFieldVector(kViewDirection, v); }
    double twistAngle() const { return fieldDouble(kTwist); }
    void setTwistAngle(double a) { setFieldDouble(kTwist, a); }
    double lensLength() const { return fieldDouble(kLensLength); }
    int number() const { return int(fieldInt(kNumber)); }
    int status() const { return int(fieldInt(kStatus)); }
    bool isOn() const { return (status() & kViewportOff) == 0 && number() != 0; }
    void setOn();
    void setOff();
    bool isLocked() const { return (status() & kLocked) != 0; }
    void setLocked(bool v);
    bool isPerspectiveOn() const { return (status() & kPerspective) != 0; }
    bool isNonRectClipOn() const { return (status() & kNonRectClip) != 0; }
    OdDbObjectId nonRectClipEntityId() const { return m_clipEntity; }
    void setNonRectClipEntityId(const OdDbObjectId& id);
    // Paper units per model unit: height / viewHeight.
    double customScale() const;
    void setCustomScale(double scale);
    OdString plotStyleSheet() const { return fieldString(kStyleSheet); }

    // Layers frozen in this viewport only.
    const OdDbObjectIdArray& frozenLayers() const { return m_frozenLayers; }
    bool isLayerFrozenInViewport(const OdDbObjectId& layer) const { return m_frozenLayers.contains(layer); }
    void freezeLayersInViewport(const OdDbObjectIdArray& layers);
    void thawLayersInViewport(const OdDbObjectIdArray& layers);
    void thawAllLayersInViewport();

    // Model space to paper space of this viewport (twist, scale, translation; perspective ignored).
    OdGeMatrix3d modelToPaper() const;

    OdString dxfSubclass() const override { return L"AcDbViewport"; }
    OdResult getGeomExtents(OdGeExtents3d& extents) const override;
    OdResult transformBy(const OdGeMatrix3d& xform) override;
    // The model content seen through the viewport, as paper entities clipped to its rectangle:
    // curves cut at its edges, other entities kept when they lie inside (or reach in) and dropped
    // when wholly outside; layers frozen here are left out. An off viewport gives nothing.
    OdResult explode(OdRxObjectPtrArray& entitySet) const override;
    using OdDbEntity::getGripPoints;  // the grip-data forms stay visible
    OdResult getGripPoints(OdGePoint3dArray& points) const override;
    using OdDbEntity::moveGripPointsAt;  // the grip-data forms stay visible
    OdResult moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) override;
    OdResult dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) override;
    void copyFrom(const OdRxObject* source) override;
    void translateIds(const OdDbIdMapping& idMap) override;

private:
    friend struct OdDbViewportIo;
    OdDbObjectIdArray m_frozenLayers;
    OdDbObjectId m_clipEntity;
    OdDbObjectId m_namedUcs;
    OdDbObjectId m_baseUcs;
    OdDbObjectId m_background;
    OdDbObjectId m_visualStyle;
    OdDbObjectId m_shadePlot;
    OdDbObjectId m_sun;
    OdDbObjectId m_vxHeader;
    std::int32_t m_dwgFrozenCount = 0;
};
using OdDbViewportPtr = OdSmartPtr<OdDbViewport>;

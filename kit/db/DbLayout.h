#pragma once

#include "kit/db/DbPlotSettings.h"
#include "kit/ge/GePoint3d.h"

// A layout tab: its block (model space or a paper space), limits, extents, viewports and page setup.
class OdDbLayout : public OdDbPlotSettings {
    ODRX_DECLARE_MEMBERS(OdDbLayout);
    ODDB_DECLARE_FIELDS();

    enum {
        kLayoutName = OdDbPlotSettings::kFieldCount,
        kTabOrder,
        kLayoutFlags,
        kInsBase,
        kLimMin,
        kLimMax,
        kUcsOrigin,
        kUcsXAxis,
        kUcsYAxis,
        kElevation,
        kOrthoType,
        kExtMin,
        kExtMax,
        kViewportCount,
        kBlockRecord,
        kLastActiveViewport,
        kBaseUcs,
        kNamedUcs,
        kViewportIds,
        kFieldCount
    };

    OdDbLayout() = default;

    OdString getLayoutName() const { return fieldString(kLayoutName); }
    // An empty or invalid name gives eInvalidInput (raised); a name another layout has, eDuplicateKey.
    void setLayoutName(const OdString& name);
    int getTabOrder() const { return int(fieldInt(kTabOrder)); }
    void setTabOrder(int order) { setFieldInt(kTabOrder, order); }
    OdDbObjectId getBlockTableRecordId() const { return fieldId(kBlockRecord); }
    void setBlockTableRecordId(const OdDbObjectId& id) { setFieldId(kBlockRecord, id); }
    bool isModelLayout() const;
    OdGePoint2d getLimMin() const { return fieldPoint(kLimMin).convert2d(); }
    OdGePoint2d getLimMax() const { return fieldPoint(kLimMax).convert2d(); }
    void setLimits(const OdGePoint2d& min, const OdGePoint2d& max);
    OdGePoint3d getExtMin() const { return fieldPoint(kExtMin); }
    OdGePoint3d getExtMax() const { return fieldPoint(kExtMax); }
    void setExtents(const OdGePoint3d& min, const OdGePoint3d& max);
    OdGePoint3d getInsBase() const { return fieldPoint(kInsBase); }
    OdDbObjectId activeViewportId() const { return fieldId(kLastActiveViewport); }
    void setActiveViewportId(const OdDbObjectId& id) { setFieldId(kLastActiveViewport, id); }
    // Viewport entities of the layout in their order (the first is the paper-space viewport).
    const OdDbObjectIdArray& getViewportArray() const { return m_viewports; }
    void setViewportArray(const OdDbObjectIdArray& ids);

    OdResult dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) override;
    void copyFrom(const OdRxObject* source) override;
    void translateIds(const OdDbIdMapping& idMap) override;

private:
    friend struct OdDbLayoutIo;
    OdDbObjectIdArray m_viewports;
    std::int32_t m_dwgViewportCount = 0;
};
using OdDbLayoutPtr = OdSmartPtr<OdDbLayout>;

// The layout of a layout block, by searching the layout dictionary when the block has no link.
OdDbObjectId odDbLayoutOfBlock(const OdDbObjectId& blockId);

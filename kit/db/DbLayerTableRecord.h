#pragma once

#include "kit/db/CmColor.h"
#include "kit/db/DbSymbolTableRecord.h"

// A layer: visibility and edit flags, and the properties its ByLayer entities take.
class OdDbLayerTableRecord : public OdDbSymbolTableRecord {
    ODRX_DECLARE_MEMBERS(OdDbLayerTableRecord);
    ODDB_DECLARE_FIELDS();

    enum {
        kLayerFlags = OdDbSymbolTableRecord::kFieldCount,  // DWG flag bits (frozen, off, ..., lineweight)
        kColor,                                            // colour; negative ACI in DXF means off
        kPlotStyle,
        kMaterial,
        kLinetype,
        kPlottable,
        kLineWeight,
        kFieldCount
    };

    OdDbLayerTableRecord() = default;

    bool isOff() const { return m_off; }
    void setIsOff(bool off);
    bool isFrozen() const { return (flags() & 1) != 0; }
    void setIsFrozen(bool frozen);
    bool VPDFLT() const { return (flags() & 2) != 0; }  // frozen in new viewports
    void setVPDFLT(bool v);
    bool isLocked() const { return (flags() & 4) != 0; }
    void setIsLocked(bool locked);
    bool isPlottable() const { return fieldBool(kPlottable); }
    void setIsPlottable(bool v) { setFieldBool(kPlottable, v); }
    // Hidden layers are not listed by layer panels (a kit-side flag kept in memory).
    bool isHidden() const { return m_hidden; }
    void setIsHidden(bool v);
    // Whether entities use the layer; valid after OdDbLayerTable::generateUsageData.
    bool isInUse() const { return m_inUse; }
    void setInUse(bool v) { m_inUse = v; }

    OdCmColor color() const;
    void setColor(const OdCmColor& c);
    OdDbObjectId linetypeObjectId() const { return fieldId(kLinetype); }
    void setLinetypeObjectId(const OdDbObjectId& id) { setFieldId(kLinetype, id); }
    OdDb::LineWeight lineWeight() const { return OdDb::LineWeight(fieldInt(kLineWeight)); }
    void setLineWeight(OdDb::LineWeight w) { setFieldInt(kLineWeight, w); }
    OdDbObjectId plotStyleNameId() const { return fieldId(kPlotStyle); }
    void setPlotStyleName(const OdDbObjectId& id) { setFieldId(kPlotStyle, id); }
    OdDbObjectId materialId() const { return fieldId(kMaterial); }
    void setMaterialId(const OdDbObjectId& id) { setFieldId(kMaterial, id); }
    // Files keep a layer's transparency and description in extended data (AcCmTransparency,
    // AcAecLayerStandard); what was set in memory wins over them.
    OdCmTransparency transparency() const;
    void setTransparency(const OdCmTransparency& t);
    OdString description() const;
    void setDescription(const OdString& d);

    OdString dxfSubclass() const override { return L"AcDbLayerTableRecord"; }
    void copyFrom(const OdRxObject* source) override;

private:
    friend struct OdDbLayerIo;
    bool m_off = false;
    OdCmColor m_color = OdCmColor::fromACI(7);
    bool m_hidden = false;
    bool m_inUse = true;
    OdCmTransparency m_transparency;
    OdString m_description;
};
using OdDbLayerTableRecordPtr = OdSmartPtr<OdDbLayerTableRecord>;

// Marks each layer of db as in use when an entity (in any block) or the current layer uses it.
void odDbGenerateLayerUsageData(OdDbDatabase* db);

#pragma once

#include "kit/db/DbEntity.h"
#include "kit/db/DbProxyObject.h"

// Entities and objects whose own data the kit keeps as read rather than models (3-D solids, regions,
// multileaders, tables, styles of those, ...): the DXF groups after the common part, and the DWG data
// the DWG layer stores in keptData(), go back out unchanged. Their common properties are modelled.
class OdDbKeptDataEntity : public OdDbEntity {
    ODRX_DECLARE_MEMBERS(OdDbKeptDataEntity);

    OdDbKeptDataEntity() = default;
    OdDbProxyData& keptData() { return m_kept; }
    const OdDbProxyData& keptData() const { return m_kept; }
    // The first value of a kept DXF group, or null.
    const OdResBuf* keptGroup(int code) const;

    OdResult dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) override;
    void dxfOutFields(OdDbDxfFiler* filer) const override;
    OdResult getGeomExtents(OdGeExtents3d& extents) const override;
    void copyFrom(const OdRxObject* source) override;
    void translateIds(const OdDbIdMapping& idMap) override;

private:
    OdDbProxyData m_kept;
};

class OdDbKeptDataObject : public OdDbObject {
    ODRX_DECLARE_MEMBERS(OdDbKeptDataObject);

    OdDbKeptDataObject() = default;
    OdDbProxyData& keptData() { return m_kept; }
    const OdDbProxyData& keptData() const { return m_kept; }
    const OdResBuf* keptGroup(int code) const;

    OdResult dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) override;
    void dxfOutFields(OdDbDxfFiler* filer) const override;
    void copyFrom(const OdRxObject* source) override;
    void translateIds(const OdDbIdMapping& idMap) override;

private:
    OdDbProxyData m_kept;
};

// The data an object keeps as read (a proxy's, or a kept object's), or null for a modelled object.
OdDbProxyData* odDbKeptDataOf(OdDbObject* obj);
const OdDbProxyData* odDbKeptDataOf(const OdDbObject* obj);

#define ODDB_DECLARE_KEPT(ClassName, Base) \
    class ClassName : public Base {        \
        ODRX_DECLARE_MEMBERS(ClassName);   \
        ClassName() = default;             \
    };                                     \
    using ClassName##Ptr = OdSmartPtr<ClassName>;

#pragma once

#include "kit/db/DbEntity.h"
#include "kit/db/DbProxyObject.h"

// An entity of a class the kit does not model. Its data stays as read so the same format writes it
// back unchanged; the graphics the file carries for it are kept with the DWG data.
class OdDbProxyEntity : public OdDbEntity {
    ODRX_DECLARE_MEMBERS(OdDbProxyEntity);

    OdDbProxyEntity() = default;
    OdDbProxyData& proxyData() { return m_data; }
    const OdDbProxyData& proxyData() const { return m_data; }
    OdString originalClassName() const { return m_data.originalClassName; }
    OdString originalDxfName() const { return m_data.originalDxfName; }

    OdResult dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) override;
    void dxfOutFields(OdDbDxfFiler* filer) const override;
    void copyFrom(const OdRxObject* source) override;
    OdResult getGeomExtents(OdGeExtents3d& extents) const override;

private:
    OdDbProxyData m_data;
};
using OdDbProxyEntityPtr = OdSmartPtr<OdDbProxyEntity>;

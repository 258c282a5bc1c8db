#include "kit/db/DbKeptData.h"

#include "kit/db/DbFiler.h"
#include "kit/db/DbIdMapping.h"
#include "kit/db/DbProxyEntity.h"

ODRX_NO_CONS_DEFINE_MEMBERS2(OdDbKeptDataEntity, OdDbEntity, L"AcDbKeptDataEntity")
ODRX_NO_CONS_DEFINE_MEMBERS2(OdDbKeptDataObject, OdDbObject, L"AcDbKeptDataObject")

namespace {

// Keeps the current item, the way proxies keep theirs, and the items after it that dxfIn would hand
// over one by one: up to the next group it handles itself (the next object's group 0, a subclass
// marker, a handle, a 102 group, extended data, and an owner before the first marker). A run is
// appended to the kept chain as one, so a long run costs one look-up of the chain's end.
void keepRun(OdDbProxyData& data, OdDbDxfFiler* filer, int code, bool afterMarker) {
    OdResBufPtr run = odDbReadDxfItem(filer, code);
    OdResBuf* tail = run.get();
    for (;;) {
        int next = filer->nextItem();
        if (next <= 0 || next == 100 || OdDbObject::isCommonDxfGroup(next, afterMarker)) {
            filer->pushBackItem();
            break;
        }
        tail = odResBufLink(tail, odDbReadDxfItem(filer, next));
    }
    odResBufAppend(data.dxfGroups, run.get());
}

bool isEntityMarker(const OdString& subclass) {
    static const OdString kEntity(L"AcDbEntity");
    return subclass == kEntity;
}

const OdResBuf* find(const OdDbProxyData& data, int code) {
    for (const OdResBuf* p = data.dxfGroups.get(); p; p = p->next().get()) {
        if (p->restype() == code)
            return p;
    }
    return nullptr;
}

void translate(OdDbProxyData& data, const OdDbIdMapping& idMap) {
    for (OdResBuf* p = data.dxfGroups.get(); p; p = p->next().get()) {
        OdDbObjectId id = p->getObjectId();
        if (id.isNull())
            continue;
        idMap.translate(id);
        p->setObjectId(id);
    }
    for (auto& id : data.dwgHandles)
        idMap.translate(id);
}

}  // namespace

const OdResBuf* OdDbKeptDataEntity::keptGroup(int code) const {
    return find(m_kept, code);
}

OdResult OdDbKeptDataEntity::dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) {
    bool entityPart = subclass.isEmpty() || isEntityMarker(subclass);
    if (entityPart && code != 100 && dxfInEntityGroup(filer, code))
        return eOk;
    if (code == 100 && isEntityMarker(subclass))
        return eOk;
    if (entityPart) {
        // Groups here may still be the entity's own: one at a time.
        odResBufAppend(m_kept.dxfGroups, odDbReadDxfItem(filer, code).get());
        return eOk;
    }
    keepRun(m_kept, filer, code, true);
    return eOk;
}

void OdDbKeptDataEntity::dxfOutFields(OdDbDxfFiler* filer) const {
    dxfOutObjectHeader(filer);
    dxfOutEntityGroups(filer);
    odDbWriteDxfGroups(filer, m_kept.dxfGroups.get());
}

OdResult OdDbKeptDataEntity::getGeomExtents(OdGeExtents3d& extents) const {
    // Whatever points the kept groups carry (10/11/12 ...) bound the entity roughly.
    extents = OdGeExtents3d();
    for (const OdResBuf* p = m_kept.dxfGroups.get(); p; p = p->next().get()) {
        int c = p->restype();
        if (c >= 10 && c <= 18 && p->next() && p->next()->restype() == c + 10) {
            double z = p->next()->next() && p->next()->next()->restype() == c + 20
                           ? p->next()->next()->getDouble()
                           : 0;
            extents.addPoint(OdGePoint3d(p->getDouble(), p->next()->getDouble(), z));
        }
    }
    return extents.isValidExtents() ? eOk : eInvalidExtents;
}

void OdDbKeptDataEntity::copyFrom(const OdRxObject* source) {
    OdDbEntity::copyFrom(source);
    m_kept = static_cast<const OdDbKeptDataEntity*>(source)->m_kept;
    m_kept.dxfGroups = odResBufCopyChain(m_kept.dxfGroups.get());
}

void OdDbKeptDataEntity::translateIds(const OdDbIdMapping& idMap) {
    OdDbEntity::translateIds(idMap);
    translate(m_kept, idMap);
}

const OdResBuf* OdDbKeptDataObject::keptGroup(int code) const {
    return find(m_kept, code);
}

OdResult OdDbKeptDataObject::dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) {
    keepRun(m_kept, filer, code, !subclass.isEmpty());
    return eOk;
}

void OdDbKeptDataObject::dxfOutFields(OdDbDxfFiler* filer) const {
    dxfOutObjectHeader(filer);
    odDbWriteDxfGroups(filer, m_kept.dxfGroups.get());
}

void OdDbKeptDataObject::copyFrom(const OdRxObject* source) {
    OdDbObject::copyFrom(source);
    m_kept = static_cast<const OdDbKeptDataObject*>(source)->m_kept;
    m_kept.dxfGroups = odResBufCopyChain(m_kept.dxfGroups.get());
}

void OdDbKeptDataObject::translateIds(const OdDbIdMapping& idMap) {
    OdDbObject::translateIds(idMap);
    translate(m_kept, idMap);
}

OdDbProxyData* odDbKeptDataOf(OdDbObject* obj) {
    return const_cast<OdDbProxyData*>(odDbKeptDataOf(static_cast<const OdDbObject*>(obj)));
}

const OdDbProxyData* odDbKeptDataOf(const OdDbObject* obj) {
    if (auto p = OdDbProxyEntity::cast(obj); !p.isNull())
        return &p->proxyData();
    if (auto p = OdDbProxyObject::cast(obj); !p.isNull())
        return &p->proxyData();
    if (auto k = OdDbKeptDataEntity::cast(obj); !k.isNull())
        return &k->keptData();
    if (auto k = OdDbKeptDataObject::cast(obj); !k.isNull())
        return &k->keptData();
    return nullptr;
}

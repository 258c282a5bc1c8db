#include "kit/db/DbDatabase.h"
#include "kit/db/DbFiler.h"
#include "kit/db/DbIdMapping.h"
#include "kit/db/DbKeptData.h"
#include "kit/db/DbKeptExtents.h"
#include "kit/db/DbProxyEntity.h"
#include "kit/db/DbProxyObject.h"
#include "kit/db/ResBufItems.h"

ODRX_DEFINE_MEMBERS2(OdDbProxyEntity, OdDbEntity, L"AcDbProxyEntity", L"ACAD_PROXY_ENTITY", L"")
ODRX_DEFINE_MEMBERS2(OdDbProxyObject, OdDbObject, L"AcDbProxyObject", L"ACAD_PROXY_OBJECT", L"")

namespace {

// Whether kept groups start as a proxy record does (whose sizes depend on the release written).
bool startsProxyRecord(const OdResBufItems& items) {
    if (items.empty() || items.items.front().code != 100)
        return false;
    const std::wstring_view marker = items.string(items.items.front());
    return marker == L"AcDbProxyEntity" || marker == L"AcDbProxyObject";
}

// A proxy's kept groups as DXF of the filer's release gives them: a proxy record read from DXF of
// another generation has its sizes in that release's form.
void writeKeptGroups(OdDbDxfFiler* filer, const OdDbObject* obj, const OdDbProxyData& data) {
    if (const OdResBufItems* items = data.dxfGroups.items(); items && !startsProxyRecord(*items)) {
        items->writeDxf(filer);
        return;
    }
    OdResBufPtr groups = odDbKeptDxfGroups(obj, data, filer->dwgVersion());
    if (OdResBufPtr sized = odDbProxyRecordGroupsFor(groups.get(), filer->dwgVersion()))
        groups = sized;
    odDbWriteDxfGroups(filer, groups.get());
}

}  // namespace

OdResBufPtr odDbReadDxfItem(OdDbDxfFiler* filer, int code) {
    OdResBufPtr rb = OdResBuf::newRb(code);
    switch (OdDxfCode::_getType(code)) {
        case OdDxfCode::Double:
        case OdDxfCode::Angle:
        case OdDxfCode::Point:
            rb->setDouble(filer->rdDouble());
            break;
        case OdDxfCode::Bool:
        case OdDxfCode::Integer8:
        case OdDxfCode::Integer16:
        case OdDxfCode::Integer32:
        case OdDxfCode::Integer64:
            rb->setValue(filer->rdInt64());
            break;
        case OdDxfCode::BinaryChunk:
            rb->setValue(filer->rdBinaryChunk());
            break;
        case OdDxfCode::SoftPointerId:
        case OdDxfCode::HardPointerId:
        case OdDxfCode::SoftOwnershipId:
        case OdDxfCode::HardOwnershipId:
            rb->setObjectId(filer->rdObjectId());
            break;
        default:
            rb->setString(filer->rdString());
            break;
    }
    return rb;
}

OdResBufPtr odDbReadDxfGroups(OdDbDxfFiler* filer, OdResBufPtr head) {
    // The chain holds every item, so a plain pointer to its last one is enough to append the next.
    OdResBuf* tail = head ? head->last().get() : nullptr;
    for (int code = filer->nextItem(); code > 0; code = filer->nextItem()) {
        OdResBufPtr item = odDbReadDxfItem(filer, code);
        if (tail)
            tail = odResBufLink(tail, std::move(item));
        else
            tail = (head = std::move(item)).get();
    }
    filer->pushBackItem();
    return head;
}

void odDbWriteDxfGroups(OdDbDxfFiler* filer, const OdResBuf* groups) {
    for (const OdResBuf* p = groups; p; p = p->next().get()) {
        int c = p->restype();
        switch (OdDxfCode::_getType(c)) {
            case OdDxfCode::Double:
            case OdDxfCode::Angle:
            case OdDxfCode::Point:
                // A point read from DWG is one item; DXF wants its coordinates as three groups.
                if (p->holdsPoint())
                    filer->wrPoint3d(c, p->getPoint3d());
                else
                    filer->wrDouble(c, p->getDouble());
                break;
            case OdDxfCode::Bool:
                filer->wrBool(c, p->getBool());
                break;
            case OdDxfCode::Integer8:
                filer->wrInt8(c, p->getInt8());
                break;
            case OdDxfCode::Integer16:
                filer->wrInt16(c, p->getInt16());
                break;
            case OdDxfCode::Integer32:
                filer->wrInt32(c, p->getInt32());
                break;
            case OdDxfCode::Integer64:
                filer->wrInt64(c, p->getInt64());
                break;
            case OdDxfCode::BinaryChunk:
                filer->wrBinaryChunk(c, p->getBinaryChunk());
                break;
            case OdDxfCode::SoftPointerId:
            case OdDxfCode::HardPointerId:
            case OdDxfCode::SoftOwnershipId:
            case OdDxfCode::HardOwnershipId:
                filer->wrObjectId(c, p->getObjectId());
                break;
            default:
                filer->wrString(c, p->getString());
                break;
        }
    }
}

// Entity: the AcDbEntity groups are modelled; everything after them is kept.

void odDbAppendGraphicsChunk(OdDbProxyData& data, OdDbDxfFiler* filer) {
    OdBinaryData chunk = filer->rdBinaryChunk();
    // A stream far larger than any drawing needs is damage: the rest of it is left out.
    if (data.graphics.size() + chunk.size() <= (std::size_t(64) << 20))
        data.graphics.insert(data.graphics.end(), chunk.begin(), chunk.end());
}

OdResult OdDbProxyEntity::dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) {
    const bool entityPart = subclass.isEmpty() || subclass == L"AcDbEntity";
    if (entityPart && code == 310) {
        odDbAppendGraphicsChunk(m_data, filer);
        return eOk;
    }
    if (entityPart && code != 100 && dxfInEntityGroup(filer, code))
        return eOk;
    if (code == 100 && filer->rdString() == L"AcDbEntity")
        return eOk;
    m_data.dxfGroups.append(odDbReadDxfItem(filer, code).get());
    return eOk;
}

void OdDbProxyEntity::dxfOutFields(OdDbDxfFiler* filer) const {
    dxfOutObjectHeader(filer);
    dxfOutEntityGroups(filer);
    // Graphics read with a proxy record stay in its kept groups, and the record made of DWG data carries
    // them itself; only those read from the common part go there again.
    const bool record = odDbKeptGoesAsDxfProxy(this);
    if (!record)
        odDbWriteDxfGraphics(filer, m_data);
    if (record)
        odDbWriteDxfProxyRecord(filer, m_data, true);
    else
        writeKeptGroups(filer, this, m_data);
}

void OdDbProxyEntity::copyFrom(const OdRxObject* source) {
    OdDbEntity::copyFrom(source);
    m_data = static_cast<const OdDbProxyEntity*>(source)->m_data;
    m_data.dxfGroups.unshare();
}

OdResult OdDbProxyEntity::getGeomExtents(OdGeExtents3d& extents) const {
    return odDbKeptShapeExtents(this, m_data, extents);
}

// Object: everything after the common groups is kept.

OdResult OdDbProxyObject::dxfInGroup(OdDbDxfFiler* filer, int code, const OdString&) {
    m_data.dxfGroups.append(odDbReadDxfItem(filer, code).get());
    return eOk;
}

void OdDbProxyObject::dxfOutFields(OdDbDxfFiler* filer) const {
    dxfOutObjectHeader(filer);
    if (odDbKeptGoesAsDxfProxy(this))
        odDbWriteDxfProxyRecord(filer, m_data, false);
    else
        writeKeptGroups(filer, this, m_data);
}

void OdDbProxyObject::copyFrom(const OdRxObject* source) {
    OdDbObject::copyFrom(source);
    m_data = static_cast<const OdDbProxyObject*>(source)->m_data;
    m_data.dxfGroups.unshare();
}

void OdDbProxyObject::translateIds(const OdDbIdMapping& idMap) {
    OdDbObject::translateIds(idMap);
    m_data.dxfGroups.translateIds(idMap, OdDbKeptGroups::EUnmapped::kKeep);
    for (auto& id : m_data.dwgHandles) {
        idMap.translate(id);
    }
}

#include "kit/io/dwgw/DwgObjectWriter.h"

#include "kit/db/CmColor.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbEntity.h"
#include "kit/db/DbKeptData.h"
#include "kit/db/DbProxyEntity.h"
#include "kit/db/DbProxyObject.h"
#include "kit/db/DbSymbolTableRecord.h"
#include "kit/io/dwg/DwgChecksum.h"
#include "kit/io/dwg/DwgObjectRecord.h"
#include "kit/io/dwg/db/DwgInFiler.h"
#include "kit/io/dwgw/DwgOutFiler.h"

namespace kit::dwg {

namespace {

// Handle codes of the common references.
constexpr uint8_t kSoftOwner = 4;
constexpr uint8_t kHardOwner = 3;
constexpr uint8_t kHardPointer = 5;

uint64_t handleOf(const OdDbObjectId& id) {
    return id.isNull() ? 0 : static_cast<uint64_t>(id.getHandle());
}

const OdDbProxyData* keptDataOf(const OdDbObject* obj) {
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

bool isTableRecordType(uint16_t type) {
    switch (type) {
        case DwgType::kLayer:
        case DwgType::kStyle:
        case DwgType::kLtype:
        case DwgType::kView:
        case DwgType::kUcs:
        case DwgType::kVport:
        case DwgType::kAppid:
        case DwgType::kDimstyle:
        case DwgType::kVxTableRecord:
            return true;
        default:
            return false;
    }
}

}  // namespace

uint8_t dwgLineweightIndex(int lineweight) {
    static constexpr int kValues[24] = {0,  5,  9,  13, 15, 18,  20,  25,  30,  35,  40,  50,
                                        53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};
    if (lineweight == -1)
        return 29;
    if (lineweight == -2)
        return 30;
    for (uint8_t i = 0; i < 24; ++i)
        if (kValues[i] == lineweight)
            return i;
    return 31;
}

bool DwgObjectWriter::write(const OdDbObject* obj, uint16_t type, std::vector<uint8_t>& out,
                            std::string& error, const DwgEntityLinks* links) const {
    if (m_version != DwgVersion::R2000) {
        error = "only R2000 object records are written";
        return false;
    }
    OdDbDatabase* db = obj->database();
    DwgBitWriter data(m_version), handles(m_version);
    data.setCodePage(m_codePage);
    handles.setCodePage(m_codePage);

    const OdDbProxyData* kept = keptDataOf(obj);
    if (kept && kept->dwgVersion != OdDb::vAC15) {
        error = "data kept from another release cannot be written as R2000";
        return false;
    }
    const OdDbEntity* ent = OdDbEntity::cast(obj).get();
    const uint64_t own = handleOf(obj->objectId());

    data.writeBS(type);
    const size_t sizePos = data.position();
    data.writeRL(0);  // data size in bits, patched below
    data.writeH(0, own);
    // Extended data is not carried yet: an empty list.
    data.writeBS(0);

    const OdDbObjectIdArray& reactors = obj->getPersistentReactors();
    if (ent) {
        data.writeB(false);  // no preview graphics
        // Entities owned by the model or paper space block leave their owner implicit.
        uint8_t mode = 0;
        if (db && obj->ownerId() == db->getModelSpaceId())
            mode = 2;
        else if (db && obj->ownerId() == db->getPaperSpaceId())
            mode = 1;
        data.writeBB(mode);
        data.writeBL(static_cast<uint32_t>(reactors.size()));
        data.writeB(links == nullptr);
        DwgColor color = dwgFromCmColor(ent->color());
        data.writeENC(color);
        data.writeBD(ent->linetypeScale());
        uint8_t ltFlags = 3;
        OdDbObjectId lt = ent->linetypeId();
        if (db && (lt.isNull() || lt == db->getLinetypeByLayerId()))
            ltFlags = 0;
        else if (db && lt == db->getLinetypeByBlockId())
            ltFlags = 1;
        else if (db && lt == db->getLinetypeContinuousId())
            ltFlags = 2;
        data.writeBB(ltFlags);
        data.writeBB(0);  // plot style BYLAYER
        data.writeBS(ent->visibility() == OdDb::kInvisible ? 1 : 0);
        data.writeRC(dwgLineweightIndex(static_cast<int>(ent->lineWeight())));

        if (mode == 0)
            handles.writeH(kSoftOwner, handleOf(obj->ownerId()));
        for (const OdDbObjectId& r : reactors)
            handles.writeH(kSoftOwner, handleOf(r));
        handles.writeH(kHardOwner, handleOf(obj->extensionDictionary()));
        if (links) {
            handles.writeH(kSoftOwner, links->prev);
            handles.writeH(kSoftOwner, links->next);
        }
        handles.writeH(kHardPointer, handleOf(ent->layerId()));
        if (ltFlags == 3)
            handles.writeH(kHardPointer, handleOf(lt));
    } else {
        data.writeBL(static_cast<uint32_t>(reactors.size()));
        handles.writeH(kSoftOwner, handleOf(obj->ownerId()));
        for (const OdDbObjectId& r : reactors)
            handles.writeH(kSoftOwner, handleOf(r));
        handles.writeH(kHardOwner, handleOf(obj->extensionDictionary()));
    }

    if (kept) {
        data.appendBits(std::vector<uint8_t>(kept->dwgData.begin(), kept->dwgData.end()),
                        static_cast<size_t>(kept->dwgDataBits));
        for (size_t i = 0; i < kept->dwgHandles.size(); ++i) {
            int code = i < kept->dwgHandleCodes.size() ? kept->dwgHandleCodes[i] : kHardPointer;
            // Relative codes were resolved when read; they go back as the plain soft/hard pointers.
            if (code > 5)
                code = kHardPointer;
            handles.writeH(static_cast<uint8_t>(code), handleOf(kept->dwgHandles[i]));
        }
    } else {
        if (type == DwgType::kBlockHeader ||
            (type >= DwgType::kBlockControl && type <= DwgType::kVxControl && !isTableRecordType(type))) {
            error = "block records and table controls are written by the file writer";
            return false;
        }
        if (isTableRecordType(type)) {
            // The name and the flags lead every table record.
            const int flags = int(obj->fieldInt(OdDbSymbolTableRecord::kFlags));
            data.writeT(std::wstring(obj->fieldString(OdDbSymbolTableRecord::kName).c_str()));
            data.writeB((flags & 64) != 0);
            data.writeBS((flags & 32) ? 1 : 0);
            data.writeB((flags & 16) != 0);
            handles.writeH(kHardPointer, 0);  // no xref block
        }
        if (type == DwgType::kBlock) {
            // The begin marker repeats its block's name.
            std::wstring name;
            if (OdDbObjectPtr owner = obj->ownerId().openObject(); !owner.isNull()) {
                if (auto rec = OdDbSymbolTableRecord::cast(owner.get()); !rec.isNull())
                    name = rec->getName().c_str();
            }
            data.writeT(name);
        }
        if (type == DwgType::kAppid)
            data.writeRC(0);
        DwgOutFiler filer(data, handles, db, OdDb::vAC15);
        obj->dwgOutFields(&filer);
        if (auto wd = OdDbDictionaryWithDefault::cast(obj); !wd.isNull())
            handles.writeH(kHardPointer, handleOf(wd->defaultId()));
        if (filer.isError()) {
            error = "the object's class reads where it should write";
            return false;
        }
    }

    // The data size counts the bits from the type on up to the handle stream.
    const size_t dataBits = data.position();
    data.patchRL(sizePos, static_cast<uint32_t>(dataBits));
    data.appendBits(handles.bytes(), handles.position());
    data.alignByte();
    std::vector<uint8_t> body = data.take();
    body.resize(data.position() / 8);

    DwgBitWriter record(m_version);
    record.writeMS(static_cast<uint32_t>(body.size()));
    record.writeBytes(body.data(), body.size());
    std::vector<uint8_t> bytes = record.take();
    uint16_t crc = dwgCrc16(bytes.data(), bytes.size());
    bytes.push_back(static_cast<uint8_t>(crc));
    bytes.push_back(static_cast<uint8_t>(crc >> 8));
    out.insert(out.end(), bytes.begin(), bytes.end());
    return true;
}

}  // namespace kit::dwg

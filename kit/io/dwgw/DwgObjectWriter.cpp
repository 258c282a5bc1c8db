#include "kit/io/dwgw/DwgObjectWriter.h"

#include <algorithm>

#include "kit/db/CmColor.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbEntity.h"
#include "kit/db/DbKeptData.h"
#include "kit/db/DbProxyEntity.h"
#include "kit/db/DbProxyObject.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbSymbolTableRecord.h"
#include "kit/db/ResBuf.h"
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

bool isControlType(uint16_t type) {
    return type >= DwgType::kBlockControl && type <= DwgType::kVxControl && (type & 1) == 0;
}

// A table control: its records, where the block and linetype controls name their two standing
// records (the layout blocks, ByBlock and ByLayer) apart, after the others.
void writeControl(const OdDbObject* obj, uint16_t type, DwgBitWriter& data, DwgBitWriter& handles) {
    std::vector<uint64_t> entries, standing;
    OdDbDatabase* db = obj->database();
    if (auto table = OdDbSymbolTable::cast(obj); !table.isNull()) {
        for (const OdDbObjectId& id : table->recordIds()) {
            if (id.isNull() || id.isErased())
                continue;
            entries.push_back(handleOf(id));
        }
    }
    auto takeOut = [&](const OdDbObjectId& id) {
        uint64_t h = handleOf(id);
        auto it = std::find(entries.begin(), entries.end(), h);
        if (it != entries.end())
            entries.erase(it);
        standing.push_back(h);
    };
    if (db && type == DwgType::kBlockControl) {
        takeOut(db->getModelSpaceId());
        takeOut(db->getPaperSpaceId());
    } else if (db && type == DwgType::kLtypeControl) {
        takeOut(db->getLinetypeByBlockId());
        takeOut(db->getLinetypeByLayerId());
    }
    data.writeBL(static_cast<uint32_t>(entries.size()));
    if (type == DwgType::kDimstyleControl)
        data.writeRC(0);
    for (uint64_t h : entries)
        handles.writeH(2, h);
    for (uint64_t h : standing)
        handles.writeH(kHardOwner, h);
}

std::wstring stringRow(const OdDbObject* obj, const char* name) {
    int row = obj->findField(name);
    return row >= 0 ? std::wstring(obj->fieldString(unsigned(row)).c_str()) : std::wstring();
}

// A block record after its name: flags, origin, path, description, preview, then its begin and end
// markers, its first and last entity and its layout.
void writeBlockHeader(const OdDbObject* obj, DwgBitWriter& data, DwgBitWriter& handles) {
    const int flags = int(obj->fieldInt(OdDbSymbolTableRecord::kFlags));
    const bool xref = (flags & 4) != 0, overlay = (flags & 8) != 0;
    data.writeB((flags & 1) != 0);
    data.writeB((flags & 2) != 0);
    data.writeB(xref);
    data.writeB(overlay);
    data.writeB((flags & 32) != 0);
    const int originRow = obj->findField("origin");
    OdGePoint3d origin = originRow >= 0 ? obj->fieldPoint(unsigned(originRow)) : OdGePoint3d();
    data.write3BD({origin.x, origin.y, origin.z});
    data.writeT(stringRow(obj, "pathName"));
    data.writeRC(0);  // no insert references listed
    data.writeT(stringRow(obj, "description"));
    auto btr = OdDbBlockTableRecord::cast(obj);
    const OdBinaryData empty;
    const OdBinaryData& preview = btr.isNull() ? empty : btr->previewIcon();
    data.writeBL(static_cast<uint32_t>(preview.size()));
    if (!preview.empty())
        data.writeBytes(preview.data(), preview.size());

    handles.writeH(kHardOwner, btr.isNull() ? 0 : handleOf(btr->blockBeginId()));
    if (!xref && !overlay) {
        uint64_t first = 0, last = 0;
        if (!btr.isNull()) {
            for (const OdDbObjectId& id : btr->entityIds()) {
                if (id.isNull() || id.isErased())
                    continue;
                if (!first)
                    first = handleOf(id);
                last = handleOf(id);
            }
        }
        handles.writeH(kSoftOwner, first);
        handles.writeH(kSoftOwner, last);
    }
    handles.writeH(kHardOwner, btr.isNull() ? 0 : handleOf(btr->blockEndId()));
    const int layoutRow = obj->findField("layout");
    handles.writeH(kHardPointer, layoutRow >= 0 ? handleOf(obj->fieldId(unsigned(layoutRow))) : 0);
}

// The items of one application's extended data (after its 1001 item) in the file's byte form.
std::vector<uint8_t> encodeEed(OdDbDatabase* db, const OdResBuf* item, int codePage) {
    DwgBitWriter w(DwgVersion::R2000);
    auto bigEndian8 = [&w](uint64_t v) {
        for (int i = 7; i >= 0; --i)
            w.writeRC(static_cast<uint8_t>(v >> (8 * i)));
    };
    for (; item; item = item->next().get()) {
        const int code = item->restype();
        if (code < 1000 || code > 1071)
            continue;
        switch (code) {
            case 1000: {
                std::string bytes = dwgEncodeText(std::wstring(item->getString().c_str()), codePage);
                if (bytes.size() > 255)
                    bytes.resize(255);
                w.writeRC(0);
                w.writeRC(static_cast<uint8_t>(bytes.size()));
                w.writeRC(static_cast<uint8_t>(codePage >> 8));
                w.writeRC(static_cast<uint8_t>(codePage));
                w.writeBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
                break;
            }
            case 1002:
                w.writeRC(2);
                w.writeRC(item->getString() == OdString(L"}") ? 1 : 0);
                break;
            case 1003: {
                // DXF gives the layer by name, DWG by handle.
                uint64_t h = 0;
                if (!item->getString().isEmpty() && db) {
                    if (auto layers = OdDbSymbolTable::cast(db->getLayerTableId().openObject().get());
                        !layers.isNull())
                        h = handleOf(layers->getAt(item->getString()));
                } else {
                    h = static_cast<uint64_t>(item->getHandle());
                }
                w.writeRC(3);
                bigEndian8(h);
                break;
            }
            case 1004: {
                const OdBinaryData& b = item->getBinaryChunk();
                size_t n = std::min<size_t>(b.size(), 255);
                w.writeRC(4);
                w.writeRC(static_cast<uint8_t>(n));
                if (n)
                    w.writeBytes(b.data(), n);
                break;
            }
            case 1005:
                w.writeRC(5);
                bigEndian8(static_cast<uint64_t>(item->getHandle()));
                break;
            case 1010:
            case 1011:
            case 1012:
            case 1013: {
                OdGePoint3d p = item->getPoint3d();
                // A chain may hold the y and z of a point as items of their own (code + 10, + 20).
                if (OdResBufPtr y = item->next(); !y.isNull() && y->restype() == code + 10) {
                    p.y = y->getDouble();
                    item = y.get();
                    if (OdResBufPtr z = item->next(); !z.isNull() && z->restype() == code + 20) {
                        p.z = z->getDouble();
                        item = z.get();
                    }
                }
                w.writeRC(static_cast<uint8_t>(code - 1000));
                w.write3RD({p.x, p.y, p.z});
                break;
            }
            case 1040:
            case 1041:
            case 1042:
                w.writeRC(static_cast<uint8_t>(code - 1000));
                w.writeRD(item->getDouble());
                break;
            case 1070:
                w.writeRC(70);
                w.writeRS(static_cast<uint16_t>(item->getInt16()));
                break;
            case 1071:
                w.writeRC(71);
                w.writeRL(static_cast<uint32_t>(item->getInt32()));
                break;
            default:
                break;
        }
    }
    return w.take();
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
    // A placeholder read from DXF has no data of its own to keep.
    if (kept && kept->dwgVersion == OdDb::kDHL_Unknown && kept->dwgDataBits == 0 &&
        obj->isA()->name() == OdString(L"AcDbPlaceHolder"))
        kept = nullptr;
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
    // Extended data: per application its registration's handle and the items.
    if (db) {
        auto regapps = OdDbSymbolTable::cast(db->getRegAppTableId().openObject().get());
        for (const OdResBufPtr& chain : obj->xDataChains()) {
            if (chain.isNull() || regapps.isNull())
                continue;
            const uint64_t app = handleOf(regapps->getAt(chain->getString()));
            std::vector<uint8_t> items = encodeEed(db, chain->next().get(), m_codePage);
            if (!app || items.empty() || items.size() > 0x7FFF)
                continue;
            data.writeBS(static_cast<uint16_t>(items.size()));
            data.writeH(5, app);
            data.writeBytes(items.data(), items.size());
        }
    }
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
    } else if (isControlType(type)) {
        writeControl(obj, type, data, handles);
    } else {
        if (isTableRecordType(type) || type == DwgType::kBlockHeader) {
            // The name and the flags lead every table record.
            const int flags = int(obj->fieldInt(OdDbSymbolTableRecord::kFlags));
            data.writeT(std::wstring(obj->fieldString(OdDbSymbolTableRecord::kName).c_str()));
            data.writeB((flags & 64) != 0);
            data.writeBS((flags & 32) ? 1 : 0);
            data.writeB((flags & 16) != 0);
            handles.writeH(kHardPointer, 0);  // no xref block
        }
        if (type == DwgType::kBlockHeader) {
            writeBlockHeader(obj, data, handles);
        } else {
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

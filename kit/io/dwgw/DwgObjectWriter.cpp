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
#include "kit/io/dwgw/DwgDxfFormProxy.h"
#include "kit/io/dwgw/DwgKeptObjectWriter.h"
#include "kit/io/dwgw/DwgModelerData.h"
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

// A table control: its records, where the block and linetype controls name their two standing
// records (the layout blocks, ByBlock and ByLayer) apart, after the others.
void writeControl(const OdDbObject* obj, uint16_t type, DwgVersion version, DwgBitWriter& data,
                  DwgBitWriter& handles) {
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
    if (type == DwgType::kDimstyleControl && version >= DwgVersion::R2000)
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

// A block record after its name: flags, (2004 on) the count of its entities, origin, path,
// description, preview, (2007 on) units and insertion options, then its begin and end markers, its
// entities (first and last before 2004, all of them from 2004 on) and its layout.
void writeBlockHeader(const OdDbObject* obj, DwgVersion version, const DwgBlockMarkers* markers,
                      DwgBitWriter& data, DwgBitWriter& handles) {
    const int flags = int(obj->fieldInt(OdDbSymbolTableRecord::kFlags));
    const bool xref = (flags & 4) != 0, overlay = (flags & 8) != 0;
    auto btr = OdDbBlockTableRecord::cast(obj);
    std::vector<uint64_t> owned;
    if (!btr.isNull()) {
        for (const OdDbObjectId& id : btr->entityIds())
            if (!id.isNull() && !id.isErased())
                owned.push_back(handleOf(id));
    }
    data.writeB((flags & 1) != 0);
    data.writeB((flags & 2) != 0);
    data.writeB(xref);
    data.writeB(overlay);
    if (version >= DwgVersion::R2000)
        data.writeB((flags & 32) != 0);
    const bool listsEntities = !xref && !overlay;
    if (version >= DwgVersion::R2004 && listsEntities)
        data.writeBL(static_cast<uint32_t>(owned.size()));
    const int originRow = obj->findField("origin");
    OdGePoint3d origin = originRow >= 0 ? obj->fieldPoint(unsigned(originRow)) : OdGePoint3d();
    data.write3BD({origin.x, origin.y, origin.z});
    data.writeT(stringRow(obj, "pathName"));
    // Insert lists, descriptions and previews came with 2000.
    if (version >= DwgVersion::R2000) {
        data.writeRC(0);  // no insert references listed
        data.writeT(stringRow(obj, "description"));
        const OdBinaryData empty;
        const OdBinaryData& preview = btr.isNull() ? empty : btr->previewIcon();
        data.writeBL(static_cast<uint32_t>(preview.size()));
        if (!preview.empty())
            data.writeBytes(preview.data(), preview.size());
    }
    if (version >= DwgVersion::R2007) {
        auto intRow = [obj](const char* name, int64_t def) {
            const int row = obj->findField(name);
            return row >= 0 ? obj->fieldInt(unsigned(row)) : def;
        };
        data.writeBS(static_cast<uint16_t>(intRow("insertUnits", 0)));
        data.writeB(intRow("explodable", 1) != 0);
        data.writeRC(static_cast<uint8_t>(intRow("blockScaling", 0)));
    }

    auto live = [](const OdDbObjectId& id) { return id.isNull() || id.isErased() ? 0 : handleOf(id); };
    uint64_t begin = btr.isNull() ? 0 : live(btr->blockBeginId());
    uint64_t end = btr.isNull() ? 0 : live(btr->blockEndId());
    if (markers) {
        begin = begin ? begin : markers->begin;
        end = end ? end : markers->end;
    }
    handles.writeH(kHardOwner, begin);
    if (listsEntities && version <= DwgVersion::R2000) {
        handles.writeH(kSoftOwner, owned.empty() ? 0 : owned.front());
        handles.writeH(kSoftOwner, owned.empty() ? 0 : owned.back());
    }
    if (listsEntities && version >= DwgVersion::R2004) {
        for (uint64_t h : owned)
            handles.writeH(kHardOwner, h);
    }
    handles.writeH(kHardOwner, end);
    if (version >= DwgVersion::R2000) {
        const int layoutRow = obj->findField("layout");
        handles.writeH(kHardPointer, layoutRow >= 0 ? handleOf(obj->fieldId(unsigned(layoutRow))) : 0);
    }
}

// The items of one application's extended data (after its 1001 item) in the file's byte form.
// `cut` reports an item longer than the release can hold (it is shortened; the caller must not save).
std::vector<uint8_t> encodeEed(OdDbDatabase* db, const OdResBuf* item, int codePage, DwgVersion version,
                               bool& cut) {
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
                if (version >= DwgVersion::R2007) {
                    // UTF-16 from 2007 on: the count of units, then the units.
                    std::u16string units;
                    for (wchar_t ch : std::wstring(item->getString().c_str())) {
                        uint32_t c = static_cast<uint32_t>(ch);
                        if (c >= 0x10000) {
                            c -= 0x10000;
                            units.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
                            units.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
                        } else {
                            units.push_back(static_cast<char16_t>(c));
                        }
                    }
                    if (units.size() > 0x7FFF) {
                        units.resize(0x7FFF);
                        cut = true;
                    }
                    w.writeRC(0);
                    w.writeRS(static_cast<uint16_t>(units.size()));
                    for (char16_t u : units)
                        w.writeRS(static_cast<uint16_t>(u));
                    break;
                }
                std::string bytes = dwgEncodeText(std::wstring(item->getString().c_str()), codePage);
                if (bytes.size() > 255) {
                    bytes.resize(255);
                    cut = true;
                }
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
                cut = cut || b.size() > 255;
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

DwgObjectWriter::Standing DwgObjectWriter::standingOf(OdDbDatabase* db) {
    Standing s;
    s.db = db;
    if (db) {
        s.modelSpace = db->getModelSpaceId();
        s.paperSpace = db->getPaperSpaceId();
        s.byLayer = db->getLinetypeByLayerId();
        s.byBlock = db->getLinetypeByBlockId();
        s.continuous = db->getLinetypeContinuousId();
    }
    return s;
}

void DwgObjectWriter::setDatabase(OdDbDatabase* db) {
    m_standing = standingOf(db);
}

bool DwgObjectWriter::write(const OdDbObject* obj, uint16_t type, std::vector<uint8_t>& out,
                            std::string& error, const DwgEntityLinks* links, uint32_t proxyClassId) const {
    return writeAs(obj, handleOf(obj->objectId()), obj->ownerId(), obj->database(), type, out, error, links,
                   proxyClassId);
}

bool DwgObjectWriter::writeThroughDxfForm(const OdDbObject* obj, uint16_t type, std::vector<uint8_t>& out,
                                          std::string& error, const DwgEntityLinks* links,
                                          uint32_t proxyClassId) const {
    const OdDbObjectPtr standIn = dwgDxfFormStandIn(obj, dwgDbVersion(m_version));
    return writeAs(standIn.get(), handleOf(obj->objectId()), obj->ownerId(), obj->database(), type, out,
                   error, links, proxyClassId);
}

bool DwgObjectWriter::writeBlockMarker(const OdDbObject* block, uint64_t handle, bool begin,
                                       std::vector<uint8_t>& out, std::string& error) const {
    OdDbDatabase* db = block->database();
    if (!db) {
        error = "the block record is not in a drawing";
        return false;
    }
    // A marker of its own, outside the database: the drawing is not changed by being saved.
    OdDbEntityPtr marker = begin ? OdDbEntityPtr(OdDbBlockBegin::createObject().get())
                                 : OdDbEntityPtr(OdDbBlockEnd::createObject().get());
    marker->setLayer(db->getLayerZeroId());
    return writeAs(marker.get(), handle, block->objectId(), db, begin ? DwgType::kBlock : DwgType::kEndblk,
                   out, error, nullptr);
}

bool DwgObjectWriter::writeEmptyVxControl(OdDbDatabase* db, uint64_t handle, std::vector<uint8_t>& out,
                                          std::string& error) const {
    // A control of its own, outside the database, in the form one read from a file is kept in: its
    // data are the count of records alone.
    OdDbProxyObjectPtr control = OdDbProxyObject::createObject();
    OdDbProxyData& kept = control->proxyData();
    kept.originalDxfName = L"VX_CONTROL";
    kept.dwgClassNumber = DwgType::kVxControl;
    kept.dwgVersion = dwgDbVersion(m_version);
    DwgBitWriter data(m_version);
    data.writeBS(0);
    kept.dwgDataBits = data.position();
    const auto bytes = static_cast<std::ptrdiff_t>((data.position() + 7) / 8);
    kept.dwgData.assign(data.bytes().begin(), data.bytes().begin() + bytes);
    return writeAs(control.get(), handle, OdDbObjectId(), db, DwgType::kVxControl, out, error, nullptr);
}

bool DwgObjectWriter::writeAs(const OdDbObject* obj, uint64_t own, const OdDbObjectId& ownerId,
                              OdDbDatabase* db, uint16_t type, std::vector<uint8_t>& out, std::string& error,
                              const DwgEntityLinks* links, uint32_t proxyClassId) const {
    const DwgVersion v = m_version;
    if (v < DwgVersion::R13) {
        error = "releases before R13 are not written";
        return false;
    }
    DwgBitWriter data(v), strings(v), handles(v);
    data.setCodePage(m_codePage);
    handles.setCodePage(m_codePage);
    const bool streams = v >= DwgVersion::R2007;
    if (streams)
        data.setStringStream(&strings);

    const OdDbProxyData* kept = odDbKeptDataOf(obj);
    // A placeholder has no data of its own, in any release and in DXF.
    if (kept && kept->dwgDataBits == 0 && kept->dwgStringBits == 0 && kept->dwgHandles.empty() &&
        obj->isA()->name() == OdString(L"AcDbPlaceHolder"))
        kept = nullptr;
    // Data kept from another release (or only as DXF) is rewritten field by field where its
    // class's layout is known; other data only goes back into the release it came from.
    std::vector<DwgKeptValue> convertedFields;
    const bool asProxy = kept && proxyClassId != 0;
    const bool modelerRecord = !asProxy && kept && dwgMakesModelerRecord(obj, *kept, v);
    const bool convert = !asProxy && !modelerRecord && kept && kept->dwgVersion != dwgDbVersion(v) &&
                         !dwgKeptDataFitsEveryRelease(obj, *kept) && !dwgKeptVxGoesInto(obj, v);
    if (convert && !dwgKeptClassIsConvertible(obj)) {
        error = std::string("data kept from another release cannot be written as ") + dwgVersionTag(v);
        return false;
    }
    if (convert && !dwgDecodeKeptFields(obj, *kept, convertedFields)) {
        error = "the kept data of the object does not decode";
        return false;
    }
    const OdDbEntity* ent = OdDbEntity::cast(obj).get();

    data.writeOT(type);
    // The data size in bits, patched below: from 2000 on it leads the record; R14 keeps it after the
    // extended data (and an entity's graphics).
    const bool sizeLeads = v >= DwgVersion::R2000 && v <= DwgVersion::R2007;
    size_t sizePos = data.position();
    if (sizeLeads)
        data.writeRL(0);
    data.writeH(0, own);
    // Extended data: per application its registration's handle and the items.
    if (db && !obj->xDataChains().empty()) {
        auto regapps = OdDbSymbolTable::cast(db->getRegAppTableId().openObject().get());
        for (const OdResBufPtr& chain : obj->xDataChains()) {
            if (chain.isNull() || regapps.isNull())
                continue;
            const uint64_t app = handleOf(regapps->getAt(chain->getString()));
            bool cut = false;
            std::vector<uint8_t> items = encodeEed(db, chain->next().get(), m_codePage, v, cut);
            if (items.empty())
                continue;
            // A file names the application by its registration; data of an unregistered one, or more
            // than a block can count, has no place in it and is not dropped quietly.
            if (!app) {
                error = "extended data of the unregistered application " + chain->getString().toUtf8();
                return false;
            }
            if (cut || items.size() > 0x7FFF) {
                error =
                    "extended data of " + chain->getString().toUtf8() + " is larger than a DWG file can hold";
                return false;
            }
            data.writeBS(static_cast<uint16_t>(items.size()));
            data.writeH(5, app);
            data.writeBytes(items.data(), items.size());
        }
    }
    data.writeBS(0);

    // Reactors and an extension dictionary that were erased are not written: nothing would answer them.
    std::vector<OdDbObjectId> reactors;
    for (const OdDbObjectId& r : obj->getPersistentReactors())
        if (!r.isNull() && !r.isErased())
            reactors.push_back(r);
    const OdDbObjectId xdicId = obj->extensionDictionary();
    // From 2004 on a missing extension dictionary is a flag, not a null reference.
    const uint64_t xdic = xdicId.isNull() || xdicId.isErased() ? 0 : handleOf(xdicId);
    const bool xdicMissing = v >= DwgVersion::R2004 && xdic == 0;
    const bool r14 = v <= DwgVersion::R14;
    if (ent) {
        const Standing standing = db == m_standing.db ? m_standing : standingOf(db);
        // The graphics a file carried for an entity of another application go back with it: for readers
        // without that application they are all there is to draw.
        const OdDbProxyData* kept = odDbKeptDataOf(obj);
        const OdBinaryData graphics = kept ? odDbEntityGraphics(*kept) : OdBinaryData();
        const bool withGraphics = !graphics.empty() && graphics.size() < 0xFFFFFFFFu;
        data.writeB(withGraphics);
        if (withGraphics) {
            if (v >= DwgVersion::R2010)
                data.writeBLL(graphics.size());
            else
                data.writeRL(static_cast<uint32_t>(graphics.size()));
            data.writeBytes(graphics.data(), graphics.size());
        }
        if (r14) {
            sizePos = data.position();
            data.writeRL(0);
        }
        // Entities owned by the model or paper space block leave their owner implicit.
        uint8_t mode = 0;
        if (db && ownerId == standing.modelSpace)
            mode = 2;
        else if (db && ownerId == standing.paperSpace)
            mode = 1;
        data.writeBB(mode);
        data.writeBL(static_cast<uint32_t>(reactors.size()));
        // R14 knows only "by layer" or a linetype reference.
        OdDbObjectId lt = ent->linetypeId();
        const bool ltByLayer = db && (lt.isNull() || lt == standing.byLayer);
        if (r14)
            data.writeB(ltByLayer);
        if (v >= DwgVersion::R2004)
            data.writeB(xdicMissing);
        if (v <= DwgVersion::R2000)
            data.writeB(links == nullptr);
        if (v >= DwgVersion::R2013)
            data.writeB(false);  // no binary data store
        DwgColor color = dwgFromCmColor(ent->color());
        if (const OdCmTransparency t = ent->transparency(); !t.isByLayer()) {
            color.transparency = t.serializeOut();
            color.hasTransparency = true;
        }
        data.writeENC(color);
        data.writeBD(ent->linetypeScale());
        uint8_t ltFlags = 3;
        if (ltByLayer)
            ltFlags = 0;
        else if (db && lt == standing.byBlock)
            ltFlags = 1;
        else if (db && lt == standing.continuous)
            ltFlags = 2;
        if (!r14) {
            data.writeBB(ltFlags);
            data.writeBB(0);  // plot style BYLAYER
        }
        const uint64_t material = handleOf(ent->materialId());
        if (v >= DwgVersion::R2007) {
            data.writeBB(material ? 3 : 0);
            data.writeRC(0);  // casts and receives shadows
        }
        if (v >= DwgVersion::R2010) {
            data.writeB(false);  // no full, face or edge visual style
            data.writeB(false);
            data.writeB(false);
        }
        data.writeBS(ent->visibility() == OdDb::kInvisible ? 1 : 0);
        if (!r14)
            data.writeRC(dwgLineweightIndex(static_cast<int>(ent->lineWeight())));

        if (mode == 0)
            handles.writeH(kSoftOwner, handleOf(ownerId));
        for (const OdDbObjectId& r : reactors)
            handles.writeH(kSoftOwner, handleOf(r));
        if (!xdicMissing)
            handles.writeH(kHardOwner, xdic);
        // R14 names the layer and linetype before the chain links, 2000 after them.
        if (r14) {
            handles.writeH(kHardPointer, handleOf(ent->layerId()));
            if (!ltByLayer)
                handles.writeH(kHardPointer, handleOf(lt));
        }
        if (links && v <= DwgVersion::R2000) {
            handles.writeH(kSoftOwner, links->prev);
            handles.writeH(kSoftOwner, links->next);
        }
        if (!r14) {
            handles.writeH(kHardPointer, handleOf(ent->layerId()));
            if (ltFlags == 3)
                handles.writeH(kHardPointer, handleOf(lt));
        }
        if (v >= DwgVersion::R2007 && material)
            handles.writeH(kHardPointer, material);
    } else {
        if (r14) {
            sizePos = data.position();
            data.writeRL(0);
        }
        data.writeBL(static_cast<uint32_t>(reactors.size()));
        if (v >= DwgVersion::R2004)
            data.writeB(xdicMissing);
        if (v >= DwgVersion::R2013)
            data.writeB(false);  // no binary data store
        handles.writeH(kSoftOwner, handleOf(ownerId));
        for (const OdDbObjectId& r : reactors)
            handles.writeH(kSoftOwner, handleOf(r));
        if (!xdicMissing)
            handles.writeH(kHardOwner, xdic);
    }

    if (asProxy) {
        if (!dwgWriteProxyData(obj, proxyClassId, v, data, strings, handles, error))
            return false;
    } else if (modelerRecord) {
        dwgWriteModelerRecord(obj, *kept, v, data, handles);
    } else if (convert) {
        if (!dwgWriteKeptFields(obj, convertedFields, v, data, handles, error))
            return false;
    } else if (kept) {
        data.appendBits(std::vector<uint8_t>(kept->dwgData.begin(), kept->dwgData.end()),
                        static_cast<size_t>(kept->dwgDataBits));
        if (streams && kept->dwgStringBits > 0)
            strings.appendBits(std::vector<uint8_t>(kept->dwgStrings.begin(), kept->dwgStrings.end()),
                               static_cast<size_t>(kept->dwgStringBits));
        for (size_t i = 0; i < kept->dwgHandles.size(); ++i) {
            int code = i < kept->dwgHandleCodes.size() ? kept->dwgHandleCodes[i] : kHardPointer;
            // Relative codes were resolved when read; they go back as the plain soft/hard pointers.
            if (code > 5)
                code = kHardPointer;
            handles.writeH(static_cast<uint8_t>(code), handleOf(kept->dwgHandles[i]));
        }
    } else if (isTableControlType(type)) {
        writeControl(obj, type, v, data, handles);
    } else {
        if (isTableRecordType(type)) {
            // The name and the flags lead every table record; from 2007 on only the xref index.
            const int flags = int(obj->fieldInt(OdDbSymbolTableRecord::kFlags));
            data.writeT(std::wstring(obj->fieldString(OdDbSymbolTableRecord::kName).c_str()));
            if (v <= DwgVersion::R2004)
                data.writeB((flags & 64) != 0);
            data.writeBS((flags & 32) ? 1 : 0);
            if (v <= DwgVersion::R2004)
                data.writeB((flags & 16) != 0);
            handles.writeH(kHardPointer, 0);  // no xref block
        }
        if (type == DwgType::kBlockHeader) {
            const DwgBlockMarkers* markers = nullptr;
            if (m_markers) {
                if (auto it = m_markers->find(own); it != m_markers->end())
                    markers = &it->second;
            }
            writeBlockHeader(obj, v, markers, data, handles);
        } else {
            if (type == DwgType::kBlock) {
                // The begin marker repeats its block's name.
                std::wstring name;
                if (OdDbObjectPtr owner = ownerId.openObject(); !owner.isNull()) {
                    if (auto rec = OdDbSymbolTableRecord::cast(owner.get()); !rec.isNull())
                        name = rec->getName().c_str();
                }
                data.writeT(name);
            }
            if (type == DwgType::kAppid)
                data.writeRC(0);
            DwgOutFiler filer(data, handles, db, dwgDbVersion(v));
            obj->dwgOutFields(&filer);
            if (auto wd = OdDbDictionaryWithDefault::cast(obj); !wd.isNull())
                handles.writeH(kHardPointer, handleOf(wd->defaultId()));
            if (filer.isError()) {
                error = "the object's class reads where it should write";
                return false;
            }
        }
    }

    if (data.textCut() || strings.textCut()) {
        error = "a text of the object is longer than a DWG file can hold (65534 characters)";
        return false;
    }
    // The data size counts the bits from the type on up to the handle stream.
    if (streams)
        data.appendStringStream(strings);
    const size_t dataBits = data.position();
    if (v <= DwgVersion::R2007)
        data.patchRL(sizePos, static_cast<uint32_t>(dataBits));
    data.appendBits(handles.bytes(), handles.position());
    data.alignByte();
    const std::vector<uint8_t>& body = data.bytes();
    const size_t bodySize = data.position() / 8;

    // The size (and from 2010 on the handle stream's size in bits) are whole bytes: the record goes
    // straight onto `out`, its CRC over what it added.
    DwgBitWriter sizes(v);
    sizes.writeMS(static_cast<uint32_t>(bodySize));
    if (v >= DwgVersion::R2010)
        sizes.writeUMC(bodySize * 8 - dataBits);
    const std::vector<uint8_t>& prefix = sizes.bytes();
    const size_t start = out.size();
    out.insert(out.end(), prefix.begin(), prefix.begin() + static_cast<std::ptrdiff_t>(sizes.position() / 8));
    out.insert(out.end(), body.begin(), body.begin() + static_cast<std::ptrdiff_t>(bodySize));
    uint16_t crc = dwgCrc16(out.data() + start, out.size() - start);
    out.push_back(static_cast<uint8_t>(crc));
    out.push_back(static_cast<uint8_t>(crc >> 8));
    return true;
}

}  // namespace kit::dwg

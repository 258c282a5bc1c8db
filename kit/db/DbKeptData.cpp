#include "kit/db/DbKeptData.h"

#include <array>
#include <atomic>

#include "kit/db/Db3dSolid.h"
#include "kit/db/DbBody.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbFiler.h"
#include "kit/db/DbRegion.h"
#include "kit/db/DbSurface.h"
#include "kit/db/DbIdMapping.h"
#include "kit/db/DbProxyEntity.h"
#include "kit/db/ResBufItems.h"

ODRX_NO_CONS_DEFINE_MEMBERS2(OdDbKeptDataEntity, OdDbEntity, L"AcDbKeptDataEntity")
ODRX_NO_CONS_DEFINE_MEMBERS2(OdDbKeptDataObject, OdDbObject, L"AcDbKeptDataObject")

namespace {

// Where a run of kept items ends: at the next group dxfIn handles itself (the next object's group 0, a
// subclass marker, a handle, a 102 group, extended data, and an owner before the first marker).
bool stopsRun(int code, bool afterMarker) {
    return code <= 0 || code == 100 || OdDbObject::isCommonDxfGroup(code, afterMarker);
}

// The codes of stopsRun past 0, for filers that read a run in one go.
const OdDbDxfFiler::TCodeSet& stopCodes(bool afterMarker) {
    static const auto kStops = [] {
        std::array<OdDbDxfFiler::TCodeSet, 2> sets;
        for (int marker = 0; marker < 2; ++marker) {
            for (int c = 1; c < int(sets[0].size()); ++c)
                sets[std::size_t(marker)][std::size_t(c)] = stopsRun(c, marker != 0);
        }
        return sets;
    }();
    return kStops[afterMarker ? 1 : 0];
}

// Keeps the current item, the way proxies keep theirs, and the items after it that dxfIn would hand
// over one by one, up to the end of their run.
void keepRun(OdDbProxyData& data, OdDbDxfFiler* filer, int code, bool afterMarker) {
    // A filer over the groups in memory takes the whole run into the compact form at once.
    if (OdResBufItems* items = data.dxfGroups.itemsToAppend();
        items && filer->rdItemsRun(*items, code, stopCodes(afterMarker)))
        return;
    // Read into storage the thread keeps for it, then appended whole: the object's own storage does
    // not grow item by item.
    thread_local OdResBufItems t_run;
    OdResBufItems& run = t_run;
    run.clear();
    run.readDxfItem(filer, code);
    for (;;) {
        int next = filer->nextItem();
        if (stopsRun(next, afterMarker)) {
            filer->pushBackItem();
            break;
        }
        run.readDxfItem(filer, next);
    }
    // Into the compact form, unless a chain holds the groups already.
    if (OdResBufItems* items = data.dxfGroups.itemsToAppend())
        items->append(run);
    else
        data.dxfGroups.append(run.chain().get());
    // The room a rare run of a great many items took is not kept for the rest of the thread.
    constexpr std::size_t kRoomKept = 1 << 16;
    if (run.items.capacity() > kRoomKept || run.texts.capacity() > kRoomKept ||
        run.bytes.capacity() > kRoomKept)
        run = OdResBufItems();
}

bool isEntityMarker(const OdString& subclass) {
    static const OdString kEntity(L"AcDbEntity");
    return subclass == kEntity;
}

const OdResBuf* find(const OdDbProxyData& data, int code) {
    for (const OdResBuf* p = data.dxfGroups.get(); p; p = p->nextItem()) {
        if (p->restype() == code)
            return p;
    }
    return nullptr;
}

void translate(OdDbProxyData& data, const OdDbIdMapping& idMap) {
    data.dxfGroups.translateIds(idMap, OdDbKeptGroups::EUnmapped::kTranslate);
    for (auto& id : data.dwgHandles)
        idMap.translate(id);
}

}  // namespace

const OdResBuf* OdDbKeptDataEntity::keptGroup(int code) const {
    return find(m_kept, code);
}

OdResult OdDbKeptDataEntity::dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) {
    bool entityPart = subclass.isEmpty() || isEntityMarker(subclass);
    if (entityPart && code == 310) {
        odDbAppendGraphicsChunk(m_kept, filer);
        return eOk;
    }
    if (entityPart && code != 100 && dxfInEntityGroup(filer, code))
        return eOk;
    if (code == 100 && isEntityMarker(subclass))
        return eOk;
    if (entityPart) {
        // Groups here may still be the entity's own: one at a time.
        if (OdResBufItems* items = m_kept.dxfGroups.itemsToAppend())
            items->readDxfItem(filer, code);
        else
            m_kept.dxfGroups.append(odDbReadDxfItem(filer, code).get());
        return eOk;
    }
    keepRun(m_kept, filer, code, true);
    return eOk;
}

void OdDbKeptDataEntity::dxfOutFields(OdDbDxfFiler* filer) const {
    dxfOutObjectHeader(filer);
    dxfOutEntityGroups(filer);
    // An entity that goes as a proxy record carries its graphics in the record.
    const bool record = odDbKeptGoesAsDxfProxy(this);
    if (!record)
        odDbWriteDxfGraphics(filer, m_kept);
    if (record)
        odDbWriteDxfProxyRecord(filer, m_kept, true);
    else
        odDbWriteDxfGroups(filer, keptDxfGroupsFor(filer).get());
}

OdResBufPtr OdDbKeptDataEntity::keptDxfGroupsFor(const OdDbDxfFiler* filer) const {
    return odDbKeptDxfGroups(this, m_kept, filer ? filer->dwgVersion() : OdDb::kDHL_Unknown);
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
    m_kept.dxfGroups.unshare();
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
    if (odDbKeptGoesAsDxfProxy(this))
        odDbWriteDxfProxyRecord(filer, m_kept, false);
    else if (!m_kept.dxfGroups.isNull())
        m_kept.dxfGroups.writeDxf(filer);
    else
        odDbWriteDxfGroups(filer, odDbKeptDxfGroups(this, m_kept, filer->dwgVersion()).get());
}

void OdDbKeptDataObject::copyFrom(const OdRxObject* source) {
    OdDbObject::copyFrom(source);
    m_kept = static_cast<const OdDbKeptDataObject*>(source)->m_kept;
    m_kept.dxfGroups.unshare();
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

bool odDbKeptIsVxTable(const OdDbObject* obj) {
    // DWG types 70 and 71: VX_CONTROL and VX_TABLE_RECORD, which have no class record.
    constexpr int kVxControl = 0x46, kVxRecord = 0x47;
    const OdDbProxyData* kept = OdDbProxyObject::cast(obj).isNull() ? nullptr : odDbKeptDataOf(obj);
    return kept && kept->dwgVersion != OdDb::kDHL_Unknown &&
           (kept->dwgClassNumber == kVxControl || kept->dwgClassNumber == kVxRecord);
}

bool odDbKeepsModelerData(const OdDbObject* obj) {
    if (!OdDb3dSolid::cast(obj).isNull() || !OdDbRegion::cast(obj).isNull() || !OdDbBody::cast(obj).isNull())
        return true;
    const OdDbProxyData* kept = odDbKeptDataOf(obj);
    return !OdDbSurface::cast(obj).isNull() && kept && kept->dwgVersion == OdDb::kDHL_Unknown;
}

bool odDbAttachModelerData(OdDbDatabase* db, const OdDbHandle& handle, const OdBinaryData& data) {
    if (!db || handle.isNull())
        return false;
    OdDbObjectId id = db->getOdDbObjectId(handle, false);
    OdDbObjectPtr obj = id.isNull() ? OdDbObjectPtr() : id.openObject(OdDb::kForWrite);
    if (obj.isNull() || !odDbKeepsModelerData(obj.get()))
        return false;
    OdDbKeptDataEntity::cast(obj)->keptData().modelerData = data;
    return true;
}

namespace {
std::atomic<OdDbKeptDxfTranslator> g_translator{nullptr};

bool readFromDwg(const OdDbProxyData& kept) {
    return kept.dwgVersion != OdDb::kDHL_Unknown && kept.dxfGroups.isNull();
}

// DWG reference kinds (soft/hard owner, soft/hard pointer) as DXF codes.
int dxfCodeOfReference(int dwgCode) {
    switch (dwgCode) {
        case 2:
            return 350;
        case 3:
            return 360;
        case 5:
            return 340;
        default:
            return 330;
    }
}

// The release number proxies name for data of `version` (2000 = 23 ... 2018 = 33).
int proxyRelease(OdDb::DwgVersion version) {
    switch (version) {
        case OdDb::vAC12:
            return 19;
        case OdDb::vAC14:
            return 21;
        case OdDb::vAC15:
            return 23;
        case OdDb::vAC18:
            return 25;
        case OdDb::vAC21:
            return 27;
        case OdDb::vAC24:
            return 29;
        case OdDb::vAC27:
            return 31;
        case OdDb::vAC32:
            return 33;
        default:
            return 0;
    }
}

void writeChunks(OdDbDxfFiler* filer, const OdBinaryData& data) {
    for (std::size_t pos = 0; pos < data.size(); pos += 127) {
        OdBinaryData chunk(data.begin() + std::ptrdiff_t(pos),
                           data.begin() + std::ptrdiff_t(std::min(data.size(), pos + 127)));
        filer->wrBinaryChunk(310, chunk);
    }
}
}  // namespace

OdBinaryData odDbEntityGraphics(const OdDbProxyData& data) {
    if (!data.graphics.empty())
        return data.graphics;
    // A proxy record read from DXF: its graphics size (92, or 160 from 2013 on), then the graphics as
    // binary groups.
    OdBinaryData out;
    bool inRecord = false, inGraphics = false;
    for (const OdResBuf* p = data.dxfGroups.get(); p; p = p->next().get()) {
        const int c = p->restype();
        if (c == 100) {
            inRecord = p->getString() == L"AcDbProxyEntity";
        } else if (inRecord && (c == 92 || c == 160)) {
            inGraphics = true;
        } else if (inGraphics && c == 310) {
            const OdBinaryData& chunk = p->getBinaryChunk();
            out.insert(out.end(), chunk.begin(), chunk.end());
        } else if (inGraphics) {
            break;
        }
    }
    return out;
}

void odDbWriteDxfGraphics(OdDbDxfFiler* filer, const OdDbProxyData& data) {
    if (data.graphics.empty() || filer->dwgVersion() <= OdDb::vAC09)
        return;
    if (odDbDxfSizesAre64Bit(filer->dwgVersion()))
        filer->wrInt64(160, std::int64_t(data.graphics.size()));
    else
        filer->wrInt32(92, std::int32_t(data.graphics.size()));
    writeChunks(filer, data.graphics);
}

namespace {

// One of a proxy's kept groups as the readers of its record ask it, from either form the groups are
// kept in: the compact one is walked as it stands, not made into a chain for that.
struct TKeptGroup {
    int code = 0;
    std::int64_t integer = 0;  // as OdResBuf::getInt64 gives it
    std::wstring_view text;
    const unsigned char* bytes = nullptr;
    std::size_t byteCount = 0;
    OdDbObjectId id;
};

// Calls `f` with each group in order while it answers true.
template <class F>
void forEachKeptGroup(const OdDbKeptGroups& groups, F&& f) {
    if (const OdResBufItems* items = groups.items()) {
        for (const OdResBufItems::TItem& it : items->items) {
            TKeptGroup g;
            g.code = it.code;
            switch (it.kind) {
                case OdResBuf::kInt64Value:
                    g.integer = it.integer;
                    break;
                case OdResBuf::kDoubleValue:
                    g.integer = std::int64_t(it.real);
                    break;
                case OdResBuf::kStringValue:
                    g.text = items->string(it);
                    break;
                case OdResBuf::kBinaryValue:
                    g.bytes = items->bytes.data() + it.run.at;
                    g.byteCount = it.run.size;
                    break;
                case OdResBuf::kObjectIdValue:
                    g.id = OdDbObjectId(it.id);
                    break;
                default:
                    break;
            }
            if (!f(g))
                return;
        }
        return;
    }
    for (const OdResBuf* p = groups.get(); p; p = p->next().get()) {
        TKeptGroup g;
        g.code = p->restype();
        g.integer = p->getInt64();
        g.text = p->getString().str();
        const OdBinaryData& chunk = p->getBinaryChunk();
        g.bytes = chunk.data();
        g.byteCount = chunk.size();
        g.id = p->getObjectId();
        if (!f(g))
            return;
    }
}

// The subclass marker a proxy record's groups start with: R13 names the record a zombie, R14 on a
// proxy; the groups are the same.
bool isProxyRecordMarker(const TKeptGroup& g) {
    return g.code == 100 && (g.text == L"AcDbProxyObject" || g.text == L"AcDbProxyEntity" ||
                             g.text == L"AcDbZombieObject" || g.text == L"AcDbZombieEntity");
}

}  // namespace

bool odDbDxfProxyRecordNumber(const OdDbProxyData& data, int& classNumber) {
    bool first = true;
    bool proxy = false;
    int number = -1;
    forEachKeptGroup(data.dxfGroups, [&](const TKeptGroup& g) {
        if (first) {
            first = false;
            proxy = isProxyRecordMarker(g);
            return proxy;
        }
        if (g.code == 91)
            number = int(std::int32_t(g.integer));
        return true;
    });
    if (!proxy)
        return false;
    classNumber = number;
    return true;
}

bool odDbTakeDxfProxyRecord(OdDbProxyData& data, int& classNumber, OdDb::DwgVersion fileVersion) {
    // What the record gives, gathered apart: `data` changes only once the record is known to be ours,
    // and what it keeps otherwise (names, kept groups) is not copied for that.
    struct TTaken {
        OdBinaryData dwgData, dwgStrings, graphics;
        std::uint64_t dwgDataBits, dwgStringBits;
        OdDbObjectIdArray dwgHandles;
        std::vector<int> dwgHandleCodes;
        bool graphicsGiven = false;
    } out{{}, {}, {}, data.dwgDataBits, data.dwgStringBits, {}, {}};
    int number = -1, format = -1;
    std::uint32_t release = 0;
    bool ended = false, hasRelease = false;
    bool first = true, proxy = false, ours = true;
    // Binary chunks after a size group belong to what that group sized.
    OdBinaryData* chunks = nullptr;
    forEachKeptGroup(data.dxfGroups, [&](const TKeptGroup& g) {
        if (first) {
            first = false;
            proxy = isProxyRecordMarker(g);
            return proxy;
        }
        const int c = g.code;
        if (c == 310 && chunks) {
            chunks->insert(chunks->end(), g.bytes, g.bytes + g.byteCount);
            return true;
        }
        chunks = nullptr;
        switch (c) {
            case 90:
                break;
            case 91:
                number = int(std::int32_t(g.integer));
                break;
            // The sizes as 32-bit groups, or from 2013 on as 64-bit ones.
            case 92:
            case 160:
                out.graphics.clear();
                out.graphicsGiven = true;
                chunks = &out.graphics;
                break;
            case 93:
            case 161:
                out.dwgDataBits = std::uint32_t(g.integer);
                chunks = &out.dwgData;
                break;
            case 96:
            case 162:
                out.dwgStringBits = std::uint32_t(g.integer);
                chunks = &out.dwgStrings;
                break;
            case 330:
            case 340:
            case 350:
            case 360:
                if (ended) {
                    ours = false;
                    return false;
                }
                out.dwgHandles.push_back(g.id);
                out.dwgHandleCodes.push_back(c == 350 ? 2 : c == 360 ? 3 : c == 340 ? 5 : 4);
                break;
            case 94:
                ended = true;
                break;
            case 95:
                release = std::uint32_t(std::int32_t(g.integer));
                hasRelease = true;
                break;
            case 70:
                format = std::int16_t(g.integer);
                break;
            default:
                ours = false;  // not a record of ours
                return false;
        }
        return true;
    });
    if (!proxy || !ours)
        return false;
    OdDb::DwgVersion version = OdDb::kDHL_Unknown;
    for (OdDb::DwgVersion v : {OdDb::vAC12, OdDb::vAC14, OdDb::vAC15, OdDb::vAC18, OdDb::vAC21, OdDb::vAC24,
                               OdDb::vAC27, OdDb::vAC32}) {
        if (proxyRelease(v) == int(release & 0xFFFF))
            version = v;
    }
    // A record of an R13 or R14 file has neither release nor format: its data is DWG data of that
    // release. It ends its references with 94 only when it has some (verified on both samples).
    const bool legacy = !hasRelease && format < 0 && (fileVersion == OdDb::vAC12 || fileVersion == OdDb::vAC14);
    if (legacy) {
        version = fileVersion;
        format = 0;
        ended = ended || out.dwgHandles.empty();
    }
    // Data in DXF form (format 1) or of no release we know stay as groups; so does a record whose
    // sizes do not fit its data.
    if (format != 0 || number < 0 || !ended || version == OdDb::kDHL_Unknown ||
        out.dwgDataBits > std::uint64_t(out.dwgData.size()) * 8 ||
        out.dwgStringBits > std::uint64_t(out.dwgStrings.size()) * 8)
        return false;
    data.dxfGroups = OdResBufPtr();
    data.dwgData = std::move(out.dwgData);
    data.dwgDataBits = out.dwgDataBits;
    data.dwgStrings = std::move(out.dwgStrings);
    data.dwgStringBits = out.dwgStringBits;
    data.dwgHandles = std::move(out.dwgHandles);
    data.dwgHandleCodes = std::move(out.dwgHandleCodes);
    if (out.graphicsGiven)
        data.graphics = std::move(out.graphics);
    data.dwgVersion = version;
    data.maintenanceVersion = int(release >> 16);
    classNumber = number;
    return true;
}

void odDbSetKeptDxfTranslator(OdDbKeptDxfTranslator translator) {
    g_translator = translator;
}

OdResBufPtr odDbKeptDxfGroups(const OdDbObject* obj, const OdDbProxyData& kept, OdDb::DwgVersion dxfRelease) {
    if (!kept.dxfGroups.isNull())
        return kept.dxfGroups;
    OdDbKeptDxfTranslator translate = g_translator;
    if (kept.dwgVersion == OdDb::kDHL_Unknown || !translate)
        return OdResBufPtr();
    return translate(obj, kept, dxfRelease);
}

bool odDbKeptGoesAsDxfProxy(const OdDbObject* obj) {
    const OdDbProxyData* kept = odDbKeptDataOf(obj);
    if (!kept || !readFromDwg(*kept))
        return false;
    // Data-less objects (placeholders) need no proxy: their record is whole as it is. Graphics still
    // need one: other readers find them only in the record.
    if (kept->dwgDataBits == 0 && kept->dwgHandles.empty() && kept->dwgStrings.empty() && kept->graphics.empty())
        return false;
    return odDbKeptDxfGroups(obj, *kept).isNull();
}

void odDbWriteDxfProxyRecord(OdDbDxfFiler* filer, const OdDbProxyData& kept, bool entity) {
    filer->wrSubclassMarker(entity ? L"AcDbProxyEntity" : L"AcDbProxyObject");
    filer->wrInt32(90, entity ? 498 : 499);
    // Fixed DWG types (3DSOLID, REGION, ...) have no class record: their type number stands for it.
    int classNumber = filer->dxfClassNumber(kept.originalDxfName);
    if (classNumber == 0 && kept.dwgClassNumber > 0 && kept.dwgClassNumber < 500)
        classNumber = kept.dwgClassNumber;
    filer->wrInt32(91, classNumber);
    // The sizes in the form of the release written: other readers find the graphics only there.
    const bool wide = odDbDxfSizesAre64Bit(filer->dwgVersion());
    auto size = [filer, wide](int narrow, std::uint64_t value) {
        if (wide)
            filer->wrInt64(narrow == 92 ? 160 : narrow == 93 ? 161 : 162, std::int64_t(value));
        else
            filer->wrInt32(narrow, std::int32_t(value));
    };
    if (entity) {
        // The graphics, as other readers draw the entity by them.
        size(92, kept.graphics.size());
        if (!kept.graphics.empty())
            writeChunks(filer, kept.graphics);
    }
    size(93, kept.dwgDataBits);
    writeChunks(filer, kept.dwgData);
    // Texts of 2007-or-later data travel in a stream of their own.
    if (!kept.dwgStrings.empty()) {
        size(96, kept.dwgStringBits);
        writeChunks(filer, kept.dwgStrings);
    }
    for (std::size_t i = 0; i < kept.dwgHandles.size(); ++i) {
        int code = i < kept.dwgHandleCodes.size() ? kept.dwgHandleCodes[i] : 4;
        filer->wrObjectId(dxfCodeOfReference(code), kept.dwgHandles[i]);
    }
    filer->wrInt32(94, 0);
    // The release of the data (its DWG version number) and the maintenance release above it.
    filer->wrInt32(95, proxyRelease(kept.dwgVersion) | (kept.maintenanceVersion << 16));
    filer->wrInt16(70, 0);  // DWG data, not DXF
}

bool odDbDxfSizesAre64Bit(OdDb::DwgVersion version) {
    return version >= OdDb::vAC27;
}

OdResBufPtr odDbProxyRecordGroupsFor(const OdResBuf* groups, OdDb::DwgVersion version) {
    if (!groups || groups->restype() != 100 ||
        (groups->getString() != L"AcDbProxyEntity" && groups->getString() != L"AcDbProxyObject"))
        return OdResBufPtr();
    const bool wide = odDbDxfSizesAre64Bit(version);
    // The sizes come before the end of the references (94); later groups are the record's own.
    auto other = [wide](int c) {
        if (wide)
            return c == 92 ? 160 : c == 93 ? 161 : c == 96 ? 162 : 0;
        return c == 160 ? 92 : c == 161 ? 93 : c == 162 ? 96 : 0;
    };
    bool differs = false;
    for (const OdResBuf* p = groups; p && p->restype() != 94 && !differs; p = p->next().get())
        differs = other(p->restype()) != 0;
    if (!differs)
        return OdResBufPtr();
    OdResBufPtr head = odResBufCopyChain(groups);
    for (OdResBuf* p = head.get(); p && p->restype() != 94; p = p->next().get()) {
        const int to = other(p->restype());
        if (to == 0)
            continue;
        p->setRestype(to);  // the value, an integer of either width, stays
    }
    return head;
}

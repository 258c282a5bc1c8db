#include "kit/io/dwg/db/DwgDatabaseReader.h"
#include "kit/io/dwg/db/DwgDatabaseRecover.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/db/CmColor.h"
#include "kit/db/DbAuditInfo.h"
#include "kit/db/DbClasses.h"
#include "kit/db/DbReadProgress.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbDwgFixedTypes.h"
#include "kit/db/DbEntity.h"
#include "kit/db/DbFileFormat.h"
#include "kit/db/DbKeptData.h"
#include "kit/db/DbProxyEntity.h"
#include "kit/db/DbProxyObject.h"
#include "kit/db/DbStubTable.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbSymbolTableRecord.h"
#include "kit/db/DbTable.h"
#include "kit/db/DbVertexList.h"
#include "kit/db/ResBuf.h"
#include "kit/io/dwg/DwgDataStorage.h"
#include "kit/io/dwg/DwgFile.h"
#include "kit/io/dwg/DwgGroups.h"
#include "kit/io/dwg/DwgHeaderVars.h"
#include "kit/io/dwg/DwgTable.h"
#include "kit/io/dwg/db/DwgInFiler.h"
#include "kit/io/dwg/db/DwgProxyData.h"
#include "kit/io/dxf/DxfWorkers.h"
#include "kit/runtime/OdError.h"

namespace kit::dwg {

namespace {

// The load's kept threads unpack a large file's pages and read its object map; a small file is read
// sooner on this thread alone than the threads are woken.
DwgSideBySide keptThreadsFor(std::size_t fileSize, DwgReadThreads threads) {
    constexpr std::size_t kMinFileBytes = 256 * 1024;
    if (threads == DwgReadThreads::kInOrder || (threads == DwgReadThreads::kAuto && fileSize < kMinFileBytes) ||
        dxf::CDxfWorkers::Instance().Width() < 2)
        return {};
    return [](std::size_t count, const std::function<void(std::size_t)>& each) {
        auto& workers = dxf::CDxfWorkers::Instance();
        std::atomic<std::size_t> next{0};
        auto work = [&] {
            for (std::size_t i = next++; i < count; i = next++)
                each(i);
        };
        std::vector<std::function<void()>> jobs(std::min(workers.Width(), count), work);
        workers.RunAll(jobs);
    };
}

const wchar_t* classNameOf(uint16_t type) {
    const TDbDwgFixedType* t = odDbDwgFixedType(type);
    return t ? t->className : nullptr;
}

// Control object type -> the database's symbol table slot.
OdDbField::Table tableOfControl(uint16_t type) {
    switch (type) {
        case DwgType::kBlockControl:
            return OdDbField::kBlockTable;
        case DwgType::kLayerControl:
            return OdDbField::kLayerTable;
        case DwgType::kStyleControl:
            return OdDbField::kTextStyleTable;
        case DwgType::kLtypeControl:
            return OdDbField::kLinetypeTable;
        case DwgType::kViewControl:
            return OdDbField::kViewTable;
        case DwgType::kUcsControl:
            return OdDbField::kUCSTable;
        case DwgType::kVportControl:
            return OdDbField::kViewportTable;
        case DwgType::kAppidControl:
            return OdDbField::kRegAppTable;
        case DwgType::kDimstyleControl:
            return OdDbField::kDimStyleTable;
        default:
            return OdDbField::kNoTable;
    }
}

OdResult resultOf(DwgStatus s) {
    switch (s) {
        case DwgStatus::Ok:
            return eOk;
        case DwgStatus::NotDwg:
            return eNotADrawingFile;
        case DwgStatus::UnsupportedVersion:
            return eInvalidDwgVersion;
        case DwgStatus::Truncated:
            return eEndOfFile;
        case DwgStatus::Encrypted:
            return eDecryptionError;
        case DwgStatus::Damaged:
            return eDwgNeedsRecovery;
    }
    return eInvalidInput;
}

std::string hexOf(uint64_t handle) {
    char h[32];
    std::snprintf(h, sizeof h, "%llX", static_cast<unsigned long long>(handle));
    return h;
}

OdDb::LineWeight lineWeightOf(int v) {
    return OdDb::isValidLineWeight(v) ? OdDb::LineWeight(v) : OdDb::kLnWtByLayer;
}

// What a control object lists, linked to its table once every record exists.
struct ControlEntries {
    OdDbObjectId table;
    std::vector<uint64_t> entries;
};

// What a block record lists, linked once every entity exists.
struct BlockEntities {
    OdDbObjectId block;
    uint64_t blockBegin = 0, blockEnd = 0;
    uint64_t first = 0, last = 0;  // R13-R2000
    std::vector<uint64_t> owned;   // 2004+
    bool hasOwnedList = false;
};

// What a proxy record of ours says of the object it carries.
struct ProxyHeader {
    bool valid = false;
    uint32_t classId = 0;
    const DwgClass* cls = nullptr;  // the class record the id names (ids >= 500)
    OdDb::DwgVersion source = OdDb::kDHL_Unknown;
    bool fromDxf = false;
};

struct EntityLinks {
    uint64_t owner = 0;  // the block (or polyline/insert) that owns the entity
    uint64_t next = 0;
    bool noLinks = true;
};

// What the linking needs of each entity; next links (R13-R2000 only) are kept apart.
struct KnownEntity {
    uint64_t owner = 0;
    bool noLinks = true;
    bool listed = false;  // already in its block's list (a damaged file may list an entity twice)
};

// Sets the value of `handle` in a list by rising handle; records mostly come in that order, so this
// appends.
template <class T>
void noteByHandle(std::vector<std::pair<uint64_t, T>>& list, uint64_t handle, const T& value) {
    if (list.empty() || list.back().first < handle) {
        list.emplace_back(handle, value);
        return;
    }
    auto it = std::lower_bound(list.begin(), list.end(), handle,
                               [](const std::pair<uint64_t, T>& e, uint64_t h) { return e.first < h; });
    if (it != list.end() && it->first == handle)
        it->second = value;
    else
        list.emplace(it, handle, value);
}

// What a few records note beside their object: problems, extended data, what table controls and
// block records list. Apart from the slot, made on first use: most records note nothing of it.
struct DecodedNotes {
    std::string error;
    std::vector<DwgEedBlock> eed;
    std::vector<std::string> proxies;  // type names of kept proxies, counted for the report
    std::vector<std::string> inexact;
    std::vector<std::pair<uint64_t, std::string>> skipped;
    std::vector<ControlEntries> controls;
    std::vector<BlockEntities> blocks;
};

// What decoding one record gives: the object, and what the read notes of it, in the order a read
// one record after the other notes it. Records are decoded side by side and taken in map order, a
// batch of tens of thousands of slots at a time: a slot holds a few words, the rare rest is in notes.
struct Decoded {
    OdDbObjectPtr obj;  // null: nothing to add (skipped, or `threw`)
    OdDbObjectId added;  // where the decoding thread added the object already (then `obj` is null)
    uint64_t owner = 0;
    const DwgClass* dwgClass = nullptr;  // with `type`, names the record's type in the reports
    // For an entity: the record's own handle and its links.
    uint64_t entityHandle = 0;
    EntityLinks entityLinks;
    std::unique_ptr<DecodedNotes> notes;
    uint16_t type = 0;
    bool isEntity = false;
    bool proxy = false;
    bool unwrapped = false;
    bool threw = false;  // the database raised notes->error; whether a proxy takes its place is decided in order

    DecodedNotes& note() {
        if (!notes)
            notes = std::make_unique<DecodedNotes>();
        return *notes;
    }
    std::string typeName() const { return DwgObjectRecord::typeNameOf(dwgClass, type); }
};

class Reader {
public:
    Reader(OdDbDatabase* db, DwgFile& file, OdDbAuditInfo* audit, DwgReadReport* report, DwgReadThreads threads,
           DwgSideBySide sideBySide)
        : m_db(db),
          m_file(file),
          m_audit(audit),
          m_report(report),
          m_threads(threads),
          m_sideBySide(std::move(sideBySide)) {}

    OdResult run(OdString* message);

private:
    OdDbObjectId idOf(uint64_t handle) const {
        return handle ? m_db->getOdDbObjectId(OdDbHandle(handle), true) : OdDbObjectId();
    }
    void report(uint64_t handle, const std::string& what);
    void readHeaderVariables();
    void findKitClasses();
    // Reads every object of the map; answers how many made it into the database.
    size_t readObjects();
    bool readObject(const DwgObjectLocation& loc, bool asProxy = false);
    // Decoding touches nothing of the reader and only looks up ids in the database, so records may be
    // decoded on several threads while the database reads concurrently; taking them in (add, link
    // lists, report) happens in map order on the reading thread.
    void decode(const DwgObjectLocation& loc, bool asProxy, Decoded& out) const;
    bool take(const DwgObjectLocation& loc, Decoded& out);
    // Adds a decoded object on the decoding thread, as take() would add it; false when only the read
    // in order may add it (a proxy, a control object, a handle already taken).
    bool addAhead(const DwgObjectLocation& loc, Decoded& out) const;
    // After the database raised `what` for a record: a proxy takes its place, or it is reported.
    bool rescue(const DwgObjectLocation& loc, bool proxy, bool unwrapped, const std::string& typeName,
                const std::string& what);
    OdRxClass* kitClassOf(const DwgClass* cls, uint32_t type) const;
    OdDbObjectPtr createObject(DwgObjectRecord& r, bool& proxy, ProxyHeader& header) const;
    OdDbObjectPtr unwrapProxy(DwgObjectRecord& r, ProxyHeader& header) const;
    bool keepProxied(DwgObjectRecord& r, OdDbObject* obj, const ProxyHeader& h) const;
    void readControl(DwgObjectRecord& r, Decoded& out) const;
    void readTableRecordPrefix(DwgObjectRecord& r, OdDbObject* obj) const;
    OdResult readBlockHeader(DwgObjectRecord& r, OdDbObject* obj, Decoded& out) const;
    void keepAsProxy(DwgObjectRecord& r, OdDbProxyData& data) const;
    void applyEntityCommon(DwgObjectRecord& r, OdDbEntity* ent, Decoded& out) const;
    void link();
    std::vector<uint64_t> chainOf(uint64_t first, uint64_t last) const;
    // Whether the database holds an entity under `handle` that `owner` owns.
    bool ownedEntity(uint64_t handle, const OdDbObjectId& owner) const;
    void fillSubentityChains();
    void nameBlocks(const ControlEntries& c);

    OdDbDatabase* m_db;
    DwgFile& m_file;
    OdDbAuditInfo* m_audit;
    DwgReadReport* m_report;
    std::vector<std::string> m_problems;
    std::vector<ControlEntries> m_controls;
    std::vector<BlockEntities> m_blocks;
    // By handle, in handle order: a flat list, as records come in rising handle order (a tree took 64
    // bytes an entity of a drawing's million).
    using EntityList = std::vector<std::pair<uint64_t, KnownEntity>>;
    EntityList m_entities;
    std::vector<std::pair<uint64_t, uint64_t>> m_nextEntity;  // by handle, where the file names one
    static bool handleBelow(const EntityList::value_type& e, uint64_t h) { return e.first < h; }
    EntityList::const_iterator findEntity(uint64_t handle) const {
        auto it = std::lower_bound(m_entities.begin(), m_entities.end(), handle, handleBelow);
        return it != m_entities.end() && it->first == handle ? it : m_entities.end();
    }
    EntityList::iterator findEntity(uint64_t handle) {
        auto it = std::lower_bound(m_entities.begin(), m_entities.end(), handle, handleBelow);
        return it != m_entities.end() && it->first == handle ? it : m_entities.end();
    }
    uint64_t nextEntityOf(uint64_t handle) const {
        auto it = std::lower_bound(m_nextEntity.begin(), m_nextEntity.end(), handle,
                                   [](const std::pair<uint64_t, uint64_t>& e, uint64_t h) { return e.first < h; });
        return it != m_nextEntity.end() && it->first == handle ? it->second : 0;
    }
    void noteEntity(uint64_t handle, const EntityLinks& links) {
        noteByHandle(m_entities, handle, KnownEntity{links.owner, links.noLinks, false});
        if (links.next || !m_nextEntity.empty())
            noteByHandle(m_nextEntity, handle, links.next);
    }
    std::vector<std::pair<OdDbObjectId, std::vector<DwgEedBlock>>> m_xdata;
    uint64_t m_modelSpace = 0, m_paperSpace = 0;
    uint64_t m_byLayer = 0, m_byBlock = 0, m_continuous = 0;  // the standard linetypes
    DwgReadThreads m_threads;
    DwgSideBySide m_sideBySide;  // the kept threads, lent to the linking
    std::vector<OdRxClass*> m_fixedClasses;  // kit class of each fixed type, null when none
    std::vector<OdRxClass*> m_fileClasses;   // of each of the file's classes, by place
};

void Reader::report(uint64_t handle, const std::string& what) {
    std::string text = handle ? "object " + hexOf(handle) + ": " + what : what;
    m_problems.push_back(text);
    if (m_report)
        m_report->skipped.push_back(text);
    if (m_audit) {
        m_audit->errorsFound(1);
        m_audit->printError(OdString(L"DWG"), OdString::fromUtf8(text), OdString(L"skipped"), OdString());
    }
}

// Header entries that only locate the drawing's root objects (control objects, standard dictionaries,
// layout blocks, standard linetypes) and the packed FLAGS word; they are structure, not variables.
bool isStructuralHeaderEntry(const std::string& name) {
    return name.find("_CONTROL") != std::string::npos || name.rfind("DICTIONARY_", 0) == 0 ||
           name.rfind("BLOCK_RECORD_", 0) == 0 || name.rfind("LTYPE_BY", 0) == 0 ||
           name == "LTYPE_CONTINUOUS" || name == "FLAGS" || name == "HANDSEED";
}

// The header variables the kit keeps as booleans, found once per process: each drawing names some
// hundreds of variables, and looking each up among all the kit's took a good part of a small load.
const std::set<OdString, OdStringLessNoCase>& flagVariables() {
    static const std::set<OdString, OdStringLessNoCase> names = [] {
        std::set<OdString, OdStringLessNoCase> flags, seen;
        for (const OdDbHeaderVarDef& def : odDbHeaderVars()) {
            // The first definition of a name is the one that counts.
            if (seen.insert(OdString(def.name)).second && def.type == OdDbField::kBool)
                flags.insert(OdString(def.name));
        }
        return flags;
    }();
    return names;
}

void Reader::readHeaderVariables() {
    for (const auto& [name, value] : m_file.header().values()) {
        if (isStructuralHeaderEntry(name))
            continue;
        OdString key = OdString::fromUtf8(name);
        OdDbFieldValue v;
        if (auto i = std::get_if<int64_t>(&value)) {
            v = *i;
        } else if (auto d = std::get_if<double>(&value)) {
            v = *d;
        } else if (auto p2 = std::get_if<DwgPoint2>(&value)) {
            v = OdGePoint3d(p2->x, p2->y, 0.0);
        } else if (auto p3 = std::get_if<DwgPoint3>(&value)) {
            v = OdGePoint3d(p3->x, p3->y, p3->z);
        } else if (auto s = std::get_if<std::wstring>(&value)) {
            v = OdString(*s);
        } else if (auto h = std::get_if<DwgHandleValue>(&value)) {
            v = idOf(h->handle);
        } else if (auto c = std::get_if<DwgColor>(&value)) {
            v = std::int64_t(dwgToCmColor(*c).colorIndex());
        }
        // The kit's kind of the variable decides: flags become booleans, codes and texts stay as read.
        if (flagVariables().count(key)) {
            if (auto i = std::get_if<std::int64_t>(&v))
                v = *i != 0;
        }
        m_db->setSysVar(key, v);
    }
    m_modelSpace = m_file.header().getHandle("BLOCK_RECORD_MODEL_SPACE");
    m_paperSpace = m_file.header().getHandle("BLOCK_RECORD_PAPER_SPACE");
    m_byLayer = m_file.header().getHandle("LTYPE_BYLAYER");
    m_byBlock = m_file.header().getHandle("LTYPE_BYBLOCK");
    m_continuous = m_file.header().getHandle("LTYPE_CONTINUOUS");
}

// The class registry is looked up once per class, not per record under its lock.
void Reader::findKitClasses() {
    // Fixed type numbers stop below 0x1F4, where the file's own classes begin.
    m_fixedClasses.assign(0x1F4, nullptr);
    for (std::uint16_t type = 0; type < m_fixedClasses.size(); ++type)
        if (const wchar_t* name = classNameOf(type))
            m_fixedClasses[type] = odrxGetClass(OdString(name));
    m_fileClasses.clear();
    // A class the kit models from DXF alone reads as the proxy it was before the kit knew it.
    for (const DwgClass& c : m_file.classes()) {
        OdRxClass* kit = odrxGetClass(OdString(c.cppName));
        m_fileClasses.push_back(odDbClassHasDwgLayout(kit) ? kit : nullptr);
    }
}

// The kit class of a file class, or of a fixed type when `cls` is null; null when the kit has none.
OdRxClass* Reader::kitClassOf(const DwgClass* cls, uint32_t type) const {
    if (cls)
        return m_fileClasses[static_cast<size_t>(cls - m_file.classes().data())];
    return type < m_fixedClasses.size() ? m_fixedClasses[type] : nullptr;
}

// A new object of the record's kit class, or a proxy (`proxy` in: force one; out: made one).
OdDbObjectPtr Reader::createObject(DwgObjectRecord& r, bool& proxy, ProxyHeader& header) const {
    const bool forceProxy = proxy;
    proxy = false;
    header = ProxyHeader();
    if (!forceProxy && (r.type() == DwgType::kProxyEntity || r.type() == DwgType::kProxyObject)) {
        if (OdDbObjectPtr obj = unwrapProxy(r, header); !obj.isNull()) {
            proxy = odDbKeptDataOf(obj.get()) && (!OdDbProxyObject::cast(obj.get()).isNull() ||
                                                  !OdDbProxyEntity::cast(obj.get()).isNull());
            return obj;
        }
    }
    if (!forceProxy && r.type() != DwgType::kProxyEntity && r.type() != DwgType::kProxyObject) {
        if (OdRxClass* cls = kitClassOf(r.dwgClass(), r.type())) {
            if (cls->constructor()) {
                OdDbObjectPtr obj = OdDbObject::cast(cls->create().get());
                if (!obj.isNull() && (r.isEntity() == !OdDbEntity::cast(obj.get()).isNull()))
                    return obj;
            }
        }
    }
    proxy = true;
    if (r.isEntity())
        return OdDbObjectPtr(OdDbProxyEntity::createObject().get());
    return OdDbObjectPtr(OdDbProxyObject::createObject().get());
}

// A proxy record that names its class and the release (or DXF) of its data: the object of that class
// when the kit keeps objects of it, else a proxy that keeps the class it stands for. Null (the
// record's data untouched) when the record is not of that form.
OdDbObjectPtr Reader::unwrapProxy(DwgObjectRecord& r, ProxyHeader& header) const {
    if (r.version() < DwgVersion::R2000)
        return OdDbObjectPtr();
    DwgBitReader& d = r.data();
    const size_t start = d.position();
    ProxyHeader h;
    h.classId = d.readBL();
    uint32_t release = 0;
    if (r.version() >= DwgVersion::R2018) {
        release = d.readBL();
        d.readBL();  // maintenance release
    } else {
        release = d.readBL() & 0xFF;
    }
    h.fromDxf = d.readB();
    if (!h.fromDxf)
        h.source = dwgVersionOfProxyRelease(release);
    const bool entity = r.type() == DwgType::kProxyEntity;
    OdRxClass* kitClass = nullptr;
    if (h.classId >= 500) {
        for (const DwgClass& c : m_file.classes())
            if (c.number == h.classId)
                h.cls = &c;
        if (h.cls)
            kitClass = kitClassOf(h.cls, h.classId);
    } else if (h.classId != DwgType::kProxyEntity && h.classId != DwgType::kProxyObject) {
        kitClass = kitClassOf(nullptr, h.classId);
    }
    const bool named = h.cls || (h.classId < 500 && dwgFixedTypeName(static_cast<uint16_t>(h.classId)));
    if (!d.ok() || !named || (!h.fromDxf && h.source == OdDb::kDHL_Unknown)) {
        d.setPosition(start);
        return OdDbObjectPtr();
    }
    h.valid = true;
    header = h;
    if (kitClass && kitClass->constructor()) {
        OdDbObjectPtr obj = OdDbObject::cast(kitClass->create().get());
        const bool kept = entity ? !OdDbKeptDataEntity::cast(obj.get()).isNull()
                                 : !OdDbKeptDataObject::cast(obj.get()).isNull();
        if (!obj.isNull() && kept)
            return obj;
    }
    if (entity)
        return OdDbObjectPtr(OdDbProxyEntity::createObject().get());
    return OdDbObjectPtr(OdDbProxyObject::createObject().get());
}

// Takes the kept data of a proxy record that unwrapProxy() accepted; false when it does not decode.
bool Reader::keepProxied(DwgObjectRecord& r, OdDbObject* obj, const ProxyHeader& h) const {
    OdDbProxyData* data = odDbKeptDataOf(obj);
    if (!data)
        return false;
    if (r.isEntity() && data->graphics.empty())
        data->graphics.assign(r.entity().graphics.begin(), r.entity().graphics.end());
    const bool isProxy = !OdDbProxyObject::cast(obj).isNull() || !OdDbProxyEntity::cast(obj).isNull();
    // The class it stands for, as reading the object in its own release would have named it;
    // drawings read from DXF name only the classes the kit does not model.
    if (!h.fromDxf || isProxy) {
        if (h.cls) {
            data->originalDxfName = OdString(h.cls->dxfName);
            data->originalClassName = OdString(h.cls->cppName);
            data->applicationName = OdString(h.cls->appName);
            data->proxyFlags = h.cls->proxyFlags;
        } else if (const char* name = dwgFixedTypeName(static_cast<uint16_t>(h.classId))) {
            data->originalDxfName = OdString::fromUtf8(name);
        }
        if (!h.fromDxf)
            data->dwgClassNumber = h.cls ? h.cls->number : static_cast<int>(h.classId);
    }
    data->wasEntity = r.isEntity();
    DwgBitReader& d = r.data();
    const size_t from = d.position();
    size_t to = r.dataEnd();
    std::vector<DwgHandleRef> refs = r.readRemainingHandleRefs();
    if (h.fromDxf) {
        std::vector<OdDbObjectId> ids;
        for (const DwgHandleRef& ref : refs)
            ids.push_back(idOf(ref.value));
        OdResBufPtr groups;
        if (!dwgDecodeProxyDxfGroups(d, ids, groups))
            return false;
        data->dxfGroups = groups;
        data->dwgVersion = OdDb::kDHL_Unknown;
        d.setPosition(to);
        return true;
    }
    data->dwgVersion = h.source;
    if (r.version() >= DwgVersion::R2007) {
        if (r.stringEnd() > r.stringStart()) {
            std::vector<uint8_t> s = r.copyBits(r.stringStart(), r.stringEnd());
            data->dwgStrings.assign(s.begin(), s.end());
            data->dwgStringBits = r.stringEnd() - r.stringStart();
        }
    } else if (h.source >= OdDb::vAC21) {
        // Data of 2007 or later in an older file carry their strings behind them, in the 2007 form.
        if (to <= from)
            return false;
        size_t sStart = 0, sEnd = 0;
        const size_t flagBit = to - 1;
        if (dwgLocateStringStream(d.data(), r.handleEnd() / 8, flagBit, sStart, sEnd) && sStart >= from) {
            std::vector<uint8_t> s = r.copyBits(sStart, sEnd);
            data->dwgStrings.assign(s.begin(), s.end());
            data->dwgStringBits = sEnd - sStart;
            to = sStart;
        } else {
            to = flagBit;
        }
    }
    std::vector<uint8_t> bits = r.copyBits(from, to);
    data->dwgData.assign(bits.begin(), bits.end());
    data->dwgDataBits = to > from ? to - from : 0;
    d.setPosition(r.dataEnd());
    for (const DwgHandleRef& ref : refs) {
        data->dwgHandles.push_back(idOf(ref.value));
        data->dwgHandleCodes.push_back(ref.code);
    }
    return true;
}

void Reader::keepAsProxy(DwgObjectRecord& r, OdDbProxyData& data) const {
    if (const DwgClass* c = r.dwgClass()) {
        data.originalDxfName = OdString(c->dxfName);
        data.originalClassName = OdString(c->cppName);
        data.applicationName = OdString(c->appName);
        data.proxyFlags = c->proxyFlags;
        data.dwgClassNumber = c->number;
    } else {
        data.originalDxfName = OdString::fromUtf8(r.typeName());
        data.dwgClassNumber = r.type();
    }
    data.wasEntity = r.isEntity();
    if (r.isEntity()) {
        data.graphics.assign(r.entity().graphics.begin(), r.entity().graphics.end());
        data.modelerDataApart = r.entity().dataStoreData;
    }
    data.dwgVersion = dwgDbVersion(r.version());
    const size_t from = r.data().position(), to = r.dataEnd();
    std::vector<uint8_t> bits = r.copyBits(from, to);
    data.dwgData.assign(bits.begin(), bits.end());
    data.dwgDataBits = to > from ? to - from : 0;
    r.data().setPosition(to);  // all of it is taken
    if (r.version() >= DwgVersion::R2007 && r.stringEnd() > r.stringStart()) {
        std::vector<uint8_t> s = r.copyBits(r.stringStart(), r.stringEnd());
        data.dwgStrings.assign(s.begin(), s.end());
        data.dwgStringBits = r.stringEnd() - r.stringStart();
    }
    for (const DwgHandleRef& h : r.readRemainingHandleRefs()) {
        data.dwgHandles.push_back(idOf(h.value));
        data.dwgHandleCodes.push_back(h.code);
    }
}

void Reader::readControl(DwgObjectRecord& r, Decoded& out) const {
    DwgBitReader& d = r.data();
    uint32_t count = d.readBL();
    uint8_t extra = 0;
    if (r.type() == DwgType::kDimstyleControl && r.version() >= DwgVersion::R2000)
        extra = d.readRC();
    ControlEntries c;
    c.table = OdDbObjectId();
    // A damaged count runs into the end of the handle stream, which stops the loop.
    for (uint32_t i = 0; i < count && r.handles().ok(); ++i)
        c.entries.push_back(r.readHandle());
    if (r.type() == DwgType::kBlockControl || r.type() == DwgType::kLtypeControl) {
        // *Model_Space/*Paper_Space and ByBlock/ByLayer are listed apart; they lead their tables.
        uint64_t first = r.readHandle();
        uint64_t second = r.readHandle();
        c.entries.insert(c.entries.begin(), {first, second});
    }
    for (uint8_t i = 0; i < extra; ++i)
        r.readHandle();
    out.note().controls.push_back(std::move(c));
}

void Reader::readTableRecordPrefix(DwgObjectRecord& r, OdDbObject* obj) const {
    DwgBitReader& d = r.data();
    OdString name(d.readT());
    int flags = 0;
    if (r.version() <= DwgVersion::R2004 && d.readB())
        flags |= 64;
    uint16_t xrefIndex = d.readBS();
    if (xrefIndex)
        flags |= 32;
    if (r.version() <= DwgVersion::R2004 && d.readB())
        flags |= 16;
    r.readHandle();  // the xref block record
    obj->setFieldString(OdDbSymbolTableRecord::kName, name);
    obj->setFieldInt(OdDbSymbolTableRecord::kFlags, flags);
}

OdResult Reader::readBlockHeader(DwgObjectRecord& r, OdDbObject* obj, Decoded& out) const {
    DwgBitReader& d = r.data();
    const DwgVersion v = r.version();
    int flags = int(obj->fieldInt(OdDbSymbolTableRecord::kFlags));
    bool anonymous = d.readB(), hasAtts = d.readB(), xref = d.readB(), overlay = d.readB();
    flags |= (anonymous ? 1 : 0) | (hasAtts ? 2 : 0) | (xref ? 4 : 0) | (overlay ? 8 : 0);
    if (v >= DwgVersion::R2000 && d.readB())
        flags |= 32;
    uint32_t owned = 0;
    if (v >= DwgVersion::R2004 && !xref && !overlay)
        owned = d.readBL();
    auto setRow = [&](const char* row, const OdDbFieldValue& value) {
        int i = obj->findField(row);
        if (i >= 0)
            obj->setField(unsigned(i), value);
    };
    DwgPoint3 base = d.read3BD();
    setRow("origin", OdGePoint3d(base.x, base.y, base.z));
    setRow("pathName", OdString(d.readT()));
    uint32_t inserts = 0;
    OdBinaryData preview;
    if (v >= DwgVersion::R2000) {
        while (d.ok() && d.readRC() != 0)
            ++inserts;
        setRow("description", OdString(d.readT()));
        uint32_t n = d.readBL();
        if (n > d.remainingBits() / 8)
            return eDwgObjectImproperlyRead;
        preview.resize(n);
        d.readBytes(preview.data(), n);
    }
    if (v >= DwgVersion::R2007) {
        setRow("insertUnits", std::int64_t(d.readBS()));
        setRow("explodable", d.readB());
        setRow("blockScaling", std::int64_t(d.readRC()));
    }
    obj->setFieldInt(OdDbSymbolTableRecord::kFlags, flags);
    if (auto btr = OdDbBlockTableRecord::cast(obj); !btr.isNull())
        btr->setPreviewIcon(preview);

    BlockEntities b;
    b.blockBegin = r.readHandle();
    if (v <= DwgVersion::R2000 && !xref && !overlay) {
        b.first = r.readHandle();
        b.last = r.readHandle();
    }
    if (v >= DwgVersion::R2004) {
        b.hasOwnedList = true;
        if (owned > r.handleEnd() / 8)
            return eDwgObjectImproperlyRead;
        b.owned.reserve(owned);
        for (uint32_t i = 0; i < owned; ++i)
            b.owned.push_back(r.readHandle());
    }
    b.blockEnd = r.readHandle();
    for (uint32_t i = 0; i < inserts; ++i)
        r.readHandle();
    if (v >= DwgVersion::R2000)
        setRow("layout", idOf(r.readHandle()));
    b.block = idOf(r.handle());
    out.note().blocks.push_back(std::move(b));
    return d.ok() && r.handles().ok() ? eOk : eDwgObjectImproperlyRead;
}

void Reader::applyEntityCommon(DwgObjectRecord& r, OdDbEntity* ent, Decoded& out) const {
    const DwgEntityCommon& c = r.entity();
    ent->setLayer(idOf(c.layer));
    uint64_t linetype = c.linetype;
    if (r.version() <= DwgVersion::R14) {
        if (c.linetypeByLayer)
            linetype = m_byLayer;
    } else {
        switch (c.linetypeFlags) {
            case 0:
                linetype = m_byLayer;
                break;
            case 1:
                linetype = m_byBlock;
                break;
            case 2:
                linetype = m_continuous;
                break;
            default:
                break;
        }
    }
    if (linetype)
        ent->setLinetype(idOf(linetype));
    OdCmColor color = dwgToCmColor(c.color);
    ent->setColor(color);
    ent->setLinetypeScale(c.linetypeScale);
    ent->setLineWeight(lineWeightOf(c.lineweight));
    ent->setVisibility((c.invisibility & 1) ? OdDb::kInvisible : OdDb::kVisible);
    if (c.color.hasTransparency) {
        OdCmTransparency t;
        t.serializeIn(c.color.transparency);
        ent->setTransparency(t);
    }
    if (c.material)
        ent->setMaterial(idOf(c.material));
    ent->setInPaperSpaceFlag(c.mode == 1);
    EntityLinks links;
    links.owner = c.mode == 0 ? c.owner : (c.mode == 1 ? m_paperSpace : m_modelSpace);
    links.next = c.nextEntity;
    links.noLinks = c.noLinks;
    out.isEntity = true;
    out.entityHandle = r.handle();
    out.entityLinks = links;
}

bool Reader::readObject(const DwgObjectLocation& loc, bool asProxy) {
    Decoded out;
    decode(loc, asProxy, out);
    return take(loc, out);
}

void Reader::decode(const DwgObjectLocation& loc, bool asProxy, Decoded& out) const {
    DwgObjectRecord r;
    DwgError e = m_file.openRecord(loc, r);
    if (!e.ok()) {
        out.note().skipped.emplace_back(loc.handle, e.message);
        return;
    }
    bool proxy = asProxy;
    ProxyHeader header;
    OdDbObjectPtr obj = createObject(r, proxy, header);
    DwgInFiler filer(r, m_db);
    OdResult res = eOk;
    const bool unwrapped = header.valid;
    try {
        if (unwrapped) {
            if (proxy && m_report)
                out.note().proxies.push_back(r.typeName());
            if (!keepProxied(r, obj.get(), header))
                res = eDwgObjectImproperlyRead;
        } else if (proxy) {
            if (m_report)
                out.note().proxies.push_back(r.typeName());
            if (auto pe = OdDbProxyEntity::cast(obj.get()); !pe.isNull())
                keepAsProxy(r, pe->proxyData());
            if (auto po = OdDbProxyObject::cast(obj.get()); !po.isNull())
                keepAsProxy(r, po->proxyData());
        } else if (auto ke = OdDbKeptDataEntity::cast(obj.get()); !ke.isNull()) {
            // Classes the kit keeps as read: their own data stays as the file has it.
            keepAsProxy(r, ke->keptData());
        } else if (auto ko = OdDbKeptDataObject::cast(obj.get()); !ko.isNull()) {
            keepAsProxy(r, ko->keptData());
        } else if (isTableControlType(r.type())) {
            readControl(r, out);
        } else {
            if (isTableRecordType(r.type()))
                readTableRecordPrefix(r, obj.get());
            // The begin marker repeats its block's name and an APPID has one unused byte; neither is
            // kept apart from the record they belong to.
            if (r.type() == DwgType::kBlock)
                r.data().readT();
            if (r.type() == DwgType::kAppid)
                r.data().readRC();
            if (r.type() == DwgType::kBlockHeader) {
                res = readBlockHeader(r, obj.get(), out);
            } else {
                res = obj->dwgInFields(&filer);
            }
            // A dictionary with a default names its default entry after the entries.
            if (auto wd = OdDbDictionaryWithDefault::cast(obj.get()); !wd.isNull() && res == eOk) {
                wd->setDefaultId(idOf(r.readHandle()));
            }
        }
        if (res == eOk && filer.isError())
            res = eDwgObjectImproperlyRead;
        if (res == eOk && !proxy && !r.dataConsumedExactly() && m_report) {
            out.note().inexact.push_back(r.typeName() + " " + hexOf(loc.handle));
        }
        if (res != eOk) {
            // The object's class could not take the data; keep the data itself so nothing is lost.
            if (m_report)
                out.note().inexact.push_back(r.typeName() + " " + hexOf(loc.handle) + " kept as a proxy (result " +
                                             std::to_string(int(res)) + ")");
            if (!proxy || unwrapped)
                return decode(loc, true, out);
            out.note().skipped.emplace_back(loc.handle,
                                            r.typeName() + " does not decode (" + std::to_string(int(res)) + ")");
            return;
        }
        if (OdDbEntityPtr ent = OdDbEntity::cast(obj.get()); !ent.isNull())
            applyEntityCommon(r, ent.get(), out);
        for (uint64_t reactor : r.reactors())
            obj->addPersistentReactor(idOf(reactor));
        if (r.xdictionary())
            obj->setExtensionDictionary(idOf(r.xdictionary()));
        out.owner = r.owner();
        if (r.isEntity() && r.entity().mode != 0)
            out.owner = r.entity().mode == 1 ? m_paperSpace : m_modelSpace;
        out.obj = obj;
        if (!r.eed().empty())
            out.note().eed = r.eed();
    } catch (const OdError& err) {
        out.threw = true;
        out.note().error = err.description().toUtf8();
    }
    out.proxy = proxy;
    out.unwrapped = unwrapped;
    out.type = r.type();
    out.dwgClass = r.dwgClass();
}

bool Reader::take(const DwgObjectLocation& loc, Decoded& out) {
    DecodedNotes none;
    DecodedNotes& notes = out.notes ? *out.notes : none;
    if (out.notes) {
        if (m_report) {
            for (const std::string& name : notes.proxies)
                m_report->proxies[name]++;
            for (std::string& line : notes.inexact)
                m_report->inexact.push_back(std::move(line));
        }
        for (const auto& [handle, what] : notes.skipped)
            report(handle, what);
        for (ControlEntries& c : notes.controls)
            m_controls.push_back(std::move(c));
        for (BlockEntities& b : notes.blocks)
            m_blocks.push_back(std::move(b));
    }
    // From 2004 on blocks list their entities, and the linking asks the database for their owners.
    if (m_file.version() < DwgVersion::R2004) {
        if (out.isEntity)
            noteEntity(out.entityHandle, out.entityLinks);
    }
    if (out.threw)
        return rescue(loc, out.proxy, out.unwrapped, out.typeName(), notes.error);
    if (!out.added.isNull()) {
        if (!notes.eed.empty())
            m_xdata.emplace_back(out.added, std::move(notes.eed));
        return true;
    }
    if (out.obj.isNull())
        return false;
    try {
        OdDbObjectId id = m_db->addOdDbObject(out.obj.get(), idOf(out.owner), OdDbHandle(loc.handle));
        if (OdDbField::Table t = tableOfControl(out.type); t != OdDbField::kNoTable && !out.proxy) {
            m_db->setSymbolTableId(t, id);
            m_controls.back().table = id;
        }
        if (!notes.eed.empty())
            m_xdata.emplace_back(id, std::move(notes.eed));
        out.obj = OdDbObjectPtr();  // closed on this thread, not where the slot is emptied
    } catch (const OdError& err) {
        return rescue(loc, out.proxy, out.unwrapped, out.typeName(), err.description().toUtf8());
    }
    return true;
}

bool Reader::addAhead(const DwgObjectLocation& loc, Decoded& out) const {
    if (out.obj.isNull() || out.threw || out.proxy || tableOfControl(out.type) != OdDbField::kNoTable)
        return false;
    const OdDbObjectId id = m_db->getOdDbObjectId(OdDbHandle(loc.handle), false);
    if (id.isNull() || !m_db->addOdDbObjectAt(out.obj.get(), id, idOf(out.owner)))
        return false;
    out.added = id;
    out.obj = OdDbObjectPtr();  // closed here, as take() would close it
    return true;
}

bool Reader::rescue(const DwgObjectLocation& loc, bool proxy, bool unwrapped, const std::string& typeName,
                    const std::string& what) {
    if ((!proxy || unwrapped) && !m_db->getOdDbObjectId(OdDbHandle(loc.handle)).isValid()) {
        if (m_report)
            m_report->inexact.push_back(typeName + " " + hexOf(loc.handle) + " kept as a proxy (" + what + ")");
        return readObject(loc, true);
    }
    report(loc.handle, typeName + ": " + what);
    return false;
}

// Anonymous blocks are stored as "*D", "*X", "*U", ... and layout blocks beyond the first paper space
// as "*Paper_Space"; a drawing in memory needs unique names, so they are numbered by their place in
// the block table as they are loaded.
void Reader::nameBlocks(const ControlEntries& c) {
    int paperSpaces = 0;
    int position = 0;
    for (uint64_t h : c.entries) {
        OdDbObjectPtr obj = idOf(h).openObject(OdDb::kForWrite);
        auto block = OdDbBlockTableRecord::cast(obj.get());
        if (block.isNull())
            continue;
        const int index = position++;
        OdString name = block->getName();
        OdString renamed;
        if (h != m_paperSpace && name.iCompare(OdString(odDbPaperSpaceName())) == 0) {
            renamed = OdString(odDbPaperSpaceName()) + OdString(std::to_wstring(paperSpaces++));
        } else if (block->isAnonymous() && name.getLength() == 2 && name.getAt(0) == L'*') {
            renamed = name + OdString(std::to_wstring(index));
        }
        if (!renamed.isEmpty())
            block->setFieldString(OdDbSymbolTableRecord::kName, renamed);
    }
}

// The handles a list names more than once; a list in rising order (as files write them) has none.
std::set<uint64_t> repeatedHandles(const std::vector<uint64_t>& list) {
    if (std::adjacent_find(list.begin(), list.end(), std::greater_equal<uint64_t>()) == list.end())
        return {};
    std::vector<uint64_t> sorted = list;
    std::sort(sorted.begin(), sorted.end());
    std::set<uint64_t> repeated;
    for (auto it = std::adjacent_find(sorted.begin(), sorted.end()); it != sorted.end();
         it = std::adjacent_find(it + 1, sorted.end()))
        repeated.insert(*it);
    return repeated;
}

bool Reader::ownedEntity(uint64_t handle, const OdDbObjectId& owner) const {
    // Only looks: no placeholder is made for a handle the file lists but does not hold, and the
    // object is not opened, so that many lists can be looked through side by side.
    const OdDbObjectId id = m_db->getOdDbObjectId(OdDbHandle(handle), false);
    const OdDbObject* obj = id.isValid() ? id.stub()->object.get() : nullptr;
    return obj && !obj->isErased() && obj->isKindOf(OdDbEntity::desc()) && obj->ownerId() == owner;
}

// R13-R2000: the entities of a block, the vertices of a polyline and the attributes of an insert form
// a chain from first to last (by next links, or by handle order among the owner's entities).
std::vector<uint64_t> Reader::chainOf(uint64_t first, uint64_t last) const {
    std::vector<uint64_t> list;
    std::set<uint64_t> seen;
    for (uint64_t h = first; h && seen.insert(h).second;) {
        list.push_back(h);
        if (h == last)
            break;
        auto it = findEntity(h);
        if (it == m_entities.end())
            break;
        if (it->second.noLinks) {
            auto nx = std::next(it);
            while (nx != m_entities.end() && nx->second.owner != it->second.owner)
                ++nx;
            h = nx == m_entities.end() ? 0 : nx->first;
        } else {
            h = nextEntityOf(h);
        }
    }
    return list;
}

// Before 2004 a polyline and an insert name only their first and last vertex or attribute; the ones
// between come from the chain. Without this a polyline read from such a file kept two vertices.
void Reader::fillSubentityChains() {
    if (m_file.version() >= DwgVersion::R2004)
        return;
    std::set<uint64_t> owners;
    for (const auto& [h, links] : m_entities)
        owners.insert(links.owner);
    for (uint64_t owner : owners) {
        OdDbObjectPtr obj = idOf(owner).openObject(OdDb::kForWrite);
        OdDbObjectIdArray* ids = nullptr;
        OdDbObjectIdArray attributes;
        OdDbBlockReferencePtr insert = OdDbBlockReference::cast(obj.get());
        if (OdDbVertexList* list = odDbVertexListOf(obj.get()))
            ids = &list->vertices;
        else if (!insert.isNull())
            ids = &(attributes = insert->attributeIds());
        if (!ids || ids->size() != 2)
            continue;
        std::vector<uint64_t> chain = chainOf((*ids)[0].getHandle(), (*ids)[1].getHandle());
        if (chain.size() <= 2 || chain.back() != uint64_t((*ids)[1].getHandle()))
            continue;  // a broken chain keeps what the owner names
        ids->clear();
        for (uint64_t h : chain)
            if (auto it = findEntity(h); it != m_entities.end() && it->second.owner == owner)
                ids->push_back(idOf(h));
        if (!insert.isNull())
            insert->setLoadedAttributes(attributes);
    }
}

void Reader::link() {
    for (const ControlEntries& c : m_controls) {
        if (c.table == m_db->getBlockTableId())
            nameBlocks(c);
        OdDbSymbolTablePtr table = OdDbSymbolTable::cast(c.table.openObject(OdDb::kForWrite).get());
        if (table.isNull())
            continue;
        std::set<uint64_t> seen;
        for (uint64_t h : c.entries) {
            if (h == 0 || !seen.insert(h).second)
                continue;
            OdDbObjectId id = idOf(h);
            if (!id.isValid())
                continue;
            table->addLoadedRecord(id);
        }
    }
    for (BlockEntities& b : m_blocks) {
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(b.block.openObject(OdDb::kForWrite).get());
        if (block.isNull())
            continue;
        if (b.blockBegin)
            block->setBlockBeginId(idOf(b.blockBegin));
        if (b.blockEnd)
            block->setBlockEndId(idOf(b.blockEnd));
        std::vector<uint64_t> chain;
        if (!b.hasOwnedList)
            chain = chainOf(b.first, b.last);
        const std::vector<uint64_t>& list = b.hasOwnedList ? b.owned : chain;
        const uint64_t blockHandle = b.block.getHandle();
        // A damaged file may list an entity twice, or one the block does not own. Before 2004 a mark
        // on the entity's links keeps each once; from 2004 on the few handles a list repeats are found
        // first, and the database tells the owner. Neither searches the block's list per entity
        // (quadratic for large blocks) or keeps a set of a million handles beside it.
        const std::set<uint64_t> repeated = b.hasOwnedList ? repeatedHandles(list) : std::set<uint64_t>();
        std::set<uint64_t> taken;
        const bool startsEmpty = block->entityIds().empty();
        block->reserveLoadedEntities(list.size());
        // Whether the block owns what its list names is looked up for the whole list first, a
        // long list side by side (the objects lie all over memory, so the lookups wait on it).
        std::vector<uint8_t> owns;
        if (b.hasOwnedList) {
            owns.resize(list.size());
            constexpr size_t kLookups = 16384;  // entries a thread looks up at a time
            auto lookUp = [&](size_t part) {
                for (size_t i = part * kLookups; i < std::min(list.size(), (part + 1) * kLookups); ++i)
                    owns[i] = ownedEntity(list[i], b.block);
            };
            const size_t parts = (list.size() + kLookups - 1) / kLookups;
            if (m_sideBySide && parts > 1) {
                m_sideBySide(parts, lookUp);
            } else {
                for (size_t part = 0; part < parts; ++part)
                    lookUp(part);
            }
        }
        for (size_t i = 0; i < list.size(); ++i) {
            const uint64_t h = list[i];
            if (b.hasOwnedList) {
                if (!repeated.empty() && repeated.count(h) && !taken.insert(h).second)
                    continue;
                if (!owns[i])
                    continue;
            } else {
                auto it = findEntity(h);
                if (it == m_entities.end() || it->second.owner != blockHandle || it->second.listed)
                    continue;
                it->second.listed = true;
            }
            OdDbObjectId id = idOf(h);
            if (!id.isValid())
                continue;
            if (startsEmpty)
                block->appendLoadedEntity(id);
            else
                block->addLoadedEntity(id);
        }
        std::vector<uint64_t>().swap(b.owned);
    }
    fillSubentityChains();
    for (auto& [id, blocks] : m_xdata) {
        OdDbObjectPtr obj = id.openObject(OdDb::kForWrite);
        if (obj.isNull())
            continue;
        OdResBufPtr head, tail;
        for (const DwgEedBlock& block : blocks) {
            std::vector<DwgGroup> groups;
            if (!dwgDecodeEed(block, m_file.version(), m_file.sections().codePage, groups)) {
                report(id.getHandle(), "extended data is malformed");
                continue;
            }
            OdString app = m_db->symbolName(idOf(block.appHandle));
            if (app.isEmpty())
                continue;
            auto append = [&](OdResBufPtr rb) {
                if (head.isNull()) {
                    head = rb;
                } else {
                    tail->setNext(rb.get());
                }
                tail = rb;
            };
            append(OdResBuf::newRb(OdResBuf::kDxfRegAppName, app));
            for (const DwgGroup& g : groups) {
                OdResBufPtr rb = OdResBuf::newRb(g.code);
                if (auto s = std::get_if<std::wstring>(&g.value))
                    rb->setString(OdString(*s));
                else if (auto i = std::get_if<int64_t>(&g.value))
                    rb->setValue(*i);
                else if (auto d = std::get_if<double>(&g.value))
                    rb->setDouble(*d);
                else if (auto p = std::get_if<DwgPoint3>(&g.value))
                    rb->setPoint3d(OdGePoint3d(p->x, p->y, p->z));
                else if (auto h = std::get_if<DwgGroupHandle>(&g.value))
                    rb->setHandle(OdDbHandle(h->value));
                else if (auto b = std::get_if<std::vector<uint8_t>>(&g.value))
                    rb->setValue(OdBinaryData(b->begin(), b->end()));
                append(rb);
            }
        }
        if (!head.isNull())
            obj->setXData(head.get());
    }
    // All is linked: what the linking needed goes before the objects are composed.
    EntityList().swap(m_entities);
    std::vector<std::pair<uint64_t, uint64_t>>().swap(m_nextEntity);
    std::vector<BlockEntities>().swap(m_blocks);
    std::vector<ControlEntries>().swap(m_controls);
    std::vector<std::pair<OdDbObjectId, std::vector<DwgEedBlock>>>().swap(m_xdata);
}

size_t Reader::readObjects() {
    const std::span<const DwgObjectLocation> map = m_file.objectMap();
    OdDbReadProgress progress(m_db, L"Loading from DWG", map.size());
    size_t read = 0;
    // At most one entry an object: the list never grows past this by doubling.
    if (m_file.version() < DwgVersion::R2004)
        m_entities.reserve(map.size());
    auto& workers = dxf::CDxfWorkers::Instance();
    // Waking the kept threads costs tens of microseconds: objects of a few kilobytes in all read
    // sooner on this thread alone. Decoding takes time by the byte (a few records of extended
    // data can outweigh hundreds of lines), so the size of the objects decides, not their count.
    constexpr size_t kMinObjectBytes = 32 * 1024;
    const bool sideBySide =
        workers.Width() > 1 && m_db->numObjects() == 0 &&
        (m_threads == DwgReadThreads::kAlways ||
         (m_threads == DwgReadThreads::kAuto && m_file.sections().objects.size >= kMinObjectBytes));
    // Objects are decoded a batch at a time and taken in, in map order, between batches; the records
    // every later batch lies beyond are given back after each, so the object area shrinks as the
    // database grows (records usually lie in map order, but the map does not promise it). A batch
    // waits for its slowest thread, and on a busy machine one descheduled thread holds all the others
    // up: batches of some ten thousand objects keep those waits few, and their slots a megabyte or
    // so (a batch four times as large took the time of one of these and 3 MB more of a drawing of
    // 50,000 objects).
    constexpr size_t kBatch = 16384;
    const size_t batches = (map.size() + kBatch - 1) / kBatch;
    std::vector<uint64_t> lowestFrom(batches + 1, m_file.sections().objects.size);
    for (size_t b = batches; b-- > 0;) {
        lowestFrom[b] = lowestFrom[b + 1];
        for (size_t i = b * kBatch; i < std::min(map.size(), (b + 1) * kBatch); ++i)
            lowestFrom[b] = std::min(lowestFrom[b], map[i].offset);
    }
    // Each giving back costs the system a flush of every thread's address cache, so records go
    // back a few megabytes at a time, not after every batch.
    constexpr uint64_t kReleaseStep = 4u << 20;
    uint64_t released = 0;
    auto release = [&](size_t batchesDone, size_t objectsDone) {
        const uint64_t below = lowestFrom[batchesDone];
        if (below < released + kReleaseStep && batchesDone < batches)
            return;
        m_file.releaseRecordsBefore(below);
        m_file.releaseMapBefore(objectsDone);
        released = below;
    };
    if (!sideBySide) {
        for (size_t i = 0; i < map.size(); ++i) {
            if (readObject(map[i]))
                ++read;
            progress.step();
            if ((i + 1) % kBatch == 0)
                release((i + 1) / kBatch, i + 1);
        }
        return read;
    }
    // On the kept threads, the database is read concurrently only while no object is added, and
    // progress moves while the drawing loads.
    constexpr size_t kChunk = 32;  // objects a thread takes at a time
    std::vector<Decoded> decoded;
    std::vector<uint64_t> handles;
    for (size_t first = 0; first < map.size(); first += kBatch) {
        const size_t count = std::min(kBatch, map.size() - first);
        decoded.resize(count);  // each slot is emptied by the thread that fills it
        // The batch's objects are added where they are decoded when each has a handle of its own
        // (files list rising handles): their ids are made now, all at once, as no thread may make
        // them while others read.
        handles.clear();
        bool distinct = true;
        for (size_t i = 0; i < count; ++i) {
            const uint64_t h = map[first + i].handle;
            distinct = distinct && h != 0 && (handles.empty() || handles.back() < h);
            handles.push_back(h);
        }
        if (distinct)
            m_db->makeOdDbObjectIds(handles);
        std::atomic<size_t> next{0};
        auto work = [&] {
            for (size_t from = next.fetch_add(kChunk); from < count; from = next.fetch_add(kChunk)) {
                for (size_t i = from; i < std::min(count, from + kChunk); ++i) {
                    decoded[i] = Decoded();
                    decode(map[first + i], false, decoded[i]);
                    if (distinct)
                        addAhead(map[first + i], decoded[i]);
                }
            }
        };
        std::vector<std::function<void()>> jobs(std::min(workers.Width(), (count + kChunk - 1) / kChunk), work);
        m_db->setConcurrentReading(true);
        try {
            workers.RunAll(jobs);
        } catch (...) {
            m_db->setConcurrentReading(false);
            throw;
        }
        m_db->setConcurrentReading(false);
        if (m_report)
            m_report->decodedAside += count;
        for (size_t i = 0; i < count; ++i) {
            if (take(map[first + i], decoded[i]))
                ++read;
            progress.step();
        }
        release(first / kBatch + 1, first + count);
    }
    return read;
}

OdResult Reader::run(OdString* message) {
    for (const DwgIssue& issue : m_file.issues())
        report(issue.handle, issue.message);
    readHeaderVariables();
    findKitClasses();
    const size_t read = readObjects();
    m_file.releaseRecords();
    if (m_report)
        m_report->objects = read;
    if (read == 0) {
        if (message)
            *message = L"no object of the drawing could be read";
        return eDwgNeedsRecovery;
    }
    link();
    const DwgSection& store = m_file.sections().dataStorage;
    for (const DwgDataStorageRecord& rec : dwgModelerDataRecords(store.data, store.size)) {
        OdBinaryData bytes;
        bytes.assign(rec.data, rec.data + rec.size);
        odDbAttachModelerData(m_db, OdDbHandle(rec.handle), bytes);
    }
    m_db->setNamedObjectsDictionaryId(idOf(m_file.header().getHandle("DICTIONARY_NAMED_OBJECTS")));
    m_db->setHandseed(OdDbHandle(m_file.header().getHandle("HANDSEED")));
    m_db->setOriginalFileVersion(dwgDbVersion(m_file.version()));
    m_db->forEachObject([&](const OdDbObjectId& id) {
        OdDbObjectPtr obj = id.openObject(OdDb::kForWrite);
        if (!obj.isNull())
            obj->composeForLoad(OdDb::kDwg, dwgDbVersion(m_file.version()));
    });
    if (message) {
        std::string text;
        for (const auto& p : m_problems)
            text += p + "\n";
        *message = OdString::fromUtf8(text);
    }
    return eOk;
}

}  // namespace

}  // namespace kit::dwg

namespace kit::dwg {

OdResult readDatabase(OdDbDatabase* db, DwgFile& file, DwgError e, OdDbAuditInfo* audit, OdString* message,
                      DwgReadReport* report, DwgReadThreads threads, const DwgSideBySide& sideBySide) {
    if (!e.ok()) {
        if (message)
            *message = OdString::fromUtf8(std::string(dwgStatusName(e.status)) + ": " + e.message);
        return resultOf(e.status);
    }
    // Tables read from DWG are drawn from their cells, which only this layer can decode.
    odDbSetTableGroupsDecoder(&dwgTableGroups);
    Reader reader(db, file, audit, report, threads, sideBySide);
    // The objects read, on this thread and the kept ones, take their memory from the database's pool.
    OdRxObjectPool::Scope pooled(db->objectPool());
    // Nothing the database raises while the drawing is linked up may escape the reader.
    try {
        return reader.run(message);
    } catch (const OdError& err) {
        if (message)
            *message = OdString(L"the drawing could not be linked up: ") + err.description();
        return eDwgNeedsRecovery;
    } catch (const std::bad_alloc&) {
        // Not a damaged file: the drawing is larger than the memory left.
        if (message)
            *message = L"not enough memory to read the drawing";
        return eOutOfMemory;
    } catch (const std::exception& err) {
        if (message)
            *message = OdString(L"the drawing could not be read: ") + OdString::fromUtf8(err.what());
        return eDwgNeedsRecovery;
    }
}

}  // namespace kit::dwg

OdResult odDwgReadDatabase(OdDbDatabase* db, const std::uint8_t* data, std::size_t size, OdDbAuditInfo* audit,
                           OdString* message, kit::dwg::DwgReadReport* report, kit::dwg::DwgReadThreads threads) {
    kit::dwg::DwgFile file;
    const kit::dwg::DwgSideBySide sideBySide = kit::dwg::keptThreadsFor(size, threads);
    kit::dwg::DwgError e = file.read(data, size, true, sideBySide);
    return kit::dwg::readDatabase(db, file, e, audit, message, report, threads, sideBySide);
}

OdResult odDwgReadDatabaseView(OdDbDatabase* db, const std::uint8_t* data, std::size_t size,
                               const std::function<void(std::size_t, std::size_t)>& release, OdDbAuditInfo* audit,
                               OdString* message, kit::dwg::DwgReadReport* report) {
    kit::dwg::DwgFile file;
    const kit::dwg::DwgSideBySide sideBySide = kit::dwg::keptThreadsFor(size, kit::dwg::DwgReadThreads::kAuto);
    kit::dwg::DwgError e = file.readView(data, size, release, true, sideBySide);
    return kit::dwg::readDatabase(db, file, e, audit, message, report, kit::dwg::DwgReadThreads::kAuto, sideBySide);
}

namespace {

class OdDwgFileFormat : public OdDbFileFormat {
public:
    OdString name() const override { return L"DWG"; }
    OdDb::SaveType saveType() const override { return OdDb::kDwg; }
    bool canRead(const std::uint8_t* head, std::size_t size) const override {
        return size >= 6 && head[0] == 'A' && head[1] == 'C' && head[2] >= '0' && head[2] <= '9';
    }
    OdResult read(OdDbDatabase* db, const OdBinaryData& file, const OdString& path,
                  OdDbAuditInfo* audit) override {
        (void)path;
        return odDwgReadDatabase(db, file.data(), file.size(), audit);
    }
    bool readsViews() const override { return true; }
    OdResult readView(OdDbDatabase* db, const std::uint8_t* data, std::size_t size,
                      const std::function<void(std::size_t, std::size_t)>& release, const OdString&,
                      OdDbAuditInfo* audit) override {
        return odDwgReadDatabaseView(db, data, size, release, audit);
    }
    OdResult recover(OdDbDatabase* db, const OdBinaryData& file, const OdString& path,
                     OdDbAuditInfo* audit) override {
        OdString message;
        OdResult res = odDwgRecoverDatabase(db, file.data(), file.size(), audit, &message);
        if (res != eOk)
            throw OdError(res, OdString(path) + OdString(L": ") + message);
        return eOk;
    }
    bool canWrite(OdDb::DwgVersion) const override { return false; }
    OdResult write(const OdDbDatabase*, OdBinaryData&, OdDb::DwgVersion) override {
        return eNotImplementedYet;
    }
};

}  // namespace

void odRegisterDwgFormat() {
    OdSmartPtr<OdDbFileFormat> format(new OdDwgFileFormat);
    odDbRegisterFileFormat(format.get());
    // DWG data of tables also reaches drawings read from DXF (as the proxies the kit writes of them).
    odDbSetTableGroupsDecoder(&kit::dwg::dwgTableGroups);
}

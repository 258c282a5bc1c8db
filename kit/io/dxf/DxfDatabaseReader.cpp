#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <thread>
#include <unordered_map>
#include <vector>

#include "kit/db/Db2dPolyline.h"
#include "kit/db/Db3dPolyline.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbDwgFixedTypes.h"
#include "kit/db/DbEntity.h"
#include "kit/db/DbKeptData.h"
#include "kit/db/DbPolyFaceMesh.h"
#include "kit/db/DbPolygonMesh.h"
#include "kit/db/DbProxyEntity.h"
#include "kit/db/DbProxyObject.h"
#include "kit/db/DbReadProgress.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbSymbolTableRecord.h"
#include "kit/db/ResBufItems.h"
#include "kit/io/dxf/DxfClassMap.h"
#include "kit/io/dxf/DxfDatabaseIo.h"
#include "kit/io/dxf/DxfFilers.h"
#include "kit/io/dxf/DxfFlatDocument.h"
#include "kit/io/dxf/DxfSummary.h"
#include "kit/io/dxf/DxfWorkers.h"
#include "kit/runtime/OdError.h"
#include "platform/core/Utf8.h"

namespace dxf {

namespace {

struct TTableKind {
    const char* name;
    OdDbField::Table table;
};

constexpr TTableKind kTables[] = {
    {"VPORT", OdDbField::kViewportTable},     {"LTYPE", OdDbField::kLinetypeTable},
    {"LAYER", OdDbField::kLayerTable},        {"STYLE", OdDbField::kTextStyleTable},
    {"VIEW", OdDbField::kViewTable},          {"UCS", OdDbField::kUCSTable},
    {"APPID", OdDbField::kRegAppTable},       {"DIMSTYLE", OdDbField::kDimStyleTable},
    {"BLOCK_RECORD", OdDbField::kBlockTable},
};

OdDbSymbolTablePtr NewTable(OdDbField::Table table) {
    switch (table) {
        case OdDbField::kViewportTable:
            return OdDbViewportTable::createObject();
        case OdDbField::kLinetypeTable:
            return OdDbLinetypeTable::createObject();
        case OdDbField::kLayerTable:
            return OdDbLayerTable::createObject();
        case OdDbField::kTextStyleTable:
            return OdDbTextStyleTable::createObject();
        case OdDbField::kViewTable:
            return OdDbViewTable::createObject();
        case OdDbField::kUCSTable:
            return OdDbUCSTable::createObject();
        case OdDbField::kRegAppTable:
            return OdDbRegAppTable::createObject();
        case OdDbField::kDimStyleTable:
            return OdDbDimStyleTable::createObject();
        default:
            return OdDbBlockTable::createObject();
    }
}

bool IsProxy(const OdDbObject* obj) {
    return obj->isKindOf(OdDbProxyEntity::desc()) || obj->isKindOf(OdDbProxyObject::desc());
}

OdDbProxyData* ProxyDataOf(OdDbObject* obj) {
    if (auto pe = OdDbProxyEntity::cast(obj)) {
        return &pe->proxyData();
    }
    if (auto po = OdDbProxyObject::cast(obj)) {
        return &po->proxyData();
    }
    return nullptr;
}

bool IsSubEntity(std::string_view type) {
    return type == "VERTEX" || type == "ATTRIB" || type == "SEQEND";
}

// Record types whose kit class the record's own flags (or, for a vertex, its polyline's class) pick.
enum class EFlagClass : std::uint8_t { kNone, kDimension, kPolyline, kVertex, kInsert };

EFlagClass FlagClassOf(std::string_view type) {
    return type == "DIMENSION" ? EFlagClass::kDimension
           : type == "POLYLINE" ? EFlagClass::kPolyline
           : type == "VERTEX"   ? EFlagClass::kVertex
           : type == "INSERT"   ? EFlagClass::kInsert
                                : EFlagClass::kNone;
}

// The kit class of a record of a known type (`info` its class record) by the record's flags.
std::string_view FlaggedClassName(const TDxfRecordView& r, EFlagClass flagClass, std::string_view parentClass,
                                  const TDxfClassInfo& info) {
    switch (flagClass) {
        case EFlagClass::kDimension: {
            static const char* kKinds[] = {"AcDbRotatedDimension",      "AcDbAlignedDimension",
                                           "AcDb2LineAngularDimension", "AcDbDiametricDimension",
                                           "AcDbRadialDimension",       "AcDb3PointAngularDimension",
                                           "AcDbOrdinateDimension"};
            int kind = static_cast<int>(r.Integer(70) & 7);
            return kind < 7 ? kKinds[kind] : kKinds[0];
        }
        case EFlagClass::kPolyline: {
            std::int64_t f = r.Integer(70);
            return (f & 64)   ? "AcDbPolyFaceMesh"
                   : (f & 16) ? "AcDbPolygonMesh"
                   : (f & 8)  ? "AcDb3dPolyline"
                              : "AcDb2dPolyline";
        }
        case EFlagClass::kVertex: {
            if (parentClass == "AcDbPolyFaceMesh") {
                return (r.Integer(70) & 64) ? "AcDbPolyFaceMeshVertex" : "AcDbFaceRecord";
            }
            if (parentClass == "AcDbPolygonMesh") {
                return "AcDbPolygonMeshVertex";
            }
            return parentClass == "AcDb3dPolyline" ? "AcDb3dPolylineVertex" : "AcDb2dVertex";
        }
        case EFlagClass::kInsert:
            if (r.Integer(70, 1) > 1 || r.Integer(71, 1) > 1) {
                return "AcDbMInsertBlock";
            }
            return info.className;
        case EFlagClass::kNone:
            break;
    }
    return info.className;
}

// Where the parts of a record are: the common groups up to the first subclass marker (the owner is
// the 330 among them; later 330 groups are the class's own references), the class's groups, and the
// extended data from the first 1001 on.
struct TRecordLayout {
    std::size_t marker = 0;
    std::size_t xdata = 0;
    std::size_t keepFrom = 0;     // what a proxy keeps as groups: from here up to the extended data
    std::uint64_t fileOwner = 0;  // resolved only when no owner is given (the object reads it too)
    OdDbHandle fileHandle;
};

TRecordLayout LayoutOf(const TDxfRecordView& r, bool entity) {
    const auto& groups = r.groups;
    TRecordLayout l;
    l.marker = groups.size();
    l.xdata = groups.size();
    std::size_t i = 0;
    for (; i < groups.size(); ++i) {
        const TDxfGroupView& g = groups[i];
        std::uint64_t h = 0;
        if (g.code == 100) {
            l.marker = i;
            break;
        } else if (g.code == 330 && l.fileOwner == 0 && DxfParseHandle(g.text, h)) {
            l.fileOwner = h;
        } else if (g.code == 1001 && l.xdata == groups.size()) {
            l.xdata = i;
        } else if ((g.code == 5 || g.code == 105) && l.fileHandle.isNull() && DxfParseHandle(g.text, h)) {
            l.fileHandle = OdDbHandle(h);  // DIMSTYLE records name theirs with 105
        }
    }
    // After the first marker only the start of the extended data is looked for: the long run of a
    // record's own groups is passed over with one comparison each.
    for (; l.xdata == groups.size() && i < groups.size(); ++i) {
        if (groups[i].code == 1001) {
            l.xdata = i;
        }
    }
    // An entity files its common part under "AcDbEntity" itself; a proxy keeps what follows.
    l.keepFrom = l.marker;
    if (entity) {
        l.keepFrom = groups.size();
        for (std::size_t i = l.marker; i < l.xdata; ++i) {
            if (groups[i].code == 100 && groups[i].text != "AcDbEntity") {
                l.keepFrom = i;
                break;
            }
        }
    }
    return l;
}

// Appends groups [from, to) to a chain of kept groups, read as the database's proxies read theirs.
void AppendGroupsTo(CDxfInFiler& filer, std::span<const TDxfGroupView> groups, std::size_t from,
                    std::size_t to, OdResBufPtr& head, OdResBuf*& tail) {
    filer.Reset(groups.subspan(from, to - from));
    for (std::size_t i = from; i < to; ++i) {
        OdResBufPtr rb = odDbReadDxfItem(&filer, filer.nextItem());
        if (!tail) {
            head = std::move(rb);
            tail = head.get();
        } else {
            tail = odResBufLink(tail, std::move(rb));
        }
    }
}

// Whether the records after a POLYLINE or INSERT belong to it.
bool HasFollowers(const TDxfRecordView& r) {
    return r.type == "POLYLINE" || (r.type == "INSERT" && r.Integer(66) == 1);
}

// Whether objects of a class keep the VERTEX, ATTRIB and SEQEND records after them as a list.
bool KeepsSubEntitiesOfClass(const OdRxClass* cls) {
    return cls->isDerivedFrom(OdDb2dPolyline::desc()) || cls->isDerivedFrom(OdDb3dPolyline::desc()) ||
           cls->isDerivedFrom(OdDbPolyFaceMesh::desc()) || cls->isDerivedFrom(OdDbPolygonMesh::desc()) ||
           cls->isDerivedFrom(OdDbBlockReference::desc());
}

// What an entity does with the VERTEX, ATTRIB and SEQEND records after it, by its class.
enum class ESubEntityOwner : std::uint8_t {
    kNone,
    kProxy,
    k2dPolyline,
    k3dPolyline,
    kPolyFaceMesh,
    kPolygonMesh,
    kInsert
};

// A record's kit class as far as its own groups tell it.
struct TTypeClass {
    std::string_view type;
    std::string_view className;  // empty or `cls` null: a proxy
    OdRxClass* cls = nullptr;
    bool proxy = true;
    bool keepsSubEntities = false;  // of a modelled class that keeps the records after it as a list
};

// The CLASS records of a file by the DXF name they give.
using TClassRecords = std::unordered_map<std::string_view, const TDxfRecordView*>;

// The CLASS record of a record type; null when the file has none.
const TDxfRecordView* ClassRecordIn(const TClassRecords& records, std::string_view type) {
    auto record = records.empty() ? records.end() : records.find(type);
    return record != records.end() ? record->second : nullptr;
}

// The kit class of a class name in static text (the class tables, the fixed DWG types), looked up in
// the registry once a thread until a class is registered or unregistered: every read meets the same
// few dozen classes again.
template <class TMakeName>
OdRxClass* KnownKitClass(const void* text, const TMakeName& makeName) {
    struct TKnown {
        std::uint64_t generation = ~std::uint64_t(0);
        std::unordered_map<const void*, OdRxClass*> byText;  // by the text's address
    };
    thread_local TKnown known;
    const std::uint64_t generation = odrxClassRegistryGeneration();
    if (known.generation != generation) {
        known.byText.clear();
        known.generation = generation;
    }
    auto [it, added] = known.byText.try_emplace(text, nullptr);
    if (added) {
        it->second = odrxGetClass(makeName());
    }
    return it->second;
}
OdRxClass* KitClassOf(std::string_view className) {
    return KnownKitClass(className.data(), [className] { return OdString::fromUtf8(className); });
}
OdRxClass* KitClassOf(const wchar_t* className) {
    return KnownKitClass(className, [className] { return OdString(className); });
}

// Kit classes of records for one thread. A stretch holds few types and, of those whose flags pick
// the class, few classes: the types and classes met are remembered rather than looked up (a hash of
// the type, the class registry) for each of thousands of vertices.
class CRecordClasses {
public:
    // `classRecords`: the file's, for ClassRecordOf; they must not change while this is used.
    explicit CRecordClasses(const TClassRecords* classRecords = nullptr) : m_classRecords(classRecords) {}

    TTypeClass Of(const TDxfRecordView& r, std::string_view parentClass) {
        const TTypeEntry& e = EntryOf(r.type);
        if (!e.info) {
            return TTypeClass{r.type, {}, nullptr, true, false};
        }
        if (e.flagClass == EFlagClass::kNone) {
            TTypeClass t = e.known;
            t.type = r.type;
            return t;
        }
        TTypeClass t = Named(FlaggedClassName(r, e.flagClass, parentClass, *e.info));
        t.type = r.type;
        return t;
    }

    // The file's CLASS record of a record type; null when it has none.
    const TDxfRecordView* ClassRecordOf(std::string_view type) { return EntryOf(type).classRecord; }

private:
    struct TTypeEntry {
        std::string_view type;
        std::uint64_t head = 0;  // the type's first eight bytes, zero-padded: most types differ in them
        const TDxfClassInfo* info = nullptr;  // null: a type we do not know
        EFlagClass flagClass = EFlagClass::kNone;
        TTypeClass known;  // the class of every record of the type, unless its flags pick it
        const TDxfRecordView* classRecord = nullptr;
    };
    static std::uint64_t HeadOf(std::string_view type) {
        std::uint64_t head = 0;
        if (!type.empty()) {
            std::memcpy(&head, type.data(), std::min<std::size_t>(type.size(), sizeof head));
        }
        return head;
    }
    const TTypeEntry& EntryOf(std::string_view type) {
        // A slot by the type's first bytes and length: types met again are found at once, and a type
        // that shares its slot with another takes it over.
        const std::uint64_t head = HeadOf(type);
        TTypeEntry& e = m_recent[((head ^ type.size()) * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits)];
        if (e.head == head && e.type.size() == type.size() && !e.type.empty() &&
            (type.size() <= sizeof head || e.type == type)) {
            return e;
        }
        e.type = type;
        e.head = head;
        e.info = DxfClassFor(type);
        e.classRecord = m_classRecords ? ClassRecordIn(*m_classRecords, type) : nullptr;
        e.flagClass = FlagClassOf(type);
        e.known = e.info && e.flagClass == EFlagClass::kNone ? Named(e.info->className) : TTypeClass();
        return e;
    }
    // Class names come from static tables: their text tells them apart.
    TTypeClass Named(std::string_view className) {
        for (const TTypeClass& t : m_byName) {
            if (t.className.data() == className.data()) {
                return t;
            }
        }
        TTypeClass t;
        t.className = className;
        t.cls = className.empty() ? nullptr : KitClassOf(className);
        t.proxy = !t.cls || t.cls->isDerivedFrom(OdDbProxyEntity::desc());
        t.keepsSubEntities = !t.proxy && KeepsSubEntitiesOfClass(t.cls);
        m_byName.push_back(t);
        return t;
    }
    const TClassRecords* m_classRecords;
    static constexpr unsigned kSlotBits = 6;
    std::array<TTypeEntry, std::size_t{1} << kSlotBits> m_recent;
    std::vector<TTypeClass> m_byName;
};

// What the reader makes of a record before reading it, in the order the checks go.
enum class ERecordKind : std::uint8_t {
    kNone,           // headless: no object
    kBlockBoundary,  // BLOCK, ENDBLK
    kOther,
    kNamesBlock,  // INSERT, DIMENSION
    kSubEntity,   // VERTEX, ATTRIB
    kSeqend,
};

struct TRecordFacts {
    std::string_view className;  // its class when it belongs to no other entity, as TTypeClass
    OdRxClass* cls;
    std::uint64_t handle;  // its own, 0 for none
    ERecordKind kind;
    bool proxy;
    bool keepsSubEntities;
    bool hasFollowers;
};

// A record's own handle, 0 for none.
std::uint64_t FileHandleOf(const TDxfRecordView& r) {
    for (const auto& g : r.groups) {
        std::uint64_t h = 0;
        if (g.code == 100) {
            break;
        }
        if ((g.code == 5 || g.code == 105) && DxfParseHandle(g.text, h)) {
            return h;
        }
    }
    return 0;
}

TRecordFacts RecordFacts(const TDxfRecordView& r, bool entity, CRecordClasses& classes) {
    TRecordFacts f{};
    if (r.headless) {
        f.kind = ERecordKind::kNone;
        return f;
    }
    if (r.type == "BLOCK" || r.type == "ENDBLK") {
        f.kind = ERecordKind::kBlockBoundary;
        return f;
    }
    if (entity && IsSubEntity(r.type)) {
        f.kind = r.type == "SEQEND" ? ERecordKind::kSeqend : ERecordKind::kSubEntity;
    } else {
        f.kind = r.type == "INSERT" || r.type == "DIMENSION" ? ERecordKind::kNamesBlock : ERecordKind::kOther;
    }
    const TTypeClass known = classes.Of(r, {});
    f.className = known.className;
    f.cls = known.cls;
    f.proxy = known.proxy;
    f.keepsSubEntities = known.keepsSubEntities;
    f.hasFollowers = HasFollowers(r);
    f.handle = FileHandleOf(r);
    return f;
}

// Whether a handle comes twice. The handles of a file lie close together as a rule: one bit for each
// handle of their range, where that is not much larger than their count, is quicker than sorting them.
bool HasRepeats(std::vector<std::uint64_t>& handles) {
    if (handles.empty()) {
        return false;
    }
    const auto [low, high] = std::minmax_element(handles.begin(), handles.end());
    const std::uint64_t first = *low;
    const std::uint64_t range = *high - first;
    if (range / 64 > handles.size()) {
        std::sort(handles.begin(), handles.end());
        return std::adjacent_find(handles.begin(), handles.end()) != handles.end();
    }
    std::vector<std::uint64_t> seen(static_cast<std::size_t>(range / 64 + 1));
    for (const std::uint64_t h : handles) {
        std::uint64_t& word = seen[static_cast<std::size_t>((h - first) / 64)];
        const std::uint64_t bit = std::uint64_t{1} << ((h - first) % 64);
        if (word & bit) {
            return true;
        }
        word |= bit;
    }
    return false;
}

bool KeepsSubEntities(const OdDbObject* obj) {
    return KeepsSubEntitiesOfClass(obj->isA());
}

ESubEntityOwner SubEntityOwnerOf(const OdRxClass* cls) {
    return cls->isDerivedFrom(OdDbProxyEntity::desc())      ? ESubEntityOwner::kProxy
           : cls->isDerivedFrom(OdDb2dPolyline::desc())     ? ESubEntityOwner::k2dPolyline
           : cls->isDerivedFrom(OdDb3dPolyline::desc())     ? ESubEntityOwner::k3dPolyline
           : cls->isDerivedFrom(OdDbPolyFaceMesh::desc())   ? ESubEntityOwner::kPolyFaceMesh
           : cls->isDerivedFrom(OdDbPolygonMesh::desc())    ? ESubEntityOwner::kPolygonMesh
           : cls->isDerivedFrom(OdDbBlockReference::desc()) ? ESubEntityOwner::kInsert
                                                            : ESubEntityOwner::kNone;
}

// Puts a VERTEX, ATTRIB or SEQEND in the list of the modelled entity that owns it, of the kind its
// class tells (no proxy).
template <class TPolyline>
void AddVertexTo(OdDbObject* owner, const OdDbObjectId& id, bool seqend) {
    auto* p = static_cast<TPolyline*>(owner);
    seqend ? p->setSeqendId(id) : p->addLoadedVertex(id);
}

void AddSubEntity(OdDbObject* owner, ESubEntityOwner kind, const OdDbObjectId& id, bool seqend) {
    switch (kind) {
        case ESubEntityOwner::k2dPolyline:
            AddVertexTo<OdDb2dPolyline>(owner, id, seqend);
            break;
        case ESubEntityOwner::k3dPolyline:
            AddVertexTo<OdDb3dPolyline>(owner, id, seqend);
            break;
        case ESubEntityOwner::kPolyFaceMesh:
            AddVertexTo<OdDbPolyFaceMesh>(owner, id, seqend);
            break;
        case ESubEntityOwner::kPolygonMesh:
            AddVertexTo<OdDbPolygonMesh>(owner, id, seqend);
            break;
        case ESubEntityOwner::kInsert: {
            auto* p = static_cast<OdDbBlockReference*>(owner);
            seqend ? p->setSeqendId(id) : p->addLoadedAttribute(id);
            break;
        }
        case ESubEntityOwner::kNone:
        case ESubEntityOwner::kProxy:
            break;
    }
}

class CReader {
public:
    CReader(OdDbDatabase* db, CDxfFlatDocument& doc, EDxfReadThreads threads, const TDxfRelease& release)
        : m_db(db),
          m_doc(doc),
          m_version(DxfToDwgVersion(doc.Version())),
          m_filer(db, m_version),
          m_threads(ThreadsFor(doc, threads)),
          m_release(release) {}

    OdResult Run(std::string& message);
    const TDxfReadStats& Stats() const { return m_stats; }

private:
    static EDxfReadThreads ThreadsFor(const CDxfFlatDocument& doc, EDxfReadThreads asked) {
        return asked == EDxfReadThreads::kAuto && doc.GroupCount() < kDxfMinGroupsSideBySide
                   ? EDxfReadThreads::kInOrder
                   : asked;
    }
    void ScanHandles();
    void ReadTables(const TDxfSectionView& section);
    void EnsureTables();
    void ReadBlocks(const TDxfSectionView& section);
    void ReadEntities(const TDxfSectionView& section);
    void ReadObjects(const TDxfSectionView& section);
    void ReadHeader(const TDxfSectionView& section);
    void ReadThumbnail(const TDxfSectionView& section);
    void ReadDataStorage(const TDxfSectionView& section);

    // Reads one record into a new object of its class (a proxy for types we do not model), adds it to
    // the database under its file handle with `owner`, and answers its id.
    OdDbObjectId AddRecord(const TDxfRecordView& r, const OdDbObjectId& owner, std::string_view parentClass,
                           bool entity, OdDbObjectPtr* created = nullptr);
    OdDbObjectPtr NewObject(const TDxfRecordView& r, std::string_view parentClass, bool entity);
    // A new object of the kit class `cls`, or a proxy when it is null; safe on any thread.
    OdDbObjectPtr MakeObject(const TDxfRecordView& r, std::string_view className, OdRxClass* cls,
                             bool entity) const {
        return MakeObject(r, className, cls, entity, ClassRecordIn(m_classRecords, r.type));
    }
    // The same with the file's class record of the record's type (null: none).
    OdDbObjectPtr MakeObject(const TDxfRecordView& r, std::string_view className, OdRxClass* cls, bool entity,
                             const TDxfRecordView* classRecord) const;
    TClassRecords m_classRecords;  // CLASS records by DXF name
    // Reads a record into a new object through `filer`; safe on any thread while the database reads
    // concurrently.
    OdResult ReadObject(const TDxfRecordView& r, const TRecordLayout& layout, OdDbObject* obj,
                        CDxfInFiler& filer) const;
    // Reads the records of a section whose reading needs nothing the records before them add (modelled,
    // non-proxy classes; not the sub-entities that follow a polyline or insert) into new objects on
    // the kept worker threads, ahead of the in-order pass that adds them (see TakePrepared).
    // `blocksKnown`: every block named in the records has its block record already. `addAhead`: the
    // records are entities of model and paper space, or of the blocks (every block with its record
    // already), which the threads may add to the database themselves where the in-order pass would
    // add them as they stand (see AppendAddedAhead).
    // `owner` follows which entity sub-entities belong to from one call to the next, over the
    // stretches of a section read one after another.
    enum class EOwner { kNone, kModelled, kProxy };
    enum class EAddAhead { kNo, kToSpaces, kToBlocks };
    struct TOwner {
        EOwner kind = EOwner::kNone;
        std::string_view className;
    };
    void Prepare(std::span<const TDxfRecordView> records, bool entity, bool blocksKnown, TOwner& owner,
                 EAddAhead addAhead = EAddAhead::kNo);
    struct TRecordClass {
        std::string_view className;  // the kit class; empty or `cls` null: a proxy
        OdRxClass* cls;
        std::string_view parentClass;  // of the entity a sub-entity belongs to
        bool addAhead;
        OdDbObjectId block;  // that an entity of a block is added to; null: the space its flag names
        bool owns;               // an entity added ahead that the records after it may join there
        std::size_t subEntityOf;  // of such a sub-entity: its entity's index in the records, else kNoRecord
    };
    static constexpr std::size_t kNoRecord = ~std::size_t(0);
    struct TPrepared {
        OdDbObjectPtr object;
        TRecordLayout layout;
        std::string_view parentClass;
        OdDbObjectId added;  // when a thread added the object already (`object` then only kept for
        OdDbObjectId block;  // the records after it), and the block it went to (of a sub-entity: its entity)
        bool subEntity = false;  // a sub-entity a thread added to its entity (`block`)
        bool takesSubEntities = false;  // of an entity added ahead: its sub-entities may be added ahead
    };
    // Adds a sub-entity read ahead to the entity before it, once that one is read (`ready`), as the
    // in-order pass would (ReadEntityInto), on the thread that read it; null when that is left to the
    // in-order pass.
    OdDbObjectId AddSubEntityAhead(const TDxfRecordView& r, const TRecordLayout& layout, OdDbObject* obj,
                                   const TRecordClass& c, const std::vector<std::atomic<std::uint8_t>>& ready,
                                   OdDbObjectId& entity) const;
    // Adds an entity read ahead to its block (null: the space its flag names) under its file handle, on
    // the thread that read it; null when that is left to the in-order pass.
    OdDbObjectId AddAhead(const TDxfRecordView& r, const TRecordLayout& layout, OdDbObject* obj,
                          OdDbObjectId& block) const;
    // The in-order pass's part for a record whose object a thread added: the object joins its block's
    // list of entities and may own the records after it. False for a record not added ahead.
    bool AppendAddedAhead(const TDxfRecordView& r, OdDbObjectPtr& lastMain, OdDbObjectId& lastMainId);
    // The object read ahead for a record and where its parts are, handed over once; a null object
    // when there is none or it was read for another owner's class.
    TPrepared TakePrepared(const TDxfRecordView& r, bool entity, std::string_view parentClass);
    std::vector<TPrepared> m_prepared;  // by index in the records of the last Prepare
    const TDxfRecordView* m_preparedFirst = nullptr;
    OdDbObjectId AddToDatabase(OdDbObject* obj, const OdDbObjectId& owner);
    OdDbObjectId BlockFor(const std::string& name, bool create);
    // Reads an entity record of a block; VERTEX, ATTRIB and SEQEND records go to the entity before them.
    void ReadEntityInto(const TDxfRecordView& r, const OdDbObjectId& block, OdDbObjectPtr& lastMain,
                        OdDbObjectId& lastMainId);
    // A proxy record that carries DWG data of a class the file's CLASSES section names (as we write
    // objects kept from DWG) becomes that object again: of its kit class when the kit keeps objects of
    // it, else a proxy that stands for the class, with the data as DWG read it.
    void UnwrapDwgProxy(const TDxfRecordView& r, const TRecordLayout& layout, OdDbObjectPtr& obj,
                        bool entity);
    // Appends the groups of a sub-entity record to the proxy that owns it.
    void AppendToProxy(OdDbObject* proxy, const TDxfRecordView& r);
    // A proxy reads its common groups and extended data itself; its kept groups [from, to) are built
    // here in one pass (long proxies, solids and tables, have thousands of groups).
    OdResult ReadProxy(OdDbObject* proxy, std::span<const TDxfGroupView> groups, std::size_t from,
                       std::size_t to, CDxfInFiler& filer) const;
    // Appends groups [from, to) to a proxy's kept groups as the same items the database's proxies keep.
    void AppendGroups(OdDbObject* proxy, std::span<const TDxfGroupView> groups, std::size_t from,
                      std::size_t to);
    void AppendItem(OdDbObject* proxy, const OdResBufPtr& item);
    // The last kept group of a proxy, remembered across the records that add to it.
    OdResBuf*& TailOf(OdDbObject* proxy, OdDbProxyData* data);
    std::unordered_map<const OdDbObject*, OdResBuf*> m_tails;    // last kept group of each proxy
    CRecordClasses m_recordClasses{&m_classRecords};  // of the records read in order
    std::vector<const TDxfRecordView*> m_classList;  // CLASS records in file order (numbers 500 on)
    struct TClassNames {
        bool made = false;
        OdString dxfName, className, applicationName;
        OdRxClass* cls = nullptr;
    };
    std::vector<TClassNames> m_classListNames;  // of m_classList, as proxies of R13 and R14 files ask
    // The block entities are being added to, kept open while its entities follow one another.
    OdDbBlockTableRecord* OpenBlock(const OdDbObjectId& block);
    OdDbObjectId m_openBlockId;
    OdDbBlockTableRecordPtr m_openBlock;
    // Of the entity sub-entities are read for: its class, the class's name and what it keeps.
    const OdRxClass* m_parentClass = nullptr;
    std::string m_parentClassName;
    ESubEntityOwner m_parentKind = ESubEntityOwner::kNone;

    [[noreturn]] void Fail(OdResult res, std::size_t line, const std::string& what) {
        throw OdError(res, OdString::fromUtf8((m_doc.WasBinary() ? "byte offset " : "line ") +
                                              std::to_string(line) + ": " + what));
    }

    OdDbDatabase* m_db;
    CDxfFlatDocument& m_doc;
    OdDb::DwgVersion m_version;
    CDxfInFiler m_filer;
    std::size_t m_line = 0;  // of the record being read
    std::uint64_t m_maxHandle = 0;
    OdDbObjectId m_blockTable;
    OdDbObjectId m_modelSpace;
    OdDbObjectId m_paperSpace;
    std::unordered_map<std::string, OdDbObjectId> m_blocksByUpperName;
    bool m_startedEmpty = false;        // the database held no object before the read
    EDxfReadThreads m_threads;
    const TDxfRelease& m_release;
    TDxfReadStats m_stats;
};

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

void CReader::ScanHandles() {
    // New objects (records without handles, tables an R12 file lacks) take handles above every
    // handle of the file, so that none collides with an object read later.
    m_maxHandle = m_doc.MaxHandle();
    if (m_db->handseed().value() <= m_maxHandle) {
        m_db->setHandseed(OdDbHandle(m_maxHandle + 1));
    }
}

OdDbObjectPtr CReader::NewObject(const TDxfRecordView& r, std::string_view parentClass, bool entity) {
    const TTypeClass c = m_recordClasses.Of(r, parentClass);
    return MakeObject(r, c.className, c.cls, entity, m_recordClasses.ClassRecordOf(r.type));
}

OdDbObjectPtr CReader::MakeObject(const TDxfRecordView& r, std::string_view className, OdRxClass* cls,
                                  bool entity, const TDxfRecordView* classRecord) const {
    if (OdDbObjectPtr obj = cls ? OdDbObject::cast(cls->create()) : OdDbObjectPtr(); obj) {
        // Proxies written by other programs (ACAD_PROXY_ENTITY) keep the type they were filed under.
        if (IsProxy(obj.get())) {
            if (auto pe = OdDbProxyEntity::cast(obj); pe && pe->originalDxfName().isEmpty()) {
                pe->proxyData().originalDxfName = OdString::fromUtf8(r.type);
            } else if (auto po = OdDbProxyObject::cast(obj); po && po->originalDxfName().isEmpty()) {
                po->proxyData().originalDxfName = OdString::fromUtf8(r.type);
            }
        } else if (classRecord) {
            // An object the kit keeps as read remembers its class record, as read from DWG it does.
            // Most types have no class record: asked first, it spares them the walk of kept classes.
            if (OdDbProxyData* kept = odDbKeptDataOf(obj.get())) {
                const TDxfRecordView& c = *classRecord;
                kept->originalDxfName = OdString::fromUtf8(r.type);
                kept->originalClassName = OdString::fromUtf8(c.Text(2));
                kept->applicationName = OdString::fromUtf8(c.Text(3));
                kept->proxyFlags = static_cast<int>(c.Integer(90));
            }
        }
        return obj;
    }
    OdDbObjectPtr proxy = entity ? OdDbObjectPtr(OdDbProxyEntity::createObject())
                                 : OdDbObjectPtr(OdDbProxyObject::createObject());
    OdDbProxyData* data = ProxyDataOf(proxy.get());
    data->originalDxfName = OdString::fromUtf8(r.type);
    data->originalClassName = OdString::fromUtf8(className);
    data->wasEntity = entity;
    // The file's class record tells what the application called the class.
    if (classRecord) {
        const TDxfRecordView& c = *classRecord;
        data->originalClassName = OdString::fromUtf8(c.Text(2));
        data->applicationName = OdString::fromUtf8(c.Text(3));
        data->proxyFlags = static_cast<int>(c.Integer(90));
    }
    return proxy;
}

void CReader::Prepare(std::span<const TDxfRecordView> records, bool entity, bool blocksKnown, TOwner& owner,
                      EAddAhead addAheadTo) {
    bool addAhead = addAheadTo != EAddAhead::kNo;
    m_prepared.clear();
    m_preparedFirst = nullptr;
    // Worth the threads only for files of some size: waking them costs tens of microseconds.
    constexpr std::size_t kMinGroups = 4000;
    constexpr std::size_t kChunkGroups = 500;
    // Only into a database that started empty: reading must not meet objects someone else made.
    if (m_threads == EDxfReadThreads::kInOrder || !m_startedEmpty || records.empty() ||
        CDxfWorkers::Instance().Width() < 2) {
        return;
    }
    // The threads wake while the passes below work out what to read, when there will be enough: they
    // then start on it at once.
    std::size_t groups = 0;
    for (std::size_t i = 0; i < records.size() && groups < kMinGroups; ++i) {
        groups += records[i].groups.size() + 1;
    }
    if (groups >= kMinGroups) {
        CDxfWorkers::Instance().WakeAhead();
    }
    const TDxfRecordView* base = records.data();
    struct TTask {
        std::size_t first;  // index in the document's records
        std::size_t count;
        std::size_t groups;
        bool owners;  // the one record is an entity whose sub-entities may be added ahead
        std::vector<TRecordClass> classes;  // of each record
    };
    std::vector<TTask> tasks;
    std::size_t total = 0;
    // What each record tells of itself, worked out side by side: over a large drawing's stretch of a
    // hundred thousand records it costs more than the pass below that needs it.
    std::vector<TRecordFacts> facts(records.size());
    auto factsOf = [&](std::size_t from, std::size_t to) {
        CRecordClasses classes;
        for (std::size_t i = from; i < to; ++i) {
            facts[i] = RecordFacts(records[i], entity, classes);
        }
    };
    // Chunks small enough that the facts of a few thousand records, as a drawing's entities of some
    // hundred kilobytes are, go side by side too.
    constexpr std::size_t kFactsChunk = 1024;
    if (records.size() <= kFactsChunk) {
        factsOf(0, records.size());
    } else {
        std::vector<std::function<void()>> jobs;
        for (std::size_t from = 0; from < records.size(); from += kFactsChunk) {
            jobs.push_back([&factsOf, &records, from] { factsOf(from, std::min(records.size(), from + kFactsChunk)); });
        }
        CDxfWorkers::Instance().RunAll(jobs);
        if (groups >= kMinGroups) {
            CDxfWorkers::Instance().WakeAhead();
        }
    }
    CRecordClasses subEntityClasses;
    std::vector<std::uint64_t> handles;
    handles.reserve(records.size());
    std::size_t ownerIndex = kNoRecord;  // the entity added ahead that the sub-entities after it join
    OdDbObjectId recordsBlock;           // of the records of a block, while they are added ahead
    bool anyOwns = false;
    // Follows which entity VERTEX, ATTRIB and SEQEND records belong to as the in-order pass will
    // (ReadEntityInto): a vertex's class depends on its polyline's.
    for (std::size_t i = 0; i < records.size(); ++i) {
        const TDxfRecordView& r = records[i];
        const TRecordFacts& f = facts[i];
        if (f.kind == ERecordKind::kNone) {
            continue;
        }
        if (f.kind == ERecordKind::kBlockBoundary) {
            owner.kind = EOwner::kNone;
            ownerIndex = kNoRecord;
            // The block the entities up to the next ENDBLK go to, as ReadBlocks finds it.
            if (addAheadTo == EAddAhead::kToBlocks) {
                recordsBlock = OdDbObjectId();
                if (std::string name = DxfBlockName(r.Text(2)); r.type == "BLOCK" && !name.empty()) {
                    auto found = m_blocksByUpperName.find(Upper(name));
                    recordsBlock = found == m_blocksByUpperName.end() ? OdDbObjectId() : found->second;
                }
            }
            // Its object is added in order, before the entities after it: one of them naming its handle
            // would take the handle from it if added ahead.
            if (const std::uint64_t h = FileHandleOf(r); h != 0) {
                handles.push_back(h);
            }
            continue;
        }
        std::string_view parentClass;
        std::size_t subEntityOf = kNoRecord;
        if (f.kind >= ERecordKind::kSubEntity && owner.kind != EOwner::kNone) {
            bool ofProxy = owner.kind == EOwner::kProxy;  // kept inside the proxy, not read on its own
            subEntityOf = ownerIndex;
            if (f.kind == ERecordKind::kSeqend) {
                owner.kind = EOwner::kNone;
                ownerIndex = kNoRecord;
            }
            if (ofProxy) {
                continue;
            }
            parentClass = owner.className;
        }
        const TTypeClass known = parentClass.empty()
                                     ? TTypeClass{r.type, f.className, f.cls, f.proxy, f.keepsSubEntities}
                                     : subEntityClasses.Of(r, parentClass);
        const std::string_view className = known.className;
        OdRxClass* const cls = known.cls;
        const bool proxy = known.proxy;
        if (entity && parentClass.empty()) {
            owner.kind = !f.hasFollowers          ? EOwner::kNone
                         : proxy                  ? EOwner::kProxy
                         : known.keepsSubEntities ? EOwner::kModelled
                                                  : EOwner::kNone;
            owner.className = className;
            ownerIndex = kNoRecord;
        }
        // Inserts and dimensions name their block: before every block has its record, only those
        // made before them may be found, which only the in-order pass knows.
        if (!blocksKnown && f.kind == ERecordKind::kNamesBlock) {
            continue;
        }
        auto index = static_cast<std::size_t>(&r - base);
        // Proxies may be unwrapped: those stay in order. Sub-entities join their entity's list ahead
        // only when that entity is added ahead too; it is a task of its own, and those come first,
        // so that a thread waiting for one waits for a thread that has started on it.
        const bool ahead = addAhead && !proxy && f.kind < ERecordKind::kSubEntity &&
                           (addAheadTo == EAddAhead::kToSpaces || !recordsBlock.isNull());
        const bool owns = ahead && entity && parentClass.empty() && owner.kind == EOwner::kModelled;
        if (owns) {
            ownerIndex = index;
            anyOwns = true;
        }
        subEntityOf = addAhead && !proxy && !parentClass.empty() ? subEntityOf : kNoRecord;
        if (tasks.empty() || tasks.back().first + tasks.back().count != index ||
            tasks.back().groups >= kChunkGroups || owns || tasks.back().owners) {
            tasks.push_back(TTask{index, 0, 0, owns, {}});
            tasks.back().classes.reserve(owns ? 1 : 64);
        }
        tasks.back().count += 1;
        tasks.back().groups += r.groups.size() + 1;
        tasks.back().classes.push_back(TRecordClass{className, cls, parentClass, ahead,
                                                    ahead ? recordsBlock : OdDbObjectId(), owns, subEntityOf});
        total += r.groups.size() + 1;
        if (f.handle != 0) {
            handles.push_back(f.handle);
        }
    }
    facts = std::vector<TRecordFacts>();  // before the objects take their memory
    if (total < kMinGroups) {
        CDxfWorkers::Instance().CancelWakeAhead();
        return;
    }
    // The records' own handles get their ids now, all in one go: references between the records read
    // side by side then find ids made already, and the threads seldom need to make one (under a lock).
    m_db->makeOdDbObjectIds(handles);
    // Two records of one handle: the in-order pass gives the later one a new handle.
    if (addAhead && !std::is_sorted(handles.begin(), handles.end(), std::less_equal<>())) {
        addAhead = !HasRepeats(handles);
        if (!addAhead) {
            for (auto& task : tasks) {
                for (auto& c : task.classes) {
                    c.addAhead = false;
                    c.owns = false;
                    c.subEntityOf = kNoRecord;
                }
            }
        }
    }
    m_preparedFirst = records.data();
    m_prepared.assign(records.size(), TPrepared());
    // The longest tasks first, so that a long record (a table, a polyline of thousands of vertices)
    // does not start last and keep the others waiting.
    std::sort(tasks.begin(), tasks.end(), [](const TTask& a, const TTask& b) {
        return a.owners != b.owners ? a.owners : a.groups > b.groups;
    });
    // Set once an entity whose sub-entities may be added ahead is read (or failed to be).
    std::vector<std::atomic<std::uint8_t>> ready(anyOwns ? records.size() : 0);
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> readAhead{0};
    std::atomic<std::size_t> addedAhead{0};
    auto work = [&] {
        CDxfInFiler filer(m_db, m_version);
        // Counted here and added once: a shared counter bumped per record bounces between the cores.
        std::size_t read = 0;
        std::size_t added = 0;
        for (std::size_t t = next++; t < tasks.size(); t = next++) {
            const TTask& task = tasks[t];
            for (std::size_t k = 0; k < task.count; ++k) {
                const TDxfRecordView& r = base[task.first + k];
                const TRecordClass& c = task.classes[k];
                const std::size_t index = static_cast<std::size_t>(&r - m_preparedFirst);
                // Also when reading the entity fails or throws: its sub-entities' threads wait for it.
                struct TReady {
                    std::atomic<std::uint8_t>* flag;
                    ~TReady() {
                        if (flag) {
                            flag->store(1, std::memory_order_release);
                        }
                    }
                } readyMark{c.owns ? &ready[index] : nullptr};
                OdDbObjectPtr obj = MakeObject(r, c.className, c.cls, entity);
                // A record its class cannot take is read again in order, where it becomes a proxy.
                TRecordLayout layout = LayoutOf(r, entity);
                if (ReadObject(r, layout, obj.get(), filer) == eOk) {
                    TPrepared& p = m_prepared[index];
                    if (c.subEntityOf != kNoRecord) {
                        p.added = AddSubEntityAhead(r, layout, obj.get(), c, ready, p.block);
                        p.subEntity = !p.added.isNull();
                    } else {
                        p.block = c.block;
                        p.added = c.addAhead ? AddAhead(r, layout, obj.get(), p.block) : OdDbObjectId();
                    }
                    added += p.added.isNull() ? 0 : 1;
                    // An entity added here is closed here too, unless records after it join it.
                    if (p.added.isNull() ||
                        (!p.subEntity && HasFollowers(r) && KeepsSubEntitiesOfClass(obj->isA()))) {
                        p.object = std::move(obj);
                    }
                    // The in-order pass names the class of the entity sub-entities join by its object.
                    p.takesSubEntities = c.owns && !p.added.isNull() && p.object &&
                                         p.object->isA()->name().toUtf8() == c.className;
                    p.layout = layout;
                    p.parentClass = c.parentClass;
                    ++read;
                }
            }
        }
        readAhead += read;
        addedAhead += added;
    };
    std::vector<std::function<void()>> jobs(std::min(CDxfWorkers::Instance().Width(), tasks.size()), work);
    m_db->setConcurrentReading(true);
    try {
        CDxfWorkers::Instance().RunAll(jobs);
    } catch (...) {
        m_db->setConcurrentReading(false);
        throw;
    }
    m_db->setConcurrentReading(false);
    m_stats.readAhead += readAhead;
    m_stats.addedAhead += addedAhead;
}

OdDbObjectId CReader::AddAhead(const TDxfRecordView& r, const TRecordLayout& layout, OdDbObject* obj,
                               OdDbObjectId& block) const {
    // As AddRecord would add it: the class took the record, under the file's handle and into its
    // block, or of model and paper space the one its paper-space flag names.
    const OdDbHandle handle = obj->getDbHandle();
    if (IsProxy(obj) || layout.fileHandle.isNull() || (!handle.isNull() && handle != layout.fileHandle)) {
        return OdDbObjectId();
    }
    if (block.isNull()) {
        block = r.Integer(67) == 1 ? m_paperSpace : m_modelSpace;
    }
    const OdDbObjectId id = m_db->getOdDbObjectId(layout.fileHandle, false);
    if (block.isNull() || !m_db->addOdDbObjectAt(obj, id, block)) {
        return OdDbObjectId();
    }
    return id;
}

OdDbObjectId CReader::AddSubEntityAhead(const TDxfRecordView& r, const TRecordLayout& layout, OdDbObject* obj,
                                        const TRecordClass& c,
                                        const std::vector<std::atomic<std::uint8_t>>& ready,
                                        OdDbObjectId& entity) const {
    for (unsigned spin = 0; !ready[c.subEntityOf].load(std::memory_order_acquire); ++spin) {
        if (spin % 64 == 63) {
            std::this_thread::yield();
        }
    }
    const TPrepared& owner = m_prepared[c.subEntityOf];
    const OdDbHandle handle = obj->getDbHandle();
    if (!owner.takesSubEntities || IsProxy(obj) || layout.fileHandle.isNull() ||
        (!handle.isNull() && handle != layout.fileHandle)) {
        return OdDbObjectId();
    }
    // A vertex that names no width of its own has the polyline's default widths, given as ReadEntityInto
    // gives them; the vertex is in no database yet, so nobody hears of it.
    if (owner.object->isKindOf(OdDb2dPolyline::desc()) && obj->isKindOf(OdDb2dVertex::desc())) {
        const auto* pline = static_cast<const OdDb2dPolyline*>(owner.object.get());
        auto* vertex = static_cast<OdDb2dVertex*>(obj);
        bool startWidth = false;
        bool endWidth = false;
        for (const TDxfGroupView& g : r.groups) {
            startWidth = startWidth || g.code == 40;
            endWidth = endWidth || g.code == 41;
        }
        auto same = [](double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); };
        if (!startWidth && !same(vertex->startWidth(), pline->defaultStartWidth()))
            vertex->setStartWidth(pline->defaultStartWidth());
        if (!endWidth && !same(vertex->endWidth(), pline->defaultEndWidth()))
            vertex->setEndWidth(pline->defaultEndWidth());
    }
    const OdDbObjectId id = m_db->getOdDbObjectId(layout.fileHandle, false);
    if (!m_db->addOdDbObjectAt(obj, id, owner.added)) {
        return OdDbObjectId();
    }
    entity = owner.added;
    return id;
}

bool CReader::AppendAddedAhead(const TDxfRecordView& r, OdDbObjectPtr& lastMain, OdDbObjectId& lastMainId) {
    auto index = static_cast<std::size_t>(&r - m_preparedFirst);
    if (m_preparedFirst == nullptr || &r < m_preparedFirst || index >= m_prepared.size() ||
        m_prepared[index].added.isNull()) {
        return false;
    }
    TPrepared& p = m_prepared[index];
    if (p.subEntity) {
        // Its entity came just before it, added ahead as well: it is the entity the in-order pass holds
        // (`lastMainId` is `p.block`).
        if (lastMain->isA() != m_parentClass) {
            m_parentClass = lastMain->isA();
            m_parentClassName = m_parentClass->name().toUtf8();
            m_parentKind = SubEntityOwnerOf(m_parentClass);
        }
        const bool seqend = r.type == "SEQEND";
        AddSubEntity(lastMain.get(), m_parentKind, p.added, seqend);
        if (seqend) {
            lastMain = OdDbObjectPtr();
        }
        return true;
    }
    OpenBlock(p.block)->appendLoadedEntity(p.added);
    lastMain = std::move(p.object);  // null unless the records after it join it
    lastMainId = p.added;
    return true;
}

CReader::TPrepared CReader::TakePrepared(const TDxfRecordView& r, bool entity, std::string_view parentClass) {
    auto index = static_cast<std::size_t>(&r - m_preparedFirst);
    if (m_preparedFirst == nullptr || &r < m_preparedFirst || index >= m_prepared.size() ||
        m_prepared[index].object.isNull() || m_prepared[index].parentClass != parentClass) {
        return TPrepared{OdDbObjectPtr(), LayoutOf(r, entity), {}, {}, {}};
    }
    return std::move(m_prepared[index]);
}

OdDbObjectId CReader::AddToDatabase(OdDbObject* obj, const OdDbObjectId& owner) {
    OdDbHandle handle = obj->getDbHandle();
    // A duplicate handle in the file: the later object takes a new one. An id without an object is
    // a placeholder a reference made (or the ids made for a stretch of records), which the object
    // fills: found once here rather than again by addOdDbObject.
    if (!handle.isNull()) {
        const OdDbObjectId existing = m_db->getOdDbObjectId(handle, false);
        if (existing.isValid()) {
            handle = OdDbHandle();
            obj->setPendingHandle(handle);  // else the database would take the file's handle again
        } else if (!existing.isNull() && m_db->addOdDbObjectAt(obj, existing, owner)) {
            return existing;
        }
    }
    return m_db->addOdDbObject(obj, owner, handle);
}

OdDbObjectId CReader::AddRecord(const TDxfRecordView& r, const OdDbObjectId& owner,
                                std::string_view parentClass, bool entity, OdDbObjectPtr* created) {
    m_line = r.line;
    const auto& groups = r.groups;
    auto [obj, layout, readFor, added, block, subEntity, takesSubEntities] =
        TakePrepared(r, entity, parentClass);  // read ahead, or null
    OdResult res = eOk;
    if (obj.isNull()) {
        obj = NewObject(r, parentClass, entity);
        res = ReadObject(r, layout, obj.get(), m_filer);
    }
    if (res != eOk) {
        // A modelled class that cannot take the record keeps it whole as a proxy.
        obj = entity ? OdDbObjectPtr(OdDbProxyEntity::createObject())
                     : OdDbObjectPtr(OdDbProxyObject::createObject());
        if (auto pe = OdDbProxyEntity::cast(obj)) {
            pe->proxyData().originalDxfName = OdString::fromUtf8(r.type);
            pe->proxyData().wasEntity = true;
        } else if (auto po = OdDbProxyObject::cast(obj)) {
            po->proxyData().originalDxfName = OdString::fromUtf8(r.type);
        }
        if (layout.keepFrom < layout.xdata) {
            res = ReadProxy(obj.get(), groups, layout.keepFrom, layout.xdata, m_filer);
        } else {
            m_filer.Reset(groups);
            res = obj->dxfIn(&m_filer);
        }
        if (res != eOk) {
            Fail(res, r.line, "cannot read " + std::string(r.type));
        }
    }
    if (IsProxy(obj.get())) {
        m_tails.erase(obj.get());  // a proxy freed earlier may have had the same address
        // Records of R13 and R14 files hold DWG data of the file's release, as later ones do of theirs.
        if (res == eOk && m_version >= OdDb::vAC12 &&
            (r.type == "ACAD_PROXY_OBJECT" || r.type == "ACAD_PROXY_ENTITY")) {
            UnwrapDwgProxy(r, layout, obj, entity);
        }
    }
    const OdDbHandle& fileHandle = layout.fileHandle;
    const std::uint64_t fileOwner = layout.fileOwner;
    if (obj->getDbHandle().isNull() && !fileHandle.isNull()) {
        obj->setPendingHandle(fileHandle);
    }
    OdDbObjectId ownerId = !owner.isNull()  ? owner
                           : fileOwner != 0 ? m_db->getOdDbObjectId(OdDbHandle(fileOwner), true)
                                            : obj->ownerId();
    OdDbObjectId id = AddToDatabase(obj.get(), ownerId);
    if (created) {
        *created = obj;
    }
    return id;
}

OdResBuf*& CReader::TailOf(OdDbObject* proxy, OdDbProxyData* data) {
    OdResBuf*& tail = m_tails.try_emplace(proxy, nullptr).first->second;
    if (!tail && !data->dxfGroups.isNull()) {
        tail = data->dxfGroups->last().get();
    }
    return tail;
}

void CReader::AppendItem(OdDbObject* proxy, const OdResBufPtr& item) {
    OdDbProxyData* data = ProxyDataOf(proxy);
    OdResBuf*& tail = TailOf(proxy, data);
    if (!tail) {
        data->dxfGroups = item;
    } else {
        tail->setNext(item.get());
    }
    tail = item.get();
}

void CReader::AppendGroups(OdDbObject* proxy, std::span<const TDxfGroupView> groups, std::size_t from,
                           std::size_t to) {
    // Long proxies have thousands of groups: find the chain's end once, not per group.
    OdDbProxyData* data = ProxyDataOf(proxy);
    OdResBuf*& tail = TailOf(proxy, data);
    OdResBufPtr head = data->dxfGroups;
    AppendGroupsTo(m_filer, groups, from, to, head, tail);
    if (head.get() != data->dxfGroups.get()) {
        data->dxfGroups = head;
    }
}

OdResult CReader::ReadProxy(OdDbObject* proxy, std::span<const TDxfGroupView> groups, std::size_t from,
                            std::size_t to, CDxfInFiler& filer) const {
    std::vector<TDxfGroupView> common(groups.begin(), groups.begin() + static_cast<std::ptrdiff_t>(from));
    common.insert(common.end(), groups.begin() + static_cast<std::ptrdiff_t>(to), groups.end());
    filer.Reset(common);
    OdResult res = proxy->dxfIn(&filer);
    if (res != eOk) {
        return res;
    }
    // The groups go into the compact form that needs no chain item per group.
    OdDbProxyData* data = ProxyDataOf(proxy);
    data->dxfGroups = OdResBufPtr();
    OdResBufItems* items = data->dxfGroups.itemsToAppend();
    items->items.reserve(to - from);
    filer.Reset(groups.subspan(from, to - from));
    for (std::size_t i = from; i < to; ++i) {
        items->readDxfItem(&filer, filer.nextItem());
    }
    return eOk;
}

OdResult CReader::ReadObject(const TDxfRecordView& r, const TRecordLayout& layout, OdDbObject* obj,
                             CDxfInFiler& filer) const {
    if (IsProxy(obj) && layout.keepFrom < layout.xdata) {
        return ReadProxy(obj, r.groups, layout.keepFrom, layout.xdata, filer);
    }
    filer.Reset(r.groups);
    try {
        return obj->dxfIn(&filer);
    } catch (const OdError& e) {
        return e.code() == eOk ? eDxfReadError : e.code();
    }
}

void CReader::UnwrapDwgProxy(const TDxfRecordView& r, const TRecordLayout& layout, OdDbObjectPtr& obj,
                             bool entity) {
    OdDbProxyData* data = ProxyDataOf(obj.get());
    if (!data) {
        return;
    }
    // What becomes of the record is told by its class number alone; most records of R13 and R14 files
    // stay as their groups, and their data is neither copied nor taken for that.
    int number = 0;
    if (!odDbDxfProxyRecordNumber(*data, number)) {
        return;
    }
    OdString dxfName;
    OdString className;
    OdString applicationName;
    const TDxfRecordView* classRecord = nullptr;
    OdRxClass* cls = nullptr;
    if (number >= 500 && static_cast<std::size_t>(number - 500) < m_classList.size()) {
        // Files hold many records of few classes: each class's names and kit class are made once.
        const std::size_t index = static_cast<std::size_t>(number - 500);
        classRecord = m_classList[index];
        TClassNames& names = m_classListNames[index];
        if (!names.made) {
            names.dxfName = OdString::fromUtf8(classRecord->Text(1));
            names.className = OdString::fromUtf8(classRecord->Text(2));
            names.applicationName = OdString::fromUtf8(classRecord->Text(3));
            names.cls = names.className.isEmpty() ? nullptr : odrxGetClass(names.className);
            names.made = true;
        }
        dxfName = names.dxfName;
        className = names.className;
        applicationName = names.applicationName;
        cls = names.cls;
    } else if (const TDbDwgFixedType* fixed = number >= 0 && number < 500
                                                  ? odDbDwgFixedType(static_cast<std::uint16_t>(number))
                                                  : nullptr;
               fixed && fixed->entity == entity) {
        // A type every DWG file numbers alike has no class record: the number names it, as it did in
        // the file the object was first read from.
        dxfName = OdString::fromUtf8(fixed->name);
        if (fixed->className && *fixed->className) {
            cls = KitClassOf(fixed->className);
        }
    } else {
        return;
    }
    OdDbObjectPtr kept = cls && cls->constructor() ? OdDbObject::cast(cls->create().get()) : OdDbObjectPtr();
    const bool keptKind = !kept.isNull() && (entity ? !OdDbKeptDataEntity::cast(kept.get()).isNull()
                                                    : !OdDbKeptDataObject::cast(kept.get()).isNull());
    // An R13 or R14 record of a class we model (XRECORD) or of a wrapped proxy (whose DWG data starts
    // with the ids the record gives in its groups) stays as its groups: taken, it would be neither the
    // object nor the DWG twin's record.
    if (!keptKind && m_version < OdDb::vAC15 && (cls || dxfName == L"ACAD_PROXY_OBJECT_WRAPPER")) {
        return;
    }
    // Taken in place: from here on the proxy keeps the data taken, or gives way to the object of its class.
    if (!odDbTakeDxfProxyRecord(*data, number, m_version)) {
        return;
    }
    data->originalDxfName = std::move(dxfName);
    data->originalClassName = std::move(className);
    data->applicationName = std::move(applicationName);
    if (classRecord) {
        data->proxyFlags = static_cast<int>(classRecord->Integer(90));
    }
    data->wasEntity = entity;
    data->dwgClassNumber = number;
    if (!keptKind) {
        return;
    }
    // The object of its class reads the record's common groups as the proxy did, then takes the data.
    std::vector<TDxfGroupView> common(r.groups.begin(),
                                      r.groups.begin() + static_cast<std::ptrdiff_t>(layout.keepFrom));
    common.insert(common.end(), r.groups.begin() + static_cast<std::ptrdiff_t>(layout.xdata), r.groups.end());
    m_filer.Reset(common);
    if (kept->dxfIn(&m_filer) != eOk) {
        return;
    }
    if (!obj->getDbHandle().isNull()) {
        kept->setPendingHandle(obj->getDbHandle());
    }
    *odDbKeptDataOf(kept.get()) = std::move(*data);
    obj = kept;
}

void CReader::AppendToProxy(OdDbObject* proxy, const TDxfRecordView& r) {
    if (!ProxyDataOf(proxy)) {
        return;
    }
    // The owner's extended data is written after its groups, which now continue with sub-entities:
    // it moves into the kept groups, in its place before the first sub-entity. Kept groups hold one
    // coordinate an item; extended data holds whole points.
    if (!proxy->xDataChains().empty()) {
        std::vector<OdResBufPtr> chains = proxy->xDataChains();
        for (const auto& chain : chains) {
            for (const OdResBuf* p = chain.get(); p; p = p->next().get()) {
                if (p->restype() >= 1010 && p->restype() < 1020) {
                    OdGePoint3d pt = p->getPoint3d();
                    AppendItem(proxy, OdResBuf::newRb(p->restype(), pt.x));
                    AppendItem(proxy, OdResBuf::newRb(p->restype() + 10, pt.y));
                    AppendItem(proxy, OdResBuf::newRb(p->restype() + 20, pt.z));
                } else {
                    OdResBufPtr item = OdResBuf::newRb();
                    item->copyFrom(p);
                    AppendItem(proxy, item);
                }
            }
            proxy->setXData(OdResBuf::newRb(1001, chain->getString()).get());
        }
    }
    // The sub-entity travels inside the proxy: its type as a group 0, then its groups as read.
    AppendItem(proxy, OdResBuf::newRb(0, OdString::fromUtf8(r.type)));
    AppendGroups(proxy, r.groups, 0, r.groups.size());
}

OdDbBlockTableRecord* CReader::OpenBlock(const OdDbObjectId& block) {
    if (block != m_openBlockId || m_openBlock.isNull()) {
        m_openBlock = OdDbBlockTableRecordPtr();
        m_openBlock = OdDbBlockTableRecord::cast(block.openObject(OdDb::kForWrite));
        m_openBlockId = block;
    }
    return m_openBlock.get();
}

OdDbObjectId CReader::BlockFor(const std::string& name, bool create) {
    auto it = m_blocksByUpperName.find(Upper(name));
    if (it != m_blocksByUpperName.end()) {
        return it->second;
    }
    if (!create) {
        return OdDbObjectId();
    }
    OdDbBlockTableRecordPtr btr = OdDbBlockTableRecord::createObject();
    btr->setName(OdString::fromUtf8(name));
    OdDbObjectId id = m_db->addOdDbObject(btr.get(), m_blockTable);
    OdDbSymbolTablePtr table = OdDbSymbolTable::cast(m_blockTable.openObject(OdDb::kForWrite));
    table->addLoadedRecord(id);
    m_blocksByUpperName[Upper(name)] = id;
    return id;
}

void CReader::ReadTables(const TDxfSectionView& section) {
    OdDbObjectId tableId;
    OdDbSymbolTablePtr table;
    for (const auto& r : section.records) {
        if (r.headless) {
            continue;
        }
        if (r.type == "TABLE") {
            m_line = r.line;
            std::string_view name = r.Text(2);
            const TTableKind* kind = nullptr;
            for (const auto& k : kTables) {
                if (name == k.name) {
                    kind = &k;
                }
            }
            if (!kind) {
                Fail(eBadDxfSequence, r.line, "unknown table " + std::string(name));
            }
            table = NewTable(kind->table);
            m_filer.Reset(r.groups);
            OdResult res = table->dxfIn(&m_filer);
            if (res != eOk) {
                Fail(res, r.line, "cannot read table " + std::string(name));
            }
            tableId = AddToDatabase(table.get(), OdDbObjectId());
            m_db->setSymbolTableId(kind->table, tableId);
            if (kind->table == OdDbField::kBlockTable) {
                m_blockTable = tableId;
            }
        } else if (r.type == "ENDTAB") {
            table = OdDbSymbolTablePtr();
            tableId = OdDbObjectId();
        } else {
            if (!table) {
                Fail(eBadDxfSequence, r.line, std::string(r.type) + " outside a table");
            }
            OdDbObjectPtr obj;
            OdDbObjectId id = AddRecord(r, tableId, {}, false, &obj);
            // Records of kinds the kit does not model yet stay proxies owned by their table; the writer
            // files them with the table's own records.
            if (!OdDbSymbolTableRecord::cast(obj).isNull()) {
                table->addLoadedRecord(id);
            }
            if (r.type == "BLOCK_RECORD") {
                m_blocksByUpperName[Upper(DxfBlockName(r.Text(2)))] = id;
            }
        }
    }
}

void CReader::EnsureTables() {
    for (const auto& k : kTables) {
        if (m_db->getSymbolTableId(k.table).isNull()) {
            OdDbSymbolTablePtr table = NewTable(k.table);
            OdDbObjectId id = m_db->addOdDbObject(table.get());
            m_db->setSymbolTableId(k.table, id);
            if (k.table == OdDbField::kBlockTable) {
                m_blockTable = id;
            }
        }
    }
    m_modelSpace = BlockFor("*Model_Space", true);
    m_paperSpace = BlockFor("*Paper_Space", true);
}

void CReader::ReadBlocks(const TDxfSectionView& section) {
    OdDbObjectId block;
    OdDbObjectPtr lastMain;  // the entity that VERTEX, ATTRIB and SEQEND records belong to
    OdDbObjectId lastMainId;
    for (const auto& r : section.records) {
        if (r.headless) {
            continue;
        }
        m_line = r.line;
        if (r.type == "BLOCK") {
            std::string name = DxfBlockName(r.Text(2));
            if (name.empty()) {
                Fail(eBadDxfSequence, r.line, "BLOCK without a name");
            }
            block = BlockFor(name, true);
            OdDbObjectPtr begin;
            OdDbObjectId beginId = AddRecord(r, block, {}, true, &begin);
            OdDbBlockTableRecord* btr = OpenBlock(block);
            btr->setBlockBeginId(beginId);
            // The block's own data travels with its BLOCK entity in the file.
            btr->setFlags(static_cast<int>(r.Integer(70)));
            btr->setOrigin(OdGePoint3d(r.Find(10) ? r.Find(10)->real : 0.0,
                                       r.Find(20) ? r.Find(20)->real : 0.0,
                                       r.Find(30) ? r.Find(30)->real : 0.0));
            if (std::string_view path = r.Text(1); !path.empty()) {
                btr->setPathName(OdString::fromUtf8(path));
            }
            if (std::string_view text = r.Text(4); !text.empty()) {
                btr->setComments(OdString::fromUtf8(text));
            }
            lastMain = OdDbObjectPtr();
        } else if (r.type == "ENDBLK") {
            if (block.isNull()) {
                Fail(eBadDxfSequence, r.line, "ENDBLK without BLOCK");
            }
            OdDbObjectId endId = AddRecord(r, block, {}, true);
            OdDbBlockTableRecord* btr = OpenBlock(block);
            btr->setBlockEndId(endId);
            block = OdDbObjectId();
            lastMain = OdDbObjectPtr();
        } else {
            if (block.isNull()) {
                Fail(eBadDxfSequence, r.line, std::string(r.type) + " outside a block");
            }
            if (!AppendAddedAhead(r, lastMain, lastMainId)) {
                ReadEntityInto(r, block, lastMain, lastMainId);
            }
        }
    }
    m_prepared.clear();
    m_preparedFirst = nullptr;
}

void CReader::ReadEntityInto(const TDxfRecordView& r, const OdDbObjectId& block, OdDbObjectPtr& lastMain,
                             OdDbObjectId& lastMainId) {
    if (IsSubEntity(r.type) && lastMain) {
        // Vertices follow their polyline by the thousand: name its class and what it keeps once.
        if (lastMain->isA() != m_parentClass) {
            m_parentClass = lastMain->isA();
            m_parentClassName = m_parentClass->name().toUtf8();
            m_parentKind = SubEntityOwnerOf(m_parentClass);
        }
        const bool seqend = r.type == "SEQEND";
        if (m_parentKind == ESubEntityOwner::kProxy) {
            AppendToProxy(lastMain.get(), r);
        } else {
            OdDbObjectPtr sub;
            OdDbObjectId id = AddRecord(r, lastMainId, m_parentClassName, true, &sub);
            // The owner is the reader's own new object: its lists are filled without opening it
            // for each of its thousands of vertices.
            AddSubEntity(lastMain.get(), m_parentKind, id, seqend);
            // A vertex that names no width of its own has the polyline's default widths.
            if (m_parentKind == ESubEntityOwner::k2dPolyline && sub->isKindOf(OdDb2dVertex::desc())) {
                auto* pline = static_cast<OdDb2dPolyline*>(lastMain.get());
                auto* vertex = static_cast<OdDb2dVertex*>(sub.get());
                bool startWidth = false;
                bool endWidth = false;
                for (const TDxfGroupView& g : r.groups) {
                    startWidth = startWidth || g.code == 40;
                    endWidth = endWidth || g.code == 41;
                }
                // Most polylines have no default widths and most vertices hold that already: storing
                // the same value again only marks the vertex modified, which nobody hears of while no
                // reactor listens.
                const bool quiet = m_db->reactors().empty();
                auto same = [quiet](double a, double b) {
                    return quiet && std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
                };
                if (!startWidth && !same(vertex->startWidth(), pline->defaultStartWidth()))
                    vertex->setStartWidth(pline->defaultStartWidth());
                if (!endWidth && !same(vertex->endWidth(), pline->defaultEndWidth()))
                    vertex->setEndWidth(pline->defaultEndWidth());
            }
        }
        if (seqend) {
            lastMain = OdDbObjectPtr();
        }
        return;
    }
    OdDbObjectPtr obj;
    OdDbObjectId id = AddRecord(r, block, {}, true, &obj);
    OpenBlock(block)->appendLoadedEntity(id);
    // Sub-entities go to a modelled owner's list, or inside a proxy owner as its own groups.
    bool owns = HasFollowers(r) && (obj->isKindOf(OdDbProxyEntity::desc()) || KeepsSubEntities(obj.get()));
    lastMain = owns ? obj : OdDbObjectPtr();
    lastMainId = id;
}

void CReader::ReadEntities(const TDxfSectionView& section) {
    OdDbObjectPtr lastMain;
    OdDbObjectId lastMainId;
    const bool deferred = m_doc.IsDeferred(section);
    const std::size_t count = deferred ? m_doc.DeferredCount() : section.records.size();
    OdDbReadProgress progress(m_db, L"Loading from DXF", count);
    TOwner owner;
    auto readInOrder = [&](std::span<const TDxfRecordView> records) {
        for (const auto& r : records) {
            progress.step();
            if (r.headless) {
                continue;
            }
            m_line = r.line;
            if (AppendAddedAhead(r, lastMain, lastMainId)) {
                continue;
            }
            // Model space or the active paper space, by the entity's paper-space flag.
            bool paper = r.Integer(67) == 1;
            ReadEntityInto(r, paper ? m_paperSpace : m_modelSpace, lastMain, lastMainId);
        }
        m_prepared.clear();
        m_preparedFirst = nullptr;
    };
    if (!deferred) {
        Prepare(section.records, true, true, owner, EAddAhead::kToSpaces);
        readInOrder(section.records);
        return;
    }
    // The groups of a stretch of records at a time: those of a large drawing's entities would take
    // several times the memory of the file, and far more than the objects made of them. The next
    // stretch's groups are read on the kept threads while this one's objects are made and added.
    // A stretch is a small share of the section, so that a file fetched as it is read holds a
    // small share of it at a time, and no more than some megabytes.
    constexpr std::size_t kMinStretchBytes = 512u << 10;
    constexpr std::size_t kMaxStretchBytes = 2u << 20;
    constexpr std::size_t kStretchShare = 16;
    const std::size_t sectionBytes =
        count > 0 ? m_doc.DeferredBytesOf(count - 1).second - m_doc.DeferredBytesOf(0).first : 0;
    const std::size_t stretchBytes = std::clamp(sectionBytes / kStretchShare, kMinStretchBytes, kMaxStretchBytes);
    auto stretchEnd = [&](std::size_t i) {
        const std::size_t begin = m_doc.DeferredBytesOf(i).first;
        std::size_t end = i + 1;
        while (end < count && m_doc.DeferredBytesOf(end).second - begin < stretchBytes) {
            ++end;
        }
        return end;
    };
    // Model space's list takes the entities without growing by doubling: at the end of a million, a
    // list that doubles holds room for two million and, while it grows, both its old and new arrays.
    std::size_t mains = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const TDxfRecordView r = m_doc.DeferredRecord(i);
        mains += !r.headless && !IsSubEntity(r.type) ? 1 : 0;
    }
    if (OdDbBlockTableRecord* space = m_modelSpace.isNull() ? nullptr : OpenBlock(m_modelSpace)) {
        space->reserveLoadedEntities(mains);
    }
    std::size_t end = count > 0 ? stretchEnd(0) : 0;
    for (std::size_t i = 0; i < count;) {
        const auto stretch = m_doc.LoadGroups(i, end - i);
        const std::size_t next = end < count ? stretchEnd(end) : end;
        m_doc.LoadGroupsAhead(end, next - end);
        Prepare(stretch, true, true, owner, EAddAhead::kToSpaces);
        readInOrder(stretch);
        m_doc.DropLoadedGroups();
        if (m_release) {
            m_release(m_doc.DeferredBytesOf(i).first, m_doc.DeferredBytesOf(end - 1).second);
        }
        i = end;
        end = next;
    }
}

void CReader::ReadObjects(const TDxfSectionView& section) {
    bool first = true;
    for (const auto& r : section.records) {
        if (r.headless) {
            continue;
        }
        OdDbObjectId id = AddRecord(r, OdDbObjectId(), {}, false);
        if (first) {
            // The first object of the section is the root dictionary of named objects.
            m_db->setNamedObjectsDictionaryId(id);
            first = false;
        }
    }
}

// The variables the kit models by their upper-case names, found from a file's name without making a
// string of it: a read looks up hundreds, and a general hash map's hash and compare were most of it.
class CHeaderVarIndex {
public:
    CHeaderVarIndex() {
        const auto defs = odDbHeaderVars();
        std::size_t size = 16;
        while (size < 4 * defs.size()) {
            size *= 2;
        }
        m_slots.assign(size, kFree);
        m_entries.reserve(defs.size());
        for (const auto& d : defs) {
            const OdString name = OdString(d.name).makeUpper();
            TEntry entry{name.toUtf8(), name, &d};
            std::size_t at = Hash(entry.upper) & (size - 1);
            while (m_slots[at] != kFree && m_entries[m_slots[at]].upper != entry.upper) {
                at = (at + 1) & (size - 1);
            }
            if (m_slots[at] == kFree) {
                m_slots[at] = static_cast<std::uint32_t>(m_entries.size());
                m_entries.push_back(std::move(entry));
            } else {
                m_entries[m_slots[at]] = std::move(entry);  // of two of one name the later counts
            }
        }
    }

    struct TEntry {
        std::string upper;
        OdString name;  // as the database keeps it
        const OdDbHeaderVarDef* def;
    };

    // The variable of a file's name (without its $), of any case; null for one the kit does not model.
    const TEntry* Find(std::string_view name) const {
        char upper[64];
        if (name.size() > sizeof upper) {
            return nullptr;  // longer than any variable's name
        }
        for (std::size_t k = 0; k < name.size(); ++k) {
            upper[k] = name[k] >= 'a' && name[k] <= 'z' ? static_cast<char>(name[k] - 'a' + 'A') : name[k];
        }
        const std::string_view key(upper, name.size());
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t at = Hash(key) & mask; m_slots[at] != kFree; at = (at + 1) & mask) {
            if (m_entries[m_slots[at]].upper == key) {
                return &m_entries[m_slots[at]];
            }
        }
        return nullptr;
    }

private:
    static constexpr std::uint32_t kFree = UINT32_MAX;
    static std::size_t Hash(std::string_view s) {
        std::uint32_t h = 2166136261u;
        for (const char c : s) {
            h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
        }
        return h;
    }
    std::vector<std::uint32_t> m_slots;
    std::vector<TEntry> m_entries;
};

void CReader::ReadHeader(const TDxfSectionView& section) {
    if (section.records.empty() || !section.records.front().headless) {
        return;
    }
    const auto& groups = section.records.front().groups;
    static const CHeaderVarIndex kVars;
    // Set all at once after the section (before a refused value ends the read, those before it).
    std::vector<std::pair<OdString, OdDbFieldValue>> vars;
    vars.reserve(64);
    // Variables the kit does not model travel with the drawing as their groups, their texts widened
    // as OdString::fromUtf8 widens them.
    OdDbKeptGroups kept;
    OdResBufItems& keptItems = *kept.itemsToAppend();
    // Most variables are kept: room for all their groups at once.
    keptItems.items.reserve(groups.size());
    auto keepText = [&keptItems](int code, std::string_view text) {
        std::wstring& texts = keptItems.texts;
        const std::size_t at = texts.size();
        if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
            // ASCII widens byte by byte, in place (an append of the bytes as a range makes a string first).
            texts.resize(at + text.size());
            std::copy(text.begin(), text.end(), texts.begin() + static_cast<std::ptrdiff_t>(at));
        } else {
            np::AppendWideFromUtf8(texts, text);
        }
        keptItems.add(code, OdResBuf::kStringValue).run = {at, texts.size() - at};
    };
    for (std::size_t i = 0; i < groups.size();) {
        if (groups[i].code != 9 || !groups[i].IsText() || groups[i].text.size() < 2) {
            ++i;
            continue;
        }
        const std::string_view name = groups[i].text.substr(1);
        std::size_t begin = ++i;
        while (i < groups.size() && groups[i].code != 9) {
            ++i;
        }
        if (begin == i) {
            continue;
        }
        const CHeaderVarIndex::TEntry* known = kVars.Find(name);
        const OdDbHeaderVarDef* def = known ? known->def : nullptr;
        if (name == "HANDSEED") {
            std::uint64_t h = 0;
            if (groups[begin].IsText() && DxfParseHandle(groups[begin].text, h) &&
                h > m_db->handseed().value()) {
                m_db->setHandseed(OdDbHandle(h));
            }
            continue;
        }
        if (name == "ACADVER") {
            continue;  // the version is the document's; writers put their own
        }
        if (!def) {
            keepText(9, groups[begin - 1].text);
            for (std::size_t k = begin; k < i; ++k) {
                const TDxfGroupView& c = groups[k];
                if (c.type == EDxfValueType::kDouble) {
                    keptItems.addDouble(c.code, c.real);
                } else if (c.IsInteger()) {
                    keptItems.addInt64(c.code, c.integer);
                } else if (c.type == EDxfValueType::kBinary) {
                    keptItems.addBinary(c.code, reinterpret_cast<const unsigned char*>(c.text.data()), c.text.size());
                } else {
                    keepText(c.code, c.text);
                }
            }
            continue;
        }
        const TDxfGroupView& g = groups[begin];
        OdDbFieldValue value;
        switch (def->type) {
            case OdDbField::kPoint2d:
            case OdDbField::kPoint3d:
            case OdDbField::kVector3d: {
                OdGePoint3d p;
                for (std::size_t k = begin; k < i; ++k) {
                    const TDxfGroupView& c = groups[k];
                    double v = c.type == EDxfValueType::kDouble ? c.real : static_cast<double>(c.integer);
                    if (c.code % 10 == 0 && c.code < 40) {
                        (c.code == 10 ? p.x : c.code == 20 ? p.y : p.z) = v;
                    }
                }
                value = p;
                break;
            }
            case OdDbField::kDouble:
                value = g.type == EDxfValueType::kDouble ? g.real : static_cast<double>(g.integer);
                break;
            case OdDbField::kAngle:
                value = (g.type == EDxfValueType::kDouble ? g.real : static_cast<double>(g.integer)) *
                        3.14159265358979323846 / 180.0;
                break;
            case OdDbField::kBool:
                value = g.IsInteger() ? g.integer != 0 : false;
                break;
            case OdDbField::kInt8:
            case OdDbField::kInt16:
            case OdDbField::kInt32:
            case OdDbField::kInt64: {
                // A value the variable's integer cannot hold (a real such as 1e45, NaN) is refused:
                // converting it would be undefined, and cutting it down would be a value nobody wrote.
                const double limit = def->type == OdDbField::kInt8    ? 127.0
                                     : def->type == OdDbField::kInt16 ? 32767.0
                                     : def->type == OdDbField::kInt32 ? 2147483647.0
                                                                      : 9.2e18;
                const double v = g.IsInteger() ? static_cast<double>(g.integer) : g.real;
                if (!(v >= -limit - 1 && v <= limit)) {
                    // Lines of ASCII files: two a group from the header's first one.
                    const std::size_t at = section.records.front().line + (m_doc.WasBinary() ? 0 : 2 * (begin - 1));
                    std::ostringstream shown;
                    shown << v;
                    m_db->setSysVars(std::move(vars));
                    Fail(eDxfReadError, at,
                         std::string(kDxfRefusedHeaderVariable) + std::string(name) + ": " + shown.str() +
                             " is out of its integer range");
                }
                value = g.IsInteger() ? g.integer : static_cast<std::int64_t>(g.real);
                break;
            }
            case OdDbField::kSymbolRef: {
                static const std::pair<const char*, OdDbField::Table> kRefs[] = {
                    {"TEXTSTYLE", OdDbField::kTextStyleTable},
                    {"CLAYER", OdDbField::kLayerTable},
                    {"CELTYPE", OdDbField::kLinetypeTable},
                    {"DIMSTYLE", OdDbField::kDimStyleTable}};
                OdDbField::Table table = OdDbField::kNoTable;
                for (const auto& [n, t] : kRefs) {
                    if (name == n) {
                        table = t;
                    }
                }
                OdDbObjectId id = table == OdDbField::kNoTable
                                      ? OdDbObjectId()
                                      : m_db->symbolIdByName(table, OdString::fromUtf8(g.text));
                if (id.isNull()) {
                    value = OdString::fromUtf8(g.text);
                } else {
                    value = id;
                }
                break;
            }
            case OdDbField::kObjectId: {
                std::uint64_t h = 0;
                value = g.IsText() && DxfParseHandle(g.text, h) ? m_db->getOdDbObjectId(OdDbHandle(h), true)
                                                                : OdDbObjectId();
                break;
            }
            default:
                value = OdString::fromUtf8(g.IsText() ? g.text : std::string_view());
                break;
        }
        // The file's own spelling where it is not the usual upper case, as the variable was set before.
        vars.emplace_back(name == known->upper ? known->name : OdString::fromUtf8(name), std::move(value));
    }
    m_db->setSysVars(std::move(vars));
    m_db->setDWGCODEPAGE(OdString::fromUtf8(m_doc.CodePage()));
    m_db->setDxfKeptHeaderGroups(std::move(kept));
}

void CReader::ReadThumbnail(const TDxfSectionView& section) {
    // The picture's bytes in 310 groups after its size (90).
    OdBinaryData picture;
    for (const auto& r : section.records) {
        for (const auto& g : r.groups) {
            if (g.code == 310 && g.type == EDxfValueType::kBinary) {
                // As bytes, not chars: a copy between the two types went byte by byte.
                const auto* bytes = reinterpret_cast<const unsigned char*>(g.text.data());
                picture.insert(picture.end(), bytes, bytes + g.text.size());
            }
        }
    }
    m_db->setThumbnailBitmap(picture);
}

void CReader::ReadDataStorage(const TDxfSectionView& section) {
    // Only where the file's handles are the database's: a drawing read into another may have moved them.
    if (!m_startedEmpty)
        return;
    // Each record names its entity (320) and holds the modeler data in the 310 groups after the
    // "ASM_Data" name.
    for (const auto& r : section.records) {
        if (r.type != "ACDSRECORD")
            continue;
        std::uint64_t handle = 0;
        bool inData = false;
        OdBinaryData data;
        for (const auto& g : r.groups) {
            if (g.code == 320 && g.IsText())
                DxfParseHandle(g.text, handle);
            else if (g.code == 2)
                inData = g.IsText() && g.text == "ASM_Data";
            else if (inData && g.code == 310 && g.type == EDxfValueType::kBinary)
                data.insert(data.end(), reinterpret_cast<const unsigned char*>(g.text.data()),
                            reinterpret_cast<const unsigned char*>(g.text.data()) + g.text.size());
        }
        if (handle != 0 && !data.empty())
            odDbAttachModelerData(m_db, OdDbHandle(handle), data);
    }
}

OdResult CReader::Run(std::string& message) {
    // The objects read, on this thread and the kept ones, take their memory from the database's pool.
    OdRxObjectPool::Scope pooled(m_db->objectPool());
    try {
        m_db->setOriginalFileVersion(m_version);
        m_startedEmpty = m_db->numObjects() == 0;
        // The records of the blocks and entities will be read side by side: the threads wake while
        // the tables are read.
        if (m_threads != EDxfReadThreads::kInOrder && m_startedEmpty) {
            CDxfWorkers::Instance().WakeAhead();
        }
        ScanHandles();
        if (const TDxfSectionView* s = m_doc.FindSection("CLASSES")) {
            for (const auto& r : s->records) {
                if (r.type == "CLASS" && !r.Text(1).empty()) {
                    m_classRecords[r.Text(1)] = &r;
                }
                if (r.type == "CLASS") {
                    m_classList.push_back(&r);
                }
            }
            m_classListNames.resize(m_classList.size());
        }
        if (const TDxfSectionView* s = m_doc.FindSection("TABLES")) {
            ReadTables(*s);
        }
        // Named before everything else reads them: blocks of the BLOCK_RECORD table by name.
        if (!m_blockTable.isNull()) {
            for (const auto& [upper, id] : m_blocksByUpperName) {
                if (upper == "*MODEL_SPACE") {
                    m_modelSpace = id;
                }
            }
        }
        EnsureTables();
        m_filer.ForgetSymbols();  // the tables are whole from here on
        TOwner blockOwner;
        if (const TDxfSectionView* s = m_doc.FindSection("BLOCKS")) {
            // Every block has its record before any entity is read, also in files without a
            // BLOCK_RECORD table (R12): an insert may name a block defined after it, as a dimension's
            // picture names the block of its text.
            for (const auto& r : s->records) {
                if (!r.headless && r.type == "BLOCK" && !DxfBlockName(r.Text(2)).empty()) {
                    BlockFor(DxfBlockName(r.Text(2)), true);
                }
            }
            Prepare(s->records, true, true, blockOwner, EAddAhead::kToBlocks);
            ReadBlocks(*s);
        }
        if (const TDxfSectionView* s = m_doc.FindSection("ENTITIES")) {
            ReadEntities(*s);
        }
        if (const TDxfSectionView* s = m_doc.FindSection("OBJECTS")) {
            TOwner none;
            Prepare(s->records, false, true, none);
            ReadObjects(*s);
        }
        if (const TDxfSectionView* s = m_doc.FindSection("HEADER")) {
            ReadHeader(*s);
        }
        if (const TDxfSectionView* s = m_doc.FindSection("THUMBNAILIMAGE")) {
            ReadThumbnail(*s);
        }
        if (const TDxfSectionView* s = m_doc.FindSection("ACDSDATA")) {
            ReadDataStorage(*s);
        }
        m_openBlock = OdDbBlockTableRecordPtr();
        m_db->composeObjectsForLoad(OdDb::kDxf, m_version);
    } catch (const OdError& e) {
        message = e.description().toUtf8();
        if (message.find("line ") == std::string::npos && message.find("byte offset ") == std::string::npos) {
            message =
                (m_doc.WasBinary() ? "byte offset " : "line ") + std::to_string(m_line) + ": " + message;
        }
        return e.code() == eOk ? eDxfReadError : e.code();
    }
    return eOk;
}

}  // namespace

OdDb::DwgVersion DxfToDwgVersion(EDxfVersion version) {
    switch (version) {
        case EDxfVersion::kR12:
            return OdDb::vAC09;
        case EDxfVersion::kR13:
            return OdDb::vAC12;
        case EDxfVersion::kR14:
            return OdDb::vAC14;
        case EDxfVersion::k2000:
            return OdDb::vAC15;
        case EDxfVersion::k2004:
            return OdDb::vAC18;
        case EDxfVersion::k2007:
            return OdDb::vAC21;
        case EDxfVersion::k2010:
            return OdDb::vAC24;
        case EDxfVersion::k2013:
            return OdDb::vAC27;
        default:
            return OdDb::vAC32;
    }
}

bool DxfFromDwgVersion(OdDb::DwgVersion version, EDxfVersion& dxfVersion) {
    switch (version) {
        case OdDb::vAC09:
            dxfVersion = EDxfVersion::kR12;
            return true;
        case OdDb::vAC12:
        case OdDb::vAC14:
        case OdDb::vAC15:
            dxfVersion = EDxfVersion::k2000;
            return true;
        case OdDb::vAC18:
            dxfVersion = EDxfVersion::k2004;
            return true;
        case OdDb::vAC21:
            dxfVersion = EDxfVersion::k2007;
            return true;
        case OdDb::vAC24:
            dxfVersion = EDxfVersion::k2010;
            return true;
        case OdDb::vAC27:
            dxfVersion = EDxfVersion::k2013;
            return true;
        case OdDb::vAC32:
            dxfVersion = EDxfVersion::k2018;
            return true;
        default:
            return false;
    }
}

OdResult DxfResultOf(EDxfStatus status) {
    switch (status) {
        case EDxfStatus::kOk:
            return eOk;
        case EDxfStatus::kNotDxf:
            return eNotADrawingFile;
        case EDxfStatus::kTruncated:
            return eEndOfFile;
        case EDxfStatus::kBadGroupCode:
            return eInvalidDxfCode;
        case EDxfStatus::kBadValue:
            return eDxfReadError;
        case EDxfStatus::kBadStructure:
            return eBadDxfSequence;
        case EDxfStatus::kIoError:
            return eFileAccessErr;
    }
    return eDxfReadError;
}

OdResult DxfReadDatabase(OdDbDatabase* db, const CDxfDocument& doc, std::string& message,
                         EDxfReadThreads threads, TDxfReadStats* stats) {
    CDxfFlatDocument flat;
    flat.Assign(doc);
    CReader reader(db, flat, threads, TDxfRelease());
    OdResult res = reader.Run(message);
    if (stats) {
        *stats = reader.Stats();
    }
    return res;
}

OdResult DxfReadDatabase(OdDbDatabase* db, std::string_view data, std::string& message,
                         EDxfReadThreads threads, TDxfReadStats* stats, const TDxfRelease& release,
                         const TDxfFetch& fetch) {
    CDxfFlatDocument flat;
    TDxfError error;
    if (!flat.Read(data, error, threads == EDxfReadThreads::kInOrder ? 1 : 0, EDxfDeferEntities::kWhenLarge, fetch,
                   release)) {
        message = error.message;
        return DxfResultOf(error.status);
    }
    CReader reader(db, flat, threads, release);
    OdResult res = reader.Run(message);
    if (stats) {
        *stats = reader.Stats();
    }
    return res;
}

}  // namespace dxf

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "kit/db/Db2dPolyline.h"
#include "kit/db/Db3dPolyline.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbEntity.h"
#include "kit/db/DbKeptData.h"
#include "kit/db/DbPolyFaceMesh.h"
#include "kit/db/DbPolygonMesh.h"
#include "kit/db/DbProxyEntity.h"
#include "kit/db/DbProxyObject.h"
#include "kit/db/DbReadProgress.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbSymbolTableRecord.h"
#include "kit/io/dxf/DxfClassMap.h"
#include "kit/io/dxf/DxfDatabaseIo.h"
#include "kit/io/dxf/DxfFilers.h"
#include "kit/io/dxf/DxfModelerData.h"
#include "kit/io/dxf/DxfTokenizer.h"
#include "kit/io/dxf/DxfWorkerParts.h"
#include "kit/runtime/OdError.h"

namespace dxf {

namespace {

constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;
// Long lists of entities are written in runs of this many records side by side, joined in order.
constexpr std::size_t kEntityRun = 4096;

// The entity types an R12 file may hold; others are written as the simpler entities they explode into.
bool IsR12Type(std::string_view t) {
    static const char* kTypes[] = {"LINE",   "POINT",  "CIRCLE", "ARC",      "TRACE",    "SOLID",
                                   "TEXT",   "SHAPE",  "INSERT", "ATTDEF",   "ATTRIB",   "POLYLINE",
                                   "VERTEX", "SEQEND", "3DFACE", "VIEWPORT", "DIMENSION"};
    return std::find(std::begin(kTypes), std::end(kTypes), t) != std::end(kTypes);
}

// A filer that gives objects written without a handle (exploded pieces of R12 output) fresh ones.
class CWriteFiler : public CDxfModelerFiler {
public:
    CWriteFiler(CDxfGroupWriter& w, const CDxfTextCodec& c, OdDbDatabase* db, OdDb::DwgVersion v,
                std::uint64_t next)
        : CDxfModelerFiler(w, c, db, v), m_next(next) {}
    void wrHandle(int code, OdDbHandle h) override {
        if (m_r12Filter && code >= 320) {
            return;
        }
        if (code == 5 && m_handleCode105) {
            code = 105;  // dimension styles name their handle with 105 (5 is a dimension variable there)
            m_handleCode105 = false;
        }
        if (code == 5 && h.isNull()) {
            // Fresh handles are given out in file order: a run written aside cannot know them.
            m_needsOrder = m_needsOrder || m_aside;
            h = OdDbHandle(m_next++);
        }
        CDxfModelerFiler::wrHandle(code, h);
    }
    void wrString(int code, const OdString& v) override {
        // R12 files carry neither subclass markers nor the owner and reactor groups of later versions.
        if (m_r12Filter && (code == 100 || code == 102)) {
            return;
        }
        CDxfModelerFiler::wrString(code, v);
    }
    int dxfClassNumber(const OdString& dxfName) const override {
        auto it = m_classNumbers.find(dxfName.toUtf8());
        return it == m_classNumbers.end() ? 0 : it->second;
    }
    std::uint64_t m_next;
    // A filer of a run of entities written aside: what must be written in file order (fresh handles,
    // modeler data kept for their own section) marks the run to be written again in order.
    bool m_aside = false;
    bool m_needsOrder = false;
    bool m_r12Filter = false;
    bool m_handleCode105 = false;
    std::map<std::string, int> m_classNumbers;  // by DXF name, as the CLASSES section numbers them
};

// What the passes over every object ask of an object that its class alone answers, found once per
// class: a drawing of a million lines asks it a million times.
struct TClassKind {
    bool entity = false;
    bool symbolTable = false;
    bool symbolRecord = false;
    bool proxyObject = false;
    bool mayKeepData = false;        // a proxy or kept-data class: the answers below depend on the object
    std::string dxfName;             // DxfClassName, for classes that keep no data
    const TDxfClassInfo* info = nullptr;
};

// Runs one object's filing; a value it cannot file is named with the object's type and handle.
template <class TFn>
void Naming(const OdDbObject* obj, TFn&& fn) {
    try {
        fn();
    } catch (const OdError& e) {
        throw OdError(e.code(), obj->isA()->name() + L" " + obj->getDbHandle().ascii() + L": " + e.description());
    }
}

class CWriter {
public:
    CWriter(const OdDbDatabase* db, OdDb::DwgVersion version, bool binary, bool inOrder)
        : m_db(const_cast<OdDbDatabase*>(db)),
          m_version(version),
          m_r12(version <= OdDb::vAC09),
          m_binary(binary),
          m_inOrder(inOrder),
          m_writer(m_body, binary, binary && m_r12),
          m_codec(version >= OdDb::vAC21, db->getDWGCODEPAGE().toUtf8()),
          m_filer(m_writer, m_codec, m_db, version, db->handseed().value()) {
        m_writer.RefuseNonFinite(true);
    }

    void Run();
    // The file: the header, then the body, into `out` (a string or a byte array).
    template <class TOut>
    void Join(TOut& out);

private:
    void Header(CDxfGroupWriter& w);
    void Classes();
    void Tables();
    void Blocks();
    void Entities();
    void Objects();
    void Thumbnail();
    void Entity(CWriteFiler& filer, CDxfGroupWriter& w, const OdDbObjectId& id, int depth = 0);
    void EntityObject(CWriteFiler& filer, CDxfGroupWriter& w, const OdDbEntity* ent, int depth);
    // The records of `ids` in their order, in runs written side by side when there are many.
    // With `stepped`, each run of them is a step of the progress.
    void EntityList(const OdDbObjectIdArray& ids, bool stepped = false);
    // The body written so far goes to the pieces joined behind the header.
    void Cut();
    const TClassKind& KindOf(const OdDbObject* obj);
    void Step() {
        if (m_progress) {
            m_progress->step();
        }
    }
    void Object(const OdDbObject* obj);
    OdString BlockNameOut(const OdString& name) const;

    OdDbDatabase* m_db;
    OdDb::DwgVersion m_version;
    bool m_r12;
    bool m_binary;
    bool m_inOrder;
    std::string m_header;
    std::string m_body;
    std::vector<std::string> m_pieces;
    std::optional<OdDbReadProgress> m_progress;
    std::unordered_map<const OdRxClass*, TClassKind> m_kinds;
    const OdRxClass* m_lastClass = nullptr;
    const TClassKind* m_lastKind = nullptr;
    CDxfGroupWriter m_writer;
    CDxfTextCodec m_codec;
    CWriteFiler m_filer;
    EDxfVersion m_dxfVersion = EDxfVersion::k2018;
};

void CWriter::Run() {
    DxfFromDwgVersion(m_version, m_dxfVersion);
    // A step for each part before and after the entities, and for each run of entities.
    std::size_t entities = 0;
    for (OdDbObjectId space : {m_db->getModelSpaceId(), m_db->getPaperSpaceId()}) {
        if (OdDbBlockTableRecordPtr btr = OdDbBlockTableRecord::cast(space.openObject())) {
            entities += btr->entityIds().size();
        }
    }
    m_progress.emplace(m_db, L"Saving to DXF", 4 + (entities + kEntityRun - 1) / kEntityRun);
    if (!m_r12) {
        Classes();
    }
    Step();
    Tables();
    Step();
    Blocks();
    Step();
    Entities();
    if (!m_r12) {
        Objects();
        DxfWriteModelerSection(m_writer, m_filer.Store());
        Thumbnail();
    }
    Step();
    m_writer.String(0, "EOF");
    Cut();
    // The header goes last into the buffer but first into the file: its handle seed must cover the
    // handles given out while writing the rest.
    CDxfGroupWriter headerWriter(m_header, m_binary, m_binary && m_r12);
    headerWriter.RefuseNonFinite(true);
    try {
        Header(headerWriter);
    } catch (const OdError& e) {
        throw OdError(e.code(), L"the header: " + e.description());
    }
}

template <class TOut>
void CWriter::Join(TOut& out) {
    std::size_t size = m_header.size();
    for (const std::string& piece : m_pieces) {
        size += piece.size();
    }
    // Bytes of the output's own type, so each piece goes in as one block copy.
    using TByte = typename TOut::value_type;
    auto append = [&out](const std::string& text, std::size_t from) {
        const TByte* begin = reinterpret_cast<const TByte*>(text.data());
        out.insert(out.end(), begin + from, begin + text.size());
    };
    out.clear();
    out.reserve(size);
    append(m_header, 0);
    // The body's writer began it with the binary sentinel, which the header has already.
    bool first = true;
    for (std::string& piece : m_pieces) {
        append(piece, first && m_binary ? kDxfBinarySentinel.size() : 0);
        first = false;
        std::string().swap(piece);
    }
}

const TClassKind& CWriter::KindOf(const OdDbObject* obj) {
    const OdRxClass* c = obj->isA();
    if (c == m_lastClass) {
        return *m_lastKind;
    }
    auto [at, added] = m_kinds.try_emplace(c);
    if (added) {
        TClassKind& k = at->second;
        k.entity = !OdDbEntity::cast(obj).isNull();
        k.symbolTable = !OdDbSymbolTable::cast(obj).isNull();
        k.symbolRecord = !OdDbSymbolTableRecord::cast(obj).isNull();
        k.proxyObject = !OdDbProxyObject::cast(obj).isNull();
        k.mayKeepData = odDbKeptDataOf(obj) != nullptr;
        if (!k.mayKeepData) {
            k.dxfName = DxfClassName(obj);
            k.info = DxfClassFor(k.dxfName);
        }
    }
    m_lastClass = c;
    m_lastKind = &at->second;
    return at->second;
}

void CWriter::Cut() {
    m_pieces.push_back(std::move(m_body));
    m_body.clear();
}

void CWriter::Header(CDxfGroupWriter& w) {
    CDxfOutFiler filer(w, m_codec, m_db, m_version);
    w.String(0, "SECTION");
    w.String(2, "HEADER");
    w.String(9, "$ACADVER");
    w.String(1, DxfVersionName(m_dxfVersion));
    if (!m_r12) {
        w.String(9, "$ACADMAINTVER");
        w.Integer(70, 0);
    }
    w.String(9, "$DWGCODEPAGE");
    w.String(3,
             m_db->getDWGCODEPAGE().isEmpty() ? std::string("ANSI_1252") : m_db->getDWGCODEPAGE().toUtf8());
    for (const auto& def : odDbHeaderVars()) {
        OdString name(def.name);
        if (def.since > m_version || name == L"ACADVER" || name == L"ACADMAINTVER" ||
            name == L"DWGCODEPAGE" || name == L"HANDSEED") {
            continue;
        }
        OdDbFieldValue v = m_db->getSysVar(name);
        filer.WriteUtf8(9, "$" + name.toUtf8());
        switch (def.type) {
            case OdDbField::kPoint2d:
            case OdDbField::kPoint3d:
            case OdDbField::kVector3d: {
                OdGePoint3d p =
                    std::holds_alternative<OdGePoint3d>(v) ? std::get<OdGePoint3d>(v) : OdGePoint3d();
                w.Double(def.dxf, p.x);
                w.Double(def.dxf + 10, p.y);
                if (def.type != OdDbField::kPoint2d) {
                    w.Double(def.dxf + 20, p.z);
                }
                break;
            }
            case OdDbField::kDouble:
            case OdDbField::kAngle: {
                double d = std::holds_alternative<double>(v)         ? std::get<double>(v)
                           : std::holds_alternative<std::int64_t>(v) ? double(std::get<std::int64_t>(v))
                                                                     : 0.0;
                w.Double(def.dxf, def.type == OdDbField::kAngle ? d * kRadToDeg : d);
                break;
            }
            case OdDbField::kBool:
            case OdDbField::kInt8:
            case OdDbField::kInt16:
            case OdDbField::kInt32:
            case OdDbField::kInt64: {
                std::int64_t i = std::holds_alternative<std::int64_t>(v) ? std::get<std::int64_t>(v)
                                 : std::holds_alternative<bool>(v)       ? std::int64_t(std::get<bool>(v))
                                 : std::holds_alternative<double>(v)     ? std::int64_t(std::get<double>(v))
                                                                         : 0;
                w.Integer(def.dxf, i);
                break;
            }
            case OdDbField::kObjectId:
                filer.wrObjectId(def.dxf, std::holds_alternative<OdDbObjectId>(v) ? std::get<OdDbObjectId>(v)
                                                                                  : OdDbObjectId());
                break;
            default: {
                OdString text;
                if (std::holds_alternative<OdDbObjectId>(v)) {
                    text = m_db->symbolName(std::get<OdDbObjectId>(v));
                } else if (std::holds_alternative<OdString>(v)) {
                    text = std::get<OdString>(v);
                }
                if (text.isEmpty()) {
                    text = def.defText;
                }
                filer.wrString(def.dxf, text);
                break;
            }
        }
    }
    // Variables of the file the drawing was read from that the kit does not model, when writing the
    // same version or a later one (an older one may not know them).
    if (m_version >= m_db->originalFileVersion()) {
        bool skip = false;
        for (const OdResBuf* p = m_db->dxfKeptHeaderVars().get(); p; p = p->next().get()) {
            int code = p->restype();
            if (code == 9) {
                // Those the writer puts itself in this version stay as it puts them.
                OdString name = p->getString();
                skip = name.iCompare(L"$ACADVER") == 0 || name.iCompare(L"$HANDSEED") == 0 ||
                       name.iCompare(L"$DWGCODEPAGE") == 0 ||
                       (!m_r12 && name.iCompare(L"$ACADMAINTVER") == 0) ||
                       (m_r12 && name.iCompare(L"$HANDLING") == 0);
            }
            if (skip) {
                continue;
            }
            switch (OdDxfCode::_getType(code)) {
                case OdDxfCode::Double:
                case OdDxfCode::Angle:
                case OdDxfCode::Point:
                    w.Double(code, p->getDouble());
                    break;
                case OdDxfCode::Bool:
                case OdDxfCode::Integer8:
                case OdDxfCode::Integer16:
                case OdDxfCode::Integer32:
                case OdDxfCode::Integer64:
                    w.Integer(code, p->getInt64());
                    break;
                case OdDxfCode::BinaryChunk: {
                    TDxfGroup g;
                    g.code = code;
                    g.type = EDxfValueType::kBinary;
                    g.text.assign(p->getBinaryChunk().begin(), p->getBinaryChunk().end());
                    w.Write(g);
                    break;
                }
                default:
                    filer.wrString(code, p->getString());
                    break;
            }
        }
    }
    if (m_r12) {
        w.String(9, "$HANDLING");
        w.Integer(70, 1);
    }
    w.String(9, "$HANDSEED");
    w.String(5, DxfHandleText(std::max(m_filer.m_next, m_db->handseed().value())));
    w.String(0, "ENDSEC");
}

void CWriter::Thumbnail() {
    const OdBinaryData& picture = m_db->thumbnailBitmap();
    if (picture.empty()) {
        return;
    }
    m_writer.String(0, "SECTION");
    m_writer.String(2, "THUMBNAILIMAGE");
    m_writer.Integer(90, static_cast<std::int64_t>(picture.size()));
    // 127 bytes a group, as CAD programs write it (254 hexadecimal digits a line).
    for (std::size_t i = 0; i < picture.size(); i += 127) {
        TDxfGroup g;
        g.code = 310;
        g.type = EDxfValueType::kBinary;
        g.text.assign(picture.begin() + static_cast<std::ptrdiff_t>(i),
                      picture.begin() + static_cast<std::ptrdiff_t>(std::min(picture.size(), i + 127)));
        m_writer.Write(g);
    }
    m_writer.String(0, "ENDSEC");
}

void CWriter::Classes() {
    std::map<std::string, std::pair<const TDxfClassInfo*, int>> used;  // dxf name -> class, count
    std::map<std::string, const OdDbProxyData*> proxies;
    std::set<std::string> inProxyRecords;      // classes with objects that go as proxy records
    std::map<std::string, OdString> appNames;  // as the class record an object was read under named it
    m_db->forEachObject([&](const OdDbObjectId& id) {
        OdDbObjectPtr obj = id.openObject();
        if (!obj || odDbKeptIsVxTable(obj.get())) {
            return;
        }
        const TClassKind& kind = KindOf(obj.get());
        if (!kind.mayKeepData) {
            // Neither kept data nor a proxy: the class says it all.
            if (kind.info && kind.info->appName) {
                auto& u = used[kind.dxfName];
                u.first = kind.info;
                ++u.second;
            }
            return;
        }
        std::string name = DxfClassName(obj.get());
        const TDxfClassInfo* info = DxfClassFor(name);
        if (info && info->appName) {
            auto& u = used[name];
            u.first = info;
            ++u.second;
            if (odDbKeptGoesAsDxfProxy(obj.get())) {
                inProxyRecords.insert(name);
            }
            if (const OdDbProxyData* kept = odDbKeptDataOf(obj.get());
                kept && !kept->applicationName.isEmpty()) {
                appNames.emplace(name, kept->applicationName);
            }
        } else if (!info) {
            const OdDbProxyData* data = nullptr;
            if (auto pe = OdDbProxyEntity::cast(obj)) {
                data = &pe->proxyData();
            } else if (auto po = OdDbProxyObject::cast(obj)) {
                data = &po->proxyData();
            }
            // Types every DWG file numbers alike go in proxy records under their number, with no
            // class record.
            const bool fixedType = data && data->dwgClassNumber > 0 && data->dwgClassNumber < 500 &&
                                   odDbKeptGoesAsDxfProxy(obj.get());
            if (data && !name.empty() && !fixedType) {
                proxies.emplace(name, data);
            }
        }
    });
    m_writer.String(0, "SECTION");
    m_writer.String(2, "CLASSES");
    int number = 500;
    for (const auto& [name, u] : used) {
        // Built into the versions we write, unless a proxy record has to name the class or the objects
        // were read under a record of it (as DWG 2000 files list placeholders).
        if (u.first->recordBefore2000 && !inProxyRecords.count(name) && !appNames.count(name)) {
            continue;
        }
        m_filer.m_classNumbers[name] = number++;
        m_writer.String(0, "CLASS");
        m_writer.String(1, name);
        m_writer.String(2, u.first->className);
        if (auto app = appNames.find(name); app != appNames.end()) {
            m_filer.wrString(3, app->second);
        } else {
            m_filer.WriteUtf8(3, u.first->appName);
        }
        m_writer.Integer(90, u.first->proxyFlags);
        if (m_version >= OdDb::vAC18) {
            m_writer.Integer(91, u.second);
        }
        m_writer.Integer(280, 0);
        m_writer.Integer(281, u.first->entity ? 1 : 0);
    }
    for (const auto& [name, data] : proxies) {
        m_filer.m_classNumbers[name] = number++;
        m_writer.String(0, "CLASS");
        m_writer.String(1, name);
        m_filer.wrString(
            2, data->originalClassName.isEmpty() ? OdString::fromUtf8(name) : data->originalClassName);
        m_filer.wrString(
            3, data->applicationName.isEmpty() ? OdString(L"ObjectDBX Classes") : data->applicationName);
        m_writer.Integer(90, data->proxyFlags);
        if (m_version >= OdDb::vAC18) {
            m_writer.Integer(91, 0);
        }
        m_writer.Integer(280, 1);
        m_writer.Integer(281, data->wasEntity ? 1 : 0);
    }
    m_writer.String(0, "ENDSEC");
}

OdString CWriter::BlockNameOut(const OdString& name) const {
    if (!m_r12) {
        return name;
    }
    if (name.iCompare(L"*Model_Space") == 0) {
        return OdString(L"$MODEL_SPACE");
    }
    if (name.iCompare(L"*Paper_Space") == 0) {
        return OdString(L"$PAPER_SPACE");
    }
    return name;
}

void CWriter::Tables() {
    static const OdDbField::Table kOrder[] = {
        OdDbField::kViewportTable,  OdDbField::kLinetypeTable, OdDbField::kLayerTable,
        OdDbField::kTextStyleTable, OdDbField::kViewTable,     OdDbField::kUCSTable,
        OdDbField::kRegAppTable,    OdDbField::kDimStyleTable, OdDbField::kBlockTable,
    };
    // Table records the kit keeps as proxies (kinds it does not model yet), by owning table.
    std::map<OdDbObjectId, OdDbObjectIdArray> proxyRecords;
    m_db->forEachObject([&](const OdDbObjectId& id) {
        OdDbObjectPtr obj = id.openObject();
        if (obj && !obj->isErased() && KindOf(obj.get()).proxyObject &&
            !OdDbSymbolTable::cast(obj->ownerId().openObject()).isNull()) {
            proxyRecords[obj->ownerId()].push_back(id);
        }
    });
    m_writer.String(0, "SECTION");
    m_writer.String(2, "TABLES");
    for (OdDbField::Table t : kOrder) {
        if (m_r12 && t == OdDbField::kBlockTable) {
            continue;
        }
        OdDbSymbolTablePtr table = OdDbSymbolTable::cast(m_db->getSymbolTableId(t).openObject());
        if (!table) {
            continue;
        }
        m_writer.String(0, "TABLE");
        table->dxfOut(&m_filer);
        OdDbObjectIdArray ids = table->recordIds();
        ids.append(proxyRecords[table->objectId()]);
        for (const auto& id : ids) {
            OdDbObjectPtr rec = id.openObject();
            if (!rec || rec->isErased()) {
                continue;
            }
            if (auto btr = OdDbBlockTableRecord::cast(rec); btr && btr->getName().isEmpty()) {
                continue;  // as in the BLOCKS section
            }
            if (m_r12 && t == OdDbField::kLinetypeTable && !OdDbSymbolTableRecord::cast(rec).isNull()) {
                OdString n = OdDbSymbolTableRecord::cast(rec)->getName();
                if (n.iCompare(L"ByBlock") == 0 || n.iCompare(L"ByLayer") == 0) {
                    continue;  // R12 has no linetype records for these
                }
            }
            m_filer.WriteUtf8(0, DxfTypeName(rec.get()));
            m_filer.m_r12Filter = m_r12 && !OdDbProxyObject::cast(rec).isNull();
            m_filer.m_handleCode105 = t == OdDbField::kDimStyleTable;
            Naming(rec.get(), [&] { rec->dxfOutFields(&m_filer); });
            if (auto btr = OdDbBlockTableRecord::cast(rec); btr && m_version >= OdDb::vAC21) {
                // 2007 and later files give a block's insertion units in its record; the record's own
                // filing leaves them to the BLOCK entity of older versions.
                m_writer.Integer(70, btr->blockInsertUnits());
            }
            rec->dxfOutXData(&m_filer);
            m_filer.m_handleCode105 = false;
            m_filer.m_r12Filter = false;
        }
        m_writer.String(0, "ENDTAB");
    }
    m_writer.String(0, "ENDSEC");
}

void CWriter::Blocks() {
    m_writer.String(0, "SECTION");
    m_writer.String(2, "BLOCKS");
    OdDbSymbolTablePtr table = OdDbSymbolTable::cast(m_db->getBlockTableId().openObject());
    OdDbObjectId model = m_db->getModelSpaceId();
    OdDbObjectId paper = m_db->getPaperSpaceId();
    for (const auto& id : table ? table->recordIds() : OdDbObjectIdArray()) {
        OdDbBlockTableRecordPtr btr = OdDbBlockTableRecord::cast(id.openObject());
        if (!btr || btr->isErased()) {
            continue;
        }
        OdString name = btr->getName();
        if (name.isEmpty()) {
            continue;  // a block without a name cannot be filed (nor referred to) in DXF
        }
        bool layoutBlock = id == model || id == paper;
        if (m_r12 && !layoutBlock && btr->isLayout()) {
            continue;  // R12 has one paper space; other layouts cannot be filed
        }
        m_writer.String(0, "BLOCK");
        OdDbObjectPtr begin = btr->blockBeginId().openObject();
        if (begin) {
            begin->dxfOutFields(&m_filer);
        } else {
            m_filer.wrHandle(5, OdDbHandle());
            if (!m_r12) {
                m_filer.wrObjectId(330, id);
                m_writer.String(100, "AcDbEntity");
            }
            m_writer.String(8, "0");
            if (!m_r12) {
                m_writer.String(100, "AcDbBlockBegin");
            }
        }
        m_filer.wrString(2, BlockNameOut(name));
        m_writer.Integer(70, btr->flags());
        Naming(btr.get(), [&] { m_filer.wrPoint3d(10, btr->origin()); });
        m_filer.wrString(3, BlockNameOut(name));
        m_filer.wrString(1, btr->pathName());
        if (begin) {
            begin->dxfOutXData(&m_filer);
        }
        if (!layoutBlock) {
            EntityList(btr->entityIds());
        }
        m_writer.String(0, "ENDBLK");
        if (OdDbObjectPtr end = btr->blockEndId().openObject()) {
            end->dxfOut(&m_filer);
        } else {
            m_filer.wrHandle(5, OdDbHandle());
            if (!m_r12) {
                m_filer.wrObjectId(330, id);
                m_writer.String(100, "AcDbEntity");
            }
            m_writer.String(8, "0");
            if (!m_r12) {
                m_writer.String(100, "AcDbBlockEnd");
            }
        }
    }
    m_writer.String(0, "ENDSEC");
}

void CWriter::Entity(CWriteFiler& filer, CDxfGroupWriter& w, const OdDbObjectId& id, int depth) {
    OdDbEntityPtr ent = OdDbEntity::cast(id.openObject());
    if (!ent || ent->isErased()) {
        return;
    }
    EntityObject(filer, w, ent.get(), depth);
}

void CWriter::EntityObject(CWriteFiler& filer, CDxfGroupWriter& w, const OdDbEntity* ent, int depth) {
    // R12 has no solids: they go as the pieces they explode into.
    const bool modeler = !m_r12 && filer.BeginEntity(ent);
    if (modeler && filer.m_aside) {
        filer.m_needsOrder = true;
        return;
    }
    std::string type = modeler ? DxfClassName(ent) : DxfTypeName(ent);
    if (m_r12 && !IsR12Type(type)) {
        // R12 readers know only the old types: file the pieces the entity explodes into.
        OdRxObjectPtrArray pieces;
        if (depth < 4 && ent->explode(pieces) == eOk) {
            for (const auto& p : pieces) {
                if (auto piece = OdDbEntity::cast(p)) {
                    EntityObject(filer, w, piece.get(), depth + 1);
                }
            }
        }
        return;
    }
    if (m_r12 && type == "VIEWPORT" && ent->xData(L"ACAD").isNull()) {
        return;  // R12 readers need a viewport's data in its ACAD extended data, which later versions lack
    }
    filer.WriteUtf8(0, type);
    bool proxy = !OdDbProxyEntity::cast(ent).isNull();
    filer.m_r12Filter = m_r12 && proxy;
    Naming(ent, [&] { ent->dxfOut(&filer); });
    filer.EndEntity();
    filer.m_r12Filter = false;
    // Old-style polylines and inserts with attributes are followed by what they own.
    const OdDbObjectIdArray* subs = nullptr;
    OdDbObjectId seqend;
    if (auto p = OdDb2dPolyline::cast(ent)) {
        subs = &p->vertexIds();
        seqend = p->seqendId();
    } else if (auto p3 = OdDb3dPolyline::cast(ent)) {
        subs = &p3->vertexIds();
        seqend = p3->seqendId();
    } else if (auto pf = OdDbPolyFaceMesh::cast(ent)) {
        subs = &pf->vertexIds();
        seqend = pf->seqendId();
    } else if (auto pm = OdDbPolygonMesh::cast(ent)) {
        subs = &pm->vertexIds();
        seqend = pm->seqendId();
    } else if (auto br = OdDbBlockReference::cast(ent); br && !br->attributeIds().isEmpty()) {
        subs = &br->attributeIds();
        seqend = br->seqendId();
    }
    if (!subs) {
        return;
    }
    for (const auto& id : *subs) {
        OdDbObjectPtr sub = id.openObject();
        if (sub && !sub->isErased()) {
            filer.WriteUtf8(0, DxfTypeName(sub.get()));
            filer.m_r12Filter = m_r12 && !OdDbProxyEntity::cast(sub).isNull();
            sub->dxfOut(&filer);
            filer.m_r12Filter = false;
        }
    }
    w.String(0, "SEQEND");
    if (OdDbObjectPtr end = seqend.openObject()) {
        end->dxfOut(&filer);
    } else {
        filer.wrHandle(5, OdDbHandle());
        if (!m_r12) {
            filer.wrObjectId(330, ent->objectId());
            w.String(100, "AcDbEntity");
        }
        filer.wrString(8, ent->layer());
    }
}

void CWriter::EntityList(const OdDbObjectIdArray& ids, bool stepped) {
    constexpr std::size_t kRun = kEntityRun;
    if (m_inOrder || ids.size() < 2 * kRun) {
        for (std::size_t i = 0; i < ids.size(); ++i) {
            Entity(m_filer, m_writer, ids[i]);
            if (stepped && ((i + 1) % kRun == 0 || i + 1 == ids.size())) {
                Step();
            }
        }
        return;
    }
    // Records name other objects (layers, styles, blocks) they open for that, and a list may name an
    // entity twice. Opening and closing an object is no read-only step, so every object stays open
    // while the runs are written: then the threads only read.
    std::vector<OdDbObjectPtr> held;
    m_db->forEachObject([&held](const OdDbObjectId& id) {
        if (OdDbObjectPtr obj = id.openObject()) {
            held.push_back(std::move(obj));
        }
    });
    struct TRun {
        std::string text;
        bool needsOrder = false;
    };
    std::vector<TRun> runs((ids.size() + kRun - 1) / kRun);
    std::size_t told = 0;
    DxfRunParts(runs.size(), [&](std::size_t r) {
        TRun& run = runs[r];
        CDxfGroupWriter w(run.text, m_binary, m_binary && m_r12);
        w.RefuseNonFinite(true);
        CWriteFiler filer(w, m_codec, m_db, m_version, 0);
        filer.m_classNumbers = m_filer.m_classNumbers;
        filer.m_aside = true;
        for (std::size_t i = r * kRun; i < std::min<std::size_t>(ids.size(), (r + 1) * kRun) && !filer.m_needsOrder;
             ++i) {
            Entity(filer, w, ids[i]);
        }
        run.needsOrder = filer.m_needsOrder;
        if (run.needsOrder) {
            std::string().swap(run.text);
        } else if (m_binary) {
            run.text.erase(0, kDxfBinarySentinel.size());
        }
    }, false, [&](std::size_t finished) {
        for (; stepped && told < finished; ++told) {
            Step();
        }
    });
    for (std::size_t r = 0; r < runs.size(); ++r) {
        if (runs[r].needsOrder) {
            for (std::size_t i = r * kRun; i < std::min<std::size_t>(ids.size(), (r + 1) * kRun); ++i) {
                Entity(m_filer, m_writer, ids[i]);
            }
            continue;
        }
        Cut();
        m_pieces.push_back(std::move(runs[r].text));
    }
}

void CWriter::Entities() {
    m_writer.String(0, "SECTION");
    m_writer.String(2, "ENTITIES");
    OdDbObjectIdArray ids;
    for (OdDbObjectId space : {m_db->getModelSpaceId(), m_db->getPaperSpaceId()}) {
        OdDbBlockTableRecordPtr btr = OdDbBlockTableRecord::cast(space.openObject());
        if (btr) {
            ids.append(btr->entityIds());
        }
    }
    EntityList(ids, true);
    m_writer.String(0, "ENDSEC");
}

void CWriter::Object(const OdDbObject* obj) {
    m_filer.WriteUtf8(0, DxfTypeName(obj));
    Naming(obj, [&] { obj->dxfOut(&m_filer); });
}

void CWriter::Objects() {
    m_writer.String(0, "SECTION");
    m_writer.String(2, "OBJECTS");
    OdDbObjectId root = m_db->getNamedObjectsDictionaryId();
    if (OdDbObjectPtr obj = root.openObject()) {
        Object(obj.get());
    }
    m_db->forEachObject([&](const OdDbObjectId& id) {
        if (id == root) {
            return;
        }
        OdDbObjectPtr obj = id.openObject();
        // The VX table of R13-2000 files is DWG's own: their DXF twins hold none.
        if (!obj || obj->isErased() || odDbKeptIsVxTable(obj.get())) {
            return;
        }
        const TClassKind& kind = KindOf(obj.get());
        if (kind.entity || kind.symbolTable || kind.symbolRecord ||
            (kind.proxyObject && !OdDbSymbolTable::cast(obj->ownerId().openObject()).isNull())) {
            return;
        }
        Object(obj.get());
    });
    m_writer.String(0, "ENDSEC");
}

}  // namespace

std::string DxfTypeName(const OdDbObject* obj) {
    // DWG data that no DXF groups stand for go out in the proxy record, never as an empty record.
    if (odDbKeptGoesAsDxfProxy(obj)) {
        return OdDbEntity::cast(obj).isNull() ? "ACAD_PROXY_OBJECT" : "ACAD_PROXY_ENTITY";
    }
    return DxfClassName(obj);
}

std::string DxfClassName(const OdDbObject* obj) {
    if (auto pe = OdDbProxyEntity::cast(obj)) {
        return pe->originalDxfName().toUtf8();
    }
    if (auto po = OdDbProxyObject::cast(obj)) {
        return po->originalDxfName().toUtf8();
    }
    std::string name = obj->isA()->dxfName().toUtf8();
    if (name.empty()) {
        // Classes that share a type with their relatives (meshes filed as POLYLINE, ...).
        if (const TDxfClassInfo* info = DxfClassByName(obj->isA()->name().toUtf8())) {
            name = info->dxfName;
        }
    }
    return name;
}

namespace {

template <class TOut>
OdResult WriteInto(const OdDbDatabase* db, OdDb::DwgVersion version, bool binary, TOut& out, std::string& message,
                   EDxfWriteThreads threads) {
    EDxfVersion v;
    if (!DxfFromDwgVersion(version, v)) {
        message = "DXF is not written in this version";
        return eInvalidDxfVersion;
    }
    out.clear();
    try {
        CWriter writer(db, version, binary, threads == EDxfWriteThreads::kOne);
        writer.Run();
        writer.Join(out);
    } catch (const OdError& e) {
        out.clear();
        message = e.description().toUtf8();
        return e.code() == eOk ? eDxfWriteError : e.code();
    }
    return eOk;
}

}  // namespace

OdResult DxfWriteDatabase(const OdDbDatabase* db, OdDb::DwgVersion version, bool binary, std::string& out,
                          std::string& message, EDxfWriteThreads threads) {
    return WriteInto(db, version, binary, out, message, threads);
}

OdResult DxfWriteDatabase(const OdDbDatabase* db, OdDb::DwgVersion version, bool binary, OdBinaryData& out,
                          std::string& message, EDxfWriteThreads threads) {
    return WriteInto(db, version, binary, out, message, threads);
}

}  // namespace dxf

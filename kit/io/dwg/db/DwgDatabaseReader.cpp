#include "kit/io/dwg/db/DwgDatabaseReader.h"

#include <exception>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kit/db/CmColor.h"
#include "kit/db/DbAuditInfo.h"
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
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbSymbolTableRecord.h"
#include "kit/db/DbVertexList.h"
#include "kit/db/ResBuf.h"
#include "kit/io/dwg/DwgFile.h"
#include "kit/io/dwg/DwgGroups.h"
#include "kit/io/dwg/DwgHeaderVars.h"
#include "kit/io/dwg/db/DwgInFiler.h"
#include "kit/io/dwg/db/DwgProxyData.h"
#include "kit/runtime/OdError.h"

namespace kit::dwg {

namespace {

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

class Reader {
public:
    Reader(OdDbDatabase* db, DwgFile& file, OdDbAuditInfo* audit, DwgReadReport* report)
        : m_db(db), m_file(file), m_audit(audit), m_report(report) {}

    OdResult run(OdString* message);

private:
    OdDbObjectId idOf(uint64_t handle) const {
        return handle ? m_db->getOdDbObjectId(OdDbHandle(handle), true) : OdDbObjectId();
    }
    void report(uint64_t handle, const std::string& what);
    void readHeaderVariables();
    bool readObject(const DwgObjectLocation& loc, bool asProxy = false);
    OdDbObjectPtr createObject(DwgObjectRecord& r, bool& proxy);
    OdDbObjectPtr unwrapProxy(DwgObjectRecord& r);
    bool keepProxied(DwgObjectRecord& r, OdDbObject* obj);
    void readControl(DwgObjectRecord& r);
    void readTableRecordPrefix(DwgObjectRecord& r, OdDbObject* obj);
    OdResult readBlockHeader(DwgObjectRecord& r, OdDbObject* obj);
    void keepAsProxy(DwgObjectRecord& r, OdDbProxyData& data);
    void applyEntityCommon(DwgObjectRecord& r, OdDbEntity* ent);
    void link();
    std::vector<uint64_t> chainOf(uint64_t first, uint64_t last) const;
    void fillSubentityChains();
    void nameBlocks(const ControlEntries& c);

    OdDbDatabase* m_db;
    DwgFile& m_file;
    OdDbAuditInfo* m_audit;
    DwgReadReport* m_report;
    std::vector<std::string> m_problems;
    std::vector<ControlEntries> m_controls;
    std::vector<BlockEntities> m_blocks;
    std::map<uint64_t, EntityLinks> m_entities;  // by handle, in handle order
    std::vector<std::pair<OdDbObjectId, std::vector<DwgEedBlock>>> m_xdata;
    uint64_t m_modelSpace = 0, m_paperSpace = 0;
    ProxyHeader m_proxy;  // of the record being read, when it is a proxy that carries a kept object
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
        for (const OdDbHeaderVarDef& def : odDbHeaderVars()) {
            if (key.iCompare(def.name) != 0)
                continue;
            if (def.type == OdDbField::kBool) {
                if (auto i = std::get_if<std::int64_t>(&v))
                    v = *i != 0;
            }
            break;
        }
        m_db->setSysVar(key, v);
    }
    m_modelSpace = m_file.header().getHandle("BLOCK_RECORD_MODEL_SPACE");
    m_paperSpace = m_file.header().getHandle("BLOCK_RECORD_PAPER_SPACE");
}

// A new object of the record's kit class, or a proxy (`proxy` in: force one; out: made one).
OdDbObjectPtr Reader::createObject(DwgObjectRecord& r, bool& proxy) {
    const bool forceProxy = proxy;
    proxy = false;
    m_proxy = ProxyHeader();
    if (!forceProxy && (r.type() == DwgType::kProxyEntity || r.type() == DwgType::kProxyObject)) {
        if (OdDbObjectPtr obj = unwrapProxy(r); !obj.isNull()) {
            proxy = odDbKeptDataOf(obj.get()) && (!OdDbProxyObject::cast(obj.get()).isNull() ||
                                                  !OdDbProxyEntity::cast(obj.get()).isNull());
            return obj;
        }
    }
    const wchar_t* name = nullptr;
    OdString cppName;
    if (r.dwgClass()) {
        cppName = OdString(r.dwgClass()->cppName);
        name = cppName.c_str();
    } else {
        name = classNameOf(r.type());
    }
    if (name && !forceProxy && r.type() != DwgType::kProxyEntity && r.type() != DwgType::kProxyObject) {
        if (OdRxClass* cls = odrxGetClass(OdString(name))) {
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
OdDbObjectPtr Reader::unwrapProxy(DwgObjectRecord& r) {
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
    const wchar_t* kitName = nullptr;
    OdString cppName;
    if (h.classId >= 500) {
        for (const DwgClass& c : m_file.classes())
            if (c.number == h.classId)
                h.cls = &c;
        if (h.cls) {
            cppName = OdString(h.cls->cppName);
            kitName = cppName.c_str();
        }
    } else if (h.classId != DwgType::kProxyEntity && h.classId != DwgType::kProxyObject) {
        kitName = classNameOf(static_cast<uint16_t>(h.classId));
    }
    const bool named = h.cls || (h.classId < 500 && dwgFixedTypeName(static_cast<uint16_t>(h.classId)));
    if (!d.ok() || !named || (!h.fromDxf && h.source == OdDb::kDHL_Unknown)) {
        d.setPosition(start);
        return OdDbObjectPtr();
    }
    h.valid = true;
    m_proxy = h;
    if (kitName) {
        if (OdRxClass* cls = odrxGetClass(OdString(kitName)); cls && cls->constructor()) {
            OdDbObjectPtr obj = OdDbObject::cast(cls->create().get());
            const bool kept = entity ? !OdDbKeptDataEntity::cast(obj.get()).isNull()
                                     : !OdDbKeptDataObject::cast(obj.get()).isNull();
            if (!obj.isNull() && kept)
                return obj;
        }
    }
    if (entity)
        return OdDbObjectPtr(OdDbProxyEntity::createObject().get());
    return OdDbObjectPtr(OdDbProxyObject::createObject().get());
}

// Takes the kept data of a proxy record that unwrapProxy() accepted; false when it does not decode.
bool Reader::keepProxied(DwgObjectRecord& r, OdDbObject* obj) {
    OdDbProxyData* data = odDbKeptDataOf(obj);
    if (!data)
        return false;
    if (r.isEntity() && data->graphics.empty())
        data->graphics.assign(r.entity().graphics.begin(), r.entity().graphics.end());
    const ProxyHeader& h = m_proxy;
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

void Reader::keepAsProxy(DwgObjectRecord& r, OdDbProxyData& data) {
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
    if (r.isEntity())
        data.graphics.assign(r.entity().graphics.begin(), r.entity().graphics.end());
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

void Reader::readControl(DwgObjectRecord& r) {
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
    m_controls.push_back(std::move(c));
}

void Reader::readTableRecordPrefix(DwgObjectRecord& r, OdDbObject* obj) {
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

OdResult Reader::readBlockHeader(DwgObjectRecord& r, OdDbObject* obj) {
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
        for (uint32_t i = 0; i < owned; ++i)
            b.owned.push_back(r.readHandle());
    }
    b.blockEnd = r.readHandle();
    for (uint32_t i = 0; i < inserts; ++i)
        r.readHandle();
    if (v >= DwgVersion::R2000)
        setRow("layout", idOf(r.readHandle()));
    b.block = idOf(r.handle());
    m_blocks.push_back(std::move(b));
    return d.ok() && r.handles().ok() ? eOk : eDwgObjectImproperlyRead;
}

void Reader::applyEntityCommon(DwgObjectRecord& r, OdDbEntity* ent) {
    const DwgEntityCommon& c = r.entity();
    const DwgHeaderVars& h = m_file.header();
    ent->setLayer(idOf(c.layer));
    uint64_t linetype = c.linetype;
    if (r.version() <= DwgVersion::R14) {
        if (c.linetypeByLayer)
            linetype = h.getHandle("LTYPE_BYLAYER");
    } else {
        switch (c.linetypeFlags) {
            case 0:
                linetype = h.getHandle("LTYPE_BYLAYER");
                break;
            case 1:
                linetype = h.getHandle("LTYPE_BYBLOCK");
                break;
            case 2:
                linetype = h.getHandle("LTYPE_CONTINUOUS");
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
    m_entities[r.handle()] = links;
}

bool Reader::readObject(const DwgObjectLocation& loc, bool asProxy) {
    DwgObjectRecord r;
    DwgError e = m_file.openRecord(loc, r);
    if (!e.ok()) {
        report(loc.handle, e.message);
        return false;
    }
    bool proxy = asProxy;
    OdDbObjectPtr obj = createObject(r, proxy);
    DwgInFiler filer(r, m_db);
    OdResult res = eOk;
    const bool unwrapped = m_proxy.valid;
    try {
        if (unwrapped) {
            if (proxy && m_report)
                m_report->proxies[r.typeName()]++;
            if (!keepProxied(r, obj.get()))
                res = eDwgObjectImproperlyRead;
        } else if (proxy) {
            if (m_report)
                m_report->proxies[r.typeName()]++;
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
            readControl(r);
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
                res = readBlockHeader(r, obj.get());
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
            m_report->inexact.push_back(r.typeName() + " " + hexOf(loc.handle));
        }
        if (res != eOk) {
            // The object's class could not take the data; keep the data itself so nothing is lost.
            if (m_report)
                m_report->inexact.push_back(r.typeName() + " " + hexOf(loc.handle) +
                                            " kept as a proxy (result " + std::to_string(int(res)) + ")");
            if (!proxy || unwrapped)
                return readObject(loc, true);
            report(loc.handle, r.typeName() + " does not decode (" + std::to_string(int(res)) + ")");
            return false;
        }
        if (OdDbEntityPtr ent = OdDbEntity::cast(obj.get()); !ent.isNull())
            applyEntityCommon(r, ent.get());
        for (uint64_t reactor : r.reactors())
            obj->addPersistentReactor(idOf(reactor));
        if (r.xdictionary())
            obj->setExtensionDictionary(idOf(r.xdictionary()));
        uint64_t owner = r.owner();
        if (r.isEntity() && r.entity().mode != 0)
            owner = r.entity().mode == 1 ? m_paperSpace : m_modelSpace;
        OdDbObjectId id = m_db->addOdDbObject(obj.get(), idOf(owner), OdDbHandle(loc.handle));
        if (OdDbField::Table t = tableOfControl(r.type()); t != OdDbField::kNoTable && !proxy) {
            m_db->setSymbolTableId(t, id);
            m_controls.back().table = id;
        }
        if (!r.eed().empty())
            m_xdata.emplace_back(id, r.eed());
    } catch (const OdError& err) {
        if ((!proxy || unwrapped) && !m_db->getOdDbObjectId(OdDbHandle(loc.handle)).isValid()) {
            if (m_report)
                m_report->inexact.push_back(r.typeName() + " " + hexOf(loc.handle) + " kept as a proxy (" +
                                            err.description().toUtf8() + ")");
            return readObject(loc, true);
        }
        report(loc.handle, r.typeName() + ": " + err.description().toUtf8());
        return false;
    }
    return true;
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

// R13-R2000: the entities of a block, the vertices of a polyline and the attributes of an insert form
// a chain from first to last (by next links, or by handle order among the owner's entities).
std::vector<uint64_t> Reader::chainOf(uint64_t first, uint64_t last) const {
    std::vector<uint64_t> list;
    std::set<uint64_t> seen;
    for (uint64_t h = first; h && seen.insert(h).second;) {
        list.push_back(h);
        if (h == last)
            break;
        auto it = m_entities.find(h);
        if (it == m_entities.end())
            break;
        if (it->second.noLinks) {
            auto nx = std::next(it);
            while (nx != m_entities.end() && nx->second.owner != it->second.owner)
                ++nx;
            h = nx == m_entities.end() ? 0 : nx->first;
        } else {
            h = it->second.next;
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
            if (auto it = m_entities.find(h); it != m_entities.end() && it->second.owner == owner)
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
    for (const BlockEntities& b : m_blocks) {
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(b.block.openObject(OdDb::kForWrite).get());
        if (block.isNull())
            continue;
        if (b.blockBegin)
            block->setBlockBeginId(idOf(b.blockBegin));
        if (b.blockEnd)
            block->setBlockEndId(idOf(b.blockEnd));
        std::vector<uint64_t> list;
        if (b.hasOwnedList) {
            list = b.owned;
        } else {
            list = chainOf(b.first, b.last);
        }
        const uint64_t blockHandle = b.block.getHandle();
        // A damaged file may list an entity twice; a set keeps each once without searching the
        // block's list per entity, which made large blocks load in quadratic time.
        const bool startsEmpty = block->entityIds().empty();
        std::unordered_set<uint64_t> added;
        added.reserve(list.size());
        for (uint64_t h : list) {
            auto it = m_entities.find(h);
            if (it == m_entities.end() || it->second.owner != blockHandle || !added.insert(h).second)
                continue;
            OdDbObjectId id = idOf(h);
            if (!id.isValid())
                continue;
            if (startsEmpty)
                block->appendLoadedEntity(id);
            else
                block->addLoadedEntity(id);
        }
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
}

OdResult Reader::run(OdString* message) {
    for (const DwgIssue& issue : m_file.issues())
        report(issue.handle, issue.message);
    readHeaderVariables();
    size_t read = 0;
    {
        OdDbReadProgress progress(m_db, L"Loading from DWG", m_file.objectMap().size());
        for (const DwgObjectLocation& loc : m_file.objectMap()) {
            if (readObject(loc))
                ++read;
            progress.step();
        }
    }
    if (m_report)
        m_report->objects = read;
    if (read == 0) {
        if (message)
            *message = L"no object of the drawing could be read";
        return eDwgNeedsRecovery;
    }
    link();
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

OdResult odDwgReadDatabase(OdDbDatabase* db, const std::uint8_t* data, std::size_t size, OdDbAuditInfo* audit,
                           OdString* message, kit::dwg::DwgReadReport* report) {
    using namespace kit::dwg;
    DwgFile file;
    DwgError e = file.read(data, size);
    if (!e.ok()) {
        if (message)
            *message = OdString::fromUtf8(std::string(dwgStatusName(e.status)) + ": " + e.message);
        return resultOf(e.status);
    }
    Reader reader(db, file, audit, report);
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
    bool canWrite(OdDb::DwgVersion) const override { return false; }
    OdResult write(const OdDbDatabase*, OdBinaryData&, OdDb::DwgVersion) override {
        return eNotImplementedYet;
    }
};

}  // namespace

void odRegisterDwgFormat() {
    OdSmartPtr<OdDbFileFormat> format(new OdDwgFileFormat);
    odDbRegisterFileFormat(format.get());
}

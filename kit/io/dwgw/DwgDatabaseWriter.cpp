#include "kit/io/dwgw/DwgDatabaseWriter.h"

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDwgFixedTypes.h"
#include "kit/db/DbEntity.h"
#include "kit/db/DbFileFormat.h"
#include "kit/db/DbKeptData.h"
#include "kit/db/DbProxyEntity.h"
#include "kit/db/DbProxyObject.h"
#include "kit/db/DbReadProgress.h"
#include "kit/db/DbVertexList.h"
#include "kit/io/dwg/DwgCodePage.h"
#include "kit/io/dwg/DwgObjectRecord.h"
#include "kit/io/dwg/DwgTable.h"
#include "kit/io/dwg/db/DwgDatabaseReader.h"
#include "kit/io/dwg/db/DwgDatabaseRecover.h"
#include "kit/io/dwgw/DwgDxfFormProxy.h"
#include "kit/io/dwgw/DwgFileWriter.h"
#include "kit/io/dwgw/DwgHeaderWriter.h"
#include "kit/io/dwgw/DwgKeptObjectWriter.h"
#include "kit/io/dwgw/DwgKeptPlainRecords.h"
#include "kit/io/dwgw/DwgObjectWriter.h"
#include "kit/io/dwgw/DwgOutFiler.h"
#include "kit/io/dxf/DxfWorkerParts.h"
#include "kit/runtime/OdError.h"

using namespace kit::dwg;

namespace {

uint64_t handleOf(const OdDbObjectId& id) {
    return id.isNull() ? 0 : static_cast<uint64_t>(id.getHandle());
}

}  // namespace

namespace {

// Light polylines, hatches, xrecords, placeholders and layouts got their fixed numbers with 2000; R14
// files name them through class records. 2000 files still list placeholders in a class record.
std::uint16_t fixedTypeIn(const OdString& className, DwgVersion release) {
    std::uint16_t type = odDwgFixedTypeOf(className);
    if (release <= DwgVersion::R14 && (type == 0x4D || type == 0x4E || type == 0x4F || type == 0x50 || type == 0x52))
        return 0;
    if (release <= DwgVersion::R2000 && type == 0x50)
        return 0;
    return type;
}

}  // namespace

std::uint16_t odDwgFixedTypeOf(const OdString& className) {
    return odDbDwgFixedTypeOfClass(className);
}

OdResult odDwgWriteDatabase(OdDbDatabase* db, OdDb::DwgVersion version, std::vector<std::uint8_t>& out,
                            OdString* message, DwgWriteThreads threads) {
    auto failed = [message](OdResult r, const std::string& why) {
        if (message)
            *message = OdString::fromUtf8(why);
        return r;
    };
    DwgVersion release = DwgVersion::R2000;
    if (!dwgVersionOfDb(version, release))
        return failed(eNotImplementedYet,
                      "DWG files are written in releases R13, R14, 2000, 2004, 2007, 2010, 2013 and 2018 "
                      "(AC1012, AC1014, AC1015, AC1018, AC1021, AC1024, AC1027, AC1032)");

    // The objects every file names in its header: without them a reader cannot make sense of the file.
    // (Drawings from R12 DXF have neither a named-objects dictionary nor the ByBlock and ByLayer
    // linetypes; they are written without them, as they are.)
    {
        using namespace OdDbField;
        const struct {
            OdDbObjectId id;
            const char* what;
        } required[] = {
            {db->getSymbolTableId(kBlockTable), "block table"},
            {db->getSymbolTableId(kLayerTable), "layer table"},
            {db->getSymbolTableId(kTextStyleTable), "text style table"},
            {db->getSymbolTableId(kLinetypeTable), "linetype table"},
            {db->getSymbolTableId(kViewTable), "view table"},
            {db->getSymbolTableId(kUCSTable), "UCS table"},
            {db->getSymbolTableId(kViewportTable), "viewport table"},
            {db->getSymbolTableId(kRegAppTable), "application table"},
            {db->getSymbolTableId(kDimStyleTable), "dimension style table"},
            {db->getModelSpaceId(), "model space"},
            {db->getPaperSpaceId(), "paper space"},
        };
        for (const auto& r : required) {
            if (r.id.isNull() || r.id.isErased() || r.id.openObject().isNull())
                return failed(eInvalidInput,
                              std::string("the drawing has no ") + r.what + ", which every DWG file has");
        }
    }

    std::vector<OdDbObjectId> ids;
    db->forEachObject([&ids](const OdDbObjectId& id) {
        if (!id.isNull() && !id.isErased())
            ids.push_back(id);
    });
    // The drawing's objects usually come in handle order already.
    auto byHandle = [](const OdDbObjectId& a, const OdDbObjectId& b) { return handleOf(a) < handleOf(b); };
    if (!std::is_sorted(ids.begin(), ids.end(), byHandle))
        std::sort(ids.begin(), ids.end(), byHandle);

    DwgFileParts parts;
    parts.version = release;
    parts.codePage = dwgCodePageOfDb(db);
    DwgHeaderExtras extras;
    std::map<std::wstring, std::uint16_t> classNumbers;
    DwgObjectWriter writer(release, parts.codePage);
    writer.setDatabase(db);
    // Block records made in the program may lack their begin and end markers, which every block
    // record of a file has: they get new handles above the drawing's and are written here.
    std::map<uint64_t, DwgBlockMarkers> markers;
    // HANDSEED has to lie above every handle of the file.
    uint64_t nextHandle = static_cast<uint64_t>(db->handseed());
    if (!ids.empty())
        nextHandle = std::max(nextHandle, handleOf(ids.back()) + 1);
    struct Chain {
        bool isBlock = false;
        std::unordered_map<uint64_t, DwgEntityLinks> links;
    };
    std::unordered_map<uint64_t, Chain> chains;
    const Chain* lastChain = nullptr;
    uint64_t lastOwner = 0;
    // What a record's type depends on of its kit class alone, found once per class: the lookups by
    // name would otherwise run for every object.
    struct ClassFacts {
        OdString name;
        std::uint16_t fixedType = 0;
        bool isEntity = false;
        bool mayKeepData = false;
        bool isProxyClass = false;
        bool isBlockRecord = false;
        bool throughDxfForm = false;  // a class modelled from DXF alone
    };
    std::unordered_map<const OdRxClass*, ClassFacts> classFacts;
    const OdRxClass* lastClass = nullptr;
    const ClassFacts* lastFacts = nullptr;
    // Each object's record is made from what this pass settles in handle order (its type, class
    // number and chain links); the records themselves are made side by side below. The objects stay
    // open until then, so their opening is not undone and redone on the threads.
    struct Job {
        OdDbObjectPtr obj;
        uint64_t handle = 0;
        std::uint16_t type = 0;
        std::uint32_t proxyClassId = 0;
        bool withLinks = false;
        bool throughDxfForm = false;
        DwgEntityLinks links;
    };
    std::vector<Job> jobs;
    jobs.reserve(ids.size());
    for (const OdDbObjectId& id : ids) {
        OdDbObjectPtr obj = id.openObject();
        if (obj.isNull())
            continue;
        const OdRxClass* rxClass = obj->isA();
        if (rxClass != lastClass) {
            auto [at, added] = classFacts.try_emplace(rxClass);
            if (added) {
                ClassFacts& f = at->second;
                f.name = rxClass->name();
                f.fixedType = fixedTypeIn(f.name, release);
                f.isEntity = !OdDbEntity::cast(obj.get()).isNull();
                f.isProxyClass =
                    !OdDbProxyObject::cast(obj.get()).isNull() || !OdDbProxyEntity::cast(obj.get()).isNull();
                f.mayKeepData = odDbKeptDataOf(obj.get()) != nullptr;
                f.isBlockRecord = !OdDbBlockTableRecord::cast(obj.get()).isNull();
                f.throughDxfForm = dwgWritesThroughDxfForm(obj.get());
            }
            lastClass = rxClass;
            lastFacts = &at->second;
        }
        const ClassFacts& facts = *lastFacts;
        // The releases from 2004 on have no VX table.
        if (facts.isProxyClass && release >= DwgVersion::R2004 && odDbKeptIsVxTable(obj.get()))
            continue;
        if (facts.isBlockRecord) {
            if (auto btr = OdDbBlockTableRecord::cast(obj.get()); !btr.isNull()) {
                auto missing = [](const OdDbObjectId& m) { return m.isNull() || m.isErased(); };
                DwgBlockMarkers m;
                if (missing(btr->blockBeginId()))
                    m.begin = nextHandle++;
                if (missing(btr->blockEndId()))
                    m.end = nextHandle++;
                if (m.begin || m.end)
                    markers[handleOf(id)] = m;
            }
        }
        std::uint16_t type = 0;
        const OdDbProxyData* kept = facts.mayKeepData ? odDbKeptDataOf(obj.get()) : nullptr;
        const bool isEntity = facts.isEntity;
        // Kept data that are neither of this release nor of a known layout go in a proxy record that
        // names their class, so nothing of them is lost.
        const bool asProxy = kept && dwgKeptGoesAsProxy(obj.get(), release);
        std::uint32_t proxyClassId = 0;
        const OdString& kitName = facts.name;
        const bool isProxyClass = facts.isProxyClass;
        // The class a kit class of its own (not a proxy) is filed under in a file.
        auto kitClass = [&](DwgClass& c) {
            c.appName = obj->isA()->appName().isEmpty() ? std::wstring(L"ObjectDBX Classes")
                                                        : std::wstring(obj->isA()->appName().c_str());
            c.cppName = kitName.c_str();
            c.dxfName = obj->isA()->dxfName().c_str();
            c.isEntity = isEntity;
        };
        // The class record kept data were read under (or a DXF file's class of a proxy).
        auto keptClass = [&](DwgClass& c) {
            c.appName = kept->applicationName.c_str();
            c.cppName = kept->originalClassName.c_str();
            c.dxfName = kept->originalDxfName.c_str();
            c.proxyFlags = static_cast<std::uint16_t>(kept->proxyFlags);
            c.isEntity = isEntity;
        };
        DwgClass cls;
        // No DWG layout of the class is known: a proxy record under its own class carries its DXF
        // groups, as one read from DXF would.
        const bool throughDxfForm = facts.throughDxfForm;
        if (throughDxfForm) {
            kitClass(cls);
            type = isEntity ? DwgType::kProxyEntity : DwgType::kProxyObject;
        } else if (asProxy) {
            const bool fromDwg = kept->dwgVersion != OdDb::kDHL_Unknown;
            if (fromDwg && kept->dwgClassNumber > 0 && kept->dwgClassNumber < 500) {
                // Fixed types (3DSOLID, VX_CONTROL, a proxy read from R13 ...) are named by their number.
                proxyClassId = static_cast<std::uint32_t>(kept->dwgClassNumber);
            } else if (isProxyClass && kept->originalDxfName == OdString(L"ACAD_PROXY_OBJECT")) {
                proxyClassId = DwgType::kProxyObject;
            } else if (isProxyClass && kept->originalDxfName == OdString(L"ACAD_PROXY_ENTITY")) {
                proxyClassId = DwgType::kProxyEntity;
            } else if (isProxyClass || fromDwg) {
                // The class record the data were read under (or a DXF file's class of a proxy).
                keptClass(cls);
            } else if (std::uint16_t fixed = facts.fixedType) {
                proxyClassId = fixed;
            } else {
                kitClass(cls);
            }
            type = isEntity ? DwgType::kProxyEntity : DwgType::kProxyObject;
            kept = nullptr;
        } else if (kept && kept->dwgVersion == OdDb::kDHL_Unknown) {
            // Read from DXF, of a known layout (or a placeholder, which has no data of its own): written
            // field by field under the kit's class, or the class record the file named for it.
            if (!kept->originalClassName.isEmpty() && !kept->originalDxfName.isEmpty()) {
                keptClass(cls);
            }
            // A file that gave no class record for it (or only a kit-made name): the class's own name.
            if (const wchar_t* own = dwgKeptPlainRecordClassName(obj.get());
                own && (cls.cppName.empty() || cls.cppName != own)) {
                keptClass(cls);
                cls.cppName = own;
                if (cls.appName.empty())
                    cls.appName = L"ObjectDBX Classes";
            }
            kept = nullptr;
        }
        // Data of another release that is rewritten field by field takes the type of the kit's class.
        if (kept && kept->dwgVersion != version && dwgKeptClassIsConvertible(obj.get())) {
            // A proxy's class is the one its data were read under, not the kit's proxy class.
            if (isProxyClass)
                keptClass(cls);
            kept = nullptr;
        }
        if (asProxy || throughDxfForm) {
            // type set above
        } else if (kept && kept->dwgClassNumber > 0 && kept->dwgClassNumber < 500) {
            type = static_cast<std::uint16_t>(kept->dwgClassNumber);
        } else if (kept) {
            cls.appName = kept->applicationName.c_str();
            cls.cppName = kept->originalClassName.c_str();
            cls.dxfName = kept->originalDxfName.c_str();
            cls.proxyFlags = static_cast<std::uint16_t>(kept->proxyFlags);
            cls.isEntity = kept->wasEntity;
        } else {
            type = facts.fixedType;
            if (!type && cls.cppName.empty())
                kitClass(cls);
        }
        if (!type || ((asProxy || throughDxfForm) && !proxyClassId)) {
            if (cls.cppName.empty() && cls.dxfName.empty())
                return failed(eInvalidInput, "object " + std::to_string(handleOf(id)) + " has a class without a name");
            auto it = classNumbers.find(cls.cppName + L"|" + cls.dxfName);
            if (it == classNumbers.end()) {
                cls.number = static_cast<std::uint16_t>(500 + parts.classes.size());
                it = classNumbers.emplace(cls.cppName + L"|" + cls.dxfName, cls.number).first;
                parts.classes.push_back(cls);
            }
            if (asProxy || throughDxfForm) {
                // The proxy names the class; the instances counted are of the class's own records.
                proxyClassId = it->second;
            } else {
                type = it->second;
                parts.classes[type - 500].instanceCount++;
            }
        }
        if (type == DwgType::kVxControl)
            extras.vxControl = handleOf(id);

        Job job;
        // Before 2004 the entities of a block are chained; from 2004 on the block lists them.
        if (release <= DwgVersion::R2000 && isEntity) {
            const uint64_t owner = handleOf(obj->ownerId());
            if (!lastChain || owner != lastOwner) {
                auto chain = chains.find(owner);
                if (chain == chains.end()) {
                    // Each block's chain is built once: looking it up per entity would make large drawings
                    // take quadratic time.
                    Chain c;
                    // A block chains its entities; a polyline its vertices and an insert its attributes,
                    // whose handles need not follow one another.
                    OdDbObjectPtr ownerObj = obj->ownerId().openObject();
                    const OdDbObjectIdArray* members = nullptr;
                    if (auto block = OdDbBlockTableRecord::cast(ownerObj.get()); !block.isNull())
                        members = &block->entityIds();
                    else if (OdDbVertexList* vertices = odDbVertexListOf(ownerObj.get()))
                        members = &vertices->vertices;
                    else if (auto insert = OdDbBlockReference::cast(ownerObj.get()); !insert.isNull())
                        members = &insert->attributeIds();
                    c.isBlock = members != nullptr;
                    if (c.isBlock) {
                        c.links.reserve(members->size());
                        uint64_t prev = 0;
                        for (const OdDbObjectId& e : *members) {
                            if (e.isNull() || e.isErased())
                                continue;
                            const uint64_t h = handleOf(e);
                            c.links[h].prev = prev;
                            if (prev)
                                c.links[prev].next = h;
                            prev = h;
                        }
                    }
                    chain = chains.emplace(owner, std::move(c)).first;
                }
                lastChain = &chain->second;
                lastOwner = owner;
            }
            if (lastChain->isBlock) {
                if (auto at = lastChain->links.find(handleOf(id)); at != lastChain->links.end())
                    job.links = at->second;
                job.withLinks = true;
            }
        }
        job.obj = std::move(obj);
        job.handle = handleOf(id);
        job.type = type;
        job.proxyClassId = proxyClassId;
        job.throughDxfForm = throughDxfForm;
        jobs.push_back(std::move(job));
    }
    writer.setBlockMarkers(&markers);

    // The records, made in runs of neighbouring objects side by side and joined in handle order: the
    // file is the same, byte for byte, however many threads made it.
    constexpr size_t kRun = 4096;
    const size_t runCount = (jobs.size() + kRun - 1) / kRun;
    struct Run {
        std::vector<uint8_t> bytes;
        std::vector<uint32_t> sizes;
        size_t failedAt = SIZE_MAX;
        std::string error;
    };
    std::vector<Run> runs(runCount);
    OdDbReadProgress progress(db, L"Saving to DWG", runCount + 1);
    size_t told = 0;
    dxf::DxfRunParts(
        runCount,
        [&](size_t r) {
            Run& run = runs[r];
            const size_t from = r * kRun, to = std::min(jobs.size(), from + kRun);
            run.sizes.reserve(to - from);
            run.bytes.reserve((to - from) * 64);
            for (size_t i = from; i < to; ++i) {
                const Job& job = jobs[i];
                const size_t before = run.bytes.size();
                const DwgEntityLinks* links = job.withLinks ? &job.links : nullptr;
                const bool written = job.throughDxfForm
                                         ? writer.writeThroughDxfForm(job.obj.get(), job.type, run.bytes,
                                                                      run.error, links, job.proxyClassId)
                                         : writer.write(job.obj.get(), job.type, run.bytes, run.error, links,
                                                        job.proxyClassId);
                if (!written) {
                    run.failedAt = i;
                    return;
                }
                run.sizes.push_back(static_cast<uint32_t>(run.bytes.size() - before));
            }
        },
        threads == DwgWriteThreads::kOne,
        [&](size_t finished) {
            for (; told < finished; ++told)
                progress.step();
        });
    // The first object that cannot be written fails the save, as it would one object after another.
    for (const Run& run : runs) {
        if (run.failedAt != SIZE_MAX)
            return failed(eNotImplementedYet, "object " + std::to_string(jobs[run.failedAt].handle) +
                                                  ": " + run.error);
    }
    size_t objectBytes = 0;
    for (const Run& run : runs)
        objectBytes += run.bytes.size();
    parts.objectBytes.reserve(objectBytes);
    parts.objects.reserve(jobs.size() + 2 * markers.size());
    for (size_t r = 0; r < runCount; ++r) {
        Run& run = runs[r];
        for (size_t k = 0; k < run.sizes.size(); ++k)
            parts.objects.push_back({jobs[r * kRun + k].handle, run.sizes[k]});
        parts.objectBytes.insert(parts.objectBytes.end(), run.bytes.begin(), run.bytes.end());
        std::vector<uint8_t>().swap(run.bytes);
    }
    // The objects may close again: the records are made.
    std::vector<Job>().swap(jobs);
    for (const auto& [block, m] : markers) {
        OdDbObjectPtr obj = db->getOdDbObjectId(OdDbHandle(block)).openObject();
        for (const auto& [handle, begin] : {std::pair{m.begin, true}, std::pair{m.end, false}}) {
            if (!handle)
                continue;
            std::string error;
            const size_t before = parts.objectBytes.size();
            if (!writer.writeBlockMarker(obj.get(), handle, begin, parts.objectBytes, error))
                return failed(eNotImplementedYet, "block marker " + std::to_string(handle) + ": " + error);
            parts.objects.push_back({handle, static_cast<uint32_t>(parts.objectBytes.size() - before)});
        }
    }
    // Files of R13 to 2000 name a VX control in their header. A drawing without one (read from DXF or a
    // later release) gets one with no records, as the files whose paper space shows no viewports hold.
    if (release <= DwgVersion::R2000 && !extras.vxControl) {
        extras.vxControl = nextHandle++;
        std::string error;
        const size_t before = parts.objectBytes.size();
        if (!writer.writeEmptyVxControl(db, extras.vxControl, parts.objectBytes, error))
            return failed(eNotImplementedYet, "VX control: " + error);
        parts.objects.push_back({extras.vxControl, static_cast<uint32_t>(parts.objectBytes.size() - before)});
    }
    // Every release we write locates its parts with 32-bit offsets.
    if (parts.objectBytes.size() > 0xF0000000ull)
        return failed(eInvalidInput,
                      "the drawing is too large for a DWG file (its objects take more than 3.75 GB)");
    extras.handseed = nextHandle;
    parts.headerVars = dwgWriteHeaderVars(db, parts.codePage, release, extras);
    // The second header repeats the root objects for recovery.
    using namespace OdDbField;
    const Table controls[] = {kBlockTable, kLayerTable,    kTextStyleTable, kLinetypeTable, kViewTable,
                              kUCSTable,   kViewportTable, kRegAppTable,    kDimStyleTable};
    parts.rootHandles[0] = nextHandle;
    for (int i = 0; i < 9; ++i)
        parts.rootHandles[1 + i] = handleOf(db->getSymbolTableId(controls[i]));
    parts.rootHandles[10] = extras.vxControl;
    parts.rootHandles[11] = handleOf(db->getNamedObjectsDictionaryId());
    parts.rootHandles[12] = handleOf(db->getNamedDictionaryId(L"ACAD_MLINESTYLE"));
    parts.rootHandles[13] = handleOf(db->getNamedDictionaryId(L"ACAD_GROUP"));
    OdDbFieldValue measurement = db->getSysVar(OdString(L"MEASUREMENT"));
    if (auto m = std::get_if<std::int64_t>(&measurement))
        parts.measurement = int(*m);
    auto julian = [db](const wchar_t* name) {
        OdDbFieldValue v = db->getSysVar(OdString(name));
        if (auto d = std::get_if<double>(&v))
            return *d;
        return 0.0;
    };
    parts.created = julian(L"TDUCREATE");
    parts.updated = julian(L"TDUUPDATE");
    parts.editingTime = julian(L"TDINDWG");
    if (release <= DwgVersion::R2000)
        out = dwgWriteFileR2000(parts);
    else if (release == DwgVersion::R2007)
        out = dwgWriteFile2007(parts);
    else
        out = dwgWriteFile2004(parts, threads == DwgWriteThreads::kOne);
    progress.step();
    return eOk;
}

namespace {

// The DWG format with both directions: reading stays with the reader.
class OdDwgReadWriteFormat : public OdDbFileFormat {
public:
    OdString name() const override { return L"DWG"; }
    OdDb::SaveType saveType() const override { return OdDb::kDwg; }
    bool canRead(const std::uint8_t* head, std::size_t size) const override {
        return size >= 6 && head[0] == 'A' && head[1] == 'C' && head[2] >= '0' && head[2] <= '9';
    }
    OdResult read(OdDbDatabase* db, const OdBinaryData& file, const OdString&,
                  OdDbAuditInfo* audit) override {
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
    bool canWrite(OdDb::DwgVersion version) const override {
        DwgVersion release;
        return dwgVersionOfDb(version, release);
    }
    OdResult write(const OdDbDatabase* db, OdBinaryData& out, OdDb::DwgVersion version) override {
        std::vector<std::uint8_t> bytes;
        // Writing opens objects for read only; the database API takes a non-const pointer for that.
        OdResult r = odDwgWriteDatabase(const_cast<OdDbDatabase*>(db), version, bytes);
        if (r != eOk)
            return r;
        static_cast<std::vector<std::uint8_t>&>(out) = std::move(bytes);
        return eOk;
    }
};

}  // namespace

void odRegisterDwgWriteFormat() {
    OdSmartPtr<OdDbFileFormat> format(new OdDwgReadWriteFormat);
    odDbRegisterFileFormat(format.get());
    odDbSetKeptDxfTranslator(&kit::dwg::dwgKeptFieldsAsDxf);
    // Table styles of 2010 on are drawn by the older form this layer makes of them.
    kit::dwg::dwgSetTableStyleRecordReader([](const OdDbObject* obj, const OdDbProxyData& kept) {
        return kit::dwg::dwgKeptFieldsAsDxf(obj, kept);
    });
}

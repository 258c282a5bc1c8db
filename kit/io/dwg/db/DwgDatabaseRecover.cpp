#include "kit/io/dwg/db/DwgDatabaseRecover.h"

#include <exception>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kit/db/DbAuditInfo.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbEntity.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/runtime/OdError.h"

namespace kit::dwg {

namespace {

// Passes the audit's own findings to the caller's audit info, always fixing.
class CFixingAudit : public OdDbAuditInfo {
public:
    explicit CFixingAudit(OdDbAuditInfo* target) : m_target(target) { setFixErrors(true); }
    void printError(const OdDbObject* obj, const OdString& value, const OdString& validation,
                    const OdString& defaultValue) override {
        if (m_target)
            m_target->printError(obj, value, validation, defaultValue);
    }
    void printError(const OdString& name, const OdString& value, const OdString& validation,
                    const OdString& defaultValue) override {
        if (m_target)
            m_target->printError(name, value, validation, defaultValue);
    }

private:
    OdDbAuditInfo* m_target;
};

void noteRepair(OdDbAuditInfo* audit, const std::string& what, const wchar_t* done) {
    if (!audit)
        return;
    audit->errorsFound(1);
    audit->printError(OdString(L"DWG"), OdString::fromUtf8(what), OdString(L"readable DWG"), OdString(done));
    audit->errorsFixed(1);
}

// Entities whose block lost its list of them (a block record, or a link of an entity chain, that did
// not survive) are given back to the block they name as their owner; entities that lost the header's
// model space handle go to the model space.
size_t adoptEntities(OdDbDatabase* db) {
    std::vector<OdDbObjectId> entities;
    std::map<OdDbObjectId, std::set<OdDbObjectId>> listed;
    db->forEachObject([&](const OdDbObjectId& id) {
        OdDbObjectPtr obj = id.openObject();
        if (OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(obj.get()); !block.isNull()) {
            auto& ids = listed[id];
            for (const OdDbObjectId& e : block->entityIds())
                ids.insert(e);
        } else if (!OdDbEntity::cast(obj.get()).isNull() && !obj->isErased() &&
                   !obj->isKindOf(OdDbBlockBegin::desc()) && !obj->isKindOf(OdDbBlockEnd::desc())) {
            // A block's begin and end markers belong to it without being among its entities.
            entities.push_back(id);
        }
    });
    const OdDbObjectId model = db->getModelSpaceId();
    size_t adopted = 0;
    for (const OdDbObjectId& id : entities) {
        OdDbObjectPtr obj = id.openObject(OdDb::kForWrite);
        OdDbObjectId owner = obj->ownerId();
        if (owner.isNull()) {
            if (model.isNull())
                continue;
            owner = model;
            obj->setOwnerId(owner);
        }
        auto block = listed.find(owner);
        if (block == listed.end() || block->second.count(id))
            continue;
        OdDbBlockTableRecordPtr record = OdDbBlockTableRecord::cast(owner.openObject(OdDb::kForWrite).get());
        if (record.isNull())
            continue;
        record->addLoadedEntity(id);
        block->second.insert(id);
        ++adopted;
    }
    return adopted;
}

}  // namespace

}  // namespace kit::dwg

OdResult odDwgRecoverDatabase(OdDbDatabase* db, const std::uint8_t* data, std::size_t size, OdDbAuditInfo* audit,
                              OdString* message, kit::dwg::DwgReadReport* report) {
    using namespace kit::dwg;
    DwgFile file;
    std::vector<std::string> repairs;
    DwgError e;
    try {
        e = file.recover(data, size, repairs);
    } catch (const std::bad_alloc&) {
        if (message)
            *message = L"not enough memory to read the drawing";
        return eOutOfMemory;
    }
    for (const std::string& r : repairs)
        noteRepair(audit, r, L"stepped over");
    OdString why;
    OdResult res = readDatabase(db, file, e, audit, &why, report, DwgReadThreads::kInOrder, {});
    if (res != eOk) {
        if (message)
            *message = why;
        return res;
    }
    try {
        if (size_t n = adoptEntities(db))
            noteRepair(audit, std::to_string(n) + " entities their block no longer listed were given back to it",
                       L"linked");
        // What the damage left inconsistent is mended by the audit.
        CFixingAudit fixing(audit);
        db->auditDatabase(&fixing);
        if (audit) {
            audit->errorsFound(fixing.numErrors());
            audit->errorsFixed(fixing.numFixes());
            audit->printInfo(L"the drawing was recovered");
        }
    } catch (const OdError& err) {
        if (message)
            *message = err.description();
        return err.code() == eOk ? eDwgNeedsRecovery : err.code();
    }
    if (message)
        message->empty();
    return eOk;
}

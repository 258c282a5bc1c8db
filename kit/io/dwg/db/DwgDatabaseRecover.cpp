#include "kit/io/dwg/db/DwgDatabaseRecover.h"

#include <exception>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kit/db/DbAuditInfo.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbEntity.h"
#include "kit/db/DbLayout.h"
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

// The root dictionary is named by the header variables only: with them lost, the dictionary that
// no other object owns and that holds the layouts (else the most entries) is taken for it.
bool relinkRootDictionary(OdDbDatabase* db) {
    if (!OdDbDictionary::cast(db->getNamedObjectsDictionaryId().openObject()).isNull())
        return false;
    OdDbObjectId best;
    size_t bestScore = 0;
    db->forEachObject([&](const OdDbObjectId& id) {
        OdDbObjectPtr obj = id.openObject();
        OdDbDictionaryPtr dict = OdDbDictionary::cast(obj.get());
        if (dict.isNull() || obj->isErased() || !obj->ownerId().isNull())
            return;
        const size_t score = dict->numEntries() + (dict->has(L"ACAD_LAYOUT") ? 1000000 : 0);
        if (best.isNull() || score > bestScore) {
            best = id;
            bestScore = score;
        }
    });
    if (best.isNull())
        return false;
    db->setNamedObjectsDictionaryId(best);
    return true;
}

// From 2000 on the model space is shown through its layout: a drawing whose root dictionary, layout
// dictionary or model layout did not survive gets them anew, so that it opens on its model.
bool restoreModelLayout(OdDbDatabase* db) {
    if (db->originalFileVersion() < OdDb::vAC15)
        return false;
    OdDbBlockTableRecordPtr model = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
    if (model.isNull())
        return false;
    OdDbLayoutPtr kept = OdDbLayout::cast(model->getLayoutId().openObject());
    OdDbDictionaryPtr layouts = OdDbDictionary::cast(db->getLayoutDictionaryId().openObject());
    if (!kept.isNull() && !layouts.isNull() && layouts->has(kept->objectId()))
        return false;
    OdDbDictionaryPtr nod = OdDbDictionary::cast(db->getNamedObjectsDictionaryId().openObject(OdDb::kForWrite));
    if (nod.isNull()) {
        nod = OdDbDictionary::createObject();
        nod->setTreatElementsAsHard(true);
        db->setNamedObjectsDictionaryId(db->addOdDbObject(nod.get()));
    }
    if (layouts.isNull()) {
        // The dictionary that owns the surviving model layout, else a new one.
        layouts = kept.isNull() ? OdDbDictionaryPtr() : OdDbDictionary::cast(kept->ownerId().openObject());
        if (!layouts.isNull() && !layouts->isErased()) {
            nod->setAtId(L"ACAD_LAYOUT", layouts->objectId());
        } else {
            OdDbDictionaryPtr fresh = OdDbDictionary::createObject();
            nod->setAt(L"ACAD_LAYOUT", fresh);
            layouts = fresh;
        }
    }
    layouts->upgradeOpen();
    if (!kept.isNull()) {
        if (!layouts->has(kept->objectId())) {
            const OdString name = kept->getLayoutName().isEmpty() ? OdString(L"Model") : kept->getLayoutName();
            layouts->setAtId(name, kept->objectId());
        }
        return true;
    }
    // A "Model" layout that is still there is the audit's to link; one that is not is made.
    if (!OdDbLayout::cast(layouts->getAt(L"Model").openObject()).isNull())
        return true;
    OdDbLayoutPtr layout = OdDbLayout::createObject();
    layout->setLayoutName(L"Model");
    layout->setTabOrder(0);
    layout->setBlockTableRecordId(model->objectId());
    layout->setFlag(OdDbPlotSettings::kModelType, true);
    const OdDbObjectId id = layouts->setAt(L"Model", layout);
    model->upgradeOpen();
    model->setLayoutId(id);
    return true;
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
        if (relinkRootDictionary(db))
            noteRepair(audit, "the root dictionary the header variables named was found among the objects",
                       L"linked");
        if (size_t n = adoptEntities(db))
            noteRepair(audit, std::to_string(n) + " entities their block no longer listed were given back to it",
                       L"linked");
        // What the damage left inconsistent is mended by the audit.
        CFixingAudit fixing(audit);
        db->auditDatabase(&fixing);
        // The audit may have had to make the model space itself: its layout comes after, and the
        // audit looks once more at what that linked.
        if (restoreModelLayout(db)) {
            noteRepair(audit, "the model space lost its layout", L"made anew");
            db->auditDatabase(&fixing);
        }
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

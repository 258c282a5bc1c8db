// Checking and repairing a drawing.
#include "kit/db/DbAuditInfo.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kit/db/DbOle2Frame.h"
#include "kit/db/DbSymbolTable.h"

namespace {

bool usable(const OdDbObjectId& id) {
    return !id.isNull() && id.isValid() && !id.isErased();
}

bool hasAbsurdCoordinates(const OdDbEntity* ent) {
    constexpr double kFar = 1e20;
    // A frame whose header gives no sane corners (its extents are refused, so look at the header).
    if (auto ole = OdDbOle2Frame::cast(ent); !ole.isNull())
        return ole->hasAbsurdCorners();
    OdGeExtents3d ext;
    if (ent->getGeomExtents(ext) != eOk)
        return false;
    const OdGePoint3d lo = ext.minPoint(), hi = ext.maxPoint();
    for (double c : {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z})
        if (!(c >= -kFar && c <= kFar))
            return true;
    return false;
}

}  // namespace

OdResult OdDbDatabase::auditDatabase(OdDbAuditInfo* info) {
    if (!info)
        return eInvalidInput;
    bool fix = info->fixErrors();

    // The tables and the records every drawing needs.
    if (getBlockTableId().isNull() || getLayerTableId().isNull() || getModelSpaceId().isNull()) {
        info->errorsFound(1);
        info->printError(OdString(L"Database"), L"missing symbol tables", L"all tables present", L"");
        return eOk;  // nothing below can be checked or rebuilt sensibly
    }
    if (getLayerZeroId().isNull()) {
        info->errorsFound(1);
        info->printError(OdString(L"Layer 0"), L"missing", L"present", L"created");
        if (fix) {
            OdDbSymbolTablePtr layers = OdDbSymbolTable::cast(getLayerTableId().openObject(OdDb::kForWrite));
            OdDbLayerTableRecordPtr zero = OdDbLayerTableRecord::createObject();
            zero->setName(L"0");
            layers->add(zero);
            info->errorsFixed(1);
        }
    }

    // Header variables that name records.
    const struct {
        const wchar_t* var;
        OdDbObjectId fallback;
    } kRefs[] = {{L"CLAYER", getLayerZeroId()},
                 {L"CELTYPE", getLinetypeByLayerId()},
                 {L"TEXTSTYLE", getTextStyleStandardId()},
                 {L"DIMSTYLE", getDimStyleStandardId()}};
    for (const auto& ref : kRefs) {
        OdDbFieldValue v = getSysVar(ref.var);
        auto* id = std::get_if<OdDbObjectId>(&v);
        if (!id || usable(*id) || ref.fallback.isNull())
            continue;
        info->errorsFound(1);
        info->printError(OdString(ref.var), id->isNull() ? OdString(L"null") : id->getHandle().ascii(),
                         L"existing record", symbolName(ref.fallback));
        if (fix) {
            setSysVar(ref.var, ref.fallback);
            info->errorsFixed(1);
        }
    }

    // Every block lists only live entities it owns.
    OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(getBlockTableId().openObject());
    for (const auto& blockId : blocks->recordIds()) {
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(blockId.openObject());
        if (!block)
            continue;
        OdDbObjectIdArray bad;
        for (const auto& id : block->entityIds()) {
            if (!id.isValid() || id.ownerId() != blockId)
                bad.push_back(id);
        }
        // Coordinates no drawing means (damaged files give 10^115 and NaN): reported with the handle;
        // the views leave such entities out of zoom-to-extents.
        for (const auto& id : block->entityIds()) {
            if (bad.contains(id))
                continue;
            OdDbEntityPtr ent = OdDbEntity::cast(id.openObject());
            if (!ent.isNull() && hasAbsurdCoordinates(ent.get())) {
                info->errorsFound(1);
                info->printError(ent.get(), L"Coordinates of entity " + id.getHandle().ascii(), L"finite, within 1e20",
                                 L"left out of the extents");
            }
        }
        for (const auto& id : bad) {
            info->errorsFound(1);
            info->printError(block.get(), L"Entity " + id.getHandle().ascii(), L"owned by the block",
                             L"removed");
            if (fix) {
                block->upgradeOpen();
                block->removeEntityId(id);
                info->errorsFixed(1);
            }
        }
    }

    // Each object checks itself.
    forEachObject([&](const OdDbObjectId& id) {
        OdDbObjectPtr obj = id.openObject(fix ? OdDb::kForWrite : OdDb::kForRead);
        if (obj)
            obj->audit(info);
    });
    return eOk;
}

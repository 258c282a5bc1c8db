#include "kit/db/DbXref.h"

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbFileFormat.h"
#include "kit/db/DbHostAppServices.h"
#include "kit/db/DbIdMapping.h"
#include "kit/db/DbSymbolTable.h"

OdDbObjectId odDbAttachXref(OdDbDatabase* db, const OdString& blockName, const OdString& path, bool overlay) {
    if (!db)
        throw OdError(eNullObjectPointer);
    if (path.isEmpty())
        throw OdError(eInvalidInput);
    OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(db->getBlockTableId().safeOpenObject(OdDb::kForWrite));
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::createObject();
    block->setName(blockName);
    block->setPathName(path);
    block->setFlags(block->flags() | 4 | (overlay ? 8 : 0));
    block->setXrefStatus(OdDb::kXrfUnresolved);
    return blocks->add(block);
}

OdResult odDbResolveXref(OdDbDatabase* db, const OdDbObjectId& xrefBlockId) {
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(xrefBlockId.openObject(OdDb::kForWrite));
    if (!block || !block->isFromExternalReference())
        return eInvalidInput;
    OdString path = block->pathName();
    OdDbHostAppServices* services = db->appServices();
    OdString found;
    if (services)
        found = services->findFile(path, db, OdDbHostAppServices::kXRefDrawing);
    if (found.isEmpty()) {
        ExHostAppServices stock;
        found = stock.findFile(path, db, OdDbHostAppServices::kXRefDrawing);
    }
    if (found.isEmpty()) {
        block->setXrefStatus(OdDb::kXrfFileNotFound);
        return eCantOpenFile;
    }
    OdDbDatabasePtr source = OdDbDatabase::createObject();
    source->setAppServices(services);
    OdResult res = odDbReadDrawingFile(source, found);
    if (res != eOk) {
        block->setXrefStatus(OdDb::kXrfUnresolved);
        return res;
    }
    // Entities of an earlier resolution go; the new ones come from the file.
    for (const auto& id : OdDbObjectIdArray(block->entityIds())) {
        if (OdDbObjectPtr old = id.openObject(OdDb::kForWrite))
            old->erase();
        block->removeEntityId(id);
    }
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(source->getModelSpaceId().openObject());
    OdDbObjectIdArray ids;
    for (const auto& id : ms->entityIds()) {
        if (!id.isErased())
            ids.push_back(id);
    }
    OdDbIdMapping idMap;
    idMap.setXrefBlockName(block->getName());
    block->setXrefStatus(OdDb::kXrfResolved);
    block->setIsUnloaded(false);
    block.release();
    source->wblockCloneObjects(ids, xrefBlockId, idMap, OdDb::kDrcXrefMangleName);
    return eOk;
}

int odDbResolveAllXrefs(OdDbDatabase* db) {
    OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(db->getBlockTableId().openObject());
    if (!blocks)
        return 0;
    int failed = 0;
    for (const auto& id : OdDbObjectIdArray(blocks->recordIds())) {
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(id.openObject());
        if (!block || !block->isFromExternalReference() || block->isUnloaded())
            continue;
        block.release();
        if (odDbResolveXref(db, id) != eOk)
            ++failed;
    }
    return failed;
}

OdResult odDbUnloadXref(OdDbDatabase*, const OdDbObjectId& xrefBlockId) {
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(xrefBlockId.openObject(OdDb::kForWrite));
    if (!block || !block->isFromExternalReference())
        return eInvalidInput;
    for (const auto& id : OdDbObjectIdArray(block->entityIds())) {
        if (OdDbObjectPtr ent = id.openObject(OdDb::kForWrite))
            ent->erase();
        block->removeEntityId(id);
    }
    block->setIsUnloaded(true);
    return eOk;
}

OdResult odDbDetachXref(OdDbDatabase*, const OdDbObjectId& xrefBlockId) {
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(xrefBlockId.openObject(OdDb::kForWrite));
    if (!block || !block->isFromExternalReference())
        return eInvalidInput;
    OdDbObjectIdArray refs;
    block->getBlockReferenceIds(refs);
    for (const auto& id : refs) {
        if (OdDbObjectPtr ref = id.openObject(OdDb::kForWrite))
            ref->erase();
    }
    return block->erase();
}

/*
 * Attaches, loads, unloads, binds and detaches blocks whose contents come from another drawing
 * file. Attaching only records a name and a path; odDbResolveXref then finds the file, reads it
 * into a temporary database, resolves the references inside it, and clones its model space into
 * the block. Resolving calls itself through odDbResolveAllXrefs, with a depth counter per thread
 * to end cycles. Binding needs a resolved block and relies on the "block|name" form of dependent
 * records to find what belongs to it.
 */
#include "kit/db/DbXref.h"

#include <filesystem>
#include <string>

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
    // Bit 4 marks the block as an external reference and bit 8 as an overlay, so a block with no
    // other flags gets 4 or 12.
    block->setFlags(block->flags() | 4 | (overlay ? 8 : 0));
    block->setXrefStatus(OdDb::kXrfUnresolved);
    return blocks->add(block);
}

namespace {

// A leading slash or backslash, or a colon as second character, makes a path not relative, so
// "C:r.dwg" is not tried beside the host. An empty path gives false as well.
bool isRelativeXrefPath(const std::wstring& path) {
    if (path.empty() || path[0] == L'/' || path[0] == L'\\')
        return false;
    return !(path.size() >= 2 && path[1] == L':');
}

// A saved path relative to the drawing that holds the reference (".\\x\\r.dwg", "..\\r.dwg",
// "x/r.dwg") names a file from that drawing's folder.
OdString besideHost(OdDbDatabase* db, const OdString& saved) {
    std::wstring path = saved.str();
    // A drawing without a file name has no folder to start from; the empty result sends the caller
    // on to the host services.
    if (!isRelativeXrefPath(path) || db->getFilename().isEmpty())
        return OdString();
    for (wchar_t& c : path) {
        if (c == L'\\')
            c = L'/';
    }
    std::error_code ec;
    const std::filesystem::path host(db->getFilename().str());
    // For a host /plans/site/a.dwg, the saved "..\r.dwg" becomes /plans/site/../r.dwg and then
    // /plans/r.dwg.
    const std::filesystem::path candidate = (host.parent_path() / std::filesystem::path(path)).lexically_normal();
    // With the error code passed in, a failing file system query counts as "not found" instead of
    // throwing.
    if (!std::filesystem::is_regular_file(candidate, ec))
        return OdString();
    return OdString(candidate.wstring());
}

// Drawings that reference each other (or themselves) stop after a few levels.
int& resolveDepth() {
    thread_local int depth = 0;
    return depth;
}
// A drawing that references itself is read at depths 0 to 7, eight times in all, and the ninth
// attempt is turned away.
constexpr int kMaxNestedXrefDepth = 8;

// Ignores case and asks for at least one character after the prefix, so the name left once the
// prefix is cut off is not empty.
bool startsWithPrefix(const OdString& name, const OdString& prefix) {
    return name.getLength() > prefix.getLength() && name.left(prefix.getLength()).iCompare(prefix) == 0;
}

const OdDbField::Table kBoundTables[] = {OdDbField::kBlockTable,   OdDbField::kLayerTable,
                                         OdDbField::kTextStyleTable, OdDbField::kLinetypeTable,
                                         OdDbField::kDimStyleTable,  OdDbField::kViewTable,
                                         OdDbField::kUCSTable,       OdDbField::kRegAppTable};

}  // namespace

OdResult odDbResolveXref(OdDbDatabase* db, const OdDbObjectId& xrefBlockId) {
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(xrefBlockId.openObject(OdDb::kForWrite));
    if (!block || !block->isFromExternalReference())
        return eInvalidInput;
    OdString path = block->pathName();
    OdDbHostAppServices* services = db->appServices();
    OdString found = besideHost(db, path);
    if (found.isEmpty() && services)
        found = services->findFile(path, db, OdDbHostAppServices::kXRefDrawing);
    // The stock services are the last resort, both when the database has no services and when its
    // own found nothing.
    if (found.isEmpty()) {
        ExHostAppServices stock;
        found = stock.findFile(path, db, OdDbHostAppServices::kXRefDrawing);
    }
    if (found.isEmpty()) {
        block->setXrefStatus(OdDb::kXrfFileNotFound);
        return eCantOpenFile;
    }
    if (resolveDepth() >= kMaxNestedXrefDepth) {
        block->setXrefStatus(OdDb::kXrfUnresolved);
        return eNotApplicable;
    }
    OdDbDatabasePtr source = OdDbDatabase::createObject();
    source->setAppServices(services);
    OdResult res = odDbReadDrawingFile(source, found);
    if (res != eOk) {
        block->setXrefStatus(OdDb::kXrfUnresolved);
        return res;
    }
    // The nested references look for their files beside this drawing, so it needs a file name
    // before they are resolved.
    if (source->getFilename().isEmpty())
        source->setFilename(found);
    ++resolveDepth();
    // Nested references come before the cloning below, so that their contents are already in the
    // source. The count of failures is ignored: a missing nested file does not fail this
    // reference.
    odDbResolveAllXrefs(source);
    --resolveDepth();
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
    block->setXrefFoundPath(found);
    block->setIsUnloaded(false);
    // Lets go of the block before the clone, which writes into that same block.
    block.release();
    source->wblockCloneObjects(ids, xrefBlockId, idMap, OdDb::kDrcXrefMangleName);
    return eOk;
}

OdResult odDbBindXref(OdDbDatabase* db, const OdDbObjectId& xrefBlockId) {
    if (!db)
        return eNullObjectPointer;
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(xrefBlockId.openObject());
    if (!block || !block->isFromExternalReference())
        return eInvalidInput;
    // This check comes before the first change, so a block that was not resolved is left as it
    // was.
    if (block->xrefStatus() != OdDb::kXrfResolved)
        return eNotApplicable;
    const OdString name = block->getName();
    const OdString prefix = name + L"|";
    block.release();
    OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(db->getBlockTableId().openObject());
    for (const auto& id : OdDbObjectIdArray(blocks->recordIds())) {
        OdDbBlockTableRecordPtr nested = OdDbBlockTableRecord::cast(id.openObject());
        if (!nested || nested->isErased() || id == xrefBlockId || !nested->isFromExternalReference() ||
            !startsWithPrefix(nested->getName(), prefix))
            continue;
        nested.release();
        // With "Site|Detail" nested in "Site", a record "Site|Detail|x" first becomes
        // "Site|Detail$0$x", and the loop below then makes it "Site$0$Detail$0$x". An error here
        // returns before the records of this block are renamed.
        if (OdResult res = odDbBindXref(db, id); res != eOk)
            return res;
    }
    for (OdDbField::Table kind : kBoundTables) {
        OdDbSymbolTablePtr table = OdDbSymbolTable::cast(db->getSymbolTableId(kind).openObject(OdDb::kForWrite));
        if (!table)
            continue;
        for (const auto& id : OdDbObjectIdArray(table->recordIds())) {
            OdDbSymbolTableRecordPtr rec = OdDbSymbolTableRecord::cast(id.openObject(OdDb::kForWrite));
            if (!rec || rec->isErased() || !startsWithPrefix(rec->getName(), prefix))
                continue;
            const OdString rest = rec->getName().mid(prefix.getLength());
            OdString bound;
            // "Site|Walls" becomes "Site$0$Walls", or "Site$1$Walls" when the first is taken. The
            // number is sought for each record on its own, so records of one reference can end up
            // with different numbers.
            for (int n = 0;; ++n) {
                bound = name + L"$" + OdString(std::to_wstring(n).c_str()) + L"$" + rest;
                if (table->getAt(bound).isNull())
                    break;
            }
            rec->setName(bound);
            // Bits 16 and 32 mark a record as dependent on a reference, which it no longer is.
            rec->setFlags(rec->flags() & ~(16 | 32));
        }
    }
    // The block goes last, since its own name carries no prefix and the loop above passes it by.
    // Clearing the flags and the path leaves its entities in place.
    block = OdDbBlockTableRecord::cast(xrefBlockId.openObject(OdDb::kForWrite));
    block->setFlags(block->flags() & ~(4 | 8 | 16 | 32));
    block->setFieldString(OdDbBlockTableRecord::kPathName, OdString());
    block->setXrefStatus(OdDb::kXrfNotAnXref);
    block->setXrefFoundPath(OdString());
    block->setIsUnloaded(false);
    return eOk;
}

int odDbResolveAllXrefs(OdDbDatabase* db) {
    OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(db->getBlockTableId().openObject());
    if (!blocks)
        return 0;
    int failed = 0;
    // Resolving can add block records to this table, so the loop runs over a copy of the ids and
    // does not visit those added meanwhile.
    for (const auto& id : OdDbObjectIdArray(blocks->recordIds())) {
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(id.openObject());
        if (!block || !block->isFromExternalReference() || block->isUnloaded())
            continue;
        // odDbResolveXref opens the same block for writing, so the read access ends first.
        block.release();
        if (odDbResolveXref(db, id) != eOk)
            ++failed;
    }
    return failed;
}

// Erases the entities but leaves the path and the reference flags, which a later odDbResolveXref
// needs. Until then odDbResolveAllXrefs passes the block over.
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
    // The insertions are collected first and erased afterwards, and the block goes last, once
    // nothing collected here still inserts it.
    block->getBlockReferenceIds(refs);
    for (const auto& id : refs) {
        if (OdDbObjectPtr ref = id.openObject(OdDb::kForWrite))
            ref->erase();
    }
    return block->erase();
}

// Copying objects within a database and between databases.
#include <deque>
#include <set>

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDatabaseImpl.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbIdMapping.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbSymbolTableRecord.h"

namespace {

// Two jobs rest on this list: wblockCloneObjects finds the kind of a record by comparing its owner
// with each of these tables, and the whole-drawing wblock hands each table's id to the copy. A
// table kind left out would be missed by both.
constexpr OdDbField::Table kTables[] = {
    OdDbField::kBlockTable,    OdDbField::kLayerTable,  OdDbField::kTextStyleTable,
    OdDbField::kLinetypeTable, OdDbField::kViewTable,   OdDbField::kUCSTable,
    OdDbField::kViewportTable, OdDbField::kRegAppTable, OdDbField::kDimStyleTable};

// Records every drawing has: an external reference uses the host's instead of prefixed copies.
bool isSharedByXrefs(const OdString& name) {
    // The comparison ignores case, so "STANDARD" and "Standard" are one name.
    for (const wchar_t* n : {L"0", L"ByLayer", L"ByBlock", L"Continuous", L"Standard", L"ACAD"}) {
        if (name.iCompare(n) == 0)
            return true;
    }
    return name.getLength() > 0 && name.getAt(0) == L'*';
}

// Blocks named by the program for one entity (*D, *U, *X...), not the model and paper spaces.
bool isAnonymousBlock(const OdString& name) {
    // Both space names are 12 characters long, so comparing the first 12 also excludes numbered
    // ones such as "*Paper_Space0". "*D5" passes as anonymous; a lone "*" does not.
    return name.getLength() > 1 && name.getAt(0) == L'*' && name.left(12).iCompare(L"*Model_Space") != 0 &&
           name.left(12).iCompare(L"*Paper_Space") != 0;
}

// Puts a new clone into its owner's list (blocks, tables, dictionaries).
void appendToOwner(OdDbObject* owner, OdDbObject* clone, const OdString& dictKey) {
    // The owner's type decides which list takes the clone; with any other type of owner nothing is
    // listed here. Only a dictionary uses dictKey.
    if (auto block = OdDbBlockTableRecord::cast(owner)) {
        block->assertWriteEnabled();
        block->addLoadedEntity(clone->objectId());
    } else if (auto table = OdDbSymbolTable::cast(owner)) {
        table->assertWriteEnabled();
        table->addLoadedRecord(clone->objectId());
    } else if (auto dict = OdDbDictionary::cast(owner)) {
        dict->assertWriteEnabled();
        dict->setAtId(dictKey, clone->objectId());
    }
}

// The key under which the source's dictionary holds the object, so that a clone can go into
// another dictionary under the same key. Empty when the owner is not a dictionary.
OdString keyInOwner(const OdDbObject* obj) {
    OdDbDictionaryPtr dict = OdDbDictionary::cast(obj->ownerId().openObject());
    return dict ? dict->nameAt(obj->objectId()) : OdString();
}

// Must run after all the cloning, because a clone may point to an object that is cloned later than
// itself. Until then the clones still hold source ids.
void translateClones(const OdDbIdMapping& idMap) {
    for (const auto& pair : idMap.pairs()) {
        // A pair that only matches a source object to an existing destination record is skipped,
        // so that record's own ids are not rewritten.
        if (!pair.isCloned())
            continue;
        if (OdDbObjectPtr clone = pair.value().openObject(OdDb::kForWrite, true))
            clone->translateIds(idMap);
    }
}

}  // namespace

OdDbObjectPtr OdDbBlockTableRecord::deepClone(OdDbIdMapping& idMap, OdDbObject* owner, bool isPrimary) const {
    OdDbObjectPtr copy = OdDbSymbolTableRecord::deepClone(idMap, owner, isPrimary);
    auto* block = static_cast<OdDbBlockTableRecord*>(copy.get());
    // The entity list and the begin and end ids taken over from the source would name the source
    // block's objects. They are emptied, then the list is rebuilt in the same order from clones
    // owned by the new block.
    block->m_entities.clear();
    block->m_begin = block->m_end = OdDbObjectId();
    for (const auto& id : m_entities) {
        OdDbObjectPtr ent = id.openObject();
        if (ent)
            block->m_entities.push_back(ent->deepClone(idMap, block, false)->objectId());
    }
    return copy;
}

// Gives this block the source's data and entities while its own id stays, so whatever refers to
// the block still finds it. The old entities are erased first, while m_entities still names them.
void OdDbBlockTableRecord::replaceContent(const OdDbBlockTableRecord* source, OdDbIdMapping& idMap) {
    for (const auto& id : m_entities) {
        if (OdDbObjectPtr ent = id.openObject(OdDb::kForWrite))
            ent->erase();
    }
    // The block's own begin and end objects stay; its entities are copies of the source's.
    const OdDbObjectId begin = m_begin, end = m_end;
    // This overwrites the begin and end ids and the entity list, which is why the first two were
    // set aside and the list is cleared before it is refilled.
    copyFrom(source);
    m_begin = begin;
    m_end = end;
    m_entities.clear();
    for (const auto& id : source->m_entities) {
        if (OdDbObjectPtr ent = id.openObject())
            m_entities.push_back(ent->deepClone(idMap, this, false)->objectId());
    }
}

// Clones within this database: the owner and every listed object must belong to it, otherwise
// eWrongDatabase is thrown. With deferXlation the clones keep their source ids on return; a later
// call with the same map that does not defer translates all its cloned pairs.
void OdDbDatabase::deepCloneObjects(const OdDbObjectIdArray& ids, const OdDbObjectId& ownerId,
                                    OdDbIdMapping& idMap, bool deferXlation) {
    OdDbObjectPtr owner = ownerId.safeOpenObject(OdDb::kForWrite);
    if (owner->database() != this)
        throw OdError(eWrongDatabase);
    idMap.setDestDb(this);
    idMap.setOrigDb(this);
    for (const auto& id : ids) {
        OdDbObjectPtr obj = id.safeOpenObject();
        if (obj->database() != this)
            throw OdError(eWrongDatabase);
        OdDbIdPair existing(id);
        // An id listed twice, or cloned already as part of an earlier object, is in the map by now
        // and is not cloned again.
        if (idMap.compute(existing))
            continue;
        OdDbObjectPtr clone = obj->deepClone(idMap, owner, true);
        appendToOwner(owner, clone, keyInOwner(obj));
    }
    if (!deferXlation)
        translateClones(idMap);
}

// Works in three steps: clone the listed objects into the owner, follow hard references from
// source object to source object to bring the needed table records over, then translate the ids in
// all the clones. The destination is the owner's database; the listed objects must belong to this
// one.
void OdDbDatabase::wblockCloneObjects(const OdDbObjectIdArray& ids, const OdDbObjectId& ownerId,
                                      OdDbIdMapping& idMap, OdDb::DuplicateRecordCloning drc,
                                      bool deferXlation) {
    OdDbObjectPtr owner = ownerId.safeOpenObject(OdDb::kForWrite);
    OdDbDatabase* dest = owner->database();
    idMap.setDestDb(dest);
    idMap.setOrigDb(this);
    idMap.setDeepCloneContext(OdDb::kDcWblkObjects);
    idMap.setDuplicateRecordCloning(drc);

    std::deque<OdDbObjectId> work;
    for (const auto& id : ids) {
        OdDbObjectPtr obj = id.safeOpenObject();
        if (obj->database() != this)
            throw OdError(eWrongDatabase);
        OdDbIdPair existing(id);
        if (idMap.compute(existing))
            continue;
        OdDbObjectPtr clone = obj->deepClone(idMap, owner, true);
        appendToOwner(owner, clone, keyInOwner(obj));
    }
    // Seeded from the map rather than from ids, so that objects cloned along with a listed one
    // have their references followed too.
    for (const auto& pair : idMap.pairs())
        work.push_back(pair.key());

    // Everything the clones point to hard must exist in the destination: symbol table records are
    // matched by name (or replaced, by the duplicate rule) or copied with what they in turn need.
    std::set<OdDbObjectId> seen;
    while (!work.empty()) {
        OdDbObjectId src = work.front();
        work.pop_front();
        // Records can refer to each other in a circle; walking each source id once makes the loop
        // end.
        if (!seen.insert(src).second)
            continue;
        OdDbObjectPtr obj = src.openObject(OdDb::kForRead, true);
        if (!obj)
            continue;
        OdDbObjectIdArray owned, pointers;
        obj->getHardReferences(owned, pointers);
        owned.append(pointers);
        for (const auto& ref : owned) {
            // Only objects of the source database can be cloned from here; null ids and ids of
            // another database need no work.
            if (ref.isNull() || ref.database() != this)
                continue;
            OdDbIdPair mapped(ref);
            if (idMap.compute(mapped)) {
                // The object has its counterpart, but its own references may not have been
                // followed yet. Queuing it twice does no harm, as seen drops the repeat.
                work.push_back(ref);
                continue;
            }
            OdDbSymbolTableRecordPtr rec = OdDbSymbolTableRecord::cast(ref.openObject());
            // Only symbol table records are brought over by this walk; a hard reference to another
            // kind of object gets neither a clone nor a pair here.
            if (!rec)
                continue;
            // Which table: the one of this database that owns the record.
            OdDbField::Table kind = OdDbField::kNoTable;
            for (auto t : kTables) {
                if (getSymbolTableId(t) == rec->ownerId())
                    kind = t;
            }
            OdDbSymbolTablePtr destTable =
                OdDbSymbolTable::cast(dest->getSymbolTableId(kind).openObject(OdDb::kForWrite));
            if (!destTable)
                continue;
            OdString name = rec->getName();
            if (kind == OdDbField::kBlockTable && isAnonymousBlock(name)) {
                // An anonymous block (a dimension's picture, say) is its entity's own: always copied,
                // under a name of its own when the destination has one like it.
                OdDbObjectPtr clone = rec->deepClone(idMap, destTable, false);
                // An unused name is kept. Otherwise numbers are tried from the record count
                // upwards: if "*D5" is taken in a table of 8 records, "*D8" is tried, then "*D9",
                // until one is free. The prefix is read from the source record because name
                // changes in the loop.
                for (std::size_t n = destTable->recordIds().size(); destTable->has(name); ++n)
                    name.format(L"%ls%zu", rec->getName().left(2).c_str(), n);
                static_cast<OdDbSymbolTableRecord*>(clone.get())->setFieldString(OdDbSymbolTableRecord::kName, name);
                appendToOwner(destTable, clone, OdString());
                work.push_back(ref);
                continue;
            }
            // Anonymous blocks have been dealt with above, so this concerns named records only.
            bool mangle = drc == OdDb::kDrcXrefMangleName && !isSharedByXrefs(name);
            // With the block name "House", layer "Walls" becomes "House|Walls", while layer "0"
            // keeps its name and is matched with the host's own.
            if (mangle)
                name = idMap.xrefBlockName() + L"|" + name;
            OdDbObjectId same = destTable->getAt(name);
            if (mangle && same.isNull()) {
                // A dependent record of the external reference: copied under the prefixed name.
                OdDbObjectPtr clone = rec->deepClone(idMap, destTable, false);
                auto* copy = static_cast<OdDbSymbolTableRecord*>(clone.get());
                copy->setFieldString(OdDbSymbolTableRecord::kName, name);
                copy->setFlags(copy->flags() | 16 | 32);
                appendToOwner(destTable, clone, OdString());
                work.push_back(ref);
                continue;
            }
            if (!same.isNull() && drc != OdDb::kDrcReplace) {
                // The clones will use the destination's record, with its properties, even where
                // the source's differ. The pair is marked as not cloned, which keeps
                // translateClones away from the record. The same path reuses a prefixed record
                // that an earlier call left behind.
                idMap.assign(OdDbIdPair(ref, same, false, false));
                continue;
            }
            if (!same.isNull()) {
                // Replace: the destination record takes the source's data and keeps its identity, its
                // own extension dictionary and reactors (the source's are objects of another database).
                OdDbObjectPtr target = same.openObject(OdDb::kForWrite);
                // Read before the copying below, which overwrites both.
                const OdDbObjectId ownDictionary = target->extensionDictionary();
                const OdDbObjectIdArray ownReactors = target->getPersistentReactors();
                if (auto block = OdDbBlockTableRecord::cast(target)) {
                    // The cast holds because rec comes from the source table of the same kind as
                    // the target's.
                    block->replaceContent(static_cast<const OdDbBlockTableRecord*>(rec.get()), idMap);
                } else {
                    target->copyFrom(rec);
                }
                target->setExtensionDictionary(ownDictionary);
                // The loop runs over a copy of the list, since each removal changes the list
                // itself.
                for (const auto& reactor : OdDbObjectIdArray(target->getPersistentReactors()))
                    target->removePersistentReactor(reactor);
                for (const auto& reactor : ownReactors)
                    target->addPersistentReactor(reactor);
                // Marked as cloned although the record existed before: the data it took over still
                // holds source ids, and translateClones must rewrite them.
                idMap.assign(OdDbIdPair(ref, same, true, false));
                work.push_back(ref);
                continue;
            }
            // The destination has no record of this name, so a plain copy goes in under the
            // source's name and is queued for what it needs in turn.
            OdDbObjectPtr clone = rec->deepClone(idMap, destTable, false);
            appendToOwner(destTable, clone, OdString());
            work.push_back(ref);
        }
    }
    if (!deferXlation)
        translateClones(idMap);
}

// Runs in passes: snapshot all objects and reserve their ids, add them to the copy under
// translated owners, then translate the ids inside them. An owner or a pointer may name an object
// with a higher handle, so every pair has to exist before anything is translated.
OdDbDatabasePtr OdDbDatabase::wblock() const {
    // A copy of every object under the same handle, so handles in the copy name the same things.
    OdDbDatabasePtr copy = OdDbDatabase::createObject();
    copy->setAppServices(m_services);
    OdDbIdMapping idMap;
    idMap.setOrigDb(const_cast<OdDbDatabase*>(this));
    idMap.setDestDb(copy);
    std::vector<std::pair<OdDbObjectId, OdDbObjectPtr>> objects;
    for (OdDbStub* stub : m_impl->stubs.inHandleOrder()) {
        // Erased objects and handles without an object are left out and get no pair in the map.
        if (!stub->object || stub->object->isErased())
            continue;
        std::uint64_t h = stub->handle.value();
        OdDbObjectPtr clone = odDbSnapshot(stub->object.get());
        // Owner and extension dictionary are set apart from the snapshot and are still source ids
        // here; the two loops below translate them.
        clone->setOwnerId(stub->object->ownerId());
        clone->setExtensionDictionary(stub->object->extensionDictionary());
        OdDbObjectId srcId(stub);
        objects.emplace_back(srcId, clone);
        // The id is created in the copy before its object is added, so a source object with handle
        // 2F already has its counterpart 2F for others to refer to.
        idMap.assign(OdDbIdPair(srcId, copy->getOdDbObjectId(OdDbHandle(h), true), true));
    }
    for (auto& [srcId, clone] : objects) {
        OdDbObjectId ownerId = clone->ownerId();
        idMap.translate(ownerId);
        copy->addOdDbObject(clone, ownerId, srcId.getHandle());
        clone->close();
    }
    for (auto& [srcId, clone] : objects) {
        clone->upgradeOpen();
        clone->translateIds(idMap);
        OdDbObjectId ext = clone->extensionDictionary();
        idMap.translate(ext);
        clone->setExtensionDictionary(ext);
        clone->close();
    }
    // The tables were copied like any other object; the copy still has to be told which of its
    // objects they are.
    for (auto t : kTables) {
        OdDbObjectId id = getSymbolTableId(t);
        idMap.translate(id);
        copy->setSymbolTableId(t, id);
    }
    OdDbObjectId nod = m_namedObjectsDict;
    idMap.translate(nod);
    copy->setNamedObjectsDictionaryId(nod);
    for (const auto& [name, value] : m_vars) {
        OdDbFieldValue v = value;
        // The pointer leads into the local copy v, so translating the id leaves the source's
        // variable as it was.
        if (auto* id = std::get_if<OdDbObjectId>(&v))
            idMap.translate(*id);
        copy->m_vars[name] = v;
    }
    // Carrying the seed over lets new handles in the copy go on from where the source's stand,
    // clear of those just taken over.
    copy->setHandseed(m_handseed);
    copy->setOriginalFileVersion(m_originalVersion);
    return copy;
}

// Starts from a freshly created drawing, whose own records win over source records of the same
// name (kDrcIgnore). The entities are not moved: basePoint is only stored as INSBASE, which insert
// later reads as the block's origin.
OdDbDatabasePtr OdDbDatabase::wblock(const OdDbObjectIdArray& entityIds, const OdGePoint3d& basePoint) const {
    OdDbDatabasePtr copy = odDbCreateDatabase(true, getMEASUREMENT());
    copy->setAppServices(m_services);
    OdDbIdMapping idMap;
    const_cast<OdDbDatabase*>(this)->wblockCloneObjects(entityIds, copy->getModelSpaceId(), idMap,
                                                        OdDb::kDrcIgnore);
    copy->setSysVar(L"INSBASE", basePoint);
    copy->setINSUNITS(getINSUNITS());
    return copy;
}

OdDbObjectId OdDbDatabase::insert(const OdString& blockName, const OdDbDatabase* source, bool) {
    if (!source)
        throw OdError(eNullObjectPointer);
    OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(getBlockTableId().safeOpenObject(OdDb::kForWrite));
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::createObject();
    block->setName(blockName);
    OdDbFieldValue base = source->getSysVar(L"INSBASE");
    if (auto* p = std::get_if<OdGePoint3d>(&base))
        block->setOrigin(*p);
    // The block has to be in this database before the cloning, because wblockCloneObjects takes
    // the destination from its owner's database.
    OdDbObjectId blockId = blocks->add(block);
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(source->getModelSpaceId().openObject());
    if (!ms)
        throw OdError(eNoDatabase);
    OdDbObjectIdArray ids;
    for (const auto& id : ms->entityIds()) {
        // Erased entities must not reach wblockCloneObjects, which opens each id with
        // safeOpenObject.
        if (!id.isErased())
            ids.push_back(id);
    }
    OdDbIdMapping idMap;
    // Lets go of the block so that wblockCloneObjects can open it for writing.
    block.release();
    const_cast<OdDbDatabase*>(source)->wblockCloneObjects(ids, blockId, idMap, OdDb::kDrcIgnore);
    return blockId;
}

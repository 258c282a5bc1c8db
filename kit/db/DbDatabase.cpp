/*
 * Keeps a whole drawing in memory: each object sits in a stub found by its handle, ids wrap those
 * stubs, and named records and header variables are looked up on top of that. Adding an object
 * fills a stub, moves the handle seed, records the change and tells the reactors. Recorded changes
 * go to the innermost transaction and to the current undo step, and undo, redo and abort replay
 * them through one routine. While concurrent reading is on, names come from an index built
 * beforehand and new placeholders wait aside until it is turned off. Undo steps are filled only
 * after startUndoRecord or setUndoMark was called.
 */
#include "kit/db/DbDatabase.h"

#include <algorithm>
#include <new>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabaseImpl.h"
#include "kit/db/DbDatabaseReactor.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbFileFormat.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kit/db/DbObjectReactor.h"
#include "kit/db/DbSymbolTable.h"
#include "platform/core/GlobalMemory.h"

ODRX_CONS_DEFINE_MEMBERS(OdDbDatabase, OdRxObject)

namespace {

using namespace OdDbField;

// The header variables the kit knows, with their HEADER-section group code and default.
constexpr OdDbHeaderVarDef kHeaderVars[] = {
    {L"ACADVER", kString, 1, {0, 0, 0}, L"AC1032", OdDb::vAC09},
    {L"ACADMAINTVER", kInt16, 70, {0, 0, 0}, L"", OdDb::vAC12},
    {L"DWGCODEPAGE", kString, 3, {0, 0, 0}, L"ANSI_936", OdDb::vAC09},
    {L"INSBASE", kPoint3d, 10, {0, 0, 0}, L"", OdDb::vAC09},
    {L"EXTMIN", kPoint3d, 10, {1e20, 1e20, 1e20}, L"", OdDb::vAC09},
    {L"EXTMAX", kPoint3d, 10, {-1e20, -1e20, -1e20}, L"", OdDb::vAC09},
    {L"LIMMIN", kPoint2d, 10, {0, 0, 0}, L"", OdDb::vAC09},
    {L"LIMMAX", kPoint2d, 10, {12, 9, 0}, L"", OdDb::vAC09},
    {L"ORTHOMODE", kInt16, 70, {0, 0, 0}, L"", OdDb::vAC09},
    {L"REGENMODE", kInt16, 70, {1, 0, 0}, L"", OdDb::vAC09},
    {L"FILLMODE", kInt16, 70, {1, 0, 0}, L"", OdDb::vAC09},
    {L"QTEXTMODE", kInt16, 70, {0, 0, 0}, L"", OdDb::vAC09},
    {L"MIRRTEXT", kInt16, 70, {0, 0, 0}, L"", OdDb::vAC09},
    {L"LTSCALE", kDouble, 40, {1, 0, 0}, L"", OdDb::vAC09},
    {L"ATTMODE", kInt16, 70, {1, 0, 0}, L"", OdDb::vAC09},
    {L"TEXTSIZE", kDouble, 40, {0.2, 0, 0}, L"", OdDb::vAC09},
    {L"TRACEWID", kDouble, 40, {0.05, 0, 0}, L"", OdDb::vAC09},
    {L"TEXTSTYLE", kSymbolRef, 7, {0, 0, 0}, L"Standard", OdDb::vAC09},
    {L"CLAYER", kSymbolRef, 8, {0, 0, 0}, L"0", OdDb::vAC09},
    {L"CELTYPE", kSymbolRef, 6, {0, 0, 0}, L"ByLayer", OdDb::vAC09},
    {L"CECOLOR", kInt16, 62, {256, 0, 0}, L"", OdDb::vAC09},
    {L"CELTSCALE", kDouble, 40, {1, 0, 0}, L"", OdDb::vAC12},
    {L"DIMSCALE", kDouble, 40, {1, 0, 0}, L"", OdDb::vAC09},
    {L"DIMASZ", kDouble, 40, {0.18, 0, 0}, L"", OdDb::vAC09},
    {L"DIMTXT", kDouble, 40, {0.18, 0, 0}, L"", OdDb::vAC09},
    {L"DIMSTYLE", kSymbolRef, 2, {0, 0, 0}, L"Standard", OdDb::vAC09},
    {L"LUNITS", kInt16, 70, {2, 0, 0}, L"", OdDb::vAC09},
    {L"LUPREC", kInt16, 70, {4, 0, 0}, L"", OdDb::vAC09},
    {L"AUNITS", kInt16, 70, {0, 0, 0}, L"", OdDb::vAC09},
    {L"AUPREC", kInt16, 70, {0, 0, 0}, L"", OdDb::vAC09},
    {L"ANGBASE", kAngle, 50, {0, 0, 0}, L"", OdDb::vAC09},
    {L"ANGDIR", kInt16, 70, {0, 0, 0}, L"", OdDb::vAC09},
    {L"PDMODE", kInt16, 70, {0, 0, 0}, L"", OdDb::vAC09},
    {L"PDSIZE", kDouble, 40, {0, 0, 0}, L"", OdDb::vAC09},
    {L"PLINEWID", kDouble, 40, {0, 0, 0}, L"", OdDb::vAC09},
    {L"SPLFRAME", kInt16, 70, {0, 0, 0}, L"", OdDb::vAC09},
    {L"TEXTQLTY", kInt16, 70, {50, 0, 0}, L"", OdDb::vAC15},
    {L"HANDSEED", kString, 5, {0, 0, 0}, L"", OdDb::vAC09},
    {L"TILEMODE", kInt16, 70, {1, 0, 0}, L"", OdDb::vAC09},
    {L"MAXACTVP", kInt16, 70, {64, 0, 0}, L"", OdDb::vAC09},
    {L"PINSBASE", kPoint3d, 10, {0, 0, 0}, L"", OdDb::vAC12},
    {L"PLIMMIN", kPoint2d, 10, {0, 0, 0}, L"", OdDb::vAC09},
    {L"PLIMMAX", kPoint2d, 10, {12, 9, 0}, L"", OdDb::vAC09},
    {L"PEXTMIN", kPoint3d, 10, {1e20, 1e20, 1e20}, L"", OdDb::vAC09},
    {L"PEXTMAX", kPoint3d, 10, {-1e20, -1e20, -1e20}, L"", OdDb::vAC09},
    {L"PSLTSCALE", kInt16, 70, {1, 0, 0}, L"", OdDb::vAC09},
    {L"MEASUREMENT", kInt16, 70, {0, 0, 0}, L"", OdDb::vAC14},
    {L"CELWEIGHT", kInt16, 370, {-1, 0, 0}, L"", OdDb::vAC15},
    {L"LWDISPLAY", kBool, 290, {0, 0, 0}, L"", OdDb::vAC15},
    {L"INSUNITS", kInt16, 70, {0, 0, 0}, L"", OdDb::vAC15},
    {L"XCLIPFRAME", kInt16, 280, {2, 0, 0}, L"", OdDb::vAC15},
    {L"PSTYLEMODE", kBool, 290, {1, 0, 0}, L"", OdDb::vAC15},
    {L"CMLSTYLE", kString, 2, {0, 0, 0}, L"Standard", OdDb::vAC12},
    {L"CMLJUST", kInt16, 70, {0, 0, 0}, L"", OdDb::vAC12},
    {L"CMLSCALE", kDouble, 40, {1, 0, 0}, L"", OdDb::vAC12},
    {L"PROXYGRAPHICS", kInt16, 70, {1, 0, 0}, L"", OdDb::vAC14},
    {L"CETRANSPARENCY", kInt32, 440, {0, 0, 0}, L"", OdDb::vAC24},
};

}  // namespace

// The span views a constant table with static storage, so it stays valid for the whole run.
// getSysVar and hasSysVar search the same table.
std::span<const OdDbHeaderVarDef> odDbHeaderVars() {
    return kHeaderVars;
}

// Undo machinery.

void OdDbDatabase::Impl::record(const OdDbUndoOp& op) {
    // One change can go to two places: the innermost open transaction, for abort, and the undo
    // step below, for undo. The transaction gets it even when undo recording is off.
    if (!transactions.empty())
        transactions.back().push_back(op);
    if (undoStarted && undoDisabled == 0) {
        // The list may be empty here, for example after every step was undone or clearUndo was
        // called.
        if (undoSteps.empty())
            undoSteps.emplace_back();
        undoSteps.back().push_back(op);
        // Redo steps hold states that followed the old history. A new change makes them
        // meaningless, so they go.
        redoSteps.clear();
    }
}

// The mark on an object says that its state was already recorded, so later changes need no further
// snapshot. Clearing the marks at the start of a step or transaction makes the next change of each
// object record again.
void OdDbDatabase::Impl::resetRecorded() {
    for (OdDbObject* obj : recorded)
        obj->clearUndoRecorded();
    recorded.clear();
}

namespace {

// Applies one recorded change backwards (undo) or forwards (redo); a modify swaps the object's state
// with the snapshot so the same op serves the other direction.
void applyOp(OdDbDatabase* db, OdDbUndoOp& op, bool backwards) {
    OdDbStub* stub = op.id.stub();
    // The id may point to a stub that no longer holds an object; such an op has nothing to act on.
    if (!stub || !stub->object)
        return;
    OdDbObject* obj = stub->object.get();
    switch (op.kind) {
        case OdDbUndoOp::kModify: {
            // The present state must be saved before copyFrom overwrites it. If a value went from
            // 1 to 2, the op holds 1; undo writes 1 into the object and leaves 2 in the op, and
            // redo swaps them back.
            OdDbObjectPtr current = odDbSnapshot(obj);
            OdDb::OpenMode mode = obj->openMode();
            // Keeps the object alive through the close and the callbacks it sets off.
            OdDbObjectPtr hold(obj);
            obj->upgradeOpen();
            obj->copyFrom(op.snapshot.get());
            op.snapshot = current;
            obj->close();  // tells the reactors the object was modified
            // The close above also ended the opening a caller may still rely on, so an object that
            // was open before is opened again.
            if (mode != OdDb::kNotOpen)
                obj->upgradeOpen();
            break;
        }
        case OdDbUndoOp::kAppend: {
            OdDbObjectPtr hold(obj);
            // Taking an append back is not an erase: only the append notifications go out.
            obj->setErasedFlag(backwards);
            if (backwards)
                odDbNotifyUnAppended(db, obj);
            else
                odDbNotifyReAppended(db, obj);
            break;
        }
        case OdDbUndoOp::kErase: {
            OdDbObjectPtr hold(obj);
            // The state wanted after the replay. Undoing an erase gives false and redoing it gives
            // true; undoing an unerase gives true.
            bool target = backwards ? !op.erasing : op.erasing;
            // An object already in the wanted state is left alone, so no second erase notification
            // goes out for it.
            if (obj->isErased() != target) {
                OdDb::OpenMode mode = obj->openMode();
                obj->upgradeOpen();
                obj->erase(target);
                if (mode != OdDb::kForWrite)
                    obj->downgradeOpen();
            }
            break;
        }
    }
}

// Replays the ops of one step or transaction. Undo must run from newest to oldest, because later
// changes build on earlier ones: an object appended and then modified is first given back its old
// state, then taken out.
void applySteps(OdDbDatabase* db, std::vector<OdDbUndoOp>& ops, bool backwards) {
    auto* impl = db->impl();
    // The former value is kept and put back, on a throw as well, so a replay inside another replay
    // does not clear the flag too early.
    bool was = impl->applying;
    impl->applying = true;
    try {
        if (backwards) {
            for (auto it = ops.rbegin(); it != ops.rend(); ++it)
                applyOp(db, *it, true);
        } else {
            for (auto& op : ops)
                applyOp(db, op, false);
        }
    } catch (...) {
        impl->applying = was;
        throw;
    }
    impl->applying = was;
}

}  // namespace

// The loop runs over a copy of the list, so a callback may add or remove reactors. One removed
// during the round is still called in it and has to stay alive until the round ends.
void odDbNotifyAppended(OdDbDatabase* db, const OdDbObject* obj) {
    for (OdDbDatabaseReactor* r : std::vector<OdDbDatabaseReactor*>(db->reactors()))
        r->objectAppended(db, obj);
}

void odDbNotifyUnAppended(OdDbDatabase* db, const OdDbObject* obj) {
    for (OdDbDatabaseReactor* r : std::vector<OdDbDatabaseReactor*>(db->reactors()))
        r->objectUnAppended(db, obj);
}

void odDbNotifyReAppended(OdDbDatabase* db, const OdDbObject* obj) {
    for (OdDbDatabaseReactor* r : std::vector<OdDbDatabaseReactor*>(db->reactors()))
        r->objectReAppended(db, obj);
}

void odDbNotifyModified(OdDbDatabase* db, const OdDbObject* obj) {
    for (OdDbDatabaseReactor* r : std::vector<OdDbDatabaseReactor*>(db->reactors()))
        r->objectModified(db, obj);
    // Object reactors are asked through a copy of the list: a callback may detach itself.
    for (OdDbObjectReactor* r : std::vector<OdDbObjectReactor*>(obj->reactorsForNotify()))
        r->modified(obj);
}

// With `erasing` false the same call reports that an object came back. Database reactors hear of
// it before the object's own reactors.
void odDbNotifyErased(OdDbDatabase* db, const OdDbObject* obj, bool erasing) {
    for (OdDbDatabaseReactor* r : std::vector<OdDbDatabaseReactor*>(db->reactors()))
        r->objectErased(db, obj, erasing);
    for (OdDbObjectReactor* r : std::vector<OdDbObjectReactor*>(obj->reactorsForNotify()))
        r->erased(obj, erasing);
}

// Makes an empty object of the same run-time class and copies the state into it. Throws when the
// class creates something that is not a database object, so callers never get null.
OdDbObjectPtr odDbSnapshot(const OdDbObject* obj) {
    OdRxObjectPtr fresh = obj->isA()->create();
    OdDbObjectPtr copy = OdDbObject::cast(fresh);
    if (!copy)
        throw OdError_NotThatKindOfClass();
    copy->copyFrom(obj);
    return copy;
}

// The database.

namespace {
// Objects past which closing a database hands the allocator's free memory back to the system: a drawing
// of tens of thousands of objects leaves megabytes free in the reading threads' heaps, and giving
// them back takes no time the closing shows.
constexpr std::size_t kLargeDrawingObjects = 10000;
}  // namespace

OdDbDatabase::OdDbDatabase() : m_impl(std::make_unique<Impl>(this)) {}

// The order counts: reactors say goodbye while the database is still whole, then the undo data
// goes, then the objects, and the stubs last.
OdDbDatabase::~OdDbDatabase() {
    for (OdDbDatabaseReactor* r : std::vector<OdDbDatabaseReactor*>(m_reactors))
        r->goodbye(this);
    // Snapshots in these lists are database objects too and may hold ids, so they are freed while
    // the stubs still exist.
    m_impl->undoSteps.clear();
    m_impl->redoSteps.clear();
    m_impl->transactions.clear();
    m_impl->recorded.clear();
    // Objects first, while every stub still exists (destructors may look at ids), in one pass: an
    // object only the database holds goes at once. One a caller still holds outlives its database: it
    // forgets it, so a late release touches nothing of it.
    auto letGo = [](OdDbStub* stub) {
        OdDbObject* obj = stub->object.get();
        // Such a stub is a placeholder, or it was emptied by a first walk that broke off; this
        // makes the second walk harmless for objects already let go.
        if (!obj)
            return;
        if (obj->numRefs() > 1) {
            obj->m_openMode = OdDb::kNotOpen;
            obj->setObjectId(OdDbObjectId());
        }
        stub->object.release();
    };
    // A database closed because the memory ran out may find none left to order its pages: then the
    // objects go in the order of a walk that allocates nothing (a destructor must not throw).
    try {
        m_impl->stubs.forEachInHandleOrder(letGo);
    } catch (const std::bad_alloc&) {
        m_impl->stubs.forEach(letGo);
    }
    // A large drawing's objects leave their memory free in the allocator; the system gets it back.
    const bool large = m_impl->stubs.size() >= kLargeDrawingObjects;
    // The stubs and everything else in Impl end here, which is why their number was read
    // beforehand.
    m_impl.reset();
    if (large)
        HeapCompact(GetProcessHeap(), 0);
}

// The handle is the one passed in, else the one pending on the object, else the next free one from
// the seed. Every check comes before the first change, so a throw leaves the database and the
// object as they were.
OdDbObjectId OdDbDatabase::addOdDbObject(OdDbObject* obj, const OdDbObjectId& ownerId, OdDbHandle handle) {
    if (!obj)
        throw OdError(eNullObjectPointer);
    if (obj->m_inDatabase)
        throw OdError(eAlreadyInDb);
    if (handle.isNull())
        handle = OdDbHandle(obj->m_pendingHandle);
    if (handle.isNull()) {
        handle = m_handseed;
        // The seed is only a starting point; handles already taken by objects or placeholders are
        // stepped over.
        while (m_impl->stubs.find(handle.value()))
            ++handle;
    }
    OdDbStubTable& stubs = m_impl->stubs;
    OdDbStub* slot = stubs.find(handle.value());
    // A stub without an object is a placeholder made for an earlier reference. It is filled rather
    // than replaced, so ids handed out before now lead to this object.
    if (slot && slot->object)
        throw OdError(eHandleExists, handle.ascii());
    if (!slot) {
        slot = stubs.newStub(handle.value());
        stubs.add(slot);
    }
    attach(slot, obj, ownerId);
    // Keeps the seed above every handle in use: with the seed at 32, adding handle 42 moves it to
    // 43, while adding handle 7 leaves it.
    if (handle.value() >= m_handseed.value())
        m_handseed = OdDbHandle(handle.value() + 1);
    if (m_impl->recording()) {
        OdDbUndoOp op;
        op.kind = OdDbUndoOp::kAppend;
        op.id = obj->objectId();
        m_impl->record(op);
        // A new object needs no state recorded before its first change: undo removes it whole.
        obj->m_undoRecorded = true;
        // Being on this list lets resetRecorded take the mark off again, so changes in a later
        // step are recorded.
        m_impl->recorded.push_back(obj);
    }
    // Goes out last: by now the object has its id, its owner and its undo record, and a reactor
    // may use them all.
    odDbNotifyAppended(this, obj);
    return obj->objectId();
}

// Ties stub and object together in both directions, for both ways of adding. A null owner keeps
// the one the object already has. The object is left open for writing and counted as unmodified,
// so the caller can go on filling it.
void OdDbDatabase::attach(OdDbStub* stub, OdDbObject* obj, const OdDbObjectId& ownerId) {
    stub->object = obj;
    obj->setObjectId(OdDbObjectId(stub));
    if (!ownerId.isNull())
        obj->m_ownerId = ownerId;
    obj->m_openMode = OdDb::kForWrite;
    obj->m_modified = false;
}

// The short way into an existing placeholder: it writes only to the stub and the object, not to
// the table or the seed. It therefore refuses when the seed would have to move, a change would
// have to be recorded or a reactor told. False means nothing was done, and the caller can turn to
// addOdDbObject.
bool OdDbDatabase::addOdDbObjectAt(OdDbObject* obj, const OdDbObjectId& placeholder,
                                   const OdDbObjectId& ownerId) {
    OdDbStub* stub = placeholder.stub();
    if (!obj || obj->m_inDatabase || !stub || stub->database() != this || stub->object ||
        stub->handle.value() >= m_handseed.value() || m_impl->recording() || !m_reactors.empty())
        return false;
    attach(stub, obj, ownerId);
    return true;
}

// Finds the id of a handle and can make a placeholder for one whose object comes later. Asking
// again gives the same stub, so references made before the object is read still meet it. A null
// handle gives a null id.
OdDbObjectId OdDbDatabase::getOdDbObjectId(const OdDbHandle& handle, bool createIfNotFound) {
    if (handle.isNull())
        return OdDbObjectId();
    // This lookup takes no lock. It can do so because, while concurrent reading is on, this method
    // puts new stubs into lateStubs and leaves the table alone.
    if (OdDbStub* stub = m_impl->stubs.find(handle.value()))
        return OdDbObjectId(stub);
    // A placeholder for a handle not met yet; while reading concurrently it waits in lateStubs.
    if (m_impl->concurrentNames) {
        std::lock_guard lock(m_impl->stubsMutex);
        // Looked up under the lock, so two threads asking for the same new handle share one stub.
        auto late = m_impl->lateStubs.find(handle.value());
        if (late != m_impl->lateStubs.end())
            return OdDbObjectId(late->second);
        if (!createIfNotFound)
            return OdDbObjectId();
        OdDbStub* stub = m_impl->stubs.newStub(handle.value());
        // The seed is not touched here; setConcurrentReading catches up with it when the late
        // stubs are moved to the table.
        m_impl->lateStubs.emplace(handle.value(), stub);
        return OdDbObjectId(stub);
    }
    if (!createIfNotFound)
        return OdDbObjectId();
    // The placeholder's handle belongs to an object still to come, so the seed must pass it, or a
    // new object could take it.
    if (handle.value() >= m_handseed.value())
        m_handseed = OdDbHandle(handle.value() + 1);
    OdDbStub* stub = m_impl->stubs.newStub(handle.value());
    m_impl->stubs.add(stub);
    return OdDbObjectId(stub);
}

// The bulk form of the call above: the table takes all handles at once and the seed moves a single
// time, by the highest handle. During concurrent reading the handles go one by one through the
// locked path.
void OdDbDatabase::makeOdDbObjectIds(std::span<const std::uint64_t> handles) {
    if (m_impl->concurrentNames) {
        for (std::uint64_t h : handles)
            getOdDbObjectId(OdDbHandle(h), true);
        return;
    }
    m_impl->stubs.addAll(handles);
    const std::uint64_t top = m_impl->stubs.maxHandle();
    if (top >= m_handseed.value())
        m_handseed = OdDbHandle(top + 1);
}

void OdDbDatabase::setHandseed(OdDbHandle h) {
    // Never below a handle in use: new objects must not collide with read ones.
    std::uint64_t minimum = m_impl->stubs.empty() ? 1 : m_impl->stubs.maxHandle() + 1;
    // With handles in use up to 80, asking for 48 gives 81 and asking for 120 gives 120. In an
    // empty database the least value is 1, since zero is the null handle.
    m_handseed = OdDbHandle(std::max(h.value(), minimum));
}

// Placeholders are left out, erased objects are not. The reserve counts every stub, so it is an
// upper bound and the list does not grow while it is filled.
std::vector<OdDbObjectId> OdDbDatabase::objectIds() const {
    std::vector<OdDbObjectId> ids;
    ids.reserve(m_impl->stubs.size());
    m_impl->stubs.forEachInHandleOrder([&ids](OdDbStub* stub) {
        if (stub->object)
            ids.emplace_back(stub);
    });
    return ids;
}

void OdDbDatabase::forEachObject(const std::function<void(const OdDbObjectId&)>& f) const {
    // The ids first: f may add objects.
    for (auto& id : objectIds())
        f(id);
}

void OdDbDatabase::composeObjectsForLoad(OdDb::SaveType type, OdDb::DwgVersion version) {
    // Each object is looked at when its turn comes: composing one may open or change the others.
    for (const auto& id : objectIds()) {
        const OdDbObject* obj = id.stub()->object.get();
        // Passes over an object that nobody else holds or has open, that has nothing to compose
        // and that no reactor watches. Opening it would have no effect worth the time.
        if (!obj || (obj->numRefs() == 1 && obj->openMode() == OdDb::kNotOpen && !obj->composesForLoad() &&
                     m_reactors.empty() && obj->reactorsForNotify().empty()))
            continue;
        // The second argument lets erased objects be opened too, so they are composed like the
        // others.
        if (OdDbObjectPtr open = id.openObject(OdDb::kForWrite, true))
            open->composeForLoad(type, version);
    }
}

// Counts stubs that hold an object. Erased objects still sit in their stubs and are counted;
// placeholders are not.
unsigned OdDbDatabase::numObjects() const {
    unsigned n = 0;
    m_impl->stubs.forEach([&n](const OdDbStub* stub) { n += stub->object ? 1 : 0; });
    return n;
}

// Tables and dictionaries.

OdDbObjectId OdDbDatabase::getSymbolTableId(OdDbField::Table table) const {
    auto it = m_tables.find(int(table));
    return it == m_tables.end() ? OdDbObjectId() : it->second;
}

void OdDbDatabase::setSymbolTableId(OdDbField::Table table, const OdDbObjectId& id) {
    m_tables[int(table)] = id;
}

// Opens the named objects dictionary on every call and reads the entry from it, also during
// concurrent reading; the name index is not used here.
OdDbObjectId OdDbDatabase::getNamedDictionaryId(const OdString& key) const {
    OdDbDictionaryPtr nod = OdDbDictionary::cast(m_namedObjectsDict.openObject());
    return nod ? nod->getAt(key) : OdDbObjectId();
}

namespace {
OdDbObjectId recordOf(const OdDbDatabase* db, OdDbField::Table t, const wchar_t* name) {
    return db->symbolIdByName(t, name);
}
}  // namespace

// This id and the ones below are looked up by name on each call and not remembered, so they follow
// a replaced record. They are null when the database has no such record.
OdDbObjectId OdDbDatabase::getModelSpaceId() const {
    return recordOf(this, kBlockTable, odDbModelSpaceName());
}
OdDbObjectId OdDbDatabase::getPaperSpaceId() const {
    return recordOf(this, kBlockTable, odDbPaperSpaceName());
}
OdDbObjectId OdDbDatabase::getLayerZeroId() const {
    return recordOf(this, kLayerTable, L"0");
}
OdDbObjectId OdDbDatabase::getLinetypeByLayerId() const {
    return recordOf(this, kLinetypeTable, L"ByLayer");
}
OdDbObjectId OdDbDatabase::getLinetypeByBlockId() const {
    return recordOf(this, kLinetypeTable, L"ByBlock");
}
OdDbObjectId OdDbDatabase::getLinetypeContinuousId() const {
    return recordOf(this, kLinetypeTable, L"Continuous");
}
OdDbObjectId OdDbDatabase::getTextStyleStandardId() const {
    return recordOf(this, kTextStyleTable, L"Standard");
}
OdDbObjectId OdDbDatabase::getDimStyleStandardId() const {
    return recordOf(this, kDimStyleTable, L"Standard");
}
OdDbObjectId OdDbDatabase::getRegAppAcadId() const {
    return recordOf(this, kRegAppTable, L"ACAD");
}

namespace {
// The kinds of names kept in dictionaries instead of symbol tables. The index and the direct
// lookup both use this map, so the two agree on where a name lives.
const std::map<int, const wchar_t*>& dictKeys() {
    static const std::map<int, const wchar_t*> kDictKeys = {
        {OdDbField::kMLineStyleDict, L"ACAD_MLINESTYLE"},
        {OdDbField::kMLeaderStyleDict, L"ACAD_MLEADERSTYLE"},
        {OdDbField::kTableStyleDict, L"ACAD_TABLESTYLE"},
        {OdDbField::kLayoutDict, L"ACAD_LAYOUT"},
        {OdDbField::kMaterialDict, L"ACAD_MATERIAL"},
        {OdDbField::kPlotStyleDict, L"ACAD_PLOTSTYLENAME"}};
    return kDictKeys;
}
}  // namespace

// Turning it on takes a picture of all names, so tables and dictionaries must be complete by then:
// a record added later is not found by name until it is turned off. Turning it off moves the
// waiting placeholders into the table, and must wait until the reading threads are done.
void OdDbDatabase::setConcurrentReading(bool on) {
    if (!on) {
        // From here on, name lookups go to the live tables again.
        m_impl->concurrentNames.reset();
        for (auto& [handle, stub] : m_impl->lateStubs) {
            // Makes up for the seed step that getOdDbObjectId leaves out for late stubs.
            if (handle >= m_handseed.value())
                m_handseed = OdDbHandle(handle + 1);
            if (!m_impl->stubs.find(handle))
                m_impl->stubs.add(stub);
        }
        m_impl->lateStubs.clear();
        return;
    }
    // The same answers the lookups below give: the first live record of a name (tables), the first
    // entry of a name, null when that entry is erased (dictionaries).
    auto names = std::make_unique<std::map<int, Impl::NameIndex>>();
    for (const auto& [table, id] : m_tables) {
        OdDbSymbolTablePtr t = OdDbSymbolTable::cast(id.openObject());
        if (!t)
            continue;
        Impl::NameIndex& index = (*names)[table];
        for (const auto& recordId : t->recordIds()) {
            // Erased records are opened as well and then left out by the test below. emplace does
            // not overwrite, so the first live record of a name wins.
            OdDbSymbolTableRecordPtr rec =
                OdDbSymbolTableRecord::cast(recordId.openObject(OdDb::kForRead, true));
            if (rec && !rec->isErased())
                index.emplace(rec->getName(), recordId);
        }
    }
    for (const auto& [table, key] : dictKeys()) {
        // The entry is made even if the dictionary does not exist, and names looked up in it then
        // give null.
        Impl::NameIndex& index = (*names)[table];
        if (OdDbDictionaryPtr dict = OdDbDictionary::cast(getNamedDictionaryId(key).openObject())) {
            // An erased entry stays in the index as a null id. It thereby keeps a later entry of
            // the same name from taking its place.
            for (const auto& [name, entry] : dict->items())
                index.emplace(name, entry.isErased() ? OdDbObjectId() : entry);
        }
    }
    // Put in place only when complete, because its mere presence is what turns concurrent reading
    // on for the other methods.
    m_impl->concurrentNames = std::move(names);
}

bool OdDbDatabase::isConcurrentReading() const {
    return m_impl->concurrentNames != nullptr;
}

const OdRxObjectPool& OdDbDatabase::objectPool() const {
    return m_impl->pool;
}

// Two ways to one answer: the prepared index while reading concurrently, which opens no object,
// otherwise the live dictionary or table. An unknown name, or a missing table or dictionary, gives
// a null id.
OdDbObjectId OdDbDatabase::symbolIdByName(OdDbField::Table table, const OdString& name) const {
    if (const auto* names = m_impl->concurrentNames.get()) {
        auto t = names->find(int(table));
        if (t == names->end())
            return OdDbObjectId();
        auto found = t->second.find(name);
        // The dollar spellings are tried only after the plain name failed, so a block really named
        // that way comes first.
        if (found == t->second.end() && table == kBlockTable) {
            if (name.iCompare(L"$Model_Space") == 0)
                found = t->second.find(odDbModelSpaceName());
            else if (name.iCompare(L"$Paper_Space") == 0)
                found = t->second.find(odDbPaperSpaceName());
        }
        return found == t->second.end() ? OdDbObjectId() : found->second;
    }
    const auto& kDictKeys = dictKeys();
    // Dictionary kinds are sorted out first, as they have no entry among the symbol tables.
    if (auto d = kDictKeys.find(int(table)); d != kDictKeys.end()) {
        OdDbDictionaryPtr dict = OdDbDictionary::cast(getNamedDictionaryId(d->second).openObject());
        return dict ? dict->getAt(name) : OdDbObjectId();
    }
    OdDbSymbolTablePtr t = OdDbSymbolTable::cast(getSymbolTableId(table).openObject());
    if (!t)
        return OdDbObjectId();
    OdDbObjectId id = t->getAt(name);
    // Older files spell the two special linetypes in capitals, and "$Model_Space"-style names map too.
    if (id.isNull() && table == kBlockTable) {
        if (name.iCompare(L"$Model_Space") == 0)
            return t->getAt(odDbModelSpaceName());
        if (name.iCompare(L"$Paper_Space") == 0)
            return t->getAt(odDbPaperSpaceName());
    }
    return id;
}

// The way back from id to name. A table record knows its own name; for any other object the
// dictionary that owns it is asked. Erased objects are opened too, so their names can still be had
// from a record.
OdString OdDbDatabase::symbolName(const OdDbObjectId& id) const {
    OdDbObjectPtr obj = id.openObject(OdDb::kForRead, true);
    if (!obj)
        return OdString();
    if (auto rec = OdDbSymbolTableRecord::cast(obj))
        return rec->getName();
    OdDbDictionaryPtr owner = OdDbDictionary::cast(obj->ownerId().openObject());
    return owner ? owner->nameAt(id) : OdString();
}

// Header variables.

OdDbFieldValue OdDbDatabase::getSysVar(const OdString& name) const {
    // A stored value comes first, then the default from the table above, then an empty value for a
    // name nobody knows. Defaults are worked out per call and not stored.
    auto it = m_vars.find(name);
    if (it != m_vars.end())
        return it->second;
    for (const auto& def : kHeaderVars) {
        if (name.iCompare(def.name) != 0)
            continue;
        // The default of these is a name, but callers expect an id. CLAYER has the default "0",
        // which is looked up in the layer table of this database and is null while that layer does
        // not exist.
        if (def.type == kSymbolRef) {
            static const std::map<std::wstring, OdDbField::Table> kTables = {{L"TEXTSTYLE", kTextStyleTable},
                                                                             {L"CLAYER", kLayerTable},
                                                                             {L"CELTYPE", kLinetypeTable},
                                                                             {L"DIMSTYLE", kDimStyleTable}};
            auto t = kTables.find(def.name);
            return t == kTables.end() ? OdDbFieldValue()
                                      : OdDbFieldValue(symbolIdByName(t->second, def.defText));
        }
        // The numbers and text of the table are passed on as a field definition, which turns them
        // into a value of the right kind.
        OdDbFieldDef fd{.name = "",
                        .type = def.type,
                        .def = {def.def[0], def.def[1], def.def[2]},
                        .defText = def.defText};
        return fd.defaultValue();
    }
    return OdDbFieldValue();
}

void OdDbDatabase::setSysVar(const OdString& name, const OdDbFieldValue& value) {
    // Reactors are told before and after the store, so they can still read the old value in the
    // first call and the new one in the second. The change is not recorded for undo.
    for (OdDbDatabaseReactor* r : std::vector<OdDbDatabaseReactor*>(m_reactors))
        r->headerSysVarWillChange(this, name);
    // One search of the case-blind map, which also places a new variable (a read sets hundreds).
    auto at = m_vars.lower_bound(name);
    // lower_bound stops at the first name not below this one, so either it is the same name or the
    // new one belongs right before it. New names are stored in capitals.
    if (at != m_vars.end() && name.iCompare(at->first) == 0)
        at->second = value;
    else
        m_vars.emplace_hint(at, name.upper(), value);
    for (OdDbDatabaseReactor* r : std::vector<OdDbDatabaseReactor*>(m_reactors))
        r->headerSysVarChanged(this, name);
}

// Takes many variables at once. The quick way needs an empty map and no reactors; otherwise each
// goes through setSysVar, so notifications and existing values are handled there.
void OdDbDatabase::setSysVars(std::vector<std::pair<OdString, OdDbFieldValue>>&& vars) {
    if (!m_reactors.empty() || !m_vars.empty()) {
        for (const auto& [name, value] : vars)
            setSysVar(name, value);
        return;
    }
    // In the map's order, names alike one after the other as they came: each goes in at the end. The
    // order is found for their places, not by moving the names and values about.
    std::vector<std::uint32_t> order(vars.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = std::uint32_t(i);
    // The sort has to be stable: it keeps equal names in the order they came, and the last one
    // must win. Given LTSCALE 1, CLAYER, ltscale 2, the order becomes 1, 0, 2, and the pair of
    // equal names is stored once as LTSCALE with the value 2.
    std::stable_sort(order.begin(), order.end(),
                     [&vars](std::uint32_t a, std::uint32_t b) { return vars[a].first.iCompare(vars[b].first) < 0; });
    for (std::size_t i = 0; i < order.size();) {
        std::size_t last = i;
        while (last + 1 < order.size() && vars[order[last + 1]].first.iCompare(vars[order[i]].first) == 0)
            ++last;
        // Named as the first set it, with the value the last gave it.
        m_vars.emplace_hint(m_vars.end(), std::move(vars[order[i]].first.makeUpper()),
                            std::move(vars[order[last]].second));
        i = last + 1;
    }
}

// True also for a variable that was never set but has a default, in line with what getSysVar can
// answer.
bool OdDbDatabase::hasSysVar(const OdString& name) const {
    if (m_vars.count(name))
        return true;
    for (const auto& def : kHeaderVars) {
        if (name.iCompare(def.name) == 0)
            return true;
    }
    return false;
}

namespace {
std::int64_t asInt(const OdDbFieldValue& v) {
    if (auto* i = std::get_if<std::int64_t>(&v))
        return *i;
    if (auto* b = std::get_if<bool>(&v))
        return *b;
    if (auto* d = std::get_if<double>(&v))
        return std::int64_t(*d);
    return 0;
}
// An integer or boolean is widened, so a scale stored as the integer 2 reads as 2.0.
double asDouble(const OdDbFieldValue& v) {
    if (auto* d = std::get_if<double>(&v))
        return *d;
    return double(asInt(v));
}
OdGePoint3d asPoint(const OdDbFieldValue& v) {
    if (auto* p = std::get_if<OdGePoint3d>(&v))
        return *p;
    return OdGePoint3d();
}
OdDbObjectId asId(const OdDbFieldValue& v) {
    if (auto* id = std::get_if<OdDbObjectId>(&v))
        return *id;
    return OdDbObjectId();
}
OdString asString(const OdDbFieldValue& v) {
    if (auto* s = std::get_if<OdString>(&v))
        return *s;
    return OdString();
}
}  // namespace

// This and the accessors below go through getSysVar and setSysVar, so unset variables read as
// their defaults and each setter tells the reactors.
bool OdDbDatabase::getLWDISPLAY() const {
    return asInt(getSysVar(L"LWDISPLAY")) != 0;
}
void OdDbDatabase::setLWDISPLAY(bool v) {
    setSysVar(L"LWDISPLAY", v);
}
bool OdDbDatabase::getTILEMODE() const {
    return asInt(getSysVar(L"TILEMODE")) != 0;
}
void OdDbDatabase::setTILEMODE(bool v) {
    // The boolean is widened to match the integer type this variable has in the table; passed
    // plainly it would be stored as a boolean.
    setSysVar(L"TILEMODE", std::int64_t(v));
}
OdDbObjectId OdDbDatabase::getCLAYER() const {
    return asId(getSysVar(L"CLAYER"));
}
void OdDbDatabase::setCLAYER(const OdDbObjectId& layer) {
    setSysVar(L"CLAYER", layer);
}
int OdDbDatabase::getTEXTQLTY() const {
    return int(asInt(getSysVar(L"TEXTQLTY")));
}
void OdDbDatabase::setTEXTQLTY(int v) {
    setSysVar(L"TEXTQLTY", std::int64_t(v));
}
bool OdDbDatabase::getPSTYLEMODE() const {
    return asInt(getSysVar(L"PSTYLEMODE")) != 0;
}
void OdDbDatabase::setPSTYLEMODE(bool colorDependent) {
    setSysVar(L"PSTYLEMODE", std::int64_t(colorDependent ? 1 : 0));
}
int OdDbDatabase::getXCLIPFRAME() const {
    return int(asInt(getSysVar(L"XCLIPFRAME")));
}
void OdDbDatabase::setXCLIPFRAME(int v) {
    setSysVar(L"XCLIPFRAME", std::int64_t(v));
}
OdDb::MeasurementValue OdDbDatabase::getMEASUREMENT() const {
    return OdDb::MeasurementValue(asInt(getSysVar(L"MEASUREMENT")));
}
void OdDbDatabase::setMEASUREMENT(OdDb::MeasurementValue v) {
    setSysVar(L"MEASUREMENT", std::int64_t(v));
}
OdDb::UnitsValue OdDbDatabase::getINSUNITS() const {
    return OdDb::UnitsValue(asInt(getSysVar(L"INSUNITS")));
}
void OdDbDatabase::setINSUNITS(OdDb::UnitsValue v) {
    setSysVar(L"INSUNITS", std::int64_t(v));
}
OdString OdDbDatabase::getDWGCODEPAGE() const {
    return asString(getSysVar(L"DWGCODEPAGE"));
}
void OdDbDatabase::setDWGCODEPAGE(const OdString& v) {
    setSysVar(L"DWGCODEPAGE", v);
}
double OdDbDatabase::getLTSCALE() const {
    return asDouble(getSysVar(L"LTSCALE"));
}
void OdDbDatabase::setLTSCALE(double v) {
    setSysVar(L"LTSCALE", v);
}
// Until extents are stored, the minimum is 1e20 and the maximum -1e20 on each axis. The box is
// then inside out, so compare the two corners before using them.
OdGePoint3d OdDbDatabase::getEXTMIN() const {
    return asPoint(getSysVar(L"EXTMIN"));
}
OdGePoint3d OdDbDatabase::getEXTMAX() const {
    return asPoint(getSysVar(L"EXTMAX"));
}
void OdDbDatabase::setEXTMIN(const OdGePoint3d& p) {
    setSysVar(L"EXTMIN", p);
}
void OdDbDatabase::setEXTMAX(const OdGePoint3d& p) {
    setSysVar(L"EXTMAX", p);
}
OdGePoint3d OdDbDatabase::getLIMMIN() const {
    return asPoint(getSysVar(L"LIMMIN"));
}
OdGePoint3d OdDbDatabase::getLIMMAX() const {
    return asPoint(getSysVar(L"LIMMAX"));
}
int OdDbDatabase::getPDMODE() const {
    return int(asInt(getSysVar(L"PDMODE")));
}
double OdDbDatabase::getPDSIZE() const {
    return asDouble(getSysVar(L"PDSIZE"));
}
double OdDbDatabase::getTEXTSIZE() const {
    return asDouble(getSysVar(L"TEXTSIZE"));
}
OdDbObjectId OdDbDatabase::getTEXTSTYLE() const {
    return asId(getSysVar(L"TEXTSTYLE"));
}
OdDbObjectId OdDbDatabase::getCELTYPE() const {
    return asId(getSysVar(L"CELTYPE"));
}
OdDbObjectId OdDbDatabase::getDIMSTYLE() const {
    return asId(getSysVar(L"DIMSTYLE"));
}
int OdDbDatabase::getLUNITS() const {
    return int(asInt(getSysVar(L"LUNITS")));
}
int OdDbDatabase::getLUPREC() const {
    return int(asInt(getSysVar(L"LUPREC")));
}
double OdDbDatabase::getANGBASE() const {
    return asDouble(getSysVar(L"ANGBASE"));
}
bool OdDbDatabase::getANGDIR() const {
    return asInt(getSysVar(L"ANGDIR")) != 0;
}

bool OdDbDatabase::computeExtents(OdGeExtents3d& ext, bool paperSpace) const {
    // Starts from empty extents, so whatever the caller had in `ext` does not count.
    ext = OdGeExtents3d();
    OdDbBlockTableRecordPtr block =
        OdDbBlockTableRecord::cast((paperSpace ? getPaperSpaceId() : getModelSpaceId()).openObject());
    if (!block)
        return false;
    for (const auto& id : block->entityIds()) {
        OdDbEntityPtr ent = OdDbEntity::cast(id.openObject());
        // Only the entity's own visibility is looked at; the state of its layer plays no part.
        if (!ent || ent->visibility() == OdDb::kInvisible)
            continue;
        OdGeExtents3d e;
        // An entity without extents, or with an empty box, is left out and does not make the whole
        // fail.
        if (ent->getGeomExtents(e) == eOk && e.isValidExtents())
            ext.addExt(e);
    }
    // False when no entity gave a box, which updateExt takes as an empty drawing.
    return ext.isValidExtents();
}

void OdDbDatabase::updateExt() {
    OdGeExtents3d ext;
    if (computeExtents(ext)) {
        setEXTMIN(ext.minPoint());
        setEXTMAX(ext.maxPoint());
    } else {
        // The same inside-out corners as the defaults of the two variables, so an emptied drawing
        // looks like one whose extents were never set.
        setEXTMIN(OdGePoint3d(1e20, 1e20, 1e20));
        setEXTMAX(OdGePoint3d(-1e20, -1e20, -1e20));
    }
}

// Reactors.

void OdDbDatabase::addReactor(OdDbDatabaseReactor* reactor) {
    // Null is ignored, and so is a reactor already on the list, so nobody is called twice for one
    // event.
    if (reactor && std::find(m_reactors.begin(), m_reactors.end(), reactor) == m_reactors.end())
        m_reactors.push_back(reactor);
}

void OdDbDatabase::removeReactor(OdDbDatabaseReactor* reactor) {
    m_reactors.erase(std::remove(m_reactors.begin(), m_reactors.end(), reactor), m_reactors.end());
}

// Undo.

void OdDbDatabase::startUndoRecord() {
    m_impl->undoStarted = true;
    // Objects changed in the previous step must record their state again for the new one.
    m_impl->resetRecorded();
    // A last step that is still empty is used again, so repeated calls do not pile up empty steps.
    // Afterwards there is at least one step, which setUndoMark relies on.
    if (m_impl->undoSteps.empty() || !m_impl->undoSteps.back().empty())
        m_impl->undoSteps.emplace_back();
}

// Empty steps do not count, since startUndoRecord leaves one behind before anything has changed.
bool OdDbDatabase::hasUndo() const {
    for (const auto& step : m_impl->undoSteps) {
        if (!step.empty())
            return true;
    }
    return false;
}

bool OdDbDatabase::hasRedo() const {
    return !m_impl->redoSteps.empty();
}

void OdDbDatabase::undo() {
    auto& steps = m_impl->undoSteps;
    while (!steps.empty() && steps.back().empty())
        steps.pop_back();
    if (steps.empty())
        throw OdError(eNoUndoRecords);
    // Changes made after the undo need snapshots of the state it leaves behind.
    m_impl->resetRecorded();
    // The step leaves the stack before it is applied, so the marks below are compared with the new
    // size.
    std::vector<OdDbUndoOp> ops = std::move(steps.back());
    steps.pop_back();
    // Drops marks that lie beyond what is left. With marks 0 and 2 and three steps, one undo
    // leaves two steps and both marks; the next leaves one step, and mark 2 goes.
    while (!m_impl->undoMarks.empty() && m_impl->undoMarks.back() > steps.size())
        m_impl->undoMarks.pop_back();
    applySteps(this, ops, true);
    // The replay has swapped the snapshots, so the same ops now lead forwards.
    m_impl->redoSteps.push_back(std::move(ops));
}

void OdDbDatabase::redo() {
    if (m_impl->redoSteps.empty())
        throw OdError(eNoUndoRecords);
    m_impl->resetRecorded();
    std::vector<OdDbUndoOp> ops = std::move(m_impl->redoSteps.back());
    m_impl->redoSteps.pop_back();
    applySteps(this, ops, false);
    // Pushed directly and not through record, which would clear the redo steps still waiting.
    m_impl->undoSteps.push_back(std::move(ops));
}

// A counter, so calls can be nested: recording resumes when each disable has had its enable.
// Surplus enables are ignored.
void OdDbDatabase::disableUndoRecording(bool disable) {
    if (disable)
        ++m_impl->undoDisabled;
    else if (m_impl->undoDisabled > 0)
        --m_impl->undoDisabled;
}

bool OdDbDatabase::isUndoRecordingDisabled() const {
    return m_impl->undoDisabled > 0;
}

// Speaks of undo steps only. An open transaction may collect changes while this is false.
bool OdDbDatabase::isUndoRecording() const {
    return m_impl->undoStarted && m_impl->undoDisabled == 0;
}

void OdDbDatabase::setUndoMark() {
    startUndoRecord();
    // The mark is the index of the step that takes the next changes. With three filled steps a
    // fourth is opened, the mark is 3, and undoBack later undoes until three are left.
    m_impl->undoMarks.push_back(m_impl->undoSteps.size() - 1);
}

bool OdDbDatabase::hasUndoMark() const {
    return !m_impl->undoMarks.empty();
}

void OdDbDatabase::undoBack() {
    if (m_impl->undoMarks.empty())
        throw OdError(eInvalidUndoState);
    std::size_t mark = m_impl->undoMarks.back();
    // Taken off before the loop, because undo trims the mark list on its own.
    m_impl->undoMarks.pop_back();
    while (m_impl->undoSteps.size() > mark) {
        // Empty steps are dropped here and not left to undo, which would skip them and then undo a
        // filled step as well. With mark 2 and an empty third step, that would take back a step
        // from before the mark.
        if (m_impl->undoSteps.back().empty()) {
            m_impl->undoSteps.pop_back();
            continue;
        }
        undo();
    }
}

// Forgets the history but not the recording state: if recording was on it stays on, and the next
// change opens a new step.
void OdDbDatabase::clearUndo() {
    m_impl->undoSteps.clear();
    m_impl->redoSteps.clear();
    m_impl->undoMarks.clear();
    m_impl->resetRecorded();
}

// Transactions.

void OdDbDatabase::startTransaction() {
    // The first change of each object inside the transaction must record a snapshot of its own,
    // even if the undo step already has one, or abort would have nothing to go back to.
    m_impl->resetRecorded();
    m_impl->transactions.emplace_back();
}

void OdDbDatabase::endTransaction() {
    if (m_impl->transactions.empty())
        throw OdError(eNoActiveTransactions);
    std::vector<OdDbUndoOp> ops = std::move(m_impl->transactions.back());
    m_impl->transactions.pop_back();
    // The changes of an inner transaction pass to the outer one, after its own, so aborting the
    // outer one still takes them back. When the outermost ends, its list is dropped and the
    // changes stand.
    if (!m_impl->transactions.empty()) {
        auto& parent = m_impl->transactions.back();
        parent.insert(parent.end(), ops.begin(), ops.end());
    }
}

// Takes back every change of the innermost transaction, newest first, including those of inner
// transactions that ended and were handed to it.
void OdDbDatabase::abortTransaction() {
    if (m_impl->transactions.empty())
        throw OdError(eNoActiveTransactions);
    std::vector<OdDbUndoOp> ops = std::move(m_impl->transactions.back());
    m_impl->transactions.pop_back();
    m_impl->resetRecorded();
    applySteps(this, ops, true);
    // What the transaction did is gone; so are its records in the undo step.
    if (m_impl->undoStarted && !m_impl->undoSteps.empty()) {
        auto& step = m_impl->undoSteps.back();
        // With five ops in the step and three in the transaction, the first two remain. The
        // smaller of the two sizes is used so that the subtraction cannot go below zero.
        std::size_t n = std::min(step.size(), ops.size());
        step.resize(step.size() - n);
    }
}

int OdDbDatabase::numActiveTransactions() const {
    return int(m_impl->transactions.size());
}

// Files.

OdResult OdDbDatabase::readFile(const OdString& path) {
    return odDbReadDrawingFile(this, path);
}

// Saving incrementally is refused in every case; the path travels with the error.
void OdDbDatabase::saveIncremental(const OdString& path) {
    throw OdError(eCantSaveIncrementally, path);
}

// Adding a layer twice or removing one that is not there changes nothing. Only this list is
// altered here, not the layers; writeFile uses it to decide which lock bits to lift.
void OdDbDatabase::setTransientLayerLocks(const std::vector<OdDbObjectId>& layerIds, bool add) {
    for (const OdDbObjectId& id : layerIds) {
        auto it = std::find(m_transientLayerLocks.begin(), m_transientLayerLocks.end(), id);
        if (add && it == m_transientLayerLocks.end()) {
            m_transientLayerLocks.push_back(id);
        } else if (!add && it != m_transientLayerLocks.end()) {
            m_transientLayerLocks.erase(it);
        }
    }
}

bool OdDbDatabase::isTransientLayerLock(const OdDbObjectId& layerId) const {
    return std::find(m_transientLayerLocks.begin(), m_transientLayerLocks.end(), layerId) !=
           m_transientLayerLocks.end();
}

OdResult OdDbDatabase::writeFile(const OdString& path, OdDb::SaveType type, OdDb::DwgVersion version) {
    // The lock bit of a transiently locked layer is lifted for the write alone: no undo step, no
    // notification, and the drawing is not marked changed by it.
    std::vector<OdDbObjectPtr> lifted;
    for (const OdDbObjectId& id : m_transientLayerLocks) {
        OdDbObjectPtr layer = id.openObject();
        auto* record = layer ? OdDbLayerTableRecord::cast(layer).get() : nullptr;
        if (record && record->isLocked()) {
            // Clears the bit of value 4 and keeps the rest: flags 5 become 1. The field is put
            // directly, without opening the layer for writing.
            layer->put(OdDbSymbolTableRecord::kFlags, OdDbFieldValue(std::int64_t(record->flags() & ~4)));
            // Only layers that were really locked are noted, so the restore does not lock one that
            // was not.
            lifted.push_back(layer);
        }
    }
    auto restore = [&lifted] {
        for (const OdDbObjectPtr& layer : lifted) {
            // The flags are read afresh, so other bits that changed during the write survive; 1
            // becomes 5 again.
            const int flags = OdDbLayerTableRecord::cast(layer)->flags();
            layer->put(OdDbSymbolTableRecord::kFlags, OdDbFieldValue(std::int64_t(flags | 4)));
        }
    };
    OdResult result = eOk;
    try {
        result = odDbWriteDrawingFile(this, path, type, version);
    } catch (...) {
        // The locks must come back when the write throws too, or the drawing in memory would stay
        // unlocked.
        restore();
        throw;
    }
    restore();
    return result;
}

// Without default objects the new database has no symbol tables, and lookups such as the one for
// layer zero give null ids until something fills it.
OdDbDatabasePtr odDbCreateDatabase(bool defaultObjects, OdDb::MeasurementValue m) {
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    if (defaultObjects)
        db->initialize(m);
    return db;
}

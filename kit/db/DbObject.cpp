/*
 * Gives database objects their shared behaviour: open modes, undo, erasing, extended data,
 * reactors, field values, DXF and DWG records, and cloning. Field values sit in one block whose
 * layout belongs to the class, and a table of rows drives the setters, the file readers and the
 * file writers alike. Less common state (extended data, reactors, the extension dictionary id)
 * sits in an extras block made on demand and dropped once empty. Setters call assertWriteEnabled
 * before they change anything, as the undo snapshot must hold the old state; the file readers
 * store through put, which skips that gate. Notifications go out over copies of the reactor lists.
 */
#include "kit/db/DbObject.h"

#include <cmath>
#include <deque>

#include "kit/db/CmColor.h"
#include "kit/db/DbAuditInfo.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDatabaseImpl.h"
#include "kit/db/DbDatabaseReactor.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbEntity.h"
#include "kit/db/DbFiler.h"
#include "kit/db/DbIdMapping.h"
#include "kit/db/DbObjectReactor.h"
#include "kit/db/DbSymbolTable.h"

ODRX_NO_CONS_DEFINE_MEMBERS2(OdDbObject, OdRxObject, L"AcDbObject")

namespace {

// Angle rows hold radians while DXF takes degrees: dxfOutRow turns a stored pi/2 into 90 with
// this.
constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;

// Converts a value to the kind a row stores; monostate when it cannot.
OdDbFieldValue coerce(const OdDbFieldDef& def, const OdDbFieldValue& v) {
    using namespace OdDbField;
    // A result of monostate is the refusal that setField reports as eInvalidInput and dwgInRow as
    // a badly read object. The integer widths share one branch and come out as 64-bit values;
    // narrowing is left to the code that writes them.
    switch (def.type) {
        case kBool:
            if (auto* b = std::get_if<bool>(&v))
                return *b;
            // Any non-zero number counts as true, so 2 is stored as true and reads back as 1
            // through the integer branch.
            if (auto* i = std::get_if<std::int64_t>(&v))
                return *i != 0;
            return {};
        case kInt8:
        case kInt16:
        case kInt32:
        case kInt64:
            if (auto* i = std::get_if<std::int64_t>(&v))
                return *i;
            if (auto* b = std::get_if<bool>(&v))
                return std::int64_t(*b);
            // llround takes halves away from zero: 2.5 becomes 3 and -2.5 becomes -3, where a
            // plain cast would give 2 and -2.
            if (auto* d = std::get_if<double>(&v))
                return std::int64_t(std::llround(*d));
            return {};
        case kDouble:
        case kAngle:
            if (auto* d = std::get_if<double>(&v))
                return *d;
            if (auto* i = std::get_if<std::int64_t>(&v))
                return double(*i);
            return {};
        case kString:
            if (std::holds_alternative<OdString>(v))
                return v;
            return {};
        // 2-D points travel in the 3-D type with z forced to 0, so (1, 2, 5) is stored as (1, 2,
        // 0).
        case kPoint2d:
            if (auto* p = std::get_if<OdGePoint3d>(&v))
                return OdGePoint3d(p->x, p->y, 0.0);
            return {};
        // Vectors share the point alternative of the variant; fieldVector turns them back on
        // reading.
        case kPoint3d:
        case kVector3d:
            if (std::holds_alternative<OdGePoint3d>(v))
                return v;
            return {};
        case kObjectId:
        case kSymbolRef:
            if (std::holds_alternative<OdDbObjectId>(v))
                return v;
            return {};
        // Custom rows have no value to convert: their data goes through the row's own io
        // functions, so setField refuses them.
        case kCustom:
            return {};
    }
    return {};
}

}  // namespace

const OdDbObject::Extras OdDbObject::kNoExtras;

OdDbObject::OdDbObject() = default;

// Says goodbye over a copy of the list, so a reactor that removes itself during the call does not
// upset the loop. The reactors are not owned and are not deleted here.
OdDbObject::~OdDbObject() {
    for (OdDbObjectReactor* r : std::vector<OdDbObjectReactor*>(reactorsForNotify()))
        r->goodbye(this);
}

// Makes the block on first use. A caller that may leave it empty calls dropEmptyExtras afterwards,
// and from then on the reference returned here must not be used.
OdDbObject::Extras& OdDbObject::extras() {
    if (!m_extras)
        m_extras = std::make_unique<Extras>();
    return *m_extras;
}

// Frees the extras when every part tested here is empty. A part added to Extras needs its own test
// in this condition, or its data would be thrown away as soon as the others are empty.
void OdDbObject::dropEmptyExtras() {
    if (m_extras && m_extras->extDictId.isNull() && m_extras->xdata.empty() && m_extras->reactors.empty() &&
        m_extras->persistentReactors.empty() && !m_extras->entity)
        m_extras.reset();
}

// Makes the outer block and then the entity part as needed; dropEntityRare undoes this in the
// opposite order.
OdDbEntityRare& OdDbObject::makeEntityRare() {
    Extras& x = extras();
    if (!x.entity)
        x.entity = std::make_unique<OdDbEntityRare>();
    return *x.entity;
}

void OdDbObject::dropEntityRare() {
    // The entity part goes first: dropEmptyExtras keeps the extras for as long as that pointer is
    // set, even if what it points to is empty.
    if (m_extras && m_extras->entity && m_extras->entity->isEmpty()) {
        m_extras->entity.reset();
        dropEmptyExtras();
    }
}

// Makes no write check and records no undo: releaseExtensionDictionary calls assertWriteEnabled
// before it, while deepClone and the DXF reader use it on an object still being built. Clearing an
// id that was not set returns early instead of making extras just to drop them.
void OdDbObject::setExtensionDictionary(const OdDbObjectId& id) {
    if (id.isNull() && !m_extras)
        return;
    extras().extDictId = id;
    dropEmptyExtras();
}

// Closing comes before the count goes down, so subClose and the modified notification still run on
// a live object. A count of 2 stands for the database's reference plus the caller's; with 3 or
// more, someone else still holds the object and it stays open.
void OdDbObject::release() {
    // The database's stub holds one reference; the caller dropping the last other one closes the object.
    if (m_inDatabase && numRefs() == 2 && m_openMode != OdDb::kNotOpen)
        close();
    OdRxObject::release();
}

OdDbDatabase* OdDbObject::database() const {
    return objectId().database();
}

void OdDbObject::setOwnerId(const OdDbObjectId& owner) {
    m_ownerId = owner;
}

// The gate to pass before a change, not after it, because the undo snapshot copies the object as
// it stands at this moment. An object outside a database returns at once, so a new one can be
// filled without being opened, recorded or marked modified.
void OdDbObject::assertWriteEnabled(bool autoUndo, bool recordModified) {
    if (!m_inDatabase)
        return;
    // Throws rather than returning a code, so methods with an OdResult, such as setField and
    // setXData, can also leave by exception when the object is not open for write.
    if (m_openMode != OdDb::kForWrite)
        throw OdError(eNotOpenForWrite);
    OdDbDatabase* db = database();
    // While m_undoRecorded is set no further snapshot is taken: three setField calls in a row
    // record one kModify operation, holding the state before the first of them. The object is also
    // put on the database's recorded list next to its flag.
    if (autoUndo && !m_undoRecorded && db && db->impl()->recording()) {
        OdDbUndoOp op;
        op.kind = OdDbUndoOp::kModify;
        op.id = objectId();
        op.snapshot = odDbSnapshot(this);
        db->impl()->record(op);
        m_undoRecorded = true;
        db->impl()->recorded.push_back(this);
    }
    // close and downgradeOpen look at this flag to decide whether to send the modified
    // notification; passing recordModified as false makes a change they stay silent about.
    if (recordModified)
        m_modified = true;
}

// The mode is switched before any reactor is called, so a reactor finds the object writable, and
// an upgradeOpen made from inside a callback returns at once instead of notifying again.
void OdDbObject::upgradeOpen() {
    if (m_openMode == OdDb::kForWrite)
        return;
    m_openMode = OdDb::kForWrite;
    if (OdDbDatabase* db = database()) {
        // The database's reactors hear of it before the object's own. Both loops run over copies,
        // as a callback may add or remove reactors.
        for (OdDbDatabaseReactor* r : std::vector<OdDbDatabaseReactor*>(db->reactors())) {
            r->objectOpenedForModify(db, this);
        }
    }
    for (OdDbObjectReactor* r : std::vector<OdDbObjectReactor*>(reactorsForNotify()))
        r->openedForModify(this);
}

// The flag is cleared and the mode lowered before the notification goes out, so its receivers see
// the object open for read and the same change is not announced again by close.
void OdDbObject::downgradeOpen() {
    if (m_openMode != OdDb::kForWrite)
        return;
    bool modified = m_modified;
    m_modified = false;
    m_openMode = OdDb::kForRead;
    if (modified && database())
        odDbNotifyModified(database(), this);
}

void OdDbObject::close() {
    bool modified = m_modified;
    m_modified = false;
    m_openMode = OdDb::kNotOpen;
    // From here on the mode is already kNotOpen, so assertWriteEnabled would throw for an object
    // in the database if subClose tried to change it through the setters. The modified
    // notification follows only after this step.
    subClose();
    if (modified && database())
        odDbNotifyModified(database(), this);
}

// True erases and false brings the object back. Asking for the state it already has changes
// nothing and returns eWasErased or eWasNotErased, so callers can tell a repeat from a real
// change.
OdResult OdDbObject::erase(bool erasing) {
    if (erasing == m_erased)
        return erasing ? eWasErased : eWasNotErased;
    if (m_inDatabase && m_openMode != OdDb::kForWrite)
        return eNotOpenForWrite;
    OdDbDatabase* db = database();
    // Undo needs just the direction, not a snapshot, as the object keeps its data while erased.
    // This path does not go through assertWriteEnabled, so an erase alone leaves m_modified clear
    // and close sends no modified notification for it.
    if (db && db->impl()->recording()) {
        OdDbUndoOp op;
        op.kind = OdDbUndoOp::kErase;
        op.id = objectId();
        op.erasing = erasing;
        db->impl()->record(op);
    }
    m_erased = erasing;
    // Runs with the new flag already set and before the database is told, so those who are
    // notified see the finished state.
    subErase(erasing);
    if (db)
        odDbNotifyErased(db, this, erasing);
    return eOk;
}

// Extended data.

OdResBufPtr OdDbObject::xData(const OdString& regappName) const {
    // An empty name asks for the data of every application in one list: chains of 3 and 2 items
    // give 5, with each application's name item marking where its part begins. Null when there are
    // none.
    if (regappName.isEmpty()) {
        OdResBufPtr head, tail;
        for (const auto& chain : xDataChains()) {
            OdResBufPtr copy = odResBufCopyChain(chain.get());
            if (!head)
                head = copy;
            else
                tail->setNext(copy);
            // Goes to the end of the copied chain, so the next application's chain is hung after
            // its values and does not replace them.
            tail = copy->last();
        }
        return head;
    }
    // Names match without regard to case. The caller gets a copy, so editing it leaves the object
    // as it is until the list is passed to setXData.
    for (const auto& chain : xDataChains()) {
        if (chain->getString().iCompare(regappName) == 0)
            return odResBufCopyChain(chain.get());
    }
    return OdResBufPtr();
}

// Replaces the data of the applications named in the list and leaves the others alone. A name with
// no values after it removes that application's data: 1001 "A", 1000 "x", 1001 "B" gives A one
// string and removes what B had. A null list changes nothing.
OdResult OdDbObject::setXData(const OdResBuf* rb) {
    if (!rb)
        return eOk;
    // The list has to open with an application name; this also guarantees that chains is not empty
    // when the first value is added to chains.back() below.
    if (rb->restype() != OdResBuf::kDxfRegAppName)
        return eInvalidInput;
    // Split into one chain per application and check them all before changing anything.
    std::vector<OdResBufPtr> chains;
    OdDbDatabase* db = database();
    for (const OdResBuf* p = rb; p; p = p->next().get()) {
        if (p->restype() == OdResBuf::kDxfRegAppName) {
            if (p->getString().isEmpty())
                return eInvalidInput;
            // The name must already be in the table of registered applications. An object without
            // a database has no table to ask, so there any non-empty name passes.
            if (db && db->symbolIdByName(OdDbField::kRegAppTable, p->getString()).isNull())
                return eRegappIdNotFound;
            OdResBufPtr head = OdResBuf::newRb(p->restype());
            head->copyFrom(p);
            chains.push_back(head);
        } else {
            // 1000 to 1071 is the range DXF sets aside for extended data.
            if (p->restype() < 1000 || p->restype() > 1071)
                return eInvalidResBuf;
            OdResBufPtr item = OdResBuf::newRb(p->restype());
            item->copyFrom(p);
            chains.back()->last()->setNext(item);
        }
    }
    // Reached once the whole list has passed the checks, so a refused list leaves neither a
    // partial change nor an undo record.
    assertWriteEnabled();
    std::vector<OdResBufPtr>& xdata = extras().xdata;
    for (auto& chain : chains) {
        // Searches the list as already updated by earlier chains, so when one application appears
        // twice in the input its later chain wins.
        auto it = std::find_if(xdata.begin(), xdata.end(), [&](const OdResBufPtr& c) {
            return c->getString().iCompare(chain->getString()) == 0;
        });
        bool remove = !chain->next();
        if (it != xdata.end()) {
            if (remove)
                xdata.erase(it);
            else
                *it = chain;
        } else if (!remove) {
            xdata.push_back(chain);
        }
    }
    // extras() above may have made the block for a list that only removes data. After this call
    // `xdata` may refer to freed memory and must not be used.
    dropEmptyExtras();
    for (OdDbObjectReactor* r : std::vector<OdDbObjectReactor*>(reactorsForNotify()))
        r->modifiedXData(this);
    return eOk;
}

// Extension dictionary.

bool OdDbObject::createExtensionDictionary() {
    OdDbObjectId existing = extensionDictionary();
    // An id that no longer leads to a live dictionary does not count as existing: a new dictionary
    // is made and takes its place. False means a live one was already there.
    if (!existing.isNull() && existing.isValid() && !existing.isErased())
        return false;
    OdDbDatabase* db = database();
    if (!db)
        throw OdError(eNoDatabase);
    // Comes before the dictionary is made, so the undo snapshot shows the object without it, and a
    // failed write check leaves no stray dictionary in the database.
    assertWriteEnabled();
    OdDbDictionaryPtr dict = OdDbDictionary::createObject();
    dict->setTreatElementsAsHard(true);
    // The dictionary joins the database first, owned by this object, since it is the id it gets
    // there that the extras keep.
    OdDbObjectId dictId = db->addOdDbObject(dict, objectId());
    extras().extDictId = dictId;
    return true;
}

// Refuses while the dictionary still has entries, since erasing it would take away what they hang
// on. If the id opens as no dictionary, the link alone is cleared. Having none counts as success.
OdResult OdDbObject::releaseExtensionDictionary() {
    OdDbObjectId dictId = extensionDictionary();
    if (dictId.isNull())
        return eOk;
    OdDbDictionaryPtr dict = OdDbDictionary::cast(dictId.openObject(OdDb::kForWrite));
    if (dict && dict->numEntries() != 0)
        return eContainerNotEmpty;
    assertWriteEnabled();
    if (dict)
        dict->erase();
    setExtensionDictionary(OdDbObjectId());
    return eOk;
}

// Reactors.

void OdDbObject::addReactor(OdDbObjectReactor* reactor) {
    if (!reactor)
        return;
    // These are plain pointers that are neither owned nor saved, so no write check or undo
    // applies. Adding the same reactor twice keeps one entry, and it is notified once.
    std::vector<OdDbObjectReactor*>& reactors = extras().reactors;
    if (std::find(reactors.begin(), reactors.end(), reactor) == reactors.end())
        reactors.push_back(reactor);
}

void OdDbObject::removeReactor(OdDbObjectReactor* reactor) {
    if (!m_extras)
        return;
    // Goes to m_extras directly, so that removing a reactor never makes the block. The reference
    // is dead after dropEmptyExtras, which may free it.
    std::vector<OdDbObjectReactor*>& reactors = m_extras->reactors;
    reactors.erase(std::remove(reactors.begin(), reactors.end(), reactor), reactors.end());
    dropEmptyExtras();
}

// Persistent reactors are ids saved with the drawing, so changing them needs the object open for
// write and goes into undo. Adding an id that is already there does neither and also works on an
// object open for read.
void OdDbObject::addPersistentReactor(const OdDbObjectId& id) {
    if (!hasPersistentReactor(id)) {
        assertWriteEnabled();
        extras().persistentReactors.push_back(id);
    }
}

void OdDbObject::removePersistentReactor(const OdDbObjectId& id) {
    if (hasPersistentReactor(id)) {
        assertWriteEnabled();
        // hasPersistentReactor has just found the id, so the extras exist here and need no test.
        m_extras->persistentReactors.remove(id);
        dropEmptyExtras();
    }
}

// Fields.

unsigned OdDbObject::numFields() const {
    // A class may have no field table; it then counts as having 0 rows, which makes setField
    // answer eInvalidIndex for any row.
    const OdDbFieldTable* t = fieldTable();
    return t ? t->size() : 0;
}

const OdDbFieldDef& OdDbObject::fieldDef(unsigned row) const {
    const OdDbFieldTable* t = fieldTable();
    if (!t || row >= t->size())
        throw OdError(eInvalidIndex);
    return (*t)[row];
}

int OdDbObject::findField(std::string_view name) const {
    const OdDbFieldTable* t = fieldTable();
    return t ? t->find(name) : -1;
}

OdDbFieldValue OdDbObject::getField(unsigned row) const {
    // A class without a layout gives monostate, the same value that coerce uses for "no value".
    const OdDbFieldLayout* l = layout();
    return l ? l->value(m_values.read(*l), row) : OdDbFieldValue();
}

// Stores without conversion, write check or undo. The value must already be of the kind the row
// holds: setField and dwgInRow run it through coerce first, and dxfInRow builds it to suit the
// row's type.
void OdDbObject::put(unsigned row, const OdDbFieldValue& v) {
    if (const OdDbFieldLayout* l = layout())
        l->store(m_values.write(*l), row, v);
}

// Checks the index, then the conversion, then write access, so a refused value leaves no undo
// record. A double 2.6 given to a kInt16 row is stored as 3; a string given to a kDouble row
// returns eInvalidInput.
OdResult OdDbObject::setField(unsigned row, const OdDbFieldValue& value) {
    if (row >= numFields())
        return eInvalidIndex;
    OdDbFieldValue v = coerce(fieldDef(row), value);
    if (std::holds_alternative<std::monostate>(v))
        return eInvalidInput;
    assertWriteEnabled();
    put(row, v);
    return eOk;
}

void OdDbObject::setFieldString(unsigned row, OdString&& v) {
    // What setField does for a string row, the text moved in rather than copied thrice.
    const OdDbFieldLayout* l = row < numFields() && fieldDef(row).type == OdDbField::kString ? layout() : nullptr;
    // The slow path also produces the errors: a row out of range throws eInvalidIndex, and a row
    // of another type throws eInvalidInput, as coerce accepts a string for string rows alone.
    if (!l) {
        setChecked(row, OdDbFieldValue(std::move(v)));
        return;
    }
    assertWriteEnabled();
    l->storeString(m_values.write(*l), row, std::move(v));
}

// For setters that return nothing: a failure of setField becomes an exception instead of a code
// the caller might miss.
void OdDbObject::setChecked(unsigned row, const OdDbFieldValue& v) {
    OdResult res = setField(row, v);
    if (res != eOk)
        throw OdError(res);
}

// This and the typed getters below pass the row on without checking it against the table, so
// callers must give a row of this class and ask for the kind it stores. Without a layout they give
// false, zero, empty text, a default point or a null id.
bool OdDbObject::fieldBool(unsigned row) const {
    const OdDbFieldLayout* l = layout();
    return l && l->getBool(m_values.read(*l), row);
}

std::int64_t OdDbObject::fieldInt(unsigned row) const {
    const OdDbFieldLayout* l = layout();
    return l ? l->getInt(m_values.read(*l), row) : 0;
}

double OdDbObject::fieldDouble(unsigned row) const {
    const OdDbFieldLayout* l = layout();
    return l ? l->getDouble(m_values.read(*l), row) : 0.0;
}

const OdString& OdDbObject::fieldString(unsigned row) const {
    if (const OdDbFieldLayout* l = layout())
        return l->getString(m_values.read(*l), row);
    // Static because the function returns a reference, which has to outlive the call.
    static const OdString kEmpty;
    return kEmpty;
}

OdGePoint3d OdDbObject::fieldPoint(unsigned row) const {
    const OdDbFieldLayout* l = layout();
    return l ? l->getPoint(m_values.read(*l), row) : OdGePoint3d();
}

OdGeVector3d OdDbObject::fieldVector(unsigned row) const {
    OdGePoint3d p = fieldPoint(row);
    return OdGeVector3d(p.x, p.y, p.z);
}

OdDbObjectId OdDbObject::fieldId(unsigned row) const {
    const OdDbFieldLayout* l = layout();
    return l ? l->getId(m_values.read(*l), row) : OdDbObjectId();
}

// Copying.

void OdDbObject::copyFrom(const OdRxObject* source) {
    // The classes must be the same: a source of a derived class is refused too, since its rows are
    // laid out by another table. A null source fails the cast and throws the same error.
    auto* src = dynamic_cast<const OdDbObject*>(source);
    if (!src || src->isA() != isA())
        throw OdError_NotThatKindOfClass();
    assertWriteEnabled();
    m_values.assign(src->m_values);
    // Transient reactors stay with the object; the rest is the source's.
    std::vector<OdDbObjectReactor*> reactors;
    // The list is moved out before the reset below, which would otherwise free it along with the
    // rest of the extras.
    if (m_extras)
        reactors = std::move(m_extras->reactors);
    m_extras.reset();
    if (src->m_extras || !reactors.empty()) {
        Extras& mine = extras();
        mine.reactors = std::move(reactors);
        if (src->m_extras) {
            // Each chain is copied item by item, so later edits of one object's extended data do
            // not show in the other. The dictionary id is taken over as it is, not cloned;
            // deepClone clears it on its copy for that reason.
            for (const auto& chain : src->m_extras->xdata)
                mine.xdata.push_back(odResBufCopyChain(chain.get()));
            mine.extDictId = src->m_extras->extDictId;
            mine.persistentReactors = src->m_extras->persistentReactors;
        }
        dropEmptyExtras();
    }
}

void OdDbObject::translateIds(const OdDbIdMapping& idMap) {
    // An object that still reads the layout's default block has no ids of its own to map, so no
    // writable block is asked for.
    if (const OdDbFieldLayout* l = layout(); l && m_values.read(*l) != l->defaults()) {
        std::byte* block = m_values.write(*l);
        for (unsigned row = 0; row < l->numRows(); ++row) {
            // idSlot gives null for rows that hold no id, which leaves them out of the mapping.
            if (OdDbObjectId* id = l->idSlot(block, row))
                idMap.translate(*id);
        }
    }
    if (!m_extras)
        return;
    for (auto& id : m_extras->persistentReactors) {
        idMap.translate(id);
    }
    for (auto& chain : m_extras->xdata) {
        for (OdResBuf* p = chain.get(); p; p = p->next().get()) {
            if (p->restype() == OdResBuf::kDxfXdHandle) {
                OdDbObjectId mapped = idMap.lookup(p->getObjectId());
                // A handle whose object was not part of the cloning has no entry in the map and
                // keeps its old value.
                if (!mapped.isNull())
                    p->setObjectId(mapped);
            }
        }
    }
}

// Sorts references by DWG handle code: 3 is a hard owner, 5 a hard pointer. A symbol reference
// counts as a pointer even with another code, since the object cannot do without its layer or
// style, while plain ids with soft codes are left out. Ids held inside custom rows are not seen
// here.
void OdDbObject::getHardReferences(OdDbObjectIdArray& owned, OdDbObjectIdArray& pointers) const {
    const OdDbFieldTable* t = fieldTable();
    for (unsigned i = 0; t && i < t->size(); ++i) {
        const OdDbFieldDef& def = (*t)[i];
        if (def.type != OdDbField::kObjectId && def.type != OdDbField::kSymbolRef)
            continue;
        OdDbObjectId id = fieldId(i);
        if (id.isNull())
            continue;
        if (def.handleCode == 3)
            owned.push_back(id);
        else if (def.handleCode == 5 || def.type == OdDbField::kSymbolRef)
            pointers.push_back(id);
    }
    if (OdDbObjectId dict = extensionDictionary(); !dict.isNull())
        owned.push_back(dict);
}

OdResult OdDbObject::audit(OdDbAuditInfo* info) {
    if (!info)
        return eOk;
    // An owner that does not exist any more: the object is orphaned.
    if (!m_ownerId.isNull() && !m_ownerId.isValid()) {
        // Counted and printed even when nothing is to be fixed. The message takes the handle from
        // the old id, so it must be made before the id is cleared. A null owner is not an error,
        // so a second audit after the fix finds nothing.
        info->errorsFound(1);
        info->printError(this, L"Owner " + m_ownerId.getHandle().ascii(), L"existing owner", L"none");
        if (info->fixErrors()) {
            m_ownerId = OdDbObjectId();
            info->errorsFixed(1);
        }
    }
    return eOk;
}

// DXF.

bool OdDbObject::dxfInCommonGroup(OdDbDxfFiler* filer, int code, OdResult& res) {
    // True means the group has been consumed; false tells dxfIn to offer it to the class itself.
    res = eOk;
    switch (code) {
        case 5:
        // Dimension style records give their handle in 105, as 5 means something else there.
        case 105:
            setPendingHandle(filer->rdHandle());
            return true;
        // The owner. The 330 groups inside {ACAD_REACTORS do not come here: the loop below
        // consumes them.
        case 330:
            m_ownerId = filer->rdObjectId();
            return true;
        case 102: {
            // Read into the thread's own string: no string made for each object's few 102 groups.
            thread_local OdString t_group;
            OdString& group = t_group;
            // Clears the text, it is not a test: the string still holds what the last 102 group on
            // this thread left in it.
            group.empty();
            filer->rdStringAppend(group.str());
            if (group == L"{ACAD_REACTORS") {
                // The loop stops one item too far, normally on the 102 that closes the group. Its
                // text is read to make sure it is "}"; anything else is pushed back, so that dxfIn
                // meets it as a group of its own.
                while (filer->nextItem() == 330)
                    extras().persistentReactors.push_back(filer->rdObjectId());
                if (filer->rdString() != L"}")
                    filer->pushBackItem();
            } else if (group == L"{ACAD_XDICTIONARY") {
                // As above; should there be several 360 groups, the last one is kept.
                while (filer->nextItem() == 360)
                    setExtensionDictionary(filer->rdObjectId());
                if (filer->rdString() != L"}")
                    filer->pushBackItem();
            } else if (group.getLength() > 1 && group.getAt(0) == L'{') {
                // An application's group we do not model: skip to its end.
                for (int c = filer->nextItem(); c > 0; c = filer->nextItem()) {
                    // The next 102 ends the skip whatever its text, and the values passed over are
                    // not read.
                    if (c == 102)
                        break;
                }
            }
            return true;
        }
        case 1001: {
            // Starts one chain per application. A following 1001 ends the loop and, pushed back,
            // comes round through dxfIn to start the next chain.
            OdResBufPtr head = OdResBuf::newRb(1001, filer->rdString());
            OdResBuf* tail = head.get();
            for (int c = filer->nextItem(); c >= 1000 && c <= 1071 && c != 1001; c = filer->nextItem()) {
                OdResBufPtr item = OdResBuf::newRb(c);
                switch (OdDxfCode::_getType(c)) {
                    case OdDxfCode::Point: {
                        item->setPoint3d(filer->rdPoint3d(c));
                        break;
                    }
                    case OdDxfCode::Double:
                        item->setDouble(filer->rdDouble());
                        break;
                    case OdDxfCode::Integer16:
                    case OdDxfCode::Integer32:
                        // 16-bit and 32-bit groups are both held as 64-bit values; the item's code
                        // remembers which it was, and dxfOutXData picks the width by it.
                        item->setValue(std::int64_t(filer->rdInt32()));
                        break;
                    case OdDxfCode::BinaryChunk:
                        item->setValue(filer->rdBinaryChunk());
                        break;
                    case OdDxfCode::Handle: {
                        OdDbHandle h = filer->rdHandle();
                        OdDbDatabase* db = filer->database();
                        // The handle may name an object further on in the file, so an id is asked
                        // for even if nothing has that handle yet. Without a database, or for a
                        // null handle, the bare handle is kept.
                        if (db && !h.isNull())
                            item->setObjectId(db->getOdDbObjectId(h, true));
                        else
                            item->setHandle(h);
                        break;
                    }
                    default:
                        item->setString(filer->rdString());
                        break;
                }
                tail = odResBufLink(tail, std::move(item));
            }
            // The item that ended the loop is not part of this chain and has to be seen again by
            // dxfIn.
            filer->pushBackItem();
            // Added as read: unlike setXData, this does not look the name up or merge chains, and
            // a name without values keeps its chain.
            extras().xdata.push_back(std::move(head));
            return true;
        }
        default:
            return false;
    }
}

namespace {

// The strings the subclass markers of the objects being read on a thread are read into, one for each
// object read inside another's reading: kept from one object to the next, so that no object makes one.
class CSubclassName {
public:
    CSubclassName() : m_name(Take()) {}
    ~CSubclassName() { --t_depth; }
    // A copy would lower t_depth a second time when destroyed and hand a string still in use to
    // the next object.
    CSubclassName(const CSubclassName&) = delete;
    CSubclassName& operator=(const CSubclassName&) = delete;
    OdString& name() { return m_name; }

private:
    static OdString& Take() {
        // Grows just when reading is nested deeper than before on this thread. An object takes
        // string 0 and one read inside it takes string 1; afterwards the depth is back at 0 and
        // both strings stay for reuse. This relies on holders being destroyed in the reverse order
        // of their making, as locals are.
        if (t_depth == t_names.size())
            t_names.emplace_back();
        OdString& name = t_names[t_depth++];
        name.empty();
        return name;
    }
    static thread_local std::deque<OdString> t_names;  // a deque: taking a deeper one moves none
    static thread_local std::size_t t_depth;
    OdString& m_name;
};
thread_local std::deque<OdString> CSubclassName::t_names;
thread_local std::size_t CSubclassName::t_depth = 0;

}  // namespace

// Reads one object's groups up to the next group 0. Each group is offered first to the common
// groups, then to the class through dxfInGroup, and last to dxfInUnknownGroup. An error leaves at
// once, without dxfInEnd.
OdResult OdDbObject::dxfIn(OdDbDxfFiler* filer) {
    CSubclassName held;
    OdString& subclass = held.name();
    for (;;) {
        int code = filer->nextItem();
        if (code <= 0) {
            // A 0 begins the next object and belongs to the caller, so it goes back; a code below
            // 0 ends the loop with nothing to return.
            if (code == 0)
                filer->pushBackItem();
            break;
        }
        OdResult res = eOk;
        // After the first subclass marker a 330 is data of the class (a layout's block, say). The
        // codes are checked here first: most groups are the class's own.
        if (isCommonDxfGroup(code, !subclass.isEmpty()) && dxfInCommonGroup(filer, code, res)) {
            if (res != eOk)
                return res;
            continue;
        }
        // The marker is read here and then still passed to dxfInGroup, so a class can act on
        // entering a subclass. The base answers eNotApplicable to it, which is why 100 is kept
        // from dxfInUnknownGroup below.
        if (code == 100) {
            subclass.empty();
            filer->rdStringAppend(subclass.str());
        }
        res = dxfInGroup(filer, code, subclass);
        if (res == eNotApplicable && code != 100)
            res = dxfInUnknownGroup(filer, code);
        if (res != eOk && res != eNotApplicable)
            return res;
    }
    return dxfInEnd(filer);
}

OdResult OdDbObject::dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) {
    const OdDbFieldTable* t = fieldTable();
    if (!t || code == 100)
        return eNotApplicable;
    // The subclass takes part in the search because one code can mean different things under
    // different markers.
    int row = t->findDxf(code, subclass);
    if (row < 0)
        return eNotApplicable;
    return dxfInRow(filer, unsigned(row), code);
}

OdResult OdDbObject::dxfInUnknownGroup(OdDbDxfFiler*, int) {
    // Ignores the group: its value stays unread and the next nextItem call moves past it.
    return eOk;
}

// Reads a group in the way the row's type asks for and stores it with put, so loading records no
// undo and does not mark the object modified.
OdResult OdDbObject::dxfInRow(OdDbDxfFiler* filer, unsigned row, int code) {
    using namespace OdDbField;
    const OdDbFieldDef& def = fieldDef(row);
    switch (def.type) {
        case kBool:
            put(row, OdDbFieldValue(filer->rdInt32() != 0));
            break;
        case kInt8:
        case kInt16:
        case kInt32:
        case kInt64:
            put(row, OdDbFieldValue(filer->rdInt64()));
            break;
        case kDouble:
            put(row, OdDbFieldValue(filer->rdDouble()));
            break;
        case kAngle:
            put(row, OdDbFieldValue(filer->rdAngle()));
            break;
        case kString:
            put(row, OdDbFieldValue(filer->rdString()));
            break;
        case kPoint2d:
        case kPoint3d:
        case kVector3d: {
            // A whole 3-D point replaces the value; only a lone y or z, or a 2-D point's x and y, keep
            // the rest of what was there.
            if (code == def.dxf && def.type != kPoint2d) {
                put(row, OdDbFieldValue(filer->rdPoint3d(code)));
                break;
            }
            // Starts from the stored point and changes the part the code names: for a row with DXF
            // code 10, 20 is y and 30 is z. With (1, 2, 3) stored, a lone 20 of value 7 gives (1,
            // 7, 3).
            OdGePoint3d p = fieldPoint(row);
            if (code == def.dxf) {
                OdGePoint3d read = filer->rdPoint3d(code);
                p.x = read.x;
                p.y = read.y;
            } else if (code == def.dxf + 10) {
                p.y = filer->rdDouble();
            } else {
                p.z = filer->rdDouble();
            }
            put(row, OdDbFieldValue(p));
            break;
        }
        case kObjectId:
            put(row, OdDbFieldValue(filer->rdObjectId()));
            break;
        case kSymbolRef: {
            OdString name;
            // The file names the record; the row keeps the id found for that name in the table
            // given by def.table.
            put(row, OdDbFieldValue(filer->rdSymbolId(def.table, name)));
            break;
        }
        case kCustom:
            return def.io && def.io->dxfIn ? def.io->dxfIn(this, filer) : eOk;
    }
    return eOk;
}

// Up to R12 the handle is the whole header. Later releases add the reactors and the extension
// dictionary in their braces, then the owner; the braces let the reader tell a reactor's 330 from
// the owner's.
void OdDbObject::dxfOutObjectHeader(OdDbDxfFiler* filer, int handleCode) const {
    bool r12 = filer->dwgVersion() <= OdDb::vAC09;
    filer->wrHandle(handleCode, getDbHandle());
    if (r12)
        return;
    if (!getPersistentReactors().isEmpty()) {
        filer->wrString(102, L"{ACAD_REACTORS");
        for (const auto& id : getPersistentReactors())
            filer->wrObjectId(330, id);
        filer->wrString(102, L"}");
    }
    if (OdDbObjectId dict = extensionDictionary(); !dict.isNull() && !dict.isErased()) {
        filer->wrString(102, L"{ACAD_XDICTIONARY");
        filer->wrObjectId(360, dict);
        filer->wrString(102, L"}");
    }
    filer->wrObjectId(330, m_ownerId);
}

// The tests come in a set order: custom rows are handled before the test for a missing code, as
// their io writes its own groups and the row need not have one. kNotInR12 and kDxfSkipDefault
// therefore do not act on custom rows.
void OdDbObject::dxfOutRow(OdDbDxfFiler* filer, unsigned row) const {
    using namespace OdDbField;
    const OdDbFieldDef& def = fieldDef(row);
    if (def.flags & kDxfReadOnly)
        return;
    if (def.type == kCustom) {
        if (def.io && def.io->dxfOut)
            def.io->dxfOut(this, filer);
        return;
    }
    if (def.dxf < 0)
        return;
    if ((def.flags & kNotInR12) && filer->dwgVersion() <= OdDb::vAC09)
        return;
    // A value equal to the default is left out; a reader that starts from the same defaults ends
    // up with it anyway.
    if ((def.flags & kDxfSkipDefault) && getField(row) == def.defaultValue())
        return;
    switch (def.type) {
        case kBool:
            // DXF keeps 290 to 299 for booleans; under any other code, such as 70, a flag goes out
            // as a 16-bit 0 or 1.
            if (def.dxf >= 290 && def.dxf < 300)
                filer->wrBool(def.dxf, fieldBool(row));
            else
                filer->wrInt16(def.dxf, std::int16_t(fieldBool(row)));
            break;
        case kInt8:
            filer->wrInt8(def.dxf, std::int8_t(fieldInt(row)));
            break;
        case kInt16:
            filer->wrInt16(def.dxf, std::int16_t(fieldInt(row)));
            break;
        case kInt32:
            filer->wrInt32(def.dxf, std::int32_t(fieldInt(row)));
            break;
        case kInt64:
            filer->wrInt64(def.dxf, fieldInt(row));
            break;
        case kDouble:
            filer->wrDouble(def.dxf, fieldDouble(row));
            break;
        case kAngle:
            filer->wrDouble(def.dxf, fieldDouble(row) * kRadToDeg);
            break;
        case kString:
            filer->wrString(def.dxf, fieldString(row));
            break;
        case kPoint2d:
            filer->wrPoint2d(def.dxf, fieldPoint(row).convert2d());
            break;
        case kPoint3d:
            filer->wrPoint3d(def.dxf, fieldPoint(row));
            break;
        case kVector3d:
            filer->wrVector3d(def.dxf, fieldVector(row));
            break;
        // A missing reference is left out: a null handle or an empty name only confuses readers.
        case kObjectId:
            if (!fieldId(row).isNull())
                filer->wrObjectId(def.dxf, fieldId(row));
            break;
        case kSymbolRef: {
            OdDbObjectId id = fieldId(row);
            if (id.isNull())
                break;
            // An object not yet in a database borrows the filer's to turn the id into a name; with
            // neither, the name is empty.
            OdDbDatabase* db = database() ? database() : filer->database();
            filer->wrString(def.dxf, db ? db->symbolName(id) : OdString());
            break;
        }
        case kCustom:
            break;
    }
}

// Writes the rows from `from` up to but not including `to`, with a marker wherever the subclass
// changes. `currentSubclass` is the one the caller has already written: given A and rows of A, A,
// B, a single marker, B, goes out before the third. Rows without a subclass stay under the current
// one, and R12 gets no markers.
void OdDbObject::dxfOutRows(OdDbDxfFiler* filer, unsigned from, const OdString& currentSubclass,
                            unsigned to) const {
    const OdDbFieldTable* t = fieldTable();
    if (!t)
        return;
    bool r12 = filer->dwgVersion() <= OdDb::vAC09;
    OdString current = currentSubclass;
    for (unsigned i = from; i < t->size() && i < to; ++i) {
        const OdDbFieldDef& def = (*t)[i];
        if (def.subclass && !r12 && current != OdString(def.subclass)) {
            current = OdString(def.subclass);
            filer->wrSubclassMarker(current);
        }
        dxfOutRow(filer, i);
    }
}

void OdDbObject::dxfOutFields(OdDbDxfFiler* filer) const {
    dxfOutObjectHeader(filer);
    dxfOutRows(filer);
}

void OdDbObject::dxfOut(OdDbDxfFiler* filer) const {
    dxfOutFields(filer);
    // Extended data closes a DXF record, so it has to follow the fields.
    dxfOutXData(filer);
}

void OdDbObject::dxfOutXData(OdDbDxfFiler* filer) const {
    for (const auto& chain : xDataChains()) {
        for (const OdResBuf* p = chain.get(); p; p = p->next().get()) {
            int c = p->restype();
            // The counterpart of reading in dxfInCommonGroup. The application name that heads the
            // chain goes out as an item like the rest, which keeps each chain's values behind
            // their own name.
            switch (OdDxfCode::_getType(c)) {
                case OdDxfCode::Point:
                    filer->wrPoint3d(c, p->getPoint3d());
                    break;
                case OdDxfCode::Double:
                    filer->wrDouble(c, p->getDouble());
                    break;
                case OdDxfCode::Integer16:
                    filer->wrInt16(c, p->getInt16());
                    break;
                case OdDxfCode::Integer32:
                    filer->wrInt32(c, p->getInt32());
                    break;
                case OdDxfCode::BinaryChunk:
                    filer->wrBinaryChunk(c, p->getBinaryChunk());
                    break;
                case OdDxfCode::Handle:
                    filer->wrHandle(c, p->getHandle());
                    break;
                default:
                    filer->wrString(c, p->getString());
                    break;
            }
        }
    }
}

// DWG.

OdResult OdDbObject::dwgInRow(OdDbDwgFiler* filer, unsigned row) {
    using namespace OdDbField;
    // The row's letters name the DWG bit code to read, apart from the row's type; the value is
    // widened first and then coerced, so a flag stored as BS can fill a kBool row.
    const OdDbFieldDef& def = fieldDef(row);
    if (def.type == kCustom)
        return def.io && def.io->dwgIn ? def.io->dwgIn(this, filer) : eOk;
    std::string_view code = def.dwg;
    OdDbFieldValue value;
    if (code == "B")
        value = filer->rdB();
    else if (code == "BB")
        value = std::int64_t(filer->rdBB());
    else if (code == "RC")
        value = std::int64_t(filer->rdRC());
    else if (code == "RS")
        value = std::int64_t(filer->rdRS());
    else if (code == "RL")
        value = std::int64_t(filer->rdRL());
    else if (code == "BS")
        value = std::int64_t(filer->rdBS());
    else if (code == "BL")
        value = std::int64_t(filer->rdBL());
    else if (code == "BLL")
        value = filer->rdBLL();
    else if (code == "MS")
        value = std::int64_t(filer->rdMS());
    else if (code == "BD")
        value = filer->rdBD();
    else if (code == "RD")
        value = filer->rdRD();
    else if (code == "BT")
        value = filer->rdBT();
    else if (code == "3BD")
        value = filer->rd3BD();
    else if (code == "3RD")
        value = filer->rd3RD();
    else if (code == "2RD") {
        OdGePoint2d p = filer->rd2RD();
        value = OdGePoint3d(p.x, p.y, 0.0);
    } else if (code == "2BD") {
        OdGePoint2d p = filer->rd2BD();
        value = OdGePoint3d(p.x, p.y, 0.0);
    } else if (code == "BE") {
        OdGeVector3d n = filer->rdBE();
        value = OdGePoint3d(n.x, n.y, n.z);
    } else if (code == "T" || code == "TU")
        value = filer->rdT();
    else if (code == "TV")
        value = filer->rdTV();
    else if (code == "H")
        value = filer->rdH();
    else if (code == "CMC") {
        // Colour rows keep the index; true colours are read as their nearest index.
        OdCmColor c;
        filer->rdCMC(c);
        value = std::int64_t(c.colorIndex());
    } else
        return eNotImplementedYet;
    // Tested once after whichever read took place, so a value from a stream that ran out is not
    // stored.
    if (filer->isError())
        return eDwgObjectImproperlyRead;
    // A 2-D point row keeps the elevation it may have had from another row.
    OdDbFieldValue coerced = coerce(def, value);
    // Reached when the code and the row's type do not fit together, such as a text code on a
    // kDouble row.
    if (std::holds_alternative<std::monostate>(coerced))
        return eDwgObjectImproperlyRead;
    put(row, coerced);
    return eOk;
}

// Has to match dwgInRow code for code: DWG fields carry no tags, so a row written in another width
// than it is read would shift everything after it in the record.
void OdDbObject::dwgOutRow(OdDbDwgFiler* filer, unsigned row) const {
    using namespace OdDbField;
    const OdDbFieldDef& def = fieldDef(row);
    if (def.type == kCustom) {
        if (def.io && def.io->dwgOut)
            def.io->dwgOut(this, filer);
        return;
    }
    std::string_view code = def.dwg;
    if (code == "B")
        filer->wrB(fieldBool(row));
    else if (code == "BB")
        filer->wrBB(int(fieldInt(row)));
    else if (code == "RC")
        filer->wrRC(std::uint8_t(fieldInt(row)));
    else if (code == "RS")
        filer->wrRS(std::int16_t(fieldInt(row)));
    else if (code == "RL")
        filer->wrRL(std::int32_t(fieldInt(row)));
    else if (code == "BS")
        filer->wrBS(std::int16_t(fieldInt(row)));
    else if (code == "BL")
        filer->wrBL(std::int32_t(fieldInt(row)));
    else if (code == "BLL")
        filer->wrBLL(fieldInt(row));
    else if (code == "MS")
        filer->wrMS(std::int32_t(fieldInt(row)));
    else if (code == "BD")
        filer->wrBD(fieldDouble(row));
    else if (code == "RD")
        filer->wrRD(fieldDouble(row));
    else if (code == "BT")
        filer->wrBT(fieldDouble(row));
    else if (code == "3BD")
        filer->wr3BD(fieldPoint(row));
    else if (code == "3RD")
        filer->wr3RD(fieldPoint(row));
    else if (code == "2RD")
        filer->wr2RD(fieldPoint(row).convert2d());
    else if (code == "2BD")
        filer->wr2BD(fieldPoint(row).convert2d());
    else if (code == "BE")
        filer->wrBE(fieldVector(row));
    else if (code == "T" || code == "TU")
        filer->wrT(fieldString(row));
    else if (code == "TV")
        filer->wrTV(fieldString(row));
    else if (code == "H")
        filer->wrH(def.handleCode, fieldId(row));
    else if (code == "CMC")
        filer->wrCMC(OdCmColor::fromACI(std::int16_t(fieldInt(row))));
}

OdResult OdDbObject::dwgInFields(OdDbDwgFiler* filer) {
    const OdDbFieldTable* t = fieldTable();
    OdDb::DwgVersion ver = filer->dwgVersion();
    for (unsigned i = 0; t && i < t->size(); ++i) {
        // Takes the rows present in this release, in table order. The second half lets in custom
        // rows that inDwg turns down, if they have a reader and the version lies within dwgFrom to
        // dwgTo, both ends included.
        if (!(*t)[i].inDwg(ver) && !((*t)[i].type == OdDbField::kCustom && (*t)[i].io && (*t)[i].io->dwgIn &&
                                     ver >= (*t)[i].dwgFrom && ver <= (*t)[i].dwgTo))
            continue;
        OdResult res = dwgInRow(filer, i);
        // Stops at the first failure, since the position in the stream can no longer be relied on
        // for the rows after it.
        if (res != eOk)
            return res;
    }
    return eOk;
}

void OdDbObject::dwgOutFields(OdDbDwgFiler* filer) const {
    const OdDbFieldTable* t = fieldTable();
    OdDb::DwgVersion ver = filer->dwgVersion();
    for (unsigned i = 0; t && i < t->size(); ++i) {
        const OdDbFieldDef& def = (*t)[i];
        // The same choice as in dwgInFields, with the writer in place of the reader; the two must
        // stay in step or the fields read back would not line up.
        bool custom = def.type == OdDbField::kCustom && def.io && def.io->dwgOut && ver >= def.dwgFrom &&
                      ver <= def.dwgTo;
        if (def.inDwg(ver) || custom)
            dwgOutRow(filer, i);
    }
}

// Cloning.

OdDbObjectPtr OdDbObject::deepClone(OdDbIdMapping& idMap, OdDbObject* owner, bool isPrimary) const {
    // Works on a snapshot, strips what ties it to the source, adds it to the target database and
    // then clones the extension dictionary under it. Ids in the copy's fields still name the
    // source's objects here; mapping them is the separate job of translateIds.
    OdDbObjectPtr copy = odDbSnapshot(this);
    // The owner's database comes first, then the one the map names, then the source's own, so a
    // clone with neither owner nor target stays in the same drawing.
    OdDbDatabase* dest = owner && owner->database() ? owner->database() : idMap.destDb();
    if (!dest)
        dest = database();
    // Extension dictionaries are deep-cloned with their object.
    OdDbObjectId extDict = extensionDictionary();
    // The snapshot still names the source's dictionary; left in place, two objects would share it,
    // and an object whose dictionary is erased would pass that dead id on to its copy.
    copy->setExtensionDictionary(OdDbObjectId());
    if (copy->m_extras) {
        copy->m_extras->persistentReactors.clear();
        copy->dropEmptyExtras();
    }
    OdDbObjectId newId = dest->addOdDbObject(copy, owner ? owner->objectId() : OdDbObjectId());
    // Entered before the dictionary is cloned, so the map already knows this object when its
    // dictionary and the entries under it are copied. The last flag tells whether an owner was
    // given.
    idMap.assign(OdDbIdPair(objectId(), newId, true, isPrimary, owner != nullptr));
    if (!extDict.isNull() && extDict.isValid() && !extDict.isErased()) {
        OdDbObjectPtr dict = extDict.openObject();
        // The copy must be in the database by now: as owner it gives the nested call both the
        // target database and the owner id. The dictionary is not primary, as it comes along with
        // its object.
        OdDbObjectPtr dictCopy = dict->deepClone(idMap, copy.get(), false);
        copy->setExtensionDictionary(dictCopy->objectId());
    }
    return copy;
}

OdDbObjectPtr OdDbObject::wblockClone(OdDbIdMapping& idMap, OdDbObject* owner, bool isPrimary) const {
    // The base makes no difference between the two kinds of cloning; the target database comes
    // from the owner or the map, as in deepClone.
    return deepClone(idMap, owner, isPrimary);
}

#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kit/db/Db.h"
#include "kit/db/DbField.h"
#include "kit/db/DbFieldStore.h"
#include "kit/db/DbObjectId.h"
#include "kit/db/ResBuf.h"
#include "kit/runtime/RxObject.h"

class OdDbDatabase;
class OdDbDwgFiler;
class OdDbDxfFiler;
class OdDbObjectReactor;
class OdDbIdMapping;
class OdDbAuditInfo;
class OdDbObject;
struct OdDbEntityRare;
using OdDbObjectPtr = OdSmartPtr<OdDbObject>;

// Declares the field table of a class that has rows of its own.
#define ODDB_DECLARE_FIELDS()                           \
public:                                                 \
    static const OdDbFieldTable& fields();              \
    const OdDbFieldTable* fieldTable() const override { \
        return &fields();                               \
    }

// Base of everything stored in a drawing. An object in a database is held by the database and named by
// its id; callers open it (id.openObject) and their smart pointer is the open object: when the last one
// goes, the object is closed, and a write session ends with the "modified" notifications.
//
// Data lives in two places: the rows of the class's field table (generic access below; typed
// accessors of each class read the same values) and, for data that is not one flat row, members of the
// class handled by its custom rows.
class OdDbObject : public OdRxObject {
    ODRX_DECLARE_MEMBERS(OdDbObject);

    // A drawing's objects come in their millions: readers cut them from the database's pool.
    static constexpr bool kPoolable = true;

    OdDbObject();
    ~OdDbObject() override;
    void release() override;

    // Identity.
    OdDbObjectId objectId() const { return m_inDatabase ? OdDbObjectId(m_stub) : OdDbObjectId(); }
    OdDbHandle getDbHandle() const {
        return m_inDatabase ? objectId().getHandle() : OdDbHandle(m_pendingHandle);
    }
    OdDbDatabase* database() const;
    OdDbObjectId ownerId() const { return m_ownerId; }
    void setOwnerId(const OdDbObjectId& owner);
    bool isDBRO() const { return m_inDatabase; }
    // The handle a reader found for the object before it is added (DXF group 5).
    void setPendingHandle(OdDbHandle h) {
        if (!m_inDatabase)
            m_pendingHandle = h.value();
    }

    // Open state.
    OdDb::OpenMode openMode() const { return OdDb::OpenMode(m_openMode); }
    bool isReadEnabled() const { return true; }
    bool isWriteEnabled() const { return m_openMode == OdDb::kForWrite || !m_inDatabase; }
    bool isModified() const { return m_modified; }
    void assertReadEnabled() const {}
    // Raises eNotOpenForWrite when the object is in a database and open for read; the first call of a
    // write session records the object's state for undo.
    void assertWriteEnabled(bool autoUndo = true, bool recordModified = true);
    void upgradeOpen();
    void downgradeOpen();
    // Ends a write session at once (its notifications), as the last release would.
    void close();

    // Erasing. erase(false) unerases. Erasing an erased object gives eWasErased, unerasing a live one
    // eWasNotErased.
    OdResult erase(bool erasing = true);
    bool isErased() const { return m_erased; }

    // Extended data: the chain of one application (regapp item first) or, with an empty name, of all.
    OdResBufPtr xData(const OdString& regappName = OdString()) const;
    // Replaces the chains of the applications that rb names (an application item with nothing after it
    // removes that application's data). An application that is not registered in the database gives
    // eRegappIdNotFound, a chain that does not start with an application item eInvalidInput; nothing
    // changes then.
    OdResult setXData(const OdResBuf* rb);
    const std::vector<OdResBufPtr>& xDataChains() const { return m_extras ? m_extras->xdata : kNoExtras.xdata; }

    // Extension dictionary (created on demand, owned by the object).
    OdDbObjectId extensionDictionary() const { return m_extras ? m_extras->extDictId : OdDbObjectId(); }
    void setExtensionDictionary(const OdDbObjectId& id);
    bool createExtensionDictionary();
    OdResult releaseExtensionDictionary();

    // Reactors: transient ones by pointer, persistent ones (objects of the drawing) by id.
    void addReactor(OdDbObjectReactor* reactor);
    void removeReactor(OdDbObjectReactor* reactor);
    void addPersistentReactor(const OdDbObjectId& id);
    void removePersistentReactor(const OdDbObjectId& id);
    const OdDbObjectIdArray& getPersistentReactors() const {
        return m_extras ? m_extras->persistentReactors : kNoExtras.persistentReactors;
    }
    bool hasPersistentReactor(const OdDbObjectId& id) const { return getPersistentReactors().contains(id); }

    // Generic field access by table row.
    virtual const OdDbFieldTable* fieldTable() const { return nullptr; }
    unsigned numFields() const;
    const OdDbFieldDef& fieldDef(unsigned row) const;
    int findField(std::string_view name) const;
    OdDbFieldValue getField(unsigned row) const;
    // Converts between number kinds (an integer for a double row and the reverse); a value of another
    // kind gives eInvalidInput.
    OdResult setField(unsigned row, const OdDbFieldValue& value);

    // Filing. dxfIn reads the whole object after its group 0 (handle, owner, reactors, extension
    // dictionary, subclass markers, the class's groups, extended data) up to the next group 0, handing
    // each class group to dxfInGroup; dxfOut writes the same, dxfOutFields being everything but the
    // extended data. The DWG forms file only the class's own rows after the common data that the DWG
    // layer handles.
    OdResult dxfIn(OdDbDxfFiler* filer);
    void dxfOut(OdDbDxfFiler* filer) const;
    // The extended data alone, for writers that add groups of their own after the object's fields:
    // extended data always ends a record.
    void dxfOutXData(OdDbDxfFiler* filer) const;
    // One group of the class's data under the current subclass marker; eNotApplicable when the class
    // does not know the code (the default looks the code up in the field table).
    virtual OdResult dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass);
    virtual void dxfOutFields(OdDbDxfFiler* filer) const;
    virtual OdResult dwgInFields(OdDbDwgFiler* filer);
    virtual void dwgOutFields(OdDbDwgFiler* filer) const;
    // Whether dxfIn takes a group itself (handle, 102 groups, extended data, and the owner before the
    // first subclass marker) rather than handing it to dxfInGroup.
    static bool isCommonDxfGroup(int code, bool afterMarker) {
        return code == 5 || code == 105 || code == 102 || code == 1001 || (code == 330 && !afterMarker);
    }
    // DXF group of a code the class does not know; the default ignores it, proxies keep it.
    virtual OdResult dxfInUnknownGroup(OdDbDxfFiler* filer, int code);
    // Called after dxfIn has read the object's last group.
    virtual OdResult dxfInEnd(OdDbDxfFiler* filer) {
        (void)filer;
        return eOk;
    }
    // Called by readers when all objects of a file are read (resolving names and counts). A class that
    // does something here says so in composesForLoad, so that readers pass over the others.
    virtual void composeForLoad(OdDb::SaveType, OdDb::DwgVersion) {}
    virtual bool composesForLoad() const { return false; }

    // Copies the data of another object of the same class (not its identity or ownership).
    void copyFrom(const OdRxObject* source) override;

    // Cloning with id translation. deepClone copies owned objects too; wblockClone also the objects it
    // points to hard, across databases.
    virtual OdDbObjectPtr deepClone(OdDbIdMapping& idMap, OdDbObject* owner, bool isPrimary = true) const;
    virtual OdDbObjectPtr wblockClone(OdDbIdMapping& idMap, OdDbObject* owner, bool isPrimary = true) const;
    // Rewrites ids of the object's rows and members through the map (after cloning).
    virtual void translateIds(const OdDbIdMapping& idMap);
    // Ids the object refers to hard (owned or hard pointer), for wblock and purge.
    virtual void getHardReferences(OdDbObjectIdArray& owned, OdDbObjectIdArray& pointers) const;

    virtual OdResult audit(OdDbAuditInfo* info);

    // Events raised by the database machinery.
    virtual void subErase(bool erasing) { (void)erasing; }
    virtual void subClose() {}

    // Typed field helpers for classes and readers.
    bool fieldBool(unsigned row) const;
    std::int64_t fieldInt(unsigned row) const;
    double fieldDouble(unsigned row) const;
    const OdString& fieldString(unsigned row) const;
    OdGePoint3d fieldPoint(unsigned row) const;
    OdGeVector3d fieldVector(unsigned row) const;
    OdDbObjectId fieldId(unsigned row) const;
    void setFieldBool(unsigned row, bool v) { setChecked(row, OdDbFieldValue(v)); }
    void setFieldInt(unsigned row, std::int64_t v) { setChecked(row, OdDbFieldValue(v)); }
    void setFieldDouble(unsigned row, double v) { setChecked(row, OdDbFieldValue(v)); }
    void setFieldString(unsigned row, const OdString& v) { setFieldString(row, OdString(v)); }
    void setFieldString(unsigned row, OdString&& v);
    void setFieldPoint(unsigned row, const OdGePoint3d& v) { setChecked(row, OdDbFieldValue(v)); }
    void setFieldVector(unsigned row, const OdGeVector3d& v) {
        setChecked(row, OdDbFieldValue(OdGePoint3d(v.x, v.y, v.z)));
    }
    void setFieldId(unsigned row, const OdDbObjectId& v) { setChecked(row, OdDbFieldValue(v)); }

    // Machinery of the database and the readers; not for other callers.
    const std::vector<OdDbObjectReactor*>& reactorsForNotify() const {
        return m_extras ? m_extras->reactors : kNoExtras.reactors;
    }
    void clearUndoRecorded() { m_undoRecorded = false; }
    void setErasedFlag(bool erased) { m_erased = erased; }

protected:
    // The rare properties of an entity: null while it has none, made on demand; dropEntityRare gives
    // them back once they are all empty.
    OdDbEntityRare* entityRare() const { return m_extras ? m_extras->entity.get() : nullptr; }
    OdDbEntityRare& makeEntityRare();
    void dropEntityRare();

    // Reads and writes one row (used by the generic filing and by classes that file rows in their own
    // order).
    OdResult dxfInRow(OdDbDxfFiler* filer, unsigned row, int code);
    void dxfOutRow(OdDbDxfFiler* filer, unsigned row) const;
    OdResult dwgInRow(OdDbDwgFiler* filer, unsigned row);
    void dwgOutRow(OdDbDwgFiler* filer, unsigned row) const;
    // Writes what every object writes after group 0 up to its first own subclass marker.
    void dxfOutObjectHeader(OdDbDxfFiler* filer, int handleCode = 5) const;
    // Writes the rows of the field table from row `from` on, with their subclass markers (a marker equal
    // to currentSubclass, the one written last, is not repeated).
    void dxfOutRows(OdDbDxfFiler* filer, unsigned from = 0, const OdString& currentSubclass = OdString(),
                    unsigned to = ~0u) const;
    // Handles the common groups (5, 330, 102 groups, 1001 extended data); answers whether it took code.
    bool dxfInCommonGroup(OdDbDxfFiler* filer, int code, OdResult& res);

private:
    friend class OdDbDatabase;
    friend class OdDbObjectId;
    void setChecked(unsigned row, const OdDbFieldValue& v);
    const OdDbFieldLayout* layout() const {
        const OdDbFieldTable* t = fieldTable();
        return t ? &t->layout() : nullptr;
    }
    // Stores a value of the row's kind without the write checks (readers and set).
    void put(unsigned row, const OdDbFieldValue& v);

    // What few objects have (an extension dictionary, extended data, reactors) lives in one block
    // made on first use: a drawing of a million plain entities pays a pointer each for it.
    struct Extras {
        OdDbObjectId extDictId;
        std::vector<OdResBufPtr> xdata;  // one chain per application, each starting with its 1001 item
        std::vector<OdDbObjectReactor*> reactors;
        OdDbObjectIdArray persistentReactors;
        std::unique_ptr<OdDbEntityRare> entity;  // an entity's rare properties, in the same block
    };
    static const Extras kNoExtras;
    Extras& extras();
    // Gives the block back once it holds nothing.
    void dropEmptyExtras();

    void setObjectId(const OdDbObjectId& id) {
        m_inDatabase = !id.isNull();
        if (m_inDatabase)
            m_stub = id.stub();
        else
            m_pendingHandle = 0;
    }

    // Small members first: they share the word of the reference count.
    std::int8_t m_openMode = OdDb::kNotOpen;
    bool m_erased : 1 = false;
    bool m_modified : 1 = false;
    bool m_undoRecorded : 1 = false;
    bool m_inDatabase : 1 = false;

protected:
    // The rest of that word holds what every entity has in a few bits: its line weight and two flags
    // (an entity's own members then fill whole words, and a plain line takes 80 bytes).
    bool m_entityInvisible : 1 = false;
    bool m_entityInPaperSpace : 1 = false;
    std::int16_t m_entityLineWeight = -1;  // OdDb::kLnWtByLayer

private:
    // The stub of the object in its database, or before it is added the handle a reader found for it:
    // an object is only ever one of the two.
    union {
        OdDbStub* m_stub;
        std::uint64_t m_pendingHandle = 0;
    };
    OdDbObjectId m_ownerId;
    std::unique_ptr<Extras> m_extras;
    OdDbFieldStore m_values;
};

#pragma once

#include <map>
#include <shared_mutex>

#include "kit/db/DbObject.h"

class OdDbSymbolTableRecord;
using OdDbSymbolTableRecordPtr = OdSmartPtr<OdDbSymbolTableRecord>;

// Walks the records of a symbol table in the order they were added.
class OdDbSymbolTableIterator : public OdRxObject {
    ODRX_DECLARE_MEMBERS(OdDbSymbolTableIterator);

    OdDbSymbolTableIterator() = default;
    void start(bool atBeginning = true, bool skipErased = true);
    bool done() const;
    void step(bool forward = true, bool skipErased = true);
    OdDbObjectId getRecordId() const;
    OdDbSymbolTableRecordPtr getRecord(OdDb::OpenMode mode = OdDb::kForRead, bool openErased = false) const;

private:
    friend class OdDbSymbolTable;
    void skip(bool forward, bool skipErased);
    OdDbObjectIdArray m_ids;
    long m_pos = 0;
};
using OdDbSymbolTableIteratorPtr = OdSmartPtr<OdDbSymbolTableIterator>;

// A table of named records (layers, linetypes, ...). Names compare without regard to case; erased
// records keep their name until they are replaced by a new record of the same name.
class OdDbSymbolTable : public OdDbObject {
    ODRX_DECLARE_MEMBERS(OdDbSymbolTable);

    OdDbSymbolTable() = default;

    // The record's id, or null. Erased records are found only with getErasedRecord.
    OdDbObjectId getAt(const OdString& name, bool getErasedRecord = false) const;
    OdDbObjectPtr getAt(const OdString& name, OdDb::OpenMode mode, bool getErasedRecord = false) const;
    bool has(const OdString& name) const { return !getAt(name).isNull(); }
    bool has(const OdDbObjectId& id) const;
    // Adds a record; a record of the same live name gives eDuplicateRecordName, an empty or invalid
    // name eInvalidSymbolTableName (both raised as the kit's error). The table must be in a database.
    OdDbObjectId add(OdDbSymbolTableRecord* record);
    OdDbSymbolTableIteratorPtr newIterator(bool atBeginning = true, bool skipErased = true) const;
    // Record ids in order, erased ones included.
    const OdDbObjectIdArray& recordIds() const { return m_records; }
    // Readers: takes a record that is already in the database (owned by this table).
    void addLoadedRecord(const OdDbObjectId& id);
    // Called by records when their name changes.
    void recordRenamed(const OdDbObjectId& id);
    void removeRecordId(const OdDbObjectId& id);

    OdResult dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) override;
    void dxfOutFields(OdDbDxfFiler* filer) const override;
    void copyFrom(const OdRxObject* source) override;
    void translateIds(const OdDbIdMapping& idMap) override;
    void getHardReferences(OdDbObjectIdArray& owned, OdDbObjectIdArray& pointers) const override;
    // DXF table name ("LAYER", ...) and subclass marker of the table object.
    virtual OdString tableName() const { return OdString(); }
    virtual OdString dxfSubclass() const { return OdString(); }

private:
    OdDbObjectIdArray m_records;
    // Live records by name, refreshed by the full walk whenever a lookup misses or finds a stale entry.
    // The drawing threads look names up at once, and a miss refreshes it: the lock keeps a refresh from
    // pulling the map from under a reader.
    mutable std::map<OdString, OdDbObjectId, OdStringLessNoCase> m_index;
    mutable std::shared_mutex m_indexLock;
};
using OdDbSymbolTablePtr = OdSmartPtr<OdDbSymbolTable>;

// Whether a name may name a symbol table record (no < > / \ " : ; ? * | = ` and not empty).
bool odDbIsValidSymbolName(const OdString& name, bool allowVerticalBar = true);

#define ODDB_DECLARE_SYMBOL_TABLE(ClassName, TableName, Subclass)  \
    class ClassName : public OdDbSymbolTable {                     \
        ODRX_DECLARE_MEMBERS(ClassName);                           \
        ClassName() = default;                                     \
        OdString tableName() const override { return TableName; }  \
        OdString dxfSubclass() const override { return Subclass; } \
    };                                                             \
    using ClassName##Ptr = OdSmartPtr<ClassName>;

ODDB_DECLARE_SYMBOL_TABLE(OdDbBlockTable, L"BLOCK_RECORD", L"AcDbBlockTable")
ODDB_DECLARE_SYMBOL_TABLE(OdDbLayerTable, L"LAYER", L"AcDbLayerTable")
ODDB_DECLARE_SYMBOL_TABLE(OdDbTextStyleTable, L"STYLE", L"AcDbTextStyleTable")
ODDB_DECLARE_SYMBOL_TABLE(OdDbLinetypeTable, L"LTYPE", L"AcDbLinetypeTable")
ODDB_DECLARE_SYMBOL_TABLE(OdDbViewTable, L"VIEW", L"AcDbViewTable")
ODDB_DECLARE_SYMBOL_TABLE(OdDbUCSTable, L"UCS", L"AcDbUCSTable")
ODDB_DECLARE_SYMBOL_TABLE(OdDbViewportTable, L"VPORT", L"AcDbViewportTable")
ODDB_DECLARE_SYMBOL_TABLE(OdDbRegAppTable, L"APPID", L"AcDbRegAppTable")
ODDB_DECLARE_SYMBOL_TABLE(OdDbDimStyleTable, L"DIMSTYLE", L"AcDbDimStyleTable")

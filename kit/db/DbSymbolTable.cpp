#include "kit/db/DbSymbolTable.h"

#include <mutex>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbFiler.h"
#include "kit/db/DbIdMapping.h"
#include "kit/db/DbSymbolTableRecord.h"

ODRX_CONS_DEFINE_MEMBERS(OdDbSymbolTableIterator, OdRxObject)
ODRX_NO_CONS_DEFINE_MEMBERS2(OdDbSymbolTable, OdDbObject, L"AcDbSymbolTable")
ODRX_DEFINE_MEMBERS2(OdDbBlockTable, OdDbSymbolTable, L"AcDbBlockTable", L"TABLE", L"")
ODRX_DEFINE_MEMBERS2(OdDbLayerTable, OdDbSymbolTable, L"AcDbLayerTable", L"TABLE", L"")
ODRX_DEFINE_MEMBERS2(OdDbTextStyleTable, OdDbSymbolTable, L"AcDbTextStyleTable", L"TABLE", L"")
ODRX_DEFINE_MEMBERS2(OdDbLinetypeTable, OdDbSymbolTable, L"AcDbLinetypeTable", L"TABLE", L"")
ODRX_DEFINE_MEMBERS2(OdDbViewTable, OdDbSymbolTable, L"AcDbViewTable", L"TABLE", L"")
ODRX_DEFINE_MEMBERS2(OdDbUCSTable, OdDbSymbolTable, L"AcDbUCSTable", L"TABLE", L"")
ODRX_DEFINE_MEMBERS2(OdDbViewportTable, OdDbSymbolTable, L"AcDbViewportTable", L"TABLE", L"")
ODRX_DEFINE_MEMBERS2(OdDbRegAppTable, OdDbSymbolTable, L"AcDbRegAppTable", L"TABLE", L"")
ODRX_DEFINE_MEMBERS2(OdDbDimStyleTable, OdDbSymbolTable, L"AcDbDimStyleTable", L"TABLE", L"")

bool odDbIsValidSymbolName(const OdString& name, bool allowVerticalBar) {
    if (name.isEmpty() || name.getLength() > 255)
        return false;
    for (std::size_t i = 0; i < name.str().size(); ++i) {
        wchar_t c = name.str()[i];
        if (c < 0x20)
            return false;
        // A leading star marks the kit's own records (*Model_Space, *Active, anonymous blocks).
        if (c == L'*' && i == 0)
            continue;
        switch (c) {
            case L'<':
            case L'>':
            case L'/':
            case L'\\':
            case L'"':
            case L':':
            case L';':
            case L'?':
            case L'*':
            case L'=':
            case L'`':
                return false;
            case L'|':
                if (!allowVerticalBar)
                    return false;
                break;
            default:
                break;
        }
    }
    return true;
}

// Iterator.

void OdDbSymbolTableIterator::skip(bool forward, bool skipErased) {
    if (!skipErased)
        return;
    while (!done() && m_ids[std::size_t(m_pos)].isErased())
        m_pos += forward ? 1 : -1;
}

void OdDbSymbolTableIterator::start(bool atBeginning, bool skipErased) {
    m_pos = atBeginning ? 0 : long(m_ids.size()) - 1;
    skip(atBeginning, skipErased);
}

bool OdDbSymbolTableIterator::done() const {
    return m_pos < 0 || m_pos >= long(m_ids.size());
}

void OdDbSymbolTableIterator::step(bool forward, bool skipErased) {
    if (done())
        return;
    m_pos += forward ? 1 : -1;
    skip(forward, skipErased);
}

OdDbObjectId OdDbSymbolTableIterator::getRecordId() const {
    return done() ? OdDbObjectId() : m_ids[std::size_t(m_pos)];
}

OdDbSymbolTableRecordPtr OdDbSymbolTableIterator::getRecord(OdDb::OpenMode mode, bool openErased) const {
    return OdDbSymbolTableRecord::cast(getRecordId().openObject(mode, openErased));
}

// Table.

OdDbObjectId OdDbSymbolTable::getAt(const OdString& name, bool getErasedRecord) const {
    // Readers look names up for every entity: answer from the index when it is still right.
    OdDbObjectId indexed;
    {
        std::shared_lock lock(m_indexLock);
        auto hit = m_index.find(name);
        if (hit != m_index.end())
            indexed = hit->second;
    }
    if (!indexed.isNull()) {
        OdDbSymbolTableRecordPtr rec = OdDbSymbolTableRecord::cast(indexed.openObject(OdDb::kForRead, true));
        if (rec && !rec->isErased() && rec->ownerId() == objectId() &&
            rec->fieldString(OdDbSymbolTableRecord::kName).iCompare(name) == 0)  // no copy of the name
            return indexed;
    }
    // The new index is made apart and put in place whole: running out of memory half way leaves the
    // old one as it was.
    std::map<OdString, OdDbObjectId, OdStringLessNoCase> index;
    OdDbObjectId found, erasedMatch;
    for (const auto& id : m_records) {
        OdDbSymbolTableRecordPtr rec = OdDbSymbolTableRecord::cast(id.openObject(OdDb::kForRead, true));
        if (!rec)
            continue;
        bool match = rec->getName().iCompare(name) == 0;
        if (rec->isErased()) {
            if (match)
                erasedMatch = id;
            continue;
        }
        index.emplace(rec->getName(), id);
        if (match && found.isNull())
            found = id;
    }
    {
        std::unique_lock lock(m_indexLock);
        m_index.swap(index);
    }
    if (!found.isNull())
        return found;
    return getErasedRecord ? erasedMatch : OdDbObjectId();
}

OdDbObjectPtr OdDbSymbolTable::getAt(const OdString& name, OdDb::OpenMode mode, bool getErasedRecord) const {
    return getAt(name, getErasedRecord).openObject(mode, getErasedRecord);
}

bool OdDbSymbolTable::has(const OdDbObjectId& id) const {
    return m_records.contains(id) && !id.isErased();
}

OdDbObjectId OdDbSymbolTable::add(OdDbSymbolTableRecord* record) {
    if (!record)
        throw OdError(eNullObjectPointer);
    OdDbDatabase* db = database();
    if (!db)
        throw OdError(eNoDatabase);
    OdString name = record->getName();
    if (!odDbIsValidSymbolName(name))
        throw OdError(eInvalidSymbolTableName, name);
    if (!getAt(name).isNull())
        throw OdError(eDuplicateRecordName, name);
    assertWriteEnabled();
    OdDbObjectId id = record->objectId();
    if (id.isNull())
        id = db->addOdDbObject(record, objectId());
    else
        record->setOwnerId(objectId());
    m_records.push_back(id);
    return id;
}

OdDbSymbolTableIteratorPtr OdDbSymbolTable::newIterator(bool atBeginning, bool skipErased) const {
    OdDbSymbolTableIteratorPtr it = OdDbSymbolTableIterator::createObject();
    it->m_ids = m_records;
    it->start(atBeginning, skipErased);
    return it;
}

void OdDbSymbolTable::addLoadedRecord(const OdDbObjectId& id) {
    if (!id.isNull() && !m_records.contains(id))
        m_records.push_back(id);
}

void OdDbSymbolTable::recordRenamed(const OdDbObjectId&) {}

void OdDbSymbolTable::removeRecordId(const OdDbObjectId& id) {
    assertWriteEnabled();
    m_records.remove(id);
}

OdResult OdDbSymbolTable::dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) {
    // Group 70 is the record count, recomputed on writing; records add themselves through their owner.
    if (code == 70 || code == 2 || code == 100)
        return eOk;
    return OdDbObject::dxfInGroup(filer, code, subclass);
}

void OdDbSymbolTable::dxfOutFields(OdDbDxfFiler* filer) const {
    filer->wrString(2, tableName());
    dxfOutObjectHeader(filer);
    if (filer->dwgVersion() > OdDb::vAC09)
        filer->wrSubclassMarker(L"AcDbSymbolTable");
    int live = 0;
    for (const auto& id : m_records)
        live += id.isErased() ? 0 : 1;
    filer->wrInt16(70, std::int16_t(live));
}

void OdDbSymbolTable::copyFrom(const OdRxObject* source) {
    OdDbObject::copyFrom(source);
    m_records = static_cast<const OdDbSymbolTable*>(source)->m_records;
}

void OdDbSymbolTable::translateIds(const OdDbIdMapping& idMap) {
    OdDbObject::translateIds(idMap);
    for (auto& id : m_records) {
        idMap.translate(id);
    }
}

void OdDbSymbolTable::getHardReferences(OdDbObjectIdArray& owned, OdDbObjectIdArray& pointers) const {
    OdDbObject::getHardReferences(owned, pointers);
    owned.append(m_records);
}

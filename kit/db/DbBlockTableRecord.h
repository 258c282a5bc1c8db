#pragma once

#include "kit/db/DbEntity.h"
#include "kit/db/DbSymbolTableRecord.h"
#include "kit/ge/GePoint3d.h"

class OdDbBlockTableRecord;
using OdDbBlockTableRecordPtr = OdSmartPtr<OdDbBlockTableRecord>;

// Walks the entities of a block in drawing order.
class OdDbObjectIterator : public OdRxObject {
    ODRX_DECLARE_MEMBERS(OdDbObjectIterator);

    OdDbObjectIterator() = default;
    void start(bool atBeginning = true, bool skipErased = true);
    bool done() const;
    void step(bool forward = true, bool skipErased = true);
    OdDbObjectId objectId() const;
    OdDbEntityPtr entity(OdDb::OpenMode mode = OdDb::kForRead, bool openErased = false) const;

private:
    friend class OdDbBlockTableRecord;
    void skip(bool forward, bool skipErased);
    OdDbObjectIdArray m_ids;
    long m_pos = 0;
};
using OdDbObjectIteratorPtr = OdSmartPtr<OdDbObjectIterator>;

// The begin and end markers of a block's entity list (the BLOCK and ENDBLK entities of the files).
class OdDbBlockBegin : public OdDbEntity {
    ODRX_DECLARE_MEMBERS(OdDbBlockBegin);
    OdDbBlockBegin() = default;
    OdString dxfSubclass() const override { return L"AcDbBlockBegin"; }
};
class OdDbBlockEnd : public OdDbEntity {
    ODRX_DECLARE_MEMBERS(OdDbBlockEnd);
    OdDbBlockEnd() = default;
    OdString dxfSubclass() const override { return L"AcDbBlockEnd"; }
};
using OdDbBlockBeginPtr = OdSmartPtr<OdDbBlockBegin>;
using OdDbBlockEndPtr = OdSmartPtr<OdDbBlockEnd>;

// A block: its entities, base point, xref data and, for layout blocks, the layout.
class OdDbBlockTableRecord : public OdDbSymbolTableRecord {
    ODRX_DECLARE_MEMBERS(OdDbBlockTableRecord);
    ODDB_DECLARE_FIELDS();

    enum {
        kOrigin = OdDbSymbolTableRecord::kFieldCount,
        kPathName,
        kDescription,
        kLayout,
        kInsertUnits,
        kExplodable,
        kBlockScaling,
        kFieldCount
    };

    OdDbBlockTableRecord() = default;

    // Appends an entity (not yet in a database) to the block, in the block's database; the entity
    // takes the database defaults it has not set.
    OdDbObjectId appendOdDbEntity(OdDbEntity* entity);
    OdDbObjectIteratorPtr newIterator(bool atBeginning = true, bool skipErased = true) const;
    const OdDbObjectIdArray& entityIds() const { return m_entities; }
    // Readers: takes an entity already in the database (owned by this block) at the end of the list.
    void addLoadedEntity(const OdDbObjectId& id);
    // Readers: the same for an entity the reader has just added to the database, which no list can
    // hold yet; skips the search of the list, so loading n entities costs n steps, not n*n/2.
    void appendLoadedEntity(const OdDbObjectId& id) {
        if (!id.isNull())
            m_entities.push_back(id);
    }
    // Readers: room for `count` more entities, so that a list of a million does not grow by doubling.
    void reserveLoadedEntities(std::size_t count) { m_entities.reserve(m_entities.size() + count); }
    void removeEntityId(const OdDbObjectId& id);
    bool hasEntities() const;

    OdGePoint3d origin() const { return fieldPoint(kOrigin); }
    void setOrigin(const OdGePoint3d& p) { setFieldPoint(kOrigin, p); }
    OdString pathName() const { return fieldString(kPathName); }
    void setPathName(const OdString& path);
    OdString comments() const { return fieldString(kDescription); }
    void setComments(const OdString& s) { setFieldString(kDescription, s); }
    OdDbObjectId getLayoutId() const { return fieldId(kLayout); }
    void setLayoutId(const OdDbObjectId& id) { setFieldId(kLayout, id); }
    bool isLayout() const;
    bool isModelSpace() const;
    bool isPaperSpace() const;  // the active paper space or another layout block
    bool isAnonymous() const { return (flags() & 1) != 0; }
    bool hasAttributeDefinitions() const;
    bool isFromExternalReference() const { return (flags() & 4) != 0; }
    bool isFromOverlayReference() const { return (flags() & 8) != 0; }
    bool isUnloaded() const { return m_unloaded; }
    void setIsUnloaded(bool v);
    OdDb::XrefStatus xrefStatus() const;
    void setXrefStatus(OdDb::XrefStatus status) { m_xrefStatus = status; }
    // The full path of the file a resolved reference was read from (empty until it was read).
    const OdString& xrefFoundPath() const { return m_xrefFoundPath; }
    void setXrefFoundPath(const OdString& path) { m_xrefFoundPath = path; }
    bool explodable() const { return fieldBool(kExplodable); }
    void setExplodable(bool v) { setFieldBool(kExplodable, v); }
    // A record of a damaged file may hold any number here: one that names no unit reads as none.
    OdDb::UnitsValue blockInsertUnits() const {
        const auto units = fieldInt(kInsertUnits);
        return units >= 0 && units <= OdDb::kUnitsMax ? OdDb::UnitsValue(units) : OdDb::kUnitsUndefined;
    }
    void setBlockInsertUnits(OdDb::UnitsValue u) { setFieldInt(kInsertUnits, u); }
    const OdBinaryData& previewIcon() const { return m_preview; }
    void setPreviewIcon(const OdBinaryData& data) { m_preview = data; }

    // Ids of the block references (inserts and dimensions excluded) that use this block, searched in
    // the whole database; erased ones are left out.
    void getBlockReferenceIds(OdDbObjectIdArray& ids, bool directOnly = true,
                              bool forceValidity = false) const;

    OdDbObjectId blockBeginId() const { return m_begin; }
    OdDbObjectId blockEndId() const { return m_end; }
    void setBlockBeginId(const OdDbObjectId& id) { m_begin = id; }
    void setBlockEndId(const OdDbObjectId& id) { m_end = id; }

    OdString dxfSubclass() const override { return L"AcDbBlockTableRecord"; }
    void dxfOutFields(OdDbDxfFiler* filer) const override;
    void copyFrom(const OdRxObject* source) override;
    void translateIds(const OdDbIdMapping& idMap) override;
    void getHardReferences(OdDbObjectIdArray& owned, OdDbObjectIdArray& pointers) const override;
    void subErase(bool erasing) override;
    OdDbObjectPtr deepClone(OdDbIdMapping& idMap, OdDbObject* owner, bool isPrimary = true) const override;
    // The wblock replace rule on a block already in the destination: its entities go, and copies of
    // the source's entities (in the mapping) take their place.
    void replaceContent(const OdDbBlockTableRecord* source, OdDbIdMapping& idMap);

private:
    OdDbObjectIdArray m_entities;
    OdDbObjectId m_begin;
    OdDbObjectId m_end;
    OdBinaryData m_preview;
    bool m_unloaded = false;
    OdDb::XrefStatus m_xrefStatus = OdDb::kXrfNotAnXref;
    OdString m_xrefFoundPath;
};

// Names of the two standard blocks.
inline const wchar_t* odDbModelSpaceName() {
    return L"*Model_Space";
}
inline const wchar_t* odDbPaperSpaceName() {
    return L"*Paper_Space";
}

#pragma once

#include "kit/db/DbObject.h"

class OdDbDictionary;
using OdDbDictionaryPtr = OdSmartPtr<OdDbDictionary>;

// Walks a dictionary's entries in the order they were added.
class OdDbDictionaryIterator : public OdRxObject {
    ODRX_DECLARE_MEMBERS(OdDbDictionaryIterator);

    OdDbDictionaryIterator() = default;
    bool done() const { return m_pos >= m_items.size(); }
    bool next() {
        if (!done())
            ++m_pos;
        return !done();
    }
    OdString name() const { return done() ? OdString() : m_items[m_pos].first; }
    OdDbObjectId objectId() const { return done() ? OdDbObjectId() : m_items[m_pos].second; }
    OdDbObjectPtr getObject(OdDb::OpenMode mode = OdDb::kForRead) const {
        return objectId().openObject(mode);
    }

private:
    friend class OdDbDictionary;
    std::vector<std::pair<OdString, OdDbObjectId>> m_items;
    std::size_t m_pos = 0;
};
using OdDbDictionaryIteratorPtr = OdSmartPtr<OdDbDictionaryIterator>;

// Named entries (case-insensitive names) pointing at objects that the dictionary owns (hard) or
// merely lists (soft).
class OdDbDictionary : public OdDbObject {
    ODRX_DECLARE_MEMBERS(OdDbDictionary);
    ODDB_DECLARE_FIELDS();

    enum { kHardOwner, kMergeStyle, kFieldCount };

    OdDbDictionary() = default;

    OdDbObjectId getAt(const OdString& name) const;
    OdDbObjectPtr getAt(const OdString& name, OdDb::OpenMode mode) const;
    bool has(const OdString& name) const { return !getAt(name).isNull(); }
    bool has(const OdDbObjectId& id) const;
    OdString nameAt(const OdDbObjectId& id) const;
    // Puts obj under name (replacing and erasing an entry of that name); obj becomes owned by this
    // dictionary and is added to its database when it is not in one yet.
    OdDbObjectId setAt(const OdString& name, OdDbObject* obj);
    // Readers: an entry to an object id that may not be loaded yet.
    void setAtId(const OdString& name, const OdDbObjectId& id);
    // Takes the entry out (the object stays, no longer owned); eKeyNotFound when missing.
    OdResult remove(const OdString& name);
    OdResult remove(const OdDbObjectId& id);
    bool setName(const OdString& oldName, const OdString& newName);
    unsigned numEntries() const { return unsigned(m_items.size()); }
    OdDbDictionaryIteratorPtr newIterator() const;
    bool isTreatElementsAsHard() const { return fieldBool(kHardOwner); }
    void setTreatElementsAsHard(bool v) { setFieldBool(kHardOwner, v); }
    OdDb::DuplicateRecordCloning mergeStyle() const {
        return OdDb::DuplicateRecordCloning(fieldInt(kMergeStyle));
    }
    void setMergeStyle(OdDb::DuplicateRecordCloning s) { setFieldInt(kMergeStyle, s); }
    const std::vector<std::pair<OdString, OdDbObjectId>>& items() const { return m_items; }

    OdResult dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) override;
    void dxfOutFields(OdDbDxfFiler* filer) const override;
    OdResult dwgInFields(OdDbDwgFiler* filer) override;
    void dwgOutFields(OdDbDwgFiler* filer) const override;
    void copyFrom(const OdRxObject* source) override;
    void translateIds(const OdDbIdMapping& idMap) override;
    void getHardReferences(OdDbObjectIdArray& owned, OdDbObjectIdArray& pointers) const override;
    void subErase(bool erasing) override;

private:
    int indexOf(const OdString& name) const;
    std::vector<std::pair<OdString, OdDbObjectId>> m_items;
};

// A dictionary with a default entry (ACAD_PLOTSTYLENAME and similar).
class OdDbDictionaryWithDefault : public OdDbDictionary {
    ODRX_DECLARE_MEMBERS(OdDbDictionaryWithDefault);
    OdDbDictionaryWithDefault() = default;
    OdDbObjectId defaultId() const { return m_default; }
    void setDefaultId(const OdDbObjectId& id);
    OdResult dxfInGroup(OdDbDxfFiler* filer, int code, const OdString& subclass) override;
    void dxfOutFields(OdDbDxfFiler* filer) const override;
    void copyFrom(const OdRxObject* source) override;
    void translateIds(const OdDbIdMapping& idMap) override;

private:
    OdDbObjectId m_default;
};
using OdDbDictionaryWithDefaultPtr = OdSmartPtr<OdDbDictionaryWithDefault>;

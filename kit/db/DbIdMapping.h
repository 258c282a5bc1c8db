#pragma once

#include <map>
#include <vector>

#include "kit/db/Db.h"
#include "kit/db/DbObjectId.h"
#include "kit/runtime/OdString.h"

// One source-to-clone pair of a cloning operation.
class OdDbIdPair {
public:
    OdDbIdPair() = default;
    OdDbIdPair(const OdDbObjectId& key, const OdDbObjectId& value, bool isCloned, bool isPrimary = false,
               bool isOwnerXlated = true)
        : m_key(key),
          m_value(value),
          m_cloned(isCloned),
          m_primary(isPrimary),
          m_ownerXlated(isOwnerXlated) {}
    explicit OdDbIdPair(const OdDbObjectId& key) : m_key(key) {}

    OdDbObjectId key() const { return m_key; }
    OdDbObjectId value() const { return m_value; }
    bool isCloned() const { return m_cloned; }
    bool isPrimary() const { return m_primary; }
    bool isOwnerXlated() const { return m_ownerXlated; }
    void setKey(const OdDbObjectId& k) { m_key = k; }
    void setValue(const OdDbObjectId& v) { m_value = v; }
    void setIsCloned(bool v) { m_cloned = v; }
    void setIsPrimary(bool v) { m_primary = v; }
    void setIsOwnerXlated(bool v) { m_ownerXlated = v; }

private:
    OdDbObjectId m_key;
    OdDbObjectId m_value;
    bool m_cloned = false;
    bool m_primary = false;
    bool m_ownerXlated = true;
};

// The map a cloning operation builds from source ids to clone ids.
class OdDbIdMapping {
public:
    OdDbIdMapping() = default;
    virtual ~OdDbIdMapping() = default;

    void assign(const OdDbIdPair& pair);
    // Fills pair.value (and flags) for pair.key; false when the key is not mapped.
    bool compute(OdDbIdPair& pair) const;
    bool del(const OdDbObjectId& key);
    // The clone of key, or null.
    OdDbObjectId lookup(const OdDbObjectId& key) const;
    // Rewrites id to its clone. An id that has no clone and belongs to another database than the
    // destination becomes null, so no copy keeps a link into the drawing it came from.
    void translate(OdDbObjectId& id) const;
    std::vector<OdDbIdPair> pairs() const;

    OdDbDatabase* destDb() const { return m_destDb; }
    void setDestDb(OdDbDatabase* db) { m_destDb = db; }
    OdDbDatabase* origDb() const { return m_origDb; }
    void setOrigDb(OdDbDatabase* db) { m_origDb = db; }
    OdDb::DeepCloneType deepCloneContext() const { return m_context; }
    void setDeepCloneContext(OdDb::DeepCloneType c) { m_context = c; }
    OdDb::DuplicateRecordCloning duplicateRecordCloning() const { return m_drc; }
    // The xref block name used as the prefix of records copied with kDrcXrefMangleName ("XREF|Walls").
    const OdString& xrefBlockName() const { return m_xrefName; }
    void setXrefBlockName(const OdString& name) { m_xrefName = name; }
    void setDuplicateRecordCloning(OdDb::DuplicateRecordCloning d) { m_drc = d; }

private:
    std::map<OdDbObjectId, OdDbIdPair> m_pairs;
    OdDbDatabase* m_destDb = nullptr;
    OdDbDatabase* m_origDb = nullptr;
    OdDb::DeepCloneType m_context = OdDb::kDcCopy;
    OdDb::DuplicateRecordCloning m_drc = OdDb::kDrcIgnore;
    OdString m_xrefName;
};

/*
 * Declares the group object: its description and flags go through the field table by index, while
 * the member ids sit in an array of their own that the friend OdDbGroupIo reads and writes.
 */
#pragma once

#include "kit/db/DbObject.h"

// A named (or anonymous) selection of entities, kept in the ACAD_GROUP dictionary.
class OdDbGroup : public OdDbObject {
    ODRX_DECLARE_MEMBERS(OdDbGroup);
    ODDB_DECLARE_FIELDS();

    // These values are the row ids in the field table, with kFieldCount last as their number.
    enum { kDescription, kUnnamed, kSelectable, kEntities, kFieldCount };

    OdDbGroup() = default;
    OdString description() const { return fieldString(kDescription); }
    void setDescription(const OdString& s) { setFieldString(kDescription, s); }
    bool isAnonymous() const { return fieldBool(kUnnamed); }
    bool isSelectable() const { return fieldBool(kSelectable); }
    void setSelectable(bool v) { setFieldBool(kSelectable, v); }
    // Counts erased members too, so it can exceed what allEntityIds adds.
    unsigned numEntities() const { return unsigned(m_entities.size()); }
    // Entities in the group, erased ones left out.
    void allEntityIds(OdDbObjectIdArray& ids) const;
    void append(const OdDbObjectId& id);
    void remove(const OdDbObjectId& id);
    bool has(const OdDbObjectId& id) const { return m_entities.contains(id); }

    void copyFrom(const OdRxObject* source) override;
    void translateIds(const OdDbIdMapping& idMap) override;

private:
    friend struct OdDbGroupIo;
    OdDbObjectIdArray m_entities;
};
using OdDbGroupPtr = OdSmartPtr<OdDbGroup>;

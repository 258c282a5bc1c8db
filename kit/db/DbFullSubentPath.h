#pragma once

#include "kit/db/DbObjectId.h"
#include "kit/db/DbSubentId.h"

// The path from the outermost block reference down to an entity, and a part of that entity: what a
// selection of a nested entity or of a sub-entity hands on.
class OdDbFullSubentPath {
public:
    OdDbFullSubentPath() = default;
    OdDbFullSubentPath(const OdDbObjectIdArray& path, const OdDbSubentId& subent)
        : m_path(path), m_subent(subent) {}
    OdDbFullSubentPath(const OdDbObjectId& entity, const OdDbSubentId& subent) : m_subent(subent) {
        m_path.push_back(entity);
    }

    const OdDbObjectIdArray& objectIds() const { return m_path; }
    OdDbObjectIdArray& objectIds() { return m_path; }
    const OdDbSubentId& subentId() const { return m_subent; }
    OdDbSubentId& subentId() { return m_subent; }
    // The entity the path ends at (null for an empty path).
    OdDbObjectId entityId() const { return m_path.isEmpty() ? OdDbObjectId() : m_path.last(); }
    bool operator==(const OdDbFullSubentPath& o) const {
        return m_path == o.m_path && m_subent == o.m_subent;
    }

private:
    OdDbObjectIdArray m_path;
    OdDbSubentId m_subent;
};
using OdDbFullSubentPathArray = OdArray<OdDbFullSubentPath>;

#pragma once

#include <cstdint>

// Names a part of an entity: a face, an edge, a vertex, or a whole nested entity.
namespace OdDb {
enum SubentType {
    kNullSubentType = 0,
    kFaceSubentType = 1,
    kEdgeSubentType = 2,
    kVertexSubentType = 3,
    kClassSubentType = 4
};
}

using OdGsMarker = std::intptr_t;

class OdDbSubentId {
public:
    OdDbSubentId() = default;
    OdDbSubentId(OdDb::SubentType type, OdGsMarker index) : m_type(type), m_index(index) {}
    OdDb::SubentType type() const { return m_type; }
    void setType(OdDb::SubentType t) { m_type = t; }
    OdGsMarker index() const { return m_index; }
    void setIndex(OdGsMarker i) { m_index = i; }
    bool operator==(const OdDbSubentId&) const = default;

private:
    OdDb::SubentType m_type = OdDb::kNullSubentType;
    OdGsMarker m_index = 0;
};

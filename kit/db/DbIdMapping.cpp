#include "kit/db/DbIdMapping.h"

void OdDbIdMapping::assign(const OdDbIdPair& pair) {
    m_pairs[pair.key()] = pair;
}

bool OdDbIdMapping::compute(OdDbIdPair& pair) const {
    auto it = m_pairs.find(pair.key());
    if (it == m_pairs.end())
        return false;
    pair = it->second;
    return true;
}

bool OdDbIdMapping::del(const OdDbObjectId& key) {
    return m_pairs.erase(key) != 0;
}

OdDbObjectId OdDbIdMapping::lookup(const OdDbObjectId& key) const {
    if (key.isNull())
        return OdDbObjectId();
    auto it = m_pairs.find(key);
    return it == m_pairs.end() ? OdDbObjectId() : it->second.value();
}

void OdDbIdMapping::translate(OdDbObjectId& id) const {
    if (id.isNull())
        return;
    OdDbObjectId mapped = lookup(id);
    if (!mapped.isNull())
        id = mapped;
    else if (m_destDb && id.database() != m_destDb)
        id = OdDbObjectId();
}

std::vector<OdDbIdPair> OdDbIdMapping::pairs() const {
    std::vector<OdDbIdPair> out;
    out.reserve(m_pairs.size());
    for (const auto& [k, p] : m_pairs)
        out.push_back(p);
    return out;
}

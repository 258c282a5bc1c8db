#include "edit/select/SelectedEntities.h"

#include <algorithm>

CDSelectedEntities::CDSelectedEntities(std::int32_t kind, std::shared_ptr<CCadEntityHighlightMge> highlightMge)
    : m_kind(kind), m_highlightMge(std::move(highlightMge)) {}

CDSelectedEntities::~CDSelectedEntities() {
    Clear();
}

std::int32_t CDSelectedEntities::Add(const OdDbObjectId& id) {
    if (!m_idSet.emplace(id, 1).second) {
        return 0;
    }
    m_highlights.push_back(std::make_shared<CCadEntityHighlightAuto>(id, m_highlightMge));
    m_ids.push_back(id);
    return 1;
}

std::int32_t CDSelectedEntities::Remove(const OdDbObjectId& id) {
    if (m_idSet.erase(id) == 0) {
        return 0;
    }
    const auto idIt = std::find(m_ids.begin(), m_ids.end(), id);
    if (idIt != m_ids.end()) {
        m_ids.erase(idIt);
    }
    const auto hlIt = std::find_if(m_highlights.begin(), m_highlights.end(),
                                   [&](const auto& h) { return h->GetId() == id; });
    if (hlIt != m_highlights.end()) {
        m_highlights.erase(hlIt);  // releasing the hold takes the highlight away
    }
    return 1;
}

std::vector<OdDbObjectId> CDSelectedEntities::AddAll(const std::vector<OdDbObjectId>& ids) {
    std::vector<OdDbObjectId> added;
    for (const OdDbObjectId& id : ids) {
        if (Add(id)) {
            added.push_back(id);
        }
    }
    return added;
}

std::vector<OdDbObjectId> CDSelectedEntities::RemoveAll(const std::vector<OdDbObjectId>& ids) {
    std::vector<OdDbObjectId> removed;
    for (const OdDbObjectId& id : ids) {
        if (Remove(id)) {
            removed.push_back(id);
        }
    }
    return removed;
}

void CDSelectedEntities::Clear() {
    m_highlights.clear();
    m_ids.clear();
    m_idSet.clear();
}

std::int32_t CDSelectedEntities::Contains(const OdDbObjectId& id) const {
    return m_idSet.count(id) != 0 ? 1 : 0;
}

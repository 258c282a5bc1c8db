/*
 * Keeps the gathered ids twice: m_ids holds their order and m_idSet answers membership quickly, so
 * every change has to reach both. Add and Remove pass a single id to AddAll and RemoveAll, which
 * touch highlights only for ids whose membership really changed; that keeps one hold per id. The
 * destructor releases what is left through Clear.
 */
#include "edit/select/SelectedEntities.h"

#include <algorithm>

CDSelectedEntities::CDSelectedEntities(std::int32_t kind, std::shared_ptr<CCadEntityHighlightMge> highlightMge)
    : m_kind(kind), m_highlightMge(std::move(highlightMge)) {}

CDSelectedEntities::~CDSelectedEntities() {
    Clear();
}

std::int32_t CDSelectedEntities::Add(const OdDbObjectId& id) {
    return AddAll({id}).empty() ? 0 : 1;
}

std::int32_t CDSelectedEntities::Remove(const OdDbObjectId& id) {
    return RemoveAll({id}).empty() ? 0 : 1;
}

std::vector<OdDbObjectId> CDSelectedEntities::AddAll(const std::vector<OdDbObjectId>& ids) {
    std::vector<OdDbObjectId> added;
    m_idSet.reserve(m_idSet.size() + ids.size());
    for (const OdDbObjectId& id : ids) {
        // Adding {A, A, B} to a set that holds B gives added = {A}: insert refuses the second A
        // and B.
        if (m_idSet.insert(id).second) {
            added.push_back(id);
        }
    }
    m_ids.insert(m_ids.end(), added.begin(), added.end());
    if (m_highlightMge && !added.empty()) {
        m_highlightMge->AddHighlights(added);
    }
    return added;
}

std::vector<OdDbObjectId> CDSelectedEntities::RemoveAll(const std::vector<OdDbObjectId>& ids) {
    std::vector<OdDbObjectId> removed;
    for (const OdDbObjectId& id : ids) {
        if (m_idSet.erase(id) != 0) {
            removed.push_back(id);
        }
    }
    if (removed.empty()) {
        return removed;
    }
    // One pass keeps the order of the rest, however many go.
    if (removed.size() == 1) {
        m_ids.erase(std::find(m_ids.begin(), m_ids.end(), removed.front()));
    } else {
        // The removed ids have already left m_idSet, so whatever it lacks is what must go.
        std::erase_if(m_ids, [this](const OdDbObjectId& id) { return m_idSet.count(id) == 0; });
    }
    if (m_highlightMge) {
        m_highlightMge->RemoveHighlights(removed);  // releasing the hold takes the highlight away
    }
    return removed;
}

void CDSelectedEntities::Clear() {
    std::vector<OdDbObjectId> held;
    held.swap(m_ids);
    std::unordered_set<OdDbObjectId>().swap(m_idSet);
    if (m_highlightMge && !held.empty()) {
        m_highlightMge->RemoveHighlights(held);
    }
}

std::int32_t CDSelectedEntities::Contains(const OdDbObjectId& id) const {
    return m_idSet.count(id) != 0 ? 1 : 0;
}

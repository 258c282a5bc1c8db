/*
 * Counts holds per entity id and tells the view when a count leaves zero or returns to it. Both
 * batch calls update the counts first, gather the ids whose state changed and pass them to the
 * view in one call; the single-id calls go through them.
 */
#include "kithost/CadEntityHighlightMge.h"

#include "kit/db/DbEntity.h"

// Ids still held are darkened whatever their count.
CCadEntityHighlightMge::~CCadEntityHighlightMge() {
    if (m_view && !m_counts.empty()) {
        std::vector<OdDbObjectId> lit;
        lit.reserve(m_counts.size());
        for (const auto& entry : m_counts) {
            lit.push_back(entry.first);
        }
        m_view->highlight(lit, false);
    }
    m_counts.clear();
}

bool CCadEntityHighlightMge::IsEntity(const OdDbObjectId& id) {
    OdDbObjectPtr object = id.openObject(OdDb::kForRead);
    return object && OdDbEntity::cast(object.get());
}

void CCadEntityHighlightMge::AddHighlight(const OdDbObjectId& id) {
    AddHighlights({id});
}

void CCadEntityHighlightMge::RemoveHighlight(const OdDbObjectId& id) {
    RemoveHighlights({id});
}

void CCadEntityHighlightMge::AddHighlights(const std::vector<OdDbObjectId>& ids) {
    std::vector<OdDbObjectId> lit;
    m_counts.reserve(m_counts.size() + ids.size());
    for (const OdDbObjectId& id : ids) {
        const auto it = m_counts.find(id);
        if (it != m_counts.end()) {
            // Already lit, so only the count grows: a new id listed twice in one batch ends at 2
            // but reaches the view once.
            ++it->second;
        } else if (IsEntity(id)) {
            m_counts.emplace(id, 1);
            lit.push_back(id);
        }
    }
    if (m_view && !lit.empty()) {
        m_view->highlight(lit, true);
    }
}

void CCadEntityHighlightMge::RemoveHighlights(const std::vector<OdDbObjectId>& ids) {
    std::vector<OdDbObjectId> dark;
    for (const OdDbObjectId& id : ids) {
        const auto it = m_counts.find(id);
        // An id without a hold, such as one refused by IsEntity, is skipped, so no count goes
        // below zero.
        if (it == m_counts.end()) {
            continue;
        }
        if (--it->second < 1) {
            m_counts.erase(it);
            dark.push_back(id);
        }
    }
    if (m_counts.empty()) {
        // Buckets of a large selection let go are given back.
        std::unordered_map<OdDbObjectId, int>().swap(m_counts);
    }
    if (m_view && !dark.empty()) {
        m_view->highlight(dark, false);
    }
}

int CCadEntityHighlightMge::Count(const OdDbObjectId& id) const {
    const auto it = m_counts.find(id);
    return it == m_counts.end() ? 0 : it->second;
}

#include "kithost/CadEntityHighlightMge.h"

#include "kit/db/DbEntity.h"

CCadEntityHighlightMge::~CCadEntityHighlightMge() {
    for (const auto& entry : m_counts) {
        SetHighlight(entry.first, false);
    }
    m_counts.clear();
}

bool CCadEntityHighlightMge::SetHighlight(const OdDbObjectId& id, bool on) {
    OdDbObjectPtr object = id.openObject(OdDb::kForRead);
    if (!object || !OdDbEntity::cast(object.get())) {
        return false;
    }
    if (m_view) {
        m_view->highlight(id, on);
    }
    return true;
}

void CCadEntityHighlightMge::AddHighlight(const OdDbObjectId& id) {
    const auto it = m_counts.find(id);
    if (it != m_counts.end()) {
        ++*it->second;
        return;
    }
    if (SetHighlight(id, true)) {
        m_counts.emplace(id, std::make_shared<int>(1));
    }
}

void CCadEntityHighlightMge::RemoveHighlight(const OdDbObjectId& id) {
    const auto it = m_counts.find(id);
    if (it == m_counts.end()) {
        return;
    }
    if (--*it->second < 1) {
        m_counts.erase(it);
        SetHighlight(id, false);
    }
}

int CCadEntityHighlightMge::Count(const OdDbObjectId& id) const {
    const auto it = m_counts.find(id);
    return it == m_counts.end() ? 0 : *it->second;
}

// Highlighting shared by several users: an entity stays highlighted until the last user lets go. The
// highlight is drawn by the view the manager was made for.
#pragma once

#include <map>
#include <memory>

#include "kit/db/DbObjectId.h"
#include "kit/gs/GsView.h"

class CCadEntityHighlightMge {
public:
    explicit CCadEntityHighlightMge(OdGsView* view) : m_view(view) {}
    ~CCadEntityHighlightMge();
    CCadEntityHighlightMge(const CCadEntityHighlightMge&) = delete;
    CCadEntityHighlightMge& operator=(const CCadEntityHighlightMge&) = delete;

    // An id that does not open as an entity is not counted.
    void AddHighlight(const OdDbObjectId& id);
    void RemoveHighlight(const OdDbObjectId& id);
    int Count(const OdDbObjectId& id) const;

private:
    bool SetHighlight(const OdDbObjectId& id, bool on);

    OdGsView* m_view;  // not owned: the view outlives its caches
    std::map<OdDbObjectId, std::shared_ptr<int>> m_counts;
};

// Highlighting shared by several users: an entity stays highlighted until the last user lets go. The
// highlight is drawn by the view the manager was made for.
#pragma once

#include <unordered_map>
#include <vector>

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
    // The same for many ids at once (a window selection): each new id is opened once and the view
    // is told once. An id listed twice takes two holds, as two calls would.
    void AddHighlights(const std::vector<OdDbObjectId>& ids);
    void RemoveHighlights(const std::vector<OdDbObjectId>& ids);
    int Count(const OdDbObjectId& id) const;

private:
    static bool IsEntity(const OdDbObjectId& id);

    OdGsView* m_view;  // not owned: the view outlives its caches
    std::unordered_map<OdDbObjectId, int> m_counts;
};

// The entities a selection has gathered, in the order they came, each kept highlighted in its view
// for as long as the set holds it. Shared by the selectors, the edit operations and their helpers.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "kit/db/DbObjectId.h"
#include "view/CadEntityHighlightAuto.h"

class CDSelectedEntities {
public:
    // kind: the selection mode that made or last took over the set (0 for the simple selector).
    CDSelectedEntities(std::int32_t kind, std::shared_ptr<CCadEntityHighlightMge> highlightMge);
    ~CDSelectedEntities();
    CDSelectedEntities(const CDSelectedEntities&) = delete;
    CDSelectedEntities& operator=(const CDSelectedEntities&) = delete;

    // 1 when the id was added (and highlighted), 0 when it was there already.
    std::int32_t Add(const OdDbObjectId& id);
    // 1 when the id was removed (its highlight released), 0 when it was not in the set.
    std::int32_t Remove(const OdDbObjectId& id);
    void Clear();
    // Adds (removes) each id in order; answers those really added (removed), in that order. The
    // highlights change in one go, so a window over a large drawing costs one pass.
    std::vector<OdDbObjectId> AddAll(const std::vector<OdDbObjectId>& ids);
    std::vector<OdDbObjectId> RemoveAll(const std::vector<OdDbObjectId>& ids);
    std::int32_t Contains(const OdDbObjectId& id) const;

    const std::vector<OdDbObjectId>& GetIds() const { return m_ids; }
    std::size_t Size() const { return m_ids.size(); }
    bool IsEmpty() const { return m_ids.empty(); }
    std::int32_t GetKind() const { return m_kind; }
    void SetKind(std::int32_t kind) { m_kind = kind; }
    const std::shared_ptr<CCadEntityHighlightMge>& GetHighlightMge() const { return m_highlightMge; }

private:
    std::int32_t m_kind;
    // Every member holds one highlight through it (none without a manager).
    std::shared_ptr<CCadEntityHighlightMge> m_highlightMge;
    std::vector<OdDbObjectId> m_ids;
    std::unordered_set<OdDbObjectId> m_idSet;
};
using CDSelectedEntitiesPtr = std::shared_ptr<CDSelectedEntities>;

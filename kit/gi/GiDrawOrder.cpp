#include "kit/gi/GiDrawOrder.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <unordered_map>
#include <vector>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbFewIds.h"
#include "kit/db/DbKeptData.h"

OdDbObjectId odGiSortTableOf(const OdDbBlockTableRecord* block) {
    if (!block || block->extensionDictionary().isNull())
        return OdDbObjectId();
    OdDbDictionaryPtr extras = OdDbDictionary::cast(block->extensionDictionary().openObject());
    return extras ? extras->getAt(OdString(L"ACAD_SORTENTS")) : OdDbObjectId();
}

namespace {

// The table's entries, entity to sort handle, from its DXF groups (those of a table read from DWG
// translated by the DWG layer): after the block (330), pairs of the entity (331) and its sort handle (5).
std::unordered_map<OdDbObjectId, std::uint64_t> sortHandles(const OdDbObjectId& tableId) {
    std::unordered_map<OdDbObjectId, std::uint64_t> out;
    OdDbObjectPtr table = tableId.openObject();
    const OdDbProxyData* kept = table ? odDbKeptDataOf(table.get()) : nullptr;
    if (!kept)
        return out;
    OdResBufPtr groups = odDbKeptDxfGroups(table.get(), *kept);
    for (const OdResBuf* rb = groups.get(); rb; rb = rb->next().get()) {
        const OdResBuf* sort = rb->next().get();
        if (rb->restype() != 331 || !sort || sort->restype() != 5)
            continue;
        const OdDbObjectId entity = rb->getObjectId();
        if (!entity.isNull())
            out[entity] = std::uint64_t(sort->getHandle());
        rb = sort;
    }
    return out;
}

// What an entity is drawn by under a sort table: its sort handle, its own handle when the table names none.
std::uint64_t sortKeyOf(const std::unordered_map<OdDbObjectId, std::uint64_t>& sortOf, const OdDbObjectId& id) {
    auto it = sortOf.find(id);
    return it != sortOf.end() ? it->second : std::uint64_t(id.getHandle());
}

}  // namespace

const OdDbObjectIdArray& odGiDrawOrder(const OdDbBlockTableRecord* block, OdDbObjectIdArray& sorted) {
    const OdDbObjectIdArray& own = block->entityIds();
    const OdDbObjectId tableId = odGiSortTableOf(block);
    if (tableId.isNull())
        return own;
    const std::unordered_map<OdDbObjectId, std::uint64_t> sortOf = sortHandles(tableId);
    if (sortOf.empty())
        return own;
    std::vector<std::uint64_t> keys(own.size());
    for (std::size_t i = 0; i < own.size(); ++i) {
        keys[i] = sortKeyOf(sortOf, own[i]);
    }
    std::vector<std::size_t> at(own.size());
    std::iota(at.begin(), at.end(), std::size_t{0});
    std::stable_sort(at.begin(), at.end(), [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    sorted.clear();
    sorted.reserve(own.size());
    for (std::size_t i : at)
        sorted.push_back(own[i]);
    return sorted;
}

std::vector<OdGiDrawRank> odGiDrawRanks(const OdDbBlockTableRecord* block, const std::vector<OdDbObjectId>& ids) {
    std::vector<OdGiDrawRank> out(ids.size());
    if (!block || ids.empty())
        return out;
    // One pass over the block's list finds the few places asked for: no index of a whole (possibly
    // million-entity) block is built.
    struct Place {
        std::size_t position = 0;
        bool found = false;
    };
    OdDbFewIds<Place> asked(ids);
    std::size_t left = asked.count();
    const OdDbObjectIdArray& own = block->entityIds();
    for (std::size_t i = 0; i < own.size() && left; ++i) {
        if (Place* p = asked.find(own[i]); p && !p->found) {
            p->found = true;
            p->position = i;
            --left;
        }
    }
    for (std::size_t k = 0; k < ids.size(); ++k) {
        if (const Place* p = asked.find(ids[k]); p && p->found)
            out[k] = OdGiDrawRank{true, 0, p->position};
    }
    // With a sort table the sort key decides first.
    const OdDbObjectId tableId = odGiSortTableOf(block);
    const std::unordered_map<OdDbObjectId, std::uint64_t> sortOf =
        tableId.isNull() ? std::unordered_map<OdDbObjectId, std::uint64_t>{} : sortHandles(tableId);
    if (sortOf.empty())
        return out;
    for (std::size_t k = 0; k < ids.size(); ++k) {
        if (!out[k].found)
            continue;
        out[k].sortKey = sortKeyOf(sortOf, ids[k]);
    }
    return out;
}

#include "kit/gi/GiDrawOrder.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <unordered_map>
#include <vector>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDictionary.h"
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
        auto it = sortOf.find(own[i]);
        keys[i] = it != sortOf.end() ? it->second : std::uint64_t(own[i].getHandle());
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

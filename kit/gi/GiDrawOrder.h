#pragma once
// The order in which a block's entities are drawn: the block's own order, unless the block's extension
// dictionary holds a sort table ("ACAD_SORTENTS"), which gives some entities a sort handle to be drawn
// by in place of their own handle. Then every entity is drawn in the order of its sort handle (its own
// handle when the table names none), entities of equal sort handles in the block's order.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kit/db/DbObjectId.h"

class OdDbBlockTableRecord;

// The block's sort table, or null.
OdDbObjectId odGiSortTableOf(const OdDbBlockTableRecord* block);

// The block's entities in drawing order: the block's own list when it has no sort table (nothing is
// copied), else `sorted`, filled.
const OdDbObjectIdArray& odGiDrawOrder(const OdDbBlockTableRecord* block, OdDbObjectIdArray& sorted);

// Where an entity stands in its block's drawing order, comparable between entities of one block: of
// two, the one whose (sortKey, position) is the greater is drawn later. Not found: not in the block.
struct OdGiDrawRank {
    bool found = false;
    std::uint64_t sortKey = 0;
    std::size_t position = 0;
    bool operator<(const OdGiDrawRank& o) const {
        return sortKey != o.sortKey ? sortKey < o.sortKey : position < o.position;
    }
};

// The drawing-order ranks of a few of the block's entities, without ordering the whole block.
std::vector<OdGiDrawRank> odGiDrawRanks(const OdDbBlockTableRecord* block, const std::vector<OdDbObjectId>& ids);

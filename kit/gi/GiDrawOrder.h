#pragma once
// The order in which a block's entities are drawn: the block's own order, unless the block's extension
// dictionary holds a sort table ("ACAD_SORTENTS"), which gives some entities a sort handle to be drawn
// by in place of their own handle. Then every entity is drawn in the order of its sort handle (its own
// handle when the table names none), entities of equal sort handles in the block's order.
#include "kit/db/DbObjectId.h"

class OdDbBlockTableRecord;

// The block's sort table, or null.
OdDbObjectId odGiSortTableOf(const OdDbBlockTableRecord* block);

// The block's entities in drawing order: the block's own list when it has no sort table (nothing is
// copied), else `sorted`, filled.
const OdDbObjectIdArray& odGiDrawOrder(const OdDbBlockTableRecord* block, OdDbObjectIdArray& sorted);

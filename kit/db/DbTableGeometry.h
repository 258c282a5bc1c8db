#pragma once

#include "kit/db/DbKeptData.h"

// The laid-out cells of a table of 2007 and later: each cell's size and its contents' extents (kept as
// read).
ODDB_DECLARE_KEPT(OdDbTableGeometry, OdDbKeptDataObject)

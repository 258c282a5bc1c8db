#pragma once

#include "kit/db/DbKeptData.h"

// A table (its cells kept as read).
ODDB_DECLARE_KEPT(OdDbTable, OdDbKeptDataEntity)

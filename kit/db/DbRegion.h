#pragma once

#include "kit/db/DbKeptData.h"

// A region (ACIS data kept as read).
ODDB_DECLARE_KEPT(OdDbRegion, OdDbKeptDataEntity)

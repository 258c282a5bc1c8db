#pragma once

#include "kit/db/DbKeptData.h"

// A 3-D solid (ACIS data kept as read).
ODDB_DECLARE_KEPT(OdDb3dSolid, OdDbKeptDataEntity)

#pragma once

#include "kit/db/DbKeptData.h"

// A surface (ACIS data kept as read).
ODDB_DECLARE_KEPT(OdDbSurface, OdDbKeptDataEntity)

#pragma once

#include "kit/db/DbKeptData.h"

// A body (ACIS data kept as read).
ODDB_DECLARE_KEPT(OdDbBody, OdDbKeptDataEntity)

#pragma once

#include "kit/db/DbKeptData.h"

// Image display settings of the drawing (kept as read).
ODDB_DECLARE_KEPT(OdDbRasterVariables, OdDbKeptDataObject)

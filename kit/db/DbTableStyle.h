#pragma once

#include "kit/db/DbKeptData.h"

// A table style (kept as read).
ODDB_DECLARE_KEPT(OdDbTableStyle, OdDbKeptDataObject)

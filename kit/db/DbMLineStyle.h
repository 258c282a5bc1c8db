#pragma once

#include "kit/db/DbKeptData.h"

// A multiline style (kept as read).
ODDB_DECLARE_KEPT(OdDbMLineStyle, OdDbKeptDataObject)

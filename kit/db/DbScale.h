#pragma once

#include "kit/db/DbKeptData.h"

// An annotation scale of the scale list (kept as read).
ODDB_DECLARE_KEPT(OdDbScale, OdDbKeptDataObject)

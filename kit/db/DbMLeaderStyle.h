#pragma once

#include "kit/db/DbKeptData.h"

// A multileader style (kept as read).
ODDB_DECLARE_KEPT(OdDbMLeaderStyle, OdDbKeptDataObject)

#pragma once

#include "kit/db/DbKeptData.h"

// A multileader (its context data kept as read).
ODDB_DECLARE_KEPT(OdDbMLeader, OdDbKeptDataEntity)

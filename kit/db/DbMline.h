#pragma once

#include "kit/db/DbKeptData.h"

// A multiline (its style and vertex data kept as read).
ODDB_DECLARE_KEPT(OdDbMline, OdDbKeptDataEntity)

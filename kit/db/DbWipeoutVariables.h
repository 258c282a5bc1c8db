#pragma once

#include "kit/db/DbKeptData.h"

// Wipeout frame display setting of the drawing (kept as read).
ODDB_DECLARE_KEPT(OdDbWipeoutVariables, OdDbKeptDataObject)

#pragma once

#include "kit/db/DbKeptData.h"

// A render material (kept as read).
ODDB_DECLARE_KEPT(OdDbMaterial, OdDbKeptDataObject)

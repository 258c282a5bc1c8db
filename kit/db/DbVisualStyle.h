#pragma once

#include "kit/db/DbKeptData.h"

// A visual style such as "2dWireframe" (kept as read).
ODDB_DECLARE_KEPT(OdDbVisualStyle, OdDbKeptDataObject)

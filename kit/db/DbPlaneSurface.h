#pragma once

#include "kit/db/DbSurface.h"

// A surface bounded by a planar outline (how, in groups of its own kept as read).
ODDB_DECLARE_KEPT(OdDbPlaneSurface, OdDbSurface)

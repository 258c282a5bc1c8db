#pragma once

#include "kit/db/DbSurface.h"

// A surface made by extruding a profile (how, in groups of its own kept as read).
ODDB_DECLARE_KEPT(OdDbExtrudedSurface, OdDbSurface)

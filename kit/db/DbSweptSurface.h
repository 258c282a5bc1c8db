#pragma once

#include "kit/db/DbSurface.h"

// A surface made by sweeping a profile along a path (how, in groups of its own kept as read).
ODDB_DECLARE_KEPT(OdDbSweptSurface, OdDbSurface)

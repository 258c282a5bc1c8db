#pragma once

#include "kit/db/DbSurface.h"

// A surface made by revolving a profile about an axis (how, in groups of its own kept as read).
ODDB_DECLARE_KEPT(OdDbRevolvedSurface, OdDbSurface)

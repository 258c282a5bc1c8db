#pragma once

#include "kit/db/DbSurface.h"

// A surface lofted through cross sections (how, in groups of its own kept as read).
ODDB_DECLARE_KEPT(OdDbLoftedSurface, OdDbSurface)

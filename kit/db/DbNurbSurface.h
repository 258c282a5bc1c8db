#pragma once

#include "kit/db/DbSurface.h"

// A surface of NURBS patches (how, in groups of its own kept as read).
ODDB_DECLARE_KEPT(OdDbNurbSurface, OdDbSurface)

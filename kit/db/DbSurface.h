#pragma once

#include "kit/db/DbKeptData.h"

// A surface (ACIS data kept as read).
ODDB_DECLARE_KEPT(OdDbSurface, OdDbKeptDataEntity)

// The surfaces a modelling operation made (they keep how it made them in groups of their own).
ODDB_DECLARE_KEPT(OdDbExtrudedSurface, OdDbSurface)
ODDB_DECLARE_KEPT(OdDbLoftedSurface, OdDbSurface)
ODDB_DECLARE_KEPT(OdDbRevolvedSurface, OdDbSurface)
ODDB_DECLARE_KEPT(OdDbSweptSurface, OdDbSurface)
ODDB_DECLARE_KEPT(OdDbPlaneSurface, OdDbSurface)
ODDB_DECLARE_KEPT(OdDbNurbSurface, OdDbSurface)

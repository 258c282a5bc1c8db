#pragma once
// Extents of entities the kit keeps as DXF groups whose shape those groups give plainly: a helix (the
// spline it is made as) and a subdivision mesh (its vertices, which its faces at any level stay within).
#include "kit/db/DbProxyObject.h"
#include "kit/ge/GeExtents3d.h"

class OdDbObject;

// eOk with the extents when `kept` holds the groups of such an entity; eInvalidExtents otherwise.
OdResult odDbKeptShapeExtents(const OdDbObject* obj, const OdDbProxyData& kept, OdGeExtents3d& extents);

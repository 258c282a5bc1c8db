/*
 * Declares the arc dimension entity as a field list numbered on from the base dimension's own.
 */
#pragma once

#include "kit/db/DbDimension.h"

ODDB_DECLARE_DIMENSION(OdDbArcDimension, L"AcDbArcDimension", kRotated, kDefPoint,
                       kDefPoint = OdDbDimension::kFieldCount, kXLine1Point, kXLine2Point, kArcCenter,
                       kIsPartial, kArcStartParam, kArcEndParam, kHasLeader, kLeader1Point, kLeader2Point)

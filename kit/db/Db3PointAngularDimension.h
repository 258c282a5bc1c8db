/*
 * Declares a dimension whose own fields are numbered after those of OdDbDimension.
 */
#pragma once

#include "kit/db/DbDimension.h"

ODDB_DECLARE_DIMENSION(OdDb3PointAngularDimension, L"AcDb3PointAngularDimension", kAngular3Point, kDefPoint,
                       kDefPoint = OdDbDimension::kFieldCount, kXLine1Point, kXLine2Point, kCenterPoint)

/*
 * Declares an ordinate dimension whose own field ids continue after the base dimension's.
 */
#pragma once

#include "kit/db/DbDimension.h"

ODDB_DECLARE_DIMENSION(OdDbOrdinateDimension, L"AcDbOrdinateDimension", kOrdinate, kDefPoint,
                       kDefPoint = OdDbDimension::kFieldCount, kDefiningPoint, kLeaderEndPoint,
                       kOrdinateFlags)

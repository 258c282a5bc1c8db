/*
 * Declares a dimension class whose own field ids continue after OdDbDimension's.
 */
#pragma once

#include "kit/db/DbDimension.h"

ODDB_DECLARE_DIMENSION(OdDbDiametricDimension, L"AcDbDiametricDimension", kDiameter, kDefPoint,
                       kChordPoint = OdDbDimension::kFieldCount, kDefPoint, kLeaderLength)

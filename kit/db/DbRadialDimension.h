/*
 * Declares the radial dimension, its own fields numbered after those of OdDbDimension.
 */
#pragma once

#include "kit/db/DbDimension.h"

ODDB_DECLARE_DIMENSION(OdDbRadialDimension, L"AcDbRadialDimension", kRadius, kDefPoint,
                       kDefPoint = OdDbDimension::kFieldCount, kChordPoint, kLeaderLength)

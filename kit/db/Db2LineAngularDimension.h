/*
 * Declares the angular dimension between two lines, numbering its fields after OdDbDimension's
 * own.
 */
#pragma once

#include "kit/db/DbDimension.h"

ODDB_DECLARE_DIMENSION(OdDb2LineAngularDimension, L"AcDb2LineAngularDimension", kAngular2Line, kDefPoint,
                       kArcPoint = OdDbDimension::kFieldCount, kXLine1Start, kXLine1End, kXLine2Start,
                       kDefPoint)

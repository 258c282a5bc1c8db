/*
 * Declares a dimension whose own fields continue the numbering of OdDbDimension.
 */
#pragma once

#include "kit/db/DbDimension.h"

ODDB_DECLARE_DIMENSION(OdDbAlignedDimension, L"AcDbAlignedDimension", kAligned, kDefPoint,
                       kXLine1Point = OdDbDimension::kFieldCount, kXLine2Point, kDefPoint, kOblique)

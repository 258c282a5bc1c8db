#pragma once

#include "kit/db/DbDimension.h"

ODDB_DECLARE_DIMENSION(OdDbRotatedDimension, L"AcDbRotatedDimension", kRotated, kDefPoint,
                       kXLine1Point = OdDbDimension::kFieldCount, kXLine2Point, kDefPoint, kOblique,
                       kRotation, kRotatedMarker)

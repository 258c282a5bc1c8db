#pragma once

#include "kit/db/DbDimension.h"

// The jogged radius dimension of a large arc: the radius rows of a radial dimension, then the centre
// the dimension line starts from instead of the real one, the jog's point and its angle. The files we
// read carry none yet; the program makes them.
ODDB_DECLARE_DIMENSION(OdDbRadialDimensionLarge, L"AcDbRadialDimensionLarge", kRadius, kDefPoint,
                       kDefPoint = OdDbDimension::kFieldCount, kChordPoint, kLeaderLength, kOverrideCenter,
                       kJogPoint, kJogAngle)

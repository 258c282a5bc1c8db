// Dimension style overrides kept with an entity (a dimension or a leader): the ACAD extended data's
// "DSTYLE" list of DXF group codes and values, which the entity's effective style applies.
#pragma once

#include <cstdint>

#include "kit/db/DbEntity.h"
#include "kit/db/ResBuf.h"

// Sets one override (a group code and its value), replacing that code's earlier value; the other
// overrides and other ACAD items stay.
OdResult odDbSetDimStyleOverride(OdDbEntity* entity, std::int16_t dxfCode, const OdResBufPtr& value);

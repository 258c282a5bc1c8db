#pragma once

#include <vector>

#include "kit/ge/GePoint2d.h"

// Geometry stays on the standard library, so its arrays are plain vectors.
using OdGePoint2dArray = std::vector<OdGePoint2d>;

#pragma once

#include <vector>

#include "kit/ge/GePoint3d.h"

// Geometry stays on the standard library, so its arrays are plain vectors.
using OdGePoint3dArray = std::vector<OdGePoint3d>;

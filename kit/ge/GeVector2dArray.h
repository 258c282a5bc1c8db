#pragma once

#include <vector>

#include "kit/ge/GeVector2d.h"

// Geometry stays on the standard library, so its arrays are plain vectors.
using OdGeVector2dArray = std::vector<OdGeVector2d>;

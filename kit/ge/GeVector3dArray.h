#pragma once

#include <vector>

#include "kit/ge/GeVector3d.h"

// Geometry stays on the standard library, so its arrays are plain vectors.
using OdGeVector3dArray = std::vector<OdGeVector3d>;

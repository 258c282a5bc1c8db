#pragma once

#include "kit/ge/GeTol.h"

// Process-wide geometry settings: the default tolerance every comparison uses when none is given.
struct OdGeContext {
    static OdGeTol gTol;      // 1e-10 for points and vectors
    static OdGeTol gZeroTol;  // 1e-300: "exactly zero" checks that must not swallow small values
};

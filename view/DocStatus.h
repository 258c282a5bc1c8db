// The display status of the drawings: grid shown, grid snap, lineweight shown and background colour.
// Owned by the status bar; every document holds its own shared copy.
#pragma once

#include <cstdint>

#include "platform/core/WinTypes.h"

struct CDocStatus {
    std::int32_t gridShown = 0;
    std::int32_t gridSnap = 0;
    std::int32_t lineWeightShown = 0;
    COLORREF backgroundColor = 0;
};

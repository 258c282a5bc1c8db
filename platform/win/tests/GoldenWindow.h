// Golden pictures of the windows the platform draws itself: a capture is compared with a PNG kept in
// tests/golden, within a tolerance for glyph edges that differ between FreeType versions. Run with
// NP_UPDATE_GOLDEN=1 to write the pictures anew (and look at them before committing).
#pragma once

#include <string>

#include "platform/win/TestDisplay.h"

namespace np::win::testing {

void ExpectMatchesGolden(const test::Image& image, const std::string& name);

}  // namespace np::win::testing

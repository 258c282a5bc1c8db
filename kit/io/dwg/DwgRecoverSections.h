#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/io/dwg/DwgFileSections.h"
#include "kit/io/dwg/DwgStatus.h"

namespace kit::dwg {

// Splits a damaged file image (which must outlive the result) into what is left of its sections.
// Structures that fail their checks are stepped over and named in `repairs`: a page that fails its
// checksum is unpacked as it is (its records carry checksums of their own), one that does not unpack
// keeps what it gave, and from 2004 on the data pages are found by their own headers when the page
// or section map is lost or cut off (the 2007 layout's pages have none: there the pages map's copy or
// its pages, unpacked to where their filler starts, stand in). Fails only when no object area is left.
DwgError recoverDwgFileSections(const uint8_t* file, size_t size, DwgFileSections& out,
                                std::vector<std::string>& repairs);

}  // namespace kit::dwg

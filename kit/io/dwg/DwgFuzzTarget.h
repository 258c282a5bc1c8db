#pragma once

#include <cstddef>
#include <cstdint>

namespace kit::dwg {

// One fuzz iteration over the DWG reader: takes the bytes apart as a file and decodes every object.
// Any input must come back without a crash, a leak or undefined behaviour; the result only tells
// whether the input was read (0) or rejected (1).
int dwgFuzzOneInput(const uint8_t* data, size_t size);

}  // namespace kit::dwg

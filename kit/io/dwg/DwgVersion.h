#pragma once

#include <cstdint>
#include <string_view>

namespace kit::dwg {

// The DWG releases we read, in file order; comparisons between them are meaningful.
enum class DwgVersion : uint8_t { R13, R14, R2000, R2004, R2007, R2010, R2013, R2018 };

// Maps the six-byte version string ("AC1015", ...) to a release; false for anything we don't read.
bool dwgVersionFromTag(std::string_view tag, DwgVersion& out);
const char* dwgVersionTag(DwgVersion v);

}  // namespace kit::dwg

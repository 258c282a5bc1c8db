// Little-endian reads and messages shared by the strict and the recovering reads of a DWG's pages and
// sections.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "kit/io/dwg/DwgStatus.h"

namespace kit::dwg::section_bytes {

inline uint16_t rs(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t rl(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t rll(const uint8_t* p) {
    return rl(p) | (static_cast<uint64_t>(rl(p + 4)) << 32);
}

inline std::string hex(uint64_t v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%llX", static_cast<unsigned long long>(v));
    return buf;
}

inline DwgError fail(DwgStatus s, std::string msg) {
    return DwgError::make(s, std::move(msg));
}

}  // namespace kit::dwg::section_bytes

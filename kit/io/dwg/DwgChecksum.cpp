#include "kit/io/dwg/DwgChecksum.h"

#include <array>

namespace kit::dwg {

namespace {

constexpr std::array<uint16_t, 256> makeCrc16Table() {
    std::array<uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t c = static_cast<uint16_t>(i);
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ 0xA001) : (c >> 1);
        t[i] = c;
    }
    return t;
}

constexpr std::array<uint32_t, 256> makeCrc32Table() {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : (c >> 1);
        t[i] = c;
    }
    return t;
}

constexpr auto kCrc16Table = makeCrc16Table();
constexpr auto kCrc32Table = makeCrc32Table();

}  // namespace

uint16_t dwgCrc16(const uint8_t* data, size_t size, uint16_t seed) {
    uint16_t crc = seed;
    for (size_t i = 0; i < size; ++i)
        crc = static_cast<uint16_t>((crc >> 8) ^ kCrc16Table[(crc ^ data[i]) & 0xFF]);
    return crc;
}

uint32_t dwgCrc32(const uint8_t* data, size_t size, uint32_t start) {
    uint32_t crc = ~start;
    for (size_t i = 0; i < size; ++i)
        crc = (crc >> 8) ^ kCrc32Table[(crc ^ data[i]) & 0xFF];
    return ~crc;
}

uint32_t dwgPageChecksum(uint32_t seed, const uint8_t* data, size_t size) {
    uint32_t s1 = seed & 0xFFFF;
    uint32_t s2 = seed >> 16;
    while (size > 0) {
        size_t chunk = size < 5552 ? size : 5552;
        size -= chunk;
        for (size_t i = 0; i < chunk; ++i) {
            s1 += data[i];
            s2 += s1;
        }
        data += chunk;
        s1 %= 0xFFF1;
        s2 %= 0xFFF1;
    }
    return (s2 << 16) | s1;
}

}  // namespace kit::dwg

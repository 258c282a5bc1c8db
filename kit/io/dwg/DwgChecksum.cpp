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

// kCrc16Slices[k][b]: the table entry of byte b followed by k zero bytes, so that eight bytes are
// taken in one step of eight independent look-ups instead of a chain of eight.
constexpr std::array<std::array<uint16_t, 256>, 8> makeCrc16Slices() {
    std::array<std::array<uint16_t, 256>, 8> t{};
    t[0] = makeCrc16Table();
    for (unsigned k = 1; k < 8; ++k)
        for (unsigned i = 0; i < 256; ++i)
            t[k][i] = static_cast<uint16_t>((t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF]);
    return t;
}

constexpr auto kCrc16Slices = makeCrc16Slices();
constexpr auto kCrc32Table = makeCrc32Table();

}  // namespace

uint16_t dwgCrc16(const uint8_t* data, size_t size, uint16_t seed) {
    uint16_t crc = seed;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        const uint8_t* p = data + i;
        const unsigned lo = (crc ^ p[0]) & 0xFF, hi = ((crc >> 8) ^ p[1]) & 0xFF;
        crc = static_cast<uint16_t>(kCrc16Slices[7][lo] ^ kCrc16Slices[6][hi] ^ kCrc16Slices[5][p[2]] ^
                                    kCrc16Slices[4][p[3]] ^ kCrc16Slices[3][p[4]] ^ kCrc16Slices[2][p[5]] ^
                                    kCrc16Slices[1][p[6]] ^ kCrc16Slices[0][p[7]]);
    }
    for (; i < size; ++i)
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

#pragma once
// Bitmap files made in memory for the picture tests: 24 bits, rows bottom-up as the format keeps them.
#include <cstdint>
#include <functional>
#include <vector>

// A w x h bitmap file whose pixel (x, y), counted from the top left, is colour(x, y) as 0xRRGGBB.
inline std::vector<std::uint8_t> GiTestBitmapFile(int w, int h,
                                                  const std::function<std::uint32_t(int, int)>& colour) {
    const std::uint32_t row = std::uint32_t((w * 3 + 3) & ~3);
    std::vector<std::uint8_t> d(54 + row * std::uint32_t(h), 0);
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k)
            d[at + std::size_t(k)] = std::uint8_t(v >> (8 * k));
    };
    d[0] = 'B';
    d[1] = 'M';
    put(2, std::uint32_t(d.size()));
    put(10, 54);
    put(14, 40);
    put(18, std::uint32_t(w));
    put(22, std::uint32_t(h));
    d[26] = 1;
    d[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = colour(x, y);
            std::uint8_t* o = d.data() + 54 + std::size_t(h - 1 - y) * row + std::size_t(x) * 3;
            o[0] = std::uint8_t(p), o[1] = std::uint8_t(p >> 8), o[2] = std::uint8_t(p >> 16);
        }
    return d;
}

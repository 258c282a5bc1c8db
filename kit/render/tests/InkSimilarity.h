#pragma once
// How alike two pictures are in where they have ink, for tests that hold a rendering against one made
// by another program: both are cropped to their ink and laid on a grid, so margins and scale do not
// count.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi/ImageCodec.h"

namespace np_test {

// A picture as a grid of cells that hold ink (anything far from the background), after cropping to
// the ink's box so that margins and scale do not count.
struct InkGrid {
    int size = 0;
    std::vector<int> cells;
};

inline InkGrid InkOf(const std::filesystem::path& png, int size = 48, std::uint32_t background = 0xFFFFFF) {
    InkGrid grid;
    std::ifstream in(png, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string bytes = s.str();
    np::gdi::DecodedImage image;
    if (bytes.empty() || np::gdi::DecodeImage(bytes.data(), bytes.size(), image) != np::gdi::ImageStatus::Ok)
        return grid;
    auto inked = [&](std::uint32_t p) {
        if ((p >> 24) < 128)
            return false;
        int d = 0;
        for (int shift : {0, 8, 16})
            d += std::abs(int((p >> shift) & 0xFF) - int((background >> shift) & 0xFF));
        return d > 96;
    };
    int x0 = image.width, y0 = image.height, x1 = -1, y1 = -1;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (inked(image.pixels[std::size_t(y) * image.width + x])) {
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
    grid.size = size;
    grid.cells.assign(std::size_t(size * size), 0);
    if (x1 < 0)
        return grid;
    const double span = std::max(x1 - x0 + 1, y1 - y0 + 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (inked(image.pixels[std::size_t(y) * image.width + x])) {
                const int cx = std::min(size - 1, int((x - x0) / span * size));
                const int cy = std::min(size - 1, int((y - y0) / span * size));
                grid.cells[std::size_t(cy * size + cx)] = 1;
            }
    return grid;
}

// F-score of the inked cells of b against a, each cell matched within one cell.
inline double InkSimilarity(const InkGrid& a, const InkGrid& b) {
    if (a.size == 0 || a.size != b.size)
        return 0;
    auto near = [](const InkGrid& g, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = x + dx, ny = y + dy;
                if (nx >= 0 && ny >= 0 && nx < g.size && ny < g.size && g.cells[std::size_t(ny * g.size + nx)])
                    return true;
            }
        return false;
    };
    int aInk = 0, bInk = 0, aHit = 0, bHit = 0;
    for (int y = 0; y < a.size; ++y)
        for (int x = 0; x < a.size; ++x) {
            if (a.cells[std::size_t(y * a.size + x)]) {
                ++aInk;
                aHit += near(b, x, y);
            }
            if (b.cells[std::size_t(y * b.size + x)]) {
                ++bInk;
                bHit += near(a, x, y);
            }
        }
    if (!aInk || !bInk)
        return 0;
    const double recall = double(aHit) / aInk, precision = double(bHit) / bInk;
    return recall + precision > 0 ? 2 * recall * precision / (recall + precision) : 0;
}

}  // namespace np_test

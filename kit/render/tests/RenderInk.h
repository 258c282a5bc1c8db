#pragma once
// Comparing pictures by their ink: where a PNG has pixels away from its black background, on a grid of
// cells, and how well two such grids cover each other.
#include <cairo.h>

#include <cmath>
#include <filesystem>
#include <utility>
#include <vector>

#include "kit/gi/GiRasterImage.h"

namespace kgfx_test {

// Ink (pixels away from the black background) of a PNG on a grid of cells.
struct InkGrid {
    int w = 0, h = 0;
    std::vector<unsigned char> cells;
    bool at(int x, int y) const {
        return x >= 0 && y >= 0 && x < w && y < h && cells[std::size_t(y * w + x)];
    }
};

inline InkGrid inkOf(const std::filesystem::path& png, int cell) {
    InkGrid g;
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return g;
    }
    cairo_surface_t* rgb = cairo_image_surface_create(CAIRO_FORMAT_RGB24, cairo_image_surface_get_width(s),
                                                      cairo_image_surface_get_height(s));
    cairo_t* cr = cairo_create(rgb);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(rgb);
    int W = cairo_image_surface_get_width(rgb), H = cairo_image_surface_get_height(rgb);
    int stride = cairo_image_surface_get_stride(rgb);
    const unsigned char* data = cairo_image_surface_get_data(rgb);
    g.w = W / cell;
    g.h = H / cell;
    g.cells.assign(std::size_t(g.w * g.h), 0);
    for (int y = 0; y < g.h * cell; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = 0; x < g.w * cell; ++x) {
            std::uint32_t p = row[x];
            int lum = int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF);
            if (lum > 120)
                g.cells[std::size_t((y / cell) * g.w + x / cell)] = 1;
        }
    }
    cairo_surface_destroy(rgb);
    cairo_surface_destroy(s);
    return g;
}

// F-score of the ink of two grids centred on each other, b scaled about the centre by s; a cell counts
// as matched when the other grid has ink within one cell.
inline double similarity(const InkGrid& a, const InkGrid& b, double s) {
    auto mapped = [&](const InkGrid& from, int x, int y, double scale) {
        double cx = (x + 0.5 - from.w / 2.0) * scale + from.w / 2.0;
        double cy = (y + 0.5 - from.h / 2.0) * scale + from.h / 2.0;
        return std::pair<int, int>{int(std::floor(cx)), int(std::floor(cy))};
    };
    auto near = [](const InkGrid& g, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (g.at(x + dx, y + dy))
                    return true;
        return false;
    };
    int aInk = 0, aHit = 0, bInk = 0, bHit = 0;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x)
            if (a.at(x, y)) {
                ++aInk;
                auto [bx, by] = mapped(a, x, y, 1 / s);
                aHit += near(b, bx, by);
            }
    for (int y = 0; y < b.h; ++y)
        for (int x = 0; x < b.w; ++x)
            if (b.at(x, y)) {
                ++bInk;
                auto [ax, ay] = mapped(b, x, y, s);
                bHit += near(a, ax, ay);
            }
    if (aInk == 0 || bInk == 0)
        return aInk == bInk ? 1 : 0;
    double recall = double(aHit) / aInk, precision = double(bHit) / bInk;
    return recall + precision > 0 ? 2 * recall * precision / (recall + precision) : 0;
}

// The best similarity over the scales two renderers' margins may differ by.
inline double bestSimilarity(const InkGrid& a, const InkGrid& b) {
    double best = 0;
    for (double s = 0.80; s <= 1.25; s += 0.01)
        best = std::max(best, similarity(a, b, s));
    return best;
}

// Pixels of a kit picture that stand out from its dark background (channel sum above 120).
inline std::size_t inkPixelsOf(const OdGiRasterImage& image) {
    const std::uint32_t bytesPerPixel = image.colorDepth() / 8;
    std::size_t ink = 0;
    for (std::uint32_t y = 0; y < image.pixelHeight(); ++y) {
        const std::uint8_t* row = image.scanLines() + std::size_t(y) * image.scanLineSize();
        for (std::uint32_t x = 0; x < image.pixelWidth(); ++x) {
            const std::uint8_t* p = row + std::size_t(x) * bytesPerPixel;
            ink += p[0] + p[1] + p[2] > 120;
        }
    }
    return ink;
}

}  // namespace kgfx_test

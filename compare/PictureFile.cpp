/*
 * Repacks a 24-bit or 32-bit picture into opaque 32-bit pixels without row padding, encodes them
 * as PNG in memory and only then opens the file, so a failed encoding leaves an existing file
 * untouched.
 */
#include "compare/PictureFile.h"

#include <cstdint>
#include <fstream>
#include <vector>

#include "platform/gdi/ImageCodec.h"

bool WriteImageDataPng(const CQZImageData& image, const std::string& path) {
    const int w = image.Width();
    const int h = image.Height();
    const int bytes = image.Kind() == CQZImageData::kBgr24 ? 3 : 4;
    std::vector<std::uint32_t> pixels(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = image.Row(y);
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = row + std::size_t(x) * bytes;
            // Alpha is forced to 255; a fourth source byte is ignored. Bytes 2, 1, 0 become
            // 0xFFrrggbb.
            pixels[std::size_t(y) * w + x] =
                0xFF000000u | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
        }
    }
    std::vector<std::uint8_t> png;
    if (!np::gdi::EncodePng(pixels.data(), w, h, w, false, png)) {
        return false;
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    return bool(out);
}

// Image files: PNG, JPEG, GIF (first frame), BMP and TIFF (first page) decoding, PNG encoding. Everything else is refused
// with a status; damaged data decodes to a failure, never to a crash or a half picture. Decoded sizes
// are capped so that a small hostile file cannot demand gigabytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace np::gdi {

enum class ImageFileType { Unknown, Png, Jpeg, Gif, Bmp, Tiff };

enum class ImageStatus {
    Ok,
    Unsupported,  // not one of the formats above, or a variant of one we do not read
    Corrupt,      // damaged or truncated
    TooLarge,     // beyond kMaxImagePixels or a side beyond kMaxImageSide
};

constexpr int kMaxImageSide = 32768;
constexpr std::int64_t kMaxImagePixels = std::int64_t{1} << 27;

struct DecodedImage {
    int width = 0;
    int height = 0;
    ImageFileType type = ImageFileType::Unknown;
    bool hasAlpha = false;     // the file carries transparency
    int fileBitsPerPixel = 0;  // colour depth as stored in the file (BMP)
    // Straight (not premultiplied) 0xAARRGGBB pixels, rows top-down.
    std::vector<std::uint32_t> pixels;
};

ImageFileType DetectImageFileType(const void* data, std::size_t size);
ImageStatus DecodeImage(const void* data, std::size_t size, DecodedImage& image);

// Straight 0xAARRGGBB pixels (rows top-down, stride in pixels) to a PNG file image; RGB only when
// withAlpha is false. quick: fast compression of bands of rows side by side on several threads (a
// larger file, written many times sooner), for pictures of whole drawings, whose compression at the
// default level took longer than drawing them.
bool EncodePng(const std::uint32_t* pixels, int width, int height, long stride, bool withAlpha,
               std::vector<std::uint8_t>& out, bool quick = false);

}  // namespace np::gdi

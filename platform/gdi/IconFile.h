// Icon and cursor files: .ico and .cur (a directory of images, each a device-independent bitmap with
// its transparency mask, or a PNG) and the first frame of an animated cursor (.ani). Reading never
// looks past the bytes it is given: a damaged directory, an image beyond the file's end or a side
// over 256 pixels is refused with a status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace np::gdi {

enum class IconFileStatus {
    Ok,
    Unsupported,  // not an icon, cursor or animated cursor, or an image kind we do not read
    Corrupt,      // a bad header or an image running past the end of the data
    TooLarge,     // a side over kMaxIconSide
};

constexpr int kMaxIconSide = 256;

struct IconPicture {
    int width = 0;
    int height = 0;
    bool cursor = false;  // from a cursor file: the hot spot is meaningful
    int hotX = 0;
    int hotY = 0;
    // Straight (not premultiplied) 0xAARRGGBB pixels, rows top-down.
    std::vector<std::uint32_t> pixels;
};

// Reads one image of an .ico or .cur file (or of an .ani file's first frame): the one whose size is
// closest to wantedSize, the largest when wantedSize is 0; among equal sizes the deepest colour.
IconFileStatus ReadIconFile(const void* data, std::size_t size, int wantedSize, IconPicture& out);

// One image as a cursor file (32-bit colour with its mask); hot spot clamped into the picture.
std::vector<std::uint8_t> WriteCursorFile(const IconPicture& picture);
// Images of several sizes as one icon file; empty when any is no icon size.
std::vector<std::uint8_t> WriteIconFile(const std::vector<IconPicture>& pictures);

}  // namespace np::gdi

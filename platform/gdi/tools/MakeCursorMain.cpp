// Build tool: turns a rendered cursor picture (PNG, at most 256 pixels a side) into a Windows cursor
// file with its hot spot.  make_cursor <picture.png> <hot x> <hot y> <out.cur>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/gdi/IconFile.h"
#include "platform/gdi/ImageCodec.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <picture.png> <hot x> <hot y> <out.cur>\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    np::gdi::DecodedImage image;
    if (np::gdi::DecodeImage(bytes.data(), bytes.size(), image) != np::gdi::ImageStatus::Ok) {
        std::fprintf(stderr, "%s: not a picture we can read\n", argv[1]);
        return 1;
    }
    np::gdi::IconPicture picture;
    picture.width = image.width;
    picture.height = image.height;
    picture.cursor = true;
    picture.hotX = std::atoi(argv[2]);
    picture.hotY = std::atoi(argv[3]);
    picture.pixels = std::move(image.pixels);
    const std::vector<std::uint8_t> file = np::gdi::WriteCursorFile(picture);
    if (file.empty()) {
        std::fprintf(stderr, "%s: %dx%d is no cursor size\n", argv[1], image.width, image.height);
        return 1;
    }
    std::ofstream out(argv[4], std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return out ? 0 : 1;
}

// Build tool: rendered pictures (PNG, at most 256 pixels a side) into Windows cursor and icon files.
//   make_cursor <picture.png> <hot x> <hot y> <out.cur>
//   make_cursor --icon <out.ico> <picture.png>...      (one image per size)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "platform/gdi/IconFile.h"
#include "platform/gdi/ImageCodec.h"

namespace {

// A file that cannot be opened gives an empty byte vector, which the decoder refuses, so missing
// and unreadable pictures end in the same message and nullopt.
std::optional<np::gdi::IconPicture> ReadPicture(const char* path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    np::gdi::DecodedImage image;
    if (np::gdi::DecodeImage(bytes.data(), bytes.size(), image) != np::gdi::ImageStatus::Ok) {
        std::fprintf(stderr, "%s: not a picture we can read\n", path);
        return std::nullopt;
    }
    np::gdi::IconPicture picture;
    picture.width = image.width;
    picture.height = image.height;
    picture.pixels = std::move(image.pixels);
    return picture;
}

// Returns the exit code for main. An empty vector is taken as the writer's refusal of a picture
// size, and is caught before the stream is opened so that an existing output file is not
// truncated.
int Write(const char* path, const std::vector<std::uint8_t>& file) {
    if (file.empty()) {
        std::fprintf(stderr, "%s: a picture is no icon or cursor size\n", path);
        return 1;
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return out ? 0 : 1;
}

}  // namespace

// Exit codes are 0 for success, 1 for a picture or output that failed and 2 for wrong usage. Icon
// mode needs at least one picture; with none, the three arguments fall through to the usage text.
int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "--icon") == 0) {
        std::vector<np::gdi::IconPicture> pictures;
        // All pictures are read before anything is written, so one bad input leaves the output
        // untouched.
        for (int i = 3; i < argc; ++i) {
            auto picture = ReadPicture(argv[i]);
            if (!picture) {
                return 1;
            }
            pictures.push_back(std::move(*picture));
        }
        return Write(argv[2], np::gdi::WriteIconFile(pictures));
    }
    if (argc != 5) {
        std::fprintf(stderr,
                     "usage: %s <picture.png> <hot x> <hot y> <out.cur>\n"
                     "       %s --icon <out.ico> <picture.png>...\n",
                     argv[0], argv[0]);
        return 2;
    }
    auto picture = ReadPicture(argv[1]);
    if (!picture) {
        return 1;
    }
    // The hot spot and cursor flag are set only here; icon pictures keep the defaults of
    // IconPicture.
    picture->cursor = true;
    picture->hotX = std::atoi(argv[2]);
    picture->hotY = std::atoi(argv[3]);
    return Write(argv[4], np::gdi::WriteCursorFile(*picture));
}

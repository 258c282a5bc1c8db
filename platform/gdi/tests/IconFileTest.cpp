// Icon, cursor and animated-cursor files: every colour depth, hot spots, the choice among sizes, PNG
// images, and damaged files refused without reading past their bytes (each fixture sits in a buffer of
// exactly its size, so a sanitizer build sees any read beyond it).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/gdi/IconFile.h"
#include "platform/gdi/ImageCodec.h"

namespace np::gdi::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Low byte first, as icon and RIFF files store numbers. Bits above the lowest 16 are dropped,
// which Put32 relies on for neither half, since it passes each one already reduced.
void Put16(Bytes& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
// Overwrites four bytes in place, low byte first, and leaves the file's length alone, so a test
// can spoil one field without moving the others. The caller must keep at + 3 inside the buffer.
void Set32(Bytes& b, size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

constexpr std::uint32_t kRed = 0xFFFF0000u;
constexpr std::uint32_t kBlue = 0xFF0000FFu;

// The test picture: left half red, right half blue, the bottom row transparent.
std::uint32_t Expected(int x, int y, int w, int h) {
    // The transparent row is zero in its colour bits as well as its alpha, and ExpectPicture
    // compares whole values, so a reader that kept colour under a cleared pixel would fail.
    if (y == h - 1) {
        return 0;
    }
    return x < w / 2 ? kRed : kBlue;
}

// A device-independent bitmap image (header, palette, colour rows, mask rows) of the test picture.
Bytes BitmapImage(int w, int h, int bits) {
    Bytes b;
    Put32(b, 40);
    Put32(b, static_cast<std::uint32_t>(w));
    // Icon images state twice the picture's height, because the colour rows and the mask rows are
    // counted together: a 32-pixel picture says 64.
    Put32(b, static_cast<std::uint32_t>(h * 2));
    Put16(b, 1);
    Put16(b, static_cast<unsigned>(bits));
    // The fields so far take 16 bytes; these six zeros bring the header to the 40 it declares. The
    // first is the compression field, where zero means plain rows, and a zero colour count stands
    // for the full palette of 1 << bits entries.
    for (int i = 0; i < 6; ++i) {
        Put32(b, 0);
    }
    if (bits <= 8) {
        // Index 0 black, 1 red, 2 blue; the rest unused.
        for (int i = 0; i < (1 << bits); ++i) {
            // Written low byte first, 0xFF0000 becomes the bytes 00 00 FF 00, which is red in the
            // palette's blue, green, red order. With 1 bit only entries 0 and 1 exist, so there is
            // no blue.
            Put32(b, i == 1 ? 0xFF0000u : i == 2 ? 0x0000FFu : 0);
        }
    }
    // Rows are padded to whole groups of four bytes. A 32-pixel row takes 16 bytes at 4 bits and
    // 96 at 24 bits; the mask row of a 16-pixel picture needs 2 bytes and takes 4.
    const size_t colourStride = ((static_cast<size_t>(w) * bits + 31) / 32) * 4;
    const size_t maskStride = ((static_cast<size_t>(w) + 31) / 32) * 4;
    // A positive height means the bottom row is stored first, so the transparent row leads the
    // data.
    for (int row = h - 1; row >= 0; --row) {
        Bytes line(colourStride, 0);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t px = Expected(x, row, w, h);
            const std::uint32_t rgb = px & 0xFFFFFF;
            switch (bits) {
                case 32:
                    // Copies the value in the machine's own byte order; on a little-endian machine
                    // that gives blue, green, red, alpha, as the format wants.
                    std::memcpy(&line[static_cast<size_t>(x) * 4], &px, 4);
                    break;
                case 24:
                    line[x * 3] = rgb & 0xFF;
                    line[x * 3 + 1] = (rgb >> 8) & 0xFF;
                    line[x * 3 + 2] = (rgb >> 16) & 0xFF;
                    break;
                default: {
                    // 1 bit has two colours: red (1) and black (0, shown where the mask clears it).
                    const unsigned index = px == 0 ? 0 : px == kRed ? 1 : (bits == 1 ? 1 : 2);
                    // The leftmost pixel sits in the highest bits of its byte. At 4 bits, x = 2
                    // starts at bit 8 and is shifted by 4 into the upper half of byte 1; x = 3
                    // starts at bit 12 and fills the lower half.
                    const size_t bit = static_cast<size_t>(x) * bits;
                    line[bit / 8] |= static_cast<std::uint8_t>(index << (8 - bits - bit % 8));
                }
            }
        }
        b.insert(b.end(), line.begin(), line.end());
    }
    // The mask follows all the colour rows, also bottom row first. A set bit marks a clear pixel,
    // and x = 0 is bit 0x80.
    for (int row = h - 1; row >= 0; --row) {
        Bytes line(maskStride, 0);
        for (int x = 0; x < w; ++x) {
            if (Expected(x, row, w, h) == 0) {
                line[static_cast<size_t>(x) / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            }
        }
        b.insert(b.end(), line.begin(), line.end());
    }
    return b;
}

Bytes PngImage(int w, int h) {
    std::vector<std::uint32_t> px(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            px[static_cast<size_t>(y) * w + x] = Expected(x, y, w, h);
        }
    }
    Bytes out;
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(EncodePng(px.data(), w, h, w, true, out));
    return out;
}

// One image for Directory. The sizes here only fill the directory entry and need not agree with
// data, which has its own header; hotX and hotY are used for cursors, bits for icons.
struct Image {
    int w;
    int h;
    Bytes data;
    int hotX = 0;
    int hotY = 0;
    int bits = 32;
};

// A directory file: type 1 icon, 2 cursor.
Bytes Directory(int type, const std::vector<Image>& images) {
    Bytes b;
    Put16(b, 0);
    Put16(b, static_cast<unsigned>(type));
    Put16(b, static_cast<unsigned>(images.size()));
    // Image data begins after the 6-byte header and one 16-byte entry per image, so with two
    // images the first starts at 38. The second loop must append the data in the same order as the
    // entries.
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (const Image& i : images) {
        // The size field is a single byte, and zero in it stands for 256.
        b.push_back(static_cast<std::uint8_t>(i.w >= 256 ? 0 : i.w));
        b.push_back(static_cast<std::uint8_t>(i.h >= 256 ? 0 : i.h));
        b.push_back(0);
        b.push_back(0);
        // The same two words hold the hot spot in a cursor, but the plane count and colour depth
        // in an icon.
        Put16(b, type == 2 ? static_cast<unsigned>(i.hotX) : 1);
        Put16(b, type == 2 ? static_cast<unsigned>(i.hotY) : static_cast<unsigned>(i.bits));
        Put32(b, static_cast<std::uint32_t>(i.data.size()));
        Put32(b, offset);
        offset += static_cast<std::uint32_t>(i.data.size());
    }
    for (const Image& i : images) {
        b.insert(b.end(), i.data.begin(), i.data.end());
    }
    return b;
}

Bytes Chunk(const char* tag, const Bytes& body) {
    Bytes b(tag, tag + 4);
    // The stored length leaves out the padding byte that an odd body gets below to keep the next
    // chunk at an even offset.
    Put32(b, static_cast<std::uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() & 1) {
        b.push_back(0);
    }
    return b;
}

// An animated cursor of the given frames, shown in the order of seq (none: in file order).
Bytes Animated(const std::vector<Bytes>& frames, const std::vector<std::uint32_t>& seq) {
    Bytes header;
    Put32(header, 36);
    Put32(header, static_cast<std::uint32_t>(frames.size()));
    // Steps can differ in number from frames, since a sequence may repeat or omit some; without
    // one there is a step for each frame.
    Put32(header, static_cast<std::uint32_t>(seq.empty() ? frames.size() : seq.size()));
    for (int i = 0; i < 5; ++i) {
        Put32(header, 0);
    }
    // Flag 1 says that the frames are whole icon or cursor files, flag 2 that a sequence chunk is
    // present.
    Put32(header, seq.empty() ? 1 : 3);
    Bytes form = {'A', 'C', 'O', 'N'};
    const Bytes anih = Chunk("anih", header);
    form.insert(form.end(), anih.begin(), anih.end());
    if (!seq.empty()) {
        Bytes s;
        for (auto v : seq) {
            Put32(s, v);
        }
        const Bytes c = Chunk("seq ", s);
        form.insert(form.end(), c.begin(), c.end());
    }
    Bytes list = {'f', 'r', 'a', 'm'};
    for (const Bytes& f : frames) {
        const Bytes c = Chunk("icon", f);
        list.insert(list.end(), c.begin(), c.end());
    }
    const Bytes l = Chunk("LIST", list);
    form.insert(form.end(), l.begin(), l.end());
    return Chunk("RIFF", form);
}

IconFileStatus Read(const Bytes& file, IconPicture& out, int wanted = 0) {
    // A buffer of exactly the file's size.
    std::vector<std::uint8_t> exact(file);
    // Drops spare capacity, so that the allocation ends where the file does.
    exact.shrink_to_fit();
    return ReadIconFile(exact.data(), exact.size(), wanted, out);
}

void ExpectPicture(const IconPicture& p, int w, int h) {
    // The size comes first because it bounds the pixel index below. A failed ASSERT leaves only
    // this helper, and the calling test goes on.
    ASSERT_EQ(p.width, w);
    ASSERT_EQ(p.height, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            ASSERT_EQ(p.pixels[static_cast<size_t>(y) * w + x], Expected(x, y, w, h)) << x << "," << y;
        }
    }
}

TEST(IconFile, ReadsEveryColourDepthWithItsMask) {
    for (int bits : {4, 8, 24, 32}) {
        SCOPED_TRACE(bits);
        IconPicture p;
        ASSERT_EQ(Read(Directory(1, {{32, 32, BitmapImage(32, 32, bits), 0, 0, bits}}), p),
                  IconFileStatus::Ok);
        ExpectPicture(p, 32, 32);
        EXPECT_FALSE(p.cursor);
    }
    // One bit per pixel: two colours from the palette, the mask makes the rest clear.
    IconPicture mono;
    // Kept out of the loop above because the two-colour palette turns the blue half red, so
    // ExpectPicture would not match.
    ASSERT_EQ(Read(Directory(2, {{16, 16, BitmapImage(16, 16, 1), 3, 4, 1}}), mono), IconFileStatus::Ok);
    EXPECT_EQ(mono.pixels[0], kRed);
    // Index 240 is the first pixel of the bottom row, where the mask has to win over the palette's
    // black.
    EXPECT_EQ(mono.pixels[15 * 16], 0u);
}

TEST(IconFile, CursorKeepsItsHotSpotAndPngImagesAreRead) {
    IconPicture p;
    ASSERT_EQ(Read(Directory(2, {{32, 32, PngImage(32, 32), 16, 30}}), p), IconFileStatus::Ok);
    ExpectPicture(p, 32, 32);
    EXPECT_TRUE(p.cursor);
    EXPECT_EQ(p.hotX, 16);
    EXPECT_EQ(p.hotY, 30);
    // A hot spot outside the picture is brought inside it.
    ASSERT_EQ(Read(Directory(2, {{16, 16, BitmapImage(16, 16, 32), 40, 99}}), p), IconFileStatus::Ok);
    // A 16-pixel picture has columns and rows 0 to 15, so both 40 and 99 end at 15.
    EXPECT_EQ(p.hotX, 15);
    EXPECT_EQ(p.hotY, 15);
}

TEST(IconFile, PicksTheSizeAskedForOrTheLargest) {
    const Bytes file = Directory(1, {{16, 16, BitmapImage(16, 16, 32)},
                                     {48, 48, BitmapImage(48, 48, 32)},
                                     {32, 32, BitmapImage(32, 32, 8), 0, 0, 8},
                                     {32, 32, BitmapImage(32, 32, 32)}});
    // Zero asks for the largest. Otherwise the nearest side is expected, smaller or larger: 30 is
    // 2 away from 32, 20 is 4 away from 16 but 12 from 32, and 64 is above them all and gets 48.
    const struct {
        int wanted;
        int side;
    } cases[] = {{0, 48}, {16, 16}, {30, 32}, {64, 48}, {20, 16}};
    for (const auto& c : cases) {
        IconPicture p;
        ASSERT_EQ(Read(file, p, c.wanted), IconFileStatus::Ok);
        EXPECT_EQ(p.width, c.side) << "wanted " << c.wanted;
    }
}

TEST(IconFile, AnimatedCursorShowsItsFirstFrame) {
    // The two frames differ in size and hot spot, so the result shows which one was read.
    const Bytes small = Directory(2, {{16, 16, BitmapImage(16, 16, 32), 1, 2}});
    const Bytes large = Directory(2, {{32, 32, BitmapImage(32, 32, 32), 5, 6}});
    IconPicture p;
    ASSERT_EQ(Read(Animated({small, large}, {}), p), IconFileStatus::Ok);
    EXPECT_EQ(p.width, 16);
    EXPECT_EQ(p.hotY, 2);
    // With a sequence, the first step's frame.
    ASSERT_EQ(Read(Animated({small, large}, {1, 0}), p), IconFileStatus::Ok);
    EXPECT_EQ(p.width, 32);
    EXPECT_EQ(p.hotX, 5);
    EXPECT_TRUE(p.cursor);
}

TEST(IconFile, WrittenCursorReadsBack) {
    IconPicture in;
    in.width = 24;
    in.height = 24;
    in.hotX = 3;
    in.hotY = 20;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
            // The red half is made half transparent to show that partial alpha survives the round
            // trip, which a one-bit mask alone could not carry.
            in.pixels.push_back(Expected(x, y, 24, 24) == kRed ? 0x80FF0000u : Expected(x, y, 24, 24));
        }
    }
    IconPicture out;
    ASSERT_EQ(Read(WriteCursorFile(in), out), IconFileStatus::Ok);
    EXPECT_EQ(out.pixels, in.pixels);
    EXPECT_EQ(out.hotX, 3);
    EXPECT_EQ(out.hotY, 20);
    // A picture without pixels gives no bytes at all, not a file with an empty directory.
    EXPECT_TRUE(WriteCursorFile(IconPicture{}).empty());

    // An icon of two sizes: each size is found again.
    IconPicture small = in;
    small.width = small.height = 16;
    // 256 is 16 * 16: the pixel count must follow the new size, as small began as a copy of the
    // 24-pixel picture.
    small.pixels.assign(256, kBlue);
    const auto icon = WriteIconFile({small, in});
    ASSERT_EQ(Read(icon, out, 16), IconFileStatus::Ok);
    EXPECT_EQ(out.width, 16);
    EXPECT_FALSE(out.cursor);
    EXPECT_EQ(out.pixels, small.pixels);
    // Asking for 0 must return the 24-pixel image although it is stored second.
    ASSERT_EQ(Read(icon, out, 0), IconFileStatus::Ok);
    EXPECT_EQ(out.width, 24);
    EXPECT_TRUE(WriteIconFile({}).empty());
}

TEST(IconFile, DamagedFilesAreRefused) {
    const Bytes good = Directory(2, {{32, 32, BitmapImage(32, 32, 32), 1, 1}});
    // Start of the only directory entry; its image length is at kEntry + 8 and its image offset at
    // kEntry + 12.
    constexpr size_t kEntry = 6;
    // Start of the bitmap header, right after the single entry. Within it the width is at 4, the
    // doubled height at 8, the bit depth at 14 and the compression at 16.
    constexpr size_t kImage = 6 + 16;
    // Each change is made on a fresh copy of the good cursor, so a case fails for its own damage
    // alone.
    auto damaged = [&](const std::function<void(Bytes&)>& change) {
        Bytes b = good;
        change(b);
        return b;
    };
    Bytes huge = BitmapImage(300, 300, 32);
    const Bytes png = PngImage(32, 32);
    // The PNG signature and header chunk take 33 bytes, so 40 bytes keep the picture's size
    // readable but hold no pixel data.
    const Bytes brokenPng(png.begin(), png.begin() + 40);
    // The heights show the order of the limits: 200 rows pass the 256 limit but outrun the data of
    // a 32-row image, hence Corrupt, while 4000 rows are TooLarge. The spoilt image length is one
    // byte more than the file has left.
    const struct {
        const char* what;
        Bytes file;
        IconFileStatus status;
    } cases[] = {
        {"empty", {}, IconFileStatus::Corrupt},
        {"reserved word set", damaged([](Bytes& b) { b[0] = 1; }), IconFileStatus::Unsupported},
        {"neither icon nor cursor", damaged([](Bytes& b) { b[2] = 3; }), IconFileStatus::Unsupported},
        {"no images", damaged([](Bytes& b) { b[4] = 0; }), IconFileStatus::Corrupt},
        {"more entries than the file holds", damaged([](Bytes& b) { b[4] = 200; }), IconFileStatus::Corrupt},
        {"image offset past the end", damaged([&](Bytes& b) { Set32(b, kEntry + 12, 0xFFFFFFF0u); }),
         IconFileStatus::Corrupt},
        {"image length past the end",
         damaged([&](Bytes& b) { Set32(b, kEntry + 8, static_cast<std::uint32_t>(b.size() - kImage + 1)); }),
         IconFileStatus::Corrupt},
        {"offset and length wrapping around", damaged([&](Bytes& b) {
             // In 32 bits 0xFFFFFFFF + 0x10 wraps to 0x0F, which would look like an end inside the
             // file; the bounds check must not be fooled by that sum.
             Set32(b, kEntry + 8, 0xFFFFFFFFu);
             Set32(b, kEntry + 12, 0x10);
         }),
         IconFileStatus::Corrupt},
        {"bitmap header size zero", damaged([&](Bytes& b) { Set32(b, kImage, 0); }), IconFileStatus::Corrupt},
        {"bitmap header larger than the image", damaged([&](Bytes& b) { Set32(b, kImage, 0x7FFFFFFF); }),
         IconFileStatus::Corrupt},
        {"bitmap wider than 256", damaged([&](Bytes& b) { Set32(b, kImage + 4, 257); }),
         IconFileStatus::TooLarge},
        {"bitmap taller than 256", damaged([&](Bytes& b) { Set32(b, kImage + 8, 2 * 4000); }),
         IconFileStatus::TooLarge},
        {"negative width", damaged([&](Bytes& b) { Set32(b, kImage + 4, 0xFFFFFFE0u); }),
         IconFileStatus::Corrupt},
        {"colour rows past the image", damaged([&](Bytes& b) { Set32(b, kImage + 8, 2 * 200); }),
         IconFileStatus::Corrupt},
        {"compressed bitmap", damaged([&](Bytes& b) { Set32(b, kImage + 16, 1); }),
         IconFileStatus::Unsupported},
        {"16-bit colour", damaged([&](Bytes& b) { b[kImage + 14] = 16; }), IconFileStatus::Unsupported},
        {"300-pixel bitmap", Directory(2, {{0, 0, huge}}), IconFileStatus::TooLarge},
        {"300-pixel PNG", Directory(1, {{0, 0, PngImage(300, 300)}}), IconFileStatus::TooLarge},
        {"broken PNG", Directory(1, {{32, 32, brokenPng}}), IconFileStatus::Corrupt},
        {"animation without frames", Animated({}, {}), IconFileStatus::Corrupt},
        {"animation chunk past the end",
         [&] {
             // The RIFF tag, its length and the form type take 12 bytes, so the first chunk's tag
             // is at 12 and its length 4 bytes later. This depends on Animated writing that chunk
             // first.
             Bytes a = Animated({good}, {});
             Set32(a, 12 + 4, 0xFFFFFF00u);  // the "anih" chunk's length
             return a;
         }(),
         IconFileStatus::Corrupt},
        {"animation whose frame is damaged", Animated({damaged([](Bytes& b) { b[4] = 0; })}, {}),
         IconFileStatus::Corrupt},
    };
    for (const auto& c : cases) {
        IconPicture p;
        EXPECT_EQ(Read(c.file, p), c.status) << c.what;
        // A refused file must also leave the picture without pixels, so a caller cannot pick up a
        // half-read image.
        EXPECT_TRUE(p.pixels.empty()) << c.what;
    }
}

TEST(IconFile, EveryTruncationIsRefused) {
    const Bytes files[] = {Directory(2, {{32, 32, BitmapImage(32, 32, 8), 0, 0, 8}}),
                           Directory(1, {{32, 32, PngImage(32, 32)}}),
                           Animated({Directory(2, {{16, 16, BitmapImage(16, 16, 4), 0, 0, 4}})}, {0})};
    for (const Bytes& file : files) {
        // Runs from no bytes to all but the last. Losing even one byte must be refused, because
        // the lengths stored in the file then reach past its end.
        for (size_t n = 0; n < file.size(); ++n) {
            IconPicture p;
            // Any status but Ok will do, since the cut may fall in the directory, a header or the
            // pixel data.
            ASSERT_NE(Read(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n)), p),
                      IconFileStatus::Ok)
                << n << " of " << file.size() << " bytes";
        }
    }
}

}  // namespace
}  // namespace np::gdi::test

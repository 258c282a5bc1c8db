/*
 * Reads one picture out of an icon, cursor or animated cursor held in memory, and writes pictures
 * back as icon or cursor files. ReadIconFile looks at the first four bytes: RIFF data goes through
 * ReadAnimated, which picks a frame and passes it to ReadDirectory, and other data goes there
 * directly. ReadDirectory chooses an entry and gives its bytes to the PNG or the bitmap decoder,
 * then sets the cursor flag and hot spot itself. The reading helpers share a bounded view whose
 * integer readers do no checking, so a range test has to come before them. Both writers go through
 * WriteDirectory, which emits the bitmap layout that DecodeBitmapImage reads.
 */
#include "platform/gdi/IconFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/gdi/ImageCodec.h"

namespace np::gdi {
namespace {

// A bounded view of bytes: every read says whether it fitted.
struct Bytes {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;

    // Subtracts instead of adding, so a huge count taken from a file cannot wrap: with size 20,
    // offset 10 and count 0xFFFFFFFF the test is count <= 10, which fails.
    bool Has(std::size_t offset, std::size_t count) const { return offset <= size && count <= size - offset; }
    // Little-endian and unchecked, like U32 and I32: the caller must have covered the bytes with
    // Has.
    std::uint16_t U16(std::size_t at) const {
        return static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8));
    }
    std::uint32_t U32(std::size_t at) const {
        return static_cast<std::uint32_t>(data[at]) | (static_cast<std::uint32_t>(data[at + 1]) << 8) |
               (static_cast<std::uint32_t>(data[at + 2]) << 16) |
               (static_cast<std::uint32_t>(data[at + 3]) << 24);
    }
    std::int32_t I32(std::size_t at) const { return static_cast<std::int32_t>(U32(at)); }
    // Checks nothing either; the new view is bounded by count alone, so the range must have passed
    // Has on this view first.
    Bytes Slice(std::size_t offset, std::size_t count) const { return Bytes{data + offset, count}; }
};

constexpr std::size_t kDirHeader = 6;
constexpr std::size_t kDirEntry = 16;
constexpr std::size_t kBitmapHeader = 40;

struct Entry {
    int width = 0;
    int height = 0;
    // Stays 0 for cursors, whose entries keep the hot spot in these bytes; cursor entries of equal
    // distance therefore tie, and the first one wins.
    int bits = 0;
    int hotX = 0;
    int hotY = 0;
    std::uint32_t length = 0;
    std::uint32_t offset = 0;
};

bool IsPng(Bytes b) {
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return b.Has(0, 8) && std::memcmp(b.data, kSignature, 8) == 0;
}

// Fills size and pixels alone; ReadDirectory adds the cursor fields. A side over 256 is refused
// even though the general decoder accepted the image.
IconFileStatus DecodePngImage(Bytes b, IconPicture& out) {
    DecodedImage image;
    const ImageStatus status = DecodeImage(b.data, b.size, image);
    if (status == ImageStatus::TooLarge) {
        return IconFileStatus::TooLarge;
    }
    if (status != ImageStatus::Ok) {
        return status == ImageStatus::Corrupt ? IconFileStatus::Corrupt : IconFileStatus::Unsupported;
    }
    if (image.width > kMaxIconSide || image.height > kMaxIconSide) {
        return IconFileStatus::TooLarge;
    }
    out.width = image.width;
    out.height = image.height;
    out.pixels = std::move(image.pixels);
    return IconFileStatus::Ok;
}

// A device-independent bitmap of twice the picture's height: the colour rows, then the 1-bit mask rows
// (a set bit is transparent), both bottom-up.
IconFileStatus DecodeBitmapImage(Bytes b, IconPicture& out) {
    if (!b.Has(0, kBitmapHeader)) {
        return IconFileStatus::Corrupt;
    }
    // The fields sit at fixed offsets inside the 40 bytes just checked; a longer header is allowed
    // and its extra bytes are skipped by starting the palette at headerSize.
    const std::uint32_t headerSize = b.U32(0);
    const std::int64_t width = b.I32(4);
    const std::int64_t doubleHeight = b.I32(8);
    const int planes = b.U16(12);
    const int bits = b.U16(14);
    const std::uint32_t compression = b.U32(16);
    const std::uint32_t coloursUsed = b.U32(32);
    if (headerSize < kBitmapHeader || headerSize > b.size || width <= 0 || doubleHeight <= 0 || planes != 1) {
        return IconFileStatus::Corrupt;
    }
    // The stored height counts colour and mask rows together: 64 means a picture 32 high. A stored
    // 1 halves to 0 and is refused below.
    const std::int64_t height = doubleHeight / 2;
    if (width > kMaxIconSide || height > kMaxIconSide) {
        return IconFileStatus::TooLarge;
    }
    if (height <= 0) {
        return IconFileStatus::Corrupt;
    }
    if (compression != 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)) {
        return IconFileStatus::Unsupported;
    }
    std::size_t at = headerSize;
    std::size_t paletteSize = 0;
    if (bits <= 8) {
        const std::size_t full = std::size_t{1} << bits;
        // Zero colours used means a full palette, 16 entries at 4 bits, and a larger count than
        // the depth can index is cut to that.
        paletteSize = coloursUsed == 0 || coloursUsed > full ? full : coloursUsed;
    }
    if (!b.Has(at, paletteSize * 4)) {
        return IconFileStatus::Corrupt;
    }
    const std::size_t palette = at;
    at += paletteSize * 4;
    // Rows are padded to whole 32-bit words. A 17-pixel row at 4 bits has 68 bits, (68 + 31) / 32
    // = 3 words, so 12 bytes; its mask row takes 4.
    const std::size_t colourStride = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
    const std::size_t maskStride = ((static_cast<std::size_t>(width) + 31) / 32) * 4;
    const std::size_t rows = static_cast<std::size_t>(height);
    if (!b.Has(at, colourStride * rows)) {
        return IconFileStatus::Corrupt;
    }
    const std::size_t colour = at;
    at += colourStride * rows;
    // Some writers leave the mask out of 32-bit images; their alpha says it all.
    const bool hasMask = b.Has(at, maskStride * rows);
    if (!hasMask && bits != 32) {
        return IconFileStatus::Corrupt;
    }
    const std::size_t mask = at;
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.pixels.assign(static_cast<std::size_t>(width) * rows, 0);
    // Set by the first 32-bit pixel with a nonzero alpha byte. It decides for the whole picture,
    // which is why the mask is applied in a second pass, after all colours are read.
    bool anyAlpha = false;
    for (std::size_t row = 0; row < rows; ++row) {
        // The file's last row is the picture's top one, so row 0 reads from rows - 1.
        const std::uint8_t* src = b.data + colour + (rows - 1 - row) * colourStride;
        std::uint32_t* dst = out.pixels.data() + row * static_cast<std::size_t>(width);
        for (std::int64_t x = 0; x < width; ++x) {
            std::uint32_t px = 0;
            switch (bits) {
                case 32:
                    px = src[x * 4] | (src[x * 4 + 1] << 8) | (src[x * 4 + 2] << 16) |
                         (static_cast<std::uint32_t>(src[x * 4 + 3]) << 24);
                    anyAlpha = anyAlpha || (px >> 24) != 0;
                    break;
                case 24:
                    px = src[x * 3] | (src[x * 3 + 1] << 8) | (src[x * 3 + 2] << 16);
                    break;
                default: {
                    const std::size_t bitPos = static_cast<std::size_t>(x) * bits;
                    // Leftmost pixels sit in the high bits. At 4 bits, x = 3 gives bitPos 12 and
                    // shift 8 - 4 - 4 = 0, the low half of byte 1; x = 2 gives shift 4, the high
                    // half.
                    const unsigned shift = 8 - bits - (bitPos % 8);
                    std::size_t index = (src[bitPos / 8] >> shift) & ((1u << bits) - 1);
                    // An index past a shortened palette leaves the pixel black instead of reading
                    // beyond the table.
                    if (index < paletteSize) {
                        const std::uint8_t* p = b.data + palette + index * 4;
                        px = p[0] | (p[1] << 8) | (p[2] << 16);
                    }
                    break;
                }
            }
            dst[x] = px;
        }
    }
    for (std::size_t row = 0; row < rows; ++row) {
        std::uint32_t* dst = out.pixels.data() + row * static_cast<std::size_t>(width);
        // Without a mask, m is null and no pixel counts as clear, so a 32-bit image with neither
        // mask nor alpha comes out fully opaque.
        const std::uint8_t* m = hasMask ? b.data + mask + (rows - 1 - row) * maskStride : nullptr;
        for (std::int64_t x = 0; x < width; ++x) {
            const bool clear = m && ((m[x / 8] >> (7 - x % 8)) & 1);
            if (anyAlpha) {
                continue;  // the colour's own alpha holds
            }
            // A set mask bit over a coloured pixel inverts the screen on Windows; a picture has no
            // such thing, so those pixels are shown black, which reads the same on light ground.
            const std::uint32_t rgb = dst[x] & 0xFFFFFF;
            if (!clear) {
                dst[x] = 0xFF000000u | rgb;
            } else {
                // Mask set over black becomes fully transparent 0; mask set over white, 0xFFFFFF,
                // becomes opaque black.
                dst[x] = rgb ? 0xFF000000u : 0;
            }
        }
    }
    return IconFileStatus::Ok;
}

// Checks all entries before decoding the chosen one. A single entry that is empty or runs past the
// data refuses the whole file, even if another entry would have been picked.
IconFileStatus ReadDirectory(Bytes b, int wantedSize, IconPicture& out) {
    if (!b.Has(0, kDirHeader)) {
        return IconFileStatus::Corrupt;
    }
    const int type = b.U16(2);
    const std::size_t count = b.U16(4);
    if (b.U16(0) != 0 || (type != 1 && type != 2)) {
        return IconFileStatus::Unsupported;
    }
    if (count == 0 || !b.Has(kDirHeader, count * kDirEntry)) {
        return IconFileStatus::Corrupt;
    }
    std::optional<Entry> best;
    // Smaller is better. With wantedSize 0 a 256-wide entry scores 0 and a 48-wide one 208, so the
    // largest wins; with wantedSize 40, entries of 32 and 48 both score 8.
    auto distance = [wantedSize](const Entry& e) {
        return wantedSize == 0 ? kMaxIconSide - e.width : std::abs(e.width - wantedSize);
    };
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = kDirHeader + i * kDirEntry;
        Entry e;
        // A side is stored in one byte, where 256 does not fit and is written as 0.
        e.width = b.data[at] == 0 ? 256 : b.data[at];
        e.height = b.data[at + 1] == 0 ? 256 : b.data[at + 1];
        if (type == 2) {
            e.hotX = b.U16(at + 4);
            e.hotY = b.U16(at + 6);
        } else {
            e.bits = b.U16(at + 6);
        }
        e.length = b.U32(at + 8);
        e.offset = b.U32(at + 12);
        if (e.length == 0 || !b.Has(e.offset, e.length)) {
            return IconFileStatus::Corrupt;
        }
        if (!best || distance(e) < distance(*best) ||
            (distance(e) == distance(*best) && e.bits > best->bits)) {
            best = e;
        }
    }
    const Bytes image = b.Slice(best->offset, best->length);
    const IconFileStatus status = IsPng(image) ? DecodePngImage(image, out) : DecodeBitmapImage(image, out);
    if (status != IconFileStatus::Ok) {
        // Drops whatever the decoder had filled in, so a failed read hands back an empty picture.
        out = IconPicture{};
        return status;
    }
    out.cursor = type == 2;
    // Clamped against the decoded width, not the one in the entry: a hot spot at 40 in a picture
    // 32 wide becomes 31. The stored value is unsigned, so no lower bound is needed.
    out.hotX = out.cursor ? std::min(best->hotX, out.width - 1) : 0;
    out.hotY = out.cursor ? std::min(best->hotY, out.height - 1) : 0;
    return IconFileStatus::Ok;
}

// Compares four characters, trailing space included as in "seq ". Data too short for a tag is
// simply no match.
bool Tag(Bytes b, std::size_t at, const char* tag) {
    return b.Has(at, 4) && std::memcmp(b.data + at, tag, 4) == 0;
}

// An animated cursor: a RIFF "ACON" form whose "fram" list holds each frame as a whole icon or
// cursor file. The first frame shown is the first of the sequence when there is one.
IconFileStatus ReadAnimated(Bytes b, int wantedSize, IconPicture& out) {
    if (!b.Has(0, 12) || !Tag(b, 8, "ACON")) {
        return IconFileStatus::Unsupported;
    }
    // The RIFF length leaves out the first 8 bytes, hence the + 8. Taking the smaller value
    // ignores bytes after the form and also bounds a length that claims more than there is.
    const std::size_t end = std::min<std::size_t>(b.size, std::size_t{b.U32(4)} + 8);
    std::vector<Bytes> frames;
    std::optional<std::uint32_t> firstStep;
    std::size_t at = 12;
    // Walks the chunks, each a tag, a length and a body. Unknown tags are stepped over, and fewer
    // than 8 bytes left at the end are ignored.
    while (at + 8 <= end) {
        const std::uint32_t length = b.U32(at + 4);
        const std::size_t body = at + 8;
        if (!b.Has(body, length) || body + length > end) {
            return IconFileStatus::Corrupt;
        }
        if (Tag(b, at, "seq ") && length >= 4) {
            // The first number of the sequence is the frame shown first. It is kept for later
            // because the frame list may come after this chunk.
            firstStep = b.U32(body);
        } else if (Tag(b, at, "LIST") && length >= 4 && Tag(b, body, "fram")) {
            std::size_t f = body + 4;
            while (f + 8 <= body + length) {
                const std::uint32_t frameLength = b.U32(f + 4);
                if (!b.Has(f + 8, frameLength) || f + 8 + frameLength > body + length) {
                    return IconFileStatus::Corrupt;
                }
                if (Tag(b, f, "icon")) {
                    frames.push_back(b.Slice(f + 8, frameLength));
                }
                // Bodies are padded to an even length that the stored length does not count: a
                // 5-byte body advances by 8 + 5 + 1 = 14.
                f += 8 + frameLength + (frameLength & 1);
            }
        }
        at = body + length + (length & 1);
    }
    if (frames.empty()) {
        return IconFileStatus::Corrupt;
    }
    // A step pointing beyond the frames found falls back to frame 0.
    const std::size_t index = firstStep && *firstStep < frames.size() ? *firstStep : 0;
    const IconFileStatus status = ReadDirectory(frames[index], wantedSize, out);
    // A frame stored as an icon is still a cursor here: the animation says so.
    out.cursor = status == IconFileStatus::Ok;
    return status;
}

// Low byte first, so 0x1234 is written as 34 12; bits above the sixteenth are dropped.
void Put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

}  // namespace

IconFileStatus ReadIconFile(const void* data, std::size_t size, int wantedSize, IconPicture& out) {
    out = IconPicture{};
    // Null data becomes an empty view, which fails the tag test and then the header test, giving
    // Corrupt.
    const Bytes b{static_cast<const std::uint8_t*>(data), data ? size : 0};
    if (Tag(b, 0, "RIFF")) {
        return ReadAnimated(b, wantedSize, out);
    }
    return ReadDirectory(b, wantedSize, out);
}

namespace {

// A directory of 32-bit images with their masks: type 1 icons, 2 cursors (hot spots in the entries).
std::vector<std::uint8_t> WriteDirectory(const std::vector<IconPicture>& pictures, int type) {
    std::vector<std::uint8_t> out;
    if (pictures.empty() || pictures.size() > 0xFFFF) {
        return out;
    }
    // All pictures are checked before the first byte is written, so a refusal returns an empty
    // vector and never half a file. The pixel count must match too, since the loops below index by
    // width and height.
    for (const IconPicture& p : pictures) {
        if (p.width <= 0 || p.height <= 0 || p.width > kMaxIconSide || p.height > kMaxIconSide ||
            p.pixels.size() != static_cast<std::size_t>(p.width) * p.height) {
            return out;
        }
    }
    Put16(out, 0);
    Put16(out, static_cast<unsigned>(type));
    Put16(out, static_cast<unsigned>(pictures.size()));
    // Image data starts after the whole directory. For two 32 by 32 pictures the first is at 6 + 2
    // * 16 = 38; each takes 40 + 4096 + 128 = 4264 bytes, so the second is at 4302.
    std::size_t offset = kDirHeader + kDirEntry * pictures.size();
    for (const IconPicture& p : pictures) {
        const std::size_t maskStride = ((static_cast<std::size_t>(p.width) + 31) / 32) * 4;
        // Must equal exactly what the second loop writes per picture, or the following offsets
        // point to the wrong place.
        const std::size_t imageSize =
            kBitmapHeader + static_cast<std::size_t>(p.width) * p.height * 4 + maskStride * p.height;
        out.push_back(static_cast<std::uint8_t>(p.width == 256 ? 0 : p.width));
        out.push_back(static_cast<std::uint8_t>(p.height == 256 ? 0 : p.height));
        out.push_back(0);
        out.push_back(0);
        if (type == 2) {
            Put16(out, static_cast<unsigned>(std::clamp(p.hotX, 0, p.width - 1)));
            Put16(out, static_cast<unsigned>(std::clamp(p.hotY, 0, p.height - 1)));
        } else {
            Put16(out, 1);
            Put16(out, 32);
        }
        Put32(out, static_cast<std::uint32_t>(imageSize));
        Put32(out, static_cast<std::uint32_t>(offset));
        offset += imageSize;
    }
    for (const IconPicture& p : pictures) {
        const int w = p.width;
        const int h = p.height;
        const std::size_t maskStride = ((static_cast<std::size_t>(w) + 31) / 32) * 4;
        Put32(out, static_cast<std::uint32_t>(kBitmapHeader));
        Put32(out, static_cast<std::uint32_t>(w));
        // Doubled to count the mask rows, as the reader expects.
        Put32(out, static_cast<std::uint32_t>(h * 2));
        Put16(out, 1);
        Put16(out, 32);
        // Six zero fields complete the 40-byte header: 16 bytes are written above and 24 here.
        // Zero compression means plain rows.
        for (int i = 0; i < 6; ++i) {
            Put32(out, 0);
        }
        for (int row = h - 1; row >= 0; --row) {
            for (int x = 0; x < w; ++x) {
                // Low byte first puts blue, green, red, alpha in the file; 32-bit rows need no
                // padding.
                Put32(out, p.pixels[static_cast<std::size_t>(row) * w + x]);
            }
        }
        for (int row = h - 1; row >= 0; --row) {
            std::vector<std::uint8_t> bits(maskStride, 0);
            for (int x = 0; x < w; ++x) {
                if ((p.pixels[static_cast<std::size_t>(row) * w + x] >> 24) == 0) {
                    // The mask marks fully transparent pixels alone; partial alpha lives in the
                    // colour. Pixel 10 sets 0x80 >> 2 = 0x20 in byte 1.
                    bits[static_cast<std::size_t>(x) / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
                }
            }
            out.insert(out.end(), bits.begin(), bits.end());
        }
    }
    return out;
}

}  // namespace

std::vector<std::uint8_t> WriteCursorFile(const IconPicture& picture) {
    return WriteDirectory({picture}, 2);
}

std::vector<std::uint8_t> WriteIconFile(const std::vector<IconPicture>& pictures) {
    return WriteDirectory(pictures, 1);
}

}  // namespace np::gdi

/*
 * Turns straight-alpha pixels into the bytes of a picture file, wholly in memory.
 * odGiEncodeRasterFile checks the picture, clears the output and dispatches to one encoder per
 * format. JPEG, GIF and TIFF go through their libraries, which deliver bytes by way of a memory
 * buffer or callbacks; BMP and TGA are laid out by hand, and PNG is left to the platform codec.
 * Each encoder reads the same packed words, top row first, through the small channel helpers. On
 * failure the output may hold part of a file, so it is meaningful only when the answer is true.
 */
#include "kit/gi/GiRasterWriters.h"

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include <gif_lib.h>
#include <jpeglib.h>
#include <tiffio.h>

#include "platform/gdi/ImageCodec.h"

namespace {

// On libjpeg's quality scale, which ends at 100.
constexpr int kJpegQuality = 90;

// Pixels are packed with alpha in the top byte, then red, green and blue: 0x80FF4020 has alpha
// 0x80, red 0xFF, green 0x40 and blue 0x20.
std::uint8_t red(std::uint32_t p) { return std::uint8_t(p >> 16); }
std::uint8_t green(std::uint32_t p) { return std::uint8_t(p >> 8); }
std::uint8_t blue(std::uint32_t p) { return std::uint8_t(p); }
std::uint8_t alpha(std::uint32_t p) { return std::uint8_t(p >> 24); }

// Low byte first, the order bitmap headers use, independent of the machine's own byte order.
void putLe16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

void putLe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    putLe16(out, v & 0xFFFF);
    putLe16(out, v >> 16);
}

// libjpeg reports fatal errors through a callback that must not return: we jump back out of it.
struct JpegError {
    // Must stay the first member: jpegFail receives a pointer to it and casts that to the whole
    // JpegError.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// libjpeg expects error_exit not to return, so control goes back to the setjmp in encodeJpeg,
// which then takes its failure branch.
void jpegFail(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

bool encodeJpeg(const OdGiStraightPixels& image, std::vector<std::uint8_t>& out) {
    jpeg_compress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = jpegFail;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // The row lives outside the jump's reach so that nothing with a destructor is skipped.
    std::vector<std::uint8_t> row(std::size_t(image.width) * 3);
    // setjmp answers 0 on the first pass and 1 when jpegFail jumps back here. It has to be armed
    // before the first libjpeg call that can fail.
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(image.width);
    info.image_height = JDIMENSION(image.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; they also reset the tables that
    // jpeg_set_quality then fills, so quality comes after.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, kJpegQuality, TRUE);
    jpeg_start_compress(&info, TRUE);
    for (int y = 0; y < image.height; ++y) {
        const std::uint32_t* src = image.pixels.data() + std::size_t(y) * std::size_t(image.width);
        // Alpha is dropped, as JPEG has no place for it; the colours are stored as they are,
        // without blending.
        for (int x = 0; x < image.width; ++x) {
            row[std::size_t(x) * 3] = red(src[x]);
            row[std::size_t(x) * 3 + 1] = green(src[x]);
            row[std::size_t(x) * 3 + 2] = blue(src[x]);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The memory destination reports its final address and size when compression finishes, so both
    // are read only after jpeg_finish_compress. The buffer was allocated by the library and is
    // freed here after the copy.
    out.assign(buffer, buffer + size);
    std::free(buffer);
    return true;
}

// GIF holds 256 colours: a picture with no more keeps them exactly, a grey one gets 256 greys, any
// other the nearest of a 6 x 7 x 6 colour cube.
struct GifPalette {
    std::vector<GifColorType> colours;
    std::unordered_map<std::uint32_t, std::uint8_t> exact;
    enum Kind { kExact, kGrey, kCube } kind = kExact;

    // Alpha is ignored. The exact lookup throws for a colour that is not in the map, so the
    // palette must come from the same picture. In the cube, red 255, green 128, blue 0 round to
    // steps 5, 3 and 0, giving 5 * 42 + 3 * 6 + 0 = 228; the highest index is 251.
    std::uint8_t index(std::uint32_t p) const {
        switch (kind) {
            case kExact:
                return exact.at(p & 0xFFFFFF);
            case kGrey:
                return green(p);
            case kCube:
                return std::uint8_t((red(p) * 5 + 127) / 255 * 42 + (green(p) * 6 + 127) / 255 * 6 +
                                    (blue(p) * 5 + 127) / 255);
        }
        return 0;
    }
};

GifPalette makeGifPalette(const OdGiStraightPixels& image) {
    GifPalette palette;
    bool grey = true;
    for (std::uint32_t p : image.pixels) {
        grey = grey && red(p) == green(p) && green(p) == blue(p);
        if (palette.kind == GifPalette::kExact && !palette.exact.count(p & 0xFFFFFF)) {
            // Indices are single bytes, so a 257th distinct colour ends the exact palette.
            if (palette.exact.size() == 256) {
                palette.kind = GifPalette::kCube;
                palette.exact.clear();
                if (!grey)
                    break;
                continue;
            }
            // The index is the number of colours seen before, which matches the position of the
            // entry pushed onto colours next.
            palette.exact.emplace(p & 0xFFFFFF, std::uint8_t(palette.exact.size()));
            palette.colours.push_back({red(p), green(p), blue(p)});
        }
    }
    if (palette.kind == GifPalette::kExact) {
        // The colour map's size is a power of two.
        std::size_t size = 2;
        // Five colours give a map of 8; the three black entries added are not referred to by a
        // pixel.
        while (size < palette.colours.size())
            size *= 2;
        palette.colours.resize(size, GifColorType{0, 0, 0});
        return palette;
    }
    palette.colours.clear();
    if (grey) {
        palette.kind = GifPalette::kGrey;
        for (int i = 0; i < 256; ++i)
            palette.colours.push_back({GifByteType(i), GifByteType(i), GifByteType(i)});
        return palette;
    }
    palette.kind = GifPalette::kCube;
    // The nesting order fixes the numbering that index() computes: blue moves by 1, green by 6 and
    // red by 42. Change one only together with the other.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 7; ++g)
            for (int b = 0; b < 6; ++b)
                palette.colours.push_back(
                    {GifByteType(r * 255 / 5), GifByteType(g * 255 / 6), GifByteType(b * 255 / 5)});
    // The cube has 252 colours; four black ones bring the map to a power of two.
    palette.colours.resize(256, GifColorType{0, 0, 0});
    return palette;
}

// UserData is the output vector given to EGifOpen. Returning the full size tells giflib that
// everything was written.
int gifWrite(GifFileType* gif, const GifByteType* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + size);
    return size;
}

bool encodeGif(const OdGiStraightPixels& image, std::vector<std::uint8_t>& out) {
    // GIF stores its sides in 16 bits.
    if (image.width > 0xFFFF || image.height > 0xFFFF)
        return false;
    const GifPalette palette = makeGifPalette(image);
    int error = 0;
    GifFileType* gif = EGifOpen(&out, gifWrite, &error);
    if (!gif)
        return false;
    ColorMapObject* map = GifMakeMapObject(int(palette.colours.size()), palette.colours.data());
    bool ok = map && EGifPutScreenDesc(gif, image.width, image.height, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, image.width, image.height, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> row(std::size_t(image.width));
    for (int y = 0; ok && y < image.height; ++y) {
        const std::uint32_t* src = image.pixels.data() + std::size_t(y) * std::size_t(image.width);
        for (int x = 0; x < image.width; ++x)
            row[std::size_t(x)] = palette.index(src[x]);
        ok = EGifPutLine(gif, row.data(), image.width) == GIF_OK;
    }
    // The close runs even after a failed line, since it releases gif; it also writes the end of
    // the file, so its own failure makes the result false.
    if (EGifCloseFile(gif, &error) != GIF_OK)
        ok = false;
    // giflib made its own copy of the map for the screen description, so this one is still ours to
    // free.
    GifFreeMapObject(map);
    return ok;
}

// libtiff writes through these into a growing buffer.
struct TiffBuffer {
    // Not owned: it points at the caller's output, which must outlive the TIFF handle.
    std::vector<std::uint8_t>* bytes;
    // Where the next write lands; tiffWrite and tiffSeek move it and keep the vector at least this
    // long.
    toff_t position = 0;
};

tsize_t tiffRead(thandle_t, tdata_t, tsize_t) { return 0; }

// Overwrites in place and grows the vector only when needed, because libtiff returns to earlier
// offsets to fill in values. Writing 20 bytes at position 100 of a 110-byte buffer replaces 10 and
// extends it to 120.
tsize_t tiffWrite(thandle_t handle, tdata_t data, tsize_t size) {
    auto* buffer = static_cast<TiffBuffer*>(handle);
    const std::size_t end = std::size_t(buffer->position) + std::size_t(size);
    if (buffer->bytes->size() < end)
        buffer->bytes->resize(end);
    std::memcpy(buffer->bytes->data() + buffer->position, data, std::size_t(size));
    buffer->position = end;
    return size;
}

toff_t tiffSeek(thandle_t handle, toff_t offset, int whence) {
    auto* buffer = static_cast<TiffBuffer*>(handle);
    toff_t base = whence == SEEK_CUR ? buffer->position : whence == SEEK_END ? buffer->bytes->size() : 0;
    buffer->position = base + offset;
    // Seeking past the end fills the gap with zeros, so later writes start inside the vector.
    if (buffer->bytes->size() < buffer->position)
        buffer->bytes->resize(std::size_t(buffer->position));
    return buffer->position;
}

int tiffClose(thandle_t) { return 0; }
toff_t tiffSize(thandle_t handle) { return static_cast<TiffBuffer*>(handle)->bytes->size(); }
// Answering 0 says that mapping is not available, so libtiff uses the other callbacks.
int tiffMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void tiffUnmap(thandle_t, tdata_t, toff_t) {}

void tiffQuiet(const char*, const char*, va_list) {}

bool encodeTiff(const OdGiStraightPixels& image, std::vector<std::uint8_t>& out) {
    // libtiff keeps these handlers for the whole process, so its messages are silenced for other
    // users of the library as well.
    TIFFSetErrorHandler(tiffQuiet);
    TIFFSetWarningHandler(tiffQuiet);
    TiffBuffer buffer{&out};
    TIFF* tiff = TIFFClientOpen("picture", "w", &buffer, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize,
                                tiffMap, tiffUnmap);
    if (!tiff)
        return false;
    const int channels = image.hasAlpha ? 4 : 3;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, std::uint32_t(image.width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, std::uint32_t(image.height));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, channels);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    // The predictor tag belongs to the LZW codec and is known to libtiff only once that
    // compression is chosen, so this order matters.
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    if (image.hasAlpha) {
        // Declares the fourth sample as alpha that has not been multiplied into the colours, which
        // is how the pixels arrive.
        const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    // libtiff works out the strip size from the length of a row, so width, samples and bits must
    // be set before.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    std::vector<std::uint8_t> row(std::size_t(image.width) * std::size_t(channels));
    bool ok = true;
    for (int y = 0; ok && y < image.height; ++y) {
        const std::uint32_t* src = image.pixels.data() + std::size_t(y) * std::size_t(image.width);
        for (int x = 0; x < image.width; ++x) {
            std::uint8_t* dst = row.data() + std::size_t(x) * std::size_t(channels);
            dst[0] = red(src[x]);
            dst[1] = green(src[x]);
            dst[2] = blue(src[x]);
            if (image.hasAlpha)
                dst[3] = alpha(src[x]);
        }
        // The row is refilled for each line, so it does not matter if the predictor changes it
        // while encoding.
        ok = TIFFWriteScanline(tiff, row.data(), std::uint32_t(y), 0) == 1;
    }
    // The directory is written before ok is looked at, and the handle is closed in either case.
    ok = TIFFWriteDirectory(tiff) == 1 && ok;
    TIFFClose(tiff);
    return ok;
}

// Windows bitmap: a file header, a 40-byte information header and 24-bit rows from the bottom up,
// each padded to four bytes.
bool encodeBmp(const OdGiStraightPixels& image, std::vector<std::uint8_t>& out) {
    // Three pixels take 9 bytes and are padded to 12; two such rows make 24 bytes of data and a
    // file of 78.
    const std::uint64_t stride = (std::uint64_t(image.width) * 3 + 3) / 4 * 4;
    const std::uint64_t dataSize = stride * std::uint64_t(image.height);
    // The headers store sizes in 32 bits. The 54 bytes are the 14-byte file header plus the
    // 40-byte information header.
    if (dataSize + 54 > 0xFFFFFFFFull)
        return false;
    out.clear();
    out.reserve(std::size_t(dataSize) + 54);
    out.push_back('B');
    out.push_back('M');
    putLe32(out, std::uint32_t(dataSize + 54));
    putLe32(out, 0);
    putLe32(out, 54);
    putLe32(out, 40);
    putLe32(out, std::uint32_t(image.width));
    putLe32(out, std::uint32_t(image.height));
    putLe16(out, 1);
    putLe16(out, 24);
    putLe32(out, 0);  // no compression
    putLe32(out, std::uint32_t(dataSize));
    putLe32(out, 3780);  // 96 dots per inch, in dots per metre
    putLe32(out, 3780);
    putLe32(out, 0);
    putLe32(out, 0);
    // A positive height in the header means bottom row first, so the top-down source is walked
    // backwards. Alpha is not written.
    for (int y = image.height - 1; y >= 0; --y) {
        const std::uint32_t* src = image.pixels.data() + std::size_t(y) * std::size_t(image.width);
        for (int x = 0; x < image.width; ++x) {
            out.push_back(blue(src[x]));
            out.push_back(green(src[x]));
            out.push_back(red(src[x]));
        }
        for (std::uint64_t pad = std::uint64_t(image.width) * 3; pad < stride; ++pad)
            out.push_back(0);
    }
    return true;
}

// Truevision TGA: an 18-byte header and uncompressed blue-green-red(-alpha) pixels, top row first.
bool encodeTga(const OdGiStraightPixels& image, std::vector<std::uint8_t>& out) {
    // TGA keeps each side in two bytes.
    if (image.width > 0xFFFF || image.height > 0xFFFF)
        return false;
    const int bytes = image.hasAlpha ? 4 : 3;
    // The fields left at zero mean no identification text, no colour map and an origin of 0.
    out.assign(18, 0);
    out[2] = 2;  // uncompressed true colour
    // Low byte first: a width of 600 is 0x0258 and is stored as 0x58, 0x02.
    out[12] = std::uint8_t(image.width);
    out[13] = std::uint8_t(image.width >> 8);
    out[14] = std::uint8_t(image.height);
    out[15] = std::uint8_t(image.height >> 8);
    out[16] = std::uint8_t(bytes * 8);
    out[17] = std::uint8_t(0x20 | (image.hasAlpha ? 8 : 0));  // top-left origin, alpha bits
    out.reserve(18 + image.pixels.size() * std::size_t(bytes));
    // Rows have no padding and the source is also top row first, so the pixels can be written in
    // one pass.
    for (std::uint32_t p : image.pixels) {
        out.push_back(blue(p));
        out.push_back(green(p));
        out.push_back(red(p));
        if (image.hasAlpha)
            out.push_back(alpha(p));
    }
    return true;
}

}  // namespace

// Expects the extension without its dot; an empty one gives kUnknown.
OdGiRasterFileFormat odGiRasterFormatOfExtension(const std::string& extension) {
    std::string e = extension;
    // The character is taken as unsigned char because std::tolower is undefined for negative
    // values, which plain char can yield for non-ASCII letters.
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (e == "png")
        return OdGiRasterFileFormat::kPng;
    if (e == "jpg" || e == "jpeg" || e == "jpe")
        return OdGiRasterFileFormat::kJpeg;
    if (e == "gif")
        return OdGiRasterFileFormat::kGif;
    if (e == "tif" || e == "tiff")
        return OdGiRasterFileFormat::kTiff;
    if (e == "bmp" || e == "dib")
        return OdGiRasterFileFormat::kBmp;
    if (e == "tga")
        return OdGiRasterFileFormat::kTga;
    return OdGiRasterFileFormat::kUnknown;
}

bool odGiEncodeRasterFile(const OdGiStraightPixels& image, OdGiRasterFileFormat format,
                          std::vector<std::uint8_t>& out) {
    // The encoders index pixels by width and height without checks of their own, so the count must
    // match exactly. The signs are tested first, before the casts to an unsigned type.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != std::size_t(image.width) * std::size_t(image.height))
        return false;
    out.clear();
    switch (format) {
        case OdGiRasterFileFormat::kPng:
            return np::gdi::EncodePng(image.pixels.data(), image.width, image.height, image.width, image.hasAlpha,
                                      out, true);
        case OdGiRasterFileFormat::kJpeg:
            return encodeJpeg(image, out);
        case OdGiRasterFileFormat::kGif:
            return encodeGif(image, out);
        case OdGiRasterFileFormat::kTiff:
            return encodeTiff(image, out);
        case OdGiRasterFileFormat::kBmp:
            return encodeBmp(image, out);
        case OdGiRasterFileFormat::kTga:
            return encodeTga(image, out);
        // Leaves the switch and answers false with the output empty.
        case OdGiRasterFileFormat::kUnknown:
            break;
    }
    return false;
}

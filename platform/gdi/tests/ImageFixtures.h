// Test helpers: small image files of every format, made in memory.
#pragma once

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "platform/gdi/ImageCodec.h"

namespace np::gdi::test {

// Rows are packed, so the stride equals the width. A failed encoding is recorded as a test failure
// but does not stop the caller, because gtest's ASSERT macros cannot be used in a function that
// returns a value.
inline std::vector<std::uint8_t> Png(const std::vector<std::uint32_t>& px, int w, int h, bool alpha) {
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(EncodePng(px.data(), w, h, w, alpha, out));
    return out;
}

// Builds a picture of one colour, so a test can compare any pixel with the input apart from JPEG's
// loss.
inline std::vector<std::uint8_t> Jpeg(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    // The error manager must be in place before jpeg_create_compress, which may already report
    // through it. The standard one ends the process on a fatal error, so no status is checked
    // below.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    // A null pointer and zero size tell libjpeg to allocate the buffer itself; both variables are
    // final only after jpeg_finish_compress.
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &mem, &size);
    cinfo.image_width = w;
    cinfo.image_height = h;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set first; the quality comes
    // after, or the defaults would replace it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<std::uint8_t> row(static_cast<size_t>(w) * 3);
    for (int x = 0; x < w; ++x) {
        row[x * 3] = r;
        row[x * 3 + 1] = g;
        row[x * 3 + 2] = b;
    }
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&cinfo, &p, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The bytes are copied before free. jpeg_destroy_compress does not release this buffer; it
    // belongs to the caller.
    std::vector<std::uint8_t> out(mem, mem + size);
    jpeg_destroy_compress(&cinfo);
    free(mem);
    return out;
}

// giflib's output callback. It appends to the vector passed as user data to EGifOpen and returns
// n, since giflib takes any other count as a write error.
inline int GifWrite(GifFileType* gif, const GifByteType* data, int n) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + n);
    return n;
}

// A 3 x 2 GIF with colours red, green, blue; index 2 is transparent when transparent is set.
inline std::vector<std::uint8_t> Gif(bool transparent) {
    std::vector<std::uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, GifWrite, &error);
    GifColorType colors[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}};
    // giflib accepts only colour maps whose size is a power of two, so a fourth, unused black
    // entry fills up the three colours.
    ColorMapObject* map = GifMakeMapObject(4, colors);
    EGifPutScreenDesc(gif, 3, 2, 2, 0, map);
    if (transparent) {
        GraphicsControlBlock gcb{};
        // The extension applies to the image that follows it, so it has to be written before the
        // image descriptor.
        gcb.TransparentColor = 2;
        GifByteType ext[4];
        const size_t n = EGifGCBToExtension(&gcb, ext);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext);
    }
    EGifPutImageDesc(gif, 0, 0, 3, 2, false, nullptr);
    GifPixelType rows[2][3] = {{0, 1, 2}, {2, 1, 0}};
    EGifPutLine(gif, rows[0], 3);
    EGifPutLine(gif, rows[1], 3);
    EGifCloseFile(gif, &error);
    // The screen descriptor call made its own copy of the map, so this one is still ours to free
    // after the file is closed.
    GifFreeMapObject(map);
    return out;
}

inline void Put16(std::vector<std::uint8_t>& v, size_t at, unsigned x) {
    v[at] = x & 0xFF;
    v[at + 1] = (x >> 8) & 0xFF;
}
// Stores the low byte first, as BMP fields need. Access through at() throws when the offset lies
// outside the vector.
inline void Put32(std::vector<std::uint8_t>& v, size_t at, std::uint32_t x) {
    for (int i = 0; i < 4; ++i) {
        v.at(at + i) = static_cast<std::uint8_t>((x >> (8 * i)) & 0xFF);
    }
}

// A BMP with a 40-byte header; pixel bytes are given row by row as stored.
inline std::vector<std::uint8_t> Bmp(int w, int h, int bpp, std::uint32_t compression,
                                     const std::vector<std::uint32_t>& palette,
                                     const std::vector<std::uint8_t>& bits) {
    // The pixels follow 14 bytes of file header, 40 of info header and 4 per palette entry: two
    // colours put them at 62.
    const size_t off = 14 + 40 + palette.size() * 4;
    std::vector<std::uint8_t> v(off + bits.size());
    v[0] = 'B';
    v[1] = 'M';
    Put32(v, 2, static_cast<std::uint32_t>(v.size()));
    Put32(v, 10, static_cast<std::uint32_t>(off));
    Put32(v, 14, 40);
    Put32(v, 18, static_cast<std::uint32_t>(w));
    // A negative height keeps its bit pattern, so -1 is stored as 0xFFFFFFFF and marks a top-down
    // picture.
    Put32(v, 22, static_cast<std::uint32_t>(h));
    Put16(v, 26, 1);
    Put16(v, 28, bpp);
    Put32(v, 30, compression);
    Put32(v, 46, static_cast<std::uint32_t>(palette.size()));
    for (size_t i = 0; i < palette.size(); ++i) {
        Put32(v, 54 + i * 4, palette[i]);
    }
    // The bytes go in unchanged and unchecked. Callers pad the rows themselves and can pass too
    // few bytes to make a broken file.
    std::memcpy(v.data() + off, bits.data(), bits.size());
    return v;
}

}  // namespace np::gdi::test

/*
 * Turns PNG, JPEG, GIF, BMP and TIFF data in memory into straight 0xAARRGGBB pixels, rows
 * top-down, and writes such pixels as PNG. DecodeImage clears the result, recognises the format by
 * its leading bytes and hands over to one decoder; each decoder has Prepare check the size and
 * allocate the pixels before it stores any. The PNG and JPEG libraries report errors by a long
 * jump back into the function that called them, while the GIF and TIFF ones return codes.
 * EncodePng either runs libpng row by row or, in quick mode, compresses bands of rows on several
 * threads and joins them into one stream.
 */
#include "platform/gdi/ImageCodec.h"

#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace np::gdi {
namespace {

bool SizeAllowed(std::int64_t width, std::int64_t height) {
    // The sides are tested before the product, so width * height is only computed for values
    // already within the limit.
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= kMaxImagePixels;
}

// Separates senseless sizes (Corrupt) from merely big ones (TooLarge), and takes pixel memory only
// after both tests. Pixels start as 0, transparent black.
ImageStatus Prepare(DecodedImage& image, std::int64_t width, std::int64_t height, ImageFileType type) {
    if (width <= 0 || height <= 0) {
        return ImageStatus::Corrupt;
    }
    if (!SizeAllowed(width, height)) {
        return ImageStatus::TooLarge;
    }
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.type = type;
    image.pixels.assign(static_cast<size_t>(width * height), 0);
    return ImageStatus::Ok;
}

// Does no masking, so each channel must already be 0..255: Argb(255, 0x12, 0x34, 0x56) is
// 0xFF123456, while a larger value would spill into its neighbour.
std::uint32_t Argb(unsigned a, unsigned r, unsigned g, unsigned b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// ---- PNG ------------------------------------------------------------------------------------------

struct PngReader {
    const std::uint8_t* data;
    size_t size;
    // Never exceeds size, which lets PngRead subtract the two without wrapping.
    size_t pos;
};

void PngRead(png_structp png, png_bytep out, png_size_t count) {
    auto* r = static_cast<PngReader*>(png_get_io_ptr(png));
    if (count > r->size - r->pos) {
        // Does not return: libpng jumps to the setjmp point of DecodePng, so the copy below is
        // never reached with too large a count.
        png_error(png, "truncated");
    }
    std::memcpy(out, r->data + r->pos, count);
    r->pos += count;
}

// Swallows libpng's warnings, which would otherwise go to stderr.
void PngQuiet(png_structp, png_const_charp) {}

ImageStatus DecodePng(const std::uint8_t* data, size_t size, DecodedImage& image) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, PngQuiet);
    if (!png) {
        return ImageStatus::Corrupt;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return ImageStatus::Corrupt;
    }
    PngReader reader{data, size, 0};
    // Filled before setjmp and only read after it, so the jump leaves them consistent.
    std::vector<png_bytep> rows;
    ImageStatus status = ImageStatus::Corrupt;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        image = DecodedImage{};
        return status;
    }
    png_set_read_fn(png, &reader, PngRead);
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colorType = png_get_color_type(png, info);
    const bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // Asked before png_read_update_info, which rewrites info to describe the converted rows. A
    // tRNS entry gives transparency to images without an alpha channel.
    image.hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || trns;
    // From here to the filler call, each source layout is brought to four bytes per pixel:
    // palettes, low-depth grey and tRNS are expanded, 16-bit samples cut to 8, grey spread to
    // three channels.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    // Blue first in memory, with alpha last, reads as 0xAARRGGBB on a little-endian machine.
    png_set_bgr(png);
    // Gives pixels without alpha an opaque fourth byte; those that have alpha keep their own.
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    status = Prepare(image, width, height, ImageFileType::Png);
    // libpng will write straight into image.pixels, so a converted row must be exactly four bytes
    // per pixel, or it would run into the next row or past the end.
    if (status != ImageStatus::Ok || png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) {
        if (status == ImageStatus::Ok) {
            status = ImageStatus::Corrupt;
        }
        png_destroy_read_struct(&png, &info, nullptr);
        image = DecodedImage{};
        return status;
    }
    status = ImageStatus::Corrupt;
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) {
        // Each row pointer aims into the pixel vector, which must not be resized until reading is
        // done.
        rows[y] = reinterpret_cast<png_bytep>(&image.pixels[static_cast<size_t>(y) * width]);
    }
    png_read_image(png, rows.data());
    // Reads on to the closing chunk, so a file cut off after its pixel data is refused as well.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return ImageStatus::Ok;
}

struct PngWriter {
    std::vector<std::uint8_t>* out;
};

void PngWrite(png_structp png, png_bytep data, png_size_t count) {
    auto* w = static_cast<PngWriter*>(png_get_io_ptr(png));
    w->out->insert(w->out->end(), data, data + count);
}

void PngFlush(png_structp) {}

// PNG and zlib store numbers high byte first: 13 becomes 00 00 00 0D.
void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    const std::uint8_t b[4] = {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8),
                               std::uint8_t(v)};
    out.insert(out.end(), b, b + 4);
}

// One band of rows, filtered and compressed apart from the others.
struct PngStrip {
    std::vector<std::uint8_t> packed;  // raw deflate data, ending on a byte boundary
    uLong adler = 0;                   // of the filtered rows
    uLong length = 0;                  // bytes of filtered rows
    // Remains false until the band is completely packed; one such band makes EncodePngQuick give
    // up the whole image.
    bool ok = false;
};

// Feeds the input to the stream, growing the output as it needs; true when the flush is complete.
bool DeflateAll(z_stream& z, std::vector<std::uint8_t>& packed, int flush) {
    for (;;) {
        // Keeps at least 64 bytes free on each call, enough for a flush marker to fit with room
        // over, which the finished test below relies on.
        if (packed.size() - z.total_out < 64) {
            packed.resize(packed.size() * 2 + 4096);
        }
        // Recomputed every round, because the resize may have moved the buffer; total_out is the
        // number of bytes already written.
        z.next_out = packed.data() + z.total_out;
        z.avail_out = uInt(packed.size() - z.total_out);
        const int rc = deflate(&z, flush);
        if (rc == Z_STREAM_END) {
            return true;
        }
        // Z_BUF_ERROR just means no progress was possible this time and is not a failure.
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            return false;
        }
        // Input used up and output space left over means deflate holds nothing more for this
        // flush. With Z_FINISH, Z_STREAM_END is the sole sign of completion.
        if (z.avail_in == 0 && z.avail_out != 0 && flush != Z_FINISH) {
            return true;
        }
    }
}

// Rows y0..y1 with the "up" filter (a drawing's rows repeat the row above), as raw deflate: the last
// band finishes the stream, the others end with a sync flush so that the bands follow one another
// as one stream.
void PackStrip(const std::uint32_t* pixels, int width, long stride, bool withAlpha, int y0, int y1, bool last,
               PngStrip& strip) {
    // May run as a thread's body, where an escaping exception would end the process; running out
    // of memory is turned into a failed band instead.
    try {
        const std::size_t bpp = withAlpha ? 4 : 3, bytes = std::size_t(width) * bpp;
        // prev starts as zeros, which is what PNG defines as the row above the first one. row has
        // one extra byte for the filter type.
        std::vector<std::uint8_t> prev(bytes, 0), cur(bytes), row(bytes + 1);
        // Spreads a row into the file's byte order: red, green, blue and, if wanted, alpha.
        auto unpack = [&](int y, std::vector<std::uint8_t>& to) {
            const std::uint32_t* src = pixels + static_cast<long>(y) * stride;
            std::uint8_t* d = to.data();
            for (int x = 0; x < width; ++x) {
                const std::uint32_t v = src[x];
                *d++ = static_cast<std::uint8_t>(v >> 16);
                *d++ = static_cast<std::uint8_t>(v >> 8);
                *d++ = static_cast<std::uint8_t>(v);
                if (withAlpha) {
                    *d++ = static_cast<std::uint8_t>(v >> 24);
                }
            }
        };
        // The row above the band comes from the source pixels, not from the neighbouring band's
        // work, so bands can be packed in any order.
        if (y0 > 0) {
            unpack(y0 - 1, prev);
        }
        z_stream z{};
        // Level 2 with raw deflate: fast, and the filtered rows of a drawing are mostly zeros.
        if (deflateInit2(&z, 2, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            return;
        }
        // A first guess of an eighth of the raw size, which DeflateAll enlarges when needed: 100
        // rows of 4000 bytes start with 400000 / 8 + 4096 = 54096.
        strip.packed.resize(bytes * std::size_t(y1 - y0) / 8 + 4096);
        // This call yields Adler-32's starting value, 1.
        strip.adler = adler32(0, nullptr, 0);
        bool ok = true;
        row[0] = 2;  // up
        for (int y = y0; y < y1 && ok; ++y) {
            unpack(y, cur);
            for (std::size_t i = 0; i < bytes; ++i) {
                // The difference wraps modulo 256, as the filter requires: 3 below 5 is stored as
                // 254, and the decoder's 254 + 5 wraps back to 3.
                row[i + 1] = std::uint8_t(cur[i] - prev[i]);
            }
            // The row just filtered becomes the row above for the next one. It must come after the
            // differences are taken; the old buffer is reused by unpack.
            cur.swap(prev);
            strip.adler = adler32(strip.adler, row.data(), uInt(row.size()));
            z.next_in = row.data();
            z.avail_in = uInt(row.size());
            // Flushing only on the band's last row keeps compression good. The sync flush ends on
            // a whole byte without closing the stream, so the next band's bytes can follow
            // directly.
            const int flush = y + 1 < y1 ? Z_NO_FLUSH : (last ? Z_FINISH : Z_SYNC_FLUSH);
            ok = DeflateAll(z, strip.packed, flush);
        }
        // Cuts off the unused tail, since the joiner copies the whole vector.
        strip.packed.resize(z.total_out);
        // Includes the filter byte of each row, as the checksum does; adler32_combine needs this
        // exact count.
        strip.length = uLong(row.size()) * uLong(y1 - y0);
        deflateEnd(&z);
        strip.ok = ok;
    } catch (const std::bad_alloc&) {
        strip.ok = false;
    }
}

// The quick encoding: bands of rows compressed side by side on threads of their own and joined as
// one zlib stream in one IDAT chunk (the file is an ordinary PNG; the same pixels as one pass).
bool EncodePngQuick(const std::uint32_t* pixels, int width, int height, long stride, bool withAlpha,
                    std::vector<std::uint8_t>& out) {
    // hardware_concurrency may return 0 when unknown; the outer max still leaves one.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency() / 2);
    // One band per 64 rows, at least 1 and at most 8 or half the cores. On 16 cores a height of
    // 300 gives 4 bands, a height of 1080 gives 8.
    const int strips = std::clamp(height / 64, 1, int(std::min(8u, cores)));
    std::vector<PngStrip> parts(static_cast<size_t>(strips));
    auto pack = [&](int s) {
        // Dividing after multiplying leaves no gap or overlap: 200 rows in 3 bands split at 0, 66,
        // 133 and 200.
        PackStrip(pixels, width, stride, withAlpha, height * s / strips, height * (s + 1) / strips,
                  s + 1 == strips, parts[static_cast<size_t>(s)]);
    };
    // A band whose thread cannot be started (no memory left for its stack) is packed here.
    std::vector<std::thread> threads;
    try {
        // Reserved up front so that adding a thread never reallocates. If even this fails, the
        // capacity stays 0 and the loop below packs each band on the calling thread.
        threads.reserve(static_cast<size_t>(strips));
    } catch (const std::bad_alloc&) {
        threads.clear();
    }
    for (int s = 1; s < strips; ++s) {
        try {
            if (threads.size() == threads.capacity()) {
                pack(s);
                continue;
            }
            threads.emplace_back(pack, s);
        } catch (...) {
            pack(s);
        }
    }
    // The calling thread takes band 0 itself while the others run.
    pack(0);
    // All threads must be done before parts is read, and before the locals they refer to go away.
    for (auto& t : threads) {
        t.join();
    }
    uLong adler = adler32(0, nullptr, 0);
    std::size_t packed = 0;
    for (const PngStrip& s : parts) {
        if (!s.ok) {
            return false;
        }
        // Joins the per-band checksums into that of the whole data, as if it had been summed in
        // one go; the bands must be taken in order.
        adler = adler32_combine(adler, s.adler, z_off_t(s.length));
        packed += s.packed.size();
    }
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The 64 covers all bytes besides the packed data: 8 signature, 25 IHDR, 12 around IDAT, 6
    // zlib header and checksum, 12 IEND, 63 in all.
    out.reserve(packed + 64);
    out.assign(kSignature, kSignature + 8);
    // Writes a chunk whose length is not known beforehand: a zero placeholder, the type, the body,
    // then the real length put in place.
    auto chunk = [&out](const char* type, auto&& body) {
        const std::size_t at = out.size();
        PutBe32(out, 0);
        out.insert(out.end(), type, type + 4);
        body();
        // The 8 bytes taken off are the length field and the type, neither of which the length
        // counts.
        const std::size_t length = out.size() - at - 8;
        for (int i = 0; i < 4; ++i) {
            out[at + std::size_t(i)] = std::uint8_t(length >> (24 - 8 * i));
        }
        // The checksum starts at the type, 4 bytes in, and covers type and body but not the length
        // field.
        PutBe32(out, std::uint32_t(crc32(0, out.data() + at + 4, uInt(length + 4))));
    };
    chunk("IHDR", [&] {
        PutBe32(out, std::uint32_t(width));
        PutBe32(out, std::uint32_t(height));
        // Bit depth 8, then colour type 6 for RGBA or 2 for RGB; the zeros are the standard
        // compression, the standard filtering and no interlacing.
        const std::uint8_t rest[5] = {8, std::uint8_t(withAlpha ? 6 : 2), 0, 0, 0};
        out.insert(out.end(), rest, rest + 5);
    });
    chunk("IDAT", [&] {
        const std::uint8_t header[2] = {0x78, 0x01};  // deflate, 32 KB window, fastest
        out.insert(out.end(), header, header + 2);
        for (const PngStrip& s : parts) {
            out.insert(out.end(), s.packed.begin(), s.packed.end());
        }
        // The bands are raw deflate, so the zlib wrapper is put on by hand: two header bytes in
        // front and the combined checksum, high byte first, at the end.
        PutBe32(out, std::uint32_t(adler));
    });
    chunk("IEND", [] {});
    return true;
}

// ---- JPEG -----------------------------------------------------------------------------------------

struct JpegError {
    // Must stay the first member: libjpeg keeps a pointer to it, and the handlers cast that
    // pointer back to JpegError.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    bool truncated = false;
};

// libjpeg requires error_exit not to return, so control goes back to the setjmp in DecodeJpeg.
void JpegFail(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

// Replaces the library's own output, so warnings and trace messages print nothing. Negative levels
// are warnings; those other than an early end are ignored.
void JpegMessage(j_common_ptr cinfo, int level) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    // A file that ends early is filled with grey by the library; we call it damaged instead.
    if (level < 0 && err->mgr.msg_code == JWRN_JPEG_EOF) {
        err->truncated = true;
    }
}

ImageStatus DecodeJpeg(const std::uint8_t* data, size_t size, DecodedImage& image) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegFail;
    err.mgr.emit_message = JpegMessage;
    std::vector<std::uint8_t> row;
    ImageStatus status = ImageStatus::Corrupt;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        image = DecodedImage{};
        return status;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    // libjpeg does not convert CMYK to RGB. YCCK is brought to CMYK by the library, and both are
    // then turned into RGB in the row loop.
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&cinfo);
    // The output size is taken after jpeg_start_decompress, which settles it.
    status = Prepare(image, cinfo.output_width, cinfo.output_height, ImageFileType::Jpeg);
    if (status != ImageStatus::Ok) {
        jpeg_destroy_decompress(&cinfo);
        image = DecodedImage{};
        return status;
    }
    status = ImageStatus::Corrupt;
    const int comps = cinfo.output_components;
    row.resize(static_cast<size_t>(cinfo.output_width) * comps);
    // Rows are decoded one at a time, and the loop stops as soon as the data is found to have
    // ended early, before more filler rows are stored.
    while (cinfo.output_scanline < cinfo.output_height && !err.truncated) {
        JSAMPROW r = row.data();
        const unsigned y = cinfo.output_scanline;
        if (jpeg_read_scanlines(&cinfo, &r, 1) != 1) {
            break;
        }
        std::uint32_t* out = &image.pixels[static_cast<size_t>(y) * image.width];
        for (unsigned x = 0; x < cinfo.output_width; ++x) {
            const std::uint8_t* p = &row[static_cast<size_t>(x) * comps];
            if (cmyk) {
                // Adobe writes inverted CMYK, which is what these files carry.
                const unsigned k = p[3];
                // Inverted values mean 255 is no ink, so multiplying by k darkens: 200 with k =
                // 128 gives 200 * 128 / 255 = 100.
                out[x] = Argb(255, p[0] * k / 255, p[1] * k / 255, p[2] * k / 255);
            } else if (comps == 3) {
                out[x] = Argb(255, p[0], p[1], p[2]);
            } else {
                out[x] = Argb(255, p[0], p[0], p[0]);
            }
        }
    }
    if (err.truncated || cinfo.output_scanline < cinfo.output_height) {
        jpeg_destroy_decompress(&cinfo);
        image = DecodedImage{};
        return ImageStatus::Corrupt;
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    // Asked again because jpeg_finish_decompress reads on to the end marker and may find the data
    // cut short after the last row.
    if (err.truncated) {
        image = DecodedImage{};
        return ImageStatus::Corrupt;
    }
    return ImageStatus::Ok;
}

// ---- GIF ------------------------------------------------------------------------------------------

struct GifReader {
    const std::uint8_t* data;
    size_t size;
    size_t pos;
};

// Hands over what is left when the data runs out, and giflib treats the short count as a read
// error. A negative count is taken as 0.
int GifRead(GifFileType* gif, GifByteType* out, int count) {
    auto* r = static_cast<GifReader*>(gif->UserData);
    const size_t n = std::min(static_cast<size_t>(std::max(count, 0)), r->size - r->pos);
    std::memcpy(out, r->data + r->pos, n);
    r->pos += n;
    return static_cast<int>(n);
}

ImageStatus DecodeGif(const std::uint8_t* data, size_t size, DecodedImage& image) {
    GifReader reader{data, size, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, GifRead, &error);
    if (!gif) {
        return ImageStatus::Corrupt;
    }
    // Each way out after a successful open passes through here, so the file handle is closed once
    // and a failure leaves an empty image.
    auto close = [&](ImageStatus s) {
        int closeError = 0;
        DGifCloseFile(gif, &closeError);
        if (s != ImageStatus::Ok) {
            image = DecodedImage{};
        }
        return s;
    };
    // The picture has the size of the logical screen, not of the frame, which may cover just part
    // of it.
    ImageStatus status = Prepare(image, gif->SWidth, gif->SHeight, ImageFileType::Gif);
    if (status != ImageStatus::Ok) {
        return close(status);
    }
    // -1 equals no pixel index, so without a transparent colour nothing is skipped.
    int transparent = -1;
    GifRecordType record;
    do {
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) {
            return close(ImageStatus::Corrupt);
        }
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) {
                return close(ImageStatus::Corrupt);
            }
            // ext[0] is the length of a block and its data start at ext + 1; giflib sets ext to
            // null after the last block.
            while (ext) {
                if (code == GRAPHICS_EXT_FUNC_CODE && ext[0] >= 4) {
                    GraphicsControlBlock gcb;
                    if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK) {
                        // Control blocks precede the frame they describe, so the value is known
                        // when the image record arrives; it is -1 if the block names no
                        // transparent colour.
                        transparent = gcb.TransparentColor;
                    }
                }
                if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) {
                    return close(ImageStatus::Corrupt);
                }
            }
        } else if (record == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) == GIF_ERROR) {
                return close(ImageStatus::Corrupt);
            }
            const GifImageDesc& desc = gif->Image;
            // A frame's own colour table takes precedence over the shared one; with neither, the
            // indices mean nothing and the file is refused.
            const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
            if (!map || desc.Width <= 0 || desc.Height <= 0 || !SizeAllowed(desc.Width, desc.Height)) {
                return close(ImageStatus::Corrupt);
            }
            image.hasAlpha = transparent >= 0;
            // Outside the first frame: transparent when the frame has a transparent colour, else the
            // background colour.
            std::uint32_t background = 0;
            if (transparent < 0 && gif->SColorMap && gif->SBackGroundColor < gif->SColorMap->ColorCount) {
                const GifColorType& c = gif->SColorMap->Colors[gif->SBackGroundColor];
                background = Argb(255, c.Red, c.Green, c.Blue);
            }
            std::fill(image.pixels.begin(), image.pixels.end(), background);
            std::vector<GifPixelType> line(desc.Width);
            std::vector<int> order;
            // Interlaced files store rows in four passes. For a height of 10 the order is 0, 8,
            // then 4, then 2, 6, then 1, 3, 5, 7, 9.
            if (desc.Interlace) {
                const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
                for (int pass = 0; pass < 4; ++pass) {
                    for (int y = starts[pass]; y < desc.Height; y += steps[pass]) {
                        order.push_back(y);
                    }
                }
            } else {
                for (int y = 0; y < desc.Height; ++y) {
                    order.push_back(y);
                }
            }
            for (int y : order) {
                // Lines outside the picture must be read too, since the compressed data can only
                // be decoded in sequence; they are dropped just after.
                if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) {
                    return close(ImageStatus::Corrupt);
                }
                const int iy = desc.Top + y;
                if (iy < 0 || iy >= image.height) {
                    continue;
                }
                for (int x = 0; x < desc.Width; ++x) {
                    const int ix = desc.Left + x;
                    const int index = line[x];
                    // The transparent index is skipped before the range test, so it may lie beyond
                    // the colour table without making the file corrupt.
                    if (ix < 0 || ix >= image.width || index == transparent) {
                        continue;
                    }
                    if (index >= map->ColorCount) {
                        return close(ImageStatus::Corrupt);
                    }
                    const GifColorType& c = map->Colors[index];
                    image.pixels[static_cast<size_t>(iy) * image.width + ix] =
                        Argb(255, c.Red, c.Green, c.Blue);
                }
            }
            // Stops after the first frame; later frames are never read.
            return close(ImageStatus::Ok);
        }
    } while (record != TERMINATE_RECORD_TYPE);
    return close(ImageStatus::Corrupt);  // no image in the file
}

// ---- BMP ------------------------------------------------------------------------------------------

std::uint32_t U32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t U16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Value of a colour field under mask scaled to 0..255.
unsigned MaskedChannel(std::uint32_t v, std::uint32_t mask) {
    if (!mask) {
        return 0;
    }
    int shift = 0;
    // Ends because mask is not 0. For mask 0x7C00 the shift is 10 and m is 31, so a pixel of
    // 0x4000 holds 16 and gives 16 * 255 / 31 = 131.
    while (!((mask >> shift) & 1)) {
        ++shift;
    }
    const std::uint32_t m = mask >> shift;
    return static_cast<unsigned>(((v >> shift) & m) * 255 / m);
}

ImageStatus DecodeBmp(const std::uint8_t* data, size_t size, DecodedImage& image) {
    // 26 is the 14-byte file header plus the smallest picture header of 12, so the fields read
    // next are present.
    if (size < 26) {
        return ImageStatus::Corrupt;
    }
    const std::uint32_t offBits = U32(data + 10);
    const std::uint32_t headerSize = U32(data + 14);
    // Added in 64 bits so that a huge header size cannot wrap round and pass.
    if (headerSize < 12 || 14 + static_cast<std::uint64_t>(headerSize) > size) {
        return ImageStatus::Corrupt;
    }
    std::int64_t width, height;
    int bpp;
    std::uint32_t compression = 0, colorsUsed = 0;
    const std::uint8_t* h = data + 14;
    // The old 12-byte header has 16-bit sizes and neither a compression nor a colour count field,
    // so both stay 0.
    if (headerSize == 12) {
        width = U16(h + 4);
        height = static_cast<std::int16_t>(U16(h + 6));
        bpp = U16(h + 10);
    } else {
        if (headerSize < 40) {
            return ImageStatus::Corrupt;
        }
        width = static_cast<std::int32_t>(U32(h + 4));
        height = static_cast<std::int32_t>(U32(h + 8));
        bpp = U16(h + 14);
        compression = U32(h + 16);
        colorsUsed = U32(h + 32);
    }
    // A negative height marks rows stored top-down. The sign is removed in 64 bits, where even the
    // lowest 32-bit value has a positive counterpart.
    const bool topDown = height < 0;
    height = topDown ? -height : height;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
        return ImageStatus::Unsupported;
    }
    std::uint32_t masks[4] = {0, 0, 0, 0};
    if (compression == 3 /* bit fields */ && (bpp == 16 || bpp == 32)) {
        // The masks lie at offset 54 either way: right behind a 40-byte header or inside a longer
        // one. Sizes between 40 and 52 have them after the header.
        const size_t at = headerSize >= 52 ? 14 + 40 : 14 + headerSize;
        if (at + 12 > size) {
            return ImageStatus::Corrupt;
        }
        masks[0] = U32(data + at);
        masks[1] = U32(data + at + 4);
        masks[2] = U32(data + at + 8);
        if (headerSize >= 56) {
            // Needs no check of its own: the header was found to lie inside the data, and at 56
            // bytes or more it includes this field.
            masks[3] = U32(data + 14 + 52);
        }
    } else if (compression != 0) {
        return ImageStatus::Unsupported;  // run-length and embedded JPEG/PNG bitmaps
    } else if (bpp == 16) {
        // Plain 16-bit pixels hold five bits each of red, green and blue, with the top bit unused.
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    }
    // Rows that cannot all be in the data are damage, found before any pixel memory is taken (a header
    // met while searching other data for a picture must not cost the memory of the size it claims).
    if (width > 0 && height > 0 && SizeAllowed(width, height)) {
        const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bpp) + 31) / 32 * 4;
        // The offset is tested first, so size - offBits cannot wrap below zero.
        if (offBits > size || rowBytes * static_cast<std::uint64_t>(height) > size - offBits) {
            return ImageStatus::Corrupt;
        }
    }
    // Sizes that skipped the test above, zero or over the limits, get their status here.
    ImageStatus status = Prepare(image, width, height, ImageFileType::Bmp);
    if (status != ImageStatus::Ok) {
        image = DecodedImage{};
        return status;
    }
    // Palette.
    std::vector<std::uint32_t> palette;
    if (bpp <= 8) {
        // The old header's palette has blue, green and red alone; later ones add a fourth byte,
        // which is ignored.
        const size_t entry = headerSize == 12 ? 3 : 4;
        size_t count = colorsUsed ? colorsUsed : (1u << bpp);
        count = std::min<size_t>(count, 256);
        const size_t at = 14 + headerSize;
        if (at + count * entry > size) {
            image = DecodedImage{};
            return ImageStatus::Corrupt;
        }
        for (size_t i = 0; i < count; ++i) {
            const std::uint8_t* p = data + at + i * entry;
            palette.push_back(Argb(255, p[2], p[1], p[0]));
        }
    }
    // Rows are padded to four bytes: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4 words,
    // 16 bytes.
    const std::uint64_t stride = ((static_cast<std::uint64_t>(width) * bpp + 31) / 32) * 4;
    image.hasAlpha = masks[3] != 0;
    image.fileBitsPerPixel = bpp;
    for (std::int64_t y = 0; y < height; ++y) {
        const std::uint8_t* row = data + offBits + stride * (topDown ? y : height - 1 - y);
        std::uint32_t* out = &image.pixels[static_cast<size_t>(y * width)];
        for (std::int64_t x = 0; x < width; ++x) {
            std::uint32_t v = 0;
            switch (bpp) {
                case 1:
                case 4:
                case 8: {
                    const std::int64_t bit = x * bpp;
                    // The first pixel is in the high bits. At 4 bits, x = 1 gives bit 4 and shift
                    // 0, the low half of byte 0. An index beyond the palette becomes opaque black.
                    const unsigned index = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                    v = index < palette.size() ? palette[index] : Argb(255, 0, 0, 0);
                    break;
                }
                case 16: {
                    const std::uint32_t p = U16(row + x * 2);
                    v = Argb(255, MaskedChannel(p, masks[0]), MaskedChannel(p, masks[1]),
                             MaskedChannel(p, masks[2]));
                    break;
                }
                case 24: {
                    const std::uint8_t* p = row + x * 3;
                    v = Argb(255, p[2], p[1], p[0]);
                    break;
                }
                case 32: {
                    const std::uint32_t p = U32(row + x * 4);
                    if (masks[0]) {
                        const unsigned a = masks[3] ? MaskedChannel(p, masks[3]) : 255;
                        v = Argb(a, MaskedChannel(p, masks[0]), MaskedChannel(p, masks[1]),
                                 MaskedChannel(p, masks[2]));
                    } else {
                        v = 0xFF000000u | (p & 0xFFFFFF);  // the fourth byte of a plain 32-bit BMP is unused
                    }
                    break;
                }
            }
            out[x] = v;
        }
    }
    return ImageStatus::Ok;
}

// TIFF through libtiff, read from memory: the first page as RGBA whatever its storage (strips, tiles,
// palettes, bit depths, compressions libtiff knows).
struct TiffSource {
    const std::uint8_t* data;
    toff_t size;
    toff_t pos;
};

tsize_t TiffRead(thandle_t h, tdata_t buf, tsize_t n) {
    // libtiff passes the TiffSource back as an opaque handle. Reading at the end gives 0 bytes,
    // and a request reaching past it gets what remains.
    auto* s = static_cast<TiffSource*>(h);
    if (n < 0 || s->pos >= s->size)
        return 0;
    const toff_t count = std::min<toff_t>(static_cast<toff_t>(n), s->size - s->pos);
    std::memcpy(buf, s->data + s->pos, count);
    s->pos += count;
    return static_cast<tsize_t>(count);
}

tsize_t TiffWrite(thandle_t, tdata_t, tsize_t) {
    return 0;
}

toff_t TiffSeek(thandle_t h, toff_t off, int whence) {
    auto* s = static_cast<TiffSource*>(h);
    toff_t base = whence == SEEK_CUR ? s->pos : whence == SEEK_END ? s->size : 0;
    // Testing off alone first keeps the sum from wrapping, as base is at most size as well. A
    // refused seek leaves pos where it was, so it never passes size.
    if (off > s->size || base + off > s->size)
        return static_cast<toff_t>(-1);
    s->pos = base + off;
    return s->pos;
}

// Nothing to release: the bytes belong to the caller.
int TiffClose(thandle_t) {
    return 0;
}

toff_t TiffSize(thandle_t h) {
    return static_cast<TiffSource*>(h)->size;
}

// 0 says the file cannot be mapped, so libtiff reads through TiffRead instead.
int TiffMap(thandle_t, tdata_t*, toff_t*) {
    return 0;
}

void TiffUnmap(thandle_t, tdata_t, toff_t) {}

ImageStatus DecodeTiff(const std::uint8_t* data, size_t size, DecodedImage& image) {
    // libtiff reports through global handlers; a damaged file is answered by the status alone.
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    TiffSource source{data, static_cast<toff_t>(size), 0};
    // Declared after source, so on each return the file is closed while source still exists.
    std::unique_ptr<TIFF, void (*)(TIFF*)> tif(TIFFClientOpen("memory", "rm", &source, TiffRead, TiffWrite, TiffSeek,
                                                              TiffClose, TiffSize, TiffMap, TiffUnmap),
                                               TIFFClose);
    if (!tif)
        return ImageStatus::Corrupt;
    std::uint32_t width = 0, height = 0;
    if (!TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height))
        return ImageStatus::Corrupt;
    // Run before the raster is allocated, so a size beyond the limits costs no memory.
    ImageStatus status = Prepare(image, width, height, ImageFileType::Tiff);
    if (status != ImageStatus::Ok)
        return status;
    std::uint16_t extra = 0;
    std::uint16_t* extraTypes = nullptr;
    image.hasAlpha = TIFFGetField(tif.get(), TIFFTAG_EXTRASAMPLES, &extra, &extraTypes) && extra > 0;
    std::vector<std::uint32_t> raster(image.pixels.size());
    // The final 1 asks libtiff to stop at the first error instead of returning a partly filled
    // picture.
    if (!TIFFReadRGBAImageOriented(tif.get(), width, height, raster.data(), ORIENTATION_TOPLEFT, 1))
        return ImageStatus::Corrupt;
    // The library hands out colours multiplied by their alpha; ours are straight.
    for (size_t i = 0; i < raster.size(); ++i) {
        const std::uint32_t p = raster[i];
        const unsigned a = TIFFGetA(p);
        // Undoes the multiplication with rounding: 64 at alpha 128 gives (64 * 255 + 64) / 128 =
        // 128. Alpha 0 avoids a division by zero, and the cap holds a colour larger than its alpha
        // at 255.
        auto straight = [a](unsigned c) { return a == 0 ? 0u : a == 255 ? c : std::min(255u, (c * 255 + a / 2) / a); };
        image.pixels[i] = Argb(a, straight(TIFFGetR(p)), straight(TIFFGetG(p)), straight(TIFFGetB(p)));
    }
    return ImageStatus::Ok;
}

}  // namespace

// Each test checks the size before touching the bytes. A match says nothing about the rest of the
// data, least of all for BMP with its two letters; that is left to the decoder.
ImageFileType DetectImageFileType(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (!p) {
        return ImageFileType::Unknown;
    }
    static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (size >= 8 && std::memcmp(p, kPng, 8) == 0) {
        return ImageFileType::Png;
    }
    if (size >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) {
        return ImageFileType::Jpeg;
    }
    if (size >= 6 && (std::memcmp(p, "GIF87a", 6) == 0 || std::memcmp(p, "GIF89a", 6) == 0)) {
        return ImageFileType::Gif;
    }
    if (size >= 2 && p[0] == 'B' && p[1] == 'M') {
        return ImageFileType::Bmp;
    }
    if (size >= 4 && ((p[0] == 'I' && p[1] == 'I' && p[2] == 42 && p[3] == 0) ||
                      (p[0] == 'M' && p[1] == 'M' && p[2] == 0 && p[3] == 42))) {
        return ImageFileType::Tiff;
    }
    return ImageFileType::Unknown;
}

ImageStatus DecodeImage(const void* data, std::size_t size, DecodedImage& image) {
    // The decoders count on starting from an empty image: several fields are set only when the
    // file calls for them.
    image = DecodedImage{};
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    switch (DetectImageFileType(data, size)) {
        case ImageFileType::Png:
            return DecodePng(bytes, size, image);
        case ImageFileType::Jpeg:
            return DecodeJpeg(bytes, size, image);
        case ImageFileType::Gif:
            return DecodeGif(bytes, size, image);
        case ImageFileType::Bmp:
            return DecodeBmp(bytes, size, image);
        case ImageFileType::Tiff:
            return DecodeTiff(bytes, size, image);
        default:
            return ImageStatus::Unsupported;
    }
}

bool EncodePng(const std::uint32_t* pixels, int width, int height, long stride, bool withAlpha,
               std::vector<std::uint8_t>& out, bool quick) {
    out.clear();
    // stride counts pixels, not bytes, and may exceed width when the rows belong to a larger
    // picture.
    if (!pixels || !SizeAllowed(width, height) || stride < width) {
        return false;
    }
    if (quick) {
        if (!EncodePngQuick(pixels, width, height, stride, withAlpha, out)) {
            out.clear();
            return false;
        }
        return true;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, PngQuiet);
    if (!png) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    PngWriter writer{&out};
    // Made before the setjmp below, so a jump back does not skip its destructor. Four bytes per
    // pixel is enough for either layout.
    std::vector<std::uint8_t> row(static_cast<size_t>(width) * 4);
    // Reached a second time when libpng reports an error while writing; whatever was already
    // appended to out is then thrown away.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        out.clear();
        return false;
    }
    png_set_write_fn(png, &writer, PngWrite, PngFlush);
    png_set_IHDR(png, info, width, height, 8, withAlpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* src = pixels + static_cast<long>(y) * stride;
        std::uint8_t* d = row.data();
        for (int x = 0; x < width; ++x) {
            // Shifting the value apart gives red, green, blue order on any machine, whatever its
            // byte order in memory.
            const std::uint32_t v = src[x];
            *d++ = static_cast<std::uint8_t>(v >> 16);
            *d++ = static_cast<std::uint8_t>(v >> 8);
            *d++ = static_cast<std::uint8_t>(v);
            if (withAlpha) {
                *d++ = static_cast<std::uint8_t>(v >> 24);
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace np::gdi

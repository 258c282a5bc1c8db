/*
 * Stores images, describes fonts and draws shapes, pictures and text on either an image or a
 * device context, with Cairo as the rasteriser. Image pixels sit behind a start pointer and a
 * signed stride, and are read and written as straight ARGB whatever their storage format. A draw
 * call opens a transparent layer over the part of the target it can touch, paints there through
 * the world transform, and then merges the layer into the target. Constructors report failure
 * through a stored status, so a caller has to ask for it before relying on the object.
 */
#include "platform/gdi/GdiPlus.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/core/Guid.h"
#include "platform/core/Path.h"
#include "platform/gdi/FontInstance.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/GdiSurface.h"
#include "platform/gdi/ImageCodec.h"

namespace Gdiplus {
namespace {

using np::gdi::DecodedImage;
using np::gdi::ImageStatus;

// GetImageEncoders hands this id out and Save compares against it, so both must keep using the one
// constant. A caller that looks the encoder up first and passes its id back then always matches.
constexpr CLSID kPngEncoder = np::MakeGuid("557CF406-1A04-11D3-9A73-0000F81EF32E");
constexpr GUID kPngFormat = np::MakeGuid("B96B3CAF-0728-11D3-9D7B-0000F81EF32E");
// Upper bound for encoded input, 536,870,912 bytes. It holds for files and streams alike, and it
// limits the compressed bytes, not the decoded pixels.
constexpr size_t kMaxStreamBytes = size_t{512} << 20;

// The result 0 doubles as the test for an unsupported format: the sized constructors and LockBits
// refuse such formats. A format added here also needs its byte layout handled in Get and Put,
// which otherwise treat it as straight 32-bit ARGB.
int BytesPerPixel(PixelFormat f) {
    switch (f) {
        case PixelFormat24bppRGB:
            return 3;
        case PixelFormat32bppRGB:
        case PixelFormat32bppARGB:
        case PixelFormat32bppPARGB:
            return 4;
        default:
            return 0;
    }
}

// Tests a flag bit that is part of the format value itself, so both the straight and the
// premultiplied 32-bit formats answer true, while 32bppRGB answers false despite its fourth byte.
bool HasAlpha(PixelFormat f) {
    return (f & PixelFormatAlpha) != 0;
}

// Rounds a row up to a whole number of 32-bit units, as GDI bitmaps need. Five pixels at 24 bits
// are 120 bits; (120 + 31) / 32 gives 4 units, so the stride is 16 bytes for 15 bytes of pixels.
long StrideFor(int width, PixelFormat f) {
    return ((static_cast<long>(width) * BytesPerPixel(f) * 8 + 31) / 32) * 4;
}

// Adding 127 before dividing rounds to nearest: channel 100 at alpha 128 becomes (12800 + 127) /
// 255 = 50. Opaque values return early because they would not change.
std::uint32_t Premultiply(ARGB v) {
    const unsigned a = v >> 24;
    if (a == 255) {
        return v;
    }
    auto ch = [a](unsigned c) { return (c * a + 127) / 255; };
    return (a << 24) | (ch((v >> 16) & 0xFF) << 16) | (ch((v >> 8) & 0xFF) << 8) | ch(v & 0xFF);
}

// Reverses Premultiply as far as rounding allows: 50 at alpha 128 gives (12750 + 64) / 128 = 100
// again. At very low alpha the colour is lost; 100 at alpha 1 was stored as 0 and stays 0. Alpha 0
// returns early, since it would divide by zero, and the cap at 255 covers channels larger than
// their alpha.
ARGB Unpremultiply(std::uint32_t v) {
    const unsigned a = v >> 24;
    if (a == 255) {
        return v;
    }
    if (a == 0) {
        return 0;
    }
    auto ch = [a](unsigned c) { return std::min(255u, (c * 255 + a / 2) / a); };
    return (a << 24) | (ch((v >> 16) & 0xFF) << 16) | (ch((v >> 8) & 0xFF) << 8) | ch(v & 0xFF);
}

// Premultiplied source over premultiplied destination.
std::uint32_t Over(std::uint32_t s, std::uint32_t d) {
    // The same formula serves all four bytes, alpha included. A source alpha of 128 over an opaque
    // pixel gives 128 + (255 * 127 + 127) / 255 = 255, so an opaque destination stays opaque. Both
    // arguments must be premultiplied; straight colours would come out too bright.
    const unsigned inv = 255 - (s >> 24);
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const unsigned c = std::min(255u, ((s >> shift) & 0xFF) + (((d >> shift) & 0xFF) * inv + 127) / 255);
        out |= static_cast<std::uint32_t>(c) << shift;
    }
    return out;
}

// The program's Windows-style path on this system.
std::string FilePath(const WCHAR* name) {
    return np::ResolvePath(name);
}

// Finds the size by seeking to the end, so the limit is checked before memory is taken. An empty
// file counts as read, with no bytes; LoadEncoded then turns that into UnknownImageFormat.
bool ReadFileBytes(const WCHAR* name, std::vector<BYTE>& out) {
    std::ifstream in(FilePath(name), std::ios::binary);
    if (!in) {
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<size_t>(size) > kMaxStreamBytes) {
        return false;
    }
    in.seekg(0);
    out.resize(static_cast<size_t>(size));
    return static_cast<bool>(in.read(reinterpret_cast<char*>(out.data()), size)) || size == 0;
}

// Reads from the stream's current position and does not rewind it. The end is either a read of
// zero bytes or S_FALSE; bytes that arrive together with S_FALSE are still appended before the
// loop ends.
bool ReadStream(IStream* stream, std::vector<BYTE>& out) {
    BYTE buffer[65536];
    for (;;) {
        ULONG got = 0;
        const HRESULT hr = stream->Read(buffer, sizeof(buffer), &got);
        if (FAILED(hr)) {
            return false;
        }
        if (got == 0) {
            return true;
        }
        // Checked before the append, so the buffer never grows past the limit, even by one block.
        if (out.size() + got > kMaxStreamBytes) {
            return false;
        }
        out.insert(out.end(), buffer, buffer + got);
        if (hr == S_FALSE) {
            return true;
        }
    }
}

// Tokens need only differ from each other, also when several threads start up at once. Counting
// starts at 1, so the first callers do not get 0, which could be taken for no token.
std::atomic<ULONG_PTR> g_nextToken{1};

}  // namespace

// ---- Start-up and encoders ------------------------------------------------------------------------

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output) {
    if (!token || !input) {
        return InvalidParameter;
    }
    if (input->GdiplusVersion != 1 && input->GdiplusVersion != 2) {
        return UnsupportedGdiplusVersion;
    }
    // With the background thread suppressed, GDI+ expects the caller to receive its hooks through
    // the output structure, so that structure is compulsory in this case and optional otherwise.
    if (input->SuppressBackgroundThread && !output) {
        return InvalidParameter;
    }
    if (output) {
        *output = GdiplusStartupOutput{};
    }
    *token = g_nextToken++;
    return Ok;
}

// The token is ignored because start-up keeps no state for it beyond the counter. Images and
// graphics objects are not tied to it either.
void GdiplusShutdown(ULONG_PTR) {}

// First half of a two-step query: the caller allocates this many bytes and passes both numbers on
// to GetImageEncoders, which accepts a count of exactly 1 and refuses a smaller buffer.
Status GetImageEncodersSize(UINT* numEncoders, UINT* size) {
    if (!numEncoders || !size) {
        return InvalidParameter;
    }
    *numEncoders = 1;
    *size = sizeof(ImageCodecInfo);
    return Ok;
}

Status GetImageEncoders(UINT numEncoders, UINT size, ImageCodecInfo* encoders) {
    if (!encoders || numEncoders != 1 || size < sizeof(ImageCodecInfo)) {
        return InvalidParameter;
    }
    // Both arrays are static because the filled structure holds only pointers to them, and the
    // caller goes on using it after the return.
    static const BYTE kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    static const BYTE kMask[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    ImageCodecInfo& png = encoders[0];
    png = ImageCodecInfo{};
    png.Clsid = kPngEncoder;
    png.FormatID = kPngFormat;
    png.CodecName = L"Built-in PNG Codec";
    png.FormatDescription = L"PNG";
    png.FilenameExtension = L"*.PNG";
    png.MimeType = L"image/png";
    png.Flags = 0x00010007;  // encoder, decoder, supports bitmaps, built in
    png.Version = 1;
    png.SigCount = 1;
    png.SigSize = 8;
    png.SigPattern = kSignature;
    png.SigMask = kMask;
    return Ok;
}

// ---- Image ----------------------------------------------------------------------------------------

Image::~Image() = default;

// Shared end of the file and stream constructors. The size and pixel fields are set only after
// decoding succeeded; on failure the object exists but m_loadStatus makes later calls on it fail.
void Image::LoadEncoded(const void* data, size_t size) {
    DecodedImage decoded;
    const ImageStatus status = np::gdi::DecodeImage(data, size, decoded);
    if (status != ImageStatus::Ok) {
        m_loadStatus = status == ImageStatus::TooLarge      ? OutOfMemory
                       : status == ImageStatus::Unsupported ? UnknownImageFormat
                                                            : GenericError;
        // Runs after the mapping above and overrides it: data of no recognised type is an unknown
        // format whatever the decoder said, while a damaged file of a known type keeps its own
        // error. The size is tested first, so empty data is not handed to the detection.
        if (size == 0 || np::gdi::DetectImageFileType(data, size) == np::gdi::ImageFileType::Unknown) {
            m_loadStatus = UnknownImageFormat;
        }
        m_lastStatus = m_loadStatus;
        return;
    }
    m_width = decoded.width;
    m_height = decoded.height;
    m_format = PixelFormat32bppARGB;
    m_stride = static_cast<long>(m_width) * 4;
    // Rows are packed without padding at four bytes a pixel, so one copy of the whole block is
    // enough. It needs decoded.pixels to hold at least width * height 32-bit pixels.
    m_own.resize(static_cast<size_t>(m_stride) * m_height);
    std::memcpy(m_own.data(), decoded.pixels.data(), m_own.size());
    m_scan0 = m_own.data();
    // Two formats are kept. m_format says how the pixels are stored, here always 32-bit ARGB, and
    // is what Get and Put use; m_reported says what the file was like and is only answered to
    // callers. A GIF thus reports 8-bit indexed although no palette is stored.
    switch (decoded.type) {
        case np::gdi::ImageFileType::Gif:
            m_reported = PixelFormat8bppIndexed;
            break;
        case np::gdi::ImageFileType::Jpeg:
            m_reported = PixelFormat24bppRGB;
            break;
        case np::gdi::ImageFileType::Bmp:
            // The order of the tests matters: alpha found in the file wins over its bit depth. A
            // 32-bit file without alpha reports 32bppRGB, 8 bits or fewer report indexed, and what
            // remains, such as 16 bits, reports 24bppRGB.
            m_reported = decoded.hasAlpha                 ? PixelFormat32bppARGB
                         : decoded.fileBitsPerPixel == 32 ? PixelFormat32bppRGB
                         : decoded.fileBitsPerPixel <= 8  ? PixelFormat8bppIndexed
                                                          : PixelFormat24bppRGB;
            break;
        default:
            m_reported = decoded.hasAlpha ? PixelFormat32bppARGB : PixelFormat24bppRGB;
            break;
    }
}

// Does not answer null for a bad file: the new object carries the error, to be read with
// GetLastStatus. The caller owns the object and deletes it in either case.
Image* Image::FromFile(const WCHAR* filename, BOOL useEmbeddedColorManagement) {
    return new Bitmap(filename, useEmbeddedColorManagement);
}

Image* Image::FromStream(IStream* stream, BOOL useEmbeddedColorManagement) {
    return new Bitmap(stream, useEmbeddedColorManagement);
}

// With no Status in its return type, a getter on a failed image answers 0 and records the load
// error through SetStatus, where GetLastStatus finds it.
UINT Image::GetWidth() {
    return m_loadStatus == Ok ? static_cast<UINT>(m_width) : (SetStatus(m_loadStatus), 0u);
}

UINT Image::GetHeight() {
    return m_loadStatus == Ok ? static_cast<UINT>(m_height) : (SetStatus(m_loadStatus), 0u);
}

PixelFormat Image::GetPixelFormat() {
    return m_loadStatus == Ok ? m_reported : (SetStatus(m_loadStatus), PixelFormatUndefined);
}

// Reading the status also clears it, so a second call answers Ok. m_loadStatus is left alone, so a
// failed image goes on failing its later operations.
Status Image::GetLastStatus() {
    return std::exchange(m_lastStatus, Ok);
}

// Answers straight ARGB from bytes stored blue first: 0x10, 0x20, 0x30 in an RGB format become
// 0xFF302010, a fourth byte being ignored there. Coordinates are not checked, so callers must keep
// them inside the image. The row offset is signed, which lets a negative stride address bottom-up
// memory.
ARGB Image::Get(int x, int y) const {
    const BYTE* p =
        m_scan0 + static_cast<long>(y) * m_stride + static_cast<long>(x) * BytesPerPixel(m_format);
    switch (m_format) {
        case PixelFormat24bppRGB:
            return 0xFF000000u | (p[2] << 16) | (p[1] << 8) | p[0];
        case PixelFormat32bppRGB:
            return 0xFF000000u | (p[2] << 16) | (p[1] << 8) | p[0];
        case PixelFormat32bppPARGB:
            return Unpremultiply((static_cast<ARGB>(p[3]) << 24) | (p[2] << 16) | (p[1] << 8) | p[0]);
        default:
            return (static_cast<ARGB>(p[3]) << 24) | (p[2] << 16) | (p[1] << 8) | p[0];
    }
}

// Takes straight ARGB and converts it to the storage format, the counterpart of Get. It replaces
// the pixel and never blends; formats without alpha simply drop it. As in Get, the coordinates
// must already be in range.
void Image::Put(int x, int y, ARGB v) {
    BYTE* p = m_scan0 + static_cast<long>(y) * m_stride + static_cast<long>(x) * BytesPerPixel(m_format);
    if (m_format == PixelFormat32bppPARGB) {
        v = Premultiply(v);
    }
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
    p[2] = static_cast<BYTE>(v >> 16);
    // RGB pixels with four bytes get 0xFF in the spare one. A 24-bit pixel must skip the fourth
    // write altogether, because that byte belongs to the next pixel or lies past the row's end.
    if (m_format == PixelFormat32bppRGB) {
        p[3] = 0xFF;
    } else if (m_format != PixelFormat24bppRGB) {
        p[3] = static_cast<BYTE>(v >> 24);
    }
}

// Rows are packed without padding, at width * 4 bytes. DrawImageRect relies on that when it gives
// the buffer to Cairo, whose ARGB32 format wants premultiplied 32-bit words.
std::vector<std::uint32_t> Image::Premultiplied() const {
    std::vector<std::uint32_t> out(static_cast<size_t>(m_width) * m_height);
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            out[static_cast<size_t>(y) * m_width + x] = Premultiply(Get(x, y));
        }
    }
    return out;
}

Status Image::Save(const WCHAR* filename, const CLSID* encoder, const EncoderParameters*) {
    if (m_loadStatus != Ok) {
        return SetStatus(m_loadStatus);
    }
    if (!filename || !encoder) {
        return SetStatus(InvalidParameter);
    }
    if (*encoder != kPngEncoder) {
        return SetStatus(FileNotFound);  // no such encoder
    }
    std::vector<std::uint32_t> pixels(static_cast<size_t>(m_width) * m_height);
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            pixels[static_cast<size_t>(y) * m_width + x] = Get(x, y);
        }
    }
    // Encoding is finished in memory before the file is opened. Opening truncates, so an encoder
    // failure leaves a file that already has this name as it was.
    std::vector<std::uint8_t> png;
    if (!np::gdi::EncodePng(pixels.data(), m_width, m_height, m_width, HasAlpha(m_format), png)) {
        return SetStatus(GenericError);
    }
    std::ofstream out(FilePath(filename), std::ios::binary | std::ios::trunc);
    if (!out ||
        !out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()))) {
        return SetStatus(Win32Error);
    }
    // Closing writes out what the stream still buffers, so a full disk may show up only here. That
    // is why the stream is tested again afterwards.
    out.close();
    return out ? Ok : SetStatus(Win32Error);
}

Image* Image::Clone() {
    if (m_loadStatus != Ok) {
        SetStatus(m_loadStatus);
        return nullptr;
    }
    // The copy owns its pixels even when this image uses a caller's memory. Its stride is computed
    // afresh and may differ from ours, which can even be negative, so rows are copied one at a
    // time and only over their pixel bytes.
    auto* copy = new Bitmap(m_width, m_height, m_format);
    for (int y = 0; y < m_height; ++y) {
        std::memcpy(copy->m_scan0 + static_cast<long>(y) * copy->m_stride,
                    m_scan0 + static_cast<long>(y) * m_stride,
                    static_cast<size_t>(m_width) * BytesPerPixel(m_format));
    }
    // The constructor set the reported format to the storage format. A picture loaded from a file
    // can have a different one, so it has to be carried over.
    copy->m_reported = m_reported;
    return copy;
}

// ---- Bitmap ---------------------------------------------------------------------------------------

Bitmap::Bitmap(const WCHAR* filename, BOOL) {
    std::vector<BYTE> bytes;
    if (!filename || !ReadFileBytes(filename, bytes)) {
        // Both fields are needed: the first GetLastStatus clears m_lastStatus, while m_loadStatus
        // keeps marking the object as unusable.
        m_loadStatus = m_lastStatus = filename ? Win32Error : InvalidParameter;
        return;
    }
    LoadEncoded(bytes.data(), bytes.size());
}

Bitmap::Bitmap(IStream* stream, BOOL) {
    std::vector<BYTE> bytes;
    if (!stream || !ReadStream(stream, bytes)) {
        m_loadStatus = m_lastStatus = InvalidParameter;
        return;
    }
    LoadEncoded(bytes.data(), bytes.size());
}

Bitmap::Bitmap(INT width, INT height, PixelFormat format) {
    // The product is formed in 64 bits because two valid ints can overflow: 70000 * 70000 is 4.9
    // billion. New pixels are all zero bytes, which is transparent in the formats with alpha and
    // black in the others.
    if (width <= 0 || height <= 0 || BytesPerPixel(format) == 0 ||
        static_cast<std::int64_t>(width) * height > np::gdi::kMaxImagePixels) {
        m_loadStatus = m_lastStatus = InvalidParameter;
        return;
    }
    m_width = width;
    m_height = height;
    m_format = m_reported = format;
    m_stride = StrideFor(width, format);
    m_own.assign(static_cast<size_t>(m_stride) * height, 0);
    m_scan0 = m_own.data();
}

Bitmap::Bitmap(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0) {
    // A given scan0 is used in place and not copied, so that memory must outlive the bitmap. The
    // stride may be negative, with scan0 at the top row, hence the absolute value in the test.
    // Without scan0 the stride is not used beyond the multiple-of-4 check, and LockBits passes 0.
    if (width <= 0 || height <= 0 || BytesPerPixel(format) == 0 || stride % 4 != 0 ||
        (scan0 && std::abs(static_cast<long>(stride)) < static_cast<long>(width) * BytesPerPixel(format))) {
        m_loadStatus = m_lastStatus = InvalidParameter;
        return;
    }
    m_width = width;
    m_height = height;
    m_format = m_reported = format;
    if (scan0) {
        m_stride = stride;
        m_scan0 = scan0;
    } else {
        m_stride = StrideFor(width, format);
        m_own.assign(static_cast<size_t>(m_stride) * height, 0);
        m_scan0 = m_own.data();
    }
}

Bitmap::Bitmap(HBITMAP bitmap, HPALETTE) {
    GdiPixels px;
    if (!GdiGetBitmapPixels(bitmap, &px)) {
        m_loadStatus = m_lastStatus = InvalidParameter;
        return;
    }
    // GDI+ takes a 32-bit GDI bitmap as having no alpha.
    m_width = px.width;
    m_height = px.height;
    // Only the fourth byte's meaning depends on this choice. It is copied along with the rest of a
    // 32-bit row, but under 32bppRGB Get ignores it and answers alpha 255.
    m_format = m_reported = px.bitsPerPixel == 32 ? PixelFormat32bppRGB : PixelFormat24bppRGB;
    m_stride = StrideFor(m_width, m_format);
    m_own.assign(static_cast<size_t>(m_stride) * m_height, 0);
    m_scan0 = m_own.data();
    const size_t rowBytes = static_cast<size_t>(m_width) * BytesPerPixel(m_format);
    // Source and copy each step by their own stride, so padding or row direction may differ
    // between them. The pixels are copied, so later changes to the GDI bitmap do not show here.
    for (int y = 0; y < m_height; ++y) {
        std::memcpy(m_scan0 + static_cast<long>(y) * m_stride, px.firstRow + static_cast<long>(y) * px.stride,
                    rowBytes);
    }
}

Bitmap* Bitmap::FromFile(const WCHAR* filename, BOOL useIcm) {
    return new Bitmap(filename, useIcm);
}

Bitmap* Bitmap::FromStream(IStream* stream, BOOL useIcm) {
    return new Bitmap(stream, useIcm);
}

Bitmap* Bitmap::FromHBITMAP(HBITMAP bitmap, HPALETTE palette) {
    return new Bitmap(bitmap, palette);
}

Status Bitmap::GetPixel(INT x, INT y, Color* color) {
    if (m_loadStatus != Ok) {
        return SetStatus(m_loadStatus);
    }
    if (!color || x < 0 || y < 0 || x >= m_width || y >= m_height) {
        return SetStatus(InvalidParameter);
    }
    *color = Color(Get(x, y));
    return Ok;
}

Status Bitmap::SetPixel(INT x, INT y, const Color& color) {
    if (m_loadStatus != Ok) {
        return SetStatus(m_loadStatus);
    }
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
        return SetStatus(InvalidParameter);
    }
    Put(x, y, color.GetValue());
    return Ok;
}

// Gives the caller a buffer in the format asked for, converted pixel by pixel from the storage
// format. It is a separate copy rather than the bitmap's own memory, so changes reach the bitmap
// only in UnlockBits, and only when the write flag was given.
Status Bitmap::LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* data) {
    if (m_loadStatus != Ok) {
        return SetStatus(m_loadStatus);
    }
    // One lock at a time, whatever the rectangles. UnlockBits has to end the first before another
    // can begin.
    if (m_lock) {
        return SetStatus(WrongState);
    }
    const Rect r = rect ? *rect : Rect(0, 0, m_width, m_height);
    if (!data || BytesPerPixel(format) == 0 || r.X < 0 || r.Y < 0 || r.Width <= 0 || r.Height <= 0 ||
        r.X + r.Width > m_width || r.Y + r.Height > m_height) {
        return SetStatus(InvalidParameter);
    }
    auto lock = std::make_unique<Lock>();
    lock->rect = r;
    lock->format = format;
    lock->flags = flags;
    // A throwaway bitmap that lends its Put for the conversion. It is created with pixels of its
    // own, then pointed at the caller's or the lock's buffer, so one piece of code serves both.
    Bitmap view(r.Width, r.Height, 0, format, nullptr);
    BYTE* scan0 = nullptr;
    long stride = 0;
    // Here the caller supplies the memory and must fill in Scan0 and Stride beforehand. A negative
    // stride is allowed as long as its size covers a row.
    if (flags & ImageLockModeUserInputBuf) {
        if (!data->Scan0 || std::abs(data->Stride) < r.Width * BytesPerPixel(format)) {
            return SetStatus(InvalidParameter);
        }
        scan0 = static_cast<BYTE*>(data->Scan0);
        stride = data->Stride;
    } else {
        // The buffer belongs to the lock object, so it stays at the same address when the
        // unique_ptr is moved into m_lock and lives until UnlockBits.
        stride = StrideFor(r.Width, format);
        lock->buffer.assign(static_cast<size_t>(stride) * r.Height, 0);
        scan0 = lock->buffer.data();
    }
    view.m_scan0 = scan0;
    view.m_stride = stride;
    // Without the read flag nothing is converted: the lock's own buffer stays zeroed and a
    // caller's buffer keeps its contents. A write-only caller must therefore fill the whole
    // rectangle, since all of it is written back.
    if (flags & ImageLockModeRead) {
        for (int y = 0; y < r.Height; ++y) {
            for (int x = 0; x < r.Width; ++x) {
                view.Put(x, y, Get(r.X + x, r.Y + y));
            }
        }
    }
    view.m_scan0 = nullptr;
    data->Width = static_cast<UINT>(r.Width);
    data->Height = static_cast<UINT>(r.Height);
    data->Stride = static_cast<INT>(stride);
    data->PixelFormat = format;
    data->Scan0 = scan0;
    // Stored as the last step, so a return with an error further up leaves the bitmap unlocked.
    m_lock = std::move(lock);
    return Ok;
}

Status Bitmap::UnlockBits(BitmapData* data) {
    if (!m_lock || !data) {
        return SetStatus(m_lock ? InvalidParameter : WrongState);
    }
    // Address and stride come from data, while rectangle and format come from the lock. The caller
    // must hand back the structure LockBits filled, with both fields still valid. A read-only lock
    // skips this, and changes made in its buffer are dropped.
    if (m_lock->flags & ImageLockModeWrite) {
        const Rect& r = m_lock->rect;
        Bitmap view(r.Width, r.Height, 0, m_lock->format, nullptr);
        view.m_scan0 = static_cast<BYTE*>(data->Scan0);
        view.m_stride = data->Stride;
        for (int y = 0; y < r.Height; ++y) {
            for (int x = 0; x < r.Width; ++x) {
                Put(r.X + x, r.Y + y, view.Get(x, y));
            }
        }
        view.m_scan0 = nullptr;
    }
    // Frees the buffer LockBits made, so the Scan0 the caller got for it must not be used any
    // more. It also allows the next lock.
    m_lock.reset();
    return Ok;
}

Status Bitmap::GetHBITMAP(const Color& background, HBITMAP* bitmap) {
    if (m_loadStatus != Ok) {
        return SetStatus(m_loadStatus);
    }
    if (!bitmap) {
        return SetStatus(InvalidParameter);
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = m_width;
    // A negative height asks GDI for a top-down bitmap, so row y of the output is row y of the
    // image. At 32 bits the rows have no padding, which is why y * m_width below is enough to find
    // them.
    info.bmiHeader.biHeight = -m_height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    *bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!*bitmap) {
        return SetStatus(OutOfMemory);
    }
    // The blend is done in premultiplied form and the result stays so in the DIB. An opaque
    // background gives alpha 255 everywhere; a transparent one keeps the image's own alpha. The
    // caller owns the handle and must delete it.
    const std::uint32_t bg = Premultiply(background.GetValue());
    auto* out = static_cast<std::uint32_t*>(bits);
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            out[static_cast<size_t>(y) * m_width + x] = Over(Premultiply(Get(x, y)), bg);
        }
    }
    return Ok;
}

// ---- Fonts ----------------------------------------------------------------------------------------

FontFamily::FontFamily(const WCHAR* name, void*) {
    // Only a missing or empty name is refused. Whether a matching font exists is not asked here;
    // that happens when a Font is resolved for drawing or measuring.
    if (!name || !*name) {
        m_status = FontFamilyNotFound;
        return;
    }
    m_name = name;
}

Status FontFamily::GetFamilyName(WCHAR* name, WORD) const {
    if (!name) {
        return InvalidParameter;
    }
    // Cuts the name to LF_FACESIZE - 1 characters, 31, and adds the terminator, so the caller's
    // buffer needs room for LF_FACESIZE. For a family that failed to construct, the text is empty
    // and its error is returned.
    const size_t n = std::min<size_t>(m_name.size(), LF_FACESIZE - 1);
    std::wmemcpy(name, m_name.data(), n);
    name[n] = 0;
    return m_status;
}

Font::Font(const FontFamily* family, REAL emSize, INT style, Unit unit) {
    if (!family || !family->IsAvailable()) {
        m_status = InvalidParameter;
        return;
    }
    Init(family->Name(), emSize, style, unit);
}

Font::Font(const WCHAR* familyName, REAL emSize, INT style, Unit unit, void*) {
    const FontFamily family(familyName);
    if (!family.IsAvailable()) {
        m_status = FontFamilyNotFound;
        return;
    }
    Init(family.Name(), emSize, style, unit);
}

Font::Font(HDC dc, HFONT font) {
    LOGFONTW lf;
    // A null font means the one currently selected into the DC.
    if (!font && dc) {
        font = static_cast<HFONT>(GetCurrentObject(dc, OBJ_FONT));
    }
    // GetObjectW answers the number of bytes it wrote, so anything but a full LOGFONTW, such as a
    // dead handle, ends here.
    if (!font || GetObjectW(font, sizeof(lf), &lf) != sizeof(lf)) {
        m_status = InvalidParameter;
        return;
    }
    // The size comes from the resolved font because lfHeight alone is not an em size: GDI reads a
    // negative value as em height, a positive one as cell height and 0 as a default. If nothing
    // resolves, 12 pixels is used.
    double em = 12;
    if (auto instance = np::gdi::FontInstance::Resolve(lf)) {
        em = instance->EmSize();
    }
    INT style = (lf.lfWeight >= FW_BOLD ? FontStyleBold : 0) | (lf.lfItalic ? FontStyleItalic : 0) |
                (lf.lfUnderline ? FontStyleUnderline : 0) | (lf.lfStrikeOut ? FontStyleStrikeout : 0);
    Init(lf.lfFaceName[0] ? lf.lfFaceName : L"微软雅黑", static_cast<REAL>(em), style, UnitPixel);
}

void Font::Init(const std::wstring& family, REAL emSize, INT style, Unit unit) {
    // Written as a negated comparison so that NaN is refused as well as zero and negative sizes.
    if (!(emSize > 0) || unit == UnitDisplay) {
        m_status = InvalidParameter;
        return;
    }
    m_family = family;
    m_size = emSize;
    m_style = style;
    m_unit = unit;
}

LOGFONTW Font::PixelLogFont() const {
    // Physical units are converted at a fixed 96 pixels per inch, not at the target's resolution:
    // 12 points give 12 * 96 / 72 = 16 pixels, and 75 document units give 24. Pixel and the other
    // units pass through unchanged.
    double px = m_size;
    switch (m_unit) {
        case UnitPoint:
            px = m_size * 96.0 / 72.0;
            break;
        case UnitInch:
            px = m_size * 96.0;
            break;
        case UnitDocument:
            px = m_size * 96.0 / 300.0;
            break;
        case UnitMillimeter:
            px = m_size * 96.0 / 25.4;
            break;
        default:
            break;
    }
    LOGFONTW lf;
    // Negative, because GDI reads a negative height as em size; 16 pixels become -16. The minimum
    // of 1 keeps a tiny font from rounding to 0, which would mean the default size.
    lf.lfHeight = -std::max(1L, std::lround(px));
    lf.lfWeight = (m_style & FontStyleBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (m_style & FontStyleItalic) ? 1 : 0;
    lf.lfUnderline = (m_style & FontStyleUnderline) ? 1 : 0;
    lf.lfStrikeOut = (m_style & FontStyleStrikeout) ? 1 : 0;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::wcsncpy(lf.lfFaceName, m_family.c_str(), LF_FACESIZE - 1);
    return lf;
}

// ---- Graphics -------------------------------------------------------------------------------------

struct Graphics::Layer {
    // The layer's place on the target, in image pixels or in the DC's logical coordinates.
    // Composite converts the latter to target pixels.
    int x = 0, y = 0, width = 0, height = 0;
    cairo_surface_t* surface = nullptr;
    Layer() = default;
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;
    // Frees the surface on every way out of a draw call. Copying is disabled since two layers
    // would destroy the same surface. The Cairo context drawn with is not covered; each method
    // destroys it itself.
    ~Layer() {
        if (surface) {
            cairo_surface_destroy(surface);
        }
    }
};

Graphics::Graphics(HDC dc) : m_dc(dc) {
    // The handle is kept rather than the DC's address, and it is looked up again for each draw.
    // With a handle that is dead already, m_dc becomes null and the draw calls answer
    // InvalidParameter.
    if (!np::gdi::LookupDc(dc)) {
        m_dc = nullptr;
        m_lastStatus = InvalidParameter;
    }
}

Graphics::Graphics(Image* image) : m_image(image) {
    // The image is not copied or owned: drawing writes straight into it, so it must outlive this
    // object.
    if (!image || image->m_loadStatus != Ok) {
        m_image = nullptr;
        m_lastStatus = image ? image->m_loadStatus : InvalidParameter;
    }
}

Status Graphics::GetLastStatus() {
    return std::exchange(m_lastStatus, Ok);
}

Status Graphics::SetInterpolationMode(InterpolationMode mode) {
    if (mode < InterpolationModeDefault || mode > InterpolationModeHighQualityBicubic) {
        return SetStatus(InvalidParameter);
    }
    m_interpolation = mode;
    return Ok;
}

Status Graphics::SetSmoothingMode(SmoothingMode mode) {
    if (mode < SmoothingModeDefault || mode > SmoothingModeAntiAlias + 2) {
        return SetStatus(InvalidParameter);
    }
    m_smoothing = mode;
    return Ok;
}

Status Graphics::SetTextRenderingHint(TextRenderingHint hint) {
    if (hint < TextRenderingHintSystemDefault || hint > TextRenderingHintClearTypeGridFit) {
        return SetStatus(InvalidParameter);
    }
    m_textHint = hint;
    return Ok;
}

Status Graphics::SetCompositingMode(CompositingMode mode) {
    m_compositing = mode;
    return Ok;
}

// A transparent layer over the part of the target that (x0, y0, x1, y1) covers, in the target's
// logical coordinates.
static bool MakeLayer(HDC dc, Image* image, double x0, double y0, double x1, double y1, int& lx, int& ly,
                      int& lw, int& lh) {
    RECT bounds{};
    if (image) {
        bounds = RECT{0, 0, static_cast<LONG>(image->GetWidth()), static_cast<LONG>(image->GetHeight())};
    } else if (np::gdi::Dc* d = np::gdi::LookupDc(dc)) {
        bounds = d->DeviceBounds();
        // Turns device bounds into logical ones by undoing the origin shift: with a viewport
        // origin of 10 and a window origin of 0, device 0 to 100 becomes -10 to 90. The surface
        // origin is left out here because Composite adds it through Px and Py.
        const int dx = d->state.viewportOrg.x - d->state.windowOrg.x;
        const int dy = d->state.viewportOrg.y - d->state.windowOrg.y;
        bounds.left -= dx;
        bounds.right -= dx;
        bounds.top -= dy;
        bounds.bottom -= dy;
    } else {
        return false;
    }
    // Rounds outwards so that partly covered edge pixels are included, 1.2 to 3.5 becoming 1 to 4,
    // and cuts the result to the target. That keeps the layer no larger than the target however
    // big the shape is.
    const int left = std::max<int>(bounds.left, static_cast<int>(std::floor(x0)));
    const int top = std::max<int>(bounds.top, static_cast<int>(std::floor(y0)));
    const int right = std::min<int>(bounds.right, static_cast<int>(std::ceil(x1)));
    const int bottom = std::min<int>(bounds.bottom, static_cast<int>(std::ceil(y1)));
    // Nothing falls on the target. The drawing methods take this as success with nothing to do.
    if (left >= right || top >= bottom) {
        return false;
    }
    lx = left;
    ly = top;
    lw = right - left;
    lh = bottom - top;
    return true;
}

Status Graphics::Composite(const Layer& layer) {
    // Cairo may still hold back drawing, so it must be flushed before the pixels are read
    // directly.
    cairo_surface_flush(layer.surface);
    const BYTE* data = cairo_image_surface_get_data(layer.surface);
    const int stride = cairo_image_surface_get_stride(layer.surface);
    const bool copy = m_compositing == CompositingModeSourceCopy;
    auto src = [&](int x, int y) {
        return *reinterpret_cast<const std::uint32_t*>(data + static_cast<long>(y) * stride + x * 4);
    };
    if (m_image) {
        for (int y = 0; y < layer.height; ++y) {
            for (int x = 0; x < layer.width; ++x) {
                const std::uint32_t s = src(x, y);
                // A fully transparent pixel changes nothing when blended. Skipping it also spares
                // faint image pixels the round trip through premultiplied form, which would lose
                // their colour. In copy mode it has to be written, because that is how an area is
                // erased.
                if (!copy && (s >> 24) == 0) {
                    continue;
                }
                const int tx = layer.x + x, ty = layer.y + y;
                // Over needs premultiplied values on both sides while the image gives and takes
                // straight ones, hence the conversions. Images without alpha read as opaque, so
                // the result there is an ordinary blend onto a solid colour.
                const std::uint32_t d = Premultiply(m_image->Get(tx, ty));
                m_image->Put(tx, ty, Unpremultiply(copy ? s : Over(s, d)));
            }
        }
        return Ok;
    }
    np::gdi::Dc* d = np::gdi::LookupDc(m_dc);
    np::gdi::Painter painter(d);
    if (!painter.Ok()) {
        return SetStatus(InvalidParameter);
    }
    const np::gdi::PixelTarget& t = painter.Target();
    // The layer's corner in target pixels, surface origin included, as the pixel loop counts in
    // those. The loop visits only visible pixels, so the DC's clip region takes effect here and
    // not when the layer is made.
    const int px = d->Px(layer.x), py = d->Py(layer.y);
    // A 32-bit DIB takes premultiplied alpha like a PARGB bitmap; 24-bit pixels and window
    // surfaces are opaque.
    painter.ForEachPixel(RECT{px, py, px + layer.width, py + layer.height}, [&](BYTE* p, int x, int y) {
        const std::uint32_t s = src(x - px, y - py);
        if (!copy && (s >> 24) == 0) {
            return;
        }
        // Only 32-bit targets that are not window surfaces have an alpha worth reading. The others
        // count as opaque, and for 24-bit pixels p[3] must not be touched at all, since it belongs
        // to the next pixel.
        const bool alpha = t.bpp == 32 && !t.opaque;
        const std::uint32_t dv = (alpha ? static_cast<std::uint32_t>(p[3]) << 24 : 0xFF000000u) |
                                 (p[2] << 16) | (p[1] << 8) | p[0];
        // Copy mode writes the premultiplied value as it is: on an opaque target, red 255 at alpha
        // 128 is stored as 128, as if it lay over black.
        const std::uint32_t out = copy ? s : Over(s, dv);
        p[0] = static_cast<BYTE>(out);
        p[1] = static_cast<BYTE>(out >> 8);
        p[2] = static_cast<BYTE>(out >> 16);
        if (t.bpp == 32) {
            p[3] = t.opaque ? 255 : static_cast<BYTE>(out >> 24);
        }
    });
    return Ok;
}

Status Graphics::Clear(const Color& color) {
    if (!m_dc && !m_image) {
        return SetStatus(InvalidParameter);
    }
    Layer layer;
    // The limits of a billion fit in an int and get cut to the target, so the layer covers all of
    // it. Going to MakeLayer directly bypasses the world transform, which must not affect
    // clearing; a DC's clip region still does.
    if (!MakeLayer(m_dc, m_image, -1e9, -1e9, 1e9, 1e9, layer.x, layer.y, layer.width, layer.height)) {
        return Ok;
    }
    layer.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, layer.width, layer.height);
    cairo_t* cr = cairo_create(layer.surface);
    cairo_set_source_rgba(cr, color.GetR() / 255.0, color.GetG() / 255.0, color.GetB() / 255.0,
                          color.GetA() / 255.0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Blending would let old pixels show through a translucent colour, and a transparent one would
    // do nothing. Copy mode is forced for this one call and the caller's setting is put back
    // before returning.
    const CompositingMode saved = std::exchange(m_compositing, CompositingModeSourceCopy);
    const Status s = Composite(layer);
    m_compositing = saved;
    return s;
}

Status Graphics::FillRectangle(const Brush* brush, const RectF& rect) {
    if ((!m_dc && !m_image) || !brush) {
        return SetStatus(InvalidParameter);
    }
    Layer layer;
    cairo_t* cr = nullptr;
    if (!OpenLayer(layer, rect.X, rect.Y, rect.X + rect.Width, rect.Y + rect.Height, &cr)) {
        return Ok;
    }
    const Color c(brush->ArgbValue());
    // Cairo takes straight colour components from 0 to 1 and premultiplies them itself, so
    // Premultiply must not be applied first.
    cairo_set_source_rgba(cr, c.GetR() / 255.0, c.GetG() / 255.0, c.GetB() / 255.0, c.GetA() / 255.0);
    // Just these two modes smooth the edges. With the others a pixel is either painted or not,
    // which shows when the rectangle has fractional corners or the world transform rotates it.
    cairo_set_antialias(cr, m_smoothing == SmoothingModeAntiAlias || m_smoothing == SmoothingModeHighQuality
                                ? CAIRO_ANTIALIAS_GRAY
                                : CAIRO_ANTIALIAS_NONE);
    cairo_rectangle(cr, rect.X, rect.Y, rect.Width, rect.Height);
    cairo_fill(cr);
    cairo_destroy(cr);
    return Composite(layer);
}

Status Graphics::FillRectangle(const Brush* brush, INT x, INT y, INT width, INT height) {
    return FillRectangle(brush, RectF(static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                                      static_cast<REAL>(height)));
}

Status Graphics::FillRectangle(const Brush* brush, const Rect& rect) {
    return FillRectangle(brush, rect.X, rect.Y, rect.Width, rect.Height);
}

Status Graphics::DrawImageRect(Image* image, double dx, double dy, double dw, double dh, double sx, double sy,
                               double sw, double sh) {
    if ((!m_dc && !m_image) || !image) {
        return SetStatus(InvalidParameter);
    }
    if (image->m_loadStatus != Ok) {
        return SetStatus(image->m_loadStatus);
    }
    if (image == m_image) {
        return SetStatus(InvalidParameter);
    }
    // An empty source or destination draws nothing and is no error. The test also protects the
    // scale below from a division by zero and from a factor of 0, which Cairo cannot invert.
    if (!(sw > 0) || !(sh > 0) || dw == 0 || dh == 0) {
        return Ok;
    }
    Layer layer;
    // A negative width or height mirrors the image. With dx 100 and dw -50 the area is 50 to 100,
    // and the negative scale factor below runs the source from right to left.
    const double x0 = std::min(dx, dx + dw), x1 = std::max(dx, dx + dw);
    const double y0 = std::min(dy, dy + dh), y1 = std::max(dy, dy + dh);
    cairo_t* cr = nullptr;
    if (!OpenLayer(layer, x0, y0, x1, y1, &cr)) {
        return Ok;
    }
    // Cairo uses this buffer without copying it, so the vector must outlive both the context and
    // the source surface. They are destroyed at the end, before it goes out of scope.
    std::vector<std::uint32_t> pixels = image->Premultiplied();
    cairo_surface_t* source = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_ARGB32, image->m_width, image->m_height,
        image->m_width * 4);
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    cairo_clip(cr);
    // From here on, coordinates are source pixels counted from the source rectangle's corner. With
    // sw 100 and dw 200 the scale is 2, so column sx + 10 starts at dx + 20; the offset of -sx,
    // -sy puts the wanted corner at the origin.
    cairo_translate(cr, dx, dy);
    cairo_scale(cr, dw / sw, dh / sh);
    cairo_set_source_surface(cr, source, -sx, -sy);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    // Repeats the image's edge pixels beyond its border. Otherwise the filter would mix in
    // transparent pixels there, and enlarged pictures would fade out along their edges.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_filter_t filter = CAIRO_FILTER_GOOD;
    switch (m_interpolation) {
        case InterpolationModeNearestNeighbor:
            filter = CAIRO_FILTER_NEAREST;
            break;
        case InterpolationModeHighQuality:
        case InterpolationModeHighQualityBicubic:
        case InterpolationModeHighQualityBilinear:
            filter = CAIRO_FILTER_BEST;
            break;
        default:
            break;
    }
    // Extend mode and filter belong to the pattern, so they can be set only once the source is in
    // place. The context owns that pattern, so it is not destroyed here.
    cairo_pattern_set_filter(pattern, filter);
    // Only the source rectangle is drawn, not what lies around it; its corner is at the origin here.
    cairo_rectangle(cr, 0, 0, sw, sh);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(source);
    return Composite(layer);
}

// Common start of the drawing methods that follow the world transform. When it answers true, the
// caller draws in world coordinates, destroys the context and then calls Composite; when false, no
// context or surface was made.
bool Graphics::OpenLayer(Layer& layer, double x0, double y0, double x1, double y1, cairo_t** cr) {
    // The world rectangle's corners on the target bound what can change there.
    PointF corners[4] = {PointF(static_cast<REAL>(x0), static_cast<REAL>(y0)),
                         PointF(static_cast<REAL>(x1), static_cast<REAL>(y0)),
                         PointF(static_cast<REAL>(x1), static_cast<REAL>(y1)),
                         PointF(static_cast<REAL>(x0), static_cast<REAL>(y1))};
    // All four corners are needed because a rotation can make any of them the outermost one. The
    // box around the transformed corners is what the layer has to cover.
    m_world.TransformPoints(corners, 4);
    double bx0 = corners[0].X, by0 = corners[0].Y, bx1 = corners[0].X, by1 = corners[0].Y;
    for (const PointF& p : corners) {
        bx0 = std::min<double>(bx0, p.X);
        by0 = std::min<double>(by0, p.Y);
        bx1 = std::max<double>(bx1, p.X);
        by1 = std::max<double>(by1, p.Y);
    }
    // Extreme coordinates or transforms can overflow to infinity or NaN, and converting those to
    // int in MakeLayer would be undefined.
    if (!std::isfinite(bx0) || !std::isfinite(by0) || !std::isfinite(bx1) || !std::isfinite(by1) ||
        !MakeLayer(m_dc, m_image, bx0, by0, bx1, by1, layer.x, layer.y, layer.width, layer.height)) {
        return false;
    }
    layer.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, layer.width, layer.height);
    *cr = cairo_create(layer.surface);
    // Cairo applies the transform added last first, so a point goes through the world transform
    // and then through this shift. With a layer at x 40, target column 50 lands in layer column
    // 10. Swapping the two would scale or rotate the shift as well.
    cairo_translate(*cr, -layer.x, -layer.y);
    const double* m = m_world.Elements();
    cairo_matrix_t world;
    // The six elements are in the order Cairo expects: the images of the x and the y axis, then
    // the translation.
    cairo_matrix_init(&world, m[0], m[1], m[2], m[3], m[4], m[5]);
    cairo_transform(*cr, &world);
    return true;
}

Status Graphics::SetTransform(const Matrix* matrix) {
    // A matrix without an inverse would put the Cairo context into an error state, after which it
    // draws nothing. Refusing it here keeps the previous transform in force.
    if (!matrix || !matrix->IsInvertible()) {
        return SetStatus(InvalidParameter);
    }
    m_world = *matrix;
    return Ok;
}

Status Graphics::GetTransform(Matrix* matrix) const {
    if (!matrix) {
        // The method is const, so the error is only returned and does not appear in GetLastStatus.
        return InvalidParameter;
    }
    *matrix = m_world;
    return Ok;
}

Status Graphics::ResetTransform() {
    return m_world.Reset();
}

Status Graphics::MultiplyTransform(const Matrix* matrix, MatrixOrder order) {
    if (!matrix || !matrix->IsInvertible()) {
        return SetStatus(InvalidParameter);
    }
    return m_world.Multiply(matrix, order);
}

Status Graphics::TranslateTransform(REAL dx, REAL dy, MatrixOrder order) {
    return m_world.Translate(dx, dy, order);
}

Status Graphics::ScaleTransform(REAL sx, REAL sy, MatrixOrder order) {
    // A factor of 0 would flatten the plane and leave the world transform without an inverse,
    // which SetTransform refuses for the same reason.
    if (sx == 0 || sy == 0) {
        return SetStatus(InvalidParameter);
    }
    return m_world.Scale(sx, sy, order);
}

Status Graphics::RotateTransform(REAL angle, MatrixOrder order) {
    return m_world.Rotate(angle, order);
}

// Fills (brush) or strokes (pen) a path through the world transform.
Status Graphics::Shape(const GraphicsPath& path, const Pen* pen, const Brush* brush) {
    // Callers pass either a pen or a brush, the other being null; the colour and the choice
    // between fill and stroke below depend on that.
    if ((!m_dc && !m_image) || (!pen && !brush)) {
        return SetStatus(InvalidParameter);
    }
    if (path.Steps().empty()) {
        return Ok;
    }
    RectF bounds;
    path.GetBounds(&bounds);
    // Room for the pen's width, its miter corners and square caps.
    const double pad =
        pen ? std::max<double>(1.0, pen->GetWidth() * std::max<double>(pen->GetMiterLimit(), 1.5)) + 1 : 1;
    // The padding is in world units and goes through the transform with the bounds. A pen of width
    // 4 with miter limit 10 gets 4 * 10 + 1 = 41 on each side; a fill gets 1 for its smoothed
    // edge.
    Layer layer;
    cairo_t* cr = nullptr;
    if (!OpenLayer(layer, bounds.X - pad, bounds.Y - pad, bounds.X + bounds.Width + pad,
                   bounds.Y + bounds.Height + pad, &cr)) {
        return Ok;
    }
    cairo_set_antialias(cr, m_smoothing == SmoothingModeAntiAlias || m_smoothing == SmoothingModeHighQuality
                                ? CAIRO_ANTIALIAS_GRAY
                                : CAIRO_ANTIALIAS_NONE);
    // The path is entered while the world transform is active. Cairo fixes the points in place as
    // they are added, so a later change of matrix affects the pen but not the outline.
    for (const GraphicsPath::Step& step : path.Steps()) {
        switch (step.kind) {
            case GraphicsPath::Step::Move:
                cairo_move_to(cr, step.p[0].X, step.p[0].Y);
                break;
            case GraphicsPath::Step::Line:
                cairo_line_to(cr, step.p[0].X, step.p[0].Y);
                break;
            case GraphicsPath::Step::Curve:
                cairo_curve_to(cr, step.p[0].X, step.p[0].Y, step.p[1].X, step.p[1].Y, step.p[2].X,
                               step.p[2].Y);
                break;
            case GraphicsPath::Step::Close:
                cairo_close_path(cr);
                break;
        }
    }
    Color c;
    if (pen) {
        pen->GetColor(&c);
    } else {
        c = Color(brush->ArgbValue());
    }
    cairo_set_source_rgba(cr, c.GetR() / 255.0, c.GetG() / 255.0, c.GetB() / 255.0, c.GetA() / 255.0);
    if (brush) {
        cairo_set_fill_rule(
            cr, path.GetFillMode() == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(cr);
    } else {
        double width = pen->GetWidth();
        if (width == 0) {
            // A pen of width 0 is one device pixel wide, whatever the transform.
            cairo_identity_matrix(cr);
            // Resetting the matrix leaves the path where it is and makes the line width count in
            // target pixels. The width of 1 also becomes the unit for the dashes further down.
            cairo_translate(cr, -layer.x, -layer.y);
            width = 1;
        }
        cairo_set_line_width(cr, width);
        // Cairo has one cap style for both ends of a line, so the start cap decides for the two.
        // It has no triangular cap either, and the square one stands in.
        switch (pen->GetStartCap()) {
            case LineCapRound:
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                break;
            case LineCapSquare:
            case LineCapTriangle:
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
                break;
            default:
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
                break;
        }
        cairo_set_line_join(cr, pen->GetLineJoin() == LineJoinRound   ? CAIRO_LINE_JOIN_ROUND
                                : pen->GetLineJoin() == LineJoinBevel ? CAIRO_LINE_JOIN_BEVEL
                                                                      : CAIRO_LINE_JOIN_MITER);
        cairo_set_miter_limit(cr, pen->GetMiterLimit());
        // Dash lengths and offset are given in multiples of the pen's width, while Cairo wants
        // them in drawing units: a dash of 3 with a pen of width 2 is 6 long. An empty list leaves
        // the line solid.
        const std::vector<REAL> dashes = pen->DashLengths();
        if (!dashes.empty()) {
            std::vector<double> scaled;
            for (REAL d : dashes) {
                scaled.push_back(d * width);
            }
            cairo_set_dash(cr, scaled.data(), static_cast<int>(scaled.size()), pen->GetDashOffset() * width);
        }
        cairo_stroke(cr);
    }
    cairo_destroy(cr);
    return Composite(layer);
}

Status Graphics::DrawPath(const Pen* pen, const GraphicsPath* path) {
    if (!pen || !path) {
        return SetStatus(InvalidParameter);
    }
    return Shape(*path, pen, nullptr);
}

Status Graphics::FillPath(const Brush* brush, const GraphicsPath* path) {
    if (!brush || !path) {
        return SetStatus(InvalidParameter);
    }
    return Shape(*path, nullptr, brush);
}

// Builds a path and passes it on, like the other outline helpers below. They do not check the pen
// themselves, because DrawPath does.
Status Graphics::DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2) {
    GraphicsPath path;
    path.AddLine(x1, y1, x2, y2);
    return DrawPath(pen, &path);
}

Status Graphics::DrawLine(const Pen* pen, INT x1, INT y1, INT x2, INT y2) {
    return DrawLine(pen, static_cast<REAL>(x1), static_cast<REAL>(y1), static_cast<REAL>(x2),
                    static_cast<REAL>(y2));
}

Status Graphics::DrawLines(const Pen* pen, const PointF* points, INT count) {
    GraphicsPath path;
    if (path.AddLines(points, count) != Ok || count < 2) {
        return SetStatus(InvalidParameter);
    }
    return DrawPath(pen, &path);
}

Status Graphics::DrawRectangle(const Pen* pen, REAL x, REAL y, REAL width, REAL height) {
    GraphicsPath path;
    path.AddRectangle(RectF(x, y, width, height));
    return DrawPath(pen, &path);
}

Status Graphics::DrawEllipse(const Pen* pen, REAL x, REAL y, REAL width, REAL height) {
    GraphicsPath path;
    if (path.AddEllipse(x, y, width, height) != Ok) {
        return SetStatus(InvalidParameter);
    }
    return DrawPath(pen, &path);
}

Status Graphics::FillEllipse(const Brush* brush, REAL x, REAL y, REAL width, REAL height) {
    GraphicsPath path;
    if (path.AddEllipse(x, y, width, height) != Ok) {
        return SetStatus(InvalidParameter);
    }
    return FillPath(brush, &path);
}

Status Graphics::DrawArc(const Pen* pen, REAL x, REAL y, REAL width, REAL height, REAL startAngle,
                         REAL sweepAngle) {
    GraphicsPath path;
    if (path.AddArc(x, y, width, height, startAngle, sweepAngle) != Ok) {
        return SetStatus(InvalidParameter);
    }
    return DrawPath(pen, &path);
}

Status Graphics::DrawBezier(const Pen* pen, const PointF& p1, const PointF& p2, const PointF& p3,
                            const PointF& p4) {
    GraphicsPath path;
    path.AddBezier(p1, p2, p3, p4);
    return DrawPath(pen, &path);
}

Status Graphics::DrawPolygon(const Pen* pen, const PointF* points, INT count) {
    GraphicsPath path;
    if (path.AddPolygon(points, count) != Ok) {
        return SetStatus(InvalidParameter);
    }
    return DrawPath(pen, &path);
}

Status Graphics::FillPolygon(const Brush* brush, const PointF* points, INT count, FillMode fillMode) {
    // The fill mode travels inside the path; Shape reads it there to choose Cairo's fill rule,
    // which decides whether overlapping parts of the polygon are filled or left open.
    GraphicsPath path(fillMode);
    if (path.AddPolygon(points, count) != Ok) {
        return SetStatus(InvalidParameter);
    }
    return FillPath(brush, &path);
}

Status Graphics::DrawImage(Image* image, INT x, INT y) {
    if (!image) {
        return SetStatus(InvalidParameter);
    }
    // For an image that failed to load both sizes are 0. DrawImageRect tests the load status
    // before it tests for empty rectangles, so the caller still gets the error and not Ok.
    const double w = image->GetWidth(), h = image->GetHeight();
    return DrawImageRect(image, x, y, w, h, 0, 0, w, h);
}

Status Graphics::DrawImage(Image* image, INT x, INT y, INT width, INT height) {
    if (!image) {
        return SetStatus(InvalidParameter);
    }
    return DrawImageRect(image, x, y, width, height, 0, 0, image->GetWidth(), image->GetHeight());
}

Status Graphics::DrawImage(Image* image, const Rect& dest) {
    return DrawImage(image, dest.X, dest.Y, dest.Width, dest.Height);
}

Status Graphics::DrawImage(Image* image, const RectF& dest) {
    if (!image) {
        return SetStatus(InvalidParameter);
    }
    return DrawImageRect(image, dest.X, dest.Y, dest.Width, dest.Height, 0, 0, image->GetWidth(),
                         image->GetHeight());
}

Status Graphics::DrawImage(Image* image, INT x, INT y, INT srcX, INT srcY, INT srcWidth, INT srcHeight,
                           Unit srcUnit) {
    // The source rectangle is handed on as pixel counts without conversion, so another unit would
    // select the wrong part of the image.
    if (srcUnit != UnitPixel) {
        return SetStatus(NotImplemented);
    }
    // The source size serves as the destination size too, so the part is drawn at its own scale,
    // apart from what the world transform does.
    return DrawImageRect(image, x, y, srcWidth, srcHeight, srcX, srcY, srcWidth, srcHeight);
}

Status Graphics::DrawImage(Image* image, const Rect& dest, INT srcX, INT srcY, INT srcWidth, INT srcHeight,
                           Unit srcUnit, const void*, void*, void*) {
    if (srcUnit != UnitPixel) {
        return SetStatus(NotImplemented);
    }
    return DrawImageRect(image, dest.X, dest.Y, dest.Width, dest.Height, srcX, srcY, srcWidth, srcHeight);
}

// Splits the text into lines, drops and shortens those that do not fit, then either reports the
// size or draws. Measuring and drawing share the layout steps, so MeasureString agrees with what
// DrawString breaks and trims, given the same layout and format.
Status Graphics::DrawText(const WCHAR* text, INT length, const Font* font, const RectF& layout, bool bounded,
                          const StringFormat* format, const Brush* brush, RectF* measure) {
    // With measure set, neither a brush nor a target is required, since the function returns
    // before it paints.
    if (!text || !font || !font->IsAvailable() || (!measure && (!brush || (!m_dc && !m_image)))) {
        return SetStatus(InvalidParameter);
    }
    auto instance = np::gdi::FontInstance::Resolve(font->PixelLogFont());
    if (!instance) {
        return SetStatus(FontFamilyNotFound);
    }
    // A negative length means the text ends at its null character; otherwise exactly that many
    // characters are taken.
    const std::wstring all(text, length < 0 ? std::wcslen(text) : static_cast<size_t>(length));
    const INT flags = format ? format->GetFormatFlags() : 0;
    const bool wrap = bounded && layout.Width > 0 && !(flags & StringFormatFlagsNoWrap);
    const StringTrimming trimming = format ? format->GetTrimming() : StringTrimmingCharacter;
    std::vector<std::wstring> lines;
    std::wstring para;
    // Turns the paragraph collected so far into lines. Without wrapping it becomes a single line,
    // however long.
    auto flush = [&]() {
        if (!wrap) {
            lines.push_back(para);
            return;
        }
        size_t start = 0;
        // The second condition lets an empty paragraph through once, so that a blank line in the
        // text takes up its height. The test for an empty paragraph at the bottom of the loop ends
        // it, as start does not move in that case.
        while (start < para.size() || (start == 0 && para.empty())) {
            size_t end = start, lastBreak = std::wstring::npos;
            int width = 0;
            while (end < para.size()) {
                const int adv = instance->GlyphFor(para[end]).advance;
                // The first character of a line is taken even when it is wider than the layout.
                // Without that, start would not advance and the loop would never end.
                if (width + adv > layout.Width && end > start) {
                    break;
                }
                width += adv;
                ++end;
                // A line may break after a space, and on either side of a character from 0x2E80
                // up, where the CJK blocks begin, since such text has no spaces between words.
                if (end < para.size() &&
                    (para[end - 1] == L' ' || para[end] >= 0x2E80 || para[end - 1] >= 0x2E80)) {
                    lastBreak = end;
                }
            }
            // Goes back to the last place where a break is allowed. With 10-pixel characters and a
            // width of 55, "one two" fills up after the t; the break goes back behind the space,
            // giving "one" and "two". A word with no such place is split where the room ends.
            if (end < para.size() && lastBreak != std::wstring::npos && lastBreak > start) {
                end = lastBreak;
            }
            std::wstring line = para.substr(start, end - start);
            while (!line.empty() && line.back() == L' ') {
                line.pop_back();
            }
            lines.push_back(line);
            start = end;
            // Spaces at the break belong to neither line; left in, they would indent the next one.
            while (start < para.size() && para[start] == L' ') {
                ++start;
            }
            if (para.empty()) {
                break;
            }
        }
    };
    // Carriage returns are dropped, so both kinds of line ending give the same result; one
    // standing alone does not break the line.
    for (wchar_t c : all) {
        if (c == L'\n') {
            flush();
            para.clear();
        } else if (c != L'\r') {
            para += c;
        }
    }
    // The last paragraph has no line feed after it and is added here. Empty text therefore gives
    // one empty line, and text ending in a line feed gets a blank line at its end.
    flush();
    const int lineHeight = instance->Height();
    if (bounded && layout.Height > 0) {
        // Lines that do not fit at all are dropped; the last one that fits carries the ellipsis.
        const size_t fit = std::max<size_t>(1, static_cast<size_t>(layout.Height / lineHeight));
        if (lines.size() > fit) {
            lines.resize(fit);
        }
    }
    // Relies on the order of the enumeration, in which the ellipsis kinds follow the plain ones.
    // All of them are treated alike here, by cutting single characters off the end.
    const bool ellipsis = trimming >= StringTrimmingEllipsisCharacter;
    int widest = 0;
    for (auto& line : lines) {
        if (bounded && ellipsis && layout.Width > 0 && instance->Measure(line, 0) > layout.Width) {
            // The dots are measured together with the text, since they must fit too. If not even
            // they fit, the loop stops at an empty line and the dots stand alone.
            while (!line.empty() && instance->Measure(line + L"...", 0) > layout.Width) {
                line.pop_back();
            }
            line += L"...";
        }
        widest = std::max(widest, instance->Measure(line, 0));
    }
    const double total = static_cast<double>(lines.size()) * lineHeight;
    // The rectangle starts at the layout's own corner, so alignment does not show in it. Its width
    // is that of the widest line after trimming.
    if (measure) {
        *measure = RectF(layout.X, layout.Y, static_cast<REAL>(widest), static_cast<REAL>(total));
        return Ok;
    }
    double top = layout.Y;
    const StringAlignment lineAlign = format ? format->GetLineAlignment() : StringAlignmentNear;
    // Vertical alignment moves the block as a whole: 40 pixels of text in a height of 100 start 30
    // below the top. Text higher than the layout gets a negative offset and starts above it.
    if (bounded && lineAlign == StringAlignmentCenter) {
        top = layout.Y + (layout.Height - total) / 2;
    } else if (bounded && lineAlign == StringAlignmentFar) {
        top = layout.Y + layout.Height - total;
    }
    // Leaves one em around the text, because glyphs can reach beyond their measured advance. It
    // only enlarges the layer and does not shift the text.
    const double pad = instance->EmSize();
    double x0 = layout.X - pad, y0 = top - pad, x1 = layout.X + std::max<double>(layout.Width, widest) + pad,
           y1 = top + total + pad;
    const bool clip = bounded && layout.Width > 0 && layout.Height > 0 && !(flags & StringFormatFlagsNoClip);
    // When clipping, nothing outside the layout can show, so the layer needs no margin. The Cairo
    // clip further down is still required, because under a rotated transform the layer is larger
    // than the layout.
    if (clip) {
        x0 = layout.X;
        y0 = layout.Y;
        x1 = layout.X + layout.Width;
        y1 = layout.Y + layout.Height;
    }
    Layer layer;
    cairo_t* cr = nullptr;
    if (!OpenLayer(layer, x0, y0, x1, y1, &cr)) {
        return Ok;
    }
    if (clip) {
        cairo_rectangle(cr, layout.X, layout.Y, layout.Width, layout.Height);
        cairo_clip(cr);
    }
    const Color c(brush->ArgbValue());
    cairo_set_source_rgba(cr, c.GetR() / 255.0, c.GetG() / 255.0, c.GetB() / 255.0, c.GetA() / 255.0);
    const StringAlignment align = format ? format->GetAlignment() : StringAlignmentNear;
    double y = top;
    for (const auto& line : lines) {
        // Measured on the final text, after trimming, so that the dots count in centred and
        // right-aligned lines.
        const int w = instance->Measure(line, 0);
        double x = layout.X;
        if (bounded && align == StringAlignmentCenter) {
            x = layout.X + (layout.Width - w) / 2;
        } else if (bounded && align == StringAlignmentFar) {
            x = layout.X + layout.Width - w;
        }
        // Rendering starts from the baseline while y is the line's top, so the ascent is added.
        instance->Render(cr, x, y + instance->Ascent(), line, 0, -1);
        y += lineHeight;
    }
    cairo_destroy(cr);
    return Composite(layer);
}

Status Graphics::DrawString(const WCHAR* text, INT length, const Font* font, const RectF& layout,
                            const StringFormat* format, const Brush* brush) {
    return DrawText(text, length, font, layout, true, format, brush, nullptr);
}

Status Graphics::DrawString(const WCHAR* text, INT length, const Font* font, const PointF& origin,
                            const Brush* brush) {
    // Unbounded with a size of 0: no wrapping, trimming, clipping or alignment takes place, and
    // origin is the top-left corner of the first line.
    return DrawText(text, length, font, RectF(origin.X, origin.Y, 0, 0), false, nullptr, brush, nullptr);
}

Status Graphics::DrawString(const WCHAR* text, INT length, const Font* font, const PointF& origin,
                            const StringFormat* format, const Brush* brush) {
    return DrawText(text, length, font, RectF(origin.X, origin.Y, 0, 0), false, format, brush, nullptr);
}

Status Graphics::MeasureString(const WCHAR* text, INT length, const Font* font, const RectF& layout,
                               const StringFormat* format, RectF* bounds) {
    if (!bounds) {
        return SetStatus(InvalidParameter);
    }
    // A layout without width measures the text unbounded: line feeds still break it, but nothing
    // is wrapped, and the layout's height is ignored too.
    return DrawText(text, length, font, layout, layout.Width > 0, format, nullptr, bounds);
}

}  // namespace Gdiplus

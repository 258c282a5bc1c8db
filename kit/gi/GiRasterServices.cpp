/*
 * Reads picture files into raster images, converts images to another size, layout and tone, and
 * saves them to disk. Loading by path reads the file and hands its bytes to the in-memory
 * overload, which decodes and repacks them. Conversion expands the whole source into Rgba values
 * once, then maps each target pixel back to a source area, averages it and adjusts its tone.
 * Saving packs the pixels into 32-bit words, has odGiEncodeRasterFile encode them in memory, and
 * only then writes to disk. Failures come back as null or false.
 */
#include "kit/gi/GiRasterServices.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "kit/gi/GiRasterWriters.h"
#include "platform/gdi/ImageCodec.h"

ODRX_CONS_DEFINE_MEMBERS(OdRxRasterServices, OdRxModule)

namespace {

// Larger than any picture the decoder would accept anyway; a bigger file is not read into memory.
constexpr std::uintmax_t kMaxPictureFileBytes = std::uintmax_t(512) << 20;

// Red at bit 0 is the first byte in memory, the mirror of bgr24. Without alpha, numAlphaBits stays
// 0, which is what putPixel tests before it writes an alpha value.
OdGiRasterImage::PixelFormatInfo rgbFormat(bool alpha) {
    OdGiRasterImage::PixelFormatInfo f;
    f.redOffset = 0;
    f.numRedBits = 8;
    f.greenOffset = 8;
    f.numGreenBits = 8;
    f.blueOffset = 16;
    f.numBlueBits = 8;
    if (alpha) {
        f.alphaOffset = 24;
        f.numAlphaBits = 8;
    }
    f.bitsPerPixel = alpha ? 32 : 24;
    return f;
}

// Guards the pixel loops, which gather three or four bytes into one 32-bit word.
bool usable(const OdGiRasterImage::PixelFormatInfo& f) {
    return f.bitsPerPixel == 24 || f.bitsPerPixel == 32;
}

// Channels run from 0 to 255 and stay doubles, so a converted value is rounded once, in byteOf.
// sampleArea also uses one of these as its running sum.
struct Rgba {
    double r = 0, g = 0, b = 0, a = 0;
};

// Writes the pixel low byte first. Each channel must already be 0 to 255, because a larger value
// would spill into its neighbour's bits. In the red-first layout, 1, 2, 3 become 0x030201 and land
// in memory as bytes 1, 2, 3.
void putPixel(std::uint8_t* dst, const OdGiRasterImage::PixelFormatInfo& f, std::uint32_t r, std::uint32_t g,
              std::uint32_t b, std::uint32_t a) {
    std::uint32_t o = (r << f.redOffset) | (g << f.greenOffset) | (b << f.blueOffset);
    if (f.numAlphaBits)
        o |= a << f.alphaOffset;
    for (int k = 0; k < f.bitsPerPixel / 8; ++k)
        dst[k] = std::uint8_t(o >> (8 * k));
}

// The source's pixels as straight colour channels, row by row.
std::vector<Rgba> readPixels(const OdGiRasterImage* image) {
    const OdGiRasterImage::PixelFormatInfo f = image->pixelFormat();
    const std::uint32_t w = image->pixelWidth(), h = image->pixelHeight(), bytes = f.bitsPerPixel / 8;
    // Entry y * w + x holds pixel (x, y); the row padding is dropped here, so sampleArea needs no
    // stride.
    std::vector<Rgba> out(std::size_t(w) * h);
    std::vector<std::uint8_t> row(image->scanLineSize());
    auto channel = [](std::uint32_t px, std::uint8_t offset, std::uint8_t bits, double missing) {
        return bits ? double((px >> offset) & 0xFFu) : missing;
    };
    for (std::uint32_t y = 0; y < h; ++y) {
        image->scanLines(row.data(), y, 1);
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint32_t px = 0;
            for (std::uint32_t k = 0; k < bytes; ++k)
                px |= std::uint32_t(row[std::size_t(x) * bytes + k]) << (8 * k);
            out[std::size_t(y) * w + x] = {
                channel(px, f.redOffset, f.numRedBits, 0), channel(px, f.greenOffset, f.numGreenBits, 0),
                channel(px, f.blueOffset, f.numBlueBits, 0), channel(px, f.alphaOffset, f.numAlphaBits, 255)};
        }
    }
    return out;
}

// The average over the part of the source that one target pixel covers (weighted by how much of
// each source pixel lies inside it); enlarging picks the nearest source pixel.
Rgba sampleArea(const std::vector<Rgba>& src, std::uint32_t sw, std::uint32_t sh, double x0, double x1,
                double y0, double y1) {
    // The area is given in source pixels. Bringing 2 columns to 3 makes each target pixel 0.667
    // wide: the first lies inside source column 0, while the middle one spans 0.667 to 1.333 and
    // blends both columns half and half.
    Rgba sum;
    double weight = 0;
    const auto ix0 = std::uint32_t(std::floor(x0)), iy0 = std::uint32_t(std::floor(y0));
    // The upper ends are held to the source size, since rounding in x1 or y1 could otherwise reach
    // one pixel too far.
    const auto ix1 = std::min(sw, std::uint32_t(std::ceil(x1))),
               iy1 = std::min(sh, std::uint32_t(std::ceil(y1)));
    for (std::uint32_t y = iy0; y < iy1; ++y) {
        const double wy = std::min(y1, double(y + 1)) - std::max(y0, double(y));
        for (std::uint32_t x = ix0; x < ix1; ++x) {
            const double wx = std::min(x1, double(x + 1)) - std::max(x0, double(x));
            const double k = wx * wy;
            if (k <= 0)
                continue;
            const Rgba& p = src[std::size_t(y) * sw + x];
            // Colours weighted by coverage and opacity, so transparent pixels lend no colour.
            sum.r += p.r * p.a * k;
            sum.g += p.g * p.a * k;
            sum.b += p.b * p.a * k;
            sum.a += p.a * k;
            weight += k;
        }
    }
    // An area without extent has nothing to average, so the pixel at its corner is taken, with the
    // index held inside the array. src must not be empty; convertRasterImage rejects empty images
    // beforehand.
    if (weight <= 0)
        return src[std::min<std::size_t>(src.size() - 1, std::size_t(iy0) * sw + ix0)];
    Rgba out;
    out.a = sum.a / weight;
    // Colour is divided by the summed opacity, not by the area. An opaque red of 200 sharing the
    // area equally with a transparent pixel gives red 200 at alpha 127.5. A wholly transparent
    // area skips the division by zero and stays black.
    if (sum.a > 0) {
        out.r = sum.r / sum.a;
        out.g = sum.g / sum.a;
        out.b = sum.b / sum.a;
    }
    return out;
}

// Tone changes can push a value below 0 or above 255, so it is clamped after rounding to keep
// putPixel's precondition.
std::uint32_t byteOf(double v) {
    return std::uint32_t(std::clamp(std::lround(v), 0L, 255L));
}

}  // namespace

// A null image gives the default description of size 0 x 0, which convertRasterImage refuses. The
// alignment stays at its default of 4 whatever the image uses.
OdGiRasterImageDesc OdGiRasterImageDesc::of(const OdGiRasterImage* image) {
    OdGiRasterImageDesc desc;
    if (image) {
        desc.width = image->pixelWidth();
        desc.height = image->pixelHeight();
        desc.format = image->pixelFormat();
    }
    return desc;
}

OdGiRasterImagePtr OdRxRasterServices::loadRasterImage(const OdString& path) {
    OdString p = path;
    p.replace(L'\\', L'/');
    const std::string native = p.toUtf8();
    std::error_code ec;
    // Only a regular file: a pipe or a device would block or never end.
    if (!std::filesystem::is_regular_file(native, ec) || ec)
        return OdGiRasterImagePtr();
    // The size is checked before the buffer is allocated; the error_code overload reports failure
    // without throwing.
    const std::uintmax_t size = std::filesystem::file_size(native, ec);
    if (ec || size == 0 || size > kMaxPictureFileBytes)
        return OdGiRasterImagePtr();
    std::ifstream in(native, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    // A read that delivers fewer bytes than the size asked for above also counts as failure.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size)))
        return OdGiRasterImagePtr();
    return loadRasterImage(bytes.data(), bytes.size());
}

OdGiRasterImagePtr OdRxRasterServices::loadRasterImage(const std::uint8_t* data, std::size_t size) {
    np::gdi::DecodedImage decoded;
    if (!data || np::gdi::DecodeImage(data, size, decoded) != np::gdi::ImageStatus::Ok ||
        decoded.width <= 0 || decoded.height <= 0)
        return OdGiRasterImagePtr();
    const bool alpha = decoded.hasAlpha;
    // Bitmap files keep blue first; the other formats come out red first.
    const OdGiRasterImage::PixelFormatInfo format =
        decoded.type == np::gdi::ImageFileType::Bmp
            ? (alpha ? OdGiRasterImageBuffer::bgra32() : OdGiRasterImageBuffer::bgr24())
            : rgbFormat(alpha);
    auto* image =
        new OdGiRasterImageBuffer(std::uint32_t(decoded.width), std::uint32_t(decoded.height), format);
    OdGiRasterImagePtr result(image);
    // The decoded pixels are packed without gaps, while the image's rows are padded, so the two
    // sides are indexed differently.
    for (int y = 0; y < decoded.height; ++y) {
        std::uint8_t* row = image->row(std::uint32_t(y));
        for (int x = 0; x < decoded.width; ++x) {
            const std::uint32_t p =
                decoded.pixels[std::size_t(y) * std::size_t(decoded.width) + std::size_t(x)];
            putPixel(row + std::size_t(x) * (format.bitsPerPixel / 8), format, (p >> 16) & 0xFF,
                     (p >> 8) & 0xFF, p & 0xFF, p >> 24);
        }
    }
    return result;
}

OdGiRasterImagePtr OdRxRasterServices::convertRasterImage(const OdGiRasterImage* image,
                                                          const OdGiRasterImageDesc& desc,
                                                          const OdGiRasterConvertOptions& options) {
    const std::uint32_t align = desc.scanLineAlignment;
    if (!image || desc.width == 0 || desc.height == 0 || !usable(desc.format) ||
        !usable(image->pixelFormat()) || image->pixelWidth() == 0 || image->pixelHeight() == 0 ||
        (align != 1 && align != 2 && align != 4 && align != 8))
        return OdGiRasterImagePtr();
    const std::uint32_t sw = image->pixelWidth(), sh = image->pixelHeight();
    // The whole source is held at once, four doubles a pixel: 1000 x 1000 pixels take about 32 MB.
    const std::vector<Rgba> src = readPixels(image);
    // The size before rotation. A quarter turn swaps the sides, so the scale factors and flips
    // below must work with these and not with the description's own width and height.
    const std::uint32_t ow = options.rotate90 ? desc.height : desc.width;
    const std::uint32_t oh = options.rotate90 ? desc.width : desc.height;
    auto* out = new OdGiRasterImageBuffer(desc.width, desc.height, desc.format, align);
    OdGiRasterImagePtr result(out);
    const double fx = double(sw) / ow, fy = double(sh) / oh;
    // Brightness and contrast around their neutral 50, fade toward white.
    const double gain =
        std::tan((std::clamp(options.contrast, 0, 100) / 100.0) * 0.5 * 3.14159265358979 * 0.999) /
        std::tan(0.25 * 3.14159265358979 * 0.999);
    // Runs from -255 to 255; brightness 75 adds 127.5.
    const double lift = (std::clamp(options.brightness, 0, 100) - 50) * 255.0 / 50.0;
    const double fade = std::clamp(options.fade, 0, 100) / 100.0;
    // Contrast spreads values around mid grey first, then brightness shifts them, then fade moves
    // the result toward 255: at fade 50 a value of 100 becomes 177.5.
    auto tone = [&](double c) {
        c = (c - 127.5) * gain + 127.5 + lift;
        return c + (255 - c) * fade;
    };
    const std::uint32_t bytes = desc.format.bitsPerPixel / 8;
    for (std::uint32_t y = 0; y < desc.height; ++y) {
        std::uint8_t* row = out->row(y);
        for (std::uint32_t x = 0; x < desc.width; ++x) {
            // The pixel of the unrotated, unflipped target that lands here.
            std::uint32_t tx = x, ty = y;
            // Turns the picture clockwise. With a target 2 wide and 3 high, pixel (0, 0) reads (0,
            // 1), the bottom left of the unrotated 3 x 2 picture.
            if (options.rotate90) {
                tx = y;
                ty = desc.width - 1 - x;
            }
            // The flips act on unrotated coordinates, so the result looks flipped first and turned
            // afterwards.
            if (options.flipX)
                tx = ow - 1 - tx;
            if (options.flipY)
                ty = oh - 1 - ty;
            Rgba p = sampleArea(src, sw, sh, tx * fx, (tx + 1) * fx, ty * fy, (ty + 1) * fy);
            const double r = tone(p.r), g = tone(p.g), b = tone(p.b);
            // The background test below uses the averaged colour before the tone change, so
            // brightness, contrast and fade do not affect which pixels match. The red byte is the
            // lowest in backgroundColor.
            double a = p.a;
            // With transparency on, pixels of the background colour become see-through.
            if (options.transparency && byteOf(p.r) == (options.backgroundColor & 0xFF) &&
                byteOf(p.g) == ((options.backgroundColor >> 8) & 0xFF) &&
                byteOf(p.b) == ((options.backgroundColor >> 16) & 0xFF))
                a = 0;
            putPixel(row + std::size_t(x) * bytes, desc.format, byteOf(r), byteOf(g), byteOf(b), byteOf(a));
        }
    }
    return result;
}

bool OdRxRasterServices::saveRasterImage(const OdGiRasterImage* image, const OdString& path) {
    if (!image || image->pixelWidth() == 0 || image->pixelHeight() == 0 || !usable(image->pixelFormat()) ||
        image->pixelWidth() > std::uint32_t(np::gdi::kMaxImageSide) ||
        image->pixelHeight() > std::uint32_t(np::gdi::kMaxImageSide))
        return false;
    OdString p = path;
    p.replace(L'\\', L'/');
    const std::filesystem::path target(p.toUtf8());
    // The extension comes with its dot, which is cut off below. A name that is only ".png" has no
    // extension by std::filesystem's rules and is refused.
    const std::string ext = target.extension().string();
    const OdGiRasterFileFormat format = odGiRasterFormatOfExtension(ext.empty() ? ext : ext.substr(1));
    if (format == OdGiRasterFileFormat::kUnknown || target.filename().empty())
        return false;

    const OdGiRasterImage::PixelFormatInfo f = image->pixelFormat();
    OdGiStraightPixels straight;
    straight.width = int(image->pixelWidth());
    straight.height = int(image->pixelHeight());
    straight.hasAlpha = f.numAlphaBits != 0;
    straight.pixels.resize(std::size_t(straight.width) * std::size_t(straight.height));
    std::vector<std::uint8_t> row(image->scanLineSize());
    const std::uint32_t bytes = f.bitsPerPixel / 8;
    for (std::uint32_t y = 0; y < image->pixelHeight(); ++y) {
        image->scanLines(row.data(), y, 1);
        std::uint32_t* dst = straight.pixels.data() + std::size_t(y) * image->pixelWidth();
        for (std::uint32_t x = 0; x < image->pixelWidth(); ++x) {
            std::uint32_t px = 0;
            for (std::uint32_t k = 0; k < bytes; ++k)
                px |= std::uint32_t(row[std::size_t(x) * bytes + k]) << (8 * k);
            // A source without alpha is stored as fully opaque.
            const std::uint32_t a = f.numAlphaBits ? (px >> f.alphaOffset) & 0xFF : 0xFF;
            dst[x] = a << 24 | ((px >> f.redOffset) & 0xFF) << 16 | ((px >> f.greenOffset) & 0xFF) << 8 |
                     ((px >> f.blueOffset) & 0xFF);
        }
    }
    std::vector<std::uint8_t> encoded;
    // Encoding finishes in memory before a file is opened, so a picture that cannot be encoded
    // leaves the disk untouched.
    if (!odGiEncodeRasterFile(straight, format, encoded))
        return false;
    // Releases the pixels, which are no longer needed once the encoded bytes exist.
    straight.pixels = {};

    // Written beside the target under another name, then moved over it in one step.
    std::filesystem::path temp = target;
    // "plan.png" is written as "plan.png.part" in the same directory, which keeps the rename
    // within one file system.
    temp += ".part";
    std::error_code ec;
    {
        // The enclosing block ends the stream's life before the rename, so the file is closed when
        // it is moved.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        // The flush is tested too, because a full disk may show only when buffered bytes are
        // pushed out.
        if (!out.write(reinterpret_cast<const char*>(encoded.data()), std::streamsize(encoded.size())) ||
            !out.flush()) {
            out.close();
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::filesystem::rename(temp, target, ec);
    // The target has not been replaced at this point, so only the temporary file is removed.
    if (ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

OdRxModule* odGiRasterServicesModuleEntry() {
    return new OdRxRasterServices();
}

// Hands over the entry function and not a module; the object is created when that function is
// called.
void odGiRegisterRasterServices() {
    odrxDynamicLinker()->registerBuiltinModule(kOdRasterServicesModuleName, &odGiRasterServicesModuleEntry);
}

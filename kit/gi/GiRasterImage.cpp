/*
 * Holds pixels in memory as padded rows and builds new images from existing ones, either in
 * another channel layout or cut down to a rectangle. Both builders fetch the source one row at a
 * time through its virtual scanLines into a scratch row, then write into a fresh
 * OdGiRasterImageBuffer through row(). Input they cannot handle gives a null pointer, decided
 * before the buffer is allocated.
 */
#include "kit/gi/GiRasterImage.h"

#include <algorithm>
#include <cstring>

OdGiRasterImageBuffer::OdGiRasterImageBuffer(std::uint32_t width, std::uint32_t height,
                                             const PixelFormatInfo& format, std::uint32_t alignment)
    : m_width(width), m_height(height), m_format(format) {
    const std::uint32_t bytes = (width * format.bitsPerPixel + 7) / 8;
    // An alignment of 0 counts as 1, since the next line divides by it.
    alignment = alignment ? alignment : 1;
    // Rounds up to the alignment: 3 pixels of 24 bits are 9 bytes and, aligned to 4, take 12.
    m_stride = (bytes + alignment - 1) / alignment * alignment;
    m_bits.assign(std::size_t(m_stride) * height, 0);
}

void OdGiRasterImageBuffer::scanLines(std::uint8_t* buf, std::uint32_t firstLine,
                                      std::uint32_t numLines) const {
    if (!buf || firstLine >= m_height)
        return;
    // Clips a request that runs past the last row; the subtraction cannot wrap because firstLine
    // is below m_height here.
    numLines = std::min(numLines, m_height - firstLine);
    std::memcpy(buf, m_bits.data() + std::size_t(firstLine) * m_stride, std::size_t(numLines) * m_stride);
}

OdGiRasterImage::PixelFormatInfo OdGiRasterImageBuffer::bgr24() {
    // Offsets are bit positions in a pixel assembled low byte first, so blue at 0 is the first
    // byte in memory.
    PixelFormatInfo f;
    f.redOffset = 16;
    f.numRedBits = 8;
    f.greenOffset = 8;
    f.numGreenBits = 8;
    f.blueOffset = 0;
    f.numBlueBits = 8;
    f.bitsPerPixel = 24;
    return f;
}

OdGiRasterImage::PixelFormatInfo OdGiRasterImageBuffer::bgra32() {
    PixelFormatInfo f = bgr24();
    f.alphaOffset = 24;
    f.numAlphaBits = 8;
    f.bitsPerPixel = 32;
    return f;
}

OdGiRasterImagePtr odGiConvertRasterImage(const OdGiRasterImage* source,
                                          const OdGiRasterImage::PixelFormatInfo& format) {
    if (!source)
        return OdGiRasterImagePtr();
    OdGiRasterImage::PixelFormatInfo in = source->pixelFormat();
    if ((in.bitsPerPixel != 24 && in.bitsPerPixel != 32) ||
        (format.bitsPerPixel != 24 && format.bitsPerPixel != 32))
        return OdGiRasterImagePtr();
    std::uint32_t w = source->pixelWidth(), h = source->pixelHeight();
    auto* out = new OdGiRasterImageBuffer(w, h, format);
    OdGiRasterImagePtr result(out);
    std::vector<std::uint8_t> row(source->scanLineSize());
    int inBytes = in.bitsPerPixel / 8, outBytes = format.bitsPerPixel / 8;
    // A channel with zero bits takes the missing value; a present one is read as eight bits.
    auto channel = [](std::uint32_t px, std::uint8_t offset, std::uint8_t bits, std::uint32_t missing) {
        return bits ? (px >> offset) & 0xFFu : missing;
    };
    for (std::uint32_t y = 0; y < h; ++y) {
        source->scanLines(row.data(), y, 1);
        std::uint8_t* dst = out->row(y);
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint32_t px = 0;
            for (int b = 0; b < inBytes; ++b)
                px |= std::uint32_t(row[std::size_t(x) * std::size_t(inBytes) + std::size_t(b)]) << (8 * b);
            std::uint32_t r = channel(px, in.redOffset, in.numRedBits, 0);
            std::uint32_t g = channel(px, in.greenOffset, in.numGreenBits, 0);
            std::uint32_t bl = channel(px, in.blueOffset, in.numBlueBits, 0);
            std::uint32_t a = channel(px, in.alphaOffset, in.numAlphaBits, 255);
            std::uint32_t o = (r << format.redOffset) | (g << format.greenOffset) | (bl << format.blueOffset);
            if (format.numAlphaBits)
                o |= a << format.alphaOffset;
            for (int b = 0; b < outBytes; ++b)
                dst[std::size_t(x) * std::size_t(outBytes) + std::size_t(b)] = std::uint8_t(o >> (8 * b));
        }
    }
    return result;
}

OdSmartPtr<OdGiRasterImage> OdGiRasterImage::crop(std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                                  std::uint32_t height) const {
    const PixelFormatInfo format = pixelFormat();
    const std::uint32_t bytes = format.bitsPerPixel / 8;
    // The sums are made in 64 bits, so a huge x plus width cannot wrap round and pass the bounds
    // test.
    if (width == 0 || height == 0 || format.bitsPerPixel % 8 != 0 || bytes == 0 ||
        std::uint64_t(x) + width > pixelWidth() || std::uint64_t(y) + height > pixelHeight())
        return OdSmartPtr<OdGiRasterImage>();
    auto* out = new OdGiRasterImageBuffer(width, height, format);
    OdSmartPtr<OdGiRasterImage> result(out);
    std::vector<std::uint8_t> row(scanLineSize());
    for (std::uint32_t r = 0; r < height; ++r) {
        // scanLines delivers whole rows, so the wanted part is cut out afterwards: x = 2 at 3
        // bytes a pixel starts at byte 6.
        scanLines(row.data(), y + r, 1);
        std::memcpy(out->row(r), row.data() + std::size_t(x) * bytes, std::size_t(width) * bytes);
    }
    return result;
}

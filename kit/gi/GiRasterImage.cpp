#include "kit/gi/GiRasterImage.h"

#include <algorithm>
#include <cstring>

OdGiRasterImageBuffer::OdGiRasterImageBuffer(std::uint32_t width, std::uint32_t height,
                                             const PixelFormatInfo& format)
    : m_width(width), m_height(height), m_format(format) {
    m_stride = ((width * format.bitsPerPixel + 31) / 32) * 4;
    m_bits.assign(std::size_t(m_stride) * height, 0);
}

void OdGiRasterImageBuffer::scanLines(std::uint8_t* buf, std::uint32_t firstLine,
                                      std::uint32_t numLines) const {
    if (!buf || firstLine >= m_height)
        return;
    numLines = std::min(numLines, m_height - firstLine);
    std::memcpy(buf, m_bits.data() + std::size_t(firstLine) * m_stride, std::size_t(numLines) * m_stride);
}

OdGiRasterImage::PixelFormatInfo OdGiRasterImageBuffer::bgr24() {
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

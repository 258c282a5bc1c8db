#pragma once
// A raster image as the kit hands it around: size, bits per pixel, scanline size, the place of each
// colour channel, and its rows (top row first).
#include <cstdint>
#include <vector>

#include "kit/runtime/RxObject.h"

class OdGiRasterImage : public OdRxObject {
public:
    struct PixelFormatInfo {
        std::uint8_t redOffset = 0, numRedBits = 0;
        std::uint8_t greenOffset = 0, numGreenBits = 0;
        std::uint8_t blueOffset = 0, numBlueBits = 0;
        std::uint8_t alphaOffset = 0, numAlphaBits = 0;
        std::uint8_t bitsPerPixel = 0;
        bool isRGB() const { return redOffset == 0 && greenOffset == 8 && blueOffset == 16; }
        bool isBGR() const { return redOffset == 16 && greenOffset == 8 && blueOffset == 0; }
    };
    virtual std::uint32_t pixelWidth() const = 0;
    virtual std::uint32_t pixelHeight() const = 0;
    virtual std::uint32_t colorDepth() const = 0;
    virtual std::uint32_t scanLineSize() const = 0;
    virtual PixelFormatInfo pixelFormat() const = 0;
    // All rows in one block when the image keeps them so; null otherwise.
    virtual const std::uint8_t* scanLines() const = 0;
    // Copies numLines rows starting at firstLine into buf (scanLineSize bytes each).
    virtual void scanLines(std::uint8_t* buf, std::uint32_t firstLine, std::uint32_t numLines) const = 0;
    // The part of width x height pixels at (x, y), in the same pixel format; null when that part is
    // not wholly inside the image or the format is not whole bytes a pixel.
    OdSmartPtr<OdGiRasterImage> crop(std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                     std::uint32_t height) const;
};
using OdGiRasterImagePtr = OdSmartPtr<OdGiRasterImage>;

// An image held in memory, rows top-down, each padded to a multiple of the alignment in bytes.
class OdGiRasterImageBuffer : public OdGiRasterImage {
public:
    OdGiRasterImageBuffer(std::uint32_t width, std::uint32_t height, const PixelFormatInfo& format,
                          std::uint32_t alignment = 4);
    std::uint32_t pixelWidth() const override { return m_width; }
    std::uint32_t pixelHeight() const override { return m_height; }
    std::uint32_t colorDepth() const override { return m_format.bitsPerPixel; }
    std::uint32_t scanLineSize() const override { return m_stride; }
    PixelFormatInfo pixelFormat() const override { return m_format; }
    const std::uint8_t* scanLines() const override { return m_bits.data(); }
    void scanLines(std::uint8_t* buf, std::uint32_t firstLine, std::uint32_t numLines) const override;
    std::uint8_t* row(std::uint32_t y) { return m_bits.data() + std::size_t(y) * m_stride; }

    // Blue-green-red(-alpha) layouts of 24 and 32 bits, as bitmap devices give them.
    static PixelFormatInfo bgr24();
    static PixelFormatInfo bgra32();

private:
    std::uint32_t m_width, m_height, m_stride;
    PixelFormatInfo m_format;
    std::vector<std::uint8_t> m_bits;
};

// The image in another 24- or 32-bit channel layout (rows padded to 4 bytes); channels the source lacks
// become 255 (alpha) or 0. Null for a source of another depth.
OdGiRasterImagePtr odGiConvertRasterImage(const OdGiRasterImage* source,
                                          const OdGiRasterImage::PixelFormatInfo& format);

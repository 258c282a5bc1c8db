// Kit rasters copied into the program's image buffer, and the GDI+ wrapper that paints it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/QZGpBitmap.h"
#include "kithost/RenderToImage.h"
#include "platform/core/Path.h"

namespace {

// A raster that hands its rows only one by one (no block), in any pixel layout.
class CRowRaster : public OdGiRasterImage {
public:
    // The pixel store is stride times height bytes, widened to size_t before the multiplication so
    // the product is not cut to 32 bits, and it starts zeroed. The stride is taken as given, so a
    // caller passes at least the bytes one row of pixels needs.
    CRowRaster(std::uint32_t w, std::uint32_t h, std::uint32_t stride, PixelFormatInfo format)
        : m_w(w), m_h(h), m_stride(stride), m_format(format), m_bits(std::size_t(stride) * h) {}
    std::uint32_t pixelWidth() const override { return m_w; }
    std::uint32_t pixelHeight() const override { return m_h; }
    std::uint32_t colorDepth() const override { return m_format.bitsPerPixel; }
    std::uint32_t scanLineSize() const override { return m_stride; }
    PixelFormatInfo pixelFormat() const override { return m_format; }
    // Null says there is no contiguous block, which leaves the copying overload below as the way
    // to the pixels.
    const std::uint8_t* scanLines() const override { return nullptr; }
    // Copies whole rows with their padding. The caller's buffer must hold count times stride
    // bytes, and first plus count must stay within the height, since neither is checked here.
    void scanLines(std::uint8_t* buf, std::uint32_t first, std::uint32_t count) const override {
        std::memcpy(buf, m_bits.data() + std::size_t(first) * m_stride, std::size_t(count) * m_stride);
    }
    std::uint8_t* Row(std::uint32_t y) { return m_bits.data() + std::size_t(y) * m_stride; }

private:
    std::uint32_t m_w, m_h, m_stride;
    PixelFormatInfo m_format;
    std::vector<std::uint8_t> m_bits;
};

// Offsets are bit positions counted from the lowest bit, so on a little-endian machine the bytes
// of a pixel lie in memory as red, green, blue, alpha.
OdGiRasterImage::PixelFormatInfo Rgba32() {
    OdGiRasterImage::PixelFormatInfo f;
    f.redOffset = 0;
    f.greenOffset = 8;
    f.blueOffset = 16;
    f.alphaOffset = 24;
    f.numRedBits = f.numGreenBits = f.numBlueBits = f.numAlphaBits = 8;
    f.bitsPerPixel = 32;
    return f;
}

TEST(ImageData, TwentyFourBitRasterKeepsItsPaddedScanline) {
    // Two pixels of three bytes fill 6 bytes, and the stride of 8 adds 2 bytes of padding that the
    // copy must keep.
    auto* raster = new CRowRaster(2, 2, 8, OdGiRasterImageBuffer::bgr24());
    OdGiRasterImagePtr keep(raster);
    CQZImageData data;
    AssignImageData(data, keep, 1);
    EXPECT_EQ(data.Kind(), CQZImageData::kBgr24);
    EXPECT_EQ(data.ScanlineSize(), 8u);
    // The two rows of 8 bytes take 16 of these bytes; the buffer is 1024 bytes larger than its
    // pixels.
    EXPECT_EQ(data.BufferSize(), 1040u);
    EXPECT_EQ(data.Width(), 2);
    EXPECT_EQ(data.Height(), 2);
}

TEST(ImageData, RedAtBitZeroIsConvertedToBlueGreenRedAlpha) {
    auto* raster = new CRowRaster(3, 1, 12, Rgba32());
    OdGiRasterImagePtr keep(raster);
    const std::uint8_t pixel[] = {0x11, 0x22, 0x33, 0x44};  // red, green, blue, alpha
    // Offset 4 is the second of three pixels, so a conversion that handles just the start of a row
    // does not pass.
    std::memcpy(raster->Row(0) + 4, pixel, 4);
    CQZImageData data;
    AssignImageData(data, keep, 1);
    EXPECT_EQ(data.Kind(), CQZImageData::kBgra32);
    const std::uint8_t* p = data.Row(0) + 4;
    // Red and blue change places while green and alpha stay: source byte 2 (0x33) lands in byte 0
    // and source byte 0 (0x11) in byte 2.
    EXPECT_EQ(p[0], 0x33);
    EXPECT_EQ(p[1], 0x22);
    EXPECT_EQ(p[2], 0x11);
    EXPECT_EQ(p[3], 0x44);
}

TEST(ImageData, RowOrderFlagChoosesTopOrBottomFirst) {
    struct TCase {
        int rowOrder;
        bool blockRaster;
        std::uint8_t firstRowMark;
    };
    // Each source row carries its number plus one in its first byte. A first mark of 3 therefore
    // means the last source row came out on top, and 1 means the order was kept. Both kinds of
    // raster must agree for the same flag.
    for (const TCase c : {TCase{0, true, 3}, TCase{1, true, 1}, TCase{0, false, 3}, TCase{1, false, 1}}) {
        SCOPED_TRACE(testing::Message() << "rowOrder " << c.rowOrder << " block " << c.blockRaster);
        OdGiRasterImagePtr raster;
        if (c.blockRaster) {
            auto* buffer = new OdGiRasterImageBuffer(2, 3, OdGiRasterImageBuffer::bgra32());
            raster = OdGiRasterImagePtr(buffer);
            for (std::uint32_t y = 0; y < 3; ++y) {
                buffer->row(y)[0] = static_cast<std::uint8_t>(y + 1);
            }
        } else {
            auto* rows = new CRowRaster(2, 3, 8, OdGiRasterImageBuffer::bgra32());
            raster = OdGiRasterImagePtr(rows);
            for (std::uint32_t y = 0; y < 3; ++y) {
                rows->Row(y)[0] = static_cast<std::uint8_t>(y + 1);
            }
        }
        CQZImageData data;
        AssignImageData(data, raster, c.rowOrder);
        EXPECT_EQ(data.Row(0)[0], c.firstRowMark);
        // The middle of three rows stays in the middle under either order, so this catches a flip
        // that shifts or loses a row.
        EXPECT_EQ(data.Row(1)[0], 2);
    }
}

// The stride is passed separately so that a test can ask for padded rows. Pixels that a test does
// not write are expected to read as zero.
std::shared_ptr<CQZImageData> MakeImage(int width, int height, int kind, std::uint32_t stride) {
    auto image = std::make_shared<CQZImageData>();
    image->Allocate(width, height, kind, stride);
    return image;
}

TEST(GpBitmap, PaddedTwentyFourBitRowsShowNoShear) {
    // 3 pixels of 3 bytes padded to 12 bytes per row: a wrong stride moves the second row's pixels.
    auto image = MakeImage(3, 2, CQZImageData::kBgr24, 12);
    // Pixel 2 starts at byte 2 x 3 = 6 of its row. If rows were read 9 bytes apart, pixel (2, 1)
    // would come from bytes 15 to 17 of the buffer, which are zero, instead of 18 to 20.
    image->Row(1)[6] = 0xFF;  // blue of pixel (2, 1)
    image->Row(1)[8] = 0x80;  // red of pixel (2, 1)
    CQZGpBitmap bitmap(image);
    ASSERT_NE(bitmap.GetElement(), nullptr);
    ASSERT_NE(bitmap.GetBitmap(), nullptr);
    Gdiplus::Color c;
    bitmap.GetBitmap()->GetPixel(2, 1, &c);
    EXPECT_EQ(c.GetB(), 0xFF);
    EXPECT_EQ(c.GetR(), 0x80);
    bitmap.GetBitmap()->GetPixel(0, 1, &c);
    EXPECT_EQ(c.GetB(), 0);
    EXPECT_EQ(bitmap.GetElement()->drawMode, 0);
}

TEST(GpBitmap, UnknownKindGivesNoPicture) {
    CQZGpBitmap bitmap(MakeImage(2, 2, 7, 8));
    EXPECT_EQ(bitmap.GetElement(), nullptr);
}

TEST(GpBitmap, ElementOutlivingTheWrapperNoLongerPointsAtTheBitmap) {
    // This reference keeps the element alive past the inner block. The bitmap ends with the
    // wrapper, so the wrapper must clear the element's pointer, or the element would be left
    // pointing at a destroyed bitmap.
    XPtr<CGpImage> kept;
    {
        CQZGpBitmap bitmap(MakeImage(4, 4, CQZImageData::kBgra32, 16));
        kept = bitmap.GetElement();
        ASSERT_NE(kept->GetBitmap(), nullptr);
    }
    EXPECT_EQ(kept->GetBitmap(), nullptr);
}

TEST(GpBitmap, FileThatIsNoImageGivesNoElement) {
    const auto dir = std::filesystem::temp_directory_path() / "kithost_gpbitmap";
    std::filesystem::create_directories(dir);
    const auto path = dir / "not-an-image.png";
    std::ofstream(path) << "plain text";
    // This file exists and has an image extension, so the refusal has to come from its contents;
    // the next case covers a path with no file.
    CQZGpBitmap fromText(np::WidePath(path.string()));
    EXPECT_EQ(fromText.GetElement(), nullptr);
    CQZGpBitmap missing(np::WidePath((dir / "absent.png").string()));
    EXPECT_EQ(missing.GetElement(), nullptr);

    // A real picture round-trips: saved through the element, loaded from the file.
    auto image = MakeImage(6, 5, CQZImageData::kBgra32, 24);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            // Byte 1 of a pixel is green and byte 3 alpha. Alpha is set to full so the colour read
            // back can be compared directly.
            image->Row(y)[4 * x + 1] = 0xC0;
            image->Row(y)[4 * x + 3] = 0xFF;
        }
    }
    CQZGpBitmap source(image);
    const auto png = dir / "green.png";
    ASSERT_EQ(source.GetElement()->SaveAsPng(np::WidePath(png.string())), S_OK);
    CQZGpBitmap loaded(np::WidePath(png.string()));
    ASSERT_NE(loaded.GetElement(), nullptr);
    Gdiplus::Color c;
    // The bottom right pixel can be read only if the full 6 by 5 picture came back.
    loaded.GetBitmap()->GetPixel(5, 4, &c);
    EXPECT_EQ(c.GetG(), 0xC0);
    std::filesystem::remove_all(dir);
}

}  // namespace

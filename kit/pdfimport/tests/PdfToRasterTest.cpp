// PDF pages to bitmaps through the "RxPdfToRasterServices" module: size by resolution, ink where the
// page draws, and the refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "kit/pdfimport/PdfImport.h"
#include "kit/pdfimport/PdfToRaster.h"
#include "kit/pdfimport/tests/MiniPdf.h"
#include "kit/testdata/ScratchFolder.h"

namespace {

// The folder is made on the first call and shared by later ones, so each file needs its own name
// or it replaces an earlier one. The stream is a temporary that closes at the end of its
// statement, so the bytes are on disk before the path is returned.
OdString WritePdf(const std::string& bytes, const std::string& name) {
    static const std::filesystem::path dir = np::test::ScratchFolder("pdf2raster_");
    const std::filesystem::path path = dir / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return OdString::fromUtf8(path.string());
}

// Averages the three colour bytes, so their order doesn't matter. It holds for 24-bit images only,
// and x and y must lie inside the image because nothing checks them here. Rows are stepped by
// scanLineSize, since a row may be longer than width times 3.
int Grey(const OdGiRasterImage& image, int x, int y) {
    const std::uint8_t* p = image.scanLines() + std::size_t(y) * image.scanLineSize() + std::size_t(x) * 3;
    return (p[0] + p[1] + p[2]) / 3;
}

TEST(PdfToRaster, RendersAPageAtTheAskedResolution) {
    odPdfImportRegisterModule();
    OdPdfToRasterServicesPtr services =
        OdPdfToRasterServices::cast(odrxDynamicLinker()->loadApp(L"RxPdfToRasterServices", true).get());
    ASSERT_FALSE(services.isNull());
    OdPdf2ImageConverterPtr converter = services->createConverter();
    // A black block from (100, 100) to (300, 200) points, the origin bottom-left; a blue one on page 2.
    const OdString path =
        WritePdf(np_test::MakePdf({"0 0 0 rg 100 100 200 100 re f", "0 0 1 rg 0 0 50 50 re f"}, 400, 500), "two.pdf");
    EXPECT_EQ(converter->pageCount(path), 2);
    struct Case {
        double dpi;
        int width, height;
    };
    // A point is 1/72 inch, so a side in pixels is points * dpi / 72: at 144 dpi the 400 x 500
    // page gives 800 x 1000.
    for (const Case c : {Case{72, 400, 500}, Case{144, 800, 1000}, Case{36, 200, 250}}) {
        OdGiRasterImagePtr image = converter->convertPdfToRaster(path, 0, c.dpi);
        ASSERT_FALSE(image.isNull()) << c.dpi;
        EXPECT_EQ(image->pixelWidth(), std::uint32_t(c.width));
        EXPECT_EQ(image->pixelHeight(), std::uint32_t(c.height));
        EXPECT_EQ(image->colorDepth(), 24u);
        const double s = c.dpi / 72;
        // PDF heights count up from the bottom and image rows down from the top, hence 500 - 150.
        // The block's centre (200, 150) falls at pixel (400, 700) when s is 2.
        EXPECT_LT(Grey(*image, int(200 * s), int((500 - 150) * s)), 20) << "inside the block";
        EXPECT_GT(Grey(*image, int(50 * s), int(50 * s)), 235) << "paper";
    }
    // Page indices start at 0, so 1 is the page with the blue square.
    OdGiRasterImagePtr second = converter->convertPdfToRaster(path, 1, 72);
    ASSERT_FALSE(second.isNull());
    // At 72 dpi a pixel is one point: row 475 is 25 points above the bottom edge, which with x 25
    // is the middle of the 50-point square.
    const std::uint8_t* blue = second->scanLines() + std::size_t(475) * second->scanLineSize() + 25 * 3;
    EXPECT_GT(blue[0], 200);  // blue-green-red
    EXPECT_LT(blue[2], 60);
}

TEST(PdfToRaster, APdfInMemoryRendersAsTheSameFile) {
    OdPdf2ImageConverterPtr converter = OdPdf2ImageConverter::createObject();
    const std::string pdf = np_test::MakePdf({"0 0 0 rg 100 100 200 100 re f", "0 0 1 rg 0 0 50 50 re f"}, 400, 500);
    EXPECT_EQ(converter->pageCountOfData(pdf), 2);
    double w = 0, h = 0;
    ASSERT_TRUE(converter->pageSizeOfData(pdf, 0, w, h));
    EXPECT_DOUBLE_EQ(400, w);
    EXPECT_DOUBLE_EQ(500, h);
    const OdString path = WritePdf(pdf, "memory-twin.pdf");
    double fw = 0, fh = 0;
    ASSERT_TRUE(converter->pageSize(path, 1, fw, fh));
    EXPECT_DOUBLE_EQ(400, fw);
    OdGiRasterImagePtr fromMemory = converter->convertPdfDataToRaster(pdf, 0, 36);
    OdGiRasterImagePtr fromFile = converter->convertPdfToRaster(path, 0, 36);
    ASSERT_FALSE(fromMemory.isNull());
    ASSERT_FALSE(fromFile.isNull());
    // The sizes have to match before memcmp, which takes its length from the file's image and
    // reads that many bytes from both.
    ASSERT_EQ(fromMemory->pixelWidth(), fromFile->pixelWidth());
    ASSERT_EQ(fromMemory->pixelHeight(), fromFile->pixelHeight());
    EXPECT_EQ(0, std::memcmp(fromMemory->scanLines(), fromFile->scanLines(),
                             std::size_t(fromFile->scanLineSize()) * fromFile->pixelHeight()));
    // Bytes that are no PDF, a page past the end, a resolution of none.
    EXPECT_EQ(converter->pageCountOfData("not a pdf"), 0);
    // With two pages the valid indices are 0 and 1, so 2 is the first one refused.
    EXPECT_FALSE(converter->pageSizeOfData(pdf, 2, w, h));
    EXPECT_TRUE(converter->convertPdfDataToRaster("not a pdf", 0, 72).isNull());
    EXPECT_TRUE(converter->convertPdfDataToRaster(pdf, 0, 0).isNull());
    EXPECT_TRUE(converter->convertPdfDataToRaster(std::string(), 0, 72).isNull());
}

TEST(PdfToRaster, RefusesWhatCannotBeRendered) {
    OdPdf2ImageConverterPtr converter = OdPdf2ImageConverter::createObject();
    const OdString path = WritePdf(np_test::MakePdf({"0 0 0 rg 0 0 10 10 re f"}), "one.pdf");
    EXPECT_TRUE(converter->convertPdfToRaster(path, 1, 72).isNull()) << "past the last page";
    EXPECT_TRUE(converter->convertPdfToRaster(path, -1, 72).isNull());
    EXPECT_TRUE(converter->convertPdfToRaster(path, 0, 0).isNull());
    // About 13.9 million pixels for every point of the page.
    EXPECT_TRUE(converter->convertPdfToRaster(path, 0, 1e9).isNull()) << "too many pixels";
    // The name ends in .pdf, so the refusal has to come from the content.
    const OdString notPdf = WritePdf("not a pdf at all", "text.pdf");
    EXPECT_EQ(converter->pageCount(notPdf), 0);
    EXPECT_TRUE(converter->convertPdfToRaster(notPdf, 0, 72).isNull());
}

}  // namespace

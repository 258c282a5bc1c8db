// Pictures prepared for the picture tool: read through the raster services module, reduced to 2048
// pixels on the longer side by a whole factor, red-first layouts turned blue-first, and files that are no
// picture told in the view's message box.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kit/gi/GiRasterServices.h"
#include "kit/gi/tests/GiTestBitmaps.h"
#include "platform/gdi/ImageCodec.h"
#include "view/PictureInsert.h"
#include "view/tests/TestCadView.h"

using editor_test::CTestView;

namespace {

// Writes small PNG and bitmap files to the temporary folder, loads them with LoadPictureForInsert
// and checks the size, layout and bytes of the images that come back. The fixture registers the
// raster services before each of its tests and removes afterwards the files whose paths went
// through Keep. Failures are read from the messageBoxes list of the test view. The size rule is
// also checked on plain numbers, without a file.
std::wstring WritePicture(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before anyone opens the returned path.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path.wstring();
}

// A PNG of one colour; with alpha when asked.
std::wstring PngFile(const std::string& name, int w, int h, bool alpha) {
    // Alpha is in the top byte, then red 0x33, green 0x66 and blue 0x99. Three different values
    // let the test tell a swapped layout from a correct one.
    std::vector<std::uint32_t> pixels(std::size_t(w) * std::size_t(h), alpha ? 0x80336699u : 0xFF336699u);
    std::vector<std::uint8_t> png;
    // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that returns a
    // value.
    EXPECT_TRUE(np::gdi::EncodePng(pixels.data(), w, h, w, alpha, png));
    return WritePicture(name, png);
}

// A 24-bit bitmap file of one grey.
std::wstring BmpFile(const std::string& name, int w, int h) {
    return WritePicture(name, GiTestBitmapFile(w, h, [](int, int) { return 0x404040u; }));
}

class PictureInsertTest : public ::testing::Test {
protected:
    void SetUp() override { odGiRegisterRasterServices(); }
    void TearDown() override {
        for (const auto& p : m_files) {
            std::filesystem::remove(p);
        }
    }
    // Passes the path through unchanged, so a file can be made and noted for removal inside one
    // expression.
    std::wstring Keep(std::wstring path) {
        m_files.push_back(path);
        return path;
    }
    CTestView m_view;
    std::vector<std::wstring> m_files;
};

}  // namespace

TEST(PictureSize, LargePicturesAreDividedByAWholeFactor) {
    struct Case {
        std::uint32_t w, h, ew, eh;
    } cases[] = {
        {4096, 100, 2048, 50},    {4097, 4097, 1365, 1365}, {2048, 2048, 2048, 2048},
        {3000, 3000, 1500, 1500}, {100, 6145, 25, 1536},    {1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        std::uint32_t w = c.w, h = c.h;
        // Changes both sizes in place. The factor is the longer side over 2048, rounded up, and
        // the results are rounded down: 4097 needs factor 3 and gives 1365, while 100 x 6145 needs
        // factor 4 and gives 25 x 1536. At 2048 the factor is 1 and nothing changes.
        ReducedPictureSize(w, h);
        EXPECT_EQ(w, c.ew) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.eh) << c.w << "x" << c.h;
    }
}

TEST_F(PictureInsertTest, PicturesComeBlueFirstAndAtMost2048PixelsLong) {
    struct Case {
        const char* what;
        std::wstring path;
        std::uint32_t w, h;
        int bits;
        bool sameObject;  // handed on as loaded
    };
    const Case cases[] = {
        {"a small red-first picture is turned blue-first", Keep(PngFile("np_pic_rgb.png", 100, 100, false)),
         100, 100, 24, false},
        {"with transparency, 32 bits", Keep(PngFile("np_pic_rgba.png", 60, 40, true)), 60, 40, 32, false},
        {"a small blue-first picture goes as loaded", Keep(BmpFile("np_pic_bgr.bmp", 100, 100)), 100, 100, 24,
         true},
        {"a large blue-first picture is reduced", Keep(BmpFile("np_pic_big.bmp", 3000, 3000)), 1500, 1500, 24,
         false},
        {"a very large picture uses factor 3", Keep(PngFile("np_pic_huge.png", 4097, 4097, false)), 1365,
         1365, 24, false},
    };
    // If the module can't be loaded the test ends here, before the picture cases.
    OdRxRasterServicesPtr services =
        OdRxRasterServices::cast(odrxDynamicLinker()->loadModule(kOdRasterServicesModuleName).get());
    ASSERT_FALSE(services.isNull());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OdGiRasterImagePtr image = LoadPictureForInsert(&m_view, c.path);
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(m_view.messageBoxes.empty());
        EXPECT_EQ(image->pixelWidth(), c.w);
        EXPECT_EQ(image->pixelHeight(), c.h);
        EXPECT_EQ(image->pixelFormat().bitsPerPixel, c.bits);
        EXPECT_TRUE(image->pixelFormat().isBGR());
        // Matters most for the 1365 pixel width: 1365 x 3 is 4095 bytes, so the row needs one byte
        // of padding.
        EXPECT_EQ(image->scanLineSize() % 4, 0u) << "rows aligned to 4 bytes";
        std::vector<std::uint8_t> row(image->scanLineSize());
        // Reads the last row, which also shows that the image can be read to its end. Each file
        // has a single colour, so one row stands for all.
        image->scanLines(row.data(), image->pixelHeight() - 1, 1);
        // Selects the small red-first PNG, where the first byte of a pixel must now be blue.
        if (c.bits == 24 && !c.sameObject && c.w == 100) {
            EXPECT_EQ(row[0], 0x99);  // blue
            EXPECT_EQ(row[2], 0x33);  // red
        }
        if (c.sameObject) {
            EXPECT_EQ(image->pixelFormat().bitsPerPixel, 24);
            // The grey has equal components, so this byte shows that the pixels arrived but says
            // nothing about their order.
            EXPECT_EQ(row[0], 0x40);
        }
    }
}

TEST_F(PictureInsertTest, AFileThatIsNoPictureIsTold) {
    // The first four bytes are those of a real PNG and the rest are not, so a look at the start or
    // the extension would not be enough to refuse it.
    const std::wstring bad = Keep(WritePicture("np_pic_bad.png", {0x89, 'P', 'N', 'G', 0, 0, 0, 0, 1, 2, 3}));
    for (const std::wstring& path : {bad, std::wstring(L"/nonexistent/picture.png")}) {
        // Cleared for each path, so that exactly one box is counted per failed load.
        m_view.messageBoxes.clear();
        EXPECT_TRUE(LoadPictureForInsert(&m_view, path).isNull());
        ASSERT_EQ(m_view.messageBoxes.size(), 1u);
        EXPECT_EQ(m_view.messageBoxes[0].title, L"打开图片失败");
        EXPECT_EQ(m_view.messageBoxes[0].text, L"此图片已损坏或图片格式不支持。");
        EXPECT_TRUE(m_view.messageBoxes[0].notice);
    }
    m_view.messageBoxes.clear();
    EXPECT_FALSE(InsertPictureFromFile(&m_view, nullptr, bad)) << "no tool without a picture";
}

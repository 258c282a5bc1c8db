// GDI+ images: skin bitmaps with their scale variants, natural and stretched drawing, PNG saving
// that reports failure.
#include <filesystem>
#include <fstream>

#include "platform/gdi/ImageCodec.h"
#include "ui/draw/GpImage.h"
#include "ui/services/SkinFiles.h"
#include "ui/tests/UiTestSupport.h"

namespace np::ui::testing {
namespace {

namespace fs = std::filesystem;

class GpImageTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // mkdtemp replaces the X characters in place, so it needs a writable string. Each test
        // gets a folder of its own.
        std::string pattern = (std::filesystem::temp_directory_path() / "np-ui-gp-XXXXXX").string();
        m_dir = ::mkdtemp(pattern.data());
        m_skin = m_dir / "skin";
        fs::create_directories(m_skin);
        // The skin manager is shared, so it is pointed at this test's folder before any bitmap is
        // loaded.
        GetSkinFileManager()->Source().Open(m_skin.wstring());
    }
    void TearDown() override {
        // With an error code remove_all does not throw, so the base class is still torn down if
        // the folder cannot be removed.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
        UiTest::TearDown();
    }
    void WritePng(const std::string& name, int w, int h, std::uint32_t rgb) {
        std::vector<std::uint32_t> px(static_cast<size_t>(w * h), 0xFF000000u | rgb);
        std::vector<std::uint8_t> png;
        np::gdi::EncodePng(px.data(), w, h, w, false, png);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a test loads it.
        std::ofstream(m_skin / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    fs::path m_dir, m_skin;
};

TEST_F(GpImageTest, SkinBitmapsPreferTheirScaleVariant) {
    WritePng("pic.png", 40, 30, 0xFF0000);
    WritePng("pic@150.png", 60, 45, 0x00FF00);
    struct Case {
        int scale;
        UINT width;
    };
    // There is no variant for 200, so the one for 150 is taken and gives width 60. At 125 that
    // variant is too large, and the plain file of width 40 is used.
    for (Case c : {Case{200, 60}, Case{150, 60}, Case{125, 40}, Case{100, 40}}) {
        Gdiplus::Bitmap* b = LoadSkinBitmap(L"\\pic.png", c.scale);
        ASSERT_NE(b, nullptr) << c.scale;
        EXPECT_EQ(b->GetWidth(), c.width) << c.scale;
        // The loaded bitmap belongs to the caller.
        delete b;
    }
    EXPECT_EQ(LoadSkinBitmap(L"\\none.png", 200), nullptr);
}

TEST_F(GpImageTest, DrawsAtNaturalSizeOrStretchedAndSavesPng) {
    WritePng("pic.png", 40, 30, 0xFF0000);
    XPtr<CGpImage> image(new CGpImage());
    EXPECT_EQ(image->GetSize().cx, 0);
    image->SetBitmap(LoadSkinBitmap(L"\\pic.png", 100));
    ASSERT_NE(image->GetBitmap(), nullptr);
    EXPECT_EQ(image->GetSize().cx, 40);
    void* out = nullptr;
    EXPECT_EQ(image->QueryInterface(IID_CXDraw, &out), S_OK);
    // Gives back the reference that QueryInterface counted; the smart pointer still holds its own.
    image->Release();

    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP target = CreateArgbBitmap(dc, 100, 100);
    HGDIOBJ old = SelectObject(dc, target);
    RECT all{0, 0, 100, 100};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &all, white);
    image->drawMode = 0;
    image->Draw(dc, RECT{0, 0, 100, 100});
    // For a 40 x 30 image (39,29) is the last pixel covered.
    EXPECT_EQ(GetPixel(dc, 39, 29), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 41, 31), RGB(255, 255, 255)) << "natural size covers only 40 x 30";
    image->drawMode = 1;
    image->Draw(dc, RECT{0, 0, 100, 100});
    EXPECT_EQ(GetPixel(dc, 90, 90), RGB(255, 0, 0)) << "stretched over the whole rectangle";
    // The bitmap has to leave the DC before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(white);
    DeleteObject(target);
    DeleteDC(dc);

    const fs::path saved = m_dir / "saved.png";
    EXPECT_EQ(image->SaveAsPng(saved.wstring()), S_OK);
    // The file is decoded again, so the test proves its content and not just the return code.
    std::ifstream in(saved, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    np::gdi::DecodedImage decoded;
    ASSERT_EQ(np::gdi::DecodeImage(bytes.data(), bytes.size(), decoded), np::gdi::ImageStatus::Ok);
    EXPECT_EQ(decoded.width, 40);
    EXPECT_EQ(image->SaveAsPng((m_dir / "no" / "such" / "folder.png").wstring()), E_FAIL)
        << "a failed save is reported";
    // An image without a bitmap has nothing to save, even though the path itself is writable.
    XPtr<CGpImage> empty(new CGpImage());
    EXPECT_EQ(empty->SaveAsPng(saved.wstring()), E_FAIL);
    // A lent bitmap is handed back, not deleted.
    Gdiplus::Bitmap* lent = image->DetachBitmap();
    ASSERT_NE(lent, nullptr);
    // After the detach the image no longer owns the bitmap, so it is deleted here.
    delete lent;
}

}  // namespace
}  // namespace np::ui::testing

// The program's own skin as the build makes it: the folder and the packed file give the same element
// trees for every definition, the index cache is current, and every icon has its scale variants.
#include <tinyxml.h>

#include <filesystem>
#include <fstream>

#include "platform/core/CodePage.h"
#include "platform/gdi/ImageCodec.h"
#include "ui/core/SkinLoader.h"
#include "ui/draw/SDImage.h"
#include "ui/services/SkinFiles.h"
#include "ui/tests/UiTestSupport.h"

namespace np::ui::testing {
namespace {

namespace fs = std::filesystem;

// Writes a frame tree as text, one line per frame, indented two spaces for each level. Two trees
// are equal when their texts are, so the order of children counts too. Of a background only its
// presence is recorded.
std::wstring Describe(CXFrame* f, int depth) {
    RECT r = f->GetRect();
    std::wstring s = std::wstring(static_cast<size_t>(depth) * 2, L' ') + f->GetName() + L" " +
                     std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L"," +
                     std::to_wstring(r.right) + L"," + std::to_wstring(r.bottom) + L" dock " +
                     std::to_wstring(static_cast<int>(f->GetDockType())) + (f->GetBackground() ? L" bg" : L"") + L"\n";
    for (int i = 0; i < f->GetChildCount(); ++i) {
        s += Describe(f->GetChild(i), depth + 1);
    }
    return s;
}

// Every (skin name, definition name) of the folder's XML files.
std::vector<std::pair<std::wstring, std::string>> Definitions(const fs::path& folder) {
    std::vector<std::pair<std::wstring, std::string>> out;
    for (auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().extension() != ".xml") {
            continue;
        }
        TiXmlDocument doc;
        // A non-fatal check, so a broken file is reported and the walk goes on; without a root
        // element it simply adds no definitions.
        EXPECT_TRUE(doc.LoadFile(entry.path().string().c_str())) << entry.path();
        std::wstring name = L"\\" + fs::relative(entry.path(), folder).wstring();
        for (auto& c : name) {
            c = c == L'/' ? L'\\' : c;
        }
        // Only direct children of the root that carry a Name attribute count as definitions.
        for (auto* d = doc.RootElement() ? doc.RootElement()->FirstChildElement() : nullptr; d;
             d = d->NextSiblingElement()) {
            if (const char* n = d->Attribute("Name")) {
                out.emplace_back(name, n);
            }
        }
    }
    return out;
}

std::map<std::string, std::wstring> LoadAll(const std::vector<std::pair<std::wstring, std::string>>& defs) {
    std::map<std::string, std::wstring> trees;
    for (auto& [file, name] : defs) {
        // Each definition gets a new window object that is never shown, so the text describes the
        // tree as loaded.
        XPtr<CXWindow> window(new CXWindow());
        EXPECT_EQ(LoadSkinElement(file, name, window.p), S_OK) << name;
        RECT r = window->GetInitialRect();
        std::wstring text =
            std::to_wstring(r.right - r.left) + L"x" + std::to_wstring(r.bottom - r.top) + L"\n";
        // A definition without a root frame is compared by its size alone.
        if (window->GetRootFrame()) {
            text += Describe(window->GetRootFrame(), 0);
        }
        // The key is the definition name without its file, so a name used in two files keeps the
        // tree loaded last.
        trees[name] = text;
    }
    return trees;
}

using SkinFolderTest = UiTest;

TEST_F(SkinFolderTest, FolderAndPackageGiveTheSameTrees) {
#ifndef NP_UI_SKIN_DIR
    GTEST_SKIP() << "the build did not make the skin (rsvg-convert or python3 missing)";
#else
    const fs::path built = NP_UI_SKIN_DIR;
    // Both forms are needed for a comparison, so the test is skipped when either is absent.
    if (!fs::exists(built) || !fs::exists(built.string() + ".skn")) {
        GTEST_SKIP() << "the skin was not built: " << built;
    }
    const auto defs = Definitions(built);
    // Guards against an empty list, with which the comparison below would pass without checking
    // anything.
    ASSERT_GE(defs.size(), 2u);

    // The folder form alone, from a copy without the packed file beside it.
    std::string pattern = (std::filesystem::temp_directory_path() / "np-ui-skinform-XXXXXX").string();
    const fs::path copy = fs::path(::mkdtemp(pattern.data())) / "skin";
    fs::copy(built, copy, fs::copy_options::recursive);
    // The error only says that there is no package beside the copy; the folder is still used for
    // the reads that follow.
    ASSERT_EQ(GetSkinFileManager()->Source().Open(copy.wstring()), E_INVALIDARG);
    // LoadAll reads from whichever skin is open at the time, so each load has to follow its own
    // Open directly.
    const auto fromFolder = LoadAll(defs);

    ASSERT_EQ(GetSkinFileManager()->Source().Open(built.wstring()), S_OK);
    EXPECT_TRUE(GetSkinFileManager()->Source().Package().UsedIndexCache())
        << "the build's index cache is current";
    const auto fromPackage = LoadAll(defs);
    EXPECT_EQ(fromPackage, fromFolder);
    EXPECT_NE(fromFolder.at("NormalConfirmBox").find(L"footer"), std::wstring::npos);
    // The text starts with width x height, so this prefix test checks a width of 400 and leaves
    // the height open.
    EXPECT_EQ(fromFolder.at("NormalConfirmBox").rfind(L"400x", 0), 0u);

    // The packed images decode, at each scale.
    for (auto [suffix, side] : {std::pair{L"", 16}, {L"@150", 24}, {L"@200", 32}}) {
        std::vector<std::uint8_t> bytes;
        const size_t n =
            GetSkinFileManager()->ReadFile(std::wstring(L"\\icons\\close") + suffix + L".png", bytes);
        np::gdi::DecodedImage image;
        // Uses the returned count and not the buffer size, which includes a terminator. The sides
        // follow the scale: 16 pixels become 24 at 150 percent and 32 at 200.
        ASSERT_EQ(np::gdi::DecodeImage(bytes.data(), n, image), np::gdi::ImageStatus::Ok) << suffix;
        EXPECT_EQ(image.width, side) << suffix;
    }
    std::error_code ec;
    // Removes the whole temporary folder, of which the copy is only the inner part.
    fs::remove_all(copy.parent_path(), ec);
#endif
}

}  // namespace
}  // namespace np::ui::testing

namespace np::ui::testing {
namespace {

using SkinScreenshotTest = UiTest;

// Counts pixels of a colour family in a rectangle of a capture.
int CountPixels(const np::win::test::Image& img, RECT r, std::function<bool(std::uint32_t)> match) {
    // The rectangle is cut off at the right and bottom edges of the image only, so its left and
    // top must not be negative. The mask drops alpha, so match sees 0xRRGGBB.
    int n = 0;
    for (int y = r.top; y < r.bottom && y < img.height; ++y) {
        for (int x = r.left; x < r.right && x < img.width; ++x) {
            n += match(img.At(x, y) & 0xFFFFFF) ? 1 : 0;
        }
    }
    return n;
}

TEST_F(SkinScreenshotTest, TheConfirmBoxShowsAtBothScales) {
#ifndef NP_UI_SKIN_DIR
    GTEST_SKIP() << "the build did not make the skin";
#else
    if (!fs::exists(NP_UI_SKIN_DIR)) {
        GTEST_SKIP() << "the skin was not built";
    }
    for (int percent : {100, 150}) {
        // The scale is set before the skin is opened and loaded, because the window's initial size
        // and the choice of icon depend on it.
        GetDpiScale()->enabled = percent != 100;
        GetDpiScale()->percent = percent;
        // Turns a length at 100 percent into pixels at the current scale: 400 stays 400 or becomes
        // 600.
        auto s = [&](int v) { return GetDpiScale()->ScaleValue(v); };
        ASSERT_EQ(GetSkinFileManager()->Source().Open(fs::path(NP_UI_SKIN_DIR).wstring()), S_OK);
        XPtr<CXWindow> window(new CXWindow());
        ASSERT_EQ(LoadSkinElement(L"\\msgbox\\normalconfirmbox.xml", "NormalConfirmBox", window.p), S_OK);
        RECT r = window->GetInitialRect();
        EXPECT_EQ(r.right - r.left, s(400));
        OffsetRect(&r, 200, 200);
        ASSERT_NE(window->Create(nullptr, &r, L"confirm", WS_POPUP | WS_VISIBLE), nullptr);
        // Lets the new window handle its paint messages before the capture is taken.
        np::win::test::PumpUntilIdle();
        const np::win::test::Image img = np::win::test::CaptureWindow(window->m_hWnd);
        ASSERT_EQ(img.width, s(400));
        // The sample points are scaled as well, so both passes look at the same spot of the
        // design: 100,20 becomes 150,30.
        EXPECT_EQ(img.At(s(100), s(20)) & 0xFFFFFF, 0xF5F6F8u) << "title bar, " << percent;
        EXPECT_EQ(img.At(s(200), s(100)) & 0xFFFFFF, 0xFFFFFFu) << "body, " << percent;
        // The close button's icon is drawn from the variant of the scale: a dark cross on the light bar.
        CXFrame* found = nullptr;
        // FindChild hands over a reference, so the frame is released once its rectangle has been
        // copied.
        ASSERT_EQ(window->GetRootFrame()->FindChild(L"BtnClose", &found), S_OK);
        const RECT close = found->GetHostRect();
        found->Release();
        const int dark = CountPixels(img, close, [](std::uint32_t p) {
            // Dark means that red, green and blue are all below 0xA0. The bar colour F5F6F8 is
            // well above that, so the bar itself adds nothing to the count.
            return ((p >> 16) & 0xFF) < 0xA0 && ((p >> 8) & 0xFF) < 0xA0 && (p & 0xFF) < 0xA0;
        });
        // The least number of dark pixels grows with the scale: more than 8 at 100 percent and
        // more than 12 at 150.
        EXPECT_GT(dark, s(8)) << "cross strokes at " << percent;
        // Destroyed within the pass, so the next scale starts with a window of its own.
        DestroyWindow(window->m_hWnd);
    }
#endif
}

}  // namespace
}  // namespace np::ui::testing

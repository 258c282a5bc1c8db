// The program's own skin as the build makes it: the folder and the packed file give the same element
// trees for every definition, the index cache is current, and every icon has its scale variants.
#include <tinyxml.h>

#include <filesystem>
#include <fstream>

#include "platform/core/CodePage.h"
#include "platform/gdi/ImageCodec.h"
#include "ui/core/SkinLoader.h"
#include "ui/services/SkinFiles.h"
#include "ui/tests/UiTestSupport.h"

namespace np::ui::testing {
namespace {

namespace fs = std::filesystem;

std::wstring Describe(CXFrame* f, int depth) {
    RECT r = f->GetRect();
    std::wstring s = std::wstring(static_cast<size_t>(depth) * 2, L' ') + f->GetName() + L" " +
                     std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L"," +
                     std::to_wstring(r.right) + L"," + std::to_wstring(r.bottom) + L" dock " +
                     std::to_wstring(f->GetDockType()) + (f->GetBackground() ? L" bg" : L"") + L"\n";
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
        EXPECT_TRUE(doc.LoadFile(entry.path().string().c_str())) << entry.path();
        std::wstring name = L"\\" + fs::relative(entry.path(), folder).wstring();
        for (auto& c : name) {
            c = c == L'/' ? L'\\' : c;
        }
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
        XPtr<CXWindow> window(new CXWindow());
        EXPECT_EQ(LoadSkinElement(file, name, window.p), S_OK) << name;
        RECT r = window->GetInitialRect();
        std::wstring text =
            std::to_wstring(r.right - r.left) + L"x" + std::to_wstring(r.bottom - r.top) + L"\n";
        if (window->GetRootFrame()) {
            text += Describe(window->GetRootFrame(), 0);
        }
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
    if (!fs::exists(built) || !fs::exists(built.string() + ".skn")) {
        GTEST_SKIP() << "the skin was not built: " << built;
    }
    const auto defs = Definitions(built);
    ASSERT_GE(defs.size(), 2u);

    // The folder form alone, from a copy without the packed file beside it.
    char pattern[] = "/tmp/np-ui-skinform-XXXXXX";
    const fs::path copy = fs::path(::mkdtemp(pattern)) / "skin";
    fs::copy(built, copy, fs::copy_options::recursive);
    ASSERT_EQ(GetSkinFileManager()->Source().Open(copy.wstring()), E_INVALIDARG);
    const auto fromFolder = LoadAll(defs);

    ASSERT_EQ(GetSkinFileManager()->Source().Open(built.wstring()), S_OK);
    EXPECT_TRUE(GetSkinFileManager()->Source().Package().UsedIndexCache())
        << "the build's index cache is current";
    const auto fromPackage = LoadAll(defs);
    EXPECT_EQ(fromPackage, fromFolder);
    EXPECT_NE(fromFolder.at("NormalConfirmBox").find(L"footer"), std::wstring::npos);
    EXPECT_EQ(fromFolder.at("NormalConfirmBox").rfind(L"400x200", 0), 0u);

    // The packed images decode, at each scale.
    for (auto [suffix, side] : {std::pair{L"", 16}, {L"@150", 24}, {L"@200", 32}}) {
        std::vector<std::uint8_t> bytes;
        const size_t n =
            GetSkinFileManager()->ReadFile(std::wstring(L"\\icons\\close") + suffix + L".png", bytes);
        np::gdi::DecodedImage image;
        ASSERT_EQ(np::gdi::DecodeImage(bytes.data(), n, image), np::gdi::ImageStatus::Ok) << suffix;
        EXPECT_EQ(image.width, side) << suffix;
    }
    std::error_code ec;
    fs::remove_all(copy.parent_path(), ec);
#endif
}

}  // namespace
}  // namespace np::ui::testing

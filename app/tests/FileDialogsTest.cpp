// The program's open and save dialogs over scripted answers: folders and paths from one or several
// files, free names proposed, the filter lines, and cancel told apart from a folder without write access.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/StringHelpers.h"
#include "app/windows/FileDialogs.h"
#include "platform/win/CommonDialogs.h"

namespace {

using namespace np::win;

TFileDialogAnswer Answer(std::wstring folder, std::vector<std::wstring> names) {
    TFileDialogAnswer a;
    a.ok = true;
    a.folder = std::move(folder);
    a.names = std::move(names);
    return a;
}

class FileDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "np-appwin-dialogs-XXXXXX").string();
        m_dir = Utf8ToWide(::mkdtemp(pattern.data()));
    }
    void TearDown() override {
        ClearScriptedFileDialogAnswers();
        std::error_code ec;
        std::filesystem::remove_all(WideToUtf8(m_dir), ec);
    }
    void Touch(const std::wstring& name) { std::ofstream(WideToUtf8(m_dir + L"/" + name)) << "x"; }
    std::wstring m_dir;
};

TEST_F(FileDialogsTest, OpenFillsPathsAndTheFolder) {
    const wchar_t filter[] = L"图纸(*.dwg)\0*.dwg\0";
    struct Case {
        const char* what;
        TFileDialogAnswer answer;
        bool multi;
        std::vector<std::wstring> paths;
        std::wstring folder;
    };
    const Case cases[] = {
        {"one file", Answer(L"D:\\图纸", {L"一层.dwg"}), false, {L"D:\\图纸\\一层.dwg"}, L"D:\\图纸\\"},
        {"drive root", Answer(L"C:\\", {L"a.dwg"}), false, {L"C:\\a.dwg"}, L"C:\\"},
        {"several",
         Answer(L"D:\\图纸", {L"a.dwg", L"b.dwg", L"c.dwg"}),
         true,
         {L"D:\\图纸\\a.dwg", L"D:\\图纸\\b.dwg", L"D:\\图纸\\c.dwg"},
         L"D:\\图纸\\"},
        {"one of a multiple choice",
         Answer(L"D:\\图纸", {L"a.dwg"}),
         true,
         {L"D:\\图纸\\a.dwg"},
         L"D:\\图纸\\"},
        {"cancelled", TFileDialogAnswer{}, false, {}, L"E:\\起始"},
    };
    for (const Case& c : cases) {
        PushScriptedFileDialogAnswer(c.answer);
        std::vector<std::wstring> paths;
        std::wstring folder = L"stale";
        ShowOpenFileDialog(nullptr, L"E:\\起始", filter, paths, folder, c.multi);
        EXPECT_EQ(paths, c.paths) << c.what;
        EXPECT_EQ(folder, c.folder) << c.what;
        const auto asked = TakeAnsweredFileDialogRequests();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].initialFolder, L"E:\\起始");
        EXPECT_EQ(asked[0].flags & OFN_ALLOWMULTISELECT, c.multi ? OFN_ALLOWMULTISELECT : 0u) << c.what;
    }
}

TEST_F(FileDialogsTest, SaveProposesAFreeNameAndTheFilterOfTheExtensions) {
    Touch(L"平面图.dwg");
    Touch(L"平面图(1).dwg");
    Touch(L"平面图(2).dxf");
    PushScriptedFileDialogAnswer(TFileDialogAnswer{});
    int writable = -1;
    EXPECT_EQ(ShowSaveFileDialog(nullptr, m_dir + L"/旧名.dwg", L"平面图", {L"dwg", L"dxf"}, L"另存为", true,
                                 &writable),
              L"");
    EXPECT_EQ(writable, 1) << "a cancel keeps 1";
    auto asked = TakeAnsweredFileDialogRequests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].fileName, L"平面图(2)") << "only the first extension counts";
    EXPECT_EQ(asked[0].initialFolder, m_dir + L"/");
    EXPECT_EQ(asked[0].title, L"另存为");
    EXPECT_EQ(asked[0].defaultExtension, L"dwg");
    EXPECT_NE(asked[0].flags & OFN_OVERWRITEPROMPT, 0u);
    ASSERT_EQ(asked[0].filters.size(), 2u);
    EXPECT_EQ(asked[0].filters[0].first, L"DWG文件(*.dwg)");
    EXPECT_EQ(asked[0].filters[0].second, L"*.dwg");
    EXPECT_EQ(asked[0].filters[1].first, L"DXF文件(*.dxf)");

    // Without a proposed name the proposed path's own name is used.
    PushScriptedFileDialogAnswer(Answer(m_dir, {L"结果"}));
    EXPECT_EQ(ShowSaveFileDialog(nullptr, m_dir + L"/旧名.dwg", L"", {L"dwg"}, L"", false, &writable),
              m_dir + L"/结果.dwg");
    EXPECT_EQ(writable, 1);
    asked = TakeAnsweredFileDialogRequests();
    EXPECT_EQ(asked[0].fileName, L"旧名");
    EXPECT_EQ(asked[0].flags & OFN_OVERWRITEPROMPT, 0u);
    EXPECT_EQ(asked[0].title, L"");
}

TEST_F(FileDialogsTest, SaveRefusesAFolderWithoutWriteAccessAndAnEmptyExtensionList) {
    int writable = -1;
    EXPECT_EQ(ShowSaveFileDialog(nullptr, L"", L"", {}, L"", false, &writable), L"");
    EXPECT_EQ(writable, -1) << "no dialog at all";
    EXPECT_TRUE(TakeAnsweredFileDialogRequests().empty());

    // Without a proposed path the Documents folder is used: here one inside the test's folder.
    const char* home = getenv("HOME");
    const std::string savedHome = home ? home : "";
    const char* xdg = getenv("XDG_CONFIG_HOME");
    const std::string savedXdg = xdg ? xdg : "";
    setenv("HOME", WideToUtf8(m_dir).c_str(), 1);
    setenv("XDG_CONFIG_HOME", WideToUtf8(m_dir + L"/.config").c_str(), 1);
    PushScriptedFileDialogAnswer(Answer(m_dir + L"/不存在的文件夹", {L"a.dwg"}));
    EXPECT_EQ(ShowSaveFileDialog(nullptr, L"", L"", {L"dwg"}, L"", false, &writable), L"");
    setenv("HOME", savedHome.c_str(), 1);
    if (xdg) {
        setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
    EXPECT_EQ(writable, 0);
    const auto asked = TakeAnsweredFileDialogRequests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].fileName, L"未命名") << "no proposal: the Documents folder and 未命名";
    EXPECT_EQ(asked[0].initialFolder, m_dir + L"/Documents/");
}

}  // namespace

// The common file dialogs answer from the scripted queue (tests) or the registered provider, and write
// their answers into the caller's buffers as the system dialogs do.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Com.h"
#include "platform/core/Path.h"
#include "platform/win/CommonDialogs.h"

namespace {

using namespace np::win;

class CommonDialogsTest : public ::testing::Test {
protected:
    // The script queue and the provider are set through free functions and would carry over into
    // the next test. The save test's provider also captures locals by reference, so it must be
    // gone before another dialog call could reach it.
    void TearDown() override {
        ClearScriptedFileDialogAnswers();
        SetFileDialogProvider(nullptr);
    }
};

// Builds an accepted answer. A default TFileDialogAnswer{} plays the cancelled dialog in these
// tests, so ok must be set here. The filter number counts from 1, as nFilterIndex does.
TFileDialogAnswer Answer(std::wstring folder, std::vector<std::wstring> names, int filter = 1) {
    TFileDialogAnswer a;
    a.ok = true;
    a.folder = std::move(folder);
    a.names = std::move(names);
    a.filterIndex = filter;
    return a;
}

TEST_F(CommonDialogsTest, OpenGivesOnePathOrAFolderAndNames) {
    std::vector<wchar_t> buffer(512, L'\0');
    OPENFILENAMEW ofn;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    // Label and pattern alternate, each closed by a NUL. The literal's own terminator follows the
    // last written \0 and makes the double NUL that ends the list.
    ofn.lpstrFilter = L"图纸文件(*.dwg;*.dxf)\0*.dwg;*.dxf\0所有文件(*.*)\0*.*\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrInitialDir = L"C:\\图纸";
    ofn.Flags = OFN_EXPLORER | OFN_ALLOWMULTISELECT;

    PushScriptedFileDialogAnswer(Answer(L"C:\\图纸", {L"一层.dwg"}, 2));
    ASSERT_TRUE(GetOpenFileNameW(&ofn));
    EXPECT_STREQ(buffer.data(), L"C:\\图纸\\一层.dwg");
    // "C:\图纸\" is 6 characters, so the name starts at 6. "一层" takes 6 and 7, the dot is at 8 and
    // the extension starts at 9.
    EXPECT_EQ(ofn.nFileOffset, 6);
    EXPECT_EQ(ofn.nFileExtension, 9);
    EXPECT_EQ(ofn.nFilterIndex, 2u);
    const auto asked = TakeAnsweredFileDialogRequests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, FileDialogKind::Open);
    EXPECT_EQ(asked[0].initialFolder, L"C:\\图纸");
    ASSERT_EQ(asked[0].filters.size(), 2u);
    EXPECT_EQ(asked[0].filters[0].first, L"图纸文件(*.dwg;*.dxf)");
    EXPECT_EQ(asked[0].filters[1].second, L"*.*");

    // With several names the buffer holds the folder, without its trailing backslash, then the
    // names, separated by NULs. The folder fills 0 to 4, "a.dwg" starts at 6 and "b.dxf" at 12,
    // which puts its terminator at 17.
    PushScriptedFileDialogAnswer(Answer(L"C:\\图纸\\", {L"a.dwg", L"b.dxf"}));
    ASSERT_TRUE(GetOpenFileNameW(&ofn));
    EXPECT_STREQ(buffer.data(), L"C:\\图纸");
    EXPECT_EQ(ofn.nFileOffset, 6);
    EXPECT_STREQ(buffer.data() + 6, L"a.dwg");
    EXPECT_STREQ(buffer.data() + 12, L"b.dxf");
    EXPECT_EQ(buffer[17], L'\0');
}

TEST_F(CommonDialogsTest, CancelTooSmallBufferAndNoProvider) {
    wchar_t small[8] = {};
    OPENFILENAMEW ofn;
    ofn.lpstrFile = small;
    ofn.nMaxFile = 8;
    EXPECT_FALSE(GetOpenFileNameW(&ofn)) << "no provider and no script: cancelled";
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    PushScriptedFileDialogAnswer(TFileDialogAnswer{});
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    // The joined path needs 19 + 1 + 13 = 33 characters and a terminator, far over the 8
    // available. The extended error is what tells this failure from a cancel, which leaves 0.
    PushScriptedFileDialogAnswer(Answer(L"/home/user/drawings", {L"long name.dwg"}));
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    OPENFILENAMEW wrong;
    wrong.lStructSize = 12;
    EXPECT_FALSE(GetOpenFileNameW(&wrong));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
}

TEST_F(CommonDialogsTest, SaveAddsTheDefaultExtensionAndTheProviderAnswers) {
    std::vector<wchar_t> buffer(260, L'\0');
    OPENFILENAMEW ofn;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = 260;
    ofn.lpstrDefExt = L"dwg";
    TFileDialogRequest seen;
    // No answer is scripted here, so the request goes to the provider. The copy in seen lets the
    // test check the request after the call.
    SetFileDialogProvider([&](const TFileDialogRequest& r) {
        seen = r;
        return Answer(L"/tmp/out", {L"平面图"});
    });
    ASSERT_TRUE(GetSaveFileNameW(&ofn));
    EXPECT_STREQ(buffer.data(), L"/tmp/out/平面图.dwg");
    EXPECT_EQ(seen.kind, FileDialogKind::Save);
    EXPECT_EQ(seen.defaultExtension, L"dwg");
}

TEST_F(CommonDialogsTest, FolderChoiceGivesAPathList) {
    wchar_t name[MAX_PATH] = {};
    BROWSEINFOW info;
    info.pszDisplayName = name;
    info.lpszTitle = L"选择输出文件夹";
    // An empty name list makes the folder itself the choice. Its last component becomes the
    // display name.
    PushScriptedFileDialogAnswer(Answer(L"/home/user/输出", {}));
    PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&info);
    ASSERT_NE(list, nullptr);
    wchar_t path[MAX_PATH] = {};
    EXPECT_TRUE(SHGetPathFromIDListW(list, path));
    EXPECT_STREQ(path, L"/home/user/输出");
    EXPECT_STREQ(name, L"输出");
    // The caller owns the returned list and frees it with the COM allocator.
    CoTaskMemFree(list);
    PushScriptedFileDialogAnswer(TFileDialogAnswer{});
    EXPECT_EQ(SHBrowseForFolderW(&info), nullptr);
    EXPECT_FALSE(SHGetPathFromIDListW(nullptr, path));
}

}  // namespace

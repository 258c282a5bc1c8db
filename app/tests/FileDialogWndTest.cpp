// The skinned file dialog used like a person: folders opened from the list, files filtered by type,
// a file chosen by click and by typing a Chinese name, overwrite confirmed, cancel, and folder choice.
#include <filesystem>
#include <fstream>

#include "app/StringHelpers.h"
#include "app/tests/ShellUiTest.h"
#include "app/windows/FileDialogWnd.h"
#include "app/windows/FileDialogs.h"
#include "app/windows/ShellWindows.h"
#include "platform/core/Com.h"
#include "platform/gdi/ImageCodec.h"
#include "ui/controls/XDropListCtrl.h"
#include "ui/controls/XEdit.h"
#include "ui/controls/XStatic.h"
#include "ui/controls/XTreeCtrl.h"
#include "ui/services/UITask.h"

namespace np::app::testing {
namespace {

constexpr wchar_t kDialogClass[] = L"NP_SkinFileDialog_Cls";

CFileDialogWnd* Dialog(HWND h) {
    return dynamic_cast<CFileDialogWnd*>(WindowObject(h));
}

// The list element of a listed name.
std::wstring Entry(CFileDialogWnd* d, const std::wstring& name) {
    const auto names = d->ListedNames();
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? L"missing" : L"entry" + std::to_wstring(it - names.begin());
}

// Runs fn on the shown window of a class, trying again from the loop until it shows.
void WhenShownRetry(const wchar_t* className, std::function<void(HWND)> fn, int tries = 50) {
    PostUITask([className, fn, tries] {
        if (HWND h = FindShellWindow(className)) {
            fn(h);
        } else if (tries > 0) {
            WhenShownRetry(className, fn, tries - 1);
        } else {
            ADD_FAILURE() << "the window never showed: " << WideToUtf8(className);
        }
    });
}

class FileDialogWndTest : public ShellUiTest {
protected:
    void SetUp() override {
        ShellUiTest::SetUp();
        std::string pattern = (std::filesystem::temp_directory_path() / "np-appwin-filedlg-XXXXXX").string();
        m_root = ::mkdtemp(pattern.data());
        // The dialog's places come from the home folder: one of the test's own.
        const char* home = getenv("HOME");
        m_savedHome = home ? home : "";
        setenv("HOME", m_root.c_str(), 1);
        std::filesystem::create_directories(m_root + "/Documents");
        std::filesystem::create_directories(m_root + "/图纸/子目录");
        for (const char* f : {"/图纸/一层.dwg", "/图纸/二层.DXF", "/图纸/说明.txt", "/说明.txt"}) {
            std::ofstream(m_root + f) << "x";
        }
        RegisterShellWindows();
        ClearUIAsyncTasks(true);
        RECT r{100, 50, 1100, 850};
        owner = new CXWindow();
        ASSERT_NE(owner->Create(nullptr, &r, L"owner", WS_POPUP | WS_VISIBLE), nullptr);
        td::PumpUntilIdle();
    }
    void TearDown() override {
        owner = nullptr;
        ShellUiTest::TearDown();
        setenv("HOME", m_savedHome.c_str(), 1);
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    std::wstring Root() const { return Utf8ToWide(m_root); }
    void Click(HWND h, const wchar_t* name, bool twice = false) {
        if (!FindElement(h, name)) {
            ADD_FAILURE() << "nothing to click";
            PostMessageW(h, WM_CLOSE, 0, 0);  // a failed step must not leave the modal run waiting
            return;
        }
        const POINT p = ElementCentre(h, name);
        td::Click(p.x, p.y);
        if (twice) {
            td::Click(p.x, p.y);
        }
        td::PumpUntilIdle();
    }

    std::string m_root;
    std::string m_savedHome;
    XPtr<CXWindow> owner;
};

TEST_F(FileDialogWndTest, OpenAFileFromASubfolder) {
    std::vector<std::wstring> listedAtStart, listedInFolder;
    std::wstring title, typed;
    WhenShownRetry(kDialogClass, [&](HWND h) {
        CFileDialogWnd* d = Dialog(h);
        listedAtStart = d->ListedNames();
        title = d->StWndTitle ? dynamic_cast<CXStatic*>(d->StWndTitle.p)->GetText() : L"";
        Click(h, Entry(d, L"图纸").c_str(), true);
        listedInFolder = d->ListedNames();
        Click(h, Entry(d, L"一层.dwg").c_str());
        typed = d->EdName->GetText();
        Click(h, L"btnOK");
    });
    std::vector<std::wstring> paths;
    std::wstring folder;
    ShowOpenFileDialog(owner->m_hWnd, Root(), L"图纸文件(*.dwg;*.dxf)\0*.dwg;*.dxf\0所有文件(*.*)\0*.*\0",
                       paths, folder, false);
    EXPECT_EQ(title, L"打开");
    EXPECT_TRUE(std::find(listedAtStart.begin(), listedAtStart.end(), L"图纸") != listedAtStart.end());
    EXPECT_TRUE(std::find(listedAtStart.begin(), listedAtStart.end(), L"说明.txt") == listedAtStart.end())
        << "说明.txt is not a drawing";
    EXPECT_EQ(listedInFolder, (std::vector<std::wstring>{L"子目录", L"一层.dwg", L"二层.DXF"}));
    EXPECT_EQ(typed, L"一层.dwg");
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0], Root() + L"/图纸/一层.dwg");
    EXPECT_EQ(folder, Root() + L"/图纸/");
    EXPECT_TRUE(PathFileExistsW(paths[0].c_str()));
}

TEST_F(FileDialogWndTest, SaveWithATypedChineseNameAndConfirmTheOverwrite) {
    bool confirmed = false;
    WhenShownRetry(kDialogClass, [&](HWND h) {
        CFileDialogWnd* d = Dialog(h);
        EXPECT_EQ(d->EdName->GetText(), L"新图");
        d->EdName->SetText(L"");
        Click(h, L"edName");
        td::TypeText(L"一层");
        td::PumpUntilIdle();
        EXPECT_EQ(d->EdName->GetText(), L"一层") << "typed into the name field";
        if (d->EdName->GetText() != L"一层") {
            PostMessageW(h, WM_CLOSE, 0, 0);
            return;
        }
        CShellBox::OnNextModalRun([&](HWND box) {
            confirmed = true;
            ClickElement(box, L"btnOK");
        });
        Click(h, L"btnOK");
    });
    int writable = -1;
    const std::wstring path = ShowSaveFileDialog(owner->m_hWnd, Root() + L"/图纸/旧图.dwg", L"新图",
                                                 {L"dwg", L"dxf"}, L"", true, &writable);
    EXPECT_TRUE(confirmed) << "an existing file is replaced only after the question";
    EXPECT_EQ(path, Root() + L"/图纸/一层.dwg");
    EXPECT_EQ(writable, 1);
}

TEST_F(FileDialogWndTest, SeveralQuotedNamesAndEnterOpenSeveralFiles) {
    WhenShownRetry(kDialogClass, [&](HWND h) {
        Dialog(h)->Navigate(Root() + L"/图纸");
        Click(h, L"edName");
        td::TypeText(L"\"一层.dwg\" \"二层.DXF\"");
        td::Key(VK_RETURN);
        td::PumpUntilIdle();
    });
    std::vector<std::wstring> paths;
    std::wstring folder;
    ShowOpenFileDialog(owner->m_hWnd, Root(), nullptr, paths, folder, true);
    EXPECT_EQ(paths, (std::vector<std::wstring>{Root() + L"/图纸/一层.dwg", Root() + L"/图纸/二层.DXF"}));
    EXPECT_EQ(folder, Root() + L"/图纸/");
}

TEST_F(FileDialogWndTest, SavingWithAnotherTypeTakesItsExtension) {
    WhenShownRetry(kDialogClass, [&](HWND h) {
        CFileDialogWnd* d = Dialog(h);
        Click(h, L"dlFilter");
        CXMenu* menu = d->DlFilter->GetMenu();
        CXTreeItem* dxf = menu ? menu->GetEntry(1) : nullptr;
        if (!dxf) {
            PostMessageW(h, WM_CLOSE, 0, 0);
            return;
        }
        const POINT p = ElementCentreOf(menu->m_hWnd, dxf);
        td::Click(p.x, p.y);
        td::PumpUntilIdle();
        Click(h, L"btnOK");
    });
    int writable = -1;
    const std::wstring path = ShowSaveFileDialog(owner->m_hWnd, Root() + L"/图纸/旧图.dwg", L"新图",
                                                 {L"dwg", L"dxf"}, L"", true, &writable);
    EXPECT_EQ(path, Root() + L"/图纸/新图.dxf");
}

TEST_F(FileDialogWndTest, CancelAndCloseGiveNothing) {
    for (const wchar_t* button : {L"btnCancel", L"BtnClose"}) {
        WhenShownRetry(kDialogClass, [&](HWND h) { Click(h, button); });
        std::vector<std::wstring> paths;
        std::wstring folder;
        ShowOpenFileDialog(owner->m_hWnd, Root(), nullptr, paths, folder, false);
        EXPECT_TRUE(paths.empty());
        EXPECT_EQ(folder, Root());
    }
}

TEST_F(FileDialogWndTest, ChoosesAFolder) {
    std::vector<std::wstring> listed;
    WhenShownRetry(kDialogClass, [&](HWND h) {
        Dialog(h)->Navigate(Root() + L"/图纸");
        listed = Dialog(h)->ListedNames();
        Click(h, L"btnOK");
    });
    wchar_t name[MAX_PATH] = {};
    BROWSEINFOW info;
    info.hwndOwner = owner->m_hWnd;
    info.pszDisplayName = name;
    PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&info);
    ASSERT_NE(list, nullptr);
    wchar_t path[MAX_PATH] = {};
    ASSERT_TRUE(SHGetPathFromIDListW(list, path));
    CoTaskMemFree(list);
    EXPECT_EQ(std::wstring(path), Root() + L"/图纸");
    EXPECT_STREQ(name, L"图纸");
    EXPECT_EQ(listed, std::vector<std::wstring>{L"子目录"}) << "folders only";
}

TEST_F(FileDialogWndTest, TheTypeListAndTheFolderTreeChangeWhatIsListed) {
    std::vector<std::wstring> drawings, everything, afterTree;
    bool menuShown = false;
    WhenShownRetry(kDialogClass, [&](HWND h) {
        CFileDialogWnd* d = Dialog(h);
        d->Navigate(Root() + L"/图纸");
        drawings = d->ListedNames();
        // The type list drops below itself; its second entry lists every file.
        Click(h, L"dlFilter");
        CXMenu* menu = d->DlFilter->GetMenu();
        menuShown = menu && menu->m_hWnd && IsWindowVisible(menu->m_hWnd);
        CXTreeItem* all = menu ? menu->GetEntry(1) : nullptr;
        if (!menuShown || !all) {
            PostMessageW(h, WM_CLOSE, 0, 0);
            return;
        }
        const POINT p = ElementCentreOf(menu->m_hWnd, all);
        td::Click(p.x, p.y);
        td::PumpUntilIdle();
        everything = d->ListedNames();
        // A place of the tree opens its folder.
        CXTreeItem* documents = nullptr;
        for (int i = 0; i < d->Folders->GetChildCount(); ++i) {
            if (auto* item = AsTreeItem(d->Folders->GetChild(i)); item && item->GetText() == L"文档") {
                documents = item;
            }
        }
        if (documents) {
            const RECT text = documents->GetHostRect();
            POINT at{text.left + 60, (text.top + text.bottom) / 2};
            ClientToScreen(h, &at);
            td::Click(at.x, at.y);
            td::PumpUntilIdle();
        }
        afterTree = {d->CurrentFolder()};
        Click(h, L"btnCancel");
    });
    std::vector<std::wstring> paths;
    std::wstring folder;
    ShowOpenFileDialog(owner->m_hWnd, Root(), L"图纸文件(*.dwg;*.dxf)\0*.dwg;*.dxf\0所有文件(*.*)\0*.*\0",
                       paths, folder, false);
    EXPECT_TRUE(menuShown);
    EXPECT_EQ(drawings, (std::vector<std::wstring>{L"子目录", L"一层.dwg", L"二层.DXF"}));
    EXPECT_EQ(everything, (std::vector<std::wstring>{L"子目录", L"一层.dwg", L"二层.DXF", L"说明.txt"}));
    EXPECT_EQ(afterTree, std::vector<std::wstring>{Root() + L"/Documents"});
}

TEST_F(FileDialogWndTest, ExpandingAPlaceShowsItsFolders) {
    std::vector<std::wstring> subfolders;
    WhenShownRetry(kDialogClass, [&](HWND h) {
        CFileDialogWnd* d = Dialog(h);
        for (int i = 0; i < d->Folders->GetChildCount(); ++i) {
            CXTreeItem* item = AsTreeItem(d->Folders->GetChild(i));
            if (!item || item->GetText() != L"主文件夹") {
                continue;
            }
            const RECT row = item->GetHostRect();
            POINT at{row.left + 12, row.top + GetDpiScale()->ScaleValue(28) / 2};
            ClientToScreen(h, &at);
            td::Click(at.x, at.y);
            td::PumpUntilIdle();
            for (int j = 0; j < item->GetChildCount(); ++j) {
                if (CXTreeItem* sub = AsTreeItem(item->GetChild(j))) {
                    subfolders.push_back(sub->GetText());
                }
            }
        }
        Click(h, L"btnCancel");
    });
    std::vector<std::wstring> paths;
    std::wstring folder;
    ShowOpenFileDialog(owner->m_hWnd, Root(), nullptr, paths, folder, false);
    EXPECT_TRUE(std::find(subfolders.begin(), subfolders.end(), L"图纸") != subfolders.end())
        << subfolders.size() << " sub-folders";
    EXPECT_TRUE(std::find(subfolders.begin(), subfolders.end(), L"Documents") != subfolders.end());
}

TEST_F(FileDialogWndTest, DialogLooksFinished) {
    td::Image picture;
    WhenShownRetry(kDialogClass, [&](HWND h) {
        Dialog(h)->Navigate(Root() + L"/图纸");
        td::PumpUntilIdle();
        picture = CaptureWithShadow(h, 10);
        Click(h, L"btnCancel");
    });
    std::vector<std::wstring> paths;
    std::wstring folder;
    ShowOpenFileDialog(owner->m_hWnd, Root(), L"图纸文件(*.dwg;*.dxf)\0*.dwg;*.dxf\0", paths, folder, false);
    if (const char* out = getenv("NP_APPWIN_SHOT")) {
        std::vector<std::uint32_t> px = picture.pixels;
        std::vector<std::uint8_t> png;
        for (auto& p : px) {
            p |= 0xFF000000u;
        }
        ASSERT_TRUE(np::gdi::EncodePng(px.data(), picture.width, picture.height, picture.width, false, png));
        std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    }
    EXPECT_GT(picture.width, 700);
}


// The Save As dialog with its type list open, as the viewer opens it (six DWG and twelve DXF types):
// the list is painted like the dialog's other lists, its entries readable, at 100 % and 150 %.
class FileDialogTypeListPictureTest : public FileDialogWndTest, public ::testing::WithParamInterface<int> {};

TEST_P(FileDialogTypeListPictureTest, TheOpenTypeListLooksFinished) {
    SetScale(GetParam());
    std::wstring filter;
    for (const wchar_t* kind : {L"DWG文件", L"DXF(ASCII)文件", L"DXF(BINARY)文件"}) {
        for (const wchar_t* range : {L"[R2018-R2022]", L"[R2013-R2017]", L"[R2010-R2012]", L"[R2007-R2009]",
                                     L"[R2004-R2006]", L"[R2000-R2003]"}) {
            const std::wstring ext = kind[1] == L'W' ? L"*.dwg" : L"*.dxf";
            filter += std::wstring(kind) + range + L"(" + ext + L")" + L'\0' + ext + L'\0';
        }
    }
    filter += L'\0';
    td::Image screen;
    RECT dialog{}, list{};
    WhenShownRetry(kDialogClass, [&](HWND h) {
        CFileDialogWnd* d = Dialog(h);
        d->Navigate(Root() + L"/图纸");
        Click(h, L"dlFilter");
        CXMenu* menu = d->DlFilter->GetMenu();
        if (!menu || !menu->m_hWnd || !IsWindowVisible(menu->m_hWnd)) {
            ADD_FAILURE() << "the type list did not open";
            PostMessageW(h, WM_CLOSE, 0, 0);
            return;
        }
        td::PumpUntilIdle();
        GetWindowRect(h, &dialog);
        GetWindowRect(menu->m_hWnd, &list);
        screen = td::CaptureScreen();
        menu->Close();
        td::PumpUntilIdle();
        Click(h, L"btnCancel");
    });
    std::vector<wchar_t> name(260, L'\0');
    const std::wstring start = Root() + L"/图纸";
    OPENFILENAMEW ofn;
    ofn.hwndOwner = owner->m_hWnd;
    ofn.lpstrTitle = L"另存为";
    ofn.lpstrInitialDir = start.c_str();
    ofn.lpstrFile = name.data();
    ofn.nMaxFile = DWORD(name.size());
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrDefExt = L"dwg";
    ofn.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    EXPECT_FALSE(GetSaveFileNameW(&ofn)) << "cancelled";
    ASSERT_GT(list.bottom - list.top, 0);
    // The list is light with dark text: black covers well under a tenth of it, white most of it.
    size_t dark = 0, light = 0, all = 0;
    for (int y = list.top + 2; y < list.bottom - 2; ++y) {
        for (int x = list.left + 2; x < list.right - 2; ++x) {
            const std::uint32_t c = screen.At(x, y);
            const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            dark += r + g + b < 120 ? 1 : 0;
            light += r + g + b > 690 ? 1 : 0;
            ++all;
        }
    }
    EXPECT_LT(dark, all / 10) << "the open type list is painted black";
    EXPECT_GT(light, all / 2);
    // The picture: the dialog and the list over it.
    RECT both{std::min(dialog.left, list.left), std::min(dialog.top, list.top), std::max(dialog.right, list.right),
              std::max(dialog.bottom, list.bottom)};
    td::Image picture;
    picture.width = both.right - both.left;
    picture.height = both.bottom - both.top;
    for (int y = both.top; y < both.bottom; ++y) {
        for (int x = both.left; x < both.right; ++x) {
            picture.pixels.push_back(x >= 0 && y >= 0 && x < screen.width && y < screen.height ? screen.At(x, y)
                                                                                             : 0xFFFFFFFFu);
        }
    }
    ExpectMatchesGolden(picture, "savedialog_typelist_" + std::to_string(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Scales, FileDialogTypeListPictureTest, ::testing::Values(100, 150));

}  // namespace
}  // namespace np::app::testing

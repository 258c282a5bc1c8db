// The table export window and the export-success box, run modally on the headless display and
// driven from inside their modal loops.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "app/PathHelpers.h"
#include "app/windows/ShellBox.h"
#include "app/windows/ShellWindows.h"
#include "output/ExportExcelCfgWnd.h"
#include "output/ExportSuccessBox.h"
#include "output/tests/OutputWindowTest.h"
#include "platform/core/Path.h"
#include "platform/core/Utf8.h"
#include "platform/win/Display.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/TestDisplay.h"
#include "platform/win/WindowImpl.h"
#include "ui/controls/XCheckBox.h"
#include "ui/controls/XEdit.h"
#include "ui/controls/XStatic.h"
#include "ui/controls/tests/ControlPictures.h"
#include "ui/core/DpiScale.h"
#include "ui/services/SkinFiles.h"
#include "ui/services/UITask.h"
#include "ui/windows/UiModule.h"

namespace {

namespace fs = std::filesystem;
namespace td = np::win::test;

// Both the paths given to the windows and the ones expected back pass through this conversion, so
// the comparisons are made on the same form of path.
std::wstring W(const fs::path& p) {
    return np::WidePath(p.string());
}

// The buffer starts zeroed, so a handle whose class can't be read gives an empty name and the
// comparison fails with a readable message.
std::wstring ClassOf(HWND hwnd) {
    wchar_t name[128] = {};
    ::GetClassNameW(hwnd, name, 128);
    return name;
}

// Replaces the shell calls of the success box with a recording, so nothing is really opened, and
// gives each test a drawing path inside its own folder.
class ExportBoxesTest : public OutputWindowTest {
protected:
    void SetUp() override {
        OutputWindowTest::SetUp();
        RegisterExportWindows();
        SetExportSuccessShell(
            [this](const std::wstring& how, const std::wstring& path) { m_shell.emplace_back(how, path); });
        // Only the plans folder is made. The tests use "gone" as a folder that can't be written
        // because it doesn't exist. The drawing file itself isn't made either: only its name and
        // folder matter here.
        fs::create_directories(m_dir / "plans");
        m_drawing = W(m_dir / "plans" / "house.dwg");
    }
    void TearDown() override {
        // Both hooks live outside the fixture, and the lambdas put into them refer to the fixture
        // or to locals of a test. They are cleared before the base class tears down, so that no
        // later call reaches an object that is gone.
        SetExportSuccessShell(nullptr);
        SetExportExcelSaveDialog(nullptr);
        OutputWindowTest::TearDown();
    }
    // Finds the C++ object behind a window handle. Returns null when the handle has no object or
    // when the object is of another class than T.
    template <class T>
    static T* WindowOf(HWND hwnd) {
        // The cast goes through WindowBase first and then down to CXWindow, so that the pointer is
        // adjusted correctly at each step. Only the dynamic_cast after that checks the real class.
        auto* base = static_cast<CXWindow::WindowBase*>(np::win::WindowObjectOf(hwnd));
        return base ? dynamic_cast<T*>(static_cast<CXWindow*>(base)) : nullptr;
    }
    // Runs the table export window; the action looks at it from inside its modal loop.
    std::shared_ptr<TExportExcelParam> RunExcelWindow(std::function<void(CExportExcelCfgWnd&)> action) {
        // The hook must be in place before ShowModal, which returns only once the window has
        // ended. The action therefore has to end the window itself, which the tests do with OnOK.
        // The ASSERT leaves only this lambda, not the test.
        CShellBox::OnNextModalRun([action](HWND hwnd) {
            CExportExcelCfgWnd* wnd = WindowOf<CExportExcelCfgWnd>(hwnd);
            ASSERT_NE(wnd, nullptr);
            action(*wnd);
        });
        // The answer is an empty pointer when the window ends without anything to export, so
        // callers check it before reading its fields.
        return CExportExcelCfgWnd::ShowModal(nullptr, m_drawing, L"测量统计");
    }
    // Opens the edit, enters the text and drops the focus as a user would. The commit is then
    // called directly, so the outcome can be read as soon as this returns, without pumping
    // messages.
    static void TypePath(CExportExcelCfgWnd& wnd, const std::wstring& text) {
        wnd.BeginPathEdit();
        wnd.EdSavePath->SetText(text);
        ::SetFocus(nullptr);
        wnd.OnSavePathEdited();
    }

    std::wstring m_drawing;
    // Recorded shell calls as pairs of action and path, in the order they were made. A test that
    // runs several boxes has to clear it between them.
    std::vector<std::pair<std::wstring, std::wstring>> m_shell;
};

// The documents folder with a separator at its end, so that a file name can be appended directly.
// An empty folder stays empty and doesn't turn into the root "/".
std::wstring Documents() {
    std::wstring folder = GetDocumentsPath(nullptr);
    if (!folder.empty() && !np::IsPathSeparator(folder.back())) {
        folder += L'/';
    }
    return folder;
}

TEST_F(ExportBoxesTest, TheProposedWorkbookLiesBesideTheDrawingOrInTheDocuments) {
    // With true the folder keeps its trailing separator, which the expected names rely on when
    // they append the file name directly.
    const std::wstring plans = GetDirectoryFromPath(m_drawing, true);
    // The name is the drawing's name without extension, an underscore, the title and a fixed
    // ending: house.dwg with 测量统计 gives house_测量统计结果.xlsx.
    EXPECT_EQ(CExportExcelCfgWnd::DefaultPath(m_drawing, L"测量统计"), plans + L"house_测量统计结果.xlsx");
    // A folder that cannot be written (here: one that is gone) sends the workbook to the documents.
    EXPECT_EQ(CExportExcelCfgWnd::DefaultPath(W(m_dir / "gone" / "house.dwg"), L"图形统计"),
              Documents() + L"house_图形统计结果.xlsx");
    // Without a drawing there is neither a folder nor a name to take over: the documents folder is
    // used and the file name begins with the underscore.
    EXPECT_EQ(CExportExcelCfgWnd::DefaultPath(L"", L"测量统计"), Documents() + L"_测量统计结果.xlsx");
}

TEST_F(ExportBoxesTest, TypedPathsBecomeWorkbookPaths) {
    const std::wstring plans = GetDirectoryFromPath(m_drawing, true);
    const std::wstring out = W(m_dir / "out") + L"/";
    // The folder has to exist before it is typed, since a path into a missing folder is refused,
    // as the end of this test shows.
    fs::create_directories(m_dir / "out");
    struct TCase {
        std::wstring typed;
        std::wstring expected;
    };
    // The cases run in this order in one window and build on each other. The fourth gets a.b.xlsx
    // only because the third left that name behind, and the last brings back the default path that
    // the final answer is compared with.
    const TCase cases[] = {
        {L"report", plans + L"report.xlsx"},        // a bare name goes to the default folder
        {out + L"x.csv", out + L"x.xlsx"},          // the extension becomes xlsx
        {out + L"a.b.c", out + L"a.b.xlsx"},        // only the last extension is cut
        {out, out + L"a.b.xlsx"},                   // a folder keeps the current name
        {L"", plans + L"house_测量统计结果.xlsx"},  // empty restores the default
    };
    // Filled inside the modal loop and compared after it. The size check before the comparison
    // notices a run that stopped before the last case.
    std::vector<std::wstring> seen;
    const auto answer = RunExcelWindow([&](CExportExcelCfgWnd& wnd) {
        for (const TCase& c : cases) {
            TypePath(wnd, c.typed);
            seen.push_back(wnd.CurrentPath());
            EXPECT_TRUE(wnd.StSavePath->IsVisible());
            EXPECT_FALSE(wnd.EdSavePath->IsVisible());
            EXPECT_EQ(wnd.StSavePath->GetText(), wnd.CurrentPath());
        }
        // A folder without write permission: the notice, and the path stays.
        const std::wstring before = wnd.CurrentPath();
        std::wstring noticeClass;
        // The notice runs a modal loop of its own inside TypePath, so its hook is registered
        // first. Closing the notice lets TypePath return.
        CShellBox::OnNextModalRun([&](HWND box) {
            noticeClass = ClassOf(box);
            ::SendMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
        });
        TypePath(wnd, W(m_dir / "gone") + L"/y.xlsx");
        EXPECT_EQ(noticeClass, L"QZQJ_NormalMsgBox_Cls");
        EXPECT_EQ(wnd.CurrentPath(), before);
        // A refused path leaves the edit open, unlike the accepted ones above, which went back to
        // the label.
        EXPECT_TRUE(wnd.EdSavePath->IsVisible());
        // OK is given while the edit still holds the refused text. The answer must carry the last
        // accepted path.
        wnd.OnOK();
    });
    ASSERT_EQ(seen.size(), std::size(cases));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i], cases[i].expected) << np::Utf8FromWide(cases[i].typed);
    }
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->path, plans + L"house_测量统计结果.xlsx");
    // Neither option was touched, so both ones are the window's defaults: a new workbook, opened
    // after the export.
    EXPECT_EQ(answer->newFile, 1);
    EXPECT_EQ(answer->autoOpen, 1);
}

// The options are separate check boxes, and a toggle alone would clear a checked one. The window
// has to put the check back and clear the other box.
TEST_F(ExportBoxesTest, TheTwoOptionsActAsARadioPair) {
    const auto answer = RunExcelWindow([&](CExportExcelCfgWnd& wnd) {
        EXPECT_TRUE(wnd.NewFileChosen());
        // Clicking the checked option keeps it checked.
        wnd.CkNewFile->Toggle();
        // Lets everything the toggle has queued run before the two values are read.
        td::PumpUntilIdle();
        EXPECT_EQ(wnd.CkNewFile->CheckValue, kChecked);
        EXPECT_EQ(wnd.CkExistedFile->CheckValue, kUnchecked);
        // Clicking the other moves the check.
        wnd.CkExistedFile->Toggle();
        td::PumpUntilIdle();
        EXPECT_EQ(wnd.CkNewFile->CheckValue, kUnchecked);
        EXPECT_EQ(wnd.CkExistedFile->CheckValue, kChecked);
        wnd.CkAutoOpenFile->Toggle();
        td::PumpUntilIdle();
        EXPECT_FALSE(wnd.AutoOpenChosen());
        // With the existing-workbook option, OK asks about a missing file. That question would
        // open another box, and no hook is set here to end it.
        std::ofstream(np::Utf8FromWide(wnd.CurrentPath())) << "x";  // the workbook exists: no question
        wnd.OnOK();
    });
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->newFile, 0);
    EXPECT_EQ(answer->autoOpen, 0);
}

TEST_F(ExportBoxesTest, AMissingWorkbookForANewSheetIsAskedAbout) {
    // Both answers to the question are tried, each in a fresh window.
    for (const int choice : {kModalOk, kModalCancel}) {
        std::wstring askedClass;
        const auto answer = RunExcelWindow([&](CExportExcelCfgWnd& wnd) {
            wnd.CkExistedFile->Toggle();
            td::PumpUntilIdle();
            // Registered from inside the outer window's run because the question only appears
            // during OnOK. The hook serves the next modal run, which is then the confirm box.
            CShellBox::OnNextModalRun([&](HWND box) {
                askedClass = ClassOf(box);
                CXWindow* confirm = WindowOf<CXWindow>(box);
                ASSERT_NE(confirm, nullptr);
                // Answers the box without clicking a button: the result is filled in and the loop
                // is told to end.
                confirm->ModalResult = choice;
                confirm->EndModal = 1;
            });
            wnd.OnOK();
        });
        EXPECT_EQ(askedClass, L"QZQJ_NormalConfirmBox_Cls");
        if (choice == kModalOk) {
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->newFile, 1);  // switched to a new workbook
        } else {
            // Cancelling the question ends the export window as well. It doesn't go back to the
            // settings, or RunExcelWindow wouldn't have returned.
            EXPECT_FALSE(answer);  // nothing is exported
        }
    }
}

TEST_F(ExportBoxesTest, BrowsingOffersAnotherTryAfterAFolderWithoutPermission) {
    const std::wstring picked = W(m_dir / "out.xlsx");
    int asked = 0;
    std::vector<bool> overwritePrompts;
    // Stands in for the system's save dialog. An empty path with writable 0 means that the chosen
    // folder can't be written, while an empty path with writable 1 means that the user cancelled.
    // The first call reports the missing permission and the second returns a path.
    SetExportExcelSaveDialog([&](HWND, const std::wstring&, bool askOverwrite, int* writable) {
        overwritePrompts.push_back(askOverwrite);
        if (++asked == 1) {
            *writable = 0;
            return std::wstring();
        }
        return picked;
    });
    std::wstring confirmClass;
    const auto answer = RunExcelWindow([&](CExportExcelCfgWnd& wnd) {
        // The confirm box comes up between the two dialog calls of a single browse, so its hook is
        // set before browsing. OK stands for trying again.
        CShellBox::OnNextModalRun([&](HWND box) {
            confirmClass = ClassOf(box);
            CXWindow* confirm = WindowOf<CXWindow>(box);
            confirm->ModalResult = kModalOk;
            confirm->EndModal = 1;
        });
        wnd.OnBrowseSavePath();
        EXPECT_EQ(wnd.CurrentPath(), picked);
        // A cancelled dialog changes nothing.
        SetExportExcelSaveDialog([](HWND, const std::wstring&, bool, int* writable) {
            *writable = 1;
            return std::wstring();
        });
        wnd.OnBrowseSavePath();
        EXPECT_EQ(wnd.CurrentPath(), picked);
        wnd.OnOK();
    });
    // Both calls belong to the first browse. The second browse used the replacement dialog, which
    // doesn't count.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(confirmClass, L"QZQJ_NormalConfirmBox_Cls");
    EXPECT_EQ(overwritePrompts, (std::vector<bool>{true, true}));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->path, picked);
}

TEST_F(ExportBoxesTest, OpenActionsFollowTheKindAndAutoCloseEndsTheBox) {
    const std::wstring file = W(m_dir / "plans" / "house.pdf");
    const std::wstring folder = W(m_dir / "plans") + L"/";
    // The kind of the exported file and the action word the shell is expected to receive for it.
    struct TCase {
        ExportSuccFileType kind;
        const wchar_t* how;
    };
    for (const TCase& c : {TCase{kExportImageFile, L"image"}, TCase{kExportPdfFile, L"pdf"},
                           TCase{kExportOtherFile, L"open"}, TCase{kExportDrawingFile, L"open"}}) {
        m_shell.clear();
        // Starts false, so the check after the run also fails if the hook never got as far as
        // setting it.
        bool stayed = false;
        CShellBox::OnNextModalRun([&](HWND hwnd) {
            CExportSuccessBox* box = WindowOf<CExportSuccessBox>(hwnd);
            ASSERT_NE(box, nullptr);
            box->OpenFile();
            box->OpenFolder();
            td::PumpUntilIdle();
            // Read before the close command is sent, so it shows that neither opening the file nor
            // opening the folder ended the box.
            stayed = ::IsWindow(hwnd) && box->EndModal == 0;  // autoClose 0 keeps the box
            ::SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        });
        EXPECT_EQ(CExportSuccessBox::Show(nullptr, file, c.kind, folder, L"转PDF", L"转PDF成功！", 1),
                  kModalCancel);
        EXPECT_TRUE(stayed);
        using Call = std::pair<std::wstring, std::wstring>;
        // Two calls in order: the file with the word for its kind, then the folder as an argument
        // that selects the file, such as /select,"…/plans/house.pdf".
        EXPECT_EQ(m_shell, (std::vector<Call>{{c.how, file}, {L"folder", L"/select,\"" + file + L"\""}}));
    }

    // The view's own way of opening, and auto-close; an empty file opens the folder unselected.
    m_shell.clear();
    std::vector<std::pair<ExportSuccFileType, std::wstring>> opened;
    TExportSuccessBoxParam param;
    param.kind = kExportDrawingFile;
    param.file = L"";
    param.folder = folder;
    param.autoClose = 1;
    // When this callback is set, opening the file goes to it and not to the shell, so m_shell
    // holds only the folder call at the end.
    param.onOpenFile = [&](ExportSuccFileType kind, const std::wstring& path) {
        opened.emplace_back(kind, path);
    };
    // One run for each button. No close command is sent: with autoClose set, the button alone ends
    // the loop, and the result is kModalOk where closing gives kModalCancel.
    for (const bool viaFile : {true, false}) {
        CShellBox::OnNextModalRun([&](HWND hwnd) {
            CExportSuccessBox* box = WindowOf<CExportSuccessBox>(hwnd);
            ASSERT_NE(box, nullptr);
            viaFile ? box->OpenFile() : box->OpenFolder();
        });
        EXPECT_EQ(CExportSuccessBox::ShowWithParam(nullptr, param), kModalOk);
    }
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, kExportDrawingFile);
    EXPECT_EQ(m_shell,
              (std::vector<std::pair<std::wstring, std::wstring>>{{L"folder", L"\"" + folder + L"\""}}));
}

TEST_F(ExportBoxesTest, ALongHintWrapsAndStaysCentredAShortOneKeepsOneLine) {
    // Values copied out while the box is alive, for comparison after Show has returned.
    struct TLook {
        bool multiline = false;
        RECT margin{};
        int height = 0;
        bool openFileShown = true;
    };
    auto look = [&](const std::wstring& hint, int showOpenFile) {
        TLook seen;
        CShellBox::OnNextModalRun([&](HWND hwnd) {
            CExportSuccessBox* box = WindowOf<CExportSuccessBox>(hwnd);
            ASSERT_NE(box, nullptr);
            // Multiline belongs to CXStatic, so the hint element has to be cast to it first.
            auto* label = dynamic_cast<CXStatic*>(box->StHint.p);
            ASSERT_NE(label, nullptr);
            seen.multiline = label->Multiline != FALSE;
            seen.margin = label->GetMargin();
            seen.height = label->GetHeight();
            seen.openFileShown = box->BtnOpenFile->IsVisible();
            ::SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        });
        CExportSuccessBox::Show(nullptr, L"", kExportOtherFile, W(m_dir) + L"/", L"导出文字", hint,
                                showOpenFile);
        return seen;
    };
    const TLook shortHint = look(L"导出文字成功！", 0);
    EXPECT_FALSE(shortHint.multiline);
    EXPECT_FALSE(shortHint.openFileShown);
    std::wstring longText;
    // Twelve times 18 characters without a line break: the wrapping has to come from the width of
    // the box, not from the text.
    for (int i = 0; i < 12; ++i) {
        longText += L"批量输出的图框已全部写入所选文件夹，";
    }
    const TLook longHint = look(longText, 1);
    EXPECT_TRUE(longHint.multiline);
    EXPECT_TRUE(longHint.openFileShown);
    // More than twice the height of the single line, so the text really takes several lines.
    EXPECT_GT(longHint.height, shortHint.height * 2);
    // An odd rest can't be halved evenly, so one pixel of difference is allowed: 25 pixels left
    // over become 12 and 13.
    EXPECT_LE(std::abs(longHint.margin.top - longHint.margin.bottom), 1);
}

TEST_F(ExportBoxesTest, BothWindowsLookAsKept) {
    const char* home = std::getenv("HOME");
    // HOME belongs to the whole process, so it is put back however the test ends. The value is
    // copied because setenv may invalidate the pointer from getenv, and the flag tells an unset
    // variable from an empty one.
    struct TRestore {
        std::string home;
        bool had;
        ~TRestore() { had ? ::setenv("HOME", home.c_str(), 1) : ::unsetenv("HOME"); }
    } restore{home ? home : "", home != nullptr};
    for (int percent : {100, 150}) {
        SetScale(percent);
        const std::string suffix = "-" + std::to_string(percent);
        CShellBox::OnNextModalRun([&](HWND hwnd) {
            // The picture is taken only after the queued work and the painting are done.
            td::PumpUntilIdle();
            ::UpdateWindow(hwnd);
            np::ui::testing::ExpectWindowGoldenPicture(hwnd,
                                                       fs::path(NP_SOURCE_DIR) / "output" / "tests" /
                                                           "golden" /
                                                           ("export-success-box" + suffix + ".png"),
                                                       "export-success-box" + suffix);
            ::SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        });
        CExportSuccessBox::Show(nullptr, L"/plans/house.png", kExportImageFile, L"/plans/", L"转图片",
                                L"转图片成功！", 1);
        // The path shown depends on the test's folder: a fixed drawing path in a folder that is gone
        // shows the documents folder, which this test points at a fixed place.
        ::setenv("HOME", "/tmp/np-export-home", 1);
        CShellBox::OnNextModalRun([&](HWND hwnd) {
            td::PumpUntilIdle();
            ::UpdateWindow(hwnd);
            np::ui::testing::ExpectWindowGoldenPicture(hwnd,
                                                       fs::path(NP_SOURCE_DIR) / "output" / "tests" /
                                                           "golden" /
                                                           ("export-excel-window" + suffix + ".png"),
                                                       "export-excel-window" + suffix);
            ::SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        });
        CExportExcelCfgWnd::ShowModal(nullptr, L"/gone/plans/house.dwg", L"测量统计");
    }
}

}  // namespace

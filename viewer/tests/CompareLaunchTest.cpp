// The compare command of the document frame and its launch window: what is offered and preselected,
// the refusals, the colours and the keys, and the comparer started with a block that verifies.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/CompareParam.h"
#include "app/ConverterConfigMgrs.h"
#include "app/PVConfigMgr.h"
#include "app/windows/NormalMsgBox.h"
#include "platform/win/ColorDialog.h"
#include "platform/win/WindowImpl.h"
#include "ui/controls/XStatic.h"
#include "view/CadDoc.h"
#include "viewer/docframe/CadCmpSelFileWnd.h"
#include "viewer/docframe/CadCompareMge.h"
#include "viewer/mainframe/ConverterLauncher.h"
#include "viewer/tests/ViewerTestSupport.h"

namespace np::viewer::testing {
namespace {

namespace fs = std::filesystem;

// Returns null for a handle without a window object. The static casts check nothing at run time,
// so callers use dynamic_cast on the result to learn which window it really is.
CXWindow* WindowOf(HWND hwnd) {
    auto* base = static_cast<CXWindow::WindowBase*>(np::win::WindowObjectOf(hwnd));
    return base ? static_cast<CXWindow*>(base) : nullptr;
}

// The launch window and the message boxes are modal, so StartCompare doesn't return while one is
// open. A test therefore registers its steps with OnNextModalRun beforehand; they run inside the
// modal call, and the results are checked once it has returned.
class CompareLaunchTest : public ViewerTest {
protected:
    void TearDown() override {
        // Ends comparers and forgets their pairs while the documents they belong to are still
        // open.
        CCadCompareMge::GetInstance().ClearAll();
        SetOwnProgramPathForTest(L"");
        ViewerTest::TearDown();
    }
    // Opens the named copies of the sample; the last one is active.
    std::vector<CCadDoc*> Open(std::initializer_list<const char*> names) {
        // Kept in the order of opening, which is also the tab order, so an index here can be
        // compared with a selection in the launch window.
        std::vector<CCadDoc*> docs;
        for (const char* name : names) {
            docs.push_back(OpenAndWait(CopyOfSample(name).wstring()));
        }
        return docs;
    }
    // Runs the compare command; inside the launch window, act sees the window and ends it.
    void RunWithLaunchWindow(std::function<void(CCadCmpSelFileWnd*)> act) {
        // Reset on each run, because a test may run the command more than once.
        m_launchSeen = false;
        CShellBox::OnNextModalRun([this, act](HWND hwnd) {
            auto* wnd = dynamic_cast<CCadCmpSelFileWnd*>(WindowOf(hwnd));
            if (!wnd) {
                // Not the launch window: a message box. Keep its texts and close it.
                KeepBoxTexts(hwnd);
                // Posted and not sent, so the close is handled after this hook has returned.
                PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
                return;
            }
            m_launchSeen = true;
            act(wnd);
        });
        m_docs->StartCompare();
        td::PumpUntilIdle();
    }
    void KeepBoxTexts(HWND hwnd) {
        // A window of another kind leaves the kept texts as they were.
        if (auto* box = dynamic_cast<CNormalMsgBox*>(WindowOf(hwnd))) {
            m_boxTitle = dynamic_cast<CXStatic*>(box->StTitle.p)->GetText();
            m_boxText = dynamic_cast<CXStatic*>(box->StText.p)->GetText();
        }
    }
    // The next message box is closed with its texts kept.
    void WatchNextBox() {
        CShellBox::OnNextModalRun([this](HWND hwnd) {
            KeepBoxTexts(hwnd);
            PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        });
    }
    // Hands the list an item that carries only its index, which acts as a pick without the
    // drop-down being opened.
    static void PickEntry(CCadCmpSelFileWnd* wnd, int list, int index) {
        XPtr<CXCBListItem> row(new CXCBListItem());
        row->Index = index;
        wnd->GetList(list)->OnListItemPicked(row.p);
    }
    static void Cancel(CCadCmpSelFileWnd* wnd) { PostMessageW(wnd->m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0); }
    static void ClickOk(CCadCmpSelFileWnd* wnd) {
        // ASSERT_NE needs a function that returns void, and a failure leaves only this helper, not
        // the test that called it.
        auto* ok = dynamic_cast<CXButton*>(FindElement(wnd->m_hWnd, L"btnOK"));
        ASSERT_NE(ok, nullptr);
        ok->OnClick();
    }
    // A stand-in comparer that writes its arguments, one a line, and ends.
    fs::path RecordingComparer() {
        const fs::path args = m_dir / "comparer-args.txt";
        const fs::path script = m_dir / "comparer.sh";
        // printf puts each argument on a line of its own, and "$@" keeps an argument with blanks
        // in one piece. The output file's path is written into the script in single quotes.
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                              << args.string() << "'\n";
        fs::permissions(script, fs::perms::owner_all);
        SetOwnProgramPathForTest(script.wstring());
        return args;
    }
    // Called first in each test: m_main and m_docs are null until then.
    void Begin() {
        m_main = ShowMainWindow();
        m_docs = m_main->GetDocFrame();
    }

    CPVMainFrame* m_main = nullptr;
    CMDIDocFrame* m_docs = nullptr;
    bool m_launchSeen = false;
    std::wstring m_boxTitle;
    std::wstring m_boxText;
};

TEST_F(CompareLaunchTest, WithOneDrawingOnlyTheMessageShows) {
    Begin();
    Open({"a.dwg"});
    WatchNextBox();
    m_docs->StartCompare();
    td::PumpUntilIdle();
    EXPECT_EQ(m_boxTitle, L"图纸对比条件不足");
    EXPECT_EQ(m_boxText, L"请至少先打开两张图纸来进行对比");
}

TEST_F(CompareLaunchTest, TheActiveDrawingAndItsLeftNeighbourArePreselected) {
    Begin();
    auto docs = Open({"a.dwg", "b.dwg", "c.dwg"});
    struct Case {
        int active;
        unsigned first, second;
    };
    // With b active (1) the second choice is its left neighbour a (0). With a active (0) there is
    // no left neighbour, and the choice wraps round to the last drawing, c (2).
    for (const Case& c : {Case{1, 1, 0}, Case{0, 0, 2}}) {
        m_docs->OnDocTabEvent(DocTabActivate, docs[size_t(c.active)]->GetDocId());
        // 99 is no valid entry, so a run in which the window never showed can't pass by chance.
        unsigned first = 99, second = 99;
        size_t offered = 0;
        std::wstring shown1, shown2;
        // Everything is copied out while the window exists, since it has ended by the time the
        // expectations run.
        RunWithLaunchWindow([&](CCadCmpSelFileWnd* wnd) {
            first = wnd->GetFirstSelection();
            second = wnd->GetSecondSelection();
            offered = wnd->GetDisplayTexts().size();
            shown1 = wnd->GetList(0)->GetText();
            shown2 = wnd->GetList(1)->GetText();
            Cancel(wnd);
        });
        EXPECT_TRUE(m_launchSeen);
        EXPECT_EQ(offered, 3u);
        EXPECT_EQ(first, c.first) << "active " << c.active;
        EXPECT_EQ(second, c.second) << "active " << c.active;
        EXPECT_NE(shown1.find(L"(模型)"), std::wstring::npos) << "the shown layout in brackets";
        EXPECT_NE(shown1, shown2);
    }
    EXPECT_EQ(CCadCompareMge::GetInstance().CountCouples(docs[0]->GetDocId()), 0u)
        << "a cancel starts nothing";
}

TEST_F(CompareLaunchTest, TheSameDrawingTwiceIsTwoEntriesButOneEntryChosenTwiceIsRefused) {
    Begin();
    const std::wstring path = CopyOfSample("same.dwg").wstring();
    ASSERT_NE(OpenAndWait(path), nullptr);
    ASSERT_NE(OpenAndWait(path), nullptr);  // opened again, read-only
    std::vector<std::wstring> texts;
    RunWithLaunchWindow([&](CCadCmpSelFileWnd* wnd) {
        texts = wnd->GetDisplayTexts();
        // Sets the second list to the entry the first one already has, which makes both sides the
        // same drawing.
        PickEntry(wnd, 1, int(wnd->GetFirstSelection()));
        // The refusal opens a box while the launch window is still running, so its hook is
        // registered here, just before the click that causes it.
        WatchNextBox();
        ClickOk(wnd);
    });
    ASSERT_EQ(texts.size(), 2u);
    // The blank keeps the two entries distinct as texts, although they name the same path.
    EXPECT_EQ(texts[1], texts[0] + L" ") << "the second gets a trailing blank";
    EXPECT_EQ(m_boxTitle, L"对比的图纸是同一张图纸");
    EXPECT_EQ(CCadCompareMge::GetInstance().CountCouples(m_docs->GetActiveDocument()->GetDocId()), 0u);
}

TEST_F(CompareLaunchTest, ColoursStartYellowAndRedAndAChoiceIsStoredAtOnce) {
    Begin();
    Open({"a.dwg", "b.dwg"});
    CPCPConfigMgr* pcp = CPCPConfigMgr::GetInstance();
    // -1 stands for a colour not chosen yet. Opening the launch window replaces both values.
    pcp->cad1color = -1;
    pcp->cad2color = -1;
    pcp->Save();
    RunWithLaunchWindow([&](CCadCmpSelFileWnd* wnd) {
        // The byte order is blue, green, red: 0x00FFFF is green and red together, so yellow, and
        // 0x0000FF is red.
        EXPECT_EQ(pcp->cad1color, 0x00FFFF);
        EXPECT_EQ(pcp->cad2color, 0x0000FF);
        np::win::TColorDialogAnswer answer;
        answer.ok = true;
        answer.color = RGB(10, 20, 30);
        // The answer is queued before the handler runs, because the handler asks for a colour at
        // once and takes the next scripted answer in place of a dialog.
        np::win::PushScriptedColorDialogAnswer(answer);
        wnd->OnCad2Color();
        np::win::TColorDialogAnswer cancel;
        cancel.ok = false;
        np::win::PushScriptedColorDialogAnswer(cancel);
        wnd->OnCad1Color();
        Cancel(wnd);
    });
    // Both values are wiped in memory, so what Load brings back must come from the stored
    // settings.
    pcp->cad1color = pcp->cad2color = 0;
    pcp->Load();
    EXPECT_EQ(pcp->cad1color, 0x00FFFF) << "a cancelled dialog changes nothing";
    EXPECT_EQ(pcp->cad2color, int(RGB(10, 20, 30))) << "kept although the window was cancelled";
}

TEST_F(CompareLaunchTest, EscCancelsAndEnterDoesNothing) {
    Begin();
    auto docs = Open({"a.dwg", "b.dwg"});
    bool openAfterEnter = false;
    RunWithLaunchWindow([&](CCadCmpSelFileWnd* wnd) {
        SendMessageW(wnd->m_hWnd, WM_KEYDOWN, VK_RETURN, 0);
        // Pumped so that a close caused by Enter would have taken effect before the visibility is
        // read.
        td::PumpUntilIdle();
        openAfterEnter = ::IsWindowVisible(wnd->m_hWnd) != FALSE;
        SendMessageW(wnd->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    EXPECT_TRUE(openAfterEnter);
    EXPECT_EQ(CCadCompareMge::GetInstance().CountCouples(docs[0]->GetDocId()), 0u);
}

TEST_F(CompareLaunchTest, OkStartsTheComparerWithABlockThatVerifies) {
    Begin();
    auto docs = Open({"a.dwg", "b.dwg"});
    // The replacement program has to be set before OK is clicked, as OK starts the comparer.
    const fs::path args = RecordingComparer();
    RunWithLaunchWindow([](CCadCmpSelFileWnd* wnd) { ClickOk(wnd); });
    ASSERT_EQ(CCadCompareMge::GetInstance().CountCouples(docs[1]->GetDocId()), 1u);
    // The script runs in a process of its own. Up to 200 waits of 20 ms give it about four seconds
    // to create the file.
    for (int i = 0; i < 200 && !fs::exists(args); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The shell creates the file before printf fills it, so its existence alone doesn't mean that
    // the lines are there.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(args);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "--WorkMode=start");
    EXPECT_EQ(lines[1], "--Project=Compare");
    ASSERT_EQ(lines[2].rfind("--param=", 0), 0u);
    // "--param=" is eight characters long; the rest is the block.
    auto param = ParseCompareParam(lines[2].substr(8));
    ASSERT_TRUE(param);
    EXPECT_TRUE(CheckCompareParamSign(param));
    // The active drawing first, its left neighbour second; each with a temporary copy of its own.
    EXPECT_EQ(param->srcCadFile1, docs[1]->GetPath());
    EXPECT_EQ(param->srcCadFile2, docs[0]->GetPath());
    EXPECT_TRUE(fs::exists(fs::path(param->realCadFile1)));
    EXPECT_TRUE(fs::exists(fs::path(param->realCadFile2)));
    EXPECT_NE(param->realCadFile1, param->realCadFile2);
    // The window handle travels in the block as a 64-bit integer.
    EXPECT_EQ(param->cad1Wnd, reinterpret_cast<std::int64_t>(docs[1]->GetView()->GetHwnd()));
    // The recording script doesn't touch the copies, so they are removed here.
    fs::remove(param->realCadFile1);
    fs::remove(param->realCadFile2);
}

}  // namespace
}  // namespace np::viewer::testing

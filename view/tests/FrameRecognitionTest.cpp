// The view's side of the frame window: which commands open it over the main window and with what, the
// rectangle the window asks for (picked in the view, then a new window), and the print dialog's and
// the export windows' hand-over to it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "app/tests/ShellUiTest.h"
#include "kit/testdata/TitleBlockDrawings.h"
#include "output/C2IContextForDbDatabase.h"
#include "output/ExportImgCfgWnd.h"
#include "output/ExportPdfCfgWnd.h"
#include "app/windows/ShellBox.h"
#include "platform/core/Utf8.h"
#include "platform/win/WinUser.h"
#include "ui/controls/XButton.h"
#include "ui/services/SkinFiles.h"
#include "ui/services/UITask.h"
#include "view/CadView.h"
#include "view/tests/ViewTestSupport.h"
#include "viewrect/ui/PVRMainFrame.h"
#include "viewrect/ui/PVRMainPage.h"

namespace np::view::testing {
namespace {

namespace fs = std::filesystem;
using np::app::testing::ClickElement;
using np::app::testing::FindElement;
using np::app::testing::FindShellWindow;
using np::app::testing::RunInLoop;

constexpr const wchar_t* kFrameClass = L"QZCadViewRect_Cls";

// Clicks a control of the frame window like a person; without it the test fails and the window's
// modal run is ended, so that a missing control never hangs the test.
void ClickOrEnd(CXWindow* window, const wchar_t* name) {
    if (FindElement(window->m_hWnd, name)) {
        ClickElement(window->m_hWnd, name);
        return;
    }
    ADD_FAILURE() << "the frame window has no " << np::Utf8FromWide(name);
    window->EndModal = 1;
}

// What a test saw of one frame window while it was open.
struct TSeenWindow {
    HWND hwnd = nullptr;
    HWND owner = nullptr;
    std::shared_ptr<CViewRectManager> manager;
    ViewRectOutputType type = vr_none;
    std::shared_ptr<TSelectedWindowRect> rect;  // the rectangle the page recognises in, if any
};

class FrameRecognitionTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        GetSkinFileManager()->Source().Open((fs::path(NP_PROGRAM_DIR) / "Skin" / "NorvoPlanoraQev").wstring());
        if (!odrxIsClassRegistered(L"CC2IContextForDbDatabase")) {
            CC2IContextForDbDatabase::rxInit();
        }
        RegisterFrameWindowClasses();
    }
    void TearDown() override {
        if (m_view) {
            m_view->CloseDrawing();
        }
        ViewTest::TearDown();
    }
    // The generated six-sheet drawing in a view whose editor is a stand-in that keeps its pick.
    void ShowSheets() {
        MakeView();
        OdTitleBlockDrawing sheets = odGenerateTitleBlockDrawing("sheets");
        ASSERT_FALSE(sheets.db.isNull());
        m_view->ShowDrawing(sheets.db, (m_dir / "sheets.dwg").wstring());
        Pump();
        ASSERT_TRUE(m_view->GetRenderDevice()) << LogText();
        m_editor = std::make_shared<FakeEditor>();
        m_view->SetEditorForTest(m_editor);
    }
    // Once a frame window is open: notes it and closes it with btnCloseWnd, or with the page's
    // btnRectDiscern when asked. Tasks queued before the window opens come first, so the answer waits
    // behind them a few rounds; with no window then it notes none.
    void AnswerFrameWindow(bool askForRectangle = false, int rounds = 4) {
        RunInLoop([this, askForRectangle, rounds] {
            TSeenWindow seen;
            seen.hwnd = FindShellWindow(kFrameClass);
            auto* window = dynamic_cast<CPVRMainFrame*>(np::app::testing::WindowObject(seen.hwnd));
            if (!window && rounds > 0) {
                AnswerFrameWindow(askForRectangle, rounds - 1);
                return;
            }
            if (window) {
                seen.owner = ::GetWindow(seen.hwnd, GW_OWNER);
                if (window->Page()) {
                    seen.manager = window->Page()->Manager();
                    seen.type = seen.manager ? seen.manager->GetOutputType() : vr_none;
                    if (window->Page()->DiscernContext()) {
                        seen.rect = window->Page()->DiscernContext()->rect;
                    }
                }
                ClickOrEnd(window, askForRectangle ? L"btnRectDiscern" : L"btnCloseWnd");
            }
            m_seen.push_back(seen);
        });
    }
    // Runs a pick the stand-in editor was asked for, with the corners given (none: no rectangle).
    void FinishPick(std::shared_ptr<TSelectedWindowRect> picked) {
        ASSERT_TRUE(m_editor->pickCallback);
        auto callback = m_editor->pickCallback;
        m_editor->pickCallback = nullptr;
        callback(std::move(picked));
    }

    std::shared_ptr<FakeEditor> m_editor;
    std::vector<TSeenWindow> m_seen;
};

TEST_F(FrameRecognitionTest, OutputKindsOpenTheWindowOverTheMainWindow) {
    ShowSheets();
    struct Case {
        int kind;
        bool opens;
    };
    const Case cases[] = {{1, true}, {2, true}, {3, true}, {0, false}, {4, false}, {-1, false}};
    for (const Case& c : cases) {
        m_seen.clear();
        const int cancels = m_editor->Calls("CancelTool");
        AnswerFrameWindow();
        m_view->FrameRecognitionCommand(c.kind);
        Pump();
        ASSERT_EQ(1u, m_seen.size()) << c.kind;
        EXPECT_EQ(c.opens, m_seen[0].hwnd != nullptr) << c.kind;
        if (c.opens) {
            EXPECT_EQ(m_host->m_hWnd, m_seen[0].owner) << c.kind;
            // The tab of the kind is the one shown first.
            EXPECT_EQ(c.kind, int(m_seen[0].type)) << c.kind;
            EXPECT_NE(nullptr, m_seen[0].manager) << c.kind;
            // The view settles before the window opens; closing the window asks the view for nothing.
            EXPECT_EQ(cancels + 1, m_editor->Calls("CancelTool")) << c.kind;
            EXPECT_EQ(0, m_editor->Calls("StartSelectWindowRect")) << c.kind;
            EXPECT_EQ(m_host->m_hWnd, ::GetFocus()) << c.kind;
        }
        EXPECT_EQ(nullptr, FindShellWindow(kFrameClass)) << c.kind;
    }
}

TEST_F(FrameRecognitionTest, NothingWithoutAnEditor) {
    MakeView();
    OdTitleBlockDrawing sheets = odGenerateTitleBlockDrawing("sheets");
    m_view->ShowDrawing(sheets.db, (m_dir / "sheets.dwg").wstring());
    Pump();
    m_view->SetEditorForTest(nullptr);
    AnswerFrameWindow();
    m_view->FrameRecognitionCommand(1);
    Pump();
    ASSERT_EQ(1u, m_seen.size());
    EXPECT_EQ(nullptr, m_seen[0].hwnd);
}

TEST_F(FrameRecognitionTest, PickedRectangleReopensTheWindow) {
    ShowSheets();
    // The window asks for a rectangle: it has gone before the view's pick starts.
    AnswerFrameWindow(true);
    m_view->FrameRecognitionCommand(2);
    ASSERT_EQ(1u, m_seen.size());
    ASSERT_NE(nullptr, m_seen[0].hwnd);
    const std::shared_ptr<CViewRectManager> manager = m_seen[0].manager;
    ASSERT_NE(nullptr, manager);
    EXPECT_EQ(0, m_editor->Calls("StartSelectWindowRect"));
    Pump();
    EXPECT_EQ(nullptr, FindShellWindow(kFrameClass));
    EXPECT_EQ(1, m_editor->Calls("StartSelectWindowRect"));

    // A rectangle, then none: each reopens the window over the main window, the focus back there after.
    for (auto picked : {std::make_shared<TSelectedWindowRect>(TSelectedWindowRect{{0, 0, 0}, {145000, -60000, 0}}),
                        std::shared_ptr<TSelectedWindowRect>()}) {
        const int cancels = m_editor->Calls("CancelTool");
        m_seen.clear();
        AnswerFrameWindow(picked != nullptr);
        FinishPick(picked);
        // Not inside the pick tool's callback.
        EXPECT_TRUE(m_seen.empty());
        Pump();
        ASSERT_EQ(1u, m_seen.size());
        ASSERT_NE(nullptr, m_seen[0].hwnd);
        EXPECT_EQ(m_host->m_hWnd, m_seen[0].owner);
        // The same manager (its recognition is kept) and the same output kind.
        EXPECT_EQ(manager, m_seen[0].manager);
        EXPECT_EQ(vr_topdf, m_seen[0].type);
        if (picked) {
            // The page recognises inside the picked corners, kept apart from the pick's own record.
            ASSERT_NE(nullptr, m_seen[0].rect);
            EXPECT_NE(picked, m_seen[0].rect);
            EXPECT_EQ(picked->first, m_seen[0].rect->first);
            EXPECT_EQ(picked->second, m_seen[0].rect->second);
        }
        EXPECT_EQ(cancels + 1, m_editor->Calls("CancelTool"));
        EXPECT_EQ(m_host->m_hWnd, ::GetFocus());
    }
    // The reopened window can ask again: the first of the two did.
    EXPECT_EQ(2, m_editor->Calls("StartSelectWindowRect"));
}

TEST_F(FrameRecognitionTest, ClosedViewIgnoresTheRequestAndThePick) {
    ShowSheets();
    AnswerFrameWindow(true);
    m_view->FrameRecognitionCommand(1);
    // The view goes before its posted pick runs.
    m_view->CloseDrawing();
    XPtr<CCadView> gone = m_view;
    m_root->RemoveChild(static_cast<CXFrame*>(gone.p));
    m_view = nullptr;
    gone = nullptr;
    m_seen.clear();
    AnswerFrameWindow();
    Pump();
    EXPECT_EQ(0, m_editor->Calls("StartSelectWindowRect"));
    ASSERT_EQ(1u, m_seen.size());
    EXPECT_EQ(nullptr, m_seen[0].hwnd);
}

// The print dialog's and the export windows' frame buttons hand over to the frame window.
TEST_F(FrameRecognitionTest, DialogsHandOverToTheWindow) {
    ShowSheets();
    struct Case {
        const char* label;
        std::function<void()> start;
        ViewRectOutputType kind;
    };
    const Case cases[] = {
        {"print", [this] { m_view->PrintCommand(); }, vr_print},
        {"pdf", [this] { m_view->ExportPdfCommand(1, 0); }, vr_topdf},
        {"image", [this] { m_view->ExportImageCommand(1, 0); }, vr_toimg},
    };
    for (const Case& c : cases) {
        m_seen.clear();
        // The dialog's frame button first; its hand-over opens the frame window later.
        CShellBox::OnNextModalRun([](HWND dialog) { ClickElement(dialog, L"btnDiscernViewRect"); });
        c.start();
        EXPECT_TRUE(m_seen.empty()) << c.label;
        AnswerFrameWindow();
        Pump();
        ASSERT_EQ(1u, m_seen.size()) << c.label;
        EXPECT_NE(nullptr, m_seen[0].hwnd) << c.label;
        EXPECT_EQ(m_host->m_hWnd, m_seen[0].owner) << c.label;
        EXPECT_EQ(c.kind, m_seen[0].type) << c.label;
    }
}

}  // namespace
}  // namespace np::view::testing

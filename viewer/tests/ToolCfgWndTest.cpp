// The settings windows of the line tools over a real drawing's view: the frame they share (one window
// per class, placement and following, the close button, keys, Alt+F4, no echo of their own changes,
// the shadow by scale), then each window's own rows with the values the tools and the drawing see.
#include <gtest/gtest.h>

#include <cmath>

#include "app/PVConfigMgr.h"
#include "draw/HatchClrDraw.h"
#include "draw/ToolParamsForCfg.h"
#include "edit/EditClasses.h"
#include "ui/controls/tests/ControlPictures.h"
#include "ui/core/DpiScale.h"
#include "ui/draw/SDImage.h"
#include "view/CadEditor.h"
#include "view/CadView.h"
#include "view/MeasureNormalParamMge.h"
#include "view/SnapManager.h"
#include "view/ToolCfgWindows.h"
#include "view/ViewHostWindows.h"
#include "view/tools/ViewToolClasses.h"
#include "viewer/panels/toolcfg/DrawArrowheadLineCfgWnd.h"
#include "viewer/panels/toolcfg/DrawHatchClrCfgWnd.h"
#include "viewer/panels/toolcfg/DrawLineNormalCfgWnd.h"
#include "viewer/panels/toolcfg/DrawPolylineCfgWnd.h"
#include "viewer/panels/toolcfg/DrawSingleLineCfgWnd.h"
#include "viewer/panels/toolcfg/ToolCfgWindowHost.h"
#include "viewer/tests/ViewerTestSupport.h"

using namespace np::viewer::testing;

namespace {

// Fixture for these tests: a main window with a copy of plan.dwg open, and the view's parameter
// hub with the fixture subscribed to it. The Open helpers show a settings window over that view
// and run the queue; the test then drives the window and reads the result back from the record,
// the hub, the config or a fresh record on the same drawing.
class ToolCfgWndTest : public ViewerTest {
protected:
    // The tool classes and the editor factory are registered before the base set-up and before the
    // drawing opens, because opening it makes the view, and the view's editor and snap manager
    // need them.
    void SetUp() override {
        RegisterDraggerBaseClasses();
        RegisterViewToolClasses();
        // The snap manager, made with each view as in the program, is how a started tool finds its view.
        if (!odrxIsClassRegistered(kSnapManagerClassName)) {
            // TearDown has no counterpart for this registration, so the check above keeps the next
            // test in the same process from registering the classes twice.
            RegisterEditClasses();
        }
        RegisterHatchToolClasses();
        InstallCadEditorFactory();
        ViewerTest::SetUp();
        CPVConfigMgr* config = CPVConfigMgr::GetInstance();
        // The config is one object for the whole process and the tests write to it. These values
        // give each test the same start; for example, the arrowhead test expects the on-head box
        // checked and the colour fill tool starts in polygon mode because of them.
        config->islinecontinuousdraw = 1;
        config->islineahsautosize = 0;
        config->linearrowheadsize = 3.0f;
        config->isonearrowheadonhead = 1;
        config->hatchcetype = 0;
        m_frame = ShowMainWindow();
        m_doc = OpenAndWait(CopyOfSample("plan.dwg").wstring());
        // A failed assertion here ends SetUp and skips the test body, but TearDown still runs,
        // which is why TearDown checks the hub pointers before using them.
        ASSERT_NE(m_doc, nullptr);
        m_view = m_doc->GetView();
        m_hub = m_view->GetMeasureParamMge();
        ASSERT_NE(m_hub, nullptr);
        // The fixture's address is the key of the subscription and the callback writes into the
        // fixture, so TearDown has to unsubscribe with the same address before the fixture goes.
        m_hub->Subscribe(this, [this](int kind) { m_notices.push_back(kind); });
    }
    // Takes things down from the top: first the callbacks into the fixture, then the settings
    // windows, then the main window and its view, and last the tool classes, in the reverse order
    // of their registration.
    void TearDown() override {
        if (m_hub) {
            m_hub->Unsubscribe(this);
        }
        if (m_ownHub) {
            m_ownHub->Unsubscribe(this);
        }
        CloseAll();
        ViewerTest::TearDown();
        UnregisterHatchToolClasses();
        UnregisterViewToolClasses();
        UnregisterDraggerBaseClasses();
    }
    // One call per class is enough, since a class has at most one current window. It also runs
    // when some or all of the five are not open, as after a test that closed its own.
    static void CloseAll() {
        CDrawLineNormalCfgWnd::Close();
        CDrawSingleLineCfgWnd::Close();
        CDrawArrowheadLineCfgWnd::Close();
        CDrawPolylineCfgWnd::Close();
        CDrawHatchClrCfgWnd::Close();
    }
    // A hub of the view whose base length is exactly `baseLength` (the view's own follows its zoom).
    std::shared_ptr<CMeasureNormalParamMge> HubWithBaseLength(double baseLength) {
        // Gets the wanted length by measuring first. The probe hub tells the view unit at the real
        // dpi, then the dpi is scaled by wanted over measured. If the probe gives 0.5 and 2.5 is
        // wanted, the dpi is multiplied by 5. This relies on the view unit growing in proportion
        // to the dpi passed in.
        OdGsView* gs = m_view->GetEditor() ? m_view->GetEditor()->GetActiveView() : nullptr;
        const double dpi = m_view->GetSystemDpi();
        auto probe = std::make_shared<CMeasureNormalParamMge>(gs, dpi);
        // The unit is the divisor of the next step; zero would turn the dpi into infinity, so it
        // is reported here.
        EXPECT_GT(probe->GetViewUnit(), 0.0);
        m_ownHub = std::make_shared<CMeasureNormalParamMge>(gs, dpi * baseLength / probe->GetViewUnit());
        // Notices of this hub land in the same list as those of the view's own, so a test reads
        // one list whichever hub its window was given.
        m_ownHub->Subscribe(this, [this](int kind) { m_notices.push_back(kind); });
        return m_ownHub;
    }
    // Makes a new record on the view's database each time. Besides feeding the windows, it serves
    // as an independent reader: a value set through one record and read through another has really
    // reached the drawing.
    std::shared_ptr<CDENormalLineParamForCfg> DrawingRecord(
        std::shared_ptr<CMeasureNormalParamMge> hub = {}) {
        return std::make_shared<CDENormalLineParamForCfg>(m_view->GetDatabase(), hub ? hub : m_hub);
    }
    // Mode 1 is the annotation form and mode 0 the drawing form. The queue is run before returning
    // so that work a window leaves there, such as letting go of a closed one, is done before the
    // caller looks.
    CDrawLineNormalCfgWnd* OpenLine(std::shared_ptr<CDELineBaseParam> record, const std::wstring& title,
                                    int mode) {
        CDrawLineNormalCfgWnd* wnd = CDrawLineNormalCfgWnd::Show(m_frame->m_hWnd, m_view, nullptr, nullptr,
                                                                 40, m_hub, std::move(record), title, mode);
        td::PumpUntilIdle();
        return wnd;
    }
    // The window and its record get the same hub, so the size steps, the automatic size and the
    // record all work from one base length.
    CDrawArrowheadLineCfgWnd* OpenArrow(int single, std::shared_ptr<CMeasureNormalParamMge> hub) {
        CDrawArrowheadLineCfgWnd* wnd =
            CDrawArrowheadLineCfgWnd::Show(m_frame->m_hWnd, m_view, nullptr, nullptr, 40, hub,
                                           DrawingRecord(hub), single ? L"单箭头" : L"双箭头", single);
        td::PumpUntilIdle();
        return wnd;
    }
    // Without a hub the window uses the view's own. A test that needs an exact base length passes
    // its hub both here and to the record, or the two would calculate from different units.
    CDrawSingleLineCfgWnd* OpenSingle(std::shared_ptr<CDELineBaseParam> record,
                                      std::shared_ptr<CMeasureNormalParamMge> hub = {}) {
        CDrawSingleLineCfgWnd* wnd = CDrawSingleLineCfgWnd::Show(
            m_frame->m_hWnd, m_view, nullptr, nullptr, 40, hub ? hub : m_hub, std::move(record), L"直线");
        td::PumpUntilIdle();
        return wnd;
    }
    // Outer height in screen pixels. The tests compare two heights of the same class, so whatever
    // the frame adds to both cancels out.
    static int Height(CXWindow* wnd) {
        RECT r{};
        GetWindowRect(wnd->m_hWnd, &r);
        return r.bottom - r.top;
    }
    // Types into a value field and ends the edit as Enter does.
    static void Type(CQZEditEx* edit, const std::wstring& text) {
        // The text goes into the inner edit, which takes it only between BeginEdit and Commit.
        // Commit is the step that limits and stores the value, so a typed 150 for the opacity
        // arrives in the record as 100.
        edit->BeginEdit();
        edit->Edit()->SetText(text);
        edit->Commit();
        td::PumpUntilIdle();
    }

    CPVMainFrame* m_frame = nullptr;
    CCadDoc* m_doc = nullptr;
    CCadView* m_view = nullptr;
    std::shared_ptr<CMeasureNormalParamMge> m_hub;
    // Empty until a test calls HubWithBaseLength; a further call replaces it.
    std::shared_ptr<CMeasureNormalParamMge> m_ownHub;
    // The kinds received, in order of arrival. Opening a window may add some, so tests clear the
    // list just before the action they check and then compare the whole list, which catches a
    // doubled notice too.
    std::vector<int> m_notices;
};

// True for the two entries that name no colour of their own but take it from the layer or the
// block.
bool IsByLayerOrByBlock(const OdCmColor& c) {
    return c.isByLayer() || c.isByBlock();
}

}  // namespace

// --- the frame ---

TEST_F(ToolCfgWndTest, OneWindowPerClassWithTheNewRecordAndClassesSideBySide) {
    auto first = DrawingRecord();
    CDrawLineNormalCfgWnd* a = OpenLine(first, L"圆形", 0);
    ASSERT_NE(a, nullptr);
    // The handle is kept because the second Show may destroy the first window object; from then on
    // only the handle may be asked about, not the pointer.
    HWND aWindow = a->m_hWnd;
    // The window enters itself in the record as the sender. That is what lets a change made
    // through this record be told from one made elsewhere.
    EXPECT_EQ(first->m_sender, a);
    auto second = DrawingRecord();
    CDrawLineNormalCfgWnd* b = OpenLine(second, L"矩形", 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(CDrawLineNormalCfgWnd::Current(), b);
    // Holds both for a destroyed window and for one that is only hidden. IsWindow comes first so
    // that visibility is asked only of a living handle.
    EXPECT_FALSE(IsWindow(aWindow) && IsWindowVisible(aWindow)) << "the first one is gone";
    EXPECT_EQ(b->GetRecord(), second);
    EXPECT_EQ(b->GetTitle()->GetText(), L"矩形");

    CDrawSingleLineCfgWnd* single = OpenSingle(DrawingRecord());
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(CDrawLineNormalCfgWnd::Current(), b) << "another class leaves it open";
    EXPECT_TRUE(IsWindowVisible(b->m_hWnd));
    EXPECT_TRUE(IsWindowVisible(single->m_hWnd));

    // The class names and interface ids the tools ask for.
    struct Case {
        // The pointer is of the common base type, so the identity check below compares with the
        // address of that base and not of the derived class.
        CToolCfgWndBase* wnd;
        const wchar_t* className;
        IID iid;
    } cases[] = {
        {b, L"QZQJ_DrawLineNormalCfgWnd_Cls", IID_CDrawLineNormalCfgWnd},
        {single, L"QZQJ_DrawSingleLineCfgWnd_Cls", IID_CDrawSingleLineCfgWnd},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.wnd->GetWndClassName(), c.className);
        void* own = nullptr;
        ASSERT_EQ(c.wnd->QueryInterface(c.iid, &own), S_OK);
        EXPECT_EQ(own, c.wnd);
        // A successful QueryInterface has added a reference; without this Release the window would
        // outlive its closing.
        c.wnd->Release();
        void* other = nullptr;
        // A foreign id is refused with E_FAIL, not COM's usual E_NOINTERFACE, so callers have to
        // test for failure in general. Nothing was handed out, so nothing is released.
        EXPECT_EQ(c.wnd->QueryInterface(IID_CDrawPolylineCfgWnd, &other), E_FAIL);
    }
}

TEST_F(ToolCfgWndTest, CloseButtonAltF4KeysAndFollowingTheMainWindow) {
    InstallToolCfgWindowHost();
    auto record = DrawingRecord();
    // Opens the window through the view, the way a tool does, and not by the class's own Show.
    // This works only while a window host is installed, hence the install above and the reset at
    // the end.
    CadSideWindowPtr handle = m_view->ShowSingleLineCfgWnd(record, L"直线");
    td::PumpUntilIdle();
    ASSERT_TRUE(handle);
    CDrawSingleLineCfgWnd* wnd = CDrawSingleLineCfgWnd::Current();
    ASSERT_NE(wnd, nullptr);
    // Asking with the window's own id gives the interface a tool works with; the id of another
    // class gives null, so a tool can't take a foreign window for its own.
    IDrawToolCfgWnd* tool = AsDrawToolCfgWnd(handle.p, IID_CDrawSingleLineCfgWnd);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(AsDrawToolCfgWnd(handle.p, IID_CDrawPolylineCfgWnd), nullptr);
    // 8 px from the main window's left, 4 px below the view's top.
    RECT own{}, host{}, viewRect{};
    GetWindowRect(wnd->m_hWnd, &own);
    GetWindowRect(m_frame->m_hWnd, &host);
    GetWindowRect(m_view->GetHwnd(), &viewRect);
    EXPECT_EQ(own.left - host.left, 8);
    EXPECT_EQ(own.top - viewRect.top, 4);

    // Alt+F4 leaves it; a key typed in it goes to the view.
    SendMessageW(wnd->m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    td::PumpUntilIdle();
    EXPECT_EQ(CDrawSingleLineCfgWnd::Current(), wnd);
    EXPECT_TRUE(IsWindowVisible(wnd->m_hWnd));
    // Sent, so the window has handled it when the call returns and has posted the key on to the
    // view. The message is taken from the view's queue before anything pumps, or the view would
    // consume it first. Both parameters have to arrive unchanged.
    SendMessageW(wnd->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0x10001);
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, m_view->GetHwnd(), WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    EXPECT_EQ(msg.wParam, WPARAM(VK_ESCAPE));
    EXPECT_EQ(msg.lParam, LPARAM(0x10001));

    // Dragged, then the main window moves: the dragged offset stays.
    MoveWindow(wnd->m_hWnd, own.left + 100, own.top, own.right - own.left, own.bottom - own.top, TRUE);
    td::PumpUntilIdle();
    MoveWindow(m_frame->m_hWnd, host.left + 50, host.top + 10, host.right - host.left, host.bottom - host.top,
               TRUE);
    m_frame->MoveFollowWnds();
    td::PumpUntilIdle();
    GetWindowRect(wnd->m_hWnd, &own);
    GetWindowRect(m_frame->m_hWnd, &host);
    EXPECT_EQ(own.left - host.left, 108);

    // The close button hides at once; the window goes from the UI queue; the record still works.
    const std::size_t follows = m_frame->GetFollowWndCount();
    // The window object stays valid after the click because its release waits in the UI queue. The
    // lines up to the next pump may still use the pointer; after it only Current() may be asked.
    wnd->OnControlEvent(kButtonClick, wnd->GetCloseButton(), 0);
    EXPECT_FALSE(IsWindowVisible(wnd->m_hWnd));
    EXPECT_EQ(CDrawSingleLineCfgWnd::Current(), wnd) << "released only from the UI queue";
    td::PumpUntilIdle();
    EXPECT_EQ(CDrawSingleLineCfgWnd::Current(), nullptr);
    EXPECT_EQ(m_frame->GetFollowWndCount(), follows - 1);
    // The record is shared and outlives the window, so a tool that goes on drawing can still set
    // the colour. A fresh record reads it back from the drawing.
    record->SetColor(OdCmColor::fromACI(3));
    EXPECT_EQ(DrawingRecord()->GetColor(1).colorIndex(), 3) << "the drawing's current colour";
    // The tool's end after that closes nothing else.
    CDrawSingleLineCfgWnd* next = OpenSingle(DrawingRecord());
    // The interface came from the handle, which is still held here, so the call is valid although
    // its window has gone. It must act on that old window and not on whatever is current for the
    // class.
    tool->Close();
    EXPECT_EQ(CDrawSingleLineCfgWnd::Current(), next) << "a window no longer open closes no newer one";
    // The handle is let go before the host that supplied its window is removed.
    handle = nullptr;
    SetCadViewWindowHost(nullptr);
}

TEST_F(ToolCfgWndTest, OwnChangesAreNotEchoedChangesFromElsewhereAre) {
    auto record = DrawingRecord();
    CDrawSingleLineCfgWnd* wnd = OpenSingle(record);
    ASSERT_NE(wnd, nullptr);
    CColorComboBox* box = wnd->GetColorBox();
    ASSERT_NE(box, nullptr);
    m_notices.clear();
    // The drawing gets the colour and the hub tells its other subscribers, here the fixture,
    // exactly once.
    wnd->OnColorPicked(OdCmColor::fromACI(1));
    EXPECT_EQ(m_notices, std::vector<int>{kMNPColor}) << "the other subscribers hear it";
    EXPECT_EQ(DrawingRecord()->GetColor(1).colorIndex(), 1);
    // Shown as picked; a notice to itself would show the same, so plant a different value first.
    box->SetColor(OdCmColor::fromACI(5));
    const std::wstring planted = box->FaceText();
    // The box still shows the planted 5 while 2 goes to the drawing. A call back to the window
    // would repaint the box as 2, so an unchanged face proves there was none.
    wnd->OnColorPicked(OdCmColor::fromACI(2));
    EXPECT_EQ(box->FaceText(), planted) << "not called back for its own change";
    // Another record changes the drawing's colour: the window shows it.
    auto other = DrawingRecord();
    box->SetColor(OdCmColor::fromACI(4));
    // The face text for colour 4 is taken from the box itself, then 5 is planted again. The
    // comparison below thus needs no fixed wording and can't pass merely because 4 was still
    // showing.
    const std::wstring four = box->FaceText();
    box->SetColor(OdCmColor::fromACI(5));
    // This record belongs to no window, so its change counts as coming from elsewhere. The box
    // follows within the call; no pump is needed.
    other->SetColor(OdCmColor::fromACI(4));
    EXPECT_EQ(box->FaceText(), four);
}

TEST_F(ToolCfgWndTest, ShadowAndOffsetFollowTheScale) {
    // The offset is 8 px times the scale: 8 x 1.25 = 10 and 8 x 1.5 = 12. Shadows come in two
    // sizes only, so 125 percent takes the larger picture.
    struct Case {
        int percent;
        const wchar_t* file;
        int offset;
    } cases[] = {{100, L"\\common\\window_shadow.png", 8},
                 {125, L"\\common\\window_shadow@150.png", 10},
                 {150, L"\\common\\window_shadow@150.png", 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        SetScale(c.percent);
        CDrawPolylineCfgWnd* wnd =
            CDrawPolylineCfgWnd::Show(m_frame->m_hWnd, m_view, nullptr, nullptr, 40, m_hub,
                                      std::make_shared<CDEPolylineParamForCfg>(m_view->GetDatabase(), m_hub));
        td::PumpUntilIdle();
        ASSERT_NE(wnd, nullptr);
        EXPECT_TRUE(wnd->ShadowEnabled);
        EXPECT_FALSE(wnd->RoundRegionEnabled);
        auto* image = dynamic_cast<CSDImage*>(wnd->ShadowImage.p);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetFile(), c.file);
        EXPECT_EQ(wnd->GetLeftOffset(), c.offset);
        // Closed so that the next round opens a window made at the new scale.
        CDrawPolylineCfgWnd::Close();
    }
    // Other tests here expect the pixel offsets of 100 percent.
    SetScale(100);
}

// --- the line window ---

TEST_F(ToolCfgWndTest, LineWindowFillRowModesAndRefreshes) {
    auto db = m_view->GetDatabase();
    // Both annotation cases use mode 1 and differ only in the last argument of the record, so it
    // is the record, not the mode, that decides whether the fill row shows.
    struct Case {
        const wchar_t* title;
        int mode;
        std::shared_ptr<CDELineBaseParam> record;
        bool fillRow;
    } cases[] = {
        {L"矩形标注", 1, std::make_shared<CDEDimLineParamForCfg>(db, m_hub, 1), true},
        {L"手绘线标注", 1, std::make_shared<CDEDimLineParamForCfg>(db, m_hub, 0), false},
        {L"圆形", 0, DrawingRecord(), false},
        {L"样条线", 0, DrawingRecord(), false},
    };
    // Filled in by the first case and used by those after it, so the case with the fill row has to
    // stay first in the table.
    int withFill = 0;
    int rowHeight = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode ? "annotation " : "drawing ") + std::to_string(c.fillRow));
        CDrawLineNormalCfgWnd* wnd = OpenLine(c.record, c.title, c.mode);
        ASSERT_NE(wnd, nullptr);
        ASSERT_NE(wnd->GetFillRow(), nullptr);
        EXPECT_EQ(wnd->GetFillRow()->IsVisible(), c.fillRow);
        if (c.fillRow) {
            withFill = Height(wnd);
            const RECT r = wnd->GetFillRow()->GetRect();
            const RECT m = wnd->GetFillRow()->GetMargin();
            // The layout gives up the margins along with the row, so they count too: a row of 30
            // with margins of 4 above and below makes the window 38 shorter.
            rowHeight = (r.bottom - r.top) + m.top + m.bottom;
            EXPECT_GT(rowHeight, 0);
        } else {
            EXPECT_EQ(Height(wnd), withFill - rowHeight) << "shorter by the fill row and its margins";
        }
        bool plain = false;
        for (const auto& item : wnd->GetColorBox()->ShownItems()) {
            plain = plain || IsByLayerOrByBlock(item->color);
        }
        EXPECT_EQ(plain, c.mode == 0) << "ByLayer and ByBlock only when drawing";
    }

    // No fill configured: the rectangle annotation's fill box shows "无".
    CPVConfigMgr::GetInstance()->dimshapefillclr = -1;
    auto rect = std::make_shared<CDEDimLineParamForCfg>(db, m_hub, 1);
    // A fill colour that says "none" is still a fill colour object. The row stays for it, unlike
    // for a record that has no fill at all.
    rect->SetFillColor(std::make_shared<OdCmColor>(OdCmEntityColor::kNone));
    CDrawLineNormalCfgWnd* wnd = OpenLine(rect, L"矩形标注", 1);
    ASSERT_NE(wnd->GetFillColorBox(), nullptr);
    ASSERT_TRUE(rect->GetFillColor(0) && rect->GetFillColor(0)->isNone());
    EXPECT_EQ(wnd->GetFillColorBox()->FaceText(), L"无");
    EXPECT_TRUE(wnd->GetFillRow()->IsVisible()) << "a record with fill keeps its row";

    // Id 14 refreshes the colour in annotation mode only, id 18 in drawing mode only.
    struct Refresh {
        int mode;
        int id;
        bool refreshed;
    } refreshes[] = {{1, kMNPCloudLineColor, true},
                     {1, kMNPColor, false},
                     {0, kMNPColor, true},
                     {0, kMNPCloudLineColor, false}};
    for (const Refresh& r : refreshes) {
        SCOPED_TRACE(std::to_string(r.mode) + "/" + std::to_string(r.id));
        // The two branches make different record types; converting the first to the base pointer
        // gives the conditional one common type.
        auto record =
            r.mode ? std::shared_ptr<CDELineBaseParam>(std::make_shared<CDEDimLineParamForCfg>(db, m_hub, 0))
                   : DrawingRecord();
        CDrawLineNormalCfgWnd* w = OpenLine(record, L"t", r.mode);
        // Plants a colour the drawing does not use, so that any refresh from the record changes
        // the face text. The notice is then handed to the window directly, without going through
        // the hub.
        w->GetColorBox()->SetColor(OdCmColor::fromACI(250));
        const std::wstring planted = w->GetColorBox()->FaceText();
        w->OnParamChanged(r.id);
        EXPECT_EQ(w->GetColorBox()->FaceText() != planted, r.refreshed);
    }
}

TEST_F(ToolCfgWndTest, LineweightPickAsksTheViewAndAutoScaleHalvesAtLtscaleTen) {
    auto record = DrawingRecord();
    CDrawLineNormalCfgWnd* wnd = OpenLine(record, L"圆形", 0);
    ASSERT_NE(wnd, nullptr);
    // Lineweight display off: the view's question comes up owned by the window, which is disabled meanwhile.
    bool asked = false;
    bool ownerDisabled = false;
    HWND self = wnd->m_hWnd;
    // Has to be set before the pick, since the question is modal and nothing else in the test
    // would answer it. The hook notes the owner's state while the box is up.
    CShellBox::OnNextModalRun([&](HWND box) {
        asked = true;
        ownerDisabled = !IsWindowEnabled(self);
        // Posted, not sent, so that the box's own message loop handles the close once it runs.
        PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    wnd->OnLineWeightPicked(30);
    td::PumpUntilIdle();
    // The weight is stored although the question was closed without an answer.
    EXPECT_EQ(record->GetLineWeight(1), 30);
    EXPECT_TRUE(asked) << "the drawing shows no lineweights";
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(self));

    m_view->GetDatabase()->setLTSCALE(10.0);
    ClickFrame(wnd->m_hWnd, FindElement(wnd->m_hWnd, L"btnAutoLineScale"));
    td::PumpUntilIdle();
    // The automatic scale is five view units divided by LTSCALE, so with 10 it is 5 / 10, half a
    // view unit.
    EXPECT_NEAR(record->GetLinetypeScale(1), m_hub->GetViewUnit() / 2, 1e-9);
}

// --- the arrowhead window ---

TEST_F(ToolCfgWndTest, ArrowheadWindowPositionRowAndSizeSteps) {
    auto hub = HubWithBaseLength(2.5);
    CDrawArrowheadLineCfgWnd* single = OpenArrow(1, hub);
    ASSERT_NE(single, nullptr);
    const int singleHeight = Height(single);
    // Copied now because opening the second window of the class replaces this one, after which its
    // pointer must not be used.
    const RECT row = single->GetPositionRow()->GetRect();
    EXPECT_EQ(single->GetOnHeadCheck()->CheckValue, kChecked);
    CDrawArrowheadLineCfgWnd* twin = OpenArrow(0, hub);
    ASSERT_NE(twin, nullptr);
    EXPECT_FALSE(twin->GetPositionRow()->IsVisible());
    // Here the row alone makes the difference, without the margins that count for the fill row of
    // the line window.
    EXPECT_EQ(Height(twin), singleHeight - (row.bottom - row.top)) << "exactly the row shorter";

    // A button moves the size by one base length, here 2.5: 10 becomes 7.5 or 12.5. From 3 the
    // step down would give 0.5, but the button stops at 1.
    struct Step {
        float from;
        const wchar_t* button;
        const wchar_t* shown;
    } steps[] = {{3.0f, L"btnDecArrowheadSize", L"1.00"},
                 {10.0f, L"btnDecArrowheadSize", L"7.50"},
                 {10.0f, L"btnAddArrowheadSize", L"12.50"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.from == 3.0f ? "3 " : "10 ") + (s.shown[0] == L'1' ? "+" : "-"));
        hub->SetLineArrowheadSize(s.from);
        // Clicked as its own event: two quick clicks on one button would make a double click.
        twin->OnControlEvent(kButtonClick, FindElement(twin->m_hWnd, s.button), 0);
        td::PumpUntilIdle();
        EXPECT_EQ(twin->GetSizeText()->GetText(), s.shown);
        // Each step is written to the config as well, so the next window starts from it. Both hold
        // the same float, so they are compared exactly.
        EXPECT_EQ(CPVConfigMgr::GetInstance()->linearrowheadsize, hub->GetLineArrowheadSize());
    }
}

TEST_F(ToolCfgWndTest, ArrowheadTypedSizesAutomaticSizeAndEsc) {
    auto hub = HubWithBaseLength(2.5);
    CDrawArrowheadLineCfgWnd* wnd = OpenArrow(1, hub);
    ASSERT_NE(wnd, nullptr);
    CXEdit* edit = wnd->GetSizeEdit();
    ASSERT_NE(edit, nullptr);
    // Sizes are held between 0.01 and 10000000, and empty text counts as too small. The label
    // shows two decimals while the edit uses its own shorter form, hence the two expected texts.
    struct Typed {
        const wchar_t* text;
        const wchar_t* shown;
        const wchar_t* edit;
        float stored;
    } typed[] = {{L"0", L"0.01", L"0.01", 0.01f},
                 {L"20000000", L"10000000.00", L"10000000.0", 10000000.0f},
                 {L"", L"0.01", L"0.01", 0.01f},
                 {L"4.5", L"4.50", L"4.5", 4.5f}};
    for (const Typed& t : typed) {
        SCOPED_TRACE(std::string(t.text, t.text + std::wcslen(t.text)));
        edit->SetText(t.text);
        wnd->CommitArrowheadSize();
        td::PumpUntilIdle();
        EXPECT_EQ(wnd->GetSizeText()->GetText(), t.shown);
        EXPECT_EQ(edit->GetText(), t.edit);
        EXPECT_FLOAT_EQ(hub->GetLineArrowheadSize(), t.stored);
    }
    // Only digits, the point and Backspace get into the edit.
    for (unsigned long long ch : std::vector<unsigned long long>{'a', '-', '7', '.', 8}) {
        // The event carries a pointer to the character and the window refuses one by setting it to
        // 0. A copy is passed so that the original can still be compared afterwards.
        unsigned long long c = ch;
        TXEditChar data{&c, FALSE};
        wnd->OnControlEvent(kEditEventChar, edit, INT_PTR(&data));
        EXPECT_EQ(c == 0, ch == 'a' || ch == '-') << ch;
    }
    // Esc in the edit goes to the view, where it ends the tool.
    unsigned long long esc = 27;
    TXEditChar escData{&esc, FALSE};
    wnd->OnControlEvent(kEditEventChar, edit, INT_PTR(&escData));
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, m_view->GetHwnd(), WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    EXPECT_EQ(msg.wParam, WPARAM(VK_ESCAPE));

    // Automatic size: five base lengths, the size controls greyed, the button latched; and back.
    ClickFrame(wnd->m_hWnd, FindElement(wnd->m_hWnd, L"btnAutoAHSize"));
    td::PumpUntilIdle();
    // 5 x 2.5 = 12.5.
    EXPECT_FLOAT_EQ(hub->GetLineArrowheadSize(), 12.5f);
    EXPECT_EQ(wnd->GetSizeText()->GetText(), L"12.50");
    EXPECT_EQ(wnd->GetAutoSizeButton()->State, kStatePushed);
    EXPECT_FALSE(wnd->GetSmallerButton()->IsEnabled());
    EXPECT_FALSE(wnd->GetLargerButton()->IsEnabled());
    EXPECT_FALSE(wnd->GetSizePanel()->IsEnabled());
    EXPECT_EQ(CPVConfigMgr::GetInstance()->islineahsautosize, 1);
    // The second press is handed over as an event, since another quick click on the same button
    // would count as a double click.
    wnd->OnControlEvent(kButtonClick, wnd->GetAutoSizeButton(), 0);
    td::PumpUntilIdle();
    EXPECT_EQ(wnd->GetAutoSizeButton()->State, kStateNormal);
    EXPECT_TRUE(wnd->GetSmallerButton()->IsEnabled());
    EXPECT_EQ(CPVConfigMgr::GetInstance()->islineahsautosize, 0);

    // The position pair: the checked one stays, the other moves the head.
    m_notices.clear();
    // A check box has already flipped its own value when its event arrives. Clicking the checked
    // one therefore reaches the window as unchecked, and the window has to set it back without
    // saving or announcing anything.
    wnd->GetOnHeadCheck()->CheckValue = kUnchecked;
    wnd->OnControlEvent(400, wnd->GetOnHeadCheck(), 0);
    EXPECT_EQ(wnd->GetOnHeadCheck()->CheckValue, kChecked);
    EXPECT_TRUE(m_notices.empty());
    wnd->GetOnBackCheck()->CheckValue = kChecked;
    wnd->OnControlEvent(400, wnd->GetOnBackCheck(), 0);
    EXPECT_EQ(wnd->GetOnHeadCheck()->CheckValue, kUnchecked);
    EXPECT_EQ(CPVConfigMgr::GetInstance()->isonearrowheadonhead, 0);
    EXPECT_EQ(m_notices, std::vector<int>{kMNPOneArrowheadOnHead});
}

// --- the polyline window ---

TEST_F(ToolCfgWndTest, PolylinePresetsTypedWidthsAndTheToolsOwnSwitch) {
    auto hub = HubWithBaseLength(2.5);
    auto record = std::make_shared<CDEPolylineParamForCfg>(m_view->GetDatabase(), hub);
    CDrawPolylineCfgWnd* wnd =
        CDrawPolylineCfgWnd::Show(m_frame->m_hWnd, m_view, nullptr, nullptr, 40, hub, record);
    td::PumpUntilIdle();
    ASSERT_NE(wnd, nullptr);
    std::vector<int> calls;
    wnd->SetNotifyHandler([&](int code) { calls.push_back(code); });
    EXPECT_EQ(wnd->GetLineCheck()->CheckValue, kChecked);
    EXPECT_EQ(wnd->GetArcCheck()->CheckValue, kUnchecked);

    // A preset is a length in the current view, so its width is the number in the text times the
    // base length: 2.11 x 2.5 = 5.275. Text that isn't a preset counts as 0. The box then shows
    // the resulting width without trailing zeros.
    struct Preset {
        const wchar_t* text;
        double width;
        const wchar_t* shown;
    } presets[] = {{L"当前视图1.00毫米", 2.5, L"2.5"},
                   {L"当前视图0.05毫米", 0.125, L"0.125"},
                   {L"当前视图2.11毫米", 5.275, L"5.275"},
                   {L"别的", 0.0, L"0"}};
    for (const Preset& p : presets) {
        SCOPED_TRACE(std::string(p.shown, p.shown + std::wcslen(p.shown)));
        calls.clear();
        CXComboBox* box = wnd->GetWidthBox(CDrawPolylineCfgWnd::kWidthConstant);
        box->SetText(p.text);
        wnd->OnControlEvent(kComboTextChanged, box, 0);
        EXPECT_NEAR(record->m_constantWidth, p.width, 1e-9);
        EXPECT_EQ(box->GetText(), p.shown);
        // The code names what changed: 1 for the constant width, 2 for the start width and 0 for
        // the segment kind further down.
        EXPECT_EQ(calls, std::vector<int>{1});
    }
    EXPECT_EQ(CDrawPolylineCfgWnd::WidthOfText(L"当前视图1.00毫米", 2.5), 2.5);

    // Typing 3 as start width sets only that one.
    calls.clear();
    // A value unlike both the old and the typed one, so that a start width copied to the end would
    // show.
    record->m_endWidth = 0.7;
    Type(wnd->GetWidthEdit(CDrawPolylineCfgWnd::kWidthStart), L"3");
    EXPECT_EQ(record->m_startWidth, 3.0);
    EXPECT_EQ(record->m_endWidth, 0.7);
    EXPECT_EQ(wnd->GetWidthBox(CDrawPolylineCfgWnd::kWidthStart)->GetText(), L"3");
    EXPECT_EQ(calls, std::vector<int>{2});
    // Left again untouched: nothing.
    calls.clear();
    CQZEditEx* start = wnd->GetWidthEdit(CDrawPolylineCfgWnd::kWidthStart);
    // Entering and leaving without a change must not count as an edit, or merely passing through
    // the field would call the tool.
    start->BeginEdit();
    start->Commit();
    td::PumpUntilIdle();
    EXPECT_TRUE(calls.empty());

    // The checked arc box again calls nothing; the tool switching to arcs checks it without a call back.
    calls.clear();
    // Plays the tool's side: it changes the record itself (0 for arcs, 1 for lines) and then asks
    // the window to follow. A call back here would tell the tool about its own change.
    record->m_segmentKind = 0;
    wnd->UpdateSegmentTypeChecks();
    EXPECT_EQ(wnd->GetArcCheck()->CheckValue, kChecked);
    EXPECT_EQ(wnd->GetLineCheck()->CheckValue, kUnchecked);
    wnd->GetArcCheck()->CheckValue = kUnchecked;
    wnd->OnControlEvent(400, wnd->GetArcCheck(), 0);
    EXPECT_EQ(wnd->GetArcCheck()->CheckValue, kChecked);
    EXPECT_TRUE(calls.empty());
    wnd->GetLineCheck()->CheckValue = kChecked;
    wnd->OnControlEvent(400, wnd->GetLineCheck(), 0);
    EXPECT_EQ(record->m_segmentKind, 1);
    EXPECT_EQ(wnd->GetArcCheck()->CheckValue, kUnchecked);
    EXPECT_EQ(calls, std::vector<int>{0});
}

// --- the colour fill window ---

TEST_F(ToolCfgWndTest, ColourFillBoundaryColourAndOpacity) {
    // Only 1 means closed entities. An unknown stored value such as 7 falls back to the polygon,
    // so exactly one of the pair is checked.
    struct Mode {
        int stored;
        bool closed;
    } modes[] = {{1, true}, {0, false}, {7, false}};
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.stored);
        auto record = std::make_shared<CDEHatchClrParam>();
        record->m_regionMode = m.stored;
        CDrawHatchClrCfgWnd* wnd = CDrawHatchClrCfgWnd::Show(m_frame->m_hWnd, m_view, record, 40);
        td::PumpUntilIdle();
        ASSERT_NE(wnd, nullptr);
        EXPECT_EQ(wnd->GetClosedEntCheck()->CheckValue == kChecked, m.closed);
        EXPECT_EQ(wnd->GetPolygonCheck()->CheckValue == kChecked, !m.closed);
    }

    CPVConfigMgr::GetInstance()->hatchcetype = 0;
    // This type of record also writes its changes to the config, which the checks on the opacity
    // and the region mode below rely on.
    auto record = std::make_shared<CDEHatchClrParamForCfg>();
    CDrawHatchClrCfgWnd* wnd = CDrawHatchClrCfgWnd::Show(m_frame->m_hWnd, m_view, record, 40);
    td::PumpUntilIdle();
    std::vector<int> calls;
    wnd->SetNotifyHandler([&](int code) { calls.push_back(code); });
    wnd->OnFillColorPicked(OdCmColor(OdCmEntityColor::kByBlock));
    // A fill can't be ByBlock here: the pick is stored as ByLayer, and the box has to show the
    // stored value and not the picked one.
    EXPECT_TRUE(record->m_fillColor.isByLayer());
    const std::wstring shown = wnd->GetFillColorBox()->FaceText();
    wnd->GetFillColorBox()->SetColor(OdCmColor(OdCmEntityColor::kByLayer));
    EXPECT_EQ(shown, wnd->GetFillColorBox()->FaceText()) << "the box shows what is stored";
    EXPECT_EQ(calls, std::vector<int>{1});
    calls.clear();
    Type(wnd->GetOpacityEdit(), L"150");
    // 150 is cut to the upper limit of 100 before it is stored, so the record and the config
    // agree.
    EXPECT_EQ(record->m_opacity, 100);
    EXPECT_EQ(CPVConfigMgr::GetInstance()->hatchcntransp, 100);
    calls.clear();
    wnd->GetClosedEntCheck()->CheckValue = kChecked;
    wnd->OnControlEvent(400, wnd->GetClosedEntCheck(), 0);
    EXPECT_EQ(record->m_regionMode, 1);
    EXPECT_EQ(CPVConfigMgr::GetInstance()->hatchcetype, 1);
    EXPECT_EQ(calls, std::vector<int>{0});
    calls.clear();
    wnd->GetClosedEntCheck()->CheckValue = kUnchecked;
    wnd->OnControlEvent(400, wnd->GetClosedEntCheck(), 0);
    EXPECT_TRUE(calls.empty()) << "the checked one again changes nothing";
}

// The colour fill tool started in the view: the window it opens is connected to it, and a region mode
// chosen there (code 0) switches the tool's own way of finding the boundary.
TEST_F(ToolCfgWndTest, ColourFillWindowsModeReachesTheRunningTool) {
    InstallToolCfgWindowHost();
    auto* editor = dynamic_cast<CCadEditor*>(m_view->GetEditor().get());
    ASSERT_NE(editor, nullptr);
    // Starting the tool also opens its window through the installed host; the test itself never
    // calls Show.
    m_view->ToolCommand(158);
    td::PumpUntilIdle();
    auto* tool = dynamic_cast<CDHatchClrDraw*>(editor->GetActiveDragger());
    ASSERT_NE(tool, nullptr);
    CDrawHatchClrCfgWnd* wnd = CDrawHatchClrCfgWnd::Current();
    ASSERT_NE(wnd, nullptr);
    // The polygon helper comes from the region mode 0 that SetUp put in the config. The helper is
    // fetched anew after each switch, because a mode change replaces the object.
    EXPECT_NE(dynamic_cast<CDHatchCPolygonIncArcHelper*>(tool->GetHelper()), nullptr);
    wnd->GetClosedEntCheck()->CheckValue = kChecked;
    wnd->OnControlEvent(400, wnd->GetClosedEntCheck(), 0);
    EXPECT_EQ(tool->GetSettings()->m_regionMode, 1);
    EXPECT_NE(dynamic_cast<CDHatchCClosedEntHelper*>(tool->GetHelper()), nullptr);
    wnd->GetPolygonCheck()->CheckValue = kChecked;
    wnd->OnControlEvent(400, wnd->GetPolygonCheck(), 0);
    EXPECT_NE(dynamic_cast<CDHatchCPolygonIncArcHelper*>(tool->GetHelper()), nullptr);
    // The tool pointer must not be used after this, as the tool has ended.
    editor->CancelTool();
    td::PumpUntilIdle();
    EXPECT_EQ(CDrawHatchClrCfgWnd::Current(), nullptr) << "the tool's end closes its window";
    SetCadViewWindowHost(nullptr);
}

// --- the single line window ---

TEST_F(ToolCfgWndTest, SingleLineModesScalesAndAutomaticScale) {
    CPVConfigMgr::GetInstance()->islinecontinuousdraw = 1;
    auto record = DrawingRecord();
    CDrawSingleLineCfgWnd* wnd = OpenSingle(record);
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(wnd->GetMulLineButton()->State, kStatePushed);
    EXPECT_EQ(wnd->GetOneLineButton()->State, kStateNormal);
    m_notices.clear();
    ClickFrame(wnd->m_hWnd, wnd->GetOneLineButton());
    td::PumpUntilIdle();
    EXPECT_EQ(wnd->GetOneLineButton()->State, kStatePushed);
    EXPECT_EQ(wnd->GetMulLineButton()->State, kStateNormal);
    EXPECT_EQ(CPVConfigMgr::GetInstance()->islinecontinuousdraw, 0);
    EXPECT_EQ(m_notices, std::vector<int>{kMNPLineContinuousDraw});
    m_notices.clear();
    CPVConfigMgr::GetInstance()->islinecontinuousdraw = 5;  // would show a save
    // Handed over as an event so that it can't join the earlier click into a double click. The
    // planted 5 is a value no button writes, so any save would overwrite it.
    wnd->OnControlEvent(kButtonClick, wnd->GetOneLineButton(), 0);
    td::PumpUntilIdle();
    EXPECT_EQ(CPVConfigMgr::GetInstance()->islinecontinuousdraw, 5) << "the latched button saves nothing";
    EXPECT_TRUE(m_notices.empty());
    // Id 26 from elsewhere leaves the buttons.
    m_hub->SetLineContinuousDraw(nullptr, 1);
    EXPECT_EQ(wnd->GetOneLineButton()->State, kStatePushed);

    // The scale has the same limits as the arrowhead size, 0.01 to 10000000, with empty text
    // counted as too small.
    struct Typed {
        const wchar_t* text;
        double stored;
    } typed[] = {{L"0.001", 0.01}, {L"20000000", 10000000.0}, {L"", 0.01}, {L"2.5", 2.5}};
    for (const Typed& t : typed) {
        SCOPED_TRACE(std::string(t.text, t.text + std::wcslen(t.text)));
        Type(wnd->GetScaleEdit(), t.text);
        EXPECT_DOUBLE_EQ(record->GetLinetypeScale(1), t.stored);
    }

    // Automatic scale: the value the field shows is the one stored; LTSCALE 0 counts as 1.
    struct Auto {
        double baseLength;
        double ltscale;
        double scale;
    } autos[] = {{2.0, 1.0, 10.0}, {0.0001, 1.0, 0.01}, {2.0, 0.0, 10.0}};
    for (const Auto& a : autos) {
        SCOPED_TRACE(a.baseLength);
        auto hub = HubWithBaseLength(a.baseLength);
        auto rec = DrawingRecord(hub);
        CDrawSingleLineCfgWnd* w = OpenSingle(rec, hub);
        // Set after the window has opened, so the button has to read LTSCALE at the click and not
        // remember an earlier value.
        m_view->GetDatabase()->setLTSCALE(a.ltscale);
        ClickFrame(w->m_hWnd, FindElement(w->m_hWnd, L"btnAutoLineScale"));
        td::PumpUntilIdle();
        const double stored = rec->GetLinetypeScale(1);
        EXPECT_NEAR(stored, a.scale, 1e-6);
        // Dividing by the LTSCALE of 0 as it stands would give infinity.
        EXPECT_TRUE(std::isfinite(stored) && stored > 0);
        ASSERT_TRUE(w->GetScaleEdit()->RealValue);
        EXPECT_NEAR(*w->GetScaleEdit()->RealValue, stored, 1e-9);
    }
    m_view->GetDatabase()->setLTSCALE(1.0);
    // Negative and not-a-number values count as 1 too, so each gives 5 x 2 / 1 = 10.
    EXPECT_DOUBLE_EQ(AutoLineScale(2.0, -3.0), 10.0);
    EXPECT_DOUBLE_EQ(AutoLineScale(2.0, std::nan("")), 10.0);
}

// --- the look ---

TEST_F(ToolCfgWndTest, LooksAsDesignedAt100And150Percent) {
    for (int percent : {100, 150}) {
        SetScale(percent);
        auto db = m_view->GetDatabase();
        // Each entry opens its window only when called, so all are made at the scale just set.
        struct Shot {
            const char* name;
            std::function<CXWindow*()> open;
        } shots[] = {
            {"drawlinenormalcfg",
             [&] { return OpenLine(std::make_shared<CDEDimLineParamForCfg>(db, m_hub, 1), L"矩形标注", 1); }},
            {"drawsinglelinecfg", [&] { return OpenSingle(DrawingRecord()); }},
            {"drawarrowheadlinecfg", [&] { return OpenArrow(1, m_hub); }},
            {"drawpolylinecfg",
             [&] {
                 CXWindow* w = CDrawPolylineCfgWnd::Show(m_frame->m_hWnd, m_view, nullptr, nullptr, 40, m_hub,
                                                         std::make_shared<CDEPolylineParamForCfg>(db, m_hub));
                 td::PumpUntilIdle();
                 return w;
             }},
            {"drawhatchclrcfg",
             [&] {
                 CXWindow* w = CDrawHatchClrCfgWnd::Show(m_frame->m_hWnd, m_view,
                                                         std::make_shared<CDEHatchClrParam>(), 40);
                 td::PumpUntilIdle();
                 return w;
             }},
        };
        for (const Shot& s : shots) {
            SCOPED_TRACE(s.name);
            CXWindow* wnd = s.open();
            ASSERT_NE(wnd, nullptr);
            // The scale is part of the name, so each size has a picture of its own, such as
            // drawpolylinecfg-150.
            const std::string name = std::string(s.name) + "-" + std::to_string(percent);
            np::ui::testing::ExpectWindowGoldenPicture(
                wnd->m_hWnd,
                std::filesystem::path(NP_SOURCE_DIR) / "viewer" / "tests" / "golden" / (name + ".png"), name);
        }
        // The five classes may be open side by side, so all are closed before the scale changes
        // and the next round makes new ones.
        CloseAll();
    }
    SetScale(100);
}

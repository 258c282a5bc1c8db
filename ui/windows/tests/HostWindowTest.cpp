// The host window driven by injected input on the headless display: event order of a click, the
// drag threshold, right clicks, hover, disabled and transparent elements, bubbling, handlers that
// tear things down, layout flushes, hit-test codes and the window's pixels.
#include <algorithm>
#include <functional>

#include "platform/win/Compose.h"
#include "ui/draw/SDImage.h"
#include "ui/tests/UiTestSupport.h"

namespace np::ui::testing {
namespace {

namespace td = np::win::test;

std::vector<std::string> Of(const std::string& prefix) {
    std::vector<std::string> out;
    for (auto& line : Journal()) {
        if (line.rfind(prefix, 0) == 0) {
            out.push_back(line);
        }
    }
    return out;
}

class HostWindowTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = new CXWindow();
        PropertyMap props;
        props["Border"].Text = L"0,0,0,0";
        window->SetProperties(&props);
        root = new CRecordingFrame(L"root");
        a = new CRecordingFrame(L"a");
        b = new CRecordingFrame(L"b");
        Place(a.p, RECT{10, 10, 110, 60}, RGB(255, 0, 0));
        Place(b.p, RECT{150, 10, 250, 60}, RGB(0, 0, 255));
        root->SetBackground(MakeBrush(RGB(255, 255, 255)).p);
        root->AddChild(a.p);
        root->AddChild(b.p);
        window->SetRootFrame(root.p);
        RECT r{100, 100, 400, 300};
        ASSERT_NE(window->Create(nullptr, &r, L"host", WS_POPUP | WS_VISIBLE), nullptr);
        td::PumpUntilIdle();
        Journal().clear();
    }
    void TearDown() override {
        a = nullptr;
        b = nullptr;
        root = nullptr;
        window = nullptr;
        UiTest::TearDown();
    }
    static void Place(CXFrame* f, RECT r, COLORREF color) {
        f->SetRect(r, false);
        f->SetMargin(RECT{r.left, r.top, 0, 0}, false);
        f->SetDockType(kDockAbsolute);
        f->SetBackground(MakeBrush(color).p);
    }
    // Client coordinates of the host to screen.
    POINT At(int x, int y) { return ScreenPoint(window->m_hWnd, x, y); }
    void MoveTo(int x, int y) {
        POINT p = At(x, y);
        td::MoveMouse(p.x, p.y);
        td::PumpUntilIdle();
    }
    void Press() {
        td::Press(td::Button::Left);
        td::PumpUntilIdle();
    }
    void Release() {
        td::Release(td::Button::Left);
        td::PumpUntilIdle();
    }

    XPtr<CXWindow> window;
    XPtr<CRecordingFrame> root, a, b;
};

TEST_F(HostWindowTest, PressAndReleaseFireInOrderAndTakeTheFocus) {
    MoveTo(20, 20);
    EXPECT_EQ(Of("a:"), (std::vector<std::string>{"a:enter", "a:606"})) << "one enter";
    EXPECT_EQ(Of("root:"), (std::vector<std::string>{"root:enter<a"})) << "enter bubbles";
    Journal().clear();
    Press();
    EXPECT_EQ(window->GetPressedElement(), a.p);
    EXPECT_EQ(GetCapture(), window->m_hWnd);
    Release();
    // Releasing the capture tells the pressed element first; then the release and the click.
    EXPECT_EQ(Of("a:"), (std::vector<std::string>{"a:down", "a:604", "a:capturechanged", "a:up", "a:605",
                                                  "a:click", "a:601"}));
    EXPECT_EQ(Of("root:"), (std::vector<std::string>{"root:click<a"})) << "only the click bubbles";
    EXPECT_TRUE(a->IsFocused());
    EXPECT_EQ(window->GetPressedElement(), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);

    // A click elsewhere moves the focus without telling a.
    Journal().clear();
    MoveTo(160, 20);
    Press();
    Release();
    EXPECT_TRUE(b->IsFocused());
    EXPECT_FALSE(a->IsFocused());
    EXPECT_EQ(Of("a:"), (std::vector<std::string>{"a:leave", "a:607"}));
}

TEST_F(HostWindowTest, DragStartsBeyondThreePixelsAndThenNoClick) {
    a->SetEnableDrag(true);
    MoveTo(20, 20);
    Press();
    MoveTo(23, 23);
    Release();
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "a:click"), 1) << "3 pixels: still a click";
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "a:dragbegin"), 0);

    Journal().clear();
    td::AdvanceClock(2000);  // not a double click
    MoveTo(20, 20);
    Press();
    MoveTo(24, 20);
    EXPECT_TRUE(window->IsDragging());
    MoveTo(30, 20);
    Release();
    EXPECT_EQ(Of("a:"), (std::vector<std::string>{"a:down", "a:604", "a:dragbegin", "a:dragmove",
                                                  "a:capturechanged", "a:dragend"}));
    EXPECT_TRUE(Of("root:").empty()) << "drag messages do not bubble";
    EXPECT_FALSE(window->IsDragging());

    // Without EnableDrag the same move is no drag.
    Journal().clear();
    td::AdvanceClock(2000);
    b->SetEnableDrag(false);
    MoveTo(160, 20);
    Press();
    MoveTo(170, 20);
    Release();
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "b:click"), 1);
}

TEST_F(HostWindowTest, ReleaseAwayFromThePressedElementIsNoClick) {
    MoveTo(20, 20);
    Press();
    MoveTo(160, 20);
    Release();
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "a:up"), 1)
        << "the pressed element gets the release";
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "a:click"), 0);
    EXPECT_TRUE(Of("b:").empty()) << "no hover changes while pressed";
}

TEST_F(HostWindowTest, DoubleClickClearsThePressedElement) {
    MoveTo(20, 20);
    Press();
    Release();
    Press();
    Release();
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "a:click"), 1)
        << "one click and one double click";
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "a:602"), 1);
    EXPECT_EQ(window->GetPressedElement(), nullptr);
}

TEST_F(HostWindowTest, RightClickNeedsTheSameElement) {
    MoveTo(20, 20);
    td::Press(td::Button::Right);
    td::PumpUntilIdle();
    MoveTo(160, 20);
    td::Release(td::Button::Right);
    td::PumpUntilIdle();
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "b:rup"), 1)
        << "release goes to the element under the cursor";
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "a:rclick"), 0);
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "b:rclick"), 0);
    Journal().clear();
    POINT p = At(160, 20);
    td::Click(p.x, p.y, td::Button::Right);
    td::PumpUntilIdle();
    EXPECT_EQ(Of("b:"), (std::vector<std::string>{"b:rdown", "b:rup", "b:rclick", "b:603"}));
}

TEST_F(HostWindowTest, DisabledElementsGetOnlyTheWheelAndTransparentOnesArePassedOver) {
    a->SetEnable(false);
    MoveTo(20, 20);
    Press();
    Release();
    td::Wheel(120);
    td::PumpUntilIdle();
    EXPECT_EQ(Of("a:"), (std::vector<std::string>{"a:wheel"}));
    EXPECT_EQ(Of("root:"), (std::vector<std::string>{"root:wheel<a"})) << "the wheel bubbles";

    Journal().clear();
    XPtr<CRecordingFrame> cover(new CRecordingFrame(L"cover"));
    Place(cover.p, RECT{140, 0, 260, 80}, RGB(0, 0, 0));
    cover->SetHitTestTransparent();
    root->AddChild(cover.p);
    td::PumpUntilIdle();
    MoveTo(160, 20);
    Press();
    Release();
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "b:click"), 1);
    EXPECT_TRUE(Of("cover:").empty());
}

TEST_F(HostWindowTest, HandlersMayDestroyTheHostOrReleaseTheElement) {
    struct Killer {
        XPtr<CXWindow>* window;
        XPtr<CRecordingFrame>* element;
        CXFrame* root;
        UINT OnClick(int, CXElement*, INT_PTR) {
            // Remove the element (its last reference goes), then destroy and release the host.
            root->RemoveChild(element->p);
            *element = nullptr;
            ::DestroyWindow((*window)->m_hWnd);
            *window = nullptr;
            return 0;
        }
    } killer{&window, &a, root.p};
    TXEventObserverObj<Killer> observer(&killer, &Killer::OnClick);
    a->AddEventObserver(kFrameEventClick, &observer);
    MoveTo(20, 20);
    Press();
    Release();
    EXPECT_EQ(window.p, nullptr);
    EXPECT_EQ(a.p, nullptr);
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "a:601"), 1);
}

TEST_F(HostWindowTest, ReleasingTheElementOnPressIsSafe) {
    struct Dropper {
        XPtr<CRecordingFrame>* element;
        CXFrame* root;
        UINT OnDown(int, CXElement*, INT_PTR) {
            root->RemoveChild(element->p);
            *element = nullptr;
            return 0;
        }
    } dropper{&b, root.p};
    TXEventObserverObj<Dropper> observer(&dropper, &Dropper::OnDown);
    b->AddEventObserver(kFrameEventLButtonDown, &observer);
    MoveTo(160, 20);
    Press();
    MoveTo(165, 20);
    Release();
    EXPECT_EQ(b.p, nullptr);
    EXPECT_EQ(window->GetPressedElement(), nullptr);
}

TEST_F(HostWindowTest, LayoutRequestsAreCoalescedAndSensitiveParentsLayOutAgain) {
    // A frame that counts its layout passes.
    struct CCounting : public CXFrame {
        HRESULT Relayout() override {
            ++passes;
            return CXFrame::Relayout();
        }
        int passes = 0;
    };
    XPtr<CCounting> child(new CCounting());
    XPtr<CCounting> sensitive(new CCounting());
    sensitive->SetSensitiveChildSize(true);
    root->AddChild(sensitive.p);
    sensitive->AddChild(child.p);
    td::PumpUntilIdle();
    sensitive->passes = child->passes = 0;
    child->RequestLayout();
    child->RequestLayout();
    window->RequestLayout(child.p);  // a duplicate straight to the host
    td::PumpUntilIdle();
    EXPECT_EQ(sensitive->passes, 1) << "the sensitive parent lays out instead";
    EXPECT_EQ(child->passes, 1);
    EXPECT_FALSE(child->IsLayoutPending());
    EXPECT_EQ(window->FlushPendingLayouts(), S_OK);
}

TEST_F(HostWindowTest, HitTestCodesOfBorderZonesAndCaptionElements) {
    PropertyMap props;
    props["Border"].Text = L"8,8,8,8";
    window->SetProperties(&props);
    a->SetProperties(&props);  // no effect on the window
    PropertyMap caption;
    caption["NCHittest"].Text = L"2";
    b->SetProperties(&caption);
    struct Case {
        int x, y;
        LRESULT code;
    };
    const Case cases[] = {{299, 199, HTBOTTOMRIGHT}, {0, 199, HTBOTTOMLEFT}, {299, 0, HTTOPRIGHT},
                          {0, 0, HTTOPLEFT},         {150, 199, HTBOTTOM},   {299, 100, HTRIGHT},
                          {150, 0, HTTOP},           {0, 100, HTLEFT},       {160, 20, HTCAPTION},
                          {20, 20, HTCLIENT}};
    for (const Case& c : cases) {
        POINT p = At(c.x, c.y);
        SetCursorPos(p.x, p.y);
        EXPECT_EQ(SendMessageW(window->m_hWnd, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)), c.code)
            << c.x << "," << c.y;
    }
}

TEST_F(HostWindowTest, PaintsTheTreeAndAnswersItsIdentity) {
    td::Image img = td::CaptureWindow(window->m_hWnd);
    ASSERT_EQ(img.width, 300);
    EXPECT_EQ(img.At(20, 20) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(img.At(160, 20) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(img.At(130, 100) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(root->GetRect().right, 300) << "the root fills the client area";
    void* out = nullptr;
    EXPECT_EQ(window->QueryInterface(IID_CXWindow, &out), S_OK);
    window->Release();
    EXPECT_EQ(window->QueryInterface(IID_CXFrame, &out), E_FAIL);
    wchar_t cls[32] = {};
    GetClassNameW(window->m_hWnd, cls, 32);
    EXPECT_EQ(std::wstring(cls), L"SDWnd");
    window->SetAlpha(128);
    EXPECT_TRUE(GetWindowLongPtrW(window->m_hWnd, GWL_EXSTYLE) & WS_EX_LAYERED);
    window->SetAlpha(255);
    EXPECT_FALSE(GetWindowLongPtrW(window->m_hWnd, GWL_EXSTYLE) & WS_EX_LAYERED);
}

// A change of one frame repaints only its part of the window, drawn at client coordinates into a
// buffer of that part: it must land where the frame is, to the pixel, and the rest stay as it was.
TEST_F(HostWindowTest, APartRepaintedLandsInPlace) {
    b->SetBackground(MakeBrush(RGB(0, 255, 0)).p);
    td::PumpUntilIdle();
    td::Image img = td::CaptureWindow(window->m_hWnd);
    struct Case {
        int x, y;
        std::uint32_t rgb;
    };
    for (const Case& c : {Case{150, 10, 0x00FF00u}, Case{249, 59, 0x00FF00u}, Case{149, 10, 0xFFFFFFu},
                          Case{250, 59, 0xFFFFFFu}, Case{150, 60, 0xFFFFFFu}, Case{20, 20, 0xFF0000u},
                          Case{109, 59, 0xFF0000u}}) {
        EXPECT_EQ(img.At(c.x, c.y) & 0xFFFFFF, c.rgb) << c.x << "," << c.y;
    }
}

TEST_F(HostWindowTest, KeysReachEveryVisibleFrame) {
    b->SetVisible(false);
    SetFocus(window->m_hWnd);
    td::Key('A');
    td::PumpUntilIdle();
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "a:keydown"), 1);
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "b:keydown"), 0);
}

}  // namespace
}  // namespace np::ui::testing

namespace np::ui::testing {
namespace {

using HostWindowExtrasTest = UiTest;

TEST_F(HostWindowExtrasTest, PostedElementMessagesReachTheirTargetAndAreDeleted) {
    XPtr<CXWindow> window(new CXWindow());
    XPtr<CRecordingFrame> root(new CRecordingFrame(L"root"));
    window->SetRootFrame(root.p);
    RECT r{0, 0, 100, 100};
    ASSERT_NE(window->Create(nullptr, &r, L"w", WS_POPUP | WS_VISIBLE), nullptr);
    static int deleted = 0;
    struct Record : PostedElementMessage {
        ~Record() override { ++deleted; }
    };
    auto* record = new Record();
    record->message = XM_CLICK;
    record->target = root.p;
    record->deleteAfter = 1;
    PostMessageW(window->m_hWnd, XM_ELEMENTMESSAGE, reinterpret_cast<WPARAM>(record), 0);
    auto* orphan = new Record();
    orphan->deleteAfter = 1;
    PostMessageW(window->m_hWnd, XM_ELEMENTMESSAGE, reinterpret_cast<WPARAM>(orphan), 0);
    PostMessageW(window->m_hWnd, XM_ELEMENTMESSAGE, 0, 0);
    np::win::test::PumpUntilIdle();
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "root:601"), 1);
    EXPECT_EQ(deleted, 2) << "records are deleted also without a target";
}

// The host's shadow: the one window it owns.
HWND ShadowOf(HWND host) {
    HWND shadow = nullptr;
    std::pair<HWND, HWND*> context(host, &shadow);
    EnumWindows(
        [](HWND h, LPARAM lp) {
            auto* ctx = reinterpret_cast<std::pair<HWND, HWND*>*>(lp);
            if (h != ctx->first && GetWindow(h, GW_OWNER) == ctx->first) {
                *ctx->second = h;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&context));
    return shadow;
}

TEST_F(HostWindowExtrasTest, TheShadowWindowFollowsTheHostAtTheScale) {
    GetDpiScale()->enabled = true;
    GetDpiScale()->percent = 150;
    XPtr<CXWindow> window(new CXWindow());
    window->ShadowEnabled = TRUE;
    window->RoundRegionEnabled = FALSE;
    RECT r{100, 100, 400, 300};
    ASSERT_NE(window->Create(nullptr, &r, L"w", WS_POPUP), nullptr);
    HWND shadow = ShadowOf(window->m_hWnd);
    ASSERT_NE(shadow, nullptr);
    EXPECT_TRUE(GetWindowLongPtrW(shadow, GWL_EXSTYLE) & WS_EX_TRANSPARENT);
    ShowWindow(window->m_hWnd, SW_SHOW);
    np::win::test::PumpUntilIdle();
    RECT s{};
    GetWindowRect(shadow, &s);
    EXPECT_EQ(s.left, 92);
    EXPECT_EQ(s.top, 95);
    EXPECT_EQ(s.right, 408);
    EXPECT_EQ(s.bottom, 311);
    EXPECT_TRUE(IsWindowVisible(shadow));
    ShowWindow(window->m_hWnd, SW_HIDE);
    np::win::test::PumpUntilIdle();
    EXPECT_FALSE(IsWindowVisible(shadow));
}

// What the screen shows at a point: the composition of every visible window, as the user sees it.
std::uint32_t ScreenPixel(int x, int y) {
    cairo_surface_t* screen = np::win::ComposeScreen();
    cairo_surface_flush(screen);
    const auto* row = cairo_image_surface_get_data(screen) + y * cairo_image_surface_get_stride(screen);
    const std::uint32_t px = reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFF;
    cairo_surface_destroy(screen);
    return px;
}

// An opaque black picture with its alpha, as a skin's shadow picture is loaded.
XPtr<CSDImage> OpaqueBlackPicture() {
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateArgbBitmap(screen, 16, 16);
    ReleaseDC(nullptr, screen);
    DIBSECTION dib{};
    GetObjectW(bitmap, sizeof(dib), &dib);
    std::fill_n(static_cast<std::uint32_t*>(dib.dsBm.bmBits), 16 * 16, 0xFF000000u);
    XPtr<CSDImage> image(new CSDImage());
    image->SetBitmap(bitmap);
    image->SetDrawType(kDrawStretch);
    return image;
}

TEST_F(HostWindowExtrasTest, TheShadowSurroundsTheHostAndNeverVeilsIt) {
    // An opaque shadow picture: any of it over the host would show.
    XPtr<CXWindow> window(new CXWindow());
    window->ShadowEnabled = TRUE;
    window->ShadowImage = OpaqueBlackPicture().p;
    window->RoundRegionEnabled = FALSE;
    PropertyMap props;
    props["Border"].Text = L"0,0,0,0";
    window->SetProperties(&props);
    XPtr<CXFrame> root(new CXDockPanel());
    root->SetBackground(MakeBrush(RGB(255, 255, 255)).p);
    window->SetRootFrame(root.p);
    RECT r{100, 100, 400, 300};
    ASSERT_NE(window->Create(nullptr, &r, L"w", WS_POPUP), nullptr);
    HWND other = CreateWindowExW(0, L"Static", L"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                                 nullptr, nullptr);
    ShowWindow(window->m_hWnd, SW_SHOW);
    np::win::test::PumpUntilIdle();
    struct Step {
        const char* what;
        std::function<void()> act;
        RECT host;
    };
    const Step steps[] = {
        {"shown", [] {}, r},
        {"moved and sized",
         [&] { SetWindowPos(window->m_hWnd, nullptr, 150, 120, 200, 150, SWP_NOZORDER | SWP_NOACTIVATE); },
         RECT{150, 120, 350, 270}},
        {"another window active", [&] { SetActiveWindow(other); }, RECT{150, 120, 350, 270}},
        {"raised and activated",
         [&] {
             SetWindowPos(window->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
             SetActiveWindow(window->m_hWnd);
         },
         RECT{150, 120, 350, 270}},
    };
    for (const auto& step : steps) {
        step.act();
        np::win::test::PumpUntilIdle();
        const RECT& h = step.host;
        const int midX = (h.left + h.right) / 2;
        const int midY = (h.top + h.bottom) / 2;
        for (POINT p : {POINT{h.left + 1, h.top + 1}, POINT{midX, midY}, POINT{h.right - 2, h.bottom - 2}}) {
            EXPECT_EQ(ScreenPixel(p.x, p.y), 0xFFFFFFu)
                << step.what << ": the host's own pixel at " << p.x << "," << p.y;
            EXPECT_EQ(WindowFromPoint(p), window->m_hWnd) << step.what << ": a click there is the host's";
        }
        EXPECT_EQ(ScreenPixel(h.left - 2, midY), 0x000000u) << step.what << ": the shadow left of the host";
        EXPECT_EQ(ScreenPixel(midX, h.bottom + 3), 0x000000u) << step.what << ": the shadow below the host";
        EXPECT_NE(WindowFromPoint(POINT{h.left - 2, midY}), window->m_hWnd) << step.what;
    }
    DestroyWindow(other);
}

}  // namespace
}  // namespace np::ui::testing

namespace np::ui::testing {
namespace {

using HostWindowSizingTest = UiTest;

TEST_F(HostWindowSizingTest, MaximizingKeepsToTheWorkAreaAndMinimizingLeavesTheTreeAlone) {
    np::win::test::SetMonitors({{RECT{0, 0, 1920, 1080}, RECT{60, 0, 1920, 1080}}});
    XPtr<CXWindow> window(new CXWindow());
    RECT r{200, 200, 600, 500};
    ASSERT_NE(window->Create(nullptr, &r, L"w", WS_POPUP | WS_VISIBLE | WS_MAXIMIZEBOX), nullptr);
    np::win::test::PumpUntilIdle();
    EXPECT_EQ(window->GetRootFrame()->GetRect().right, 400);
    ShowWindow(window->m_hWnd, SW_MINIMIZE);
    np::win::test::PumpUntilIdle();
    EXPECT_EQ(window->GetRootFrame()->GetRect().right, 400) << "a minimized window keeps its tree's size";
    ShowWindow(window->m_hWnd, SW_MAXIMIZE);
    np::win::test::PumpUntilIdle();
    RECT w{};
    GetWindowRect(window->m_hWnd, &w);
    EXPECT_EQ(w.left, 60) << "at the work area's left edge";
    EXPECT_EQ(w.right - w.left, 1860) << "no wider than the work area";
    EXPECT_EQ(window->GetRootFrame()->GetRect().right, 1860);
}

}  // namespace
}  // namespace np::ui::testing

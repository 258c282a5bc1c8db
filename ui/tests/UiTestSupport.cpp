#include "ui/tests/UiTestSupport.h"

#include <filesystem>
#include <stdlib.h>

#include "platform/win/Display.h"
#include "ui/core/DpiScale.h"

namespace np::ui::testing {

std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

namespace {

std::string Narrow(const std::wstring& w) {
    return std::string(w.begin(), w.end());
}

const char* MessageName(UINT msg) {
    switch (msg) {
        case WM_LBUTTONDOWN:
            return "down";
        case WM_LBUTTONUP:
            return "up";
        case WM_LBUTTONDBLCLK:
            return "dblclk";
        case WM_RBUTTONDOWN:
            return "rdown";
        case WM_RBUTTONUP:
            return "rup";
        case WM_MOUSEWHEEL:
            return "wheel";
        case WM_CAPTURECHANGED:
            return "capturechanged";
        case WM_KEYDOWN:
            return "keydown";
        case XM_CLICK:
            return "click";
        case XM_MOUSEENTER:
            return "enter";
        case XM_MOUSELEAVE:
            return "leave";
        case XM_DRAGBEGIN:
            return "dragbegin";
        case XM_DRAGMOVE:
            return "dragmove";
        case XM_DRAGEND:
            return "dragend";
        case XM_RCLICK:
            return "rclick";
        default:
            return nullptr;
    }
}

}  // namespace

CRecordingFrame::CRecordingFrame(const std::wstring& name) : observer(this, &CRecordingFrame::OnFrameEvent) {
    m_name = name;
    for (int id = 600; id <= 608; ++id) {
        AddEventObserver(id, &observer);
    }
}

CRecordingFrame::~CRecordingFrame() {
    for (int id = 600; id <= 608; ++id) {
        RemoveEventObserver(id, &observer);
    }
}

LRESULT CRecordingFrame::HandleMessage(CXFrame* target, UINT msg, WPARAM wParam, LPARAM lParam,
                                       BOOL* handled) {
    if (const char* what = MessageName(msg)) {
        std::string line = Narrow(m_name) + ":" + what;
        if (target != this && target) {
            line += "<" + Narrow(target->GetName());
        }
        Journal().push_back(line);
    }
    LRESULT r = CXDockPanel::HandleMessage(target, msg, wParam, lParam, handled);
    if (handleEverything && handled) {
        *handled = TRUE;
    }
    return r;
}

UINT CRecordingFrame::OnFrameEvent(int id, CXElement* sender, INT_PTR) {
    Journal().push_back(Narrow(sender->GetName()) + ":" + std::to_string(id));
    return 0;
}

XPtr<CXBrush> MakeBrush(COLORREF color) {
    XPtr<CXBrush> brush(new CXBrush());
    brush->SetColor(color);
    return brush;
}

XPtr<CXFrame> MakeFrame(RECT rect, COLORREF color, EDockType dockType) {
    XPtr<CXFrame> frame(new CXDockPanel());
    frame->SetRect(rect, false);
    frame->SetMargin(RECT{rect.left, rect.top, 0, 0}, false);
    frame->SetDockType(dockType);
    frame->SetBackground(MakeBrush(color).p);
    return frame;
}

POINT ScreenPoint(HWND hwnd, int x, int y) {
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    return p;
}

void UiTest::SetUp() {
    std::string pattern = (std::filesystem::temp_directory_path() / "np-ui-test-XXXXXX").string();
    m_runtime = ::mkdtemp(pattern.data());
    ::setenv("NP_RUNTIME_DIR", m_runtime.c_str(), 1);
    ASSERT_TRUE(np::win::SelectBackend(np::win::BackendKind::Headless));
    np::win::test::UseTestClock(true);
    np::win::test::SetMonitors({{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}}});
    np::win::test::SetSystemDpi(96);
    *GetDpiScale() = TDpiScale{};
    Journal().clear();
}

void UiTest::TearDown() {
    std::vector<HWND> all;
    EnumWindows(
        [](HWND h, LPARAM lp) {
            reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&all));
    for (HWND h : all) {
        DestroyWindow(h);
    }
    ReleaseCapture();
    np::win::test::PumpUntilIdle();
    *GetDpiScale() = TDpiScale{};
    Journal().clear();
    std::error_code ec;
    std::filesystem::remove_all(m_runtime, ec);
}

XPtr<CXBrush> MakeSizedBrush(COLORREF color, int cx, int cy) {
    XPtr<CXBrush> brush = MakeBrush(color);
    brush->SetSize(SIZE{cx, cy});
    return brush;
}

std::string RectText(RECT r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

void PumpThroughLoop(CMessageLoop& loop) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        loop.ProcessMessage(&m);
    }
}

}  // namespace np::ui::testing

// A window built in code from frames and brushes, for the X11 display: a title bar, a content panel
// and one button that changes colour and reports each click on standard output. With --popup a click
// opens a popup over the content instead, which a press outside closes again.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/win/Display.h"
#include "ui/core/XBrush.h"
#include "ui/core/XDockPanel.h"
#include "ui/windows/LayeredWindow.h"
#include "ui/windows/UiModule.h"
#include "ui/windows/XWindow.h"

namespace {

constexpr COLORREF kPanel = RGB(0xF5, 0xF6, 0xF8);
constexpr COLORREF kWindow = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kAccent = RGB(0x16, 0x77, 0xFF);
constexpr COLORREF kAccentPressed = RGB(0x09, 0x58, 0xD9);
constexpr COLORREF kPopup = RGB(0x22, 0xAA, 0x55);

XPtr<CXBrush> Brush(COLORREF color);

// Reports its closing, so a driver can tell the outside press took effect.
class CDemoPopup : public CXFloatWnd {
public:
    void GetPopupSize(SIZE* size) override { *size = SIZE{160, 80}; }
    void OnPopup() override {
        std::printf("popup shown\n");
        std::fflush(stdout);
    }
    void OnBeforeClose() override {
        std::printf("popup closed\n");
        std::fflush(stdout);
    }
};

XPtr<CXBrush> Brush(COLORREF color) {
    XPtr<CXBrush> b(new CXBrush());
    b->SetColor(color);
    return b;
}

struct Demo {
    XPtr<CXBrush> buttonBrush = Brush(kAccent);
    CXFrame* button = nullptr;
    int clicks = 0;
    int quitAfter = 0;
    bool popupMode = false;
    HWND owner = nullptr;
    CDemoPopup popup;

    UINT OnClick(int, CXElement*, INT_PTR) {
        if (popupMode) {
            if (!popup.m_hWnd) {
                popup.Create(owner, nullptr, nullptr, WS_POPUP, WS_EX_NOACTIVATE);
                XPtr<CXFrame> root(new CXFrame());
                root->SetBackground(Brush(kPopup).p);
                popup.SetRootFrame(root.p);
            }
            RECT at{40, 70, 200, 150};
            popup.PopupAtPoint(owner, &at, false);
            return 0;
        }
        ++clicks;
        buttonBrush->SetColor(clicks % 2 ? kAccentPressed : kAccent);
        button->Invalidate();
        std::printf("clicked %d\n", clicks);
        std::fflush(stdout);
        if (quitAfter && clicks >= quitAfter) {
            PostQuitMessage(0);
        }
        return 0;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (!np::win::SelectBackend(np::win::BackendKind::X11)) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    Demo demo;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--clicks") == 0) {
            demo.quitAfter = std::atoi(argv[i + 1]);
        }
    }
    for (int i = 1; i < argc; ++i) {
        demo.popupMode = demo.popupMode || std::strcmp(argv[i], "--popup") == 0;
    }
    XPtr<CXWindow> window(new CXWindow());
    PropertyMap props;
    props["Border"].Text = L"0,0,0,0";
    window->SetProperties(&props);

    XPtr<CXDockPanel> root(new CXDockPanel());
    root->SetBackground(Brush(kWindow).p);
    XPtr<CXFrame> title(new CXFrame());
    title->SetDockType(kDockTop);
    title->SetRect(RECT{0, 0, 0, 40}, false);
    title->SetBackground(Brush(kPanel).p);
    root->AddChild(title.p);
    XPtr<CXDockPanel> content(new CXDockPanel());
    content->SetDockType(kDockFill);
    root->AddChild(content.p);
    XPtr<CXFrame> button(new CXFrame());
    button->SetName(L"btnOK");
    button->SetDockType(kDockCenter);
    button->SetRect(RECT{0, 0, 120, 36}, false);
    button->SetBackground(demo.buttonBrush.p);
    button->SetCursorType(1);
    content->AddChild(button.p);
    demo.button = button.p;
    TXEventObserverObj<Demo> observer(&demo, &Demo::OnClick);
    button->AddEventObserver(601, &observer);

    window->SetRootFrame(root.p);
    RECT r{20, 20, 420, 320};
    if (!window->Create(nullptr, &r, L"NorvoPlanora UI demo", WS_POPUP | WS_VISIBLE)) {
        std::fprintf(stderr, "window creation failed\n");
        return 1;
    }
    UpdateWindow(window->m_hWnd);
    demo.owner = window->m_hWnd;
    std::printf("ready\n");
    std::fflush(stdout);
    // The program's loop: popups filter its messages to see presses outside them.
    CMessageLoop loop;
    GetUiModule().AddMessageLoop(&loop);
    loop.Run();
    GetUiModule().RemoveMessageLoop();
    button->RemoveEventObserver(601, &observer);
    return 0;
}

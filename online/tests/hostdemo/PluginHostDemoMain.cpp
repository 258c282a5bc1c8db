// A main window of the tests' own on the X11 display that hosts the plug-in as the viewer does: a title
// bar with the plug-in panel at its right end. It loads the plug-in named by the registry, asks it for
// its window and reports on standard output where the panel put that window ("placed l t r b" in
// screen coordinates) and every line the host logs ("log: ...").
#include <cstdio>
#include <string>

#include "app/StringHelpers.h"
#include "online/NorvoQevWndPanel.h"
#include "online/PictoraSDK.h"
#include "platform/win/Display.h"
#include "ui/core/XBrush.h"
#include "ui/core/XDockPanel.h"
#include "ui/services/UITask.h"
#include "ui/windows/UiModule.h"
#include "ui/windows/XWindow.h"

namespace {

XPtr<CXBrush> Brush(COLORREF color) {
    XPtr<CXBrush> b(new CXBrush());
    b->SetColor(color);
    return b;
}

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

class DemoHost : public IQZHostWindow {
public:
    HWND GetHostHwnd() override { return window ? window->m_hWnd : nullptr; }
    // As the viewer does: the frame takes the plug-in window's size, centred in the title bar.
    void FitHostWindow() override {
        RECT rect{};
        HWND plugin = sdk->GetPluginWindow();
        if (!plugin || !GetWindowRect(plugin, &rect)) {
            return;
        }
        const int w = rect.right - rect.left;
        const int h = rect.bottom - rect.top;
        frame->SetWidth(w, false);
        frame->SetHeight(h, false);
        const int spare = title->GetHeight() - h;
        frame->SetMargin(RECT{0, spare / 2, 8, spare - spare / 2}, false);
        title->Relayout();
        title->Invalidate();
        Say("fit " + std::to_string(w) + " " + std::to_string(h));
    }

    CXWindow* window = nullptr;
    CXFrame* title = nullptr;
    CXFrame* frame = nullptr;
    CPictoraSDK* sdk = nullptr;
};

}  // namespace

int main() {
    if (!np::win::SelectBackend(np::win::BackendKind::X11)) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    CreateUIAsyncWindow();
    CPictoraSDK sdk;
    sdk.SetLogSink([](const std::wstring& line) { Say("log: " + WideToUtf8(line)); });

    XPtr<CXWindow> window(new CXWindow());
    PropertyMap props;
    props["Border"].Text = L"0,0,0,0";
    window->SetProperties(&props);
    XPtr<CXDockPanel> root(new CXDockPanel());
    root->SetBackground(Brush(RGB(0xFF, 0xFF, 0xFF)).p);
    XPtr<CXDockPanel> title(new CXDockPanel());
    title->SetDockType(kDockTop);
    title->SetRect(RECT{0, 0, 0, 40}, false);
    title->SetBackground(Brush(RGB(0xF5, 0xF6, 0xF8)).p);
    root->AddChild(title.p);
    XPtr<CXDockPanel> frame(new CXDockPanel());
    frame->SetDockType(kDockRight);
    frame->SetRect(RECT{0, 0, 0, 40}, false);
    frame->SetAutoWidth(false);
    frame->SetAutoHeight(false);
    title->AddChild(frame.p);
    XPtr<CNorvoQevWndPanel> panel(new CNorvoQevWndPanel());
    panel->SetPluginHost(&sdk);
    panel->SetDockType(kDockFill);
    frame->AddChild(panel.p);
    window->SetRootFrame(root.p);

    DemoHost host;
    host.window = window.p;
    host.title = title.p;
    host.frame = frame.p;
    host.sdk = &sdk;
    RECT r{20, 20, 520, 320};
    if (!window->Create(nullptr, &r, L"plug-in host demo", WS_POPUP | WS_VISIBLE)) {
        std::fprintf(stderr, "window creation failed\n");
        return 1;
    }
    UpdateWindow(window->m_hWnd);
    sdk.LoadPlugin(&host, "launcher", "position");
    if (!sdk.IsLoaded()) {
        Say("not loaded");
        return 3;
    }
    sdk.InvokeRpc(L"window", {}, [](TPluginRPCDataPtr reply) {
        Say("window " + (reply ? WideToUtf8(reply->values[L"window"]) : std::string("none")));
    });
    // Every place the panel gives the plug-in window, in screen coordinates.
    RECT last{};
    SetUITimer(50, [&] {
        const RECT placed = panel->GetLastPlacedRect();
        if (!EqualRect(&placed, &last) && !IsRectEmpty(&placed)) {
            last = placed;
            RECT screen{};
            GetWindowRect(sdk.GetPluginWindow(), &screen);
            Say("placed " + std::to_string(screen.left) + " " + std::to_string(screen.top) + " " +
                std::to_string(screen.right) + " " + std::to_string(screen.bottom));
        }
    });
    CMessageLoop loop;
    GetUiModule().AddMessageLoop(&loop);
    loop.Run();
    GetUiModule().RemoveMessageLoop();
    sdk.UnloadPlugin();
    return 0;
}

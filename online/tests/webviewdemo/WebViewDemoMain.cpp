// The web view's test window on the X11 display, as the program shows it, for the end-to-end tests:
//   online_webview_demo <engine folder> <page address> <skin package>
// It reports on standard output when the page shows ("page <l> <t> <r> <b>": the container on the
// screen, then "engine <name>") or the error panel does ("error").
#include <cstdio>
#include <string>

#include "app/StringHelpers.h"
#include "online/OnlineSettings.h"
#include "online/WebViewBase.h"
#include "platform/core/Path.h"
#include "platform/win/Display.h"
#include "ui/services/SkinFiles.h"
#include "ui/services/UITask.h"
#include "ui/windows/UiModule.h"

namespace {

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || !np::win::SelectBackend(np::win::BackendKind::X11)) {
        std::fprintf(stderr, "usage: online_webview_demo <engine folder> <page> <skin>, on an X display\n");
        return 2;
    }
    CreateUIAsyncWindow();
    GetSkinFileManager()->Source().Open(np::WidePath(argv[3]));
    RegisterWebViewElementClasses();
    TWebEngineSettings settings = GetWebEngineSettings();
    settings.programWebviewFolder = np::WidePath(argv[1]);
    settings.testPageUrl = Utf8ToWide(argv[2]);
    SetWebEngineSettings(settings);

    XPtr<CWebViewTest> window(new CWebViewTest());
    if (!window->Create(nullptr, nullptr, L"网页测试", WS_POPUP | WS_VISIBLE)) {
        std::fprintf(stderr, "window creation failed\n");
        return 1;
    }
    int reported = 0;
    SetUITimer(100, [&] {
        CWebViewBase* element = window->GetWebViewElement();
        const int state = element ? element->GetState() : 0;
        if (state == reported || (state != CWebViewBase::kStatePage && state != CWebViewBase::kStateError)) {
            return;
        }
        reported = state;
        if (state == CWebViewBase::kStateError) {
            Say("error");
            return;
        }
        RECT rect{};
        GetWindowRect(element->GetEngineWindow(), &rect);
        Say("page " + std::to_string(rect.left) + " " + std::to_string(rect.top) + " " + std::to_string(rect.right) +
            " " + std::to_string(rect.bottom));
        Say("engine " + WideToUtf8(CWebViewMgr::GetInstance()->GetEngineName()));
    });
    CMessageLoop loop;
    GetUiModule().AddMessageLoop(&loop);
    loop.Run();
    GetUiModule().RemoveMessageLoop();
    return 0;
}

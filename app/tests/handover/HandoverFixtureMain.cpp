// A stand-in converter for the single-instance test: the real start-up with a converter work mode
// whose main window writes every command line it is handed to the file named by NP_HANDOVER_LOG.
#include <fstream>

#include "app/ProjectBase.h"
#include "app/Startup.h"
#include "app/StringHelpers.h"
#include "platform/win/WinUser.h"

namespace {

LRESULT CALLBACK FixtureWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COPYDATA) {
        const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        const std::wstring text(static_cast<const wchar_t*>(copy->lpData), copy->cbData / sizeof(wchar_t));
        if (const char* log = std::getenv("NP_HANDOVER_LOG")) {
            std::ofstream(log, std::ios::app) << WideToUtf8(text) << "\n";
        }
        return TRUE;
    }
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

int RunFixture(CProjectBase& project, const std::wstring&, int) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = FixtureWndProc;
    wc.lpszClassName = project.GetWindowClass().c_str();
    RegisterClassExW(&wc);
    HWND hwnd = CreateWindowExW(0, project.GetWindowClass().c_str(), project.GetWindowTitle().c_str(),
                                WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(hwnd, SW_SHOW);
    MSG msg{};
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    RegisterProjectRunner(L"Convert", RunFixture);
    return RunNorvoPlanora(JoinCommandLine(argc, argv), SW_SHOW);
}

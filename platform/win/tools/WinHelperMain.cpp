// A second program for the window-manager tests.
//   copydata <class> <text> [title]  finds a top-level window of another process, restores it when
//                            minimized and sends it the text by WM_COPYDATA; prints "result=<n>".
//   settext <class>          tries WM_SETTEXT on such a window (refused between processes: exit 3).
//   atom <name>              prints the registered message number of the name as "atom=<n>".
//   demo                     shows two windows on the display; a click marks a square where it hit,
//                            the keys R, G and B colour the window with the keyboard, Q quits. Prints
//                            one line per handled input so a driver can follow.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/CodePage.h"
#include "platform/gdi/Gdi.h"
#include "platform/win/Display.h"
#include "platform/win/WinUser.h"

namespace {

struct DemoState {
    COLORREF background = RGB(255, 255, 255);
    bool marked = false;
    POINT mark;
};

DemoState g_states[2];
HWND g_windows[2];

int IndexOf(HWND h) {
    return h == g_windows[1] ? 1 : 0;
}

std::vector<std::string> g_pending;

// Lines are held back until the queue is empty, when the display shows what they report.
void Say(const char* format, int a, int b, int c) {
    char line[128];
    std::snprintf(line, sizeof line, format, a, b, c);
    g_pending.emplace_back(line);
}

void SayPending() {
    for (auto& line : g_pending) {
        std::printf("%s\n", line.c_str());
    }
    g_pending.clear();
    std::fflush(stdout);
}

LRESULT DemoProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    DemoState& s = g_states[IndexOf(hwnd)];
    switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT client;
            GetClientRect(hwnd, &client);
            HBRUSH bg = CreateSolidBrush(s.background);
            FillRect(dc, &client, bg);
            DeleteObject(bg);
            if (s.marked) {
                RECT mark{s.mark.x - 5, s.mark.y - 5, s.mark.x + 5, s.mark.y + 5};
                HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
                FillRect(dc, &mark, black);
                DeleteObject(black);
            }
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_LBUTTONDOWN:
            s.marked = true;
            s.mark = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            InvalidateRect(hwnd, nullptr, FALSE);
            UpdateWindow(hwnd);
            Say("click %d %d %d", IndexOf(hwnd), s.mark.x, s.mark.y);
            return 0;
        case WM_CHAR: {
            const wchar_t ch = static_cast<wchar_t>(wParam);
            COLORREF colors[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
            const wchar_t* keys = L"rgb";
            for (int i = 0; i < 3; ++i) {
                if (ch == keys[i] || ch == keys[i] - 32) {
                    s.background = colors[i];
                    InvalidateRect(hwnd, nullptr, FALSE);
                    UpdateWindow(hwnd);
                }
            }
            Say("char %d %d %d", IndexOf(hwnd), static_cast<int>(ch), 0);
            if (ch == L'q' || ch == L'Q') {
                PostQuitMessage(0);
            }
            return 0;
        }
        default:
            return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

int Demo() {
    if (!np::win::SelectBackend(np::win::BackendKind::X11)) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    WNDCLASSEXW wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = DemoProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = L"NpWinDemo";
    RegisterClassExW(&wc);
    g_windows[0] = CreateWindowExW(0, L"NpWinDemo", L"左", WS_POPUP | WS_VISIBLE, 20, 20, 200, 150, nullptr,
                                   nullptr, nullptr, nullptr);
    g_windows[1] = CreateWindowExW(0, L"NpWinDemo", L"右", WS_POPUP | WS_VISIBLE, 260, 20, 200, 150, nullptr,
                                   nullptr, nullptr, nullptr);
    if (!g_windows[0] || !g_windows[1]) {
        return 3;
    }
    UpdateWindow(g_windows[0]);
    UpdateWindow(g_windows[1]);
    // Shown on the display before the driver starts: an empty queue lets the backend present.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    Say("ready %d %d %d", 2, 0, 0);
    SayPending();
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        MSG next;
        if (!PeekMessageW(&next, nullptr, 0, 0, PM_NOREMOVE)) {
            SayPending();
        }
    }
    return 0;
}

// What a second instance of the program does with the first one's main window: restore it when
// minimized, then hand it the text by WM_COPYDATA.
int CopyData(const char* className, const char* text, const char* title) {
    std::wstring cls = np::WideFromUtf8(className);
    std::wstring caption = title ? np::WideFromUtf8(title) : std::wstring();
    HWND target = FindWindowW(cls.c_str(), title ? caption.c_str() : nullptr);
    if (!target) {
        std::fprintf(stderr, "window not found\n");
        return 2;
    }
    DWORD_PTR ignored = 0;
    if (IsIconic(target)) {
        SendMessageTimeoutW(target, WM_SYSCOMMAND, SC_RESTORE, 0, SMTO_ABORTIFHUNG, 2000, &ignored);
    }
    std::wstring payload = np::WideFromUtf8(text);
    COPYDATASTRUCT cds;
    cds.dwData = 0;
    cds.cbData = static_cast<DWORD>(payload.size() * sizeof(wchar_t));
    cds.lpData = payload.data();
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_BLOCK, 5000,
                             &result)) {
        std::fprintf(stderr, "send failed\n");
        return 3;
    }
    std::printf("result=%ld\n", static_cast<long>(result));
    return 0;
}

// A message whose parameter is a pointer must not reach another process.
int SetText(const char* className) {
    std::wstring cls = np::WideFromUtf8(className);
    HWND target = FindWindowW(cls.c_str(), nullptr);
    if (!target) {
        return 2;
    }
    DWORD_PTR result = 0;
    const wchar_t* text = L"changed";
    return SendMessageTimeoutW(target, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text), SMTO_BLOCK, 2000,
                               &result)
               ? 0
               : 3;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "copydata") == 0) {
        np::win::SelectBackend(np::win::BackendKind::Headless);
        return CopyData(argv[2], argv[3], argc >= 5 ? argv[4] : nullptr);
    }
    if (argc >= 3 && std::strcmp(argv[1], "settext") == 0) {
        np::win::SelectBackend(np::win::BackendKind::Headless);
        return SetText(argv[2]);
    }
    if (argc >= 3 && std::strcmp(argv[1], "atom") == 0) {
        std::printf("atom=%u\n", RegisterWindowMessageW(np::WideFromUtf8(argv[2]).c_str()));
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "demo") == 0) {
        return Demo();
    }
    std::fprintf(stderr, "usage: %s copydata <class> <text> [title] | settext <class> | atom <name> | demo\n",
                 argv[0]);
    return 1;
}

#include "WinTestSupport.h"

#include <filesystem>
#include <unistd.h>

#include <map>

#include "platform/gdi/Gdi.h"

namespace np::win::testing {

namespace {

std::map<HWND, Handler>& Handlers() {
    static std::map<HWND, Handler> handlers;
    return handlers;
}

Handler& NextHandler() {
    static Handler next;
    return next;
}

LRESULT RecorderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Log().push_back(Received{hwnd, msg, wParam, lParam});
    auto it = Handlers().find(hwnd);
    if (it == Handlers().end() && NextHandler()) {
        it = Handlers().emplace(hwnd, NextHandler()).first;
    }
    if (it != Handlers().end()) {
        LRESULT result = 0;
        Handler h = it->second;
        if (h(hwnd, msg, wParam, lParam, result)) {
            return result;
        }
    }
    if (msg == WM_NCDESTROY) {
        Handlers().erase(hwnd);
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void RegisterRecorders() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    WNDCLASSEXW wc;
    wc.lpfnWndProc = RecorderProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = kRecorder;
    RegisterClassExW(&wc);
    wc.style = CS_DBLCLKS;
    wc.lpszClassName = kRecorderDbl;
    RegisterClassExW(&wc);
}

}  // namespace

std::vector<Received>& Log() {
    static std::vector<Received> log;
    return log;
}

std::vector<Received> Only(UINT msg, HWND hwnd) {
    std::vector<Received> out;
    for (auto& r : Log()) {
        if (r.msg == msg && (!hwnd || r.hwnd == hwnd)) {
            out.push_back(r);
        }
    }
    return out;
}

std::vector<UINT> Kinds(HWND hwnd, std::initializer_list<UINT> interesting) {
    std::vector<UINT> out;
    for (auto& r : Log()) {
        if ((!hwnd || r.hwnd == hwnd) &&
            std::find(interesting.begin(), interesting.end(), r.msg) != interesting.end()) {
            out.push_back(r.msg);
        }
    }
    return out;
}

void SetHandler(HWND hwnd, Handler handler) {
    Handlers()[hwnd] = std::move(handler);
}

void SetNextHandler(Handler handler) {
    NextHandler() = std::move(handler);
}

Handler Filler(COLORREF color, int* paints) {
    return [color, paints](HWND h, UINT msg, WPARAM, LPARAM, LRESULT& r) {
        if (msg != WM_PAINT) {
            return false;
        }
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT client;
        GetClientRect(h, &client);
        HBRUSH brush = CreateSolidBrush(color);
        FillRect(dc, &client, brush);
        DeleteObject(brush);
        EndPaint(h, &ps);
        if (paints) {
            ++*paints;
        }
        r = 0;
        return true;
    };
}

HWND CreateRecorder(DWORD style, int x, int y, int w, int h, HWND parent, DWORD exStyle, const wchar_t* title,
                    const wchar_t* cls) {
    RegisterRecorders();
    return CreateWindowExW(exStyle, cls, title, style, x, y, w, h, parent, nullptr, nullptr, nullptr);
}

void WinTest::SetUp() {
    std::string pattern = (std::filesystem::temp_directory_path() / "np-win-test-XXXXXX").string();
    m_runtime = ::mkdtemp(pattern.data());
    ::setenv("NP_RUNTIME_DIR", m_runtime.c_str(), 1);
    ASSERT_TRUE(SelectBackend(BackendKind::Headless));
    test::UseTestClock(true);
    test::SetMonitors({{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}}});
    Log().clear();
    NextHandler() = nullptr;
}

void WinTest::TearDown() {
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
    HWND m;
    while ((m = FindWindowExW(HWND_MESSAGE, nullptr, nullptr, nullptr)) != nullptr) {
        DestroyWindow(m);
    }
    ReleaseCapture();
    ClipCursor(nullptr);
    test::PumpUntilIdle();
    NextHandler() = nullptr;
    Handlers().clear();
    Log().clear();
    test::UseTestClock(false);
    std::error_code ec;
    std::filesystem::remove_all(m_runtime, ec);
}

}  // namespace np::win::testing

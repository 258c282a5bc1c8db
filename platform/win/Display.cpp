// The display: choice of backend, the headless backend, the clock, monitors, system DPI, system
// metrics and parameters.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/core/Module.h"
#include "platform/core/Rect.h"
#include "platform/core/WinError.h"
#include "platform/gdi/GdiSurface.h"
#include "platform/win/Backend.h"
#include "platform/win/TestDisplay.h"
#include "platform/win/WinInternal.h"

namespace np::win {

namespace {

// Everything here is read and written under mutex, which is not recursive: code holding it must
// not call Screens, CurrentDpi, NowMs or anything else that locks it again.
struct DisplayState {
    std::mutex mutex;
    std::unique_ptr<Backend> backend;
    std::vector<MonitorRecord> headlessMonitors{{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}}};
    UINT dpi = 96;
    bool testClock = false;
    std::uint64_t testNow = 1000;
};

// Allocated once and never deleted, so it can still be used by code that runs while the process is
// shutting down.
DisplayState& DS() {
    static auto* s = new DisplayState();
    return *s;
}

class HeadlessBackend : public Backend {
public:
    BackendKind Kind() const override { return BackendKind::Headless; }
    std::vector<MonitorRecord> Screens() const override {
        std::lock_guard<std::mutex> lock(DS().mutex);
        return DS().headlessMonitors;
    }
};

// Message-only windows count too. The window lock is released on return, before SelectBackend
// takes the display mutex, so the two are not nested.
bool AnyWindowExists() {
    Guard g(Lock());
    return !TopLevels().empty() || !MessageOnlyWindows().empty();
}

// The variable NP_DISPLAY_BACKEND decides first; when it is unset or holds another word, a
// non-empty DISPLAY means X11. If the X11 backend cannot be made the result is the headless one,
// so the caller never gets null but may get another kind than it asked for.
std::unique_ptr<Backend> MakeBackend(BackendKind kind) {
    if (kind == BackendKind::Auto) {
        const char* env = std::getenv("NP_DISPLAY_BACKEND");
        if (env && std::strcmp(env, "headless") == 0) {
            kind = BackendKind::Headless;
        } else if (env && std::strcmp(env, "x11") == 0) {
            kind = BackendKind::X11;
        } else {
            const char* display = std::getenv("DISPLAY");
            kind = (display && *display) ? BackendKind::X11 : BackendKind::Headless;
        }
    }
    if (kind == BackendKind::X11) {
        auto x11 = MakeX11Backend();
        if (x11) {
            return x11;
        }
    }
    return MakeHeadlessBackend();
}

// GDI answers GetDeviceCaps and GetDC(nullptr) from its screen: keep it the size of the primary
// monitor and at the system DPI.
void ShareScreenWithGdi(const std::vector<MonitorRecord>& screens, UINT dpi) {
    // An empty list leaves the earlier screen surface in place and updates only the DPI. A monitor
    // without width or height still gets a surface of one pixel.
    if (!screens.empty()) {
        const RECT& r = screens.front().rect;
        cairo_surface_t* s = cairo_image_surface_create(
            CAIRO_FORMAT_ARGB32, std::max<LONG>(1, r.right - r.left), std::max<LONG>(1, r.bottom - r.top));
        GdiSetScreenSurface(s);
        cairo_surface_destroy(s);
    }
    GdiSetScreenDpi(static_cast<int>(dpi));
}

UINT CurrentDpi() {
    std::lock_guard<std::mutex> lock(DS().mutex);
    return DS().dpi;
}

}  // namespace

std::unique_ptr<Backend> MakeHeadlessBackend() {
    return std::make_unique<HeadlessBackend>();
}

// The returned reference holds until SelectBackend puts another backend in its place.
Backend& CurrentBackend() {
    {
        std::lock_guard<std::mutex> lock(DS().mutex);
        if (DS().backend) {
            return *DS().backend;
        }
    }
    // Opening a display takes a while; it happens outside the lock and the first one made wins.
    auto made = MakeBackend(BackendKind::Auto);
    Backend* chosen;
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(DS().mutex);
        if (!DS().backend) {
            DS().backend = std::move(made);
            first = true;
        }
        // A thread that lost the race takes the winner's backend, and its own is destroyed when
        // made goes out of scope.
        chosen = DS().backend.get();
    }
    if (first) {
        // Runs after the lock is released, since the headless Screens and CurrentDpi both take the
        // same mutex. Only the thread that stored the backend does it.
        ShareScreenWithGdi(chosen->Screens(), CurrentDpi());
    }
    return *chosen;
}

// With a backend in place, Auto or its own kind succeeds without a change, and another kind is
// refused while a window exists. Otherwise a new backend is made and replaces the old one.
bool SelectBackend(BackendKind kind) {
    const bool windows = AnyWindowExists();
    {
        std::lock_guard<std::mutex> lock(DS().mutex);
        if (DS().backend) {
            const bool same = kind == BackendKind::Auto || DS().backend->Kind() == kind;
            if (same || windows) {
                return same;
            }
        }
    }
    auto made = MakeBackend(kind);
    // MakeBackend may have fallen back to headless. A caller that named X11 gets false and the
    // present backend stays; with Auto either kind will do.
    if (kind != BackendKind::Auto && made->Kind() != kind) {
        return false;
    }
    Backend* chosen;
    {
        std::lock_guard<std::mutex> lock(DS().mutex);
        DS().backend = std::move(made);
        chosen = DS().backend.get();
    }
    ShareScreenWithGdi(chosen->Screens(), CurrentDpi());
    return true;
}

BackendKind ActiveBackend() {
    return CurrentBackend().Kind();
}

std::uint64_t NowMs() {
    {
        std::lock_guard<std::mutex> lock(DS().mutex);
        if (DS().testClock) {
            return DS().testNow;
        }
    }
    using namespace std::chrono;
    // The steady clock does not jump when the system time is set, so differences between two calls
    // stay meaningful.
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool TestClockActive() {
    std::lock_guard<std::mutex> lock(DS().mutex);
    return DS().testClock;
}

// The result is never empty, which lets callers use front() and index 0, the primary monitor,
// without a test.
std::vector<MonitorRecord> Monitors() {
    auto screens = CurrentBackend().Screens();
    if (screens.empty()) {
        screens.push_back(MonitorRecord{RECT{0, 0, 1024, 768}, RECT{0, 0, 1024, 768}});
    }
    return screens;
}

namespace {

// Right and bottom lie outside the rectangle, hence the + 1: for a monitor ending at 1920, x 1919
// is at distance 0 and x 1920 at distance 1.
LONG DistanceSquared(const RECT& r, POINT p) {
    LONG dx = p.x < r.left ? r.left - p.x : p.x >= r.right ? p.x - r.right + 1 : 0;
    LONG dy = p.y < r.top ? r.top - p.y : p.y >= r.bottom ? p.y - r.bottom + 1 : 0;
    return dx * dx + dy * dy;
}

}  // namespace

// The monitor with the largest overlap wins; flags matter only when there is no overlap at all. A
// rectangle from x 1800 to 2000 over two monitors that meet at 1920 has 120 columns on the first
// and 80 on the second, so it belongs to the first.
int MonitorIndexForRect(const RECT& rect, DWORD flags) {
    auto screens = Monitors();
    int best = -1;
    LONG bestArea = 0;
    for (size_t i = 0; i < screens.size(); ++i) {
        RECT inter;
        if (IntersectRect(&inter, &rect, &screens[i].rect)) {
            LONG area = (inter.right - inter.left) * (inter.bottom - inter.top);
            // The strict comparison leaves a tie with the lower index.
            if (area > bestArea) {
                bestArea = area;
                best = static_cast<int>(i);
            }
        }
    }
    if (best >= 0) {
        return best;
    }
    if (flags == MONITOR_DEFAULTTOPRIMARY) {
        return 0;
    }
    if (flags == MONITOR_DEFAULTTONEAREST) {
        POINT center{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        LONG bestDistance = 0;
        for (size_t i = 0; i < screens.size(); ++i) {
            LONG d = DistanceSquared(screens[i].rect, center);
            // While best is negative nothing has been measured yet, so the first monitor is taken
            // whatever its distance.
            if (best < 0 || d < bestDistance) {
                bestDistance = d;
                best = static_cast<int>(i);
            }
        }
        return best;
    }
    return -1;
}

// Rounds to the nearest step: 110 becomes 120, and 300 becomes 192. A value halfway, such as 108,
// keeps the lower step because only a smaller distance replaces it.
void SetDetectedSystemDpi(UINT dpi) {
    static const UINT steps[] = {96, 120, 144, 168, 192};
    UINT best = 96;
    for (UINT step : steps) {
        // Both values are unsigned, so the smaller is taken from the larger; a plain difference
        // would wrap to a huge number.
        const UINT d = step > dpi ? step - dpi : dpi - step;
        const UINT bestD = best > dpi ? best - dpi : dpi - best;
        if (d < bestD) {
            best = step;
        }
    }
    {
        std::lock_guard<std::mutex> lock(DS().mutex);
        DS().dpi = best;
    }
    GdiSetScreenDpi(static_cast<int>(best));
}

namespace test {

void UseHeadless() {
    SelectBackend(BackendKind::Headless);
}

// Switching does not reset the test time: it starts at 1000 and goes on from wherever AdvanceClock
// left it.
void UseTestClock(bool on) {
    {
        std::lock_guard<std::mutex> lock(DS().mutex);
        DS().testClock = on;
    }
    // Waits worked out from the earlier time are out of date, so the queues are woken. The mutex
    // is free by then, as NowMs needs it.
    WakeAllQueues();
}

void AdvanceClock(unsigned ms) {
    {
        std::lock_guard<std::mutex> lock(DS().mutex);
        DS().testNow += ms;
    }
    WakeAllQueues();
}

void SetMonitors(const std::vector<Monitor>& monitors) {
    std::vector<MonitorRecord> records;
    for (auto& m : monitors) {
        records.push_back(MonitorRecord{m.rect, m.work});
    }
    {
        std::lock_guard<std::mutex> lock(DS().mutex);
        DS().headlessMonitors = records;
    }
    // GDI's screen follows the new primary monitor. CurrentDpi locks the mutex itself, so the
    // scope above has to end first.
    ShareScreenWithGdi(records, CurrentDpi());
}

// Takes exactly the five steps that SetDetectedSystemDpi rounds to, and refuses any other value
// instead of rounding it.
bool SetSystemDpi(UINT dpi) {
    switch (dpi) {
        case 96:
        case 120:
        case 144:
        case 168:
        case 192: {
            {
                std::lock_guard<std::mutex> lock(DS().mutex);
                DS().dpi = dpi;
            }
            GdiSetScreenDpi(static_cast<int>(dpi));
            return true;
        }
        default:
            return false;
    }
}

}  // namespace test

}  // namespace np::win

using namespace np::win;

namespace {

// A monitor handle is its index plus 0x20000, so index 0 is not mistaken for null and 0x20001 is
// the second monitor. The handle names a place in the list, not a particular screen.
HMONITOR HandleOf(int index) {
    return index < 0 ? nullptr : reinterpret_cast<HMONITOR>(static_cast<ULONG_PTR>(0x20000 + index));
}

int IndexOf(HMONITOR m) {
    auto v = reinterpret_cast<ULONG_PTR>(m);
    if (v < 0x20000) {
        return -1;
    }
    auto i = static_cast<int>(v - 0x20000);
    // The index is checked against the present list, so a handle stops being valid when the list
    // becomes shorter. A negative index turns into a huge size_t and fails the same test.
    return static_cast<size_t>(i) < Monitors().size() ? i : -1;
}

}  // namespace

HMONITOR MonitorFromPoint(POINT pt, DWORD flags) {
    // An empty rectangle overlaps nothing, so the point becomes one pixel. On the border between
    // two monitors it falls to the right or lower one.
    RECT r{pt.x, pt.y, pt.x + 1, pt.y + 1};
    return HandleOf(MonitorIndexForRect(r, flags));
}

HMONITOR MonitorFromRect(const RECT* rect, DWORD flags) {
    if (!rect) {
        return nullptr;
    }
    RECT r = *rect;
    // A rectangle without area is judged by the pixel at its top left corner.
    if (IsRectEmpty(&r)) {
        r.right = r.left + 1;
        r.bottom = r.top + 1;
    }
    return HandleOf(MonitorIndexForRect(r, flags));
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
    RECT r;
    if (!GetWindowRect(hwnd, &r)) {
        // Without a window to measure, both other flags lead to the primary monitor.
        return flags == MONITOR_DEFAULTTONULL ? nullptr : HandleOf(0);
    }
    // The rectangle of a minimised window says nothing about where it belongs, so the place it
    // restores to is used.
    if (IsIconic(hwnd)) {
        WINDOWPLACEMENT wp;
        GetWindowPlacement(hwnd, &wp);
        r = wp.rcNormalPosition;
    }
    return MonitorFromRect(&r, flags);
}

BOOL GetMonitorInfoW(HMONITOR monitor, LPMONITORINFO info) {
    int i = IndexOf(monitor);
    // cbSize is how the caller says which structure it passed; any other size is refused before
    // anything is written.
    if (i < 0 || !info || (info->cbSize != sizeof(MONITORINFO) && info->cbSize != sizeof(MONITORINFOEXW))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto screens = Monitors();
    info->rcMonitor = screens[static_cast<size_t>(i)].rect;
    info->rcWork = screens[static_cast<size_t>(i)].work;
    info->dwFlags = i == 0 ? MONITORINFOF_PRIMARY : 0;
    // Only now is the cast valid, as a plain MONITORINFO has no room for the name. Device names
    // count from 1, so index 0 is DISPLAY1.
    if (info->cbSize == sizeof(MONITORINFOEXW)) {
        auto* ex = static_cast<MONITORINFOEXW*>(info);
        std::wstring name = L"\\\\.\\DISPLAY" + std::to_wstring(i + 1);
        std::wcsncpy(ex->szDevice, name.c_str(), 31);
    }
    return TRUE;
}

BOOL EnumDisplayMonitors(HDC, const RECT* clip, MONITORENUMPROC proc, LPARAM lParam) {
    // The loop walks a copy of the list, so a callback that changes the monitors does not disturb
    // it.
    auto screens = Monitors();
    for (size_t i = 0; i < screens.size(); ++i) {
        RECT r = screens[i].rect;
        if (clip && !IntersectRect(&r, &r, clip)) {
            continue;
        }
        // With a clip, the callback gets the shared part rather than the whole monitor. Returning
        // FALSE from it ends the walk and makes this function return FALSE.
        if (!proc(HandleOf(static_cast<int>(i)), nullptr, &r, lParam)) {
            return FALSE;
        }
    }
    return TRUE;
}

BOOL SystemParametersInfoW(UINT action, UINT, LPVOID pvParam, UINT) {
    // Each supported action writes through pvParam, so null is refused before the action is looked
    // at.
    if (!pvParam) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    switch (action) {
        case SPI_GETWORKAREA:
            *static_cast<RECT*>(pvParam) = Monitors().front().work;
            return TRUE;
        case SPI_GETMOUSEHOVERTIME:
            *static_cast<UINT*>(pvParam) = 400;
            return TRUE;
        case SPI_GETMOUSEHOVERWIDTH:
        case SPI_GETMOUSEHOVERHEIGHT:
            *static_cast<UINT*>(pvParam) = 4;
            return TRUE;
        case SPI_GETWHEELSCROLLLINES:
        case SPI_GETWHEELSCROLLCHARS:
            *static_cast<UINT*>(pvParam) = 3;
            return TRUE;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
    }
}

int GetSystemMetrics(int index) {
    auto screens = Monitors();
    const RECT primary = screens.front().rect;
    // UnionRect ignores an empty rectangle, so starting from zeros does not pull the origin into
    // the result. A monitor of 1280 to the left of one of 1920 gives left -1280 and width 3200.
    RECT all{0, 0, 0, 0};
    for (auto& m : screens) {
        UnionRect(&all, &all, &m.rect);
    }
    switch (index) {
        case SM_CXSCREEN:
            return primary.right - primary.left;
        case SM_CYSCREEN:
            return primary.bottom - primary.top;
        case SM_CXVSCROLL:
        case SM_CXHSCROLL:
            return 17;
        case SM_CYHSCROLL:
        case SM_CYVSCROLL:
            return 17;
        case SM_CYCAPTION:
            return 23;
        case SM_CXBORDER:
        case SM_CYBORDER:
            return 1;
        case SM_CXFIXEDFRAME:
        case SM_CYFIXEDFRAME:
            return 3;
        case SM_CXSIZEFRAME:
        case SM_CYSIZEFRAME:
            return 4;
        case SM_CXICON:
        case SM_CYICON:
        case SM_CXCURSOR:
        case SM_CYCURSOR:
            return 32;
        case SM_CXSMICON:
        case SM_CYSMICON:
            return 16;
        case SM_CYMENU:
            return 20;
        case SM_CXFULLSCREEN:
            return screens.front().work.right - screens.front().work.left;
        case SM_CYFULLSCREEN:
            // The 23 is the caption height reported above: a work area 1040 high leaves 1017.
            return screens.front().work.bottom - screens.front().work.top - 23;
        case SM_CXMIN:
            return 112;
        case SM_CYMIN:
            return 27;
        case SM_CXMINTRACK:
            return 112;
        case SM_CYMINTRACK:
            return 27;
        case SM_CXMAXTRACK:
            // Based on the whole virtual screen, so a window may be dragged larger than one
            // monitor.
            return (all.right - all.left) + 12;
        case SM_CYMAXTRACK:
            return (all.bottom - all.top) + 12;
        case SM_CXMAXIMIZED:
            return screens.front().work.right - screens.front().work.left + 8;
        case SM_CYMAXIMIZED:
            return screens.front().work.bottom - screens.front().work.top + 8;
        case SM_CXDOUBLECLK:
        case SM_CYDOUBLECLK:
            return 4;
        case SM_CXDRAG:
        case SM_CYDRAG:
            return 4;
        case SM_MOUSEWHEELPRESENT:
            return 1;
        case SM_XVIRTUALSCREEN:
            return all.left;
        case SM_YVIRTUALSCREEN:
            return all.top;
        case SM_CXVIRTUALSCREEN:
            return all.right - all.left;
        case SM_CYVIRTUALSCREEN:
            return all.bottom - all.top;
        case SM_CMONITORS:
            return static_cast<int>(screens.size());
        case SM_SWAPBUTTON:
            return 0;
        case SM_CXPADDEDBORDER:
            return 4;
        // An unknown index and a metric that is truly 0 look the same to the caller.
        default:
            return 0;
    }
}

UINT GetDpiForSystem() {
    std::lock_guard<std::mutex> lock(DS().mutex);
    return DS().dpi;
}

// All windows share the system DPI; 0 marks a handle that is not a window.
UINT GetDpiForWindow(HWND hwnd) {
    return IsWindow(hwnd) ? GetDpiForSystem() : 0;
}

BOOL SetProcessDPIAware() {
    return TRUE;
}

namespace {

// Every monitor shows the system DPI here; only the effective kind (0) and the raw kinds exist.
BOOL GetDpiForMonitorInternal(HMONITOR monitor, UINT kind, UINT* dpiX, UINT* dpiY) {
    MONITORINFO info;
    // The monitor's details are not used; the call is there to refuse a handle that names no
    // monitor.
    if (!monitor || kind > 2 || !dpiX || !dpiY || !GetMonitorInfoW(monitor, &info)) {
        return FALSE;
    }
    *dpiX = *dpiY = GetDpiForSystem();
    return TRUE;
}

// Only the range 0 to 2 is checked, and the choice is not stored.
HRESULT SetProcessDpiAwarenessInternal(int awareness) {
    return awareness >= 0 && awareness <= 2 ? S_OK : E_INVALIDARG;
}

// user32 entries that callers look up by name at run time, as on systems that have them.
const bool kUser32DpiEntries = [] {
    np::RegisterProcAddress(L"user32.dll", "GetDpiForMonitorInternal",
                            reinterpret_cast<FARPROC>(&GetDpiForMonitorInternal));
    np::RegisterProcAddress(L"user32.dll", "SetProcessDpiAwarenessInternal",
                            reinterpret_cast<FARPROC>(&SetProcessDpiAwarenessInternal));
    np::RegisterProcAddress(L"user32.dll", "SetProcessDPIAware",
                            reinterpret_cast<FARPROC>(&SetProcessDPIAware));
    return true;
}();

}  // namespace

#include "ui/core/DpiScale.h"

#include <mutex>

#include "platform/core/Module.h"
#include "platform/core/MulDiv.h"
#include "platform/core/SystemInfo.h"
#include "platform/gdi/Gdi.h"
#include "platform/win/WinUser.h"

TDpiScale* GetDpiScale() {
    static TDpiScale* scale = new TDpiScale();
    return scale;
}

int TDpiScale::ScaleValue(int value) const {
    if (!enabled || percent == 100) {
        return value;
    }
    return MulDiv(value, percent, 100);
}

void TDpiScale::ScaleRectBy(RECT& rect, int scalePercent) {
    const int width = MulDiv(rect.right - rect.left, scalePercent, 100);
    const int height = MulDiv(rect.bottom - rect.top, scalePercent, 100);
    rect.left = MulDiv(rect.left, scalePercent, 100);
    rect.top = MulDiv(rect.top, scalePercent, 100);
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
}

void TDpiScale::ScaleRect(RECT& rect) const {
    if (!enabled || percent == 100) {
        return;
    }
    ScaleRectBy(rect, percent);
}

bool IsWindows6xOrLater(WORD minor) {
    OSVERSIONINFOW info;
    if (RtlGetVersion(&info) != STATUS_SUCCESS) {
        return false;
    }
    return info.dwMajorVersion > 6 || (info.dwMajorVersion == 6 && info.dwMinorVersion >= minor);
}

namespace {

FARPROC User32Function(const char* name) {
    HMODULE user32 = LoadLibraryW(L"user32.dll");
    return user32 ? GetProcAddress(user32, name) : nullptr;
}

}  // namespace

UINT GetSystemDpi() {
    HMONITOR monitor = MonitorFromPoint(POINT{1, 1}, MONITOR_DEFAULTTOPRIMARY);
    if (!IsWindows6xOrLater(2)) {
        HDC screen = GetDC(nullptr);
        const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
        ReleaseDC(nullptr, screen);
        return static_cast<UINT>(dpi);
    }
    using GetDpiForMonitorFn = BOOL (*)(HMONITOR, UINT, UINT*, UINT*);
    static GetDpiForMonitorFn getDpi =
        reinterpret_cast<GetDpiForMonitorFn>(User32Function("GetDpiForMonitorInternal"));
    UINT x = 0;
    UINT y = 0;
    if (!getDpi || !getDpi(monitor, 0, &x, &y)) {
        return 96;
    }
    return x;
}

int UiScalePercentForDpi(int dpi) {
    const int p = MulDiv(dpi, 100, 96);
    if (p <= 100) {
        return 100;
    }
    return p < 176 ? 150 : 200;
}

void ApplyStartupUiScale() {
    TDpiScale* scale = GetDpiScale();
    if (scale->enabled) {
        return;
    }
    if (IsWindows6xOrLater(0)) {
        using AwarenessFn = HRESULT (*)(int);
        using AwareFn = BOOL (*)();
        static AwarenessFn awareness =
            reinterpret_cast<AwarenessFn>(User32Function("SetProcessDpiAwarenessInternal"));
        bool aware = awareness && awareness(2) == 0;
        if (!aware) {
            static AwareFn dpiAware = reinterpret_cast<AwareFn>(User32Function("SetProcessDPIAware"));
            if (!dpiAware || !dpiAware()) {
                return;
            }
        }
    }
    scale->enabled = true;
    scale->percent = UiScalePercentForDpi(static_cast<int>(GetSystemDpi()));
}

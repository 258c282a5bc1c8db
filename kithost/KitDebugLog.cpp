#include "kithost/KitDebugLog.h"

#include <atomic>
#include <cstdarg>
#include <string>
#include <vector>

#include "platform/core/DebugOutput.h"
#include "platform/core/StringFormat.h"

namespace {
std::atomic<int> g_debugFlag{0};
}  // namespace

bool IsKitDebugLogOn() {
    return g_debugFlag.load(std::memory_order_relaxed) != 0;
}

void SetKitDebugLogOn(bool on) {
    g_debugFlag.store(on ? 1 : 0, std::memory_order_relaxed);
}

void LogDebug(const wchar_t* format, ...) {
    if (!IsKitDebugLogOn() || !format) {
        return;
    }
    va_list args;
    va_start(args, format);
    std::wstring line = L"Planora--" + np::FormatWideV(format, args) + L"\r\n";
    va_end(args);
    OutputDebugStringW(line.c_str());
}

void LogDebugA(const char* format, ...) {
    if (!IsKitDebugLogOn() || !format) {
        return;
    }
    va_list args;
    va_start(args, format);
    std::string line = "Planora--" + np::FormatNarrowV(format, args) + "\r\n";
    va_end(args);
    OutputDebugStringA(line.c_str());
}

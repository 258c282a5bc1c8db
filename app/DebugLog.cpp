#include "app/DebugLog.h"

#include <atomic>
#include <cstdarg>
#include <string>

#include "app/PathHelpers.h"
#include "app/StringHelpers.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/Path.h"

namespace {
// -1 untested, 0 absent, 1 present.
std::atomic<int> g_debugData{-1};
}  // namespace

bool IsDebugDataPresent() {
    int state = g_debugData.load();
    if (state < 0) {
        state = PathFileExistsW(CombinePath(GetExeDirPath(nullptr), L"debug.data").c_str()) ? 1 : 0;
        g_debugData.store(state);
    }
    return state == 1;
}

void LogDebugLine(const wchar_t* format, ...) {
    if (!IsDebugDataPresent() || !format) {
        return;
    }
    va_list args;
    va_start(args, format);
    const std::wstring message = FormatWV(format, args);
    va_end(args);
    // One call per line so lines of different threads never interleave.
    OutputDebugStringW((L"Planora--" + message + L"\r\n").c_str());
}

void np_test::ResetDebugDataState() {
    g_debugData.store(-1);
}

void np_test::ForceDebugDataState(bool present) {
    g_debugData.store(present ? 1 : 0);
}

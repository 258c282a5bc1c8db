#include "app/Startup.h"

#include <atomic>

#include "app/GeneralEventMgr.h"
#include "app/PathHelpers.h"
#include "app/ProductDef.h"
#include "app/ProjectBase.h"
#include "app/ServiceCommands.h"
#include "app/StringHelpers.h"
#include "platform/core/Com.h"
#include "platform/core/FileSystem.h"
#include "platform/core/MulDiv.h"
#include "platform/core/Path.h"
#include "platform/gdi/GdiPlus.h"
#include "platform/win/WinUser.h"

namespace {
std::atomic<int> g_uiScalePercent{100};
}  // namespace

int ComputeUiScalePercent(int systemDpi) {
    const int percent = MulDiv(systemDpi, 100, 96);
    if (percent <= 100) {
        return 100;
    }
    return percent <= 175 ? 150 : 200;
}

int GetUiScalePercent() {
    return g_uiScalePercent.load();
}

std::wstring JoinCommandLine(int argc, const char* const* argv) {
    std::wstring line;
    for (int i = 1; i < argc; ++i) {
        std::wstring arg = Utf8ToWide(argv[i]);
        if (arg.find(L' ') != std::wstring::npos && arg.find(L'"') == std::wstring::npos) {
            const size_t eq = arg.find(L'=');
            if (arg.starts_with(L"-") && eq != std::wstring::npos) {
                arg = arg.substr(0, eq + 1) + L"\"" + arg.substr(eq + 1) + L"\"";
            } else {
                arg = L"\"" + arg + L"\"";
            }
        }
        if (!line.empty()) {
            line += L' ';
        }
        line += arg;
    }
    return line;
}

int RunNorvoPlanora(const std::wstring& cmdLine, int showCommand) {
    SetProductDef(std::make_shared<CQJProductDef>());

    if (HandleDumpUploadSwitch(cmdLine)) {
        return 0;
    }
    int exitCode = 0;
    if (!RunWorkModeCommand(cmdLine, exitCode)) {
        return exitCode;
    }
    auto project = CreateProject(cmdLine);
    SetCurrentProject(project);
    if (!project) {
        return 0;
    }
    if (project->ForwardToRunningInstance(cmdLine)) {
        return 0;
    }

    CoInitialize(nullptr);
    if (SetProcessDPIAware()) {
        g_uiScalePercent = ComputeUiScalePercent(static_cast<int>(GetDpiForSystem()));
    }
    // The dump folder must exist before anything can crash into it.
    const std::wstring dumpFolder = GetDumpFolder();
    if (!PathIsDirectoryW(dumpFolder.c_str())) {
        DeleteFileW(dumpFolder.c_str());
        SHCreateDirectoryExW(nullptr, dumpFolder.c_str(), nullptr);
    }
    ULONG_PTR gdiplusToken = 0;
    Gdiplus::GdiplusStartupInput gdiplusInput;
    Gdiplus::GdiplusStartup(&gdiplusToken, &gdiplusInput, nullptr);
    CGeneralEventMgr::Instance().CreateMsgWindow();

    const int runResult = project->Run(cmdLine, showCommand);

    CGeneralEventMgr::Instance().DestroyMsgWindow();
    Gdiplus::GdiplusShutdown(gdiplusToken);
    CoUninitialize();
    SetCurrentProject(nullptr);
    // Whatever a work mode returns, a normal end is 0; only a work mode missing from this build says so.
    return runResult == kWorkModeUnavailable ? kWorkModeUnavailable : 0;
}

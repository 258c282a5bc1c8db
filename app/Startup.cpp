#include "app/Startup.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/DebugLog.h"
#include "app/GeneralEventMgr.h"
#include "app/PathHelpers.h"
#include "app/ProductDef.h"
#include "app/ProjectBase.h"
#include "app/ServiceCommands.h"
#include "app/StringHelpers.h"
#include "app/windows/ShellWindows.h"
#include "platform/core/Com.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Module.h"
#include "platform/core/Path.h"
#include "platform/core/Time.h"
#include "platform/gdi/GdiPlus.h"
#include "platform/win/TextServices.h"
#include "platform/win/WinUser.h"
#include "ui/core/DpiScale.h"
#include "ui/services/SkinFiles.h"

namespace {

constexpr int kSkinOpenRetries = 20;

// The skin lies in "Skin\\<skin name>" beside the executable; the package may appear late (an update
// still copying it), so opening is retried with growing pauses before the start is given up.
bool LoadSkin() {
    wchar_t module[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    const std::wstring path = std::wstring(module) + L"\\" + GetProductDef()->GetSkinFolder();
    std::wstring skin(1024, L'\0');
    std::wstring message = L"the skin folder " + ShownPath(path) + L" has no usable path";
    if (PathCanonicalizeW(skin.data(), path.c_str())) {
        skin.resize(std::wcslen(skin.c_str()));
        for (int attempt = 0; attempt <= kSkinOpenRetries; ++attempt) {
            if (attempt > 0) {
                Sleep(static_cast<DWORD>(attempt));
            }
            if (OpenSkinAt(skin, message)) {
                return true;
            }
        }
        if (SkinFolderStandsIn(skin, message)) {
            LogDebugLine(L"Load skin:[%s]", message.c_str());
            return true;
        }
    }
    // No skinned box can show this: say it where a person starting the program sees it.
    LogDebugLine(L"Load skin failed:[%s]", message.c_str());
    std::fprintf(stderr, "NorvoPlanora cannot start: %s\n", WideToUtf8(message).c_str());
    std::fflush(stderr);
    return false;
}

}  // namespace

namespace {
TStartupHooks g_hooks;
}  // namespace

void SetStartupHooks(TStartupHooks hooks) {
    g_hooks = std::move(hooks);
}

// A path as this system writes it, for messages.
std::wstring ShownPath(std::wstring path) {
    std::replace(path.begin(), path.end(), L'\\', L'/');
    return path;
}

bool SkinFolderStandsIn(const std::wstring& folder, std::wstring& message) {
    const std::wstring package = folder + L".skn";
    std::error_code error;
    const std::filesystem::path native(np::ResolvePath(folder));
    if (!PathFileExistsW(package.c_str()) || !std::filesystem::is_directory(native, error) ||
        std::filesystem::is_empty(native, error) || error) {
        return false;
    }
    // The folder is what Open() reads once the package is refused.
    GetSkinFileManager()->Source().Open(folder);
    message = L"the packed skin " + ShownPath(package) + L" is damaged: the skin folder " + ShownPath(folder) +
              L" is used";
    return true;
}

bool OpenSkinAt(const std::wstring& folder, std::wstring& message) {
    const std::wstring package = folder + L".skn";
    if (SUCCEEDED(GetSkinFileManager()->Source().Open(folder))) {
        return true;
    }
    if (PathFileExistsW(package.c_str())) {
        message = L"the packed skin " + ShownPath(package) + L" is damaged or no skin package";
        return false;
    }
    if (PathIsDirectoryW(folder.c_str())) {
        return true;  // the unpacked form: every skin file is read from the folder
    }
    message = L"no skin at " + ShownPath(folder) + L" (neither the folder nor " + ShownPath(package) + L")";
    return false;
}

int ComputeUiScalePercent(int systemDpi) {
    return UiScalePercentForDpi(systemDpi);
}

int GetUiScalePercent() {
    return GetDpiScale()->enabled ? GetDpiScale()->percent : 100;
}

std::wstring JoinCommandLine(int argc, const char* const* argv) {
    std::wstring line;
    for (int i = 1; i < argc; ++i) {
        // Arguments are mostly paths: the bytes of a name that is not UTF-8 (GBK) are kept as escapes.
        std::wstring arg = np::WideFromPathBytes(argv[i]);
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
    ApplyStartupUiScale();
    // The dump folder must exist before anything can crash into it.
    const std::wstring dumpFolder = GetDumpFolder();
    if (!PathIsDirectoryW(dumpFolder.c_str())) {
        DeleteFileW(dumpFolder.c_str());
        SHCreateDirectoryExW(nullptr, dumpFolder.c_str(), nullptr);
    }
    if (g_hooks.installCrashHandler) {
        g_hooks.installCrashHandler();
    }
    ULONG_PTR gdiplusToken = 0;
    Gdiplus::GdiplusStartupInput gdiplusInput;
    Gdiplus::GdiplusStartup(&gdiplusToken, &gdiplusInput, nullptr);
    if (project->HasUI() && !LoadSkin()) {
        Gdiplus::GdiplusShutdown(gdiplusToken);
        CoUninitialize();
        SetCurrentProject(nullptr);
        return kWorkModeStartFailed;
    }
    if (project->HasUI()) {
        // The shell's boxes and hints join the class registry, its file dialogs the platform's.
        RegisterShellWindows();
    }
    CGeneralEventMgr::Instance().CreateMsgWindow();
    // The rich-edit library is loaded here, once, before any work mode shows a rich edit (loading it
    // registers the "RichEdit20W" window class); the project frees it. Without it the work mode still
    // runs: its rich edits then register the class on first use.
    np::win::RegisterRichEditLibrary();
    HMODULE richEdit = LoadLibraryW(L"RICHED20.DLL");
    if (!richEdit) {
        LogDebugLine(L"Startup: the rich-edit library could not be loaded");
    }
    project->SetRichEditModule(richEdit);

    const int runResult = project->Run(cmdLine, showCommand);

    CGeneralEventMgr::Instance().DestroyMsgWindow();
    Gdiplus::GdiplusShutdown(gdiplusToken);
    CoUninitialize();
    SetCurrentProject(nullptr);
    // Whatever a work mode returns, a normal end is 0; only a work mode missing from this build or one
    // whose start failed says so.
    return runResult == kWorkModeUnavailable || runResult == kWorkModeStartFailed ? runResult : 0;
}

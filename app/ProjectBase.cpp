#include "app/ProjectBase.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

#include "app/CmdLineParser.h"
#include "app/DebugLog.h"
#include "app/PathHelpers.h"
#include "app/ProductDef.h"
#include "app/ProjectCmdLine.h"
#include "app/ServiceCommands.h"
#include "app/StringHelpers.h"
#include "platform/core/KernelObjects.h"
#include "platform/core/Module.h"
#include "platform/core/Process.h"
#include "platform/core/WinError.h"
#include "platform/win/WinUser.h"

namespace {

constexpr int kFindWindowTries = 50;
constexpr DWORD kFindWindowPauseMs = 100;

struct TRunner {
    ProjectRunFn run;
    bool hasUI = true;
};

std::mutex g_runnersLock;
std::map<std::wstring, TRunner>& Runners() {
    static auto* runners = new std::map<std::wstring, TRunner>;
    return *runners;
}

std::mutex g_currentLock;
std::shared_ptr<CProjectBase> g_current;

class CRegisteredProject : public CProjectBase {
public:
    CRegisteredProject(const TProjectNames& names, std::wstring requested, TRunner runner)
        : CProjectBase(names.mutexName, names.windowClass, names.windowTitle),
          m_project(names.project),
          m_requested(std::move(requested)),
          m_runner(std::move(runner)) {}

    bool HasUI() const override { return m_runner.hasUI; }

    int Run(const std::wstring& cmdLine, int showCommand) override {
        if (!m_runner.run) {
            // Name what the caller asked for: an unknown value falls back to the viewer, and a line
            // naming only the viewer would hide the caller's typo.
            std::wstring line = L"Work mode [" + m_requested + L"] is not part of this build";
            if (ToLowerW(m_requested) != ToLowerW(m_project)) {
                line = L"Work mode [" + m_requested + L"] is not a work mode, and its fallback [" + m_project +
                       L"] is not part of this build";
            }
            LogDebugLine(L"%s", line.c_str());
            std::fprintf(stderr, "%s\n", WideToUtf8(line).c_str());
            std::fflush(stderr);
            return kWorkModeUnavailable;
        }
        return m_runner.run(*this, cmdLine, showCommand);
    }

private:
    std::wstring m_project;
    std::wstring m_requested;
    TRunner m_runner;
};

}  // namespace

CProjectBase::CProjectBase(std::wstring mutexName, std::wstring windowClass, std::wstring windowTitle)
    : m_mutexName(std::move(mutexName)),
      m_windowClass(std::move(windowClass)),
      m_windowTitle(std::move(windowTitle)) {}

CProjectBase::~CProjectBase() {
    CloseInstanceMutex();
    if (m_richEdit) {
        FreeLibrary(m_richEdit);
    }
}

void CProjectBase::CloseInstanceMutex() {
    if (m_instanceMutex) {
        CloseHandle(m_instanceMutex);
        m_instanceMutex = nullptr;
    }
}

bool CProjectBase::CreateInstanceMutex() {
    if (m_mutexName.empty()) {
        return false;
    }
    m_instanceMutex = CreateMutexW(nullptr, TRUE, m_mutexName.c_str());
    if (!m_instanceMutex || GetLastError() != ERROR_ALREADY_EXISTS) {
        return false;
    }
    // A stale or foreign holder of the name is not an instance: count our own executable's processes.
    const auto def = GetProductDef();
    const std::wstring exe = GetExeDirPath(def->GetMainExeName().c_str());
    return CountProcessesOfImage(exe, 0) > 1;
}

bool CProjectBase::ForwardToRunningInstance(const std::wstring& cmdLine) {
    if (!m_singleInstance) {
        CreateInstanceMutex();
        return false;
    }
    if (!CreateInstanceMutex()) {
        return false;
    }
    HWND window = nullptr;
    for (int attempt = 0; attempt < kFindWindowTries && !window; ++attempt) {
        window = FindWindowW(m_windowClass.c_str(), m_windowTitle.c_str());
        if (!window) {
            Sleep(kFindWindowPauseMs);
        }
    }
    if (!window) {
        return false;
    }
    DWORD_PTR result = 0;
    if (IsIconic(window)) {
        SendMessageTimeoutW(window, WM_SYSCOMMAND, SC_RESTORE, 0, SMTO_ABORTIFHUNG, 2000, &result);
    }
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    AllowSetForegroundWindow(owner);
    // The whole line goes over: a cut line would lose the last drawings of a long list.
    std::vector<wchar_t> buffer(cmdLine.begin(), cmdLine.end());
    buffer.push_back(L'\0');
    COPYDATASTRUCT copy{};
    copy.dwData = 0;
    copy.cbData = static_cast<DWORD>(cmdLine.size() * sizeof(wchar_t));
    copy.lpData = buffer.data();
    if (!SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy), SMTO_BLOCK, 3000,
                             &result)) {
        // The running instance did not take the command line: run on rather than lose it.
        LogDebugLine(L"Forward command line to running instance failed:%d", static_cast<int>(GetLastError()));
        return false;
    }
    return true;
}

void RegisterProjectRunner(const std::wstring& project, ProjectRunFn run, bool hasUI) {
    std::lock_guard lock(g_runnersLock);
    Runners()[ToLowerW(project)] = TRunner{std::move(run), hasUI};
}

TProjectNames GetProjectNames(const std::wstring& project) {
    const auto def = GetProductDef();
    const std::wstring lower = ToLowerW(project);
    if (lower == L"convert") {
        return {L"Convert", L"qzcadconvertprojectInstanceMutex", L"NorvoCadConverter_Cls_Qev",
                L"Pictora--转换器"};
    }
    if (lower == L"compare") {
        return {L"Compare", L"", L"NorvoCadCompare_Cls_Qev", L"Pictora--图纸比对"};
    }
    if (lower == L"thumimg") {
        return {L"ThumImg", L"", L"", L""};
    }
    return {L"View", L"qzcadviewprojectInstanceMutex", def->GetMainWndClassName(), def->GetProductName3()};
}

std::shared_ptr<CProjectBase> CreateProject(const std::wstring& cmdLine) {
    const auto record = ParseProjectCmdLine(cmdLine);
    if (!record) {
        return nullptr;
    }
    const TProjectNames names = GetProjectNames(record->project);
    TRunner runner;
    {
        std::lock_guard lock(g_runnersLock);
        const auto it = Runners().find(ToLowerW(names.project));
        if (it != Runners().end()) {
            runner = it->second;
        }
    }
    // The thumbnail worker never has windows, whether or not its runner is registered.
    if (names.project == L"ThumImg") {
        runner.hasUI = false;
    }
    const std::wstring requested = record->project.empty() ? names.project : record->project;
    auto project = std::make_shared<CRegisteredProject>(names, requested, std::move(runner));
    // Starting the viewer without a drawing always opens a new process.
    if (names.project == L"View" && record->inputFiles.empty()) {
        project->SetSingleInstance(false);
    }
    return project;
}

std::shared_ptr<CProjectBase> GetCurrentProject() {
    std::lock_guard lock(g_currentLock);
    return g_current;
}

void SetCurrentProject(std::shared_ptr<CProjectBase> project) {
    std::lock_guard lock(g_currentLock);
    g_current = std::move(project);
}

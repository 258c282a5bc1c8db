// The work modes of the program. Each is a project object; the start-up asks the factory for the one
// named by --Project, lets it hand the command line to a running instance of the same work mode, and
// runs it. The work modes' own run operations live with their subsystems and register here.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/core/WinTypes.h"

class CMessageLoopHost;

class CProjectBase {
public:
    CProjectBase(std::wstring mutexName, std::wstring windowClass, std::wstring windowTitle);
    virtual ~CProjectBase();

    virtual bool HasUI() const { return true; }
    virtual int Run(const std::wstring& cmdLine, int showCommand) = 0;

    // True when the command line was handed to a running instance (the process then ends with 0).
    bool ForwardToRunningInstance(const std::wstring& cmdLine);
    // True when another instance of this work mode runs; the mutex stays held by this process.
    bool CreateInstanceMutex();
    void CloseInstanceMutex();

    const std::wstring& GetMutexName() const { return m_mutexName; }
    const std::wstring& GetWindowClass() const { return m_windowClass; }
    const std::wstring& GetWindowTitle() const { return m_windowTitle; }
    bool IsSingleInstance() const { return m_singleInstance != 0; }
    void SetSingleInstance(bool on) { m_singleInstance = on ? 1 : 0; }
    void SetRichEditModule(HMODULE module) { m_richEdit = module; }
    HMODULE GetRichEditModule() const { return m_richEdit; }

private:
    std::wstring m_mutexName;
    std::wstring m_windowClass;
    std::wstring m_windowTitle;
    int m_singleInstance = 1;
    HANDLE m_instanceMutex = nullptr;
    HMODULE m_richEdit = nullptr;
};

// The names of a work mode: its --Project value, instance mutex, main window class and title.
struct TProjectNames {
    std::wstring project;
    std::wstring mutexName;
    std::wstring windowClass;
    std::wstring windowTitle;
};

// A work mode's run operation, registered by the subsystem that builds it.
using ProjectRunFn = std::function<int(CProjectBase& project, const std::wstring& cmdLine, int showCommand)>;
void RegisterProjectRunner(const std::wstring& project, ProjectRunFn run, bool hasUI = true);

// The exit value of a work mode whose subsystem is not part of this build.
constexpr int kWorkModeUnavailable = 2;
// The exit value of a work mode whose start failed (it told the user and wrote the reason to the log).
constexpr int kWorkModeStartFailed = 3;

// "View", "Convert", "Compare" or "ThumImg" (any case); anything else is the viewer.
std::shared_ptr<CProjectBase> CreateProject(const std::wstring& cmdLine);
TProjectNames GetProjectNames(const std::wstring& project);

// The process-wide current project.
std::shared_ptr<CProjectBase> GetCurrentProject();
void SetCurrentProject(std::shared_ptr<CProjectBase> project);

// The service commands that end the process before any work mode is built: the crash-dump upload
// switch "/ud" and --WorkMode "inst", "uninst", "stop" (only "start" goes on).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/WinTypes.h"

// The exit code of "stop" while an executable of the installation still runs (ERROR_BUSY as HRESULT).
constexpr int kStopBusyExitCode = static_cast<int>(0x800700AAu);

// True when the command line carried "/ud" (the process then ends with 0). Only a dump file inside the
// program's own dump folder is ever handed on; any other path is refused and logged.
bool HandleDumpUploadSwitch(const std::wstring& cmdLine);
// The uploader of the online services registers itself here; it receives the checked dump path.
void SetDumpUploadHandler(std::function<void(const std::wstring& dumpPath)> handler);
// The per-user dump folder: the data folder joined with "Dump".
std::wstring GetDumpFolder();

// True when the start-up shall go on ("start"); otherwise exitCode holds the process's exit code.
bool RunWorkModeCommand(const std::wstring& cmdLine, int& exitCode);

// Deletes the folder's content and the folder, keeping every sub-folder named "DocCache". Links are
// removed as links, never followed; only what resolves inside the folder is deleted.
void DeleteFolderKeepDocCache(const std::wstring& folder);
// Executables of the folder and all its sub-folders, breadth first.
std::vector<std::wstring> ListProgramExeFiles(const std::wstring& folder);
// How many running processes other than excludePid were started from exactly this file.
int CountProcessesOfImage(const std::wstring& exePath, DWORD excludePid);
bool GetProcessImagePath(DWORD pid, std::wstring& path);

// Processes: starting programs (CreateProcessW, ShellExecuteExW) with a command line, working
// folder, environment block, standard-stream redirection and show state; waiting for them and
// reading their exit codes; the process list (tool-help snapshot); command lines; the
// environment; anonymous pipes.
// The show state asked for at start (STARTUPINFOW::wShowWindow with STARTF_USESHOWWINDOW, or
// SHELLEXECUTEINFOW::nShow) reaches the child through NP_STARTUP_SHOW, which the child's
// GetStartupInfoW reports; SW_HIDE (0) there starts the program hidden.
// Exit codes are those of this system: 0 to 255 for a normal end (exit(-1) reads back as 255),
// 128 + the signal number for a process killed by a signal, the given code after
// TerminateProcess from this process.
#pragma once

#include <string>
#include <vector>

#include "platform/core/FileSystem.h"
#include "platform/core/KernelObjects.h"
#include "platform/core/Path.h"
#include "platform/core/Thread.h"
#include "platform/core/WinTypes.h"

struct STARTUPINFOW {
    DWORD cb = sizeof(STARTUPINFOW);
    LPWSTR lpReserved = nullptr;
    LPWSTR lpDesktop = nullptr;
    LPWSTR lpTitle = nullptr;
    DWORD dwX = 0;
    DWORD dwY = 0;
    DWORD dwXSize = 0;
    DWORD dwYSize = 0;
    DWORD dwXCountChars = 0;
    DWORD dwYCountChars = 0;
    DWORD dwFillAttribute = 0;
    DWORD dwFlags = 0;
    WORD wShowWindow = 0;
    WORD cbReserved2 = 0;
    BYTE* lpReserved2 = nullptr;
    HANDLE hStdInput = nullptr;
    HANDLE hStdOutput = nullptr;
    HANDLE hStdError = nullptr;
};
using LPSTARTUPINFOW = STARTUPINFOW*;
using STARTUPINFO = STARTUPINFOW;

struct PROCESS_INFORMATION {
    HANDLE hProcess = nullptr;
    HANDLE hThread = nullptr;
    DWORD dwProcessId = 0;
    DWORD dwThreadId = 0;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

constexpr DWORD STARTF_USESHOWWINDOW = 0x00000001;
constexpr DWORD STARTF_USESTDHANDLES = 0x00000100;
constexpr DWORD DEBUG_PROCESS = 0x00000001;
constexpr DWORD DETACHED_PROCESS = 0x00000008;
constexpr DWORD CREATE_NEW_CONSOLE = 0x00000010;
constexpr DWORD NORMAL_PRIORITY_CLASS = 0x00000020;
constexpr DWORD CREATE_UNICODE_ENVIRONMENT = 0x00000400;
constexpr DWORD CREATE_NO_WINDOW = 0x08000000;

constexpr DWORD PROCESS_TERMINATE = 0x0001;
constexpr DWORD PROCESS_VM_READ = 0x0010;
constexpr DWORD PROCESS_QUERY_INFORMATION = 0x0400;
constexpr DWORD PROCESS_QUERY_LIMITED_INFORMATION = 0x1000;
constexpr DWORD PROCESS_ALL_ACCESS = 0x001FFFFF;

// The environment block is wide ("A=B\0C=D\0\0") with CREATE_UNICODE_ENVIRONMENT, ANSI
// otherwise; null inherits this process's environment. A program named without a folder is
// searched in the program folder and PATH (not in the current folder); a missing "x.exe" falls
// back to "x". Standard handles (STARTF_USESTDHANDLES) are file or pipe handles; null ones read from
// and write to /dev/null. CREATE_SUSPENDED is not supported (ERROR_NOT_SUPPORTED).
// hThread refers to the same process object as hProcess (this system has no separate first
// thread handle); both must be closed.
BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCWSTR currentDirectory, LPSTARTUPINFOW startupInfo,
                    LPPROCESS_INFORMATION processInformation);
void GetStartupInfoW(LPSTARTUPINFOW startupInfo);
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
BOOL TerminateProcess(HANDLE process, UINT exitCode);
[[noreturn]] void ExitProcess(UINT exitCode);
// Any process of this user; ERROR_INVALID_PARAMETER when there is no such process.
HANDLE OpenProcess(DWORD access, BOOL inherit, DWORD processId);
DWORD GetProcessId(HANDLE process);
DWORD GetCurrentProcessId();
// The pseudo-handle of this process (the value -1); it needs no closing.
HANDLE GetCurrentProcess();
// The executable's full path. size holds the buffer size in and the length out.
BOOL QueryFullProcessImageNameW(HANDLE process, DWORD flags, LPWSTR buffer, LPDWORD size);
DWORD GetModuleFileNameExW(HANDLE process, HMODULE module, LPWSTR buffer, DWORD bufferChars);

constexpr int SE_ERR_FNF = 2;
constexpr int SE_ERR_PNF = 3;
constexpr int SE_ERR_ACCESSDENIED = 5;
constexpr int SE_ERR_NOASSOC = 31;
constexpr ULONG SEE_MASK_DEFAULT = 0x00000000;
constexpr ULONG SEE_MASK_NOCLOSEPROCESS = 0x00000040;
constexpr ULONG SEE_MASK_NOASYNC = 0x00000100;
constexpr ULONG SEE_MASK_FLAG_NO_UI = 0x00000400;

struct SHELLEXECUTEINFOW {
    DWORD cbSize = sizeof(SHELLEXECUTEINFOW);
    ULONG fMask = 0;
    HWND hwnd = nullptr;
    LPCWSTR lpVerb = nullptr;
    LPCWSTR lpFile = nullptr;
    LPCWSTR lpParameters = nullptr;
    LPCWSTR lpDirectory = nullptr;
    int nShow = 0;
    HINSTANCE hInstApp = nullptr;
    void* lpIDList = nullptr;
    LPCWSTR lpClass = nullptr;
    HKEY hkeyClass = nullptr;
    DWORD dwHotKey = 0;
    HANDLE hIcon = nullptr;
    HANDLE hProcess = nullptr;
};
using LPSHELLEXECUTEINFOW = SHELLEXECUTEINFOW*;

// An executable file is started with the parameters (split by the command-line rules); any
// other file, folder or URL is handed to the desktop's opener (xdg-open). "explorer.exe" stands
// for the desktop's file manager: its path parameter opens that folder, and "/select,path" opens
// the folder holding path. Verbs: null, "open",
// "runas" (no elevation here: started as the user), "explore" and "edit". hInstApp is 42 on
// success, an SE_ERR_ code on failure.
BOOL ShellExecuteExW(LPSHELLEXECUTEINFOW info);
HINSTANCE ShellExecuteW(HWND window, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                        int show);

// The tool-help process list.
constexpr DWORD TH32CS_SNAPPROCESS = 0x00000002;
struct PROCESSENTRY32W {
    DWORD dwSize = sizeof(PROCESSENTRY32W);
    DWORD cntUsage = 0;
    DWORD th32ProcessID = 0;
    ULONG_PTR th32DefaultHeapID = 0;
    DWORD th32ModuleID = 0;
    DWORD cntThreads = 0;
    DWORD th32ParentProcessID = 0;
    LONG pcPriClassBase = 0;
    DWORD dwFlags = 0;
    WCHAR szExeFile[MAX_PATH] = {};  // the executable's file name, without folder
};
using LPPROCESSENTRY32W = PROCESSENTRY32W*;
HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId);
// dwSize must be set to sizeof(PROCESSENTRY32W) (ERROR_BAD_LENGTH otherwise).
BOOL Process32FirstW(HANDLE snapshot, LPPROCESSENTRY32W entry);
BOOL Process32NextW(HANDLE snapshot, LPPROCESSENTRY32W entry);

// Command lines, split and joined by the C runtime's rules (quotes group, backslashes escape
// only before a quote, "" inside quotes is a quote; the program name takes no escapes).
// A process started by CreateProcessW gets its command line back exactly as the parent wrote it
// (passed along in NP_COMMAND_LINE); others get their arguments joined and quoted.
LPWSTR GetCommandLineW();
// One block from LocalAlloc: free it with LocalFree.
LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* argc);

// The environment: names are matched without regard to case when the exact name is missing;
// TEMP, TMP, APPDATA, LOCALAPPDATA, USERPROFILE, PUBLIC and ProgramData read as their mapped
// folders when this system's environment does not set them.
DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD bufferChars);
BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value);
// Replaces %NAME% references; unknown names stay as written. Returns the size needed including
// the terminating zero.
DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD destinationChars);
LPWSTR GetEnvironmentStringsW();
BOOL FreeEnvironmentStringsW(LPWSTR block);

// Anonymous pipes; both ends are handles for ReadFile/WriteFile.
BOOL CreatePipe(HANDLE* readPipe, HANDLE* writePipe, LPSECURITY_ATTRIBUTES attributes, DWORD size);
// Only the number of bytes waiting is supported here (buffer must be null).
BOOL PeekNamedPipe(HANDLE pipe, LPVOID buffer, DWORD bufferSize, LPDWORD bytesRead, LPDWORD totalBytesAvail,
                   LPDWORD bytesLeftThisMessage);
BOOL SetHandleInformation(HANDLE object, DWORD mask, DWORD flags);

constexpr DWORD STD_INPUT_HANDLE = static_cast<DWORD>(-10);
constexpr DWORD STD_OUTPUT_HANDLE = static_cast<DWORD>(-11);
constexpr DWORD STD_ERROR_HANDLE = static_cast<DWORD>(-12);
// A handle on the process's standard stream (the same handle on every call); usable with
// ReadFile/WriteFile and as a standard handle of a child. INVALID_HANDLE_VALUE for other ids.
HANDLE GetStdHandle(DWORD id);
constexpr DWORD HANDLE_FLAG_INHERIT = 0x1;

inline BOOL CreateProcess(LPCWSTR app, LPWSTR cmd, LPSECURITY_ATTRIBUTES pa, LPSECURITY_ATTRIBUTES ta,
                          BOOL inherit, DWORD flags, LPVOID env, LPCWSTR dir, LPSTARTUPINFOW si,
                          LPPROCESS_INFORMATION pi) {
    return CreateProcessW(app, cmd, pa, ta, inherit, flags, env, dir, si, pi);
}
inline BOOL ShellExecuteEx(LPSHELLEXECUTEINFOW info) {
    return ShellExecuteExW(info);
}
inline DWORD GetEnvironmentVariable(LPCWSTR name, LPWSTR buffer, DWORD size) {
    return GetEnvironmentVariableW(name, buffer, size);
}

namespace np {

std::vector<std::wstring> SplitCommandLine(std::wstring_view commandLine);
// Quotes an argument so that SplitCommandLine gives it back unchanged.
std::wstring QuoteArgument(std::wstring_view argument);

}  // namespace np

// What the program asks about the system: the Windows version it believes it runs on, processor
// architecture and counts, memory page size, computer and user names.
// This platform presents itself as Windows 10 (10.0, build 19045), a workstation, so that
// version checks take their modern paths; RtlGetVersion is also reachable through
// GetProcAddress(LoadLibraryW(L"ntdll.dll"), "RtlGetVersion"), and GetNativeSystemInfo,
// GetSystemInfo and QueryFullProcessImageNameW through "kernel32.dll", as callers look them up
// by name.
#pragma once

#include "platform/core/WinTypes.h"

struct OSVERSIONINFOEXW {
    DWORD dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXW);
    DWORD dwMajorVersion = 0;
    DWORD dwMinorVersion = 0;
    DWORD dwBuildNumber = 0;
    DWORD dwPlatformId = 0;
    WCHAR szCSDVersion[128] = {};
    WORD wServicePackMajor = 0;
    WORD wServicePackMinor = 0;
    WORD wSuiteMask = 0;
    BYTE wProductType = 0;
    BYTE wReserved = 0;
};
struct OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
    DWORD dwMajorVersion = 0;
    DWORD dwMinorVersion = 0;
    DWORD dwBuildNumber = 0;
    DWORD dwPlatformId = 0;
    WCHAR szCSDVersion[128] = {};
};
using LPOSVERSIONINFOW = OSVERSIONINFOW*;
using RTL_OSVERSIONINFOW = OSVERSIONINFOW;
using PRTL_OSVERSIONINFOW = OSVERSIONINFOW*;

constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
constexpr BYTE VER_NT_WORKSTATION = 1;
constexpr BYTE VER_NT_DOMAIN_CONTROLLER = 2;
constexpr BYTE VER_NT_SERVER = 3;
using NTSTATUS = LONG;
constexpr NTSTATUS STATUS_SUCCESS = 0;
constexpr NTSTATUS STATUS_INVALID_PARAMETER = static_cast<NTSTATUS>(0xC000000Du);

// Both accept an OSVERSIONINFOW or an OSVERSIONINFOEXW, told apart by dwOSVersionInfoSize.
NTSTATUS RtlGetVersion(PRTL_OSVERSIONINFOW info);
BOOL GetVersionExW(LPOSVERSIONINFOW info);

constexpr WORD PROCESSOR_ARCHITECTURE_INTEL = 0;
constexpr WORD PROCESSOR_ARCHITECTURE_ARM = 5;
constexpr WORD PROCESSOR_ARCHITECTURE_IA64 = 6;
constexpr WORD PROCESSOR_ARCHITECTURE_AMD64 = 9;
constexpr WORD PROCESSOR_ARCHITECTURE_ARM64 = 12;
constexpr WORD PROCESSOR_ARCHITECTURE_UNKNOWN = 0xFFFF;

struct SYSTEM_INFO {
    WORD wProcessorArchitecture = 0;
    WORD wReserved = 0;
    DWORD dwPageSize = 0;
    LPVOID lpMinimumApplicationAddress = nullptr;
    LPVOID lpMaximumApplicationAddress = nullptr;
    DWORD_PTR dwActiveProcessorMask = 0;
    DWORD dwNumberOfProcessors = 0;
    DWORD dwProcessorType = 0;
    DWORD dwAllocationGranularity = 0;
    WORD wProcessorLevel = 0;
    WORD wProcessorRevision = 0;
};
using LPSYSTEM_INFO = SYSTEM_INFO*;

void GetSystemInfo(LPSYSTEM_INFO info);
void GetNativeSystemInfo(LPSYSTEM_INFO info);

constexpr DWORD MAX_COMPUTERNAME_LENGTH = 15;
// size holds the buffer size in characters in, and the length (without the zero) out; a short
// buffer gives ERROR_BUFFER_OVERFLOW (computer name) or ERROR_INSUFFICIENT_BUFFER (user name)
// with the size needed.
BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size);
// Here size counts the zero, as on Windows.
BOOL GetUserNameW(LPWSTR buffer, LPDWORD size);

namespace np {

// Registers the system library functions that callers look up by name (done on first use of
// LoadLibraryW / GetModuleHandleW).
void RegisterSystemLibraryFunctions();

}  // namespace np

/*
 * Answers Windows system queries from POSIX sources and fixed values. The version calls share
 * FillVersion and the two system information calls share FillSystemInfo, so each pair gives the
 * same data and differs at most in how failure is reported. The computer and user name calls
 * convert the host's UTF-8 text to wide characters and then follow the size-in, size-out buffer
 * protocol. The last function makes some of these calls reachable by library and function name.
 */
#include "platform/core/SystemInfo.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstring>
#include <cwchar>
#include <string>

#include "platform/core/CodePage.h"
#include "platform/core/KernelObjects.h"
#include "platform/core/Module.h"
#include "platform/core/Process.h"
#include "platform/core/WinError.h"

namespace {

constexpr DWORD kMajor = 10;
constexpr DWORD kMinor = 0;
constexpr DWORD kBuild = 19045;

WORD Architecture() {
    utsname u{};
    if (uname(&u) != 0)
        return PROCESSOR_ARCHITECTURE_UNKNOWN;
    std::string m = u.machine;
    if (m == "x86_64")
        return PROCESSOR_ARCHITECTURE_AMD64;
    if (m == "aarch64" || m == "arm64")
        return PROCESSOR_ARCHITECTURE_ARM64;
    // Matches the i386 to i686 family: in "i686" the first character is 'i' and the text from
    // index 2 is "86".
    if (m.size() == 4 && m[0] == 'i' && m.substr(2) == "86")
        return PROCESSOR_ARCHITECTURE_INTEL;
    // Searching backwards from position 0 makes this a prefix test, so "armv7l" matches. The
    // 64-bit names are tested earlier because "arm64" has this prefix too.
    if (m.rfind("arm", 0) == 0)
        return PROCESSOR_ARCHITECTURE_ARM;
    return PROCESSOR_ARCHITECTURE_UNKNOWN;
}

void FillSystemInfo(LPSYSTEM_INFO info) {
    if (!info)
        return;
    *info = SYSTEM_INFO{};
    info->wProcessorArchitecture = Architecture();
    info->dwPageSize = static_cast<DWORD>(sysconf(_SC_PAGESIZE));
    // sysconf gives -1 when it cannot tell; one processor is reported then, so callers dividing by
    // the count never meet zero.
    long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    info->dwNumberOfProcessors = static_cast<DWORD>(cpus > 0 ? cpus : 1);
    // One bit is set per processor: 8 processors give (1 << 8) - 1 = 0xFF. From 64 up the mask is
    // all ones, since shifting a 64-bit value by 64 is undefined.
    info->dwActiveProcessorMask =
        info->dwNumberOfProcessors >= 64 ? ~DWORD_PTR(0) : (DWORD_PTR(1) << info->dwNumberOfProcessors) - 1;
    info->dwAllocationGranularity = kAllocationGranularity;
    info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<std::uintptr_t>(0x10000));
    info->lpMaximumApplicationAddress =
        reinterpret_cast<LPVOID>(static_cast<std::uintptr_t>(0x7FFFFFFEFFFFull));
}

// The caller must fill in dwOSVersionInfoSize first, as it is the only sign of which structure was
// passed. Any other size is refused before a field is written.
bool FillVersion(OSVERSIONINFOW* info) {
    if (!info)
        return false;
    DWORD size = info->dwOSVersionInfoSize;
    if (size != sizeof(OSVERSIONINFOW) && size != sizeof(OSVERSIONINFOEXW))
        return false;
    info->dwMajorVersion = kMajor;
    info->dwMinorVersion = kMinor;
    info->dwBuildNumber = kBuild;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    info->szCSDVersion[0] = 0;
    if (size == sizeof(OSVERSIONINFOEXW)) {
        // The larger structure begins with the same fields in the same order, so the extra ones
        // lie beyond them; the size check keeps these writes out of a caller's smaller structure.
        auto* ex = reinterpret_cast<OSVERSIONINFOEXW*>(info);
        ex->wServicePackMajor = 0;
        ex->wServicePackMinor = 0;
        ex->wSuiteMask = 0x0100;  // single user
        ex->wProductType = VER_NT_WORKSTATION;
    }
    return true;
}

}  // namespace

NTSTATUS RtlGetVersion(PRTL_OSVERSIONINFOW info) {
    return FillVersion(info) ? STATUS_SUCCESS : STATUS_INVALID_PARAMETER;
}

BOOL GetVersionExW(LPOSVERSIONINFOW info) {
    if (!FillVersion(info)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    return TRUE;
}

void GetSystemInfo(LPSYSTEM_INFO info) {
    FillSystemInfo(info);
    // A 32-bit view would report x86 here; the program is 64-bit, so both calls agree.
}

void GetNativeSystemInfo(LPSYSTEM_INFO info) {
    FillSystemInfo(info);
}

BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size) {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The zeroed array and the byte held back keep the name terminated even if gethostname cuts it
    // short. If that call fails the name is simply empty.
    char host[256] = {};
    gethostname(host, sizeof(host) - 1);
    std::wstring name = np::WideFromUtf8(host);
    // NetBIOS names are upper case and at most 15 characters, up to the first dot.
    name = name.substr(0, name.find(L'.'));
    // "my-workstation-01.local" loses its suffix at the dot, is cut from 17 to 15 characters and
    // ends as "MY-WORKSTATION-".
    if (name.size() > MAX_COMPUTERNAME_LENGTH)
        name.resize(MAX_COMPUTERNAME_LENGTH);
    for (auto& c : name) {
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    // A null buffer works as a size query. For the name "PC" the caller needs room for 3 and is
    // told 3 on failure, but gets 2 back on success.
    if (!buffer || *size < name.size() + 1) {
        *size = static_cast<DWORD>(name.size() + 1);
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    std::wmemcpy(buffer, name.c_str(), name.size() + 1);
    *size = static_cast<DWORD>(name.size());
    return TRUE;
}

BOOL GetUserNameW(LPWSTR buffer, LPDWORD size) {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string user;
    // A user id with no passwd entry leaves the name empty instead of failing the call.
    if (passwd* pw = getpwuid(getuid()); pw && pw->pw_name)
        user = pw->pw_name;
    std::wstring name = np::WideFromUtf8(user);
    if (!buffer || *size < name.size() + 1) {
        *size = static_cast<DWORD>(name.size() + 1);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::wmemcpy(buffer, name.c_str(), name.size() + 1);
    *size = static_cast<DWORD>(name.size() + 1);
    return TRUE;
}

namespace np {

// The pointers are stored as plain FARPROC, so a caller must cast back to the exact signature
// before calling.
void RegisterSystemLibraryFunctions() {
    RegisterProcAddress(L"ntdll.dll", "RtlGetVersion", reinterpret_cast<FARPROC>(&RtlGetVersion));
    RegisterProcAddress(L"kernel32.dll", "GetNativeSystemInfo",
                        reinterpret_cast<FARPROC>(&GetNativeSystemInfo));
    RegisterProcAddress(L"kernel32.dll", "GetSystemInfo", reinterpret_cast<FARPROC>(&GetSystemInfo));
    RegisterProcAddress(L"kernel32.dll", "QueryFullProcessImageNameW",
                        reinterpret_cast<FARPROC>(&QueryFullProcessImageNameW));
}

}  // namespace np

#include "app/InstallInfo.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "app/PathHelpers.h"
#include "app/ProductDef.h"
#include "app/StringHelpers.h"
#include "app/SystemHelpers.h"
#include "platform/core/GlobalMemory.h"
#include "platform/core/Module.h"
#include "platform/core/Registry.h"
#include "platform/core/SystemInfo.h"
#include "platform/win/WinUser.h"

namespace {

constexpr DWORD kPlatformWin32s = 0;
constexpr DWORD kPlatformWin9x = 1;

std::mutex g_lock;
bool g_osFilled = false;
TOsVersionRecord g_os;
std::wstring g_installedVersion;
std::wstring g_installTime;
std::wstring g_installPid;

// Registry values read once they are known; an empty answer is asked again next time.
std::wstring CachedRegString(std::wstring& cache, HKEY root, const std::wstring& key, const wchar_t* value) {
    {
        std::lock_guard lock(g_lock);
        if (!cache.empty()) {
            return cache;
        }
    }
    std::wstring text = ReadRegString(root, key, value);
    std::lock_guard lock(g_lock);
    if (cache.empty()) {
        cache = text;
    }
    return cache;
}

std::wstring IniValue(const wchar_t* key) {
    std::wstring value;
    ReadProductIniString(GetConfigIniPath(), key, value);
    return value;
}

}  // namespace

TOsVersionRecord ClassifyWindows(DWORD platformId, DWORD major, DWORD minor, DWORD build, BYTE productType) {
    const bool workstation = productType == VER_NT_WORKSTATION;
    if (platformId == kPlatformWin32s)
        return {L"Windows 3.2", 1};
    if (platformId == kPlatformWin9x) {
        if (major == 4 && (minor == 0 || minor == 10))
            return {L"Windows 9x", 8};
        if (major == 4 && minor == 90)
            return {L"Windows ME", 32};
        return {};
    }
    if (platformId != VER_PLATFORM_WIN32_NT)
        return {};
    if (major <= 4)
        return {L"Windows NT", 64};
    if (major == 5) {
        if (minor == 0)
            return {L"Windows 2000", 128};
        if (minor == 1)
            return {L"Windows XP", 256};
        if (minor == 2)
            return workstation ? TOsVersionRecord{L"Windows XP", 256}
                               : TOsVersionRecord{L"Windows 2003", 512};
        return {};
    }
    if (major == 6) {
        switch (minor) {
            case 0:
                return workstation ? TOsVersionRecord{L"Windows Vista", 1024}
                                   : TOsVersionRecord{L"Windows Server 2008", 32768};
            case 1:
                return workstation ? TOsVersionRecord{L"Windows 7", 2048}
                                   : TOsVersionRecord{L"Windows Server 2008 R2", 32768};
            case 2:
                return workstation ? TOsVersionRecord{L"Windows 8", 4096}
                                   : TOsVersionRecord{L"Windows Server 2012", 65536};
            case 3:
                return workstation ? TOsVersionRecord{L"Windows 8.1", 8192}
                                   : TOsVersionRecord{L"Windows Server 2012 R2", 65536};
            default:
                return {};
        }
    }
    if (major == 10 && minor == 0) {
        if (!workstation)
            return {L"Windows Server 2016", 131072};
        return build >= 22000 ? TOsVersionRecord{L"Windows 11", 262144}
                              : TOsVersionRecord{L"Windows 10", 16384};
    }
    return {};
}

bool GetOsVersionName() {
    {
        std::lock_guard lock(g_lock);
        if (g_osFilled) {
            return true;
        }
    }
    using RtlGetVersionFn = NTSTATUS (*)(PRTL_OSVERSIONINFOW);
    const auto rtl =
        reinterpret_cast<RtlGetVersionFn>(GetProcAddress(LoadLibraryW(L"NtDll.dll"), "RtlGetVersion"));
    OSVERSIONINFOEXW info{};
    const bool viaRtl = rtl && rtl(reinterpret_cast<PRTL_OSVERSIONINFOW>(&info)) == STATUS_SUCCESS;
    if (!viaRtl && !GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&info))) {
        return false;
    }
    TOsVersionRecord record = ClassifyWindows(info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion,
                                              info.dwBuildNumber, info.wProductType);
    SYSTEM_INFO system{};
    GetNativeSystemInfo(&system);
    // x86 clears the flag, AMD64 and IA64 set it; any other architecture (ARM64) leaves it cleared.
    record.is64Bit = system.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
                     system.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64;
    std::lock_guard lock(g_lock);
    g_os = record;
    g_osFilled = true;
    return true;
}

TOsVersionRecord GetOsVersionRecord() {
    GetOsVersionName();
    std::lock_guard lock(g_lock);
    return g_os;
}

std::wstring GetInstalledVersion() {
    return CachedRegString(g_installedVersion, HKEY_LOCAL_MACHINE, GetProductDef()->GetUninstallRegKey(),
                           L"DisplayVersion");
}

std::wstring GetProductVersion() {
    std::wstring version = GetInstalledVersion();
    if (version.empty()) {
        version = IniValue(L"ProgVer");
    }
    return version.empty() ? GetProductDef()->GetVersion() : version;
}

std::wstring GetInstallTime() {
    return CachedRegString(g_installTime, HKEY_LOCAL_MACHINE, GetProductDef()->GetUninstallRegKey(),
                           L"InstallTime");
}

std::uint32_t GetInstallTimestamp() {
    std::wstring text = GetInstallTime();
    if (text.empty()) {
        const std::wstring seconds = IniValue(L"InsTM");
        if (!seconds.empty()) {
            text = FormatLocalTime(static_cast<std::time_t>(std::wcstoll(seconds.c_str(), nullptr, 10)));
        }
    }
    if (!text.empty()) {
        std::tm t{};
        short y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
        if (std::sscanf(WideToUtf8(text).c_str(), "%hd-%hd-%hd %hd:%hd:%hd", &y, &mo, &d, &h, &mi, &s) == 6 &&
            mo >= 1 && mo <= 12 && d >= 1 && d <= 31 && h >= 0 && h < 24 && mi >= 0 && mi < 60 && s >= 0 &&
            s < 61) {
            t.tm_year = y - 1900;
            t.tm_mon = mo - 1;
            t.tm_mday = d;
            t.tm_hour = h;
            t.tm_min = mi;
            t.tm_sec = s;
            t.tm_isdst = -1;
            const std::time_t result = std::mktime(&t);
            if (result > 0) {
                return static_cast<std::uint32_t>(result);
            }
        }
    }
    return static_cast<std::uint32_t>(std::time(nullptr));
}

std::wstring GetInstallPid() {
    return CachedRegString(g_installPid, HKEY_LOCAL_MACHINE, GetProductDef()->GetAppPathsRegKey(), L"Pid");
}

std::wstring GetInstallChannel() {
    std::wstring channel = GetInstallPid();
    if (channel.empty()) {
        channel = IniValue(L"DPid");
    }
    return channel.empty() ? L"Home" : channel;
}

std::wstring GetPopExtra() {
    return ReadRegString(HKEY_CURRENT_USER, GetProductDef()->GetAppPathsRegKey(), L"PopExtra");
}

bool CopyTextToClipboard(const std::wstring& text) {
    if (!OpenClipboard(nullptr)) {
        return false;
    }
    bool ok = false;
    if (EmptyClipboard()) {
        const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
        if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
            std::memcpy(GlobalLock(memory), text.c_str(), bytes);
            GlobalUnlock(memory);
            ok = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
            if (!ok) {
                GlobalFree(memory);
            }
        }
    }
    CloseClipboard();
    return ok;
}

void np_test::ResetInstallInfoCaches() {
    std::lock_guard lock(g_lock);
    g_osFilled = false;
    g_os = {};
    g_installedVersion.clear();
    g_installTime.clear();
    g_installPid.clear();
}

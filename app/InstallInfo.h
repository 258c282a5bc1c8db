// Which Windows the program believes it runs on, and what the installer recorded about this
// installation (version, time, channel), with the fallbacks each value has.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/WinTypes.h"

struct TOsVersionRecord {
    std::wstring name;  // "Windows 10", ... ; empty when not in the table
    std::uint32_t kind = 0;
    bool is64Bit = false;
};

// The table of Windows kinds: name and kind code for a platform id, version and product type.
TOsVersionRecord ClassifyWindows(DWORD platformId, DWORD major, DWORD minor, DWORD build, BYTE productType);

// Fills the process-wide record once; false only when no version call works (a later call retries).
bool GetOsVersionName();
TOsVersionRecord GetOsVersionRecord();

std::wstring GetInstalledVersion();
// Never empty: installed version, else "ProgVer" of the configuration ini, else the built-in version.
std::wstring GetProductVersion();
std::wstring GetInstallTime();
// Seconds since 1970 of the installation; the current time when it cannot be had.
std::uint32_t GetInstallTimestamp();
std::wstring GetInstallPid();
// Never empty: the installation id, else "DPid" of the configuration ini, else "Home".
std::wstring GetInstallChannel();
std::wstring GetPopExtra();

bool CopyTextToClipboard(const std::wstring& text);

namespace np_test {
void ResetInstallInfoCaches();
}  // namespace np_test

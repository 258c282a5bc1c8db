/*
 * Wraps system calls for the registry, version resources, ini files, opening documents, time,
 * network state and windows. Some functions build on others: the registry string reader interprets
 * what the raw value reader returns, and the version text comes from the fixed version record.
 * Both functions that open a document find a program through a registry key and hand it to one
 * helper, which falls back to the default program. The readers report failure as an empty value or
 * false, so callers need no exception handling for a missing key or file.
 */
#include "app/SystemHelpers.h"

#include <cstring>
#include <cwchar>
#include <vector>

#include "app/PathHelpers.h"
#include "app/ProductDef.h"
#include "app/StringHelpers.h"
#include "platform/core/IniFile.h"
#include "platform/core/IpHelper.h"
#include "platform/core/Module.h"
#include "platform/core/Path.h"
#include "platform/core/Process.h"
#include "platform/core/Registry.h"
#include "platform/core/SystemInfo.h"
#include "platform/core/Time.h"
#include "platform/core/VersionResource.h"
#include "platform/core/WinError.h"
#include "platform/win/WinUser.h"

// Asks twice: first without a buffer for the size, then for the data. On failure the result is
// empty and the type 0. A value that exists without data is empty as well, but keeps its type.
// `type` may be null.
std::vector<BYTE> ReadRegValue(HKEY root, const std::wstring& subKey, const std::wstring& valueName,
                               DWORD* type) {
    DWORD valueType = 0;
    DWORD size = 0;
    std::vector<BYTE> data;
    if (SHGetValueW(root, subKey.c_str(), valueName.c_str(), &valueType, nullptr, &size) != ERROR_SUCCESS) {
        if (type)
            *type = 0;
        return data;
    }
    data.resize(size);
    if (SHGetValueW(root, subKey.c_str(), valueName.c_str(), &valueType, data.data(), &size) !=
        ERROR_SUCCESS) {
        data.clear();
        valueType = 0;
    } else {
        // The second call writes back the number of bytes it really delivered, which can be
        // smaller than the size announced before.
        data.resize(size);
    }
    if (type)
        *type = valueType;
    return data;
}

std::wstring ReadRegString(HKEY root, const std::wstring& subKey, const std::wstring& valueName) {
    DWORD type = 0;
    const std::vector<BYTE> data = ReadRegValue(root, subKey, valueName, &type);
    if (data.empty() || (type != REG_SZ && type != REG_MULTI_SZ)) {
        return {};
    }
    // Registry strings are wide characters; the text ends at the first terminator.
    std::wstring text(data.size() / sizeof(wchar_t), L'\0');
    // The element count was rounded down, so an incomplete character at the end is left out and
    // the copy stays inside both buffers.
    std::memcpy(text.data(), data.data(), text.size() * sizeof(wchar_t));
    // Without any terminator find returns npos, and substr then keeps the whole text.
    return text.substr(0, text.find(L'\0'));
}

LONG WriteRegString(HKEY root, const wchar_t* subKey, const std::wstring& valueName, const std::wstring& data,
                    DWORD dataBytes) {
    // With a null `subKey` the value goes directly under `root`.
    HKEY key = root;
    if (subKey) {
        const LSTATUS created = RegCreateKeyExW(root, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                                KEY_ALL_ACCESS, nullptr, &key, nullptr);
        if (created != ERROR_SUCCESS) {
            return created;
        }
    }
    // The caller's byte size counts the terminator, as the registry expects.
    const DWORD bytes = std::min<DWORD>(dataBytes, static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    // The size was capped at the string plus its terminator, so a `dataBytes` that is too large
    // cannot make the call read past the text. For "abc" the cap is four characters. A smaller
    // size is passed on as given.
    const LSTATUS result =
        RegSetValueExW(key, valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()), bytes);
    // Only a key opened here is closed; `root` belongs to the caller.
    if (subKey) {
        RegCloseKey(key);
    }
    return result;
}

namespace {

const wchar_t kPdfAppKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Quillet.exe";
const wchar_t kImageViewerKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\QZGlimora.exe";

// The program named by a launcher key opens the file when it exists; otherwise the desktop's default
// program for the file's type does. The file goes as one argument, never through a shell.
void OpenWithProgram(const std::wstring& program, const std::wstring& file) {
    // PathFileExistsW also accepts folders, hence the second test. An empty path, as left by a
    // missing launcher key, goes straight to the default program.
    if (!program.empty() && PathFileExistsW(program.c_str()) && !PathIsDirectoryW(program.c_str())) {
        const std::wstring quoted = L"\"" + file + L"\"";
        ShellExecuteW(nullptr, L"open", program.c_str(), quoted.c_str(), nullptr, SW_SHOWNORMAL);
        return;
    }
    ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// The launcher value of a key (at most 260 characters); whether the key could be opened at all.
bool ReadLauncher(const wchar_t* key, std::wstring& value) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS)
        return false;
    wchar_t buffer[261] = {};
    // Leaves the last, zeroed character out of the size, so a value stored without its terminator
    // still ends inside the buffer.
    DWORD size = sizeof(buffer) - sizeof(wchar_t);
    DWORD type = 0;
    // A value over the limit makes the query fail, and another type such as REG_EXPAND_SZ is
    // passed over. In both cases `value` keeps what it held, while the function still returns true
    // because the key was opened.
    if (RegQueryValueExW(h, L"Launcher", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ)
        value = buffer;
    RegCloseKey(h);
    return true;
}

}  // namespace

bool GetFixedFileInfo(const std::wstring& path, VS_FIXEDFILEINFO& info) {
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    if (size == 0) {
        return false;
    }
    std::vector<BYTE> block(size);
    void* fixed = nullptr;
    UINT length = 0;
    // The root block "\\" holds the fixed record. The length test makes sure a complete record is
    // there before it is copied.
    if (!GetFileVersionInfoW(path.c_str(), handle, size, block.data()) ||
        !VerQueryValueW(block.data(), L"\\", &fixed, &length) || length < sizeof info) {
        return false;
    }
    // `fixed` points into `block`, which dies with this function, so the record has to be copied
    // out.
    std::memcpy(&info, fixed, sizeof info);
    return true;
}

std::wstring GetFileVersionString(const std::wstring& path) {
    if (path.empty() || !PathFileExistsW(path.c_str())) {
        return std::wstring();
    }
    VS_FIXEDFILEINFO info{};
    if (!GetFixedFileInfo(path, info)) {
        return L"0.0.0.0";
    }
    wchar_t text[64];
    swprintf(text, 64, L"%d.%d.%d.%d", int(info.dwFileVersionMS >> 16), int(info.dwFileVersionMS & 0xFFFF),
             int(info.dwFileVersionLS >> 16), int(info.dwFileVersionLS & 0xFFFF));
    return text;
}

void OpenWithPdfApp(const std::wstring& file) {
    std::wstring launcher;
    // The return value can be ignored: without the key `launcher` stays empty, and the file opens
    // in the default program.
    ReadLauncher(kPdfAppKey, launcher);
    OpenWithProgram(launcher, file);
}

std::wstring GetImageViewerExePath() {
    std::wstring launcher;
    if (!ReadLauncher(kImageViewerKey, launcher))
        return {};
    return GetDirectoryFromPath(launcher, true) + L"Glimora.exe";
}

void OpenWithImageViewer(const std::wstring& file) {
    OpenWithProgram(GetImageViewerExePath(), file);
}

bool ReadProductIniString(const std::wstring& iniPath, const std::wstring& key, std::wstring& out) {
    wchar_t buffer[MAX_PATH] = {};
    // "**" is the default for a missing key, so a single test of the first character covers both
    // that case and stored values beginning with "*". A key present with an empty value returns
    // true with `out` empty. Longer values are cut to MAX_PATH - 1 characters.
    GetPrivateProfileStringW(GetProductDef()->GetConfigSectionName().c_str(), key.c_str(), L"**", buffer,
                             MAX_PATH, iniPath.c_str());
    if (buffer[0] == L'*') {
        return false;
    }
    out = buffer;
    return true;
}

std::wstring FormatLocalTime(std::time_t seconds) {
    std::tm local{};
    // localtime_r fills the caller's structure instead of a shared one, so threads can format
    // times at the same moment.
    if (!localtime_r(&seconds, &local)) {
        return {};
    }
    char text[128] = {};
    if (std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local) == 0) {
        return {};
    }
    return Utf8ToWide(text);
}

bool IsWin10Client() {
    using RtlGetVersionFn = NTSTATUS (*)(PRTL_OSVERSIONINFOW);
    // The function is looked up at run time; when it cannot be found, the answer is false.
    const auto rtl =
        reinterpret_cast<RtlGetVersionFn>(GetProcAddress(LoadLibraryW(L"ntdll.dll"), "RtlGetVersion"));
    if (!rtl) {
        return false;
    }
    OSVERSIONINFOEXW info{};
    if (rtl(reinterpret_cast<PRTL_OSVERSIONINFOW>(&info)) != STATUS_SUCCESS &&
        !GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&info))) {
        return false;
    }
    // The product type excludes server editions, which share major version 10. Windows 11 also
    // reports major version 10 and therefore counts.
    return info.dwMajorVersion >= 10 && info.wProductType == VER_NT_WORKSTATION;
}

// Judges by configuration alone and sends nothing: there must be an adapter with a gateway and a
// usable IPv4 address.
bool IsNetworkAvailable() {
    ULONG size = sizeof(IP_ADAPTER_INFO);
    std::vector<BYTE> buffer(size);
    ULONG result = GetAdaptersInfo(reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data()), &size);
    // The first buffer has room for one adapter. With more, the call stores the needed size in
    // `size` and is repeated.
    if (result == ERROR_BUFFER_OVERFLOW) {
        buffer.resize(size);
        result = GetAdaptersInfo(reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data()), &size);
    }
    if (result != ERROR_SUCCESS) {
        return false;
    }
    // The adapters are linked by pointers into `buffer`, which must therefore not be resized
    // during the loop.
    for (auto* adapter = reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data()); adapter;
         adapter = adapter->Next) {
        if (adapter->GatewayList.IpAddress.String[0] == '\0') {
            continue;
        }
        // The first adapter with a gateway decides.
        ULONG tableSize = 0;
        // Called only for the size. The larger of that and one table structure is allocated, so
        // the row count can be read even if no size came back.
        GetIpAddrTable(nullptr, &tableSize, FALSE);
        std::vector<BYTE> table(std::max<ULONG>(tableSize, sizeof(MIB_IPADDRTABLE)));
        tableSize = static_cast<ULONG>(table.size());
        auto* rows = reinterpret_cast<PMIB_IPADDRTABLE>(table.data());
        if (GetIpAddrTable(rows, &tableSize, FALSE) != ERROR_SUCCESS) {
            return false;
        }
        // The table covers the addresses of all interfaces, not only those of the adapter found
        // above, so one fitting row anywhere is enough.
        for (DWORD i = 0; i < rows->dwNumEntries; ++i) {
            const MIB_IPADDRROW& row = rows->table[i];
            // dwAddr holds the address in network byte order.
            const auto* bytes = reinterpret_cast<const BYTE*>(&row.dwAddr);
            const DWORD address =
                DWORD{bytes[0]} << 24 | DWORD{bytes[1]} << 16 | DWORD{bytes[2]} << 8 | bytes[3];
            if ((row.wType & (MIB_IPADDR_PRIMARY | MIB_IPADDR_DYNAMIC)) && address != 0 &&
                address != 0x7F000001u) {
                return true;
            }
        }
        return false;
    }
    return false;
}

void ForceForegroundWindow(HWND window) {
    // There is no foreground lock to get around here, so the plain calls suffice.
    SetForegroundWindow(window);
    BringWindowToTop(window);
    SetActiveWindow(window);
}

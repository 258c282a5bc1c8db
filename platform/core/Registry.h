// The registry, as a small store of our own: HKEY_CURRENT_USER lives in a per-user file,
// HKEY_LOCAL_MACHINE (and HKEY_CLASSES_ROOT, its "Software\Classes") in a per-machine file.
// Keys and value names match without regard to case; subkeys enumerate in name order, values in
// the order they were first set. Every change is a locked read-modify-write of the store file,
// written atomically, so it survives restarts, a crash never corrupts the store, and processes
// writing at the same time lose nothing.
// Files: $NP_REGISTRY_DIR/user.reg and machine.reg when NP_REGISTRY_DIR is set; otherwise
// $XDG_CONFIG_HOME/NorvoPlanora/user.reg and <common app data>/machine.reg (see KnownFolders.h).
// String values are wide text here, so their byte sizes count sizeof(wchar_t) per character.
// There is one view of the store: KEY_WOW64_32KEY and KEY_WOW64_64KEY are accepted and change
// nothing.
// The calls return the Win32 error code (ERROR_SUCCESS on success) and leave the last error alone.
#pragma once

#include "platform/core/KernelObjects.h"
#include "platform/core/Time.h"
#include "platform/core/WinTypes.h"

using LSTATUS = LONG;
using REGSAM = DWORD;
using PHKEY = HKEY*;

inline const HKEY HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000u));
inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u));
inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002u));
inline const HKEY HKEY_USERS = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000003u));

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

constexpr DWORD RRF_RT_REG_NONE = 0x00000001;
constexpr DWORD RRF_RT_REG_SZ = 0x00000002;
constexpr DWORD RRF_RT_REG_EXPAND_SZ = 0x00000004;
constexpr DWORD RRF_RT_REG_BINARY = 0x00000008;
constexpr DWORD RRF_RT_REG_DWORD = 0x00000010;
constexpr DWORD RRF_RT_REG_MULTI_SZ = 0x00000020;
constexpr DWORD RRF_RT_REG_QWORD = 0x00000040;
constexpr DWORD RRF_RT_ANY = 0x0000FFFF;
constexpr DWORD RRF_NOEXPAND = 0x10000000;

LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR className, DWORD options,
                        REGSAM access, const SECURITY_ATTRIBUTES* attributes, PHKEY result,
                        LPDWORD disposition);
// ERROR_FILE_NOT_FOUND when the key does not exist.
LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);
LSTATUS RegCloseKey(HKEY key);
// data null asks for the size; a short buffer gives ERROR_MORE_DATA and the size needed.
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, BYTE* data,
                         LPDWORD dataBytes);
LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                       DWORD dataBytes);
LSTATUS RegDeleteValueW(HKEY key, LPCWSTR valueName);
// Refuses a key that has subkeys (ERROR_ACCESS_DENIED), as Windows does.
LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey);
// Deletes the subkey with everything below it; a null subKey empties the key itself.
LSTATUS RegDeleteTreeW(HKEY key, LPCWSTR subKey);
LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD reserved,
                      LPWSTR className, LPDWORD classChars, LPFILETIME lastWriteTime);
LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD reserved, LPDWORD type,
                      BYTE* data, LPDWORD dataBytes);
LSTATUS RegQueryInfoKeyW(HKEY key, LPWSTR className, LPDWORD classChars, LPDWORD reserved, LPDWORD subKeys,
                         LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values,
                         LPDWORD maxValueNameLength, LPDWORD maxValueBytes, LPDWORD securityDescriptorBytes,
                         LPFILETIME lastWriteTime);
// Type filter by RRF_RT_ flags (ERROR_UNSUPPORTED_TYPE otherwise); REG_EXPAND_SZ is expanded and
// reported as REG_SZ unless RRF_NOEXPAND.
LSTATUS RegGetValueW(HKEY key, LPCWSTR subKey, LPCWSTR valueName, DWORD flags, LPDWORD type, void* data,
                     LPDWORD dataBytes);
LSTATUS RegFlushKey(HKEY key);

// Shell helpers: open the subkey, read or write one value, close. SHGetValueW returns the value
// as stored (a REG_EXPAND_SZ stays unexpanded and keeps its type).
LSTATUS SHGetValueW(HKEY key, LPCWSTR subKey, LPCWSTR valueName, LPDWORD type, void* data, LPDWORD dataBytes);
LSTATUS SHSetValueW(HKEY key, LPCWSTR subKey, LPCWSTR valueName, DWORD type, LPCVOID data, DWORD dataBytes);
LSTATUS SHDeleteKeyW(HKEY key, LPCWSTR subKey);

inline LSTATUS RegOpenKeyEx(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result) {
    return RegOpenKeyExW(key, subKey, options, access, result);
}
inline LSTATUS RegQueryValueEx(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, BYTE* data,
                               LPDWORD bytes) {
    return RegQueryValueExW(key, name, reserved, type, data, bytes);
}
inline LSTATUS RegSetValueEx(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data,
                             DWORD bytes) {
    return RegSetValueExW(key, name, reserved, type, data, bytes);
}

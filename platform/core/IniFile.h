// Private-profile (ini) files with the Windows semantics the program relies on: sections and
// keys match without regard to case; values are trimmed and lose one pair of enclosing quotes;
// an absent key gives the default; a short buffer truncates; the first write creates the file
// (not a missing folder: ERROR_PATH_NOT_FOUND); a null value deletes the key and a null key the
// whole section.
// Writes are atomic (temporary file + rename) and serialised between processes, so a crash never
// leaves a truncated settings file and concurrent writers of different keys lose nothing.
// Files are read as UTF-16LE (with its byte-order mark), UTF-8, or else the ANSI code page
// (GBK); an existing file keeps its encoding, a new one is written as UTF-8 without a mark.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/WinTypes.h"

// section null: every section name; key null: every key of the section. Lists are zero-separated
// with a final extra zero; a short buffer cuts the list and returns bufferChars - 2. A single
// value that does not fit is cut to bufferChars - 1 characters. A missing file sets
// ERROR_FILE_NOT_FOUND and gives the default.
DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer,
                               DWORD bufferChars, LPCWSTR fileName);
// The value's leading decimal number with an optional sign (0 when there is none); the default
// when the key is absent.
UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR fileName);
BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName);
// Every "key=value" line of the section, as a zero-separated list.
DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR buffer, DWORD bufferChars, LPCWSTR fileName);
// Replaces the section's lines with the zero-separated "key=value" list (null deletes it).
BOOL WritePrivateProfileSectionW(LPCWSTR section, LPCWSTR lines, LPCWSTR fileName);
DWORD GetPrivateProfileSectionNamesW(LPWSTR buffer, DWORD bufferChars, LPCWSTR fileName);

namespace np {

struct TProfileKeyValue {
    std::wstring key;
    std::optional<std::wstring> value;  // none deletes the key
};
struct TProfileKeyText {
    std::wstring key;
    std::wstring value;
};

// Sets several keys of one section as that many WritePrivateProfileStringW calls would, but in one
// read-modify-write of the file: one lock, one replacement (rename), so readers and a crash see all
// of the change set or none of it. Lines of other keys keep their bytes.
BOOL WritePrivateProfileKeys(LPCWSTR section, const std::vector<TProfileKeyValue>& keys, LPCWSTR fileName);
// Every key of the section with its whole value (trimmed and unquoted as a single read gives it,
// never cut to a buffer), in file order; a key written twice counts once, with its first value.
// None when the file cannot be read.
std::optional<std::vector<TProfileKeyText>> ReadPrivateProfileKeys(LPCWSTR section, LPCWSTR fileName);

}  // namespace np

inline DWORD GetPrivateProfileString(LPCWSTR section, LPCWSTR key, LPCWSTR def, LPWSTR buffer, DWORD size,
                                     LPCWSTR file) {
    return GetPrivateProfileStringW(section, key, def, buffer, size, file);
}
inline UINT GetPrivateProfileInt(LPCWSTR section, LPCWSTR key, INT def, LPCWSTR file) {
    return GetPrivateProfileIntW(section, key, def, file);
}
inline BOOL WritePrivateProfileString(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file) {
    return WritePrivateProfileStringW(section, key, value, file);
}

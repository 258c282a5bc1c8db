// Paths: the mapping from the program's Windows-style paths to this system's paths, and the
// shell's path-string helpers.
// Both "\" and "/" separate components everywhere. A drive prefix ("C:") names the root, and
// the "\\?\" long-path prefix is dropped. Since Windows file names ignore case, a path to an
// existing file resolves component by component without regard to case when the exact spelling
// does not exist. The string helpers work on buffers of MAX_PATH characters like the shell's;
// a separator they add is "\", except in a path that already uses "/" and no "\".
#pragma once

#include <string>
#include <string_view>

#include "platform/core/WinTypes.h"

constexpr DWORD MAX_PATH = 260;

namespace np {

inline bool IsPathSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}
// The path on this system (UTF-8), lexically mapped: separators, drive and long-path prefixes.
std::string PosixPath(std::wstring_view path);
// As PosixPath, then existing components are matched without regard to case when the exact
// spelling is missing; components that exist in no spelling are kept as given.
std::string ResolvePath(std::wstring_view path);
// A path of this system in the program's wide form (separators unchanged).
std::wstring WidePath(const std::string& posixPath);
// File names are bytes: one that is not UTF-8 (a GBK name unpacked from a Windows archive) must still
// open and save back under the very same name. Decoding keeps each byte of an ill-formed part as the
// lone surrogate U+DC00 + byte (U+DC80 to U+DCFF, which well-formed text never holds); encoding gives
// those back as their bytes. Shown as text, an escape is U+FFFD like any lone surrogate.
constexpr char32_t kPathByteEscape = 0xDC00;
constexpr bool IsPathByteEscape(char32_t c) {
    return c >= kPathByteEscape + 0x80 && c <= kPathByteEscape + 0xFF;
}
std::wstring WideFromPathBytes(std::string_view bytes);
std::string PathBytesFromWide(std::wstring_view text);
// A path as shown to the user: each part that holds escapes reads as GBK when its bytes are GBK (the
// usual case for names from Windows archives); the path itself stays as it is for opening and saving.
std::wstring PathForDisplay(std::wstring_view path);
// The folder with a separator at its end: the one it already uses ("/" in a path that has "/" and
// no "\", "\" otherwise), so paths shown to the user are not mixed.
std::wstring WithTrailingSeparator(std::wstring folder);

}  // namespace np

BOOL PathFileExistsW(LPCWSTR path);
// FILE_ATTRIBUTE_DIRECTORY for a folder, FALSE otherwise.
BOOL PathIsDirectoryW(LPCWSTR path);
// Joins more onto path (one separator between, leading separators of more dropped), then
// resolves "." and ".." lexically. FALSE, with path unchanged, when the result would not fit.
BOOL PathAppendW(LPWSTR path, LPCWSTR more);
// dest may be one of the inputs; a file that is a full path replaces dir. Returns dest or null.
LPWSTR PathCombineW(LPWSTR dest, LPCWSTR dir, LPCWSTR file);
// Resolves "." and ".." components lexically ("..' never climbs above the root).
BOOL PathCanonicalizeW(LPWSTR dest, LPCWSTR path);
// Removes the last component and its separator (a root keeps its separator); TRUE when
// something was removed.
BOOL PathRemoveFileSpecW(LPWSTR path);
LPWSTR PathFindFileNameW(LPCWSTR path);
// The last "." of the file name, or the terminating zero when there is none.
LPWSTR PathFindExtensionW(LPCWSTR path);
void PathRemoveExtensionW(LPWSTR path);
BOOL PathRenameExtensionW(LPWSTR path, LPCWSTR extension);
// Returns the address of the terminating zero, or null when there is no room.
LPWSTR PathAddBackslashW(LPWSTR path);
LPWSTR PathRemoveBackslashW(LPWSTR path);
BOOL PathIsRelativeW(LPCWSTR path);
BOOL PathIsRootW(LPCWSTR path);
void PathStripPathW(LPWSTR path);
BOOL PathQuoteSpacesW(LPWSTR path);
void PathUnquoteSpacesW(LPWSTR path);
// Component-wise and without regard to case: is prefix a leading part of path?
BOOL PathIsPrefixW(LPCWSTR prefix, LPCWSTR path);
// Shortens a path for display to at most maxChars - 1 characters by putting "..." in place of
// its middle components, keeping the file name.
BOOL PathCompactPathExW(LPWSTR out, LPCWSTR path, UINT maxChars, DWORD flags);

// The full path (relative paths taken against the current folder), canonicalised.
DWORD GetFullPathNameW(LPCWSTR path, DWORD bufferChars, LPWSTR buffer, LPWSTR* filePart);
// The path as it exists on disk (case resolved); ERROR_FILE_NOT_FOUND when it does not exist.
DWORD GetLongPathNameW(LPCWSTR path, LPWSTR buffer, DWORD bufferChars);
DWORD GetShortPathNameW(LPCWSTR path, LPWSTR buffer, DWORD bufferChars);
DWORD GetCurrentDirectoryW(DWORD bufferChars, LPWSTR buffer);
BOOL SetCurrentDirectoryW(LPCWSTR path);

inline BOOL PathFileExists(LPCWSTR path) {
    return PathFileExistsW(path);
}
inline BOOL PathAppend(LPWSTR path, LPCWSTR more) {
    return PathAppendW(path, more);
}
inline LPWSTR PathCombine(LPWSTR dest, LPCWSTR dir, LPCWSTR file) {
    return PathCombineW(dest, dir, file);
}
inline BOOL PathRemoveFileSpec(LPWSTR path) {
    return PathRemoveFileSpecW(path);
}
inline LPWSTR PathFindFileName(LPCWSTR path) {
    return PathFindFileNameW(path);
}
inline LPWSTR PathFindExtension(LPCWSTR path) {
    return PathFindExtensionW(path);
}

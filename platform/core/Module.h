// Modules: the program's own executable and the system libraries that the program loads by name
// to look up functions at run time. There are no loadable libraries here: a "library" is a name
// under which platform layers register the functions they provide, so that
// GetProcAddress(LoadLibraryW(L"user32.dll"), "...") finds them, and misses exactly like a
// system without the function (null, ERROR_PROC_NOT_FOUND).
#pragma once

#include <string>

#include "platform/core/WinTypes.h"

using FARPROC = void (*)();

// The executable's full path (its folder is the program folder). A short buffer gets the
// truncated, zero-ended path, the return value bufferChars and ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD bufferChars);
// Null or the executable's name gives the program's own module; a registered library name
// (case-insensitive, ".dll" optional) gives that library once it was loaded.
HMODULE GetModuleHandleW(LPCWSTR name);
// Any registered library loads; others fail with ERROR_MOD_NOT_FOUND.
HMODULE LoadLibraryW(LPCWSTR name);
HMODULE LoadLibraryExW(LPCWSTR name, HANDLE reserved, DWORD flags);
BOOL FreeLibrary(HMODULE module);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);

inline DWORD GetModuleFileName(HMODULE module, LPWSTR buffer, DWORD bufferChars) {
    return GetModuleFileNameW(module, buffer, bufferChars);
}
inline HMODULE GetModuleHandle(LPCWSTR name) {
    return GetModuleHandleW(name);
}
inline HMODULE LoadLibrary(LPCWSTR name) {
    return LoadLibraryW(name);
}

namespace np {

// Makes function available as library!name. Registering a library with no functions makes it
// loadable without exports.
void RegisterProcAddress(const wchar_t* library, const char* name, FARPROC function);
// The program folder (the executable's folder), without a trailing separator.
std::wstring ProgramDirectory();

}  // namespace np

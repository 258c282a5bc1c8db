// Modules: the program's own executable, the system libraries that the program loads by name to
// look up functions at run time, and real shared libraries loaded from a file. A system "library"
// is a name under which platform layers register the functions they provide, so that
// GetProcAddress(LoadLibraryW(L"user32.dll"), "...") finds them, and misses exactly like a
// system without the function (null, ERROR_PROC_NOT_FOUND). A name that is a path (it holds a
// separator) loads the shared library in that file instead; its exports are its symbols.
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
// Any registered library loads; others fail with ERROR_MOD_NOT_FOUND. A path loads the shared library
// of that file (ERROR_MOD_NOT_FOUND when it is missing, ERROR_BAD_EXE_FORMAT when it does not load).
// Loading one file twice gives the same handle; each load wants its FreeLibrary.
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
// Loads the shared library from a file handle opened for reading (CreateFileW), so the bytes read
// through that handle are the ones loaded, even when the path names another file by then. Null with
// ERROR_INVALID_HANDLE or ERROR_BAD_EXE_FORMAT.
HMODULE LoadLibraryFromFile(HANDLE file);
// The program folder (the executable's folder), without a trailing separator.
std::wstring ProgramDirectory();

}  // namespace np

// printf-style formatting with the Windows conventions the program's format strings are written
// for: in wide formats "%s" takes a wide string and "%S"/"%hs" a narrow one (the reverse in narrow
// formats); "%I64d"/"%I64u"/"%llx" take 64-bit values, "%Id" a size_t; "l" alone means 32 bits
// (LONG, DWORD) and "L" on a floating conversion still means double, as on Windows.
// Narrow text met while writing wide output (and the reverse) is converted through the ANSI code
// page. A null string argument prints "(null)". "%n" is refused: it consumes its argument and
// writes nothing.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

#include "platform/core/WinTypes.h"

namespace np {

std::wstring FormatWideV(const wchar_t* format, std::va_list args);
std::string FormatNarrowV(const char* format, std::va_list args);
std::wstring FormatWide(const wchar_t* format, ...);
std::string FormatNarrow(const char* format, ...);

}  // namespace np

// CRT-style bounded formatting: writes at most count - 1 characters and a terminating zero.
// Returns the number of characters written, or -1 (with an empty buffer) when the text does not
// fit or the arguments are invalid.
int vswprintf_s(wchar_t* buffer, std::size_t count, const wchar_t* format, std::va_list args);
int swprintf_s(wchar_t* buffer, std::size_t count, const wchar_t* format, ...);
int vsprintf_s(char* buffer, std::size_t count, const char* format, std::va_list args);
int sprintf_s(char* buffer, std::size_t count, const char* format, ...);
template <std::size_t N>
int swprintf_s(wchar_t (&buffer)[N], const wchar_t* format, ...) {
    std::va_list args;
    va_start(args, format);
    int n = vswprintf_s(buffer, N, format, args);
    va_end(args);
    return n;
}
template <std::size_t N>
int sprintf_s(char (&buffer)[N], const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    int n = vsprintf_s(buffer, N, format, args);
    va_end(args);
    return n;
}

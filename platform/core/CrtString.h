// The C runtime's case-insensitive comparisons and case mapping as Windows programs use them.
// Wide text folds by Unicode simple case mapping; narrow text folds ASCII letters only, so GBK
// bytes are never altered.
#pragma once

#include <cstddef>

wchar_t NpToLowerWide(wchar_t c);
wchar_t NpToUpperWide(wchar_t c);

// Compare after folding to lower case, as _wcsicmp does; a null pointer is an error on Windows
// and compares as the empty string here.
int _wcsicmp(const wchar_t* a, const wchar_t* b);
int _wcsnicmp(const wchar_t* a, const wchar_t* b, std::size_t count);
int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, std::size_t count);
inline int wcsicmp(const wchar_t* a, const wchar_t* b) {
    return _wcsicmp(a, b);
}

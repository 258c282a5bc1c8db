// The C runtime's case-insensitive comparisons and case mapping as Windows programs use them.
// Wide text folds by Unicode simple case mapping; narrow text folds ASCII letters only, so GBK
// bytes are never altered.
#pragma once

#include <cstddef>

#include "platform/core/WinTypes.h"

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

// Number parsing as the C runtime's _wtoi family: leading blanks, an optional sign, then
// decimal digits; 0 when there is no number. _wtoi saturates at the int range.
int _wtoi(const wchar_t* text);
long long _wtoi64(const wchar_t* text);
double _wtof(const wchar_t* text);
// A copy allocated with malloc (free it with free); null for a null text.
wchar_t* _wcsdup(const wchar_t* text);

// Bounded copies of the secure C runtime. They return 0, or EINVAL / ERANGE with an empty
// destination (where there is one) when the arguments are bad or the text does not fit.
int wcscpy_s(wchar_t* dest, std::size_t destChars, const wchar_t* src);
int wcsncpy_s(wchar_t* dest, std::size_t destChars, const wchar_t* src, std::size_t count);
int wcscat_s(wchar_t* dest, std::size_t destChars, const wchar_t* src);
int strcpy_s(char* dest, std::size_t destBytes, const char* src);
int _wcslwr_s(wchar_t* text, std::size_t chars);
int _wcsupr_s(wchar_t* text, std::size_t chars);
template <std::size_t N>
int wcscpy_s(wchar_t (&dest)[N], const wchar_t* src) {
    return wcscpy_s(dest, N, src);
}
template <std::size_t N>
int wcscat_s(wchar_t (&dest)[N], const wchar_t* src) {
    return wcscat_s(dest, N, src);
}
template <std::size_t N>
int strcpy_s(char (&dest)[N], const char* src) {
    return strcpy_s(dest, N, src);
}

// kernel32 and shlwapi string calls. lstrcpynW copies at most maxChars - 1 characters and always
// ends the copy; the comparisons treat null as the empty string.
int lstrlenW(const wchar_t* text);
int lstrcmpW(const wchar_t* a, const wchar_t* b);
int lstrcmpiW(const wchar_t* a, const wchar_t* b);
wchar_t* lstrcpynW(wchar_t* dest, const wchar_t* src, int maxChars);
// First occurrence of find in text without regard to case, or null.
wchar_t* StrStrIW(const wchar_t* text, const wchar_t* find);
int StrCmpIW(const wchar_t* a, const wchar_t* b);
int StrCmpNIW(const wchar_t* a, const wchar_t* b, int count);

// CompareStringW: CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN (0 with
// ERROR_INVALID_PARAMETER on bad arguments); a length of -1 means zero-ended. Characters are
// compared by code point after case folding with NORM_IGNORECASE, not by a language's sort rules.
constexpr int CSTR_LESS_THAN = 1;
constexpr int CSTR_EQUAL = 2;
constexpr int CSTR_GREATER_THAN = 3;
constexpr DWORD NORM_IGNORECASE = 0x00000001;
int CompareStringW(DWORD locale, DWORD flags, const wchar_t* a, int aLength, const wchar_t* b, int bLength);

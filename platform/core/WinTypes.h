// Base types of the Windows API as the program's code spells them.
// Sizes follow the 64-bit Windows data model (LONG and DWORD are 32 bits, pointers and
// WPARAM/LPARAM are 64 bits) because the program lays some of them out in bytes.
#pragma once

#include <cstddef>
#include <cstdint>

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using INT = int;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = ULONG_PTR;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using HRESULT = LONG;
using COLORREF = DWORD;
using ATOM = WORD;
using WCHAR = wchar_t;
using CHAR = char;
using LPVOID = void*;
using LPDWORD = DWORD*;
using PDWORD = DWORD*;
using LPBYTE = BYTE*;
using LPBOOL = BOOL*;
using LPLONG = LONG*;
using LPCVOID = const void*;
using LPSTR = char*;
using LPCSTR = const char*;
using LPWSTR = wchar_t*;
using LPCWSTR = const wchar_t*;
using LPTSTR = LPWSTR;
using LPCTSTR = LPCWSTR;
using TCHAR = wchar_t;

// Calling conventions mean nothing on this platform; the program's declarations keep them.
#define WINAPI
#define CALLBACK
#define APIENTRY
#define STDMETHODCALLTYPE
#define STDAPICALLTYPE
#ifndef __stdcall
#define __stdcall
#endif
#ifndef __cdecl
#define __cdecl
#endif

#ifndef TRUE
// BOOL is a plain int, so a condition takes 2 as true while a comparison with TRUE does not. Test
// for nonzero instead.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Handles are distinct opaque pointer types so that overloads and mistakes are caught at compile time.
#define NP_DECLARE_HANDLE(name) \
    struct name##__;            \
    using name = name##__*
// Each line declares a struct that gets no body here, so the handle can be passed and compared but
// not dereferenced. An HBITMAP still converts implicitly to HGDIOBJ, which is void*; going back
// needs a cast.
NP_DECLARE_HANDLE(HWND);
NP_DECLARE_HANDLE(HINSTANCE);
NP_DECLARE_HANDLE(HDC);
NP_DECLARE_HANDLE(HGDIOBJ_);
NP_DECLARE_HANDLE(HBITMAP);
NP_DECLARE_HANDLE(HBRUSH);
NP_DECLARE_HANDLE(HPEN);
NP_DECLARE_HANDLE(HFONT);
NP_DECLARE_HANDLE(HRGN);
NP_DECLARE_HANDLE(HPALETTE);
NP_DECLARE_HANDLE(HICON);
NP_DECLARE_HANDLE(HMENU);
NP_DECLARE_HANDLE(HMONITOR);
NP_DECLARE_HANDLE(HKEY);
NP_DECLARE_HANDLE(HGLOBAL_);
#undef NP_DECLARE_HANDLE
using HANDLE = void*;
using HGDIOBJ = void*;
using HMODULE = HINSTANCE;
using HCURSOR = HICON;
using HGLOBAL = HANDLE;
using HLOCAL = HANDLE;

// A reinterpret_cast is not allowed in a constant expression, hence inline const and not
// constexpr. All bits are set, so a null check does not catch this value.
inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));

struct POINT {
    LONG x = 0;
    LONG y = 0;
};
using LPPOINT = POINT*;

struct SIZE {
    LONG cx = 0;
    LONG cy = 0;
};
using LPSIZE = SIZE*;

// By Windows convention right and bottom lie just outside the area, so the width is right - left
// and a default RECT is empty.
struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;

// The two halves need only 4-byte alignment, so a FILETIME must not be read through a ULONGLONG
// pointer. Widen the high half to 64 bits before shifting it by 32 and adding the low half.
struct FILETIME {
    DWORD dwLowDateTime = 0;
    DWORD dwHighDateTime = 0;
};

// Windows counts months and days from 1 and weekdays from 0 for Sunday, so a default SYSTEMTIME
// holds no valid date.
struct SYSTEMTIME {
    WORD wYear = 0;
    WORD wMonth = 0;
    WORD wDayOfWeek = 0;
    WORD wDay = 0;
    WORD wHour = 0;
    WORD wMinute = 0;
    WORD wSecond = 0;
    WORD wMilliseconds = 0;
};

// The members take 4 + 2 + 2 + 8 = 16 bytes without padding. The first three are integers in the
// machine's byte order, while Data4 is a plain byte sequence.
struct GUID {
    DWORD Data1 = 0;
    WORD Data2 = 0;
    WORD Data3 = 0;
    BYTE Data4[8] = {};
};
using IID = GUID;
using CLSID = GUID;

// Word packing helpers.
constexpr WORD LOWORD(DWORD_PTR v) {
    return static_cast<WORD>(v & 0xFFFF);
}
// Takes bits 16 to 31, not the top of a 64-bit value: 0x123456789 gives 0x2345.
constexpr WORD HIWORD(DWORD_PTR v) {
    return static_cast<WORD>((v >> 16) & 0xFFFF);
}
constexpr BYTE LOBYTE(DWORD_PTR v) {
    return static_cast<BYTE>(v & 0xFF);
}
constexpr BYTE HIBYTE(DWORD_PTR v) {
    return static_cast<BYTE>((v >> 8) & 0xFF);
}
// Widening hi to DWORD before the shift matters: a WORD would promote to int, and 0x8000 << 16
// does not fit there. MAKELONG(0x5678, 0x1234) is 0x12345678.
constexpr DWORD MAKELONG(WORD lo, WORD hi) {
    return static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16);
}
constexpr WORD MAKEWORD(BYTE lo, BYTE hi) {
    return static_cast<WORD>(lo | (hi << 8));
}
constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi) {
    return static_cast<WPARAM>(MAKELONG(lo, hi));
}
// The value passes through an unsigned DWORD, so the upper 32 bits are zero: two words of 0xFFFF
// give 0xFFFFFFFF, not -1.
constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) {
    return static_cast<LPARAM>(MAKELONG(lo, hi));
}
constexpr LRESULT MAKELRESULT(WORD lo, WORD hi) {
    return static_cast<LRESULT>(MAKELONG(lo, hi));
}
// Mouse coordinates are signed 16-bit values packed into LPARAM (negative on multi-monitor set-ups).
constexpr int GET_X_LPARAM(LPARAM lp) {
    // The cast to SHORT restores the sign that LOWORD drops: a low word of 0xFFF6 gives -10, not
    // 65526.
    return static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lp)));
}
constexpr int GET_Y_LPARAM(LPARAM lp) {
    return static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lp)));
}

// Red sits in the lowest byte, the reverse of the usual RRGGBB notation: RGB(0x12, 0x34, 0x56) is
// 0x563412.
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) {
    return static_cast<BYTE>(c & 0xFF);
}
constexpr BYTE GetGValue(COLORREF c) {
    return static_cast<BYTE>((c >> 8) & 0xFF);
}
constexpr BYTE GetBValue(COLORREF c) {
    return static_cast<BYTE>((c >> 16) & 0xFF);
}

// HRESULT values and tests.
constexpr HRESULT S_OK = 0;
// Not negative, so SUCCEEDED accepts it; compare with S_OK where the two outcomes differ.
constexpr HRESULT S_FALSE = 1;
// The failure constants have the top bit set, so the cast to the signed HRESULT makes them
// negative, which is what FAILED tests.
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
// This and the next three equal HRESULT_FROM_WIN32 of Win32 codes 5, 6, 14 and 87.
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT E_HANDLE = static_cast<HRESULT>(0x80070006u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr bool SUCCEEDED(HRESULT hr) {
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr) {
    return hr < 0;
}
// Zero must stay S_OK, since adding the failure bit would turn success into an error. Only the low
// 16 bits are kept: 87 (0x57) becomes 0x80070057, while an HRESULT such as 0x80004005 would come
// out changed, as 0x80074005.
constexpr HRESULT HRESULT_FROM_WIN32(DWORD err) {
    return err == 0 ? S_OK : static_cast<HRESULT>((err & 0xFFFF) | (7u << 16) | 0x80000000u);
}

// Code-page conversions between 8-bit text and wide text: the one code-page service of the program.
// Wide text is wchar_t (UTF-32 on this platform), so one wide character is one code point. The
// ANSI code page (CP_ACP, CP_OEMCP, CP_THREAD_ACP) is 936, GBK, converted through iconv; 65001 is
// UTF-8. Where the program lays text out in bytes for other processes or files (shared memory,
// records, hashes), it converts to UTF-16LE with the helpers at the end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Utf8.h"  // WideFromUtf8, Utf8FromWide
#include "platform/core/WinTypes.h"

using LCID = DWORD;

constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_MACCP = 2;
constexpr UINT CP_THREAD_ACP = 3;
constexpr UINT CP_UTF8 = 65001;
constexpr UINT CP_GBK = 936;

constexpr DWORD MB_PRECOMPOSED = 0x00000001;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;
constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x00000400;
constexpr DWORD WC_ERR_INVALID_CHARS = 0x00000080;

// Windows semantics: a source length of -1 means "up to and including the terminating zero" and
// the count returned then includes it; a destination size of 0 asks for the needed size; a too
// small destination gives 0 with ERROR_INSUFFICIENT_BUFFER. Invalid UTF-8 becomes U+FFFD unless
// MB_ERR_INVALID_CHARS is given (then 0 with ERROR_NO_UNICODE_TRANSLATION). Characters that the
// target code page cannot hold become the default character ("?" unless given) and set
// *usedDefaultChar; for UTF-8 the default character arguments must be null.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcBytes, LPWSTR dst, int dstChars);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcChars, LPSTR dst, int dstBytes,
                        LPCSTR defaultChar, LPBOOL usedDefaultChar);

UINT GetACP();
UINT GetOEMCP();
BOOL IsValidCodePage(UINT codePage);

// The thread locale is recorded per thread; conversions here do not depend on it.
LCID GetThreadLocale();
BOOL SetThreadLocale(LCID locale);

namespace np {

// Whole-string conversions on top of the calls above (same replacement rules).
std::wstring WideFromMultiByte(UINT codePage, std::string_view text);
std::string MultiByteFromWide(UINT codePage, std::wstring_view text);
inline std::wstring WideFromAnsi(std::string_view text) {
    return WideFromMultiByte(CP_ACP, text);
}
inline std::string AnsiFromWide(std::wstring_view text) {
    return MultiByteFromWide(CP_ACP, text);
}

// UTF-16LE at byte boundaries. Characters above U+FFFF become surrogate pairs; wide characters
// that are not code points (lone surrogates kept as such, values above U+10FFFF) are written as
// U+FFFD.
std::u16string Utf16FromWide(std::wstring_view text);
std::wstring WideFromUtf16(std::u16string_view text);
// Byte forms: two bytes per unit, low byte first, no byte-order mark and no terminator.
std::vector<BYTE> Utf16LeBytesFromWide(std::wstring_view text);
// Reads byteCount / 2 units (an odd last byte is ignored); stops at the first zero unit when
// stopAtZero is set. Unpaired surrogates become U+FFFD.
std::wstring WideFromUtf16LeBytes(const void* bytes, std::size_t byteCount, bool stopAtZero = false);

// Code pages by their Windows numbers: the ANSI one (936) and every code page drawing files name
// (437-869 and 874 DOS, 932 949 950 936 1361 East Asian, 1250-1258, 10000 Mac Roman, 20127 ASCII,
// 28591-28599 ISO 8859-1 to -9, 54936, 65001 UTF-8).
// Decodes bytes; a byte that starts no character of the code page becomes replacement and decoding
// resumes after it. False, with nothing decoded, when the code page is unknown.
bool DecodeCodePage(UINT codePage, std::string_view bytes, std::wstring& out, wchar_t replacement = 0xFFFD);
// Encodes text; false, with nothing encoded, when a character has no bytes in the code page or the
// code page is unknown.
bool EncodeCodePage(UINT codePage, std::wstring_view text, std::string& out);

}  // namespace np

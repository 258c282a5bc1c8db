// Text conversions, Base64, splitting and replacing, and number formats used across the program.
// Wide strings are the program's own text; 8-bit text appears only at borders (UTF-8 in JSON and HTTP,
// the system code page where a file or library needs it).
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

// UTF-8 of wide text up to its first zero: surrogate pairs become one code point, lone surrogates are
// written as three bytes rather than replaced (callers hash such text and must get distinct bytes).
std::string WideToUtf8(const wchar_t* text);
std::string WideToUtf8(const std::wstring& text);

// Conversions through the system's code pages (UTF-8 = 65001, the ANSI page = 936).
std::wstring Utf8ToWide(const char* text);
std::wstring Utf8ToWide(const std::string& text);
std::wstring AnsiToWide(const char* text);
std::wstring AnsiToWide(const std::string& text);
std::string WideToAnsi(const wchar_t* text);
std::string WideToAnsi(const std::wstring& text);
std::string Utf8ToAnsi(const std::string& text);
std::string AnsiToUtf8(const std::string& text);

// Base64 in the platform's plain text form: lines of 64 characters, each ended by "\r\n".
std::wstring Base64Encode(const void* bytes, size_t count);
std::vector<std::uint8_t> Base64Decode(const std::wstring& text);

// The command-line data codec: one line, "=" padding; decoding stops at the first zero byte and does
// not validate characters (an unknown one counts as all bits set).
std::string Base64EncodeA(const void* bytes, size_t count);
std::string Base64DecodeA(const char* text, size_t length);

// Non-empty pieces between any of the delimiter characters.
std::vector<std::wstring> SplitString(const std::wstring& text, const std::wstring& delimiters);
// Every piece between occurrences of the separator, empty ones included.
void SplitByText(const std::wstring& text, const std::wstring& separator, std::vector<std::wstring>& out);
std::wstring ReplaceNoCase(const std::wstring& text, const std::wstring& search,
                           const std::wstring& replacement);
// Replaces each case-insensitive hit by the format with "%s" standing for the hit as found.
std::wstring WrapMatchesNoCase(const std::wstring& text, const std::wstring& search,
                               const std::wstring& format);

std::wstring FormatFileSize(std::uint64_t bytes);
std::wstring TrimTrailingZeros(const std::wstring& number);

// printf formats with the Windows conventions (in a wide format "%s" takes a wide string).
std::wstring FormatW(const wchar_t* format, ...);
std::wstring FormatWV(const wchar_t* format, va_list args);
std::string FormatA(const char* format, ...);

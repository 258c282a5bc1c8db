/*
 * Converts text between wide, UTF-8 and ANSI forms, encodes and decodes two dialects of Base64,
 * and splits, replaces and formats strings. The code-page conversions pass through one pair of
 * helpers that first set the thread's locale, while WideToUtf8 goes its own way because it has to
 * keep lone surrogates. Both Base64 encoders share one group encoder, and both replacing functions
 * share one loop that differs only in the callback building the new text. Results are built in
 * fresh strings, so the thread locale is the only state left changed behind a call.
 */
#include "app/StringHelpers.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "platform/core/CodePage.h"
#include "platform/core/StringFormat.h"
#include "platform/core/Utf8.h"

namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The system conversions make the calling thread use the Chinese (PRC) locale first, as the
// program always has; the conversions themselves do not depend on it here.
constexpr LCID kConversionLocale = 0x20804;

// The locale stays set on the thread after the conversion; nothing restores it. The test spares
// later conversions on the same thread the second call.
void UseConversionLocale() {
    if (GetThreadLocale() != kConversionLocale) {
        SetThreadLocale(kConversionLocale);
    }
}

// Works by pointer and length, so zeros inside the text reach the conversion. Null or empty input
// returns before the thread's locale is touched.
std::wstring FromCodePage(UINT codePage, const char* text, size_t length) {
    if (!text || length == 0) {
        return {};
    }
    UseConversionLocale();
    return np::WideFromMultiByte(codePage, std::string_view(text, length));
}

std::string ToCodePage(UINT codePage, const wchar_t* text, size_t length) {
    if (!text || length == 0) {
        return {};
    }
    UseConversionLocale();
    return np::MultiByteFromWide(codePage, std::wstring_view(text, length));
}

// Returns -1 for everything outside the alphabet, '=' included. The two decoders treat that
// differently: Base64Decode rejects the text, Base64DecodeA substitutes 0x3F.
int Base64Value(char ch) {
    if (ch >= 'A' && ch <= 'Z')
        return ch - 'A';
    if (ch >= 'a' && ch <= 'z')
        return ch - 'a' + 26;
    if (ch >= '0' && ch <= '9')
        return ch - '0' + 52;
    if (ch == '+')
        return 62;
    if (ch == '/')
        return 63;
    return -1;
}

std::string EncodeBase64Groups(const std::uint8_t* p, size_t count) {
    std::string out;
    // Rounds up to whole groups of four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((count + 2) / 3 * 4);
    for (size_t i = 0; i < count; i += 3) {
        const std::uint32_t b0 = p[i];
        // Bytes past the end count as zero, and the characters that would hold only such bits
        // become '='. The single byte 0x4D gives v = 0x4D0000, indices 19 and 16, and so "TQ==".
        const std::uint32_t b1 = i + 1 < count ? p[i + 1] : 0;
        const std::uint32_t b2 = i + 2 < count ? p[i + 2] : 0;
        const std::uint32_t v = (b0 << 16) | (b1 << 8) | b2;
        out += kBase64Alphabet[(v >> 18) & 63];
        out += kBase64Alphabet[(v >> 12) & 63];
        out += i + 1 < count ? kBase64Alphabet[(v >> 6) & 63] : '=';
        out += i + 2 < count ? kBase64Alphabet[v & 63] : '=';
    }
    return out;
}

// Folds one wide character at a time, following the C locale in force. Since no character ever
// expands into several, a hit has exactly the length of the search text, which ReplaceEachNoCase
// relies on.
bool EqualNoCase(wchar_t a, wchar_t b) {
    return std::towlower(static_cast<wint_t>(a)) == std::towlower(static_cast<wint_t>(b));
}

size_t FindNoCase(const std::wstring& text, const std::wstring& search, size_t from) {
    if (search.empty() || text.size() < search.size()) {
        return std::wstring::npos;
    }
    // The sum on the left keeps the bound correct when `from` lies near or at the end; a
    // subtraction of unsigned sizes could wrap around.
    for (size_t i = from; i + search.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < search.size() && EqualNoCase(text[i + k], search[k])) {
            ++k;
        }
        if (k == search.size()) {
            return i;
        }
    }
    return std::wstring::npos;
}

// Searches the source text, never the output, so a replacement containing the search text cannot
// loop: replacing "a" by "aa" in "aba" ends with "aabaa". Hits do not overlap; "aa" is found once
// in "aaa" and the last "a" is copied. The callback receives the hit with its spelling in the
// text.
template <typename MakeReplacement>
std::wstring ReplaceEachNoCase(const std::wstring& text, const std::wstring& search, MakeReplacement make) {
    if (text.empty() || search.empty()) {
        return text;
    }
    std::wstring out;
    size_t pos = 0;
    for (size_t hit = FindNoCase(text, search, 0); hit != std::wstring::npos;
         hit = FindNoCase(text, search, pos)) {
        out.append(text, pos, hit - pos);
        out += make(text.substr(hit, search.size()));
        pos = hit + search.size();
    }
    // Copies the rest after the last hit. `pos` may equal the text's size here, which append
    // accepts and treats as nothing to add.
    out.append(text, pos, std::wstring::npos);
    return out;
}

}  // namespace

std::string WideToUtf8(const wchar_t* text) {
    return text ? np::Utf8FromWide(text, np::LoneSurrogates::Keep) : std::string();
}

// Passing c_str() is what ends the text at its first zero. The WideToAnsi overload for strings
// passes the size instead and hands embedded zeros on.
std::string WideToUtf8(const std::wstring& text) {
    return WideToUtf8(text.c_str());
}

std::wstring Utf8ToWide(const char* text) {
    return text ? FromCodePage(CP_UTF8, text, std::strlen(text)) : L"";
}
std::wstring Utf8ToWide(const std::string& text) {
    return FromCodePage(CP_UTF8, text.data(), text.size());
}
std::wstring AnsiToWide(const char* text) {
    return text ? FromCodePage(CP_ACP, text, std::strlen(text)) : L"";
}
std::wstring AnsiToWide(const std::string& text) {
    return FromCodePage(CP_ACP, text.data(), text.size());
}
std::string WideToAnsi(const wchar_t* text) {
    return text ? ToCodePage(CP_ACP, text, std::wcslen(text)) : "";
}
std::string WideToAnsi(const std::wstring& text) {
    return ToCodePage(CP_ACP, text.data(), text.size());
}
std::string Utf8ToAnsi(const std::string& text) {
    return WideToAnsi(Utf8ToWide(text));
}

std::string AnsiToUtf8(const std::string& text) {
    const std::wstring wide = AnsiToWide(text);
    // Uses the length-based helper rather than WideToUtf8, so a zero inside the text does not cut
    // the result short.
    return ToCodePage(CP_UTF8, wide.data(), wide.size());
}

std::wstring Base64Encode(const void* bytes, size_t count) {
    if (!bytes || count == 0) {
        return {};
    }
    const std::string flat = EncodeBase64Groups(static_cast<const std::uint8_t*>(bytes), count);
    std::wstring out;
    // 48 input bytes fill one line exactly. 49 bytes make 68 characters, hence a line of 64 and
    // one of 4, and the short last line gets its line end too.
    for (size_t i = 0; i < flat.size(); i += 64) {
        for (char ch : flat.substr(i, 64)) {
            out += static_cast<wchar_t>(ch);
        }
        out += L"\r\n";
    }
    return out;
}

// An empty result stands for empty input as well as for invalid text; a caller that must tell them
// apart has to look at the input.
std::vector<std::uint8_t> Base64Decode(const std::wstring& text) {
    std::vector<std::uint8_t> out;
    std::uint32_t acc = 0;
    int bits = 0;
    size_t significant = 0;
    size_t padding = 0;
    for (wchar_t ch : text) {
        if (ch == L'\r' || ch == L'\n' || ch == L' ' || ch == L'\t') {
            continue;
        }
        if (ch == L'=') {
            ++padding;
            continue;
        }
        // Data after padding, or a character outside the alphabet, makes the whole text invalid.
        const int v = ch < 128 ? Base64Value(static_cast<char>(ch)) : -1;
        if (v < 0 || padding > 0) {
            return {};
        }
        ++significant;
        // Bits already written out simply move up and off the unsigned accumulator. At most 6 are
        // still pending before a character is added, so 12 are needed at once. For "TWE=" the
        // second character completes 0x4D, the third 0x61, and the 2 bits left over are dropped.
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
        }
    }
    // One character beyond a full group carries 6 bits, too few for a byte. Padding may be absent:
    // "TQ" decodes to 0x4D just as "TQ==" does.
    if (padding > 2 || significant % 4 == 1) {
        return {};
    }
    return out;
}

std::string Base64EncodeA(const void* bytes, size_t count) {
    if (!bytes || count == 0) {
        return {};
    }
    return EncodeBase64Groups(static_cast<const std::uint8_t*>(bytes), count);
}

std::string Base64DecodeA(const char* text, size_t length) {
    std::string out;
    // Line breaks are not skipped here and count towards the length, so the output of Base64Encode
    // is not valid input; Base64EncodeA is the counterpart.
    if (!text || length == 0 || length % 4 != 0) {
        return out;
    }
    auto value = [](char ch) {
        const int v = Base64Value(ch);
        return static_cast<std::uint32_t>(v < 0 ? 0x3F : v);
    };
    for (size_t i = 0; i < length; i += 4) {
        const std::uint32_t v = (value(text[i]) << 18) | (value(text[i + 1]) << 12) |
                                (value(text[i + 2]) << 6) | value(text[i + 3]);
        // '=' has been read as 0x3F like any unknown character, so the bytes it reaches must be
        // left out. "TQ==" gives v = 0x4D0FFF, of which only the top byte 0x4D is kept.
        const bool twoPads = text[i + 2] == '=' && text[i + 3] == '=';
        const bool onePad = !twoPads && text[i + 3] == '=';
        out += static_cast<char>((v >> 16) & 0xFF);
        if (!twoPads) {
            out += static_cast<char>((v >> 8) & 0xFF);
        }
        if (!twoPads && !onePad) {
            out += static_cast<char>(v & 0xFF);
        }
    }
    const size_t zero = out.find('\0');
    if (zero != std::string::npos) {
        out.resize(zero);
    }
    return out;
}

std::vector<std::wstring> SplitString(const std::wstring& text, const std::wstring& delimiters) {
    std::vector<std::wstring> pieces;
    size_t pos = 0;
    // Runs of delimiters collapse, and those at either end yield nothing: ",a,,b," split at ","
    // gives "a" and "b". Without delimiters the whole text is one piece.
    while (pos < text.size()) {
        const size_t begin = text.find_first_not_of(delimiters, pos);
        if (begin == std::wstring::npos) {
            break;
        }
        const size_t end = text.find_first_of(delimiters, begin);
        pieces.push_back(text.substr(begin, end == std::wstring::npos ? std::wstring::npos : end - begin));
        pos = end == std::wstring::npos ? text.size() : end;
    }
    return pieces;
}

// There is always one piece more than there are separators: "a,,b," gives "a", "", "b" and "", and
// an empty text gives one empty piece. `text` must not be an element of `out`, which is cleared
// before the text is read.
void SplitByText(const std::wstring& text, const std::wstring& separator, std::vector<std::wstring>& out) {
    out.clear();
    if (separator.empty()) {
        out.push_back(text);
        return;
    }
    size_t pos = 0;
    for (size_t hit = text.find(separator); hit != std::wstring::npos; hit = text.find(separator, pos)) {
        out.push_back(text.substr(pos, hit - pos));
        pos = hit + separator.size();
    }
    out.push_back(text.substr(pos));
}

std::wstring ReplaceNoCase(const std::wstring& text, const std::wstring& search,
                           const std::wstring& replacement) {
    return ReplaceEachNoCase(text, search, [&](const std::wstring&) { return replacement; });
}

std::wstring WrapMatchesNoCase(const std::wstring& text, const std::wstring& search,
                               const std::wstring& format) {
    return ReplaceEachNoCase(text, search, [&](const std::wstring& hit) {
        std::wstring out;
        // The format is expanded by hand, so a percent sign within the hit is copied as it is and
        // "%s" may occur several times. With the hit "Ab", "[%s] 100%%" becomes "[Ab] 100%"; a
        // percent sign before anything else stays.
        for (size_t i = 0; i < format.size(); ++i) {
            if (format[i] == L'%' && i + 1 < format.size() && format[i + 1] == L's') {
                out += hit;
                ++i;
            } else if (format[i] == L'%' && i + 1 < format.size() && format[i + 1] == L'%') {
                out += L'%';
                ++i;
            } else {
                out += format[i];
            }
        }
        return out;
    });
}

std::wstring FormatFileSize(std::uint64_t bytes) {
    constexpr std::uint64_t kKB = 1024, kMB = kKB * 1024, kGB = kMB * 1024;
    // The largest unit is tested first. 1536 bytes give "1.50KB" and 512 give "512.00" without a
    // unit. The unit is chosen before rounding, so 1048575 bytes show as "1024.00KB".
    if (bytes >= kGB)
        return FormatW(L"%.2f%s", static_cast<double>(bytes) / kGB, L"GB");
    if (bytes >= kMB)
        return FormatW(L"%.2f%s", static_cast<double>(bytes) / kMB, L"MB");
    if (bytes >= kKB)
        return FormatW(L"%.2f%s", static_cast<double>(bytes) / kKB, L"KB");
    return FormatW(L"%.2f", static_cast<double>(bytes));
}

std::wstring TrimTrailingZeros(const std::wstring& number) {
    const size_t dot = number.find(L'.');
    if (dot == std::wstring::npos) {
        return number;
    }
    std::wstring out = number;
    // Stopping at the dot protects the zeros of the whole part: "100.0" becomes "100", "1.500"
    // becomes "1.5". A number without a dot was returned above unchanged.
    while (out.size() > dot + 1 && out.back() == L'0') {
        out.pop_back();
    }
    if (out.size() == dot + 1) {
        out.pop_back();
    }
    // Nothing left before the dot ("." or "-." alone) means the number was zero.
    if (out.empty()) {
        return L"0";
    }
    if (out == L"-") {
        return L"-0";
    }
    return out;
}

// The caller owns `args`: it starts and ends the list, and must not read from it again after this
// call.
std::wstring FormatWV(const wchar_t* format, va_list args) {
    return np::FormatWideV(format, args);
}

std::wstring FormatW(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    std::wstring out = np::FormatWideV(format, args);
    va_end(args);
    return out;
}

std::string FormatA(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string out = np::FormatNarrowV(format, args);
    va_end(args);
    return out;
}

/*
 * Converts text between 8-bit code pages, wide characters and UTF-16. The code-page calls first
 * resolve the ANSI aliases, then send UTF-8 to the helpers of Utf8.h and other code pages through
 * an iconv descriptor from Converter to DecodeIconv or EncodeIconv. WideFromMultiByte and
 * MultiByteFromWide call the Windows-style functions twice, once for the size and once for the
 * text, while the UTF-16 functions work by arithmetic alone. The state kept between calls, the
 * descriptor cache and the locale, is per thread and needs no locking.
 */
#include "platform/core/CodePage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/core/Utf8.h"
#include "platform/core/WinError.h"

namespace {

constexpr wchar_t kReplacement = 0xFFFD;
constexpr LCID kDefaultLocale = 0x0804;  // Chinese (PRC)
// Each thread starts with the default, whatever other threads have set.
thread_local LCID t_threadLocale = kDefaultLocale;

// Must run before a code page is compared with CP_UTF8 or looked up: the aliases are not in the
// iconv table, and resolved ones share a single cached converter with 936.
UINT ResolveCodePage(UINT codePage) {
    switch (codePage) {
        case CP_ACP:
        case CP_OEMCP:
        case CP_MACCP:
        case CP_THREAD_ACP:
            return CP_GBK;
        default:
            return codePage;
    }
}

// iconv names of the code pages we convert through iconv: the ANSI one and every code page that
// drawing files name.
const char* IconvName(UINT codePage) {
    // UTF-8 is absent because callers handle it before they ask for a converter. A code page added
    // here becomes known to the conversions and to IsValidCodePage alike.
    static const struct {
        UINT codePage;
        const char* name;
    } kNames[] = {
        {CP_GBK, "CP936"},   {54936, "GB18030"},  {950, "CP950"},      {932, "CP932"},
        {949, "CP949"},      {1361, "CP1361"},    {874, "CP874"},      {1250, "CP1250"},
        {1251, "CP1251"},    {1252, "CP1252"},    {1253, "CP1253"},    {1254, "CP1254"},
        {1255, "CP1255"},    {1256, "CP1256"},    {1257, "CP1257"},    {1258, "CP1258"},
        {437, "CP437"},      {850, "CP850"},      {852, "CP852"},      {855, "CP855"},
        {857, "CP857"},      {860, "CP860"},      {861, "CP861"},      {863, "CP863"},
        {864, "CP864"},      {865, "CP865"},      {866, "CP866"},      {869, "CP869"},
        {10000, "MACINTOSH"}, {20127, "ASCII"},   {28591, "ISO-8859-1"}, {28592, "ISO-8859-2"},
        {28593, "ISO-8859-3"}, {28594, "ISO-8859-4"}, {28595, "ISO-8859-5"}, {28596, "ISO-8859-6"},
        {28597, "ISO-8859-7"}, {28598, "ISO-8859-8"}, {28599, "ISO-8859-9"},
    };
    for (const auto& entry : kNames) {
        if (entry.codePage == codePage)
            return entry.name;
    }
    return nullptr;
}

// Lets unique_ptr own an iconv descriptor, so a thread's cached converters are closed when the
// thread ends.
struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using IconvHandle = std::unique_ptr<void, IconvCloser>;

// A converter opened once per thread and direction; iconv descriptors carry shift state and are
// not thread-safe, so they are never shared between threads.
iconv_t Converter(UINT codePage, bool toWide) {
    struct Entry {
        UINT codePage;
        bool toWide;
        IconvHandle cd;
    };
    // The cache keeps ownership of what is returned: callers must not close a descriptor. Growth
    // of the vector moves the handles but leaves the descriptors themselves valid.
    thread_local std::vector<Entry> cache;
    for (auto& e : cache) {
        if (e.codePage == codePage && e.toWide == toWide) {
            // A call with null buffers puts the descriptor back into its initial shift state, so
            // nothing left from an earlier text affects the next one.
            iconv(static_cast<iconv_t>(e.cd.get()), nullptr, nullptr, nullptr, nullptr);
            return static_cast<iconv_t>(e.cd.get());
        }
    }
    const char* name = IconvName(codePage);
    // An unknown code page gives the same value as a failed iconv_open, so callers need only one
    // test. Failures are not cached.
    if (!name)
        return reinterpret_cast<iconv_t>(-1);
    iconv_t cd = toWide ? iconv_open("WCHAR_T", name) : iconv_open(name, "WCHAR_T");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return cd;
    cache.push_back({codePage, toWide, IconvHandle(cd)});
    return cd;
}

// Decodes through iconv; an undecodable byte becomes replacement and decoding resumes after it.
bool DecodeIconv(iconv_t cd, const char* s, std::size_t n, wchar_t replacement, std::wstring& out) {
    bool valid = true;
    char* in = const_cast<char*>(s);
    std::size_t inLeft = n;
    wchar_t buf[256];
    // Each round converts as much as fits into buf. iconv advances in and inLeft itself, so the
    // next round goes on where this one stopped.
    while (inLeft > 0) {
        char* o = reinterpret_cast<char*>(buf);
        std::size_t oLeft = sizeof(buf);
        std::size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        // This must come before the error checks, as iconv also delivers the characters converted
        // ahead of a failure. It moves o in bytes: 12 bytes written are 3 wide characters of 4
        // bytes.
        out.append(buf, static_cast<std::size_t>(o - reinterpret_cast<char*>(buf)) / sizeof(wchar_t));
        if (r != static_cast<std::size_t>(-1))
            break;
        // Only the buffer was full; the input is fine and nothing may be skipped.
        if (errno == E2BIG)
            continue;
        // EILSEQ, or EINVAL for a sequence cut off at the end.
        out.push_back(replacement);
        // For "A" followed by a lone GBK lead byte 0x81, iconv delivers A and stops with one byte
        // left; that byte becomes the replacement and the loop ends with two characters and a
        // false result.
        valid = false;
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // Some decoders hold the last character back to see whether a combining mark follows (1258,
    // 1255): flush it out.
    char* o = reinterpret_cast<char*>(buf);
    std::size_t oLeft = sizeof(buf);
    iconv(cd, nullptr, nullptr, &o, &oLeft);
    out.append(buf, static_cast<std::size_t>(o - reinterpret_cast<char*>(buf)) / sizeof(wchar_t));
    return valid;
}

// The counterpart of DecodeIconv, stepping over whole wide characters. The result is false once at
// least one character had to be replaced; defaultChar is appended as it stands, so it must already
// be in the target code page.
bool EncodeIconv(iconv_t cd, const wchar_t* s, std::size_t n, std::string_view defaultChar,
                 std::string& out) {
    bool exact = true;
    char* in = reinterpret_cast<char*>(const_cast<wchar_t*>(s));
    // iconv counts bytes, not characters, on both sides.
    std::size_t inLeft = n * sizeof(wchar_t);
    char buf[512];
    while (inLeft > 0) {
        char* o = buf;
        std::size_t oLeft = sizeof(buf);
        std::size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buf, static_cast<std::size_t>(o - buf));
        if (r != static_cast<std::size_t>(-1)) {
            // glibc reports irreversible conversions in the count; those went out as best fits.
            break;
        }
        if (errno == E2BIG)
            continue;
        // Encoding A, U+1F600, B to 936 stops at the second character with 8 input bytes left; "?"
        // goes out, 4 bytes are skipped, and B follows, giving "A?B" and an inexact result.
        out.append(defaultChar);
        exact = false;
        in += sizeof(wchar_t);
        inLeft -= sizeof(wchar_t);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    char* o = buf;
    std::size_t oLeft = sizeof(buf);
    // A stateful encoding may need closing bytes to return to its initial state; this call writes
    // them out.
    iconv(cd, nullptr, nullptr, &o, &oLeft);
    out.append(buf, static_cast<std::size_t>(o - buf));
    return exact;
}

}  // namespace

// The whole text is converted into a temporary string before the destination is considered, so a
// size query costs as much as a conversion and a failing call leaves dst untouched.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcBytes, LPWSTR dst, int dstChars) {
    if (!src || srcBytes == 0 || srcBytes < -1 || dstChars < 0 || (dstChars > 0 && !dst)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    codePage = ResolveCodePage(codePage);
    // With -1 the terminator is converted like any other character: "AB" gives n = 3 and a result
    // of 3. With an explicit length no terminator is added.
    std::size_t n = srcBytes == -1 ? std::strlen(src) + 1 : static_cast<std::size_t>(srcBytes);
    std::wstring out;
    out.reserve(n);
    bool valid;
    if (codePage == CP_UTF8) {
        valid = np::AppendWideFromUtf8(out, std::string_view(src, n));
    } else {
        iconv_t cd = Converter(codePage, true);
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        // Double-byte code pages show undecodable bytes as the code page's default character.
        valid = DecodeIconv(cd, src, n, L'?', out);
    }
    // Tested after both paths, so the flag rejects bad input in iconv code pages as well as in
    // UTF-8.
    if (!valid && (flags & MB_ERR_INVALID_CHARS)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    // For the two GBK bytes D6 D0 this returns 1, the count of wide characters and not of bytes.
    if (dstChars == 0)
        return static_cast<int>(out.size());
    if (out.size() > static_cast<std::size_t>(dstChars)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(dst, out.data(), out.size() * sizeof(wchar_t));
    return static_cast<int>(out.size());
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcChars, LPSTR dst, int dstBytes,
                        LPCSTR defaultChar, LPBOOL usedDefaultChar) {
    if (!src || srcChars == 0 || srcChars < -1 || dstBytes < 0 || (dstBytes > 0 && !dst)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    codePage = ResolveCodePage(codePage);
    // With UTF-8 both pointers are therefore null from here on, which is why usedDefaultChar is
    // written only in the iconv branch.
    if (codePage == CP_UTF8 && (defaultChar || usedDefaultChar)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::size_t n = srcChars == -1 ? std::wcslen(src) + 1 : static_cast<std::size_t>(srcChars);
    std::string out;
    out.reserve(n * 2);
    bool exact;
    if (codePage == CP_UTF8) {
        exact = np::AppendUtf8(out, std::wstring_view(src, n));
        // The flag is looked at only for UTF-8; in other code pages an unencodable character
        // becomes the default character.
        if (!exact && (flags & WC_ERR_INVALID_CHARS)) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        }
    } else {
        iconv_t cd = Converter(codePage, false);
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        // Only the first byte of defaultChar is used, so a double-byte default character cannot be
        // given.
        exact = EncodeIconv(cd, src, n,
                            defaultChar ? std::string_view(defaultChar, 1) : std::string_view("?"), out);
        if (usedDefaultChar)
            *usedDefaultChar = exact ? FALSE : TRUE;
    }
    if (dstBytes == 0)
        return static_cast<int>(out.size());
    if (out.size() > static_cast<std::size_t>(dstBytes)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(dst, out.data(), out.size());
    return static_cast<int>(out.size());
}

// Must stay in step with what ResolveCodePage makes of CP_ACP; the same goes for GetOEMCP and
// CP_OEMCP.
UINT GetACP() {
    return CP_GBK;
}

UINT GetOEMCP() {
    return CP_GBK;
}

// Aliases are not resolved here, so the numbers 0 to 3 give FALSE.
BOOL IsValidCodePage(UINT codePage) {
    if (codePage == CP_UTF8)
        return TRUE;
    if (!IconvName(codePage))
        return FALSE;
    // Being in the table is not enough: the iconv installed must also be able to open the
    // converter. One opened here stays cached for later conversions.
    return Converter(codePage, true) != reinterpret_cast<iconv_t>(-1) ? TRUE : FALSE;
}

LCID GetThreadLocale() {
    return t_threadLocale;
}

BOOL SetThreadLocale(LCID locale) {
    // Zero is refused and the previous locale stays in force.
    if (locale == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    t_threadLocale = locale;
    return TRUE;
}

namespace np {

std::wstring WideFromMultiByte(UINT codePage, std::string_view text) {
    // A length of 0 is an error for the call below, so empty text is answered here without
    // touching the last error.
    if (text.empty())
        return {};
    // Flags of 0 let bad bytes be replaced rather than fail. The explicit length keeps embedded
    // zeros and adds no terminator, so n is exactly the length of the result. An unknown code page
    // ends as an empty string.
    int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0)
        return {};
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::string MultiByteFromWide(UINT codePage, std::wstring_view text) {
    if (text.empty())
        return {};
    // The first pass only measures; the second must use the same arguments, or n would no longer
    // fit the text. Characters the code page lacks come out as "?".
    int n = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                nullptr);
    if (n <= 0)
        return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

std::u16string Utf16FromWide(std::wstring_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t w : text) {
        char32_t c = static_cast<char32_t>(w);
        // Replaced before the split below, whose ten-bit halves can only hold values up to
        // U+10FFFF.
        if (!np::IsUnicodeScalar(c))
            c = kReplacement;
        if (c < 0x10000) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            // U+1F600 leaves 0xF600: its upper part 0x3D gives D83D and its lower ten bits 0x200
            // give DE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        }
    }
    return out;
}

std::wstring WideFromUtf16(std::u16string_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t u = text[i];
        // The bound on i + 1 comes before the look at the next unit, so a high surrogate at the
        // very end falls through to the replacement.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600; the additional step of i then
            // passes the low half.
            char32_t c = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            out.push_back(static_cast<wchar_t>(c));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            // Only this unit is replaced; the one after a lone high surrogate is still read on its
            // own.
            out.push_back(kReplacement);
        } else {
            out.push_back(static_cast<wchar_t>(u));
        }
    }
    return out;
}

std::vector<BYTE> Utf16LeBytesFromWide(std::wstring_view text) {
    std::u16string units = Utf16FromWide(text);
    std::vector<BYTE> out;
    out.reserve(units.size() * 2);
    for (char16_t u : units) {
        // Splitting by value fixes the byte order whatever the machine's own is: U+4E2D becomes 2D
        // 4E.
        out.push_back(static_cast<BYTE>(u & 0xFF));
        out.push_back(static_cast<BYTE>(u >> 8));
    }
    return out;
}

std::wstring WideFromUtf16LeBytes(const void* bytes, std::size_t byteCount, bool stopAtZero) {
    if (!bytes)
        return {};
    const auto* p = static_cast<const BYTE*>(bytes);
    std::u16string units;
    units.reserve(byteCount / 2);
    // Five bytes give two units, from offsets 0 and 2. Building each unit from single bytes also
    // lets the source start at an odd address.
    for (std::size_t i = 0; i + 1 < byteCount; i += 2) {
        char16_t u = static_cast<char16_t>(p[i] | (p[i + 1] << 8));
        // The zero unit itself is not part of the result.
        if (stopAtZero && u == 0)
            break;
        units.push_back(u);
    }
    return WideFromUtf16(units);
}

bool DecodeCodePage(UINT codePage, std::string_view bytes, std::wstring& out, wchar_t replacement) {
    out.clear();
    codePage = ResolveCodePage(codePage);
    if (codePage == CP_UTF8) {
        // The helper has no parameter for the replacement and marks bad input with U+FFFD, so
        // another choice is put in afterwards.
        np::AppendWideFromUtf8(out, bytes);
        if (replacement != 0xFFFD)
            std::replace(out.begin(), out.end(), L'\uFFFD', replacement);
        return true;
    }
    iconv_t cd = Converter(codePage, true);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    // The validity result is dropped on purpose of the contract: replaced bytes are no failure,
    // only an unknown code page is.
    DecodeIconv(cd, bytes.data(), bytes.size(), replacement, out);
    return true;
}

bool EncodeCodePage(UINT codePage, std::wstring_view text, std::string& out) {
    out.clear();
    codePage = ResolveCodePage(codePage);
    // The iconv part runs only for code pages other than UTF-8, and an unknown one counts as
    // inexact.
    const bool exact = codePage == CP_UTF8 ? np::AppendUtf8(out, text) : [&] {
        iconv_t cd = Converter(codePage, false);
        return cd != reinterpret_cast<iconv_t>(-1) && EncodeIconv(cd, text.data(), text.size(), "?", out);
    }();
    // EncodeIconv has by then written "?" for the missing characters; clearing keeps such partial
    // text from the caller.
    if (!exact)
        out.clear();
    return exact;
}

}  // namespace np

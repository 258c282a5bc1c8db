/*
 * Provides the Microsoft C runtime and Win32 string calls on top of the standard library. The
 * case-insensitive wide comparisons and the search all end in _wcsnicmp, which folds one character
 * at a time to lower case, so they agree on what counts as equal. The bounded copy calls either
 * fit the whole result with its terminator or empty the target and return an error code; lstrcpynW
 * is the exception and truncates.
 */
#include "platform/core/CrtString.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <limits>

#include <locale.h>

#include "platform/core/WinError.h"

namespace {

// Case mapping needs a Unicode-aware locale object; the process locale stays untouched.
locale_t UnicodeLocale() {
    // Built once on first use, then shared and kept for the life of the process.
    static locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        // Without C.UTF-8 on the system the plain C locale stands in, and letters outside ASCII
        // may then keep their case.
        if (!l)
            l = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
        return l;
    }();
    return loc;
}

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

// ASCII is mapped directly, which gives the same result in any locale and avoids the locale call
// for the common case.
wchar_t NpToLowerWide(wchar_t c) {
    if (c < 0x80)
        return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
    return static_cast<wchar_t>(towlower_l(static_cast<wint_t>(c), UnicodeLocale()));
}

wchar_t NpToUpperWide(wchar_t c) {
    if (c < 0x80)
        return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
    return static_cast<wchar_t>(towupper_l(static_cast<wint_t>(c), UnicodeLocale()));
}

// Null counts as an empty string. Folding to lower case also decides the order: "A" compares
// greater than "_" because 'a' (0x61) is above 0x5F, although 'A' (0x41) is below it.
int _wcsnicmp(const wchar_t* a, const wchar_t* b, std::size_t count) {
    if (!a)
        a = L"";
    if (!b)
        b = L"";
    for (std::size_t i = 0; i < count; ++i) {
        wchar_t x = NpToLowerWide(a[i]);
        wchar_t y = NpToLowerWide(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
    return 0;
}

int _wcsicmp(const wchar_t* a, const wchar_t* b) {
    // The largest count acts as no limit; the comparison ends at a difference or at the
    // terminator.
    return _wcsnicmp(a, b, static_cast<std::size_t>(-1));
}

int _strnicmp(const char* a, const char* b, std::size_t count) {
    if (!a)
        a = "";
    if (!b)
        b = "";
    for (std::size_t i = 0; i < count; ++i) {
        // Compared as unsigned, so bytes from 0x80 up sort after ASCII even where char is signed.
        // Such bytes are not case-folded.
        auto x = static_cast<unsigned char>(AsciiLower(a[i]));
        auto y = static_cast<unsigned char>(AsciiLower(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
    return 0;
}

int _stricmp(const char* a, const char* b) {
    return _strnicmp(a, b, static_cast<std::size_t>(-1));
}

namespace {

// Skips leading white space, takes one optional sign and stops at the first non-digit: " -12abc"
// gives -12, and text without digits gives 0.
template <typename T>
T ParseInteger(const wchar_t* s, bool& overflow) {
    overflow = false;
    if (!s)
        return 0;
    while (*s == L' ' || (*s >= L'\t' && *s <= L'\r'))
        ++s;
    bool negative = false;
    if (*s == L'+' || *s == L'-')
        negative = *s++ == L'-';
    // The magnitude is gathered unsigned because the negative range reaches one further: for int
    // the limit is 2147483647, or 2147483648 after a minus sign.
    unsigned long long v = 0;
    const unsigned long long limit =
        static_cast<unsigned long long>(std::numeric_limits<T>::max()) + (negative ? 1 : 0);
    for (; *s >= L'0' && *s <= L'9'; ++s) {
        v = v * 10 + static_cast<unsigned>(*s - L'0');
        // Clamps instead of wrapping: as int, "2147483648" gives 2147483647.
        if (v > limit) {
            overflow = true;
            v = limit;
        }
    }
    // The lowest value has no positive counterpart in T, so it is returned directly rather than by
    // negation; "-2147483648" as int takes this branch.
    if (negative)
        return v == limit && limit > static_cast<unsigned long long>(std::numeric_limits<T>::max())
                   ? std::numeric_limits<T>::min()
                   : -static_cast<T>(v);
    return static_cast<T>(v);
}

}  // namespace

int _wtoi(const wchar_t* text) {
    bool overflow;
    return ParseInteger<int>(text, overflow);
}

long long _wtoi64(const wchar_t* text) {
    bool overflow;
    return ParseInteger<long long>(text, overflow);
}

double _wtof(const wchar_t* text) {
    // wcstod reads the decimal point of the process locale.
    return text ? std::wcstod(text, nullptr) : 0.0;
}

// The copy comes from malloc and belongs to the caller, who releases it with free.
wchar_t* _wcsdup(const wchar_t* text) {
    if (!text)
        return nullptr;
    std::size_t n = std::wcslen(text) + 1;
    auto* copy = static_cast<wchar_t*>(std::malloc(n * sizeof(wchar_t)));
    if (copy)
        std::wmemcpy(copy, text, n);
    return copy;
}

int wcsncpy_s(wchar_t* dest, std::size_t destChars, const wchar_t* src, std::size_t count) {
    if (!dest || destChars == 0)
        return EINVAL;
    if (!src) {
        dest[0] = 0;
        return EINVAL;
    }
    std::size_t n = 0;
    // Looks at no more than count characters, so src needs no terminator within that range.
    while (n < count && src[n])
        ++n;
    // Room for the terminator is required: with destChars 4, "abcd" fails with ERANGE, while count
    // 3 stores "abc".
    if (n >= destChars) {
        dest[0] = 0;
        return ERANGE;
    }
    std::wmemcpy(dest, src, n);
    dest[n] = 0;
    return 0;
}

int wcscpy_s(wchar_t* dest, std::size_t destChars, const wchar_t* src) {
    return wcsncpy_s(dest, destChars, src, static_cast<std::size_t>(-1));
}

int wcscat_s(wchar_t* dest, std::size_t destChars, const wchar_t* src) {
    if (!dest || destChars == 0)
        return EINVAL;
    std::size_t have = 0;
    while (have < destChars && dest[have])
        ++have;
    // No terminator within destChars means dest holds no valid string to append to.
    if (have == destChars || !src) {
        dest[0] = 0;
        return EINVAL;
    }
    std::size_t add = std::wcslen(src);
    // With 3 characters present and 2 to add, destChars must be at least 6.
    if (have + add >= destChars) {
        dest[0] = 0;
        return ERANGE;
    }
    std::wmemcpy(dest + have, src, add + 1);
    return 0;
}

int strcpy_s(char* dest, std::size_t destBytes, const char* src) {
    if (!dest || destBytes == 0)
        return EINVAL;
    if (!src) {
        dest[0] = 0;
        return EINVAL;
    }
    std::size_t n = std::strlen(src);
    if (n >= destBytes) {
        dest[0] = 0;
        return ERANGE;
    }
    std::memcpy(dest, src, n + 1);
    return 0;
}

int _wcslwr_s(wchar_t* text, std::size_t chars) {
    if (!text || chars == 0)
        return EINVAL;
    std::size_t n = 0;
    for (; n < chars && text[n]; ++n)
        text[n] = NpToLowerWide(text[n]);
    // When no terminator is found, all chars characters have already been converted although an
    // error is returned.
    return n < chars ? 0 : EINVAL;
}

int _wcsupr_s(wchar_t* text, std::size_t chars) {
    if (!text || chars == 0)
        return EINVAL;
    std::size_t n = 0;
    for (; n < chars && text[n]; ++n)
        text[n] = NpToUpperWide(text[n]);
    return n < chars ? 0 : EINVAL;
}

int lstrlenW(const wchar_t* text) {
    return text ? static_cast<int>(std::wcslen(text)) : 0;
}

int lstrcmpW(const wchar_t* a, const wchar_t* b) {
    int r = std::wcscmp(a ? a : L"", b ? b : L"");
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int lstrcmpiW(const wchar_t* a, const wchar_t* b) {
    int r = _wcsicmp(a, b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// maxChars includes the terminator: 4 turns "abcdef" into "abc". A null src gives an empty string.
wchar_t* lstrcpynW(wchar_t* dest, const wchar_t* src, int maxChars) {
    if (!dest || maxChars <= 0)
        return dest;
    int n = 0;
    if (src) {
        for (; n < maxChars - 1 && src[n]; ++n)
            dest[n] = src[n];
    }
    dest[n] = 0;
    return dest;
}

wchar_t* StrStrIW(const wchar_t* text, const wchar_t* find) {
    if (!text || !find)
        return nullptr;
    std::size_t n = std::wcslen(find);
    for (const wchar_t* p = text; *p; ++p) {
        // Near the end of text the comparison meets the terminator and fails there, so it does not
        // read past it.
        if (_wcsnicmp(p, find, n) == 0)
            return const_cast<wchar_t*>(p);
    }
    // Reached with an empty find only when text is empty too; otherwise the first pass of the loop
    // has already matched.
    return n == 0 ? const_cast<wchar_t*>(text) : nullptr;
}

int StrCmpIW(const wchar_t* a, const wchar_t* b) {
    return lstrcmpiW(a, b);
}

int StrCmpNIW(const wchar_t* a, const wchar_t* b, int count) {
    // Must come before the cast, which would turn a negative count into a huge one.
    if (count <= 0)
        return 0;
    int r = _wcsnicmp(a, b, static_cast<std::size_t>(count));
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// Compares by character value, without the rules of any language; the locale argument is ignored
// and NORM_IGNORECASE is the only flag looked at. A result of 0 means failure, not equality.
int CompareStringW(DWORD, DWORD flags, const wchar_t* a, int aLength, const wchar_t* b, int bLength) {
    if (!a || !b || aLength < -1 || bLength < -1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // -1 asks for the length to be measured; with an explicit length, zeros inside the text are
    // compared like other characters.
    std::size_t na = aLength == -1 ? std::wcslen(a) : static_cast<std::size_t>(aLength);
    std::size_t nb = bLength == -1 ? std::wcslen(b) : static_cast<std::size_t>(bLength);
    for (std::size_t i = 0; i < na && i < nb; ++i) {
        wchar_t x = a[i], y = b[i];
        if (flags & NORM_IGNORECASE) {
            x = NpToLowerWide(x);
            y = NpToLowerWide(y);
        }
        if (x != y)
            return x < y ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
    }
    // When one text is the beginning of the other, the shorter is less: "ab" before "abc".
    return na == nb ? CSTR_EQUAL : (na < nb ? CSTR_LESS_THAN : CSTR_GREATER_THAN);
}

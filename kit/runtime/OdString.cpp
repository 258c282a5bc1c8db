/*
 * Holds text as a std::wstring and converts it from and to UTF-8 at the edges. Positions and
 * counts are ints: those out of range are clamped or give an empty result or no change, and a
 * failed search gives -1. Editing methods work in place, while mid and right return new strings.
 * Case changes and comparison handle ASCII directly and leave other characters to the C locale.
 */
#include "kit/runtime/OdString.h"

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <vector>

#include "platform/core/Utf8.h"

// A string_view cannot be made from a null char pointer, so null is replaced first.
OdString::OdString(const char* utf8) : m_s(fromUtf8(utf8 ? utf8 : "").m_s) {}

OdString OdString::fromUtf8(std::string_view in) {
    // Readers make a string of nearly every text of a file, and most are ASCII: those are widened into
    // a string made at its length, without the decoder's fill of it beforehand and its look at each byte.
    const auto* bytes = reinterpret_cast<const unsigned char*>(in.data());
    std::uint64_t high = 0;
    std::size_t i = 0;
    for (; i + 8 <= in.size(); i += 8) {
        std::uint64_t word;
        // memcpy reads the word at any alignment, which a cast pointer could not promise.
        std::memcpy(&word, bytes + i, 8);
        high |= word;
    }
    for (; i < in.size(); ++i)
        high |= bytes[i];
    // ORing the bytes together keeps any top bit that was set: "é" is C3 A9, so bit 7 of high is
    // set and the decoder runs. Leftover bytes land in the low byte, which the mask covers too.
    if ((high & 0x8080808080808080u) == 0)
        return OdString(std::wstring(bytes, bytes + in.size()));
    OdString out;
    np::AppendWideFromUtf8(out.m_s, in);
    return out;
}

std::string OdString::toUtf8() const {
    return np::Utf8FromWide(m_s);
}

int OdString::iCompare(const OdString& o) const {
    std::size_t n = std::min(m_s.size(), o.m_s.size());
    for (std::size_t i = 0; i < n; ++i) {
        wint_t a = wint_t(m_s[i]);
        wint_t b = wint_t(o.m_s[i]);
        if (a == b)
            continue;
        // Symbol look-ups compare names all the time; ASCII letters need no call into the locale.
        if (a < 0x80 && b < 0x80) {
            // Folding to upper case also decides the order: "_" (95) sorts after "a", which counts
            // as "A" (65).
            a = (a >= L'a' && a <= L'z') ? a - (L'a' - L'A') : a;
            b = (b >= L'a' && b <= L'z') ? b - (L'a' - L'A') : b;
        } else {
            a = std::towupper(a);
            b = std::towupper(b);
        }
        if (a != b)
            return a < b ? -1 : 1;
    }
    if (m_s.size() == o.m_s.size())
        return 0;
    return m_s.size() < o.m_s.size() ? -1 : 1;
}

// Names (header variables, symbols) are cased all the time and are nearly always ASCII, which needs no
// call into the locale.
OdString& OdString::makeUpper() {
    for (auto& c : m_s) {
        if (wint_t(c) < 0x80)
            c = (c >= L'a' && c <= L'z') ? wchar_t(c - (L'a' - L'A')) : c;
        else
            c = wchar_t(std::towupper(wint_t(c)));
    }
    return *this;
}

OdString& OdString::makeLower() {
    for (auto& c : m_s) {
        if (wint_t(c) < 0x80)
            c = (c >= L'A' && c <= L'Z') ? wchar_t(c + (L'a' - L'A')) : c;
        else
            c = wchar_t(std::towlower(wint_t(c)));
    }
    return *this;
}

OdString OdString::mid(int first, int count) const {
    // A negative first becomes 0 without shortening count: mid(-2, 3) of "abcdef" is "abc".
    if (first < 0)
        first = 0;
    if (std::size_t(first) >= m_s.size())
        return OdString();
    std::size_t n = count < 0 ? std::wstring::npos : std::size_t(count);
    return OdString(m_s.substr(std::size_t(first), n));
}

OdString OdString::right(int count) const {
    if (count <= 0)
        return OdString();
    if (std::size_t(count) >= m_s.size())
        return *this;
    return OdString(m_s.substr(m_s.size() - std::size_t(count)));
}

int OdString::find(wchar_t c, int start) const {
    auto p = m_s.find(c, std::size_t(start < 0 ? 0 : start));
    return p == std::wstring::npos ? -1 : int(p);
}

int OdString::find(const OdString& s, int start) const {
    auto p = m_s.find(s.m_s, std::size_t(start < 0 ? 0 : start));
    return p == std::wstring::npos ? -1 : int(p);
}

int OdString::reverseFind(wchar_t c) const {
    auto p = m_s.rfind(c);
    return p == std::wstring::npos ? -1 : int(p);
}

int OdString::replace(const OdString& from, const OdString& to) {
    // An empty pattern matches at every position, so the loop below would not end.
    if (from.isEmpty())
        return 0;
    int n = 0;
    std::size_t pos = 0;
    while ((pos = m_s.find(from.m_s, pos)) != std::wstring::npos) {
        m_s.replace(pos, from.m_s.size(), to.m_s);
        // Steps over the inserted text so that it is not searched again: replacing "a" by "aa"
        // turns "aba" into "aabaa" and returns 2.
        pos += to.m_s.size();
        ++n;
    }
    return n;
}

int OdString::replace(wchar_t from, wchar_t to) {
    int n = 0;
    for (auto& c : m_s) {
        if (c == from) {
            c = to;
            ++n;
        }
    }
    return n;
}

OdString& OdString::trimLeft() {
    std::size_t i = 0;
    while (i < m_s.size() && std::iswspace(wint_t(m_s[i])))
        ++i;
    m_s.erase(0, i);
    return *this;
}

OdString& OdString::trimRight() {
    while (!m_s.empty() && std::iswspace(wint_t(m_s.back())))
        m_s.pop_back();
    return *this;
}

OdString& OdString::insert(int index, const OdString& s) {
    // A position out of range goes to the nearest end, unlike in deleteChars, which ignores it.
    std::size_t at = index < 0 ? 0 : std::min(std::size_t(index), m_s.size());
    m_s.insert(at, s.m_s);
    return *this;
}

OdString& OdString::deleteChars(int index, int count) {
    if (index >= 0 && std::size_t(index) < m_s.size() && count > 0)
        m_s.erase(std::size_t(index), std::size_t(count));
    return *this;
}

OdString& OdString::format(const wchar_t* fmt, ...) {
    std::vector<wchar_t> buf(256);
    for (;;) {
        // vswprintf uses up the va_list, so each try starts a fresh one.
        va_list ap;
        va_start(ap, fmt);
        int n = std::vswprintf(buf.data(), buf.size(), fmt, ap);
        va_end(ap);
        if (n >= 0 && std::size_t(n) < buf.size()) {
            m_s.assign(buf.data(), std::size_t(n));
            return *this;
        }
        // A negative result can mean a full buffer or a conversion that cannot be done, so the
        // size grows fourfold from 256 until a try with 2^26 characters has failed; the string is
        // then left empty.
        if (buf.size() > (1u << 24)) {
            m_s.clear();
            return *this;
        }
        buf.resize(buf.size() * 4);
    }
}

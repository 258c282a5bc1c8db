// ATL-style string class. CStringW (= CString) holds wide text, CStringA 8-bit text in the ANSI
// code page; constructing one from the other converts through that code page.
// Positions and lengths are in characters; out-of-range arguments are clamped as ATL does
// (Mid/Left/Right never fail), and searches give -1 when nothing is found.
// A CString is not a pointer here, so pass GetString() (or cast to LPCWSTR) to variadic calls.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/core/CodePage.h"
#include "platform/core/CrtString.h"
#include "platform/core/StringFormat.h"
#include "platform/core/WinTypes.h"

namespace np::detail {
inline wchar_t FoldLower(wchar_t c) {
    return NpToLowerWide(c);
}
inline wchar_t FoldUpper(wchar_t c) {
    return NpToUpperWide(c);
}
inline char FoldLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
inline char FoldUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
inline bool IsSpace(wchar_t c) {
    return c == L' ' || (c >= L'\t' && c <= L'\r');
}
inline bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
inline std::size_t Length(const wchar_t* s) {
    std::size_t n = 0;
    while (s[n])
        ++n;
    return n;
}
inline std::size_t Length(const char* s) {
    std::size_t n = 0;
    while (s[n])
        ++n;
    return n;
}
}  // namespace np::detail

template <typename CharT>
class CStringT {
public:
    using XCHAR = CharT;
    using PCXSTR = const CharT*;
    using YCHAR = std::conditional_t<std::is_same_v<CharT, wchar_t>, char, wchar_t>;
    using StdString = std::basic_string<CharT>;
    using View = std::basic_string_view<CharT>;

    CStringT() = default;
    CStringT(const CStringT&) = default;
    CStringT(CStringT&&) noexcept = default;
    CStringT& operator=(const CStringT&) = default;
    CStringT& operator=(CStringT&&) noexcept = default;

    CStringT(const CharT* s) : m_str(s ? s : StdString()) {}
    CStringT(const CharT* s, int length)
        : m_str(s && length > 0 ? StdString(s, static_cast<std::size_t>(length)) : StdString()) {}
    CStringT(CharT ch, int repeat = 1) : m_str(repeat > 0 ? static_cast<std::size_t>(repeat) : 0, ch) {}
    CStringT(const StdString& s) : m_str(s) {}
    CStringT(StdString&& s) : m_str(std::move(s)) {}
    CStringT(View s) : m_str(s) {}
    // Text of the other width converts through the ANSI code page.
    CStringT(const YCHAR* s) { AssignOther(s, s ? np::detail::Length(s) : 0); }
    CStringT(const CStringT<YCHAR>& s) {
        AssignOther(s.GetString(), static_cast<std::size_t>(s.GetLength()));
    }

    CStringT& operator=(const CharT* s) {
        m_str = s ? s : StdString();
        return *this;
    }
    CStringT& operator=(CharT ch) {
        m_str.assign(1, ch);
        return *this;
    }
    CStringT& operator=(const StdString& s) {
        m_str = s;
        return *this;
    }
    CStringT& operator=(const YCHAR* s) {
        AssignOther(s, s ? np::detail::Length(s) : 0);
        return *this;
    }

    // Access.
    int GetLength() const { return static_cast<int>(m_str.size()); }
    bool IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    const CharT* GetString() const { return m_str.c_str(); }
    operator const CharT*() const { return m_str.c_str(); }
    const StdString& Str() const { return m_str; }
    CharT GetAt(int index) const {
        return index >= 0 && index < GetLength() ? m_str[static_cast<std::size_t>(index)] : 0;
    }
    void SetAt(int index, CharT ch) {
        if (index >= 0 && index < GetLength())
            m_str[static_cast<std::size_t>(index)] = ch;
    }
    CharT operator[](int index) const { return GetAt(index); }
    void Truncate(int length) {
        if (length >= 0 && length < GetLength())
            m_str.resize(static_cast<std::size_t>(length));
    }

    // Raw buffer access: GetBuffer gives room for at least minLength characters plus a zero;
    // ReleaseBuffer(-1) takes the length up to the first zero.
    CharT* GetBuffer(int minLength = 0) {
        std::size_t want = minLength > GetLength() ? static_cast<std::size_t>(minLength) : m_str.size();
        m_str.resize(want);
        return m_str.data();
    }
    CharT* GetBufferSetLength(int length) {
        m_str.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
        return m_str.data();
    }
    void ReleaseBuffer(int newLength = -1) {
        if (newLength < 0) {
            std::size_t n = 0;
            while (n < m_str.size() && m_str[n])
                ++n;
            m_str.resize(n);
        } else if (static_cast<std::size_t>(newLength) <= m_str.size()) {
            m_str.resize(static_cast<std::size_t>(newLength));
        }
    }
    void ReleaseBufferSetLength(int newLength) { ReleaseBuffer(newLength); }

    // Building.
    CStringT& operator+=(const CStringT& s) {
        m_str += s.m_str;
        return *this;
    }
    CStringT& operator+=(const CharT* s) {
        if (s)
            m_str += s;
        return *this;
    }
    CStringT& operator+=(CharT ch) {
        m_str.push_back(ch);
        return *this;
    }
    void Append(const CharT* s) {
        if (s)
            m_str += s;
    }
    void Append(const CharT* s, int length) {
        if (s && length > 0)
            m_str.append(s, static_cast<std::size_t>(length));
    }
    void AppendChar(CharT ch) { m_str.push_back(ch); }
    void Format(const CharT* format, ...) {
        std::va_list args;
        va_start(args, format);
        m_str = FormatV(format, args);
        va_end(args);
    }
    void AppendFormat(const CharT* format, ...) {
        std::va_list args;
        va_start(args, format);
        m_str += FormatV(format, args);
        va_end(args);
    }

    // Comparing.
    int Compare(const CharT* s) const {
        int r = m_str.compare(s ? s : StdString());
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    int CompareNoCase(const CharT* s) const {
        if (!s)
            s = Empty_();
        const CharT* a = m_str.c_str();
        for (std::size_t i = 0;; ++i) {
            CharT x = np::detail::FoldLower(a[i]);
            CharT y = np::detail::FoldLower(s[i]);
            if (x != y)
                return static_cast<std::make_unsigned_t<CharT>>(x) <
                               static_cast<std::make_unsigned_t<CharT>>(y)
                           ? -1
                           : 1;
            if (!x)
                return 0;
        }
    }
    friend bool operator==(const CStringT& a, const CStringT& b) { return a.m_str == b.m_str; }
    friend bool operator==(const CStringT& a, const CharT* b) { return a.Compare(b) == 0; }
    friend bool operator==(const CharT* a, const CStringT& b) { return b.Compare(a) == 0; }
    friend bool operator!=(const CStringT& a, const CStringT& b) { return !(a == b); }
    friend bool operator!=(const CStringT& a, const CharT* b) { return !(a == b); }
    friend bool operator!=(const CharT* a, const CStringT& b) { return !(a == b); }
    friend bool operator<(const CStringT& a, const CStringT& b) { return a.m_str < b.m_str; }
    friend bool operator>(const CStringT& a, const CStringT& b) { return b.m_str < a.m_str; }

    friend CStringT operator+(const CStringT& a, const CStringT& b) { return CStringT(a.m_str + b.m_str); }
    friend CStringT operator+(const CStringT& a, const CharT* b) {
        CStringT r(a);
        r += b;
        return r;
    }
    friend CStringT operator+(const CharT* a, const CStringT& b) {
        CStringT r(a);
        r += b;
        return r;
    }
    friend CStringT operator+(const CStringT& a, CharT b) {
        CStringT r(a);
        r += b;
        return r;
    }
    friend CStringT operator+(CharT a, const CStringT& b) {
        CStringT r(a);
        r += b;
        return r;
    }

    // Searching.
    int Find(CharT ch, int start = 0) const {
        if (start < 0 || start >= GetLength())
            return -1;
        return Pos(m_str.find(ch, static_cast<std::size_t>(start)));
    }
    int Find(const CharT* sub, int start = 0) const {
        if (!sub || start < 0 || start > GetLength())
            return -1;
        return Pos(m_str.find(sub, static_cast<std::size_t>(start)));
    }
    int ReverseFind(CharT ch) const { return Pos(m_str.rfind(ch)); }
    int FindOneOf(const CharT* chars) const {
        if (!chars)
            return -1;
        return Pos(m_str.find_first_of(chars));
    }

    // Extracting; all clamp their arguments.
    CStringT Mid(int first) const { return Mid(first, GetLength()); }
    CStringT Mid(int first, int count) const {
        if (first < 0)
            first = 0;
        if (count < 0)
            count = 0;
        if (first >= GetLength())
            return CStringT();
        if (count > GetLength() - first)
            count = GetLength() - first;
        return CStringT(m_str.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(count)));
    }
    CStringT Left(int count) const { return Mid(0, count); }
    CStringT Right(int count) const {
        if (count < 0)
            count = 0;
        if (count > GetLength())
            count = GetLength();
        return CStringT(m_str.substr(m_str.size() - static_cast<std::size_t>(count)));
    }
    CStringT SpanIncluding(const CharT* chars) const {
        if (!chars)
            return CStringT();
        std::size_t n = m_str.find_first_not_of(chars);
        return Left(n == StdString::npos ? GetLength() : static_cast<int>(n));
    }
    CStringT SpanExcluding(const CharT* chars) const {
        if (!chars)
            return *this;
        std::size_t n = m_str.find_first_of(chars);
        return Left(n == StdString::npos ? GetLength() : static_cast<int>(n));
    }
    // Returns the next token after start, skipping leading delimiters; at the end it returns an
    // empty string and sets start to -1.
    CStringT Tokenize(const CharT* delimiters, int& start) const {
        if (start < 0 || start >= GetLength() || !delimiters) {
            start = -1;
            return CStringT();
        }
        std::size_t b = m_str.find_first_not_of(delimiters, static_cast<std::size_t>(start));
        if (b == StdString::npos) {
            start = -1;
            return CStringT();
        }
        std::size_t e = m_str.find_first_of(delimiters, b);
        if (e == StdString::npos)
            e = m_str.size();
        start = static_cast<int>(e < m_str.size() ? e + 1 : e);
        return CStringT(m_str.substr(b, e - b));
    }

    // Changing in place.
    CStringT& MakeLower() {
        for (auto& c : m_str)
            c = np::detail::FoldLower(c);
        return *this;
    }
    CStringT& MakeUpper() {
        for (auto& c : m_str)
            c = np::detail::FoldUpper(c);
        return *this;
    }
    CStringT& MakeReverse() {
        m_str.assign(m_str.rbegin(), m_str.rend());
        return *this;
    }
    CStringT& TrimLeft() {
        std::size_t i = 0;
        while (i < m_str.size() && np::detail::IsSpace(m_str[i]))
            ++i;
        m_str.erase(0, i);
        return *this;
    }
    CStringT& TrimRight() {
        std::size_t n = m_str.size();
        while (n > 0 && np::detail::IsSpace(m_str[n - 1]))
            --n;
        m_str.resize(n);
        return *this;
    }
    CStringT& Trim() { return TrimRight().TrimLeft(); }
    CStringT& TrimLeft(CharT ch) {
        std::size_t i = 0;
        while (i < m_str.size() && m_str[i] == ch)
            ++i;
        m_str.erase(0, i);
        return *this;
    }
    CStringT& TrimRight(CharT ch) {
        std::size_t n = m_str.size();
        while (n > 0 && m_str[n - 1] == ch)
            --n;
        m_str.resize(n);
        return *this;
    }
    CStringT& Trim(CharT ch) { return TrimRight(ch).TrimLeft(ch); }
    CStringT& TrimLeft(const CharT* chars) {
        if (!chars)
            return *this;
        std::size_t i = m_str.find_first_not_of(chars);
        m_str.erase(0, i == StdString::npos ? m_str.size() : i);
        return *this;
    }
    CStringT& TrimRight(const CharT* chars) {
        if (!chars)
            return *this;
        std::size_t i = m_str.find_last_not_of(chars);
        m_str.resize(i == StdString::npos ? 0 : i + 1);
        return *this;
    }
    CStringT& Trim(const CharT* chars) { return TrimRight(chars).TrimLeft(chars); }

    // Replaces every occurrence, left to right, without re-scanning inserted text; returns the
    // number of replacements. An empty or null search text replaces nothing.
    int Replace(const CharT* oldText, const CharT* newText) {
        if (!oldText || !*oldText)
            return 0;
        StdString from(oldText);
        StdString to(newText ? newText : Empty_());
        int count = 0;
        std::size_t pos = 0;
        while ((pos = m_str.find(from, pos)) != StdString::npos) {
            m_str.replace(pos, from.size(), to);
            pos += to.size();
            ++count;
        }
        return count;
    }
    int Replace(CharT oldCh, CharT newCh) {
        int count = 0;
        for (auto& c : m_str) {
            if (c == oldCh) {
                c = newCh;
                ++count;
            }
        }
        return count;
    }
    int Remove(CharT ch) {
        std::size_t before = m_str.size();
        std::erase(m_str, ch);
        return static_cast<int>(before - m_str.size());
    }
    // Both return the new length.
    int Insert(int index, const CharT* s) {
        if (index < 0)
            index = 0;
        if (index > GetLength())
            index = GetLength();
        if (s)
            m_str.insert(static_cast<std::size_t>(index), s);
        return GetLength();
    }
    int Insert(int index, CharT ch) {
        CharT s[2] = {ch, 0};
        return Insert(index, s);
    }
    int Delete(int index, int count = 1) {
        if (index < 0)
            index = 0;
        if (count > 0 && index < GetLength()) {
            m_str.erase(static_cast<std::size_t>(index), static_cast<std::size_t>(count));
        }
        return GetLength();
    }

private:
    static const CharT* Empty_() {
        static const CharT kEmpty[1] = {0};
        return kEmpty;
    }
    static int Pos(std::size_t p) { return p == StdString::npos ? -1 : static_cast<int>(p); }
    static StdString FormatV(const CharT* format, std::va_list args) {
        if constexpr (std::is_same_v<CharT, wchar_t>) {
            return np::FormatWideV(format, args);
        } else {
            return np::FormatNarrowV(format, args);
        }
    }
    void AssignOther(const YCHAR* s, std::size_t n) {
        if constexpr (std::is_same_v<CharT, wchar_t>) {
            m_str = np::WideFromAnsi(std::string_view(s ? s : "", n));
        } else {
            m_str = np::AnsiFromWide(std::wstring_view(s ? s : L"", n));
        }
    }

    StdString m_str;
};

using CStringW = CStringT<wchar_t>;
using CStringA = CStringT<char>;
using CString = CStringW;
using CAtlString = CStringW;

template <typename CharT>
struct std::hash<CStringT<CharT>> {
    std::size_t operator()(const CStringT<CharT>& s) const noexcept {
        return std::hash<std::basic_string<CharT>>()(s.Str());
    }
};

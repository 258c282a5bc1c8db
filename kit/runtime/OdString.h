#pragma once

#include <compare>
#include <cstddef>
#include <string>
#include <string_view>

// The kit's wide string: UTF-32 in memory like every wide text of the program. Narrow text passed in is
// taken as UTF-8; toUtf8() gives it back.
class OdString {
public:
    OdString() = default;
    OdString(const wchar_t* s) : m_s(s ? s : L"") {}  // NOLINT(google-explicit-constructor)
    OdString(const wchar_t* s, std::size_t n) : m_s(s, n) {}
    OdString(std::wstring s) : m_s(std::move(s)) {}  // NOLINT(google-explicit-constructor)
    OdString(std::wstring_view s) : m_s(s) {}        // NOLINT(google-explicit-constructor)
    OdString(const char* utf8);                      // NOLINT(google-explicit-constructor)
    OdString(wchar_t ch, int count) : m_s(count > 0 ? std::size_t(count) : 0, ch) {}

    static OdString fromUtf8(std::string_view utf8);
    std::string toUtf8() const;

    const wchar_t* c_str() const { return m_s.c_str(); }
    operator const wchar_t*() const { return m_s.c_str(); }  // NOLINT(google-explicit-constructor)
    const std::wstring& str() const { return m_s; }
    std::wstring& str() { return m_s; }

    int getLength() const { return int(m_s.size()); }
    bool isEmpty() const { return m_s.empty(); }
    void empty() { m_s.clear(); }
    wchar_t getAt(int i) const { return m_s.at(std::size_t(i)); }
    void setAt(int i, wchar_t c) { m_s.at(std::size_t(i)) = c; }

    int compare(const OdString& o) const { return m_s.compare(o.m_s) < 0 ? -1 : (m_s == o.m_s ? 0 : 1); }
    // Case-insensitive comparison (symbol names compare this way).
    int iCompare(const OdString& o) const;

    OdString& makeUpper();
    OdString& makeLower();
    OdString upper() const { return OdString(*this).makeUpper(); }
    OdString lower() const { return OdString(*this).makeLower(); }
    OdString mid(int first, int count = -1) const;
    OdString left(int count) const { return mid(0, count); }
    OdString right(int count) const;
    int find(wchar_t c, int start = 0) const;
    int find(const OdString& s, int start = 0) const;
    int reverseFind(wchar_t c) const;
    int replace(const OdString& from, const OdString& to);
    int replace(wchar_t from, wchar_t to);
    OdString& trimLeft();
    OdString& trimRight();
    OdString& trim() { return trimRight().trimLeft(); }
    OdString& insert(int index, const OdString& s);
    OdString& deleteChars(int index, int count = 1);

    // printf-style formatting with wide format strings (%s takes a wide string, %hs a narrow one).
    OdString& format(const wchar_t* fmt, ...);

    OdString& operator+=(const OdString& o) {
        m_s += o.m_s;
        return *this;
    }
    OdString& operator+=(wchar_t c) {
        m_s += c;
        return *this;
    }
    friend OdString operator+(const OdString& a, const OdString& b) { return OdString(a.m_s + b.m_s); }
    friend OdString operator+(const OdString& a, const wchar_t* b) { return OdString(a.m_s + b); }
    friend OdString operator+(const wchar_t* a, const OdString& b) { return OdString(a + b.m_s); }
    friend bool operator==(const OdString& a, const OdString& b) { return a.m_s == b.m_s; }
    friend bool operator==(const OdString& a, const wchar_t* b) { return a.m_s == (b ? b : L""); }
    friend auto operator<=>(const OdString& a, const OdString& b) { return a.m_s <=> b.m_s; }

private:
    std::wstring m_s;
};

// Orders strings without regard to case, for maps keyed by symbol names.
struct OdStringLessNoCase {
    bool operator()(const OdString& a, const OdString& b) const { return a.iCompare(b) < 0; }
};

// The kit's narrow string: bytes, UTF-8 unless a caller says otherwise.
using OdAnsiString = std::string;

#include "kit/runtime/OdString.h"

#include <cstdarg>
#include <cwchar>
#include <cwctype>
#include <vector>

namespace {

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

}  // namespace

OdString::OdString(const char* utf8) : m_s(fromUtf8(utf8 ? utf8 : "").m_s) {}

OdString OdString::fromUtf8(std::string_view in) {
    // Most text is ASCII: one pass notes whether any byte is not, and ASCII text is widened in one go.
    // Readers convert every text of a file here.
    const auto* bytes = reinterpret_cast<const unsigned char*>(in.data());
    std::size_t n = in.size();
    unsigned char seen = 0;
    for (std::size_t k = 0; k < n; ++k)
        seen |= bytes[k];
    if (seen < 0x80)
        return OdString(std::wstring(bytes, bytes + n));
    std::size_t i = 0;
    while (bytes[i] < 0x80)
        ++i;
    std::wstring out(bytes, bytes + i);
    out.reserve(in.size());
    while (i < in.size()) {
        auto b = static_cast<unsigned char>(in[i]);
        int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + std::size_t(extra) >= in.size()) {
            // Broken sequences become U+FFFD rather than being dropped, so lengths stay visible.
            out += wchar_t(0xFFFD);
            ++i;
            continue;
        }
        char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            auto cb = static_cast<unsigned char>(in[i + std::size_t(k)]);
            if ((cb & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (cb & 0x3F);
        }
        if (!ok) {
            out += wchar_t(0xFFFD);
            ++i;
            continue;
        }
        out += wchar_t(c);
        i += std::size_t(extra) + 1;
    }
    return OdString(std::move(out));
}

std::string OdString::toUtf8() const {
    std::size_t ascii = 0;
    while (ascii < m_s.size() && m_s[ascii] >= 0 && m_s[ascii] < 0x80)
        ++ascii;
    std::string out(m_s.begin(), m_s.begin() + std::ptrdiff_t(ascii));
    if (ascii == m_s.size())
        return out;
    out.reserve(m_s.size());
    for (std::size_t i = ascii; i < m_s.size(); ++i)
        appendUtf8(out, char32_t(m_s[i]));
    return out;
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

OdString& OdString::makeUpper() {
    for (auto& c : m_s)
        c = wchar_t(std::towupper(wint_t(c)));
    return *this;
}

OdString& OdString::makeLower() {
    for (auto& c : m_s)
        c = wchar_t(std::towlower(wint_t(c)));
    return *this;
}

OdString OdString::mid(int first, int count) const {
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
    if (from.isEmpty())
        return 0;
    int n = 0;
    std::size_t pos = 0;
    while ((pos = m_s.find(from.m_s, pos)) != std::wstring::npos) {
        m_s.replace(pos, from.m_s.size(), to.m_s);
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
        va_list ap;
        va_start(ap, fmt);
        int n = std::vswprintf(buf.data(), buf.size(), fmt, ap);
        va_end(ap);
        if (n >= 0 && std::size_t(n) < buf.size()) {
            m_s.assign(buf.data(), std::size_t(n));
            return *this;
        }
        if (buf.size() > (1u << 24)) {
            m_s.clear();
            return *this;
        }
        buf.resize(buf.size() * 4);
    }
}

#include "platform/core/Utf8.h"

namespace np {

namespace {

constexpr bool IsHighSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
constexpr bool IsLowSurrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Writes c, which the caller has checked (a scalar value, or a surrogate it means to keep).
void Put(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace

bool AppendUtf8(std::string& out, char32_t c) {
    const bool scalar = IsUnicodeScalar(c);
    Put(out, scalar ? c : kReplacementCharacter);
    return scalar;
}

char32_t NextUtf8(std::string_view text, std::size_t& pos, bool* wellFormed) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    const unsigned char b = s[pos++];
    if (wellFormed)
        *wellFormed = true;
    if (b < 0x80)
        return b;
    auto fail = [&] {
        if (wellFormed)
            *wellFormed = false;
        return kReplacementCharacter;
    };
    int need = 0;
    char32_t cp = 0;
    // The second byte's range excludes overlong forms, encoded surrogates and values past U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        need = 1;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 2;
        cp = b & 0x0F;
        lo = b == 0xE0 ? 0xA0 : 0x80;
        hi = b == 0xED ? 0x9F : 0xBF;
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 3;
        cp = b & 0x07;
        lo = b == 0xF0 ? 0x90 : 0x80;
        hi = b == 0xF4 ? 0x8F : 0xBF;
    } else {
        return fail();
    }
    for (int got = 0; got < need; ++got) {
        if (pos >= n || s[pos] < lo || s[pos] > hi)
            return fail();  // the byte that does not fit starts the next character
        cp = (cp << 6) | (s[pos] & 0x3F);
        ++pos;
        lo = 0x80;
        hi = 0xBF;
    }
    return cp;
}

bool AppendUtf8(std::string& out, std::wstring_view text, LoneSurrogates lone) {
    // Most text is ASCII; it goes over in one append.
    std::size_t i = 0;
    while (i < text.size() && static_cast<char32_t>(text[i]) < 0x80)
        ++i;
    out.append(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(i));
    if (i == text.size())
        return true;
    out.reserve(out.size() + (text.size() - i) * 3);
    bool wellFormed = true;
    for (; i < text.size(); ++i) {
        char32_t c = static_cast<char32_t>(text[i]);
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(static_cast<char32_t>(text[i + 1]))) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
            ++i;
        } else if (!IsUnicodeScalar(c)) {
            wellFormed = false;
            if (!(lone == LoneSurrogates::Keep && c >= 0xD800 && c <= 0xDFFF))
                c = kReplacementCharacter;
        }
        Put(out, c);
    }
    return wellFormed;
}

bool AppendWideFromUtf8(std::wstring& out, std::string_view bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    // Never more characters than bytes: written in place, the string cut to what was written. (An
    // append of a range of bytes would build a temporary string first; readers convert every text of a
    // file here.)
    const std::size_t start = out.size();
    out.resize(start + bytes.size());
    wchar_t* to = out.data() + start;
    bool wellFormed = true;
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (s[i] < 0x80) {
            *to++ = static_cast<wchar_t>(s[i++]);
            continue;
        }
        bool ok = true;
        *to++ = static_cast<wchar_t>(NextUtf8(bytes, i, &ok));
        wellFormed = wellFormed && ok;
    }
    out.resize(static_cast<std::size_t>(to - out.data()));
    return wellFormed;
}

std::string Utf8FromWide(std::wstring_view text, LoneSurrogates lone) {
    std::string out;
    AppendUtf8(out, text, lone);
    return out;
}

std::wstring WideFromUtf8(std::string_view bytes) {
    std::wstring out;
    AppendWideFromUtf8(out, bytes);
    return out;
}

}  // namespace np

#include "kit/io/dxf/DxfTextCodec.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kit/db/DbCodePages.h"
#include "kit/io/dxf/DxfGroup.h"
#include "platform/core/CodePage.h"
#include "platform/core/Utf8.h"

namespace dxf {

namespace {

bool Hex4(std::string_view s, std::size_t pos, unsigned& value) {
    if (pos + 4 > s.size()) {
        return false;
    }
    value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        int h = DxfHexDigit(s[pos + i]);
        if (h < 0) {
            return false;
        }
        value = value * 16 + static_cast<unsigned>(h);
    }
    return true;
}

}  // namespace

struct CDxfTextCodec::TState {
    unsigned codePage = 0;  // the system code page of the file's text; 0 for UTF-8
};

CDxfTextCodec::CDxfTextCodec(bool utf8, std::string_view dwgCodePage)
    : m_state(std::make_unique<TState>()), m_utf8(utf8) {
    if (!m_utf8) {
        const unsigned codePage = kit::codePageOfDxfName(dwgCodePage);
        if (codePage == CP_UTF8) {
            m_utf8 = true;
        } else {
            m_state->codePage = codePage;
        }
    }
}

CDxfTextCodec::~CDxfTextCodec() = default;

bool DxfIsPlainText(std::string_view text) {
    // Every string of a file passes here: test sixteen bytes at a time for a high bit, a backslash or
    // a caret (eight at a time without SSE2), and look at single bytes only for the rest.
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i caret = _mm_set1_epi8('^');
    for (; i + 16 <= text.size(); i += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        const __m128i special =
            _mm_or_si128(_mm_or_si128(c, _mm_cmpeq_epi8(c, backslash)), _mm_cmpeq_epi8(c, caret));
        if (_mm_movemask_epi8(special) != 0) {
            return false;
        }
    }
#endif
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    auto hasByte = [](std::uint64_t w, unsigned char b) {
        std::uint64_t x = w ^ (kOnes * b);
        return ((x - kOnes) & ~x & kHighs) != 0;
    };
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, text.data() + i, sizeof w);
        if ((w & kHighs) != 0 || hasByte(w, '\\') || hasByte(w, '^')) {
            return false;
        }
    }
    for (char c : text.substr(i)) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x80 || c == '\\' || c == '^') {
            return false;
        }
    }
    return true;
}

bool CDxfTextCodec::IsPlain(std::string_view text) const {
    return DxfIsPlainText(text);
}

std::string CDxfTextCodec::Decode(std::string_view raw) const {
    std::string text;
    if (m_utf8) {
        text.assign(raw);
    } else {
        // One stray byte costs one character, not the whole string.
        std::wstring wide;
        np::DecodeCodePage(m_state->codePage, raw, wide);
        text = np::Utf8FromWide(wide);
    }
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            char n = text[i + 1];
            unsigned cp = 0;
            if (n == '\\') {
                out.append("\\\\");  // an escaped backslash of MText: what follows is no escape
                i += 2;
                continue;
            }
            if ((n == 'U' || n == 'u') && i + 2 < text.size() && text[i + 2] == '+' &&
                Hex4(text, i + 3, cp)) {
                i += 7;
                unsigned low = 0;
                if (cp >= 0xD800 && cp < 0xDC00 && i + 7 <= text.size() && text[i] == '\\' &&
                    (text[i + 1] == 'U' || text[i + 1] == 'u') && text[i + 2] == '+' &&
                    Hex4(text, i + 3, low) && low >= 0xDC00 && low < 0xE000) {
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    i += 7;
                }
                np::AppendUtf8(out, static_cast<char32_t>(cp));
                continue;
            }
            if ((n == 'M' || n == 'm') && i + 8 <= text.size() && text[i + 2] == '+' &&
                kit::multibyteEscapeCodePage(static_cast<unsigned char>(text[i + 3])) && Hex4(text, i + 4, cp)) {
                out += np::Utf8FromWide(kit::decodeMultibyteEscape(static_cast<unsigned char>(text[i + 3]), cp));
                i += 8;
                continue;
            }
        }
        if (c == '^' && i + 1 < text.size()) {
            char n = text[i + 1];
            if (n == ' ') {
                out.push_back('^');
                i += 2;
                continue;
            }
            // "^@" would be a NUL, which no string of the binary form can hold: it stays as written.
            if (n > '@' && n <= '_') {
                out.push_back(static_cast<char>(n - '@'));
                i += 2;
                continue;
            }
        }
        out.push_back(c);
        ++i;
    }
    return out;
}

std::string CDxfTextCodec::Encode(std::string_view utf8) const {
    std::string text;
    if (utf8.find('^') != std::string_view::npos) {
        // Every caret, whatever follows: readers of modeler data (whose text shifts 'A' to '^') take the
        // character after any caret as part of it.
        for (char c : utf8) {
            text.push_back(c);
            if (c == '^') {
                text.push_back(' ');
            }
        }
    } else {
        text.assign(utf8);
    }
    if (m_utf8) {
        return text;
    }
    std::string out;
    if (np::EncodeCodePage(m_state->codePage, np::WideFromUtf8(text), out)) {
        return out;
    }
    // Some character is missing from the code page: convert one at a time and escape the missing ones.
    out.clear();
    std::string piece;
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = np::NextUtf8(text, i);
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
            continue;
        }
        const wchar_t wide = static_cast<wchar_t>(cp);
        if (np::EncodeCodePage(m_state->codePage, std::wstring_view(&wide, 1), piece)) {
            out += piece;
            continue;
        }
        auto escape = [&](unsigned unit) {
            static const char kHex[] = "0123456789ABCDEF";
            out += "\\U+";
            for (int shift = 12; shift >= 0; shift -= 4) {
                out.push_back(kHex[(unit >> shift) & 15]);
            }
        };
        if (cp >= 0x10000) {
            escape(0xD800 + ((cp - 0x10000) >> 10));
            escape(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            escape(cp);
        }
    }
    return out;
}

}  // namespace dxf

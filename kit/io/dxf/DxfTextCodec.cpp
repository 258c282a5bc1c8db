#include "kit/io/dxf/DxfTextCodec.h"

#include <iconv.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "kit/io/dxf/DxfGroup.h"
#include "platform/core/Utf8.h"

namespace dxf {

namespace {

const iconv_t kNoConv = reinterpret_cast<iconv_t>(-1);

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

// Runs one whole conversion; false when the input holds a sequence the target cannot take.
bool Convert(iconv_t cd, std::string_view in, std::string& out) {
    out.clear();
    if (cd == kNoConv) {
        return false;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    std::string buf(in.size() * 4 + 16, '\0');
    char* dst = buf.data();
    std::size_t dstLeft = buf.size();
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1)) {
        return false;
    }
    if (iconv(cd, nullptr, nullptr, &dst, &dstLeft) == static_cast<std::size_t>(-1)) {
        return false;
    }
    out.assign(buf.data(), buf.size() - dstLeft);
    return true;
}

// The code pages of the \M+n escape (n = 1..5).
const char* MbcsPage(char n) {
    switch (n) {
        case '1':
            return "CP932";
        case '2':
            return "CP950";
        case '3':
            return "CP949";
        case '4':
            return "CP1361";
        case '5':
            return "CP936";
        default:
            return nullptr;
    }
}

}  // namespace

std::string DxfIconvName(std::string_view page) {
    std::string upper;
    for (char c : page) {
        upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    auto digits = [](std::string_view s) {
        if (s.empty()) {
            return false;
        }
        for (char c : s) {
            if (c < '0' || c > '9') {
                return false;
            }
        }
        return true;
    };
    std::string_view u = upper;
    if (u.starts_with("ANSI_") && digits(u.substr(5))) {
        std::string_view n = u.substr(5);
        return n == "65001" ? "UTF-8" : "CP" + std::string(n);
    }
    if (u.starts_with("DOS") && digits(u.substr(3))) {
        return "CP" + std::string(u.substr(3));
    }
    if (u.starts_with("ISO8859-") && digits(u.substr(8))) {
        return "ISO-8859-" + std::string(u.substr(8));
    }
    if (u == "MACINTOSH" || u == "MAC_ROMAN") {
        return "MACINTOSH";
    }
    if (u == "GB2312" || u == "GBK") {
        return "CP936";
    }
    if (u == "BIG5") {
        return "CP950";
    }
    if (u == "UTF8" || u == "UTF-8") {
        return "UTF-8";
    }
    return "CP1252";
}

struct CDxfTextCodec::TState {
    iconv_t toUtf8 = kNoConv;
    iconv_t fromUtf8 = kNoConv;
    iconv_t pages[5] = {kNoConv, kNoConv, kNoConv, kNoConv, kNoConv};
    ~TState() {
        for (iconv_t cd : {toUtf8, fromUtf8, pages[0], pages[1], pages[2], pages[3], pages[4]}) {
            if (cd != kNoConv) {
                iconv_close(cd);
            }
        }
    }
};

CDxfTextCodec::CDxfTextCodec(bool utf8, std::string_view dwgCodePage, bool carets)
    : m_state(std::make_unique<TState>()), m_utf8(utf8), m_carets(carets) {
    if (!m_utf8) {
        std::string name = DxfIconvName(dwgCodePage);
        if (name == "UTF-8") {
            m_utf8 = true;
        } else {
            m_state->toUtf8 = iconv_open("UTF-8", name.c_str());
            m_state->fromUtf8 = iconv_open(name.c_str(), "UTF-8");
            if (m_state->toUtf8 == kNoConv) {
                m_state->toUtf8 = iconv_open("UTF-8", "CP1252");
            }
            if (m_state->fromUtf8 == kNoConv) {
                m_state->fromUtf8 = iconv_open("CP1252", "UTF-8");
            }
        }
    }
}

CDxfTextCodec::~CDxfTextCodec() = default;

bool DxfIsPlainText(std::string_view text, bool carets) {
    // Every string of a file passes here: test eight bytes at a time for a high bit, a backslash or a
    // caret, and look at single bytes only for the rest.
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    auto hasByte = [](std::uint64_t w, unsigned char b) {
        std::uint64_t x = w ^ (kOnes * b);
        return ((x - kOnes) & ~x & kHighs) != 0;
    };
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, text.data() + i, sizeof w);
        if ((w & kHighs) != 0 || hasByte(w, '\\') || (carets && hasByte(w, '^'))) {
            return false;
        }
    }
    for (char c : text.substr(i)) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x80 || c == '\\' || (carets && c == '^')) {
            return false;
        }
    }
    return true;
}

bool CDxfTextCodec::IsPlain(std::string_view text) const {
    return DxfIsPlainText(text, m_carets);
}

std::string CDxfTextCodec::Decode(std::string_view raw) const {
    std::string text;
    if (m_utf8) {
        text.assign(raw);
    } else if (!Convert(m_state->toUtf8, raw, text)) {
        // Convert piece by piece so that one stray byte costs one character, not the whole string.
        text.clear();
        std::string piece;
        std::size_t i = 0;
        while (i < raw.size()) {
            unsigned char c = static_cast<unsigned char>(raw[i]);
            if (c < 0x80) {
                text.push_back(static_cast<char>(c));
                ++i;
                continue;
            }
            if (Convert(m_state->toUtf8, raw.substr(i, 1), piece)) {
                text += piece;
                ++i;
            } else if (i + 1 < raw.size() && Convert(m_state->toUtf8, raw.substr(i, 2), piece)) {
                text += piece;
                i += 2;
            } else {
                np::AppendUtf8(text, np::kReplacementCharacter);
                ++i;
            }
        }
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
                MbcsPage(text[i + 3]) && Hex4(text, i + 4, cp)) {
                int slot = text[i + 3] - '1';
                iconv_t& cd = m_state->pages[slot];
                if (cd == kNoConv) {
                    cd = iconv_open("UTF-8", MbcsPage(text[i + 3]));
                }
                char bytes[2] = {static_cast<char>(cp >> 8), static_cast<char>(cp & 0xFF)};
                std::string piece;
                if (Convert(cd, std::string_view(bytes, bytes[0] ? 2 : 1), piece)) {
                    out += piece;
                } else {
                    np::AppendUtf8(out, np::kReplacementCharacter);
                }
                i += 8;
                continue;
            }
        }
        if (m_carets && c == '^' && i + 1 < text.size()) {
            char n = text[i + 1];
            if (n == ' ') {
                out.push_back('^');
                i += 2;
                continue;
            }
            if (n >= '@' && n <= '_') {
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
    if (m_carets && utf8.find('^') != std::string_view::npos) {
        for (std::size_t i = 0; i < utf8.size(); ++i) {
            text.push_back(utf8[i]);
            if (utf8[i] == '^' && i + 1 < utf8.size() &&
                (utf8[i + 1] == ' ' || (utf8[i + 1] >= '@' && utf8[i + 1] <= '_'))) {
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
    if (Convert(m_state->fromUtf8, text, out)) {
        return out;
    }
    // Some character is missing from the code page: convert one at a time and escape the missing ones.
    out.clear();
    std::string piece;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t start = i;
        char32_t cp = np::NextUtf8(text, i);
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
            continue;
        }
        if (Convert(m_state->fromUtf8, std::string_view(text).substr(start, i - start), piece)) {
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

#include "kit/db/DbMTextRtf.h"

#include <cstdio>
#include <cwctype>
#include <vector>

#include "kit/db/CmColor.h"
#include "platform/core/CodePage.h"

namespace {

void AppendUnit(std::string& out, std::uint32_t unit) {
    // Unsigned, as the dialogs' table of symbol escapes spells them; readers take both forms.
    out += "\\u" + std::to_string(unit & 0xFFFF) + "?";
}

void AppendHex(std::string& out, std::uint32_t byte) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\'%02x", unsigned(byte & 0xFF));
    out += hex;
}

void AppendUnicode(std::string& out, std::uint32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        AppendUnit(out, 0xFFFD);
    } else if (c > 0xFFFF) {
        c -= 0x10000;
        AppendUnit(out, 0xD800 + (c >> 10));
        AppendUnit(out, 0xDC00 + (c & 0x3FF));
    } else {
        AppendUnit(out, c);
    }
}

// Code page 1252 reads 0x80-0x9F as other characters; only the reinforcing-bar codes keep the byte
// form, which the dialogs replace before the editor reads it.
bool ByteFormReadsBack(std::uint32_t c) {
    return c >= 0xA0 || (c >= 0x82 && c <= 0x85);
}

void AppendTextChar(std::string& out, std::uint32_t c) {
    if (c == '\\') {
        // As a byte, so that a typed backslash never starts one of the symbol escapes the dialogs replace.
        AppendHex(out, c);
    } else if (c == '{' || c == '}') {
        out += '\\';
        out += char(c);
    } else if (c == '\t') {
        out += "\\tab ";
    } else if (c < 0x20) {
        return;  // other control characters have no place in the editor's text
    } else if (c < 0x80) {
        out += char(c);
    } else if (c < 0x100 && ByteFormReadsBack(c)) {
        AppendHex(out, c);
    } else {
        AppendUnicode(out, c);
    }
}

void AppendFontName(std::string& out, const std::wstring& name) {
    for (wchar_t ch : name) {
        const auto c = std::uint32_t(ch);
        if (c == ';' || c == '\\' || c == '{' || c == '}') {
            AppendHex(out, c);  // a semicolon would end the font's entry
        } else if (c >= 0x20 && c < 0x80) {
            out += char(c);
        } else if (c >= 0x80) {
            AppendUnicode(out, c);
        }
    }
}

int HexValue(wchar_t c) {
    if (c >= L'0' && c <= L'9') {
        return c - L'0';
    }
    if (c >= L'a' && c <= L'f') {
        return c - L'a' + 10;
    }
    if (c >= L'A' && c <= L'F') {
        return c - L'A' + 10;
    }
    return -1;
}

// The number of the hexadecimal digits s[at, at + count), or -1.
long HexAt(const std::wstring& s, size_t at, size_t count) {
    if (at + count > s.size()) {
        return -1;
    }
    long value = 0;
    for (size_t k = 0; k < count; ++k) {
        const int digit = HexValue(s[at + k]);
        if (digit < 0) {
            return -1;
        }
        value = value * 16 + digit;
    }
    return value;
}

// A decimal code value; false for an empty, signed or too long number or trailing text.
bool DecimalValue(const std::wstring& text, long& value) {
    if (text.empty() || text.size() > 9) {
        return false;
    }
    value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') {
            return false;
        }
        value = value * 10 + (c - L'0');
    }
    return true;
}

class CMTextToRtf {
public:
    CMTextToRtf(const std::wstring& contents, std::int32_t baseRgb) : m_in(contents), m_base(baseRgb) {}

    std::string Run() {
        if (m_base >= 0) {
            Colour(m_base);
        }
        for (size_t i = 0; i < m_in.size();) {
            const wchar_t c = m_in[i];
            if (c == L'{') {
                m_body += '{';
                ++m_depth;
                ++i;
            } else if (c == L'}') {
                if (m_depth > 0) {
                    m_body += '}';
                    --m_depth;
                }
                ++i;
            } else if (c == L'\\' && i + 1 < m_in.size()) {
                if (!Code(i)) {
                    break;
                }
            } else if (c == L'\r' || c == L'\n') {
                // A raw line break (CR LF once) is a paragraph break, as \P.
                i += (c == L'\r' && i + 1 < m_in.size() && m_in[i + 1] == L'\n') ? 2 : 1;
                m_body += "\\par ";
            } else {
                AppendTextChar(m_body, std::uint32_t(c));
                ++i;
            }
        }
        m_body.append(size_t(m_depth), '}');
        return Header() + m_body + "}";
    }

private:
    // The code at m_in[i] == '\\'; i moves past it. False when the contents end inside a code.
    bool Code(size_t& i) {
        const wchar_t code = m_in[i + 1];
        i += 2;
        switch (code) {
            case L'P':
            case L'X':
                m_body += "\\par ";
                return true;
            case L'~':
                m_body += "\\~";
                return true;
            case L'\\':
            case L'{':
            case L'}':
                AppendTextChar(m_body, std::uint32_t(code));
                return true;
            case L'L':
                m_body += "\\ul ";
                return true;
            case L'l':
                m_body += "\\ulnone ";
                return true;
            case L'K':
                m_body += "\\strike ";
                return true;
            case L'k':
                m_body += "\\strike0 ";
                return true;
            case L'O':
            case L'o':
            case L'N':
                return true;  // overline and column breaks have no form in the editor
            case L'U':
                Unicode(i);
                return true;
            case L'M':
                Multibyte(i);
                return true;
            default:
                break;
        }
        // The rest carry an argument up to ';'.
        const size_t end = m_in.find(L';', i);
        if (end == std::wstring::npos) {
            return false;
        }
        const std::wstring argument = m_in.substr(i, end - i);
        i = end + 1;
        switch (code) {
            case L'f':
            case L'F':
                Font(argument, code == L'f');
                break;
            case L'C':
                AciColour(argument);
                break;
            case L'c':
                TrueColour(argument);
                break;
            case L'S':
                Stack(argument);
                break;
            default:
                break;  // heights, widths, tracking, obliquing, alignment, indents
        }
        return true;
    }

    // \U+XXXX at m_in[i] == '+'; a malformed code stays as its text.
    void Unicode(size_t& i) {
        const long value = i < m_in.size() && m_in[i] == L'+' ? HexAt(m_in, i + 1, 4) : -1;
        if (value < 0) {
            AppendTextChar(m_body, '\\');
            AppendTextChar(m_body, 'U');
            return;
        }
        AppendTextChar(m_body, std::uint32_t(value));
        i += 5;
    }

    // \M+nXXXX: a double-byte character of code page n.
    void Multibyte(size_t& i) {
        static const UINT kCodePages[] = {0, 932, 950, 949, 1361, 936};
        const long page = i + 1 < m_in.size() && m_in[i] == L'+' ? HexValue(m_in[i + 1]) : -1;
        const long value = page >= 1 && page <= 5 ? HexAt(m_in, i + 2, 4) : -1;
        std::wstring decoded;
        if (value >= 0) {
            const char bytes[2] = {char(value >> 8), char(value & 0xFF)};
            decoded = np::WideFromMultiByte(kCodePages[page], std::string_view(bytes, 2));
        }
        if (decoded.size() != 1) {
            AppendTextChar(m_body, '\\');
            AppendTextChar(m_body, 'M');
            return;
        }
        AppendTextChar(m_body, std::uint32_t(decoded[0]));
        i += 6;
    }

    // name|b1|i0|c134|p2: a TrueType face with its flags, or a font file (\F) by its name alone.
    void Font(const std::wstring& argument, bool trueType) {
        const size_t bar = argument.find(L'|');
        const std::wstring name = argument.substr(0, bar);
        if (name.empty()) {
            return;
        }
        m_body += "\\f" + std::to_string(FontIndex(name));
        if (trueType && bar != std::wstring::npos) {
            for (size_t at = bar; at != std::wstring::npos; at = argument.find(L'|', at + 1)) {
                if (at + 2 < argument.size() && (argument[at + 2] == L'0' || argument[at + 2] == L'1')) {
                    const bool on = argument[at + 2] == L'1';
                    if (argument[at + 1] == L'b') {
                        m_body += on ? "\\b" : "\\b0";
                    } else if (argument[at + 1] == L'i') {
                        m_body += on ? "\\i" : "\\i0";
                    }
                }
            }
        }
        m_body += ' ';
    }

    void AciColour(const std::wstring& argument) {
        long aci = 0;
        if (!DecimalValue(argument, aci) || aci > 256) {
            return;
        }
        if (aci == 0 || aci == 256) {
            Colour(m_base);  // by block and by layer: the text's own colour
        } else {
            Colour(std::int32_t(OdCmEntityColor::lookUpRGB(std::uint8_t(aci))));
        }
    }

    void TrueColour(const std::wstring& argument) {
        long value = 0;
        if (!DecimalValue(argument, value) || value > 0xFFFFFF) {
            return;
        }
        Colour(std::int32_t(((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF)));
    }

    // a^b, a/b and a#b all read as a/b; escaped characters are taken as they stand.
    void Stack(const std::wstring& argument) {
        for (size_t k = 0; k < argument.size(); ++k) {
            wchar_t c = argument[k];
            if (c == L'\\' && k + 1 < argument.size()) {
                c = argument[++k];
            } else if (c == L'^' || c == L'#') {
                c = L'/';
            }
            AppendTextChar(m_body, std::uint32_t(c));
        }
    }

    void Colour(std::int32_t rgb) {
        if (rgb < 0) {
            m_body += "\\cf0 ";
            return;
        }
        size_t index = 0;
        while (index < m_colours.size() && m_colours[index] != rgb) {
            ++index;
        }
        if (index == m_colours.size()) {
            m_colours.push_back(rgb);
        }
        m_body += "\\cf" + std::to_string(index + 1) + " ";
    }

    int FontIndex(const std::wstring& name) {
        size_t index = 0;
        while (index < m_fonts.size() && m_fonts[index] != name) {
            ++index;
        }
        if (index == m_fonts.size()) {
            m_fonts.push_back(name);
        }
        return int(index + 1);  // \f0 is the editor's own face
    }

    std::string Header() const {
        std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 ;}";
        for (size_t k = 0; k < m_fonts.size(); ++k) {
            out += "{\\f" + std::to_string(k + 1) + "\\fnil\\fcharset0 ";
            AppendFontName(out, m_fonts[k]);
            out += ";}";
        }
        out += "}{\\colortbl ;";
        for (std::int32_t rgb : m_colours) {
            out += "\\red" + std::to_string((rgb >> 16) & 0xFF) + "\\green" + std::to_string((rgb >> 8) & 0xFF) +
                   "\\blue" + std::to_string(rgb & 0xFF) + ";";
        }
        return out + "}\\viewkind4\\uc1\\pard ";
    }

    const std::wstring& m_in;
    const std::int32_t m_base;
    std::string m_body;
    int m_depth = 0;
    std::vector<std::wstring> m_fonts;
    std::vector<std::int32_t> m_colours;
};

}  // namespace

std::string odDbMTextToRtf(const OdString& contents, std::int32_t baseRgb) {
    return CMTextToRtf(contents.str(), baseRgb).Run();
}

#include "platform/win/RichTextFormat.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace np::win::rtf {

void ApplyCharFormat(CharFmt& f, const CHARFORMAT2W& cf, bool hasCf2) {
    const DWORD m = cf.dwMask;
    auto effect = [&](DWORD mask, DWORD bit) {
        if (m & mask) {
            f.effects = (f.effects & ~bit) | (cf.dwEffects & bit);
        }
    };
    effect(CFM_BOLD, CFE_BOLD);
    effect(CFM_ITALIC, CFE_ITALIC);
    effect(CFM_UNDERLINE, CFE_UNDERLINE);
    effect(CFM_STRIKEOUT, CFE_STRIKEOUT);
    if (hasCf2 && (m & CFM_WEIGHT) && cf.wWeight != 0) {
        f.effects = cf.wWeight >= FW_BOLD ? (f.effects | CFE_BOLD) : (f.effects & ~CFE_BOLD);
    }
    if ((m & CFM_SIZE) && cf.yHeight > 0) {
        f.height = cf.yHeight;
    }
    if (m & CFM_COLOR) {
        f.effects = (f.effects & ~CFE_AUTOCOLOR) | (cf.dwEffects & CFE_AUTOCOLOR);
        f.color = cf.crTextColor & 0x00FFFFFF;
    }
    if (m & CFM_FACE) {
        size_t n = 0;
        while (n < LF_FACESIZE - 1 && cf.szFaceName[n]) {
            ++n;
        }
        if (n > 0) {
            f.face.assign(cf.szFaceName, n);
        }
    }
    if (m & CFM_CHARSET) {
        f.charset = cf.bCharSet;
        f.pitchAndFamily = cf.bPitchAndFamily;
    }
    if (m & CFM_OFFSET) {
        f.offset = cf.yOffset;
    }
}

void FillCharFormat(const CharFmt& f, CHARFORMAT2W& cf, bool hasCf2) {
    cf.dwEffects = f.effects;
    cf.yHeight = f.height;
    cf.yOffset = f.offset;
    cf.crTextColor = f.color;
    cf.bCharSet = f.charset;
    cf.bPitchAndFamily = f.pitchAndFamily;
    std::fill(std::begin(cf.szFaceName), std::end(cf.szFaceName), L'\0');
    std::copy_n(f.face.begin(), std::min<size_t>(f.face.size(), LF_FACESIZE - 1), cf.szFaceName);
    if (hasCf2) {
        cf.wWeight = static_cast<WORD>((f.effects & CFE_BOLD) ? FW_BOLD : FW_NORMAL);
    }
}

DWORD DifferingMask(const CharFmt& a, const CharFmt& b) {
    DWORD m = 0;
    const DWORD e = a.effects ^ b.effects;
    if (e & CFE_BOLD) {
        m |= CFM_BOLD;
    }
    if (e & CFE_ITALIC) {
        m |= CFM_ITALIC;
    }
    if (e & CFE_UNDERLINE) {
        m |= CFM_UNDERLINE;
    }
    if (e & CFE_STRIKEOUT) {
        m |= CFM_STRIKEOUT;
    }
    if ((e & CFE_AUTOCOLOR) || (!(a.effects & CFE_AUTOCOLOR) && a.color != b.color)) {
        m |= CFM_COLOR;
    }
    if (a.height != b.height) {
        m |= CFM_SIZE;
    }
    if (a.face != b.face) {
        m |= CFM_FACE;
    }
    if (a.charset != b.charset) {
        m |= CFM_CHARSET;
    }
    if (a.offset != b.offset) {
        m |= CFM_OFFSET;
    }
    return m;
}

UINT CodePageOfCharset(BYTE charset, UINT ansiCodePage) {
    UINT cp = ansiCodePage;
    switch (charset) {
        case 0:  // ANSI
        case 2:  // symbol
            cp = 1252;
            break;
        case 128:  // Shift-JIS
            cp = 932;
            break;
        case 129:  // Hangul
            cp = 949;
            break;
        case 134:  // GB2312
            cp = 936;
            break;
        case 136:  // Big5
            cp = 950;
            break;
        case 204:  // Cyrillic
            cp = 1251;
            break;
        case 238:  // Eastern Europe
            cp = 1250;
            break;
        default:
            break;
    }
    if (!IsValidCodePage(cp)) {
        cp = IsValidCodePage(ansiCodePage) ? ansiCodePage : CP_GBK;
    }
    return cp;
}

namespace {

bool IsDbcs(UINT cp) {
    return cp == 936 || cp == 950 || cp == 932 || cp == 949;
}

enum class Dest { Text, Skip, FontTable, ColorTable };

struct Font {
    std::wstring name;
    BYTE charset = DEFAULT_CHARSET;
    std::string nameBytes;
};

struct State {
    CharFmt fmt;
    int uc = 1;
    Dest dest = Dest::Text;
    WORD align = PFA_LEFT;
    int font = -1;  // font of the current run, for its code page
};

bool IsSkippedDestination(const std::string& word) {
    static const char* const kSkipped[] = {"stylesheet",
                                           "info",
                                           "pict",
                                           "object",
                                           "header",
                                           "footer",
                                           "headerl",
                                           "headerr",
                                           "headerf",
                                           "footerl",
                                           "footerr",
                                           "footerf",
                                           "footnote",
                                           "fldinst",
                                           "generator",
                                           "listtable",
                                           "listoverridetable",
                                           "revtbl",
                                           "rsidtbl",
                                           "xmlnstbl",
                                           "themedata",
                                           "colorschememapping",
                                           "latentstyles",
                                           "datastore",
                                           "private",
                                           "nonshppict",
                                           "shp",
                                           "shpinst",
                                           "annotation",
                                           "atnid",
                                           "atnauthor",
                                           "bkmkstart",
                                           "bkmkend",
                                           "filetbl",
                                           "objdata",
                                           "result",
                                           "comment",
                                           "title",
                                           "author",
                                           "operator",
                                           "keywords",
                                           "doccomm",
                                           "pntext",
                                           "pntxta",
                                           "pntxtb",
                                           "listtext",
                                           "mmathPr",
                                           "wgrffmtfilter",
                                           "pgdsctbl"};
    return std::any_of(std::begin(kSkipped), std::end(kSkipped), [&](const char* s) { return word == s; });
}

class Reader {
public:
    Reader(std::string_view rtf, const CharFmt& base, WORD baseAlign) : m_in(rtf), m_base(base) {
        State s;
        s.fmt = base;
        s.align = baseAlign;
        m_stack.push_back(s);
    }

    RichText Run() {
        size_t i = 0;
        while (i < m_in.size()) {
            const char c = m_in[i];
            if (c == '{') {
                Flush();
                m_skip = 0;
                if (m_stack.size() >= kMaxDepth) {
                    // Groups nested deeper than any real document are read as one skipped group.
                    ++m_overflow;
                    Top().dest = Dest::Skip;
                } else {
                    m_stack.push_back(m_stack.back());
                }
                ++i;
                continue;
            }
            if (c == '}') {
                Flush();
                m_skip = 0;
                EndFontEntry(false);
                if (m_overflow > 0) {
                    --m_overflow;
                } else if (m_stack.size() > 1) {
                    m_stack.pop_back();
                } else {
                    break;  // the document's closing brace
                }
                ++i;
                continue;
            }
            if (c == '\\') {
                i = Control(i + 1);
                continue;
            }
            ++i;
            if (c == '\r' || c == '\n') {
                continue;
            }
            Byte(static_cast<unsigned char>(c));
        }
        Flush();
        if (static_cast<int>(m_out.aligns.size()) < ParagraphCount()) {
            m_out.aligns.push_back(Top().align);
        }
        return std::move(m_out);
    }

private:
    State& Top() { return m_stack.back(); }
    int ParagraphCount() const {
        return static_cast<int>(std::count(m_out.text.begin(), m_out.text.end(), L'\r')) + 1;
    }

    UINT CodePage() {
        const int f = Top().font;
        if (f >= 0) {
            auto it = m_fonts.find(f);
            if (it != m_fonts.end()) {
                return CodePageOfCharset(it->second.charset, m_ansiCp);
            }
        }
        return CodePageOfCharset(DEFAULT_CHARSET, m_ansiCp);
    }

    void Append(wchar_t ch) {
        if (Top().dest != Dest::Text) {
            return;
        }
        m_out.text.push_back(ch);
        m_out.fmts.push_back(Top().fmt);
        if (ch == L'\r') {
            m_out.aligns.push_back(Top().align);
        }
    }

    void Flush() {
        if (m_pending.empty()) {
            return;
        }
        const std::wstring text = np::WideFromMultiByte(CodePage(), m_pending);
        m_pending.clear();
        m_needTrail = false;
        for (wchar_t ch : text) {
            Append(ch);
        }
    }

    // One byte of text (raw or \'hh), after a \uN's fallback has been skipped.
    void Byte(unsigned char b, bool escaped = false) {
        if (m_skip > 0) {
            --m_skip;
            return;
        }
        switch (Top().dest) {
            case Dest::Skip:
                return;
            case Dest::FontTable:
                if (b == ';' && !escaped) {
                    EndFontEntry(true);
                } else {
                    m_fontName.push_back(static_cast<char>(b));
                }
                return;
            case Dest::ColorTable:
                if (b == ';') {
                    m_colors.push_back(m_colorSet ? static_cast<long>(RGB(m_red, m_green, m_blue)) : -1L);
                    m_red = m_green = m_blue = 0;
                    m_colorSet = false;
                }
                return;
            case Dest::Text:
                break;
        }
        const bool dbcs = IsDbcs(CodePage());
        if (b >= 0x80 || m_needTrail) {
            m_pending.push_back(static_cast<char>(b));
            if (dbcs) {
                m_needTrail = !m_needTrail && b >= 0x81;
            }
            return;
        }
        Flush();
        Append(static_cast<wchar_t>(b));
    }

    void EndFontEntry(bool semicolon) {
        if (Top().dest != Dest::FontTable || m_fontIndex < 0) {
            return;
        }
        if (!semicolon && m_fontName.empty() && m_fontWideName.empty()) {
            return;
        }
        Font& f = m_fonts[m_fontIndex];
        f.charset = m_fontCharset;
        TakeFontNameBytes();
        std::wstring name = std::move(m_fontWideName);
        while (!name.empty() && (name.back() == L' ')) {
            name.pop_back();
        }
        while (!name.empty() && name.front() == L' ') {
            name.erase(name.begin());
        }
        f.name = std::move(name);
        m_fontWideName.clear();
        if (semicolon) {
            m_fontIndex = -1;
            m_fontCharset = DEFAULT_CHARSET;
        }
    }

    // The bytes of a font name so far, read in the code page of the entry's character set.
    void TakeFontNameBytes() {
        m_fontWideName += np::WideFromMultiByte(CodePageOfCharset(m_fontCharset, m_ansiCp), m_fontName);
        m_fontName.clear();
    }

    size_t Control(size_t i) {
        if (i >= m_in.size()) {
            return i;
        }
        const char c = m_in[i];
        if (c == '\'') {
            if (i + 2 < m_in.size() && std::isxdigit(static_cast<unsigned char>(m_in[i + 1])) &&
                std::isxdigit(static_cast<unsigned char>(m_in[i + 2]))) {
                const std::string hex(m_in.substr(i + 1, 2));
                Byte(static_cast<unsigned char>(std::strtoul(hex.c_str(), nullptr, 16)), true);
                return i + 3;
            }
            return i + 1;
        }
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            Flush();
            if (m_skip > 0) {
                --m_skip;
                return i + 1;
            }
            switch (c) {
                case '\\':
                case '{':
                case '}':
                    Byte(static_cast<unsigned char>(c));
                    break;
                case '~':
                    Append(0x00A0);
                    break;
                case '_':
                    Append(0x2011);
                    break;
                case '*':
                    // An ignorable destination: we keep none of them.
                    Top().dest = Dest::Skip;
                    break;
                case '\r':
                case '\n':
                    Append(L'\r');
                    break;
                default:
                    break;
            }
            return i + 1;
        }
        size_t j = i;
        while (j < m_in.size() && std::isalpha(static_cast<unsigned char>(m_in[j]))) {
            ++j;
        }
        const std::string word(m_in.substr(i, j - i));
        bool hasParam = false;
        long param = 0;
        if (j < m_in.size() && (m_in[j] == '-' || std::isdigit(static_cast<unsigned char>(m_in[j])))) {
            size_t k = j + 1;
            while (k < m_in.size() && std::isdigit(static_cast<unsigned char>(m_in[k])) && k - j < 11) {
                ++k;
            }
            const std::string digits(m_in.substr(j, k - j));
            param = std::strtol(digits.c_str(), nullptr, 10);
            hasParam = digits != "-";
            j = k;
        }
        if (j < m_in.size() && m_in[j] == ' ') {
            ++j;
        }
        Flush();
        if (word == "bin" && hasParam && param > 0) {
            // Binary data belongs to pictures and objects; it is stepped over whole.
            return std::min(m_in.size(), j + static_cast<size_t>(param));
        }
        if (m_skip > 0 && word != "u") {
            --m_skip;
            return j;
        }
        Word(word, hasParam, param);
        return j;
    }

    void Word(const std::string& w, bool hasParam, long param) {
        State& s = Top();
        const bool on = !hasParam || param != 0;
        if (s.dest == Dest::Skip) {
            return;
        }
        if (s.dest == Dest::FontTable) {
            if (w == "f" && hasParam) {
                EndFontEntry(false);
                m_fontIndex = static_cast<int>(param);
                m_fontCharset = DEFAULT_CHARSET;
                m_fontName.clear();
                m_fontWideName.clear();
            } else if (w == "u" && hasParam && m_fontIndex >= 0) {
                // A name character outside the entry's code page; its fallback is skipped.
                TakeFontNameBytes();
                const long v = param < 0 ? param + 65536 : param;
                m_fontWideName.push_back(static_cast<wchar_t>(v >= 0 && v <= 0xFFFF ? v : 0xFFFD));
                m_skip = s.uc;
            } else if (w == "fcharset" && hasParam) {
                m_fontCharset = static_cast<BYTE>(param);
            } else if (IsSkippedDestination(w)) {
                s.dest = Dest::Skip;
            }
            return;
        }
        if (s.dest == Dest::ColorTable) {
            if (w == "red") {
                m_red = static_cast<BYTE>(param);
                m_colorSet = true;
            } else if (w == "green") {
                m_green = static_cast<BYTE>(param);
                m_colorSet = true;
            } else if (w == "blue") {
                m_blue = static_cast<BYTE>(param);
                m_colorSet = true;
            }
            return;
        }
        if (w == "ansicpg" && hasParam) {
            m_ansiCp = static_cast<UINT>(param);
        } else if (w == "deff" && hasParam) {
            m_defaultFont = static_cast<int>(param);
        } else if (w == "fonttbl") {
            s.dest = Dest::FontTable;
        } else if (w == "colortbl") {
            s.dest = Dest::ColorTable;
        } else if (IsSkippedDestination(w)) {
            s.dest = Dest::Skip;
        } else if (w == "par" || w == "line" || w == "sect" || w == "page" || w == "row") {
            Append(L'\r');
        } else if (w == "tab" || w == "cell") {
            Append(L'\t');
        } else if (w == "emdash") {
            Append(0x2014);
        } else if (w == "endash") {
            Append(0x2013);
        } else if (w == "bullet") {
            Append(0x2022);
        } else if (w == "lquote") {
            Append(0x2018);
        } else if (w == "rquote") {
            Append(0x2019);
        } else if (w == "ldblquote") {
            Append(0x201C);
        } else if (w == "rdblquote") {
            Append(0x201D);
        } else if (w == "emspace" || w == "enspace" || w == "qmspace") {
            Append(L' ');
        } else if (w == "plain") {
            s.fmt = m_base;
            SelectFont(m_defaultFont);
        } else if (w == "b") {
            s.fmt.effects = on ? (s.fmt.effects | CFE_BOLD) : (s.fmt.effects & ~CFE_BOLD);
        } else if (w == "i") {
            s.fmt.effects = on ? (s.fmt.effects | CFE_ITALIC) : (s.fmt.effects & ~CFE_ITALIC);
        } else if (w == "ul" || w == "uld" || w == "uldb" || w == "ulw" || w == "uldash" || w == "ulwave" ||
                   w == "ulth") {
            s.fmt.effects = on ? (s.fmt.effects | CFE_UNDERLINE) : (s.fmt.effects & ~CFE_UNDERLINE);
        } else if (w == "ulnone") {
            s.fmt.effects &= ~CFE_UNDERLINE;
        } else if (w == "strike") {
            s.fmt.effects = on ? (s.fmt.effects | CFE_STRIKEOUT) : (s.fmt.effects & ~CFE_STRIKEOUT);
        } else if (w == "fs" && hasParam && param > 0) {
            s.fmt.height = static_cast<LONG>(std::min(param, 3276L) * 10);
        } else if (w == "cf" && hasParam) {
            if (param > 0 && param < static_cast<long>(m_colors.size()) && m_colors[param] >= 0) {
                s.fmt.effects &= ~CFE_AUTOCOLOR;
                s.fmt.color = static_cast<COLORREF>(m_colors[param]);
            } else {
                s.fmt.effects |= CFE_AUTOCOLOR;
                s.fmt.color = 0;
            }
        } else if (w == "f" && hasParam) {
            SelectFont(static_cast<int>(param));
        } else if (w == "up") {
            s.fmt.offset = hasParam ? param * 10 : 60;
        } else if (w == "dn") {
            s.fmt.offset = -(hasParam ? param * 10 : 60);
        } else if (w == "uc" && hasParam && param >= 0) {
            s.uc = static_cast<int>(param);
        } else if (w == "u" && hasParam) {
            long v = param < 0 ? param + 65536 : param;
            if (v < 0 || v > 0xFFFF) {
                v = 0xFFFD;  // \u carries 16-bit units only
            }
            if (v >= 0xD800 && v <= 0xDBFF) {
                m_highSurrogate = static_cast<wchar_t>(v);
            } else if (v >= 0xDC00 && v <= 0xDFFF && m_highSurrogate) {
                Append(static_cast<wchar_t>(0x10000 + ((m_highSurrogate - 0xD800) << 10) + (v - 0xDC00)));
                m_highSurrogate = 0;
            } else {
                Append(static_cast<wchar_t>(v));
                m_highSurrogate = 0;
            }
            m_skip = s.uc;
        } else if (w == "pard") {
            s.align = PFA_LEFT;
        } else if (w == "ql") {
            s.align = PFA_LEFT;
        } else if (w == "qc") {
            s.align = PFA_CENTER;
        } else if (w == "qr") {
            s.align = PFA_RIGHT;
        } else if (w == "qj") {
            s.align = PFA_JUSTIFY;
        }
    }

    void SelectFont(int index) {
        State& s = Top();
        auto it = m_fonts.find(index);
        if (it == m_fonts.end()) {
            return;
        }
        s.font = index;
        if (!it->second.name.empty()) {
            s.fmt.face = it->second.name;
        }
        s.fmt.charset = it->second.charset;
    }

    static constexpr size_t kMaxDepth = 256;

    std::string_view m_in;
    CharFmt m_base;
    int m_overflow = 0;
    std::vector<State> m_stack;
    RichText m_out;
    std::string m_pending;
    bool m_needTrail = false;
    int m_skip = 0;
    wchar_t m_highSurrogate = 0;
    UINT m_ansiCp = CP_GBK;
    int m_defaultFont = 0;
    std::map<int, Font> m_fonts;
    int m_fontIndex = -1;
    BYTE m_fontCharset = DEFAULT_CHARSET;
    std::string m_fontName;
    std::wstring m_fontWideName;
    std::vector<long> m_colors;
    BYTE m_red = 0;
    BYTE m_green = 0;
    BYTE m_blue = 0;
    bool m_colorSet = false;
};

void AppendEscaped(std::string& out, const std::wstring& text, UINT cp, bool fontName = false) {
    for (wchar_t ch : text) {
        if (fontName && ch == L';') {
            out += "\\'3b";  // a semicolon would end the font's entry
        } else if (ch == L'\\' || ch == L'{' || ch == L'}') {
            out.push_back('\\');
            out.push_back(static_cast<char>(ch));
        } else if (ch >= 0x20 && ch < 0x7F) {
            out.push_back(static_cast<char>(ch));
        } else if (ch == L'\t') {
            out += "\\tab ";
        } else if (ch == L'\r') {
            out += "\\par\r\n";
        } else {
            BOOL usedDefault = FALSE;
            char bytes[8];
            const wchar_t one[1] = {ch};
            const int n = ch < 0x110000
                              ? WideCharToMultiByte(cp, 0, one, 1, bytes, sizeof bytes, nullptr, &usedDefault)
                              : 0;
            if (n > 0 && !usedDefault) {
                for (int k = 0; k < n; ++k) {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "\\'%02x", static_cast<unsigned char>(bytes[k]));
                    out += hex;
                }
            } else {
                const std::u16string units = np::Utf16FromWide(std::wstring_view(&ch, 1));
                for (char16_t u : units) {
                    out += "\\u" + std::to_string(static_cast<int16_t>(u)) + "?";
                }
            }
        }
    }
}

}  // namespace

RichText Read(std::string_view rtf, const CharFmt& base, WORD baseAlign) {
    return Reader(rtf, base, baseAlign).Run();
}

std::string Write(const RichText& rich, const CharFmt& defaultFmt) {
    // Tables of fonts (by face and character set) and colours, the default font first.
    std::vector<std::pair<std::wstring, BYTE>> fonts{{defaultFmt.face, defaultFmt.charset}};
    std::vector<COLORREF> colors;
    auto fontIndex = [&](const CharFmt& f) {
        for (size_t k = 0; k < fonts.size(); ++k) {
            if (fonts[k].first == f.face && fonts[k].second == f.charset) {
                return static_cast<int>(k);
            }
        }
        fonts.emplace_back(f.face, f.charset);
        return static_cast<int>(fonts.size() - 1);
    };
    auto colorIndex = [&](const CharFmt& f) {
        if (f.effects & CFE_AUTOCOLOR) {
            return 0;
        }
        for (size_t k = 0; k < colors.size(); ++k) {
            if (colors[k] == f.color) {
                return static_cast<int>(k + 1);
            }
        }
        colors.push_back(f.color);
        return static_cast<int>(colors.size());
    };
    for (const CharFmt& f : rich.fmts) {
        fontIndex(f);
        colorIndex(f);
    }

    std::string out = "{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang2052{\\fonttbl";
    for (size_t k = 0; k < fonts.size(); ++k) {
        BYTE charset = fonts[k].second;
        if (charset == DEFAULT_CHARSET) {
            charset = 134;  // written as the code page the file declares
        }
        out += "{\\f" + std::to_string(k) + "\\fnil\\fcharset" + std::to_string(charset) + " ";
        AppendEscaped(out, fonts[k].first, CodePageOfCharset(charset, CP_GBK), true);
        out += ";}";
    }
    out += "}\r\n{\\colortbl ;";
    for (COLORREF c : colors) {
        out += "\\red" + std::to_string(GetRValue(c)) + "\\green" + std::to_string(GetGValue(c)) + "\\blue" +
               std::to_string(GetBValue(c)) + ";";
    }
    out += "}\r\n\\viewkind4\\uc1";

    auto alignWord = [](WORD a) {
        return a == PFA_CENTER ? "\\qc" : a == PFA_RIGHT ? "\\qr" : a == PFA_JUSTIFY ? "\\qj" : "\\ql";
    };
    size_t para = 0;
    auto alignOf = [&](size_t p) { return p < rich.aligns.size() ? rich.aligns[p] : PFA_LEFT; };
    out += std::string("\\pard") + alignWord(alignOf(0));
    const CharFmt* last = nullptr;
    for (size_t k = 0; k < rich.text.size(); ++k) {
        const CharFmt& f = rich.fmts[k];
        if (!last || !(*last == f)) {
            out += "\\f" + std::to_string(fontIndex(f)) + "\\fs" +
                   std::to_string(std::max<LONG>(f.height / 10, 1));
            out += (f.effects & CFE_BOLD) ? "\\b" : "\\b0";
            out += (f.effects & CFE_ITALIC) ? "\\i" : "\\i0";
            out += (f.effects & CFE_UNDERLINE) ? "\\ul" : "\\ulnone";
            out += (f.effects & CFE_STRIKEOUT) ? "\\strike" : "\\strike0";
            out += "\\cf" + std::to_string(colorIndex(f));
            if (f.offset > 0) {
                out += "\\up" + std::to_string(f.offset / 10);
            } else if (f.offset < 0) {
                out += "\\dn" + std::to_string(-f.offset / 10);
            } else {
                out += "\\up0";
            }
            out += " ";
            last = &f;
        }
        BYTE charset = f.charset == DEFAULT_CHARSET ? 134 : f.charset;
        AppendEscaped(out, std::wstring(1, rich.text[k]), CodePageOfCharset(charset, CP_GBK));
        if (rich.text[k] == L'\r') {
            ++para;
            if (alignOf(para) != alignOf(para - 1)) {
                out += std::string("\\pard") + alignWord(alignOf(para));
                last = nullptr;  // \pard keeps the character format, but a full restatement is harmless
            }
        }
    }
    out += "}";
    return out;
}

}  // namespace np::win::rtf

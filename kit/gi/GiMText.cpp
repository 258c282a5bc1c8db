/*
 * Draws a multiline text by parsing its contents string, laying it out in the text's own plane and
 * sending glyph runs, fraction bars, decorations and a background mask to the vectorizer.
 * Layout::draw drives the steps in a fixed order: Parser turns the codes into paragraphs of atoms,
 * then measure gives widths, breakLines cuts lines, place sets baselines and left edges, and emit
 * draws. Later steps read what earlier ones left in the shared paragraphs, formats, stacks and
 * lines, so the order cannot change. Atoms refer to formats and stacks by index. Layout
 * coordinates have the insertion point as origin with y upwards, and become world points through
 * Layout::at.
 */
#include "kit/gi/GiMText.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "kit/db/DbMText.h"
#include "kit/db/DbOcs.h"
#include "kit/db/DbTextStyleTableRecord.h"
#include "kit/gi/GiVectorizer.h"
#include "platform/core/CodePage.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Baseline to baseline of single-spaced lines, in heights of the line's text.
constexpr double kLinePitch = 5.0 / 3.0;
// Parts of a stacked fraction are this much of the text around them.
constexpr double kStackScale = 0.7;

// The character format in force at a point of the contents.
struct Format {
    std::wstring face;  // TrueType face named by \f
    bool useFace = false;
    bool bold = false, italic = false;
    std::wstring shxFile, bigFont;  // SHX files named by \F
    bool useShx = false;
    double height = 1;
    double widthFactor = 1;
    // A slant in radians, positive leaning towards the text direction; \Q gives degrees and is
    // converted on reading.
    double oblique = 0;  // radians
    double tracking = 1;
    bool hasColor = false;
    OdCmEntityColor color;
    bool underline = false, overline = false, strike = false;
    int valign = 0;  // \A: 0 baseline, 1 middle, 2 top of the line
    // Stays null while parsing and is filled by Layout::fontsOf. charWidth, text and emitStack
    // dereference it without a check, so measure must run before them.
    const OdTextFonts* fonts = nullptr;

    // The colour value counts only when a colour code is in force, so a stale one makes no
    // difference. The fonts pointer is left out because it is derived from the other members.
    bool sameAs(const Format& o) const {
        return useFace == o.useFace && face == o.face && bold == o.bold && italic == o.italic &&
               useShx == o.useShx && shxFile == o.shxFile && bigFont == o.bigFont && height == o.height &&
               widthFactor == o.widthFactor && oblique == o.oblique && tracking == o.tracking &&
               hasColor == o.hasColor && (!hasColor || color.color() == o.color.color()) &&
               underline == o.underline && overline == o.overline && strike == o.strike && valign == o.valign;
    }
};

// Paragraph properties set by \p: indents and tab stops in drawing units, alignment.
struct ParaFormat {
    // The first-line indent is relative to the left one: left 3 with first -3 starts the first
    // line at 0 and the following ones at 3, a hanging indent.
    double first = 0, left = 0, right = 0;
    // Kept in ascending order and measured from the left edge of the box, not from the indent.
    std::vector<double> tabs;
    int align =
        -1;  // -1: as the attachment point says; 0 left, 1 centre, 2 right, 3 justified, 4 distributed
};

// The smallest piece the layout moves as a whole: a character, a space, a tab or a complete
// stacked fraction, which therefore cannot break across lines.
struct Atom {
    enum Kind : std::uint8_t { kChar, kSpace, kTab, kStack };
    Kind kind = kChar;
    bool noBreak = false;  // \~
    wchar_t ch = 0;
    // Index into the format table. An index stays valid when the table grows or is moved from the
    // parser to the layout.
    int format = 0;
    // Index into the stack table, or -1 for the other kinds.
    int stack = -1;
    // Set by measure, except for tabs: their width depends on the pen position, so breakLines sets
    // it.
    double width = 0;
    double x = 0;  // position in its line
};

// The two parts of a \S code. The type is the separator that was found: / draws a bar between the
// parts, # a diagonal slash, and ^ stacks them with no bar.
struct Stack {
    std::wstring top, bottom;
    wchar_t type = L'/';
};

// The text between two paragraph breaks. It may hold no atoms at all and still takes up one line.
struct Paragraph {
    ParaFormat para;
    std::vector<Atom> atoms;
    int endFormat = 0;      // the format an empty paragraph takes its height from
    bool newColumn = false;  // begun by a column break (\N)
};

bool isCjk(wchar_t c) {
    // The last range can only match where wchar_t is wider than 16 bits.
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}

// Punctuation that never starts a line, and that never ends one.
bool noBreakBefore(wchar_t c) {
    static const std::wstring_view kSet = L"，。、；：！？）》」』】〕〉”’…·,.;:!?)]}%";
    return kSet.find(c) != std::wstring_view::npos;
}
bool noBreakAfter(wchar_t c) {
    static const std::wstring_view kSet = L"（《「『【〔〈“‘([{";
    return kSet.find(c) != std::wstring_view::npos;
}

// Reads a leading number and ignores what follows it, so "2.5abc" gives 2.5. Empty text, text
// without a number, infinity and NaN give the fallback.
double parseNumber(const std::wstring& s, double fallback) {
    if (s.empty())
        return fallback;
    wchar_t* end = nullptr;
    double v = std::wcstod(s.c_str(), &end);
    return end != s.c_str() && std::isfinite(v) ? v : fallback;
}

// Reads the contents into paragraphs of atoms with their formats.
class Parser {
public:
    // One paragraph and the base format exist from the start, so back() on either table is valid
    // before anything has been read.
    Parser(std::wstring_view s, const Format& base) : m_s(s), m_cur(base) {
        m_paras.emplace_back();
        m_formats.push_back(base);
    }

    void run();
    std::vector<Paragraph> m_paras;
    std::vector<Format> m_formats;
    std::vector<Stack> m_stacks;

private:
    // What an opening brace saves and its closing brace puts back: character format and paragraph
    // properties together.
    struct State {
        Format format;
        ParaFormat para;
    };
    // Compares with the newest entry only, so neighbours of equal format share an index, which
    // emit relies on to join them into runs. A format that returns later gets a new entry:
    // "a{\H2x;b}c" makes three, the last equal to the first.
    int formatIndex() {
        if (!m_formats.back().sameAs(m_cur))
            m_formats.push_back(m_cur);
        return int(m_formats.size() - 1);
    }
    void add(Atom a) {
        a.format = formatIndex();
        m_paras.back().atoms.push_back(a);
    }
    // Sorts characters into kinds, because line breaking, justification and tab stops work on the
    // kind and not on the character.
    void addChar(wchar_t c) {
        Atom a;
        if (c == L' ') {
            a.kind = Atom::kSpace;
        } else if (c == L'\t') {
            a.kind = Atom::kTab;
        }
        a.ch = c;
        add(a);
    }
    void newParagraph() {
        // The closing paragraph records the format in force at its end, which gives an empty line
        // its height. The new one inherits the current paragraph properties.
        m_paras.back().endFormat = formatIndex();
        m_paras.emplace_back();
        m_paras.back().para = m_para;
    }
    // The argument of a code up to its ';' (or the end of the contents).
    std::wstring argument() {
        std::size_t end = m_s.find(L';', m_i);
        std::wstring arg(
            m_s.substr(m_i, end == std::wstring_view::npos ? std::wstring_view::npos : end - m_i));
        // Steps past the ';'. Without one, the rest of the contents has been taken as the argument
        // and parsing ends.
        m_i = end == std::wstring_view::npos ? m_s.size() : end + 1;
        return arg;
    }
    void font(const std::wstring& arg, bool shx);
    void paragraph(const std::wstring& arg);
    void stack();
    bool special();

    // A view only: the string it was made from must outlive the parser.
    std::wstring_view m_s;
    // Position of the next unread character. Every helper that reads an argument moves it past
    // what it consumed.
    std::size_t m_i = 0;
    Format m_cur;
    // The properties the next paragraph will start with; \p changes them here and in the paragraph
    // being filled.
    ParaFormat m_para;
    std::vector<State> m_saved;
};

// Applies a scaling argument: "2" sets the value, "2x" multiplies the current one.
void applyFactor(double& value, const std::wstring& arg) {
    // With a current value of 2.5, "0.5x" gives 1.25 and "0.5" gives 0.5. Zero, negative or
    // unreadable factors leave the value as it was, so a size stays positive.
    if (!arg.empty() && (arg.back() == L'x' || arg.back() == L'X')) {
        double f = parseNumber(arg.substr(0, arg.size() - 1), 1);
        if (f > 0)
            value *= f;
        return;
    }
    double v = parseNumber(arg, 0);
    if (v > 0)
        value = v;
}

// The argument is a name followed by options between bars, as in "Arial|b1|i0". Only the options
// starting with b and i are used, and a missing one counts as off.
void Parser::font(const std::wstring& arg, bool shx) {
    std::vector<std::wstring> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t bar = arg.find(L'|', start);
        parts.push_back(arg.substr(start, bar == std::wstring::npos ? std::wstring::npos : bar - start));
        if (bar == std::wstring::npos)
            break;
        start = bar + 1;
    }
    std::wstring name = parts[0];
    // Ignores case, and asks for at least one character in front of the extension.
    auto hasExt = [&](const wchar_t* ext) {
        std::wstring lower = name;
        for (auto& c : lower)
            c = wchar_t(std::towlower(c));
        std::size_t n = std::wcslen(ext);
        return lower.size() > n && lower.compare(lower.size() - n, n, ext) == 0;
    };
    // An SHX file named through \f is handled as if it came through \F.
    if (shx || hasExt(L".shx")) {
        // A comma separates the main file from the big font: "a.shx,b.shx" gives one of each.
        // Without a comma the whole name is the main file.
        std::size_t comma = name.find(L',');
        // An empty \F switches both choices off, and fontsOf then falls back to the fonts of the
        // text style.
        m_cur.useShx = !name.empty();
        m_cur.useFace = false;
        m_cur.shxFile = name.substr(0, comma);
        m_cur.bigFont = comma == std::wstring::npos ? std::wstring() : name.substr(comma + 1);
        return;
    }
    bool bold = false, italic = false;
    for (std::size_t k = 1; k < parts.size(); ++k) {
        if (parts[k].size() >= 2 && (parts[k][0] == L'b' || parts[k][0] == L'B'))
            bold = parts[k][1] == L'1';
        if (parts[k].size() >= 2 && (parts[k][0] == L'i' || parts[k][0] == L'I'))
            italic = parts[k][1] == L'1';
    }
    if (name.empty()) {
        // Only the options: the face in force turns bold or italic.
        if (m_cur.useFace) {
            m_cur.bold = bold;
            m_cur.italic = italic;
        }
        return;
    }
    m_cur.useFace = true;
    m_cur.useShx = false;
    m_cur.face = name;
    m_cur.bold = bold;
    m_cur.italic = italic;
}

void Parser::paragraph(const std::wstring& arg) {
    // "\pxi-3,l3,t4,8;": items of a letter and a number; t takes the numbers after it as tab stops.
    wchar_t key = 0;
    // The key letter is kept from item to item, which is how "t4,8" gives two tab stops although 8
    // has no letter of its own.
    std::size_t start = 0;
    while (start <= arg.size()) {
        std::size_t comma = arg.find(L',', start);
        std::wstring item =
            arg.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start);
        // Moving past the end of the argument stops the loop after the last item, while a trailing
        // comma only yields one more empty item, which is skipped.
        start = comma == std::wstring::npos ? arg.size() + 1 : comma + 1;
        while (!item.empty() && (item[0] == L'x' || item[0] == L'X' || item[0] == L' '))
            item.erase(0, 1);
        if (item.empty())
            continue;
        if (std::iswalpha(item[0])) {
            key = wchar_t(std::towlower(item[0]));
            item.erase(0, 1);
        }
        // Alignment takes a letter instead of a number: "qc" centres, and "q*" goes back to what
        // the attachment point says. Any letter not listed means left.
        if (key == L'q') {
            wchar_t a = item.empty() ? L'l' : wchar_t(std::towlower(item[0]));
            m_para.align = a == L'c' ? 1 : a == L'r' ? 2 : a == L'j' ? 3 : a == L'd' ? 4 : a == L'*' ? -1 : 0;
            continue;
        }
        // NaN as the fallback tells an unreadable item from a real 0, which is a valid indent; the
        // item is then skipped.
        double v = parseNumber(item, std::numeric_limits<double>::quiet_NaN());
        if (std::isnan(v))
            continue;
        if (key == L'i')
            m_para.first = v;
        else if (key == L'l')
            m_para.left = v;
        else if (key == L'r')
            m_para.right = v;
        else if (key == L't') {
            if (v > 0)
                m_para.tabs.push_back(v);
        }
    }
    // breakLines takes the first stop beyond the pen, which is the nearest one only if they are in
    // ascending order.
    std::sort(m_para.tabs.begin(), m_para.tabs.end());
    // The properties belong to the paragraph they stand in.
    m_paras.back().para = m_para;
}

void Parser::stack() {
    // Up to the ';': top and bottom around the first unescaped ^, / or #.
    std::wstring top, bottom;
    wchar_t type = 0;
    while (m_i < m_s.size() && m_s[m_i] != L';') {
        wchar_t c = m_s[m_i++];
        // A backslash makes the next character plain text, so an escaped separator or ';' can be
        // part of a number.
        if (c == L'\\' && m_i < m_s.size()) {
            c = m_s[m_i++];
        } else if (!type && (c == L'^' || c == L'/' || c == L'#')) {
            // Only the first separator splits: "1/2/3" has 1 on top and "2/3" below.
            type = c;
            continue;
        }
        (type ? bottom : top) += c;
    }
    if (m_i < m_s.size())
        ++m_i;
    // Nothing to stack, so the characters go in as ordinary text that can wrap.
    if (!type) {
        for (wchar_t c : top)
            addChar(c);
        return;
    }
    auto trim = [](std::wstring& t) {
        while (!t.empty() && t.back() == L' ')
            t.pop_back();
        while (!t.empty() && t.front() == L' ')
            t.erase(0, 1);
    };
    trim(top);
    trim(bottom);
    // Tolerances often carry a plus-minus sign: "%%p0.1".
    top = odTextDecodeSpecials(top);
    bottom = odTextDecodeSpecials(bottom);
    Atom a;
    a.kind = Atom::kStack;
    a.stack = int(m_stacks.size());
    m_stacks.push_back({top, bottom, type});
    add(a);
}

// %% codes: %%c, %%d, %%p, %%% and %%nnn become their characters; the toggles of single-line text
// mean nothing here and are dropped.
bool Parser::special() {
    // On false nothing has been consumed, and run() then adds the percent sign as an ordinary
    // character.
    if (m_i + 2 >= m_s.size() + 0 || m_s[m_i] != L'%' || m_s[m_i + 1] != L'%')
        return false;
    wchar_t c = wchar_t(std::towlower(m_s[m_i + 2]));
    wchar_t out = 0;
    if (c == L'c')
        out = L'\u2300';
    else if (c == L'd')
        out = L'\u00B0';
    else if (c == L'p')
        out = L'\u00B1';
    else if (c == L'%')
        out = L'%';
    else if (c == L'u' || c == L'o' || c == L'k') {
        m_i += 3;
        return true;
    } else if (std::iswdigit(c)) {
        // Takes at most three digits: "%%065" becomes the letter A, and a fourth digit stays in
        // the text. Code 0 is consumed and adds nothing.
        std::size_t j = m_i + 2;
        int code = 0;
        while (j < m_s.size() && j < m_i + 5 && std::iswdigit(m_s[j]))
            code = code * 10 + int(m_s[j++] - L'0');
        m_i = j;
        if (code > 0)
            addChar(wchar_t(code));
        return true;
    } else {
        return false;
    }
    m_i += 3;
    addChar(out);
    return true;
}

// Each turn consumes at least one character, so the loop ends on any input. Codes change the
// current format, which affects the atoms added after them.
void Parser::run() {
    while (m_i < m_s.size()) {
        wchar_t c = m_s[m_i];
        if (c == L'{') {
            m_saved.push_back({m_cur, m_para});
            ++m_i;
            continue;
        }
        if (c == L'}') {
            // A closing brace without an opening one is dropped; an unclosed group simply lasts to
            // the end.
            if (!m_saved.empty()) {
                m_cur = m_saved.back().format;
                m_para = m_saved.back().para;
                m_saved.pop_back();
            }
            ++m_i;
            continue;
        }
        if (c == L'%' && special())
            continue;
        if (c == L'\n') {
            newParagraph();
            ++m_i;
            continue;
        }
        // Carriage returns are dropped so that a CR LF pair makes one paragraph break, not two.
        if (c == L'\r') {
            ++m_i;
            continue;
        }
        // A backslash that is the very last character has no code after it and is kept as text.
        if (c != L'\\' || m_i + 1 >= m_s.size()) {
            addChar(c);
            ++m_i;
            continue;
        }
        wchar_t code = m_s[m_i + 1];
        // Steps past the backslash and the letter, so the helpers below find their argument at the
        // read position.
        m_i += 2;
        switch (code) {
            case L'P':
            case L'X':
                newParagraph();
                break;
            case L'N':
                newParagraph();
                m_paras.back().newColumn = true;
                break;
            case L'~': {
                // A space in kind, so that it has a space's width and counts as a gap when
                // justifying, but breakLines will not break after it.
                Atom a;
                a.kind = Atom::kSpace;
                a.noBreak = true;
                a.ch = L' ';
                add(a);
                break;
            }
            case L'\\':
            case L'{':
            case L'}':
                addChar(code);
                break;
            case L'L':
            case L'l':
                m_cur.underline = code == L'L';
                break;
            case L'O':
            case L'o':
                m_cur.overline = code == L'O';
                break;
            case L'K':
            case L'k':
                m_cur.strike = code == L'K';
                break;
            case L'f':
                font(argument(), false);
                break;
            case L'F':
                font(argument(), true);
                break;
            case L'H': {
                // Works on a copy, so a factor that overflows leaves the height in force
                // untouched.
                double h = m_cur.height;
                applyFactor(h, argument());
                // Sizes past any drawing's would only overflow the layout.
                if (std::isfinite(h) && h < 1e12)
                    m_cur.height = h;
                break;
            }
            case L'W': {
                double w = m_cur.widthFactor;
                applyFactor(w, argument());
                // The limits keep glyphs from collapsing to nothing or growing without bound when
                // factors with x are repeated.
                m_cur.widthFactor = std::clamp(w, 0.01, 100.0);
                break;
            }
            case L'T': {
                double t = m_cur.tracking;
                applyFactor(t, argument());
                m_cur.tracking = std::clamp(t, 0.75, 4.0);
                break;
            }
            case L'Q': {
                double deg = parseNumber(argument(), 0);
                // Beyond 85 degrees the slant would throw the glyphs out of any box.
                m_cur.oblique = std::clamp(deg, -85.0, 85.0) * kPi / 180;
                break;
            }
            case L'C': {
                // A missing or unreadable number falls back to 256, which is ByLayer. 0 is
                // ByBlock, and 1 to 255 are the indexed colours.
                long aci = std::lround(parseNumber(argument(), 256));
                if (aci == 0)
                    m_cur.color = OdCmEntityColor(OdCmEntityColor::kByBlock);
                else if (aci >= 256 || aci < 0)
                    m_cur.color = OdCmEntityColor(OdCmEntityColor::kByLayer);
                else
                    m_cur.color = OdCmEntityColor(OdCmColor::fromACI(std::int16_t(aci)));
                m_cur.hasColor = true;
                break;
            }
            case L'c': {
                // The value keeps red in its low byte, as the program's colour values do.
                auto v = static_cast<std::uint32_t>(std::max(0.0, parseNumber(argument(), 0)));
                // For example 16711680 is 0xFF0000, whose high byte is the blue one, so it gives
                // pure blue.
                m_cur.color = OdCmEntityColor(std::uint8_t(v & 0xFF), std::uint8_t((v >> 8) & 0xFF),
                                              std::uint8_t((v >> 16) & 0xFF));
                m_cur.hasColor = true;
                break;
            }
            case L'A':
                m_cur.valign = std::clamp(int(parseNumber(argument(), 0)), 0, 2);
                break;
            case L'S':
                stack();
                break;
            case L'p':
                paragraph(argument());
                break;
            case L'U':
                // \U+XXXX: a character by its code point.
                if (m_i + 4 < m_s.size() && m_s[m_i] == L'+' &&
                    std::all_of(m_s.begin() + long(m_i) + 1, m_s.begin() + long(m_i) + 5,
                                [](wchar_t h) { return std::iswxdigit(h) != 0; })) {
                    // "\U+00B0" adds the degree sign. The character is added directly, so a brace
                    // or backslash written this way is text and not a code.
                    addChar(wchar_t(std::wcstol(std::wstring(m_s.substr(m_i + 1, 4)).c_str(), nullptr, 16)));
                    // The plus sign and the four digits.
                    m_i += 5;
                } else {
                    // Not a valid code point: the backslash and letter are kept as typed, and what
                    // follows is read as normal text.
                    addChar(L'\\');
                    addChar(L'U');
                }
                break;
            case L'M':
                // \M+nXXXX: a double-byte character of an Asian code page (n: 1 Japanese, 2 Traditional
                // Chinese, 3 Korean, 4 Johab, 5 Simplified Chinese).
                if (m_i + 5 < m_s.size() && m_s[m_i] == L'+' && m_s[m_i + 1] >= L'1' &&
                    m_s[m_i + 1] <= L'5' &&
                    std::all_of(m_s.begin() + long(m_i) + 2, m_s.begin() + long(m_i) + 6,
                                [](wchar_t h) { return std::iswxdigit(h) != 0; })) {
                    // Indexed by the digit after the plus sign less one; the check above keeps
                    // that digit within 1 to 5.
                    static const unsigned kPages[] = {932, 950, 949, 1361, 936};
                    long v = std::wcstol(std::wstring(m_s.substr(m_i + 2, 4)).c_str(), nullptr, 16);
                    // The high byte goes first, as double-byte code pages expect: "\M+182A0"
                    // becomes the bytes 82 and A0, which page 932 turns into one hiragana letter.
                    std::string bytes{char((v >> 8) & 0xFF), char(v & 0xFF)};
                    std::wstring w = np::WideFromMultiByte(kPages[m_s[m_i + 1] - L'1'], bytes);
                    for (wchar_t ch : w)
                        addChar(ch);
                    // The plus sign, the page digit and the four hexadecimal digits.
                    m_i += 6;
                } else {
                    addChar(L'\\');
                    addChar(L'M');
                }
                break;
            default:
                // Not a code: the backslash stays as typed.
                addChar(L'\\');
                // Goes back by one so that the character after the backslash is read again on its
                // own: "\z" gives a backslash and then z.
                m_i -= 1;
                break;
        }
    }
    // The last paragraph is not closed by newParagraph, so its end format is recorded here. Empty
    // contents thus still give one line of the base height.
    m_paras.back().endFormat = formatIndex();
}

// One laid out line: the half-open range begin to end of the atoms of one paragraph, and where it
// stands in the text's plane.
struct Line {
    std::size_t para = 0, begin = 0, end = 0;
    // Trailing spaces are not counted, so they do not shift centred or right-aligned lines.
    double width = 0;   // to the end of the last visible atom
    double indent = 0;  // left indent of this line
    double height = 0;  // tallest text on the line
    double x = 0, baseline = 0;
    // Justified paragraphs leave this line unstretched.
    bool last = false;    // the paragraph's last line
    bool spread = false;  // justified: words (or characters) placed one by one
};

class Layout {
public:
    Layout(OdGiDbVectorizer* v, const OdDbMText* t) : m_v(v), m_t(t) {}
    void draw();

private:
    const OdTextFonts& fontsOf(Format& f);
    double charWidth(const Format& f, wchar_t c);
    double textWidth(const OdTextFonts& fonts, std::wstring_view s);
    void measure();
    void breakLines();
    void place();
    // Lines placed down the columns, each column after the one before it and its gutter.
    void placeInColumns();
    // The line's place across a box (of m_boxWidth) from `left`, by its paragraph's alignment.
    void alignLine(Line& l, double left);
    void emit();
    void emitStack(const Atom& a, const Format& f, double x, double y);
    void setColor(const Format& f);
    void spread(Line& l, bool everyCharacter);
    // The one way from layout coordinates to world points. It needs the origin and axes that
    // draw() sets before the mask and the glyphs.
    OdGePoint3d at(double x, double y) const { return m_origin + m_xdir * x + m_ydir * y; }
    void text(const Format& f, double x, double y, double h, std::wstring_view s);

    OdGiDbVectorizer* m_v;
    const OdDbMText* m_t;
    std::vector<Paragraph> m_paras;
    std::vector<Format> m_formats;
    std::vector<Stack> m_stacks;
    std::vector<Line> m_lines;
    OdDbObjectId m_styleId;
    std::wstring m_styleBigFont;
    // A flag of its own, because a style may well have no big font and an empty name would then
    // look like one not yet read.
    bool m_bigFontKnown = false;
    OdGePoint3d m_origin;
    OdGeVector3d m_xdir, m_ydir, m_normal;
    // The colour in force when drawing began. It serves text without a colour code and is put back
    // at the end.
    OdCmEntityColor m_entityColor;
    // The height of the text itself. Default tab stops, exact line spacing and the mask border use
    // it, whatever \H does to single characters.
    double m_height = 1;
    // The left edge of the box relative to the insertion point, its width, and the distance from
    // its top down to the lowest baseline.
    double m_boxLeft = 0, m_boxWidth = 0, m_total = 0;
    // The horizontal part of the attachment point: 0 left, 1 centre, 2 right. These match the
    // values of ParaFormat::align, so it can stand in for an alignment that is not set.
    int m_col = 0;
    // Columns: their layout when the text has some (of a width), else type 0.
    OdDbMText::ColumnLayout m_columns;
};

const OdTextFonts& Layout::fontsOf(Format& f) {
    // Looked up once per format and then kept. An SHX choice goes before a face, and with neither
    // the text style decides.
    if (!f.fonts) {
        if (f.useShx && f.bigFont.empty() && !m_bigFontKnown) {
            // An SHX switch keeps the style's big font for the Asian characters.
            if (auto style = OdDbTextStyleTableRecord::cast(m_styleId.openObject()))
                m_styleBigFont = style->bigFontFileName().str();
            m_bigFontKnown = true;
        }
        if (f.useShx)
            f.fonts = &m_v->fontsOfFiles(f.shxFile, f.bigFont.empty() ? m_styleBigFont : f.bigFont);
        else if (f.useFace)
            f.fonts = &m_v->fontsOfFace(f.face, f.bold, f.italic);
        else
            f.fonts = &m_v->fontsOf(m_styleId);
    }
    return *f.fonts;
}

double Layout::textWidth(const OdTextFonts& fonts, std::wstring_view s) {
    return odLayoutText(fonts, s).width;
}

// The advance for text of height 1 and width factor 1; callers multiply by height, width factor
// and tracking.
double Layout::charWidth(const Format& f, wchar_t c) {
    return m_v->charAdvance(*f.fonts, c);
}

void Layout::measure() {
    // Fonts come first for all formats, because the widths below read them through the pointer in
    // the format.
    for (auto& f : m_formats)
        fontsOf(f);
    for (auto& p : m_paras) {
        for (auto& a : p.atoms) {
            const Format& f = m_formats[std::size_t(a.format)];
            double unit = f.height * f.widthFactor;
            if (a.kind == Atom::kChar || a.kind == Atom::kSpace) {
                // An advance of 0.8 in text 2.5 high with width factor 0.5 and no extra tracking
                // takes up 1.
                a.width = charWidth(f, a.ch) * unit * f.tracking;
            } else if (a.kind == Atom::kStack) {
                const Stack& s = m_stacks[std::size_t(a.stack)];
                double wt = textWidth(*f.fonts, s.top) * unit * kStackScale;
                double wb = textWidth(*f.fonts, s.bottom) * unit * kStackScale;
                // The room added here must agree with the offsets in emitStack: 0.4 of the height
                // for a slash and its gaps, or 0.1 on either side of stacked parts.
                a.width = s.type == L'#' ? wt + wb + 0.4 * f.height : std::max(wt, wb) + 0.2 * f.height;
            }
        }
    }
}

void Layout::breakLines() {
    // With columns, lines wrap at the column's width and not at that of the text.
    double width = m_columns.type != 0 ? m_columns.width : m_t->width();
    // A hair of slack: a line that fills the width exactly must not wrap for rounding.
    double limit = width > 0 ? width * 1.001 : std::numeric_limits<double>::infinity();
    for (std::size_t pi = 0; pi < m_paras.size(); ++pi) {
        Paragraph& p = m_paras[pi];
        auto& atoms = p.atoms;
        std::size_t n = atoms.size();
        // Says whether a line may end after atom j. Latin words part after a space, and CJK
        // characters part next to any character unless punctuation forbids it. No break falls in
        // front of a space or tab, so a space stays with the word before it.
        auto breakAfter = [&](std::size_t j) {
            const Atom& a = atoms[j];
            if (a.kind == Atom::kSpace)
                return !a.noBreak;
            if (j + 1 >= n)
                return true;
            const Atom& b = atoms[j + 1];
            if (b.kind == Atom::kSpace || b.kind == Atom::kTab)
                return false;
            bool cjk = (a.kind == Atom::kChar && isCjk(a.ch)) || (b.kind == Atom::kChar && isCjk(b.ch));
            return cjk && !(b.kind == Atom::kChar && noBreakBefore(b.ch)) &&
                   !(a.kind == Atom::kChar && noBreakAfter(a.ch));
        };
        double emptyHeight = m_formats[std::size_t(p.endFormat)].height;
        std::size_t i = 0;
        bool first = true;
        // Runs at least once, which is what gives a paragraph without atoms its line.
        do {
            if (!first)
                while (i < n && atoms[i].kind == Atom::kSpace && !atoms[i].noBreak)
                    ++i;
            Line line;
            line.para = pi;
            line.begin = i;
            line.indent = p.para.left + (first ? p.para.first : 0);
            double avail = limit - line.indent - p.para.right;
            double x = 0;
            // The last atom after which this line may end; npos while there is none.
            std::size_t lastBreak = std::wstring::npos;
            std::size_t j = i;
            for (; j < n; ++j) {
                Atom& a = atoms[j];
                if (a.kind == Atom::kTab) {
                    // The next stop after the pen; past the set ones, every four heights.
                    double pen = line.indent + x;
                    // Zero stands for no set stop beyond the pen. With stops at 4 and 8, a pen at
                    // 5 goes to 8.
                    double stop = 0;
                    for (double t : p.para.tabs)
                        if (t > pen + 1e-9) {
                            stop = t;
                            break;
                        }
                    if (stop <= 0) {
                        // With a height of 2.5 the default stops are 10 apart. A pen at 5 moves to
                        // 10, and one already at 10 moves on to 20, because the small amount added
                        // keeps rounding from finding the same stop again.
                        double step = 4 * m_height;
                        stop = (std::floor(pen / step + 1e-9) + 1) * step;
                    }
                    a.width = stop - pen;
                }
                // Spaces do not cause a wrap; they may hang over the right edge, where they are
                // not seen.
                bool visible = a.kind != Atom::kSpace;
                // Breaks only once a break point is known, so a word wider than the box sticks out
                // instead of being cut. The break point lies at or after i, so each line takes at
                // least one atom and the outer loop moves on.
                if (visible && j > i && x + a.width > avail && lastBreak != std::wstring::npos)
                    break;
                a.x = x;
                x += a.width;
                if (breakAfter(j))
                    lastBreak = j;
            }
            // Atoms beyond the break point were given positions here too; the next line places
            // them again from 0, and tabs among them get a new width.
            line.end = j < n ? lastBreak + 1 : n;
            double h = 0;
            // Measured after the break is settled, so a tall character that moved to the next line
            // does not raise this one.
            for (std::size_t k = line.begin; k < line.end; ++k) {
                const Atom& a = atoms[k];
                h = std::max(h, m_formats[std::size_t(a.format)].height);
                if (a.kind != Atom::kSpace)
                    line.width = std::max(line.width, a.x + a.width);
            }
            line.height = h > 0 ? h : emptyHeight;
            line.last = line.end >= n;
            m_lines.push_back(line);
            i = line.end;
            first = false;
        } while (i < n);
    }
}

// Like place(), but with a pen that returns to the top for each column. alignLine then works
// within a single column.
void Layout::placeInColumns() {
    const double factor = m_t->lineSpacingFactor() > 0 ? m_t->lineSpacingFactor() : 1;
    const bool exactly = m_t->lineSpacingStyle() == 2;
    // From the left of one column to the left of the next; a negative gutter counts as none, so
    // columns do not overlap.
    const double step = m_columns.width + std::max(0.0, m_columns.gutter);
    // The height each column holds before the text goes on in the next (none: it holds all).
    auto heightOf = [&](int column) {
        // The defined height holds for all columns, unless columns of type 2 without automatic
        // height carry heights of their own. Zero or less means no limit.
        double h = m_t->definedHeight();
        if (m_columns.type == 2 && !m_columns.autoHeight && column < int(m_columns.heights.size()))
            h = m_columns.heights[std::size_t(column)];
        return h > 0 ? h : std::numeric_limits<double>::infinity();
    };
    int column = 0;
    double y = 0;
    bool columnEmpty = true;
    m_total = 0;
    m_boxWidth = m_columns.width;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        Line& l = m_lines[i];
        // Only the first line of a paragraph begins at atom 0, so a column break acts once and not
        // on the wrapped lines after it.
        const bool breaks = l.begin == 0 && m_paras[l.para].newColumn;
        double next = columnEmpty ? -l.height
                      : exactly   ? y - factor * kLinePitch * m_height
                                  : y - factor * (l.height + (kLinePitch - 1) * m_lines[i - 1].height);
        // A column break, or a line that would reach below the column: the next column, from its top.
        if (!columnEmpty && (breaks || -next > heightOf(column) * 1.001)) {
            // The line is placed at the top of the new column even if it is taller than that
            // column, so the text keeps advancing.
            ++column;
            next = -l.height;
        }
        y = next;
        columnEmpty = false;
        l.baseline = y;
        l.x = column * step;  // the column's left, the line's place in it added below
        // The deepest column decides the height, which vertical attachment and the mask use.
        m_total = std::max(m_total, -y);
    }
    // Columns that are set but stay empty still count towards the width that is attached to the
    // insertion point.
    const int columns = std::max(column + 1, m_columns.count);
    // Three columns of 10 with gutters of 2 make 34.
    const double total = columns * m_columns.width + (columns - 1) * std::max(0.0, m_columns.gutter);
    // Attachment points run row by row from 1 at the top left to 9 at the bottom right: 5 gives
    // column 1 and row 1, the middle centre.
    int att = std::clamp(int(m_t->attachment()), 1, 9);
    m_col = (att - 1) % 3;
    int row = (att - 1) / 3;
    double top = row == 0 ? 0 : row == 1 ? m_total / 2 : m_total;
    m_boxLeft = m_col == 0 ? 0 : m_col == 1 ? -total / 2 : -total;
    for (auto& l : m_lines) {
        l.baseline += top;
        alignLine(l, m_boxLeft + l.x);
    }
    // Set only now: alignLine above needed the width of one column, while the mask needs that of
    // all of them.
    m_boxWidth = total;
}

void Layout::place() {
    if (m_columns.type != 0) {
        placeInColumns();
        return;
    }
    double factor = m_t->lineSpacingFactor() > 0 ? m_t->lineSpacingFactor() : 1;
    bool exactly = m_t->lineSpacingStyle() == 2;
    double y = 0;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        Line& l = m_lines[i];
        if (i == 0)
            y = -l.height;
        else if (exactly)
            y -= factor * kLinePitch * m_height;
        else
            // The line's own capitals plus the leading below the line above.
            y -= factor * (l.height + (kLinePitch - 1) * m_lines[i - 1].height);
        l.baseline = y;
    }
    m_total = -y;
    int att = std::clamp(int(m_t->attachment()), 1, 9);
    m_col = (att - 1) % 3;
    int row = (att - 1) / 3;
    // Raises all lines so that the top, the middle or the last baseline meets the insertion point.
    double top = row == 0 ? 0 : row == 1 ? m_total / 2 : m_total;
    double widest = 0;
    for (auto& l : m_lines) {
        l.baseline += top;
        const ParaFormat& pf = m_paras[l.para].para;
        // Indents count as well, so without a set width the box still has room for them. A
        // separate loop is needed because alignment depends on the finished box width.
        widest = std::max(widest, l.indent + l.width + pf.right);
    }
    m_boxWidth = m_t->width() > 0 ? m_t->width() : widest;
    m_boxLeft = m_col == 0 ? 0 : m_col == 1 ? -m_boxWidth / 2 : -m_boxWidth;
    for (auto& l : m_lines)
        alignLine(l, m_boxLeft);
}

void Layout::alignLine(Line& l, double left) {
    const ParaFormat& pf = m_paras[l.para].para;
    // Without an alignment of its own the paragraph follows the attachment point.
    int align = pf.align >= 0 ? pf.align : m_col;
    if (align == 1)
        l.x = left + l.indent + (m_boxWidth - l.indent - pf.right - l.width) / 2;
    else if (align == 2)
        l.x = left + m_boxWidth - pf.right - l.width;
    else
        l.x = left + l.indent;
    // The last line of a justified paragraph keeps its natural spacing; a distributed one is
    // stretched too.
    if ((align == 3 && !l.last) || align == 4)
        spread(l, align == 4);
}

// Justified lines fill the width: the room left over goes into the gaps between words (or, distributed,
// between all characters).
void Layout::spread(Line& l, bool everyCharacter) {
    // Without a set width, lines keep their natural spacing.
    if (!(m_t->width() > 0))
        return;
    const ParaFormat& pf = m_paras[l.para].para;
    auto& atoms = m_paras[l.para].atoms;
    // Trailing spaces are left out, so that the last visible character ends at the right edge.
    std::size_t end = l.end;
    while (end > l.begin && atoms[end - 1].kind == Atom::kSpace)
        --end;
    double extra = m_boxWidth - l.indent - pf.right - l.width;
    // Whether there is a gap in front of atom k. The callers also ask that k is no space itself,
    // so several spaces in a row count as one gap.
    auto isGap = [&](std::size_t k) {
        return everyCharacter ? k > l.begin : atoms[k - 1].kind == Atom::kSpace;
    };
    int gaps = 0;
    for (std::size_t k = l.begin + 1; k < end; ++k)
        gaps += isGap(k) && atoms[k].kind != Atom::kSpace ? 1 : 0;
    // A line that is already full, or a single word, has nothing to share out; this also avoids
    // dividing by zero.
    if (extra <= 0 || gaps == 0)
        return;
    int seen = 0;
    for (std::size_t k = l.begin + 1; k < end; ++k) {
        if (isGap(k) && atoms[k].kind != Atom::kSpace)
            ++seen;
        // Each atom moves by the share of the gaps before it: with 6 to fill and two gaps, the
        // second word moves 3 and the third 6. Positions change in place, so a line must be spread
        // once only.
        atoms[k].x += extra * seen / gaps;
    }
    l.width += extra;
    // Tells emit to compare positions, as neighbouring atoms may no longer touch.
    l.spread = true;
}

void Layout::setColor(const Format& f) {
    m_v->setTrueColor(f.hasColor ? f.color : m_entityColor);
}

// Takes the height to draw at as an argument, because the parts of a fraction are smaller than
// their format says.
void Layout::text(const Format& f, double x, double y, double h, std::wstring_view s) {
    double wh = h * f.widthFactor;
    OdGeVector3d cx = m_xdir * wh;
    // The slant tilts the vertical axis and leaves the baseline alone: at 45 degrees and height 2
    // the top moves 2 along the line.
    OdGeVector3d cy = m_ydir * h + m_xdir * (h * std::tan(f.oblique));
    if (f.tracking == 1) {
        m_v->fontText(OdGeMatrix3d().setCoordSystem(at(x, y), cx, cy, m_normal), *f.fonts, s);
        return;
    }
    // Tracking spreads the characters apart; each one keeps its own shape.
    for (wchar_t c : s) {
        m_v->fontText(OdGeMatrix3d().setCoordSystem(at(x, y), cx, cy, m_normal), *f.fonts,
                      std::wstring_view(&c, 1));
        // The same product as in measure, so the characters end where the layout expects.
        x += charWidth(f, c) * wh * f.tracking;
    }
}

void Layout::emitStack(const Atom& a, const Format& f, double x, double y) {
    const Stack& s = m_stacks[std::size_t(a.stack)];
    double h = f.height, sh = h * kStackScale;
    double unit = sh * f.widthFactor;
    double wt = textWidth(*f.fonts, s.top) * unit, wb = textWidth(*f.fonts, s.bottom) * unit;
    if (s.type == L'#') {
        // Diagonal: the top raised on the left, the bottom on the baseline to the right of a slash.
        text(f, x, y + 0.45 * h, sh, s.top);
        // At height 10 the slash runs from 1 below the baseline to 11.5 above it, level with the
        // top of the raised part: 4.5 plus its height of 7.
        m_v->textLine(at(x + wt + 0.05 * h, y - 0.1 * h), at(x + wt + 0.35 * h, y + 1.15 * h));
        text(f, x + wt + 0.4 * h, y, sh, s.bottom);
        return;
    }
    double bar = y + 0.5 * h;
    // The atom's width without the margins of 0.1 on either side, which is the wider of the two
    // parts.
    double inner = a.width - 0.2 * h;
    if (s.type == L'/') {
        // Centred over and under a bar at half the height of the capitals.
        text(f, x + 0.1 * h + (inner - wt) / 2, bar + 0.15 * h, sh, s.top);
        text(f, x + 0.1 * h + (inner - wb) / 2, bar - 0.15 * h - sh, sh, s.bottom);
        m_v->textLine(at(x + 0.05 * h, bar), at(x + a.width - 0.05 * h, bar));
    } else {
        // Tolerance: left-aligned, no bar.
        text(f, x + 0.1 * h, bar + 0.1 * h, sh, s.top);
        text(f, x + 0.1 * h, bar - 0.1 * h - sh, sh, s.bottom);
    }
}

void Layout::emit() {
    for (const Line& l : m_lines) {
        const auto& atoms = m_paras[l.para].atoms;
        // Trailing spaces are neither drawn nor underlined.
        std::size_t end = l.end;
        while (end > l.begin && atoms[end - 1].kind == Atom::kSpace)
            --end;
        // Glyph runs: consecutive characters of one format.
        std::size_t k = l.begin;
        while (k < end) {
            const Atom& a = atoms[k];
            const Format& f = m_formats[std::size_t(a.format)];
            double dy = f.valign == 1 ? (l.height - f.height) / 2 : f.valign == 2 ? l.height - f.height : 0;
            double y = l.baseline + dy;
            setColor(f);
            if (a.kind == Atom::kStack) {
                emitStack(a, f, l.x + a.x, y);
                ++k;
            } else if (a.kind == Atom::kTab) {
                // A tab draws nothing; its width has already moved the atoms behind it.
                ++k;
            } else {
                std::size_t j = k;
                std::wstring run;
                while (j < end && atoms[j].format == a.format &&
                       (atoms[j].kind == Atom::kChar || atoms[j].kind == Atom::kSpace)) {
                    // A spread line places its words (or characters) where the spreading put them; the
                    // positions of unspread neighbours add up exactly.
                    if (l.spread && j > k &&
                        (atoms[j].kind != atoms[j - 1].kind ||
                         atoms[j].x != atoms[j - 1].x + atoms[j - 1].width))
                        break;
                    run += atoms[j++].ch;
                }
                // A run of nothing but spaces leaves no mark and is not sent.
                if (run.find_first_not_of(L' ') != std::wstring::npos)
                    text(f, l.x + a.x, y, f.height, run);
                k = j;
            }
        }
        // Decorations: one line per stretch of atoms that share the decoration and colour.
        for (int kind = 0; kind < 3; ++kind) {
            std::size_t s = l.begin;
            while (s < end) {
                const Format& f = m_formats[std::size_t(atoms[s].format)];
                bool on = kind == 0 ? f.underline : kind == 1 ? f.overline : f.strike;
                if (!on) {
                    ++s;
                    continue;
                }
                std::size_t e = s + 1;
                while (e < end) {
                    const Format& g = m_formats[std::size_t(atoms[e].format)];
                    bool gon = kind == 0 ? g.underline : kind == 1 ? g.overline : g.strike;
                    if (!gon || g.hasColor != f.hasColor ||
                        (f.hasColor && g.color.color() != f.color.color()))
                        break;
                    ++e;
                }
                // The tallest text of the stretch sets the offset, so one straight line serves
                // characters of mixed heights.
                double h = 0;
                for (std::size_t q = s; q < e; ++q)
                    h = std::max(h, m_formats[std::size_t(atoms[q].format)].height);
                double y = l.baseline + (kind == 0 ? -0.2 * h : kind == 1 ? 1.2 * h : 0.5 * h);
                setColor(f);
                m_v->textLine(at(l.x + atoms[s].x, y), at(l.x + atoms[e - 1].x + atoms[e - 1].width, y));
                s = e;
            }
        }
    }
    // Leaves the vectorizer with the colour it had before the text.
    m_v->setTrueColor(m_entityColor);
}

void Layout::draw() {
    m_height = m_t->textHeight();
    // Written with a negation so that NaN is turned away as well.
    if (!(m_height > 0) || !std::isfinite(m_height))
        return;
    // Text without a style of its own takes the drawing's standard one.
    m_styleId = m_t->textStyle();
    if (m_styleId.isNull() && m_t->database())
        m_styleId = m_t->database()->getTextStyleStandardId();
    Format base;
    base.height = m_height;
    // The style's width factor and slant hold until a code changes them.
    const OdTextFonts& styleFonts = m_v->fontsOf(m_styleId);
    // The same limits as for \W and \Q, so a style cannot bring in values the codes could not.
    base.widthFactor = std::clamp(styleFonts.widthFactor, 0.01, 100.0);
    base.oblique = std::clamp(styleFonts.oblique, -85 * kPi / 180, 85 * kPi / 180);
    // Kept in a variable of its own because the parser only views the string.
    OdString contents = m_t->contents();
    Parser parser(contents.str(), base);
    parser.run();
    m_paras = std::move(parser.m_paras);
    m_formats = std::move(parser.m_formats);
    m_stacks = std::move(parser.m_stacks);
    m_columns = m_t->columnLayout();
    // Columns need a known type and a usable width. Otherwise the default layout takes over and
    // place() treats the text as one box.
    if (!(m_columns.type == 1 || m_columns.type == 2) || !(m_columns.width > 0) ||
        !std::isfinite(m_columns.width) || !std::isfinite(m_columns.gutter))
        m_columns = OdDbMText::ColumnLayout();
    measure();
    breakLines();
    place();

    m_normal = odDbSafeNormal(m_t->normal());
    m_xdir = m_t->direction();
    // A direction of no length cannot be normalized; the x axis of the plane given by the normal
    // takes its place.
    if (m_xdir.length() < 1e-12)
        m_xdir = OdGeVector3d(1, 0, 0).transformBy(odDbOcsToWcs(m_normal));
    m_xdir.normalize();
    // Normalized because the stored direction need not be at right angles to the normal; otherwise
    // the letters would come out too low.
    m_ydir = m_normal.crossProduct(m_xdir).normal();
    m_origin = m_t->location();
    m_entityColor = m_v->trueColor();

    // The mask has to come before the glyphs, or it would cover them.
    if (m_t->backgroundFillOn()) {
        // The mask covers the text's box and the border the scale factor adds around it.
        double border = std::max(0.0, m_t->getBackgroundScaleFactor() - 1) * m_height;
        // The same row and top as in place(), so the mask lines up with the text. A scale factor
        // of 1.5 at height 2 adds a border of 1, and factors below 1 add none.
        int row = (std::clamp(int(m_t->attachment()), 1, 9) - 1) / 3;
        double top = row == 0 ? 0 : row == 1 ? m_total / 2 : m_total;
        double x0 = m_boxLeft - border, x1 = m_boxLeft + m_boxWidth + border;
        // The box ends at the lowest baseline, so only the border reaches below it.
        double y0 = top - m_total - border, y1 = top + border;
        OdGePoint3d box[4] = {at(x0, y0), at(x1, y0), at(x1, y1), at(x0, y1)};
        m_v->setTrueColor(m_t->useBackgroundColorOn() ? OdCmEntityColor(OdCmEntityColor::kNone)
                                                      : OdCmEntityColor(m_t->getBackgroundFillColor()));
        m_v->maskArea(4, box);
        m_v->setTrueColor(m_entityColor);
    }
    emit();
}

}  // namespace

void odGiDrawMText(OdGiDbVectorizer* v, const OdDbMText* text) {
    if (!v || !text)
        return;
    Layout layout(v, text);
    layout.draw();
}

/*
 * Supplies the symbol tables of the text dialogs and reads or rewrites codes inside text contents.
 * One table serves both the menu and the later look-up of the chosen id, so what is shown and what
 * is inserted cannot drift apart. The readers are simple searches, not a full parser: they look
 * for a code and give a default when it is absent or malformed. The font and colour readers share
 * LeadingCode, which accepts a code just when it stands before the visible text. Nothing here
 * keeps state between calls apart from the constant tables.
 */
#include "viewer/panels/TextContents.h"

#include <algorithm>
#include <cwctype>
#include <utility>

namespace {

// Shown in the menu's right-hand column for the space item, whose inserted character is U+3000.
const wchar_t* const kSpaces21 = L"                     ";

}  // namespace

// An empty pair of braces is a separator, since its id is 0. Items 4 to 10 show the \U+ code but
// insert the character itself; the %% items insert the code they show. Ids belong to their own
// table: 14 is the space here but a steel grade in the multi-line menu, and 15 opens the picker
// here but is the space there.
const std::vector<TTextSymbolItem>& SingleTextSymbolMenu() {
    static const std::vector<TTextSymbolItem> items = {
        {1, L"度数", L"%%d", L"%%d"},
        {2, L"正/负", L"%%p", L"%%p"},
        {3, L"直径", L"%%c", L"%%c"},
        {},
        {4, L"几乎相等", L"\\U+2248", L"\u2248"},
        {5, L"角度", L"\\U+2220", L"\u2220"},
        {6, L"差值", L"\\U+0394", L"\u0394"},
        {7, L"恒等于", L"\\U+2261", L"\u2261"},
        {8, L"不相等", L"\\U+2260", L"\u2260"},
        {9, L"欧姆", L"\\U+2126", L"\u2126"},
        {10, L"欧米伽", L"\\U+03A9", L"\u03A9"},
        {},
        {11, L"一级钢", L"%%130", L"%%130"},
        {12, L"二级钢", L"%%131", L"%%131"},
        {13, L"三级钢", L"%%132", L"%%132"},
        {},
        {14, L"不间断空格", kSpaces21, L"\u3000"},
        {},
        {kSingleTextMoreSymbols, L"更多", L"", L""},
    };
    return items;
}

// The rows that insert a \U+ code as text are the same fourteen that ConvertRtfSymbolEscapes has a
// pair for, so such a row added here needs its pair there.
const std::vector<TTextSymbolItem>& MulLineTextSymbolMenu() {
    static const std::vector<TTextSymbolItem> items = {
        {1, L"度数", L"%%d", L"%%d"},
        {2, L"正/负", L"%%p", L"%%p"},
        {3, L"直径", L"%%c", L"%%c"},
        {},
        {11, L"一级钢", L"\\U+0082", L"\\U+0082"},
        {12, L"二级钢", L"\\U+0083", L"\\U+0083"},
        {13, L"三级钢", L"\\U+0084", L"\\U+0084"},
        {14, L"四级钢", L"\\U+0085", L"\\U+0085"},
        {},
        {18, L"平方", L"\\U+00B2", L"\\U+00B2"},
        {17, L"立方", L"\\U+00B3", L"\\U+00B3"},
        {19, L"下标2", L"\\U+2082", L"\\U+2082"},
        {4, L"几乎相等", L"\\U+2248", L"\u2248"},
        {5, L"角度", L"\\U+2220", L"\u2220"},
        {6, L"差值", L"\\U+0394", L"\u0394"},
        {7, L"恒等于", L"\\U+2261", L"\u2261"},
        {8, L"不相等", L"\\U+2260", L"\u2260"},
        {9, L"欧姆", L"\\U+2126", L"\u2126"},
        {10, L"欧米伽", L"\\U+03A9", L"\u03A9"},
        {20, L"边界线", L"\\U+E100", L"\\U+E100"},
        {21, L"中心线", L"\\U+2104", L"\\U+2104"},
        {22, L"电相角", L"\\U+0278", L"\\U+0278"},
        {23, L"流线", L"\\U+E101", L"\\U+E101"},
        {24, L"初始长度", L"\\U+E200", L"\\U+E200"},
        {25, L"界碑线", L"\\U+E102", L"\\U+E102"},
        {26, L"地界线", L"\\U+214A", L"\\U+214A"},
        {},
        {15, L"不间断空格", kSpaces21, L"\u3000"},
        {},
        {kMulLineTextMoreSymbols, L"更多", L"", L""},
    };
    return items;
}

namespace {

std::wstring SymbolText(const std::vector<TTextSymbolItem>& items, int id) {
    for (const TTextSymbolItem& item : items) {
        // The first match wins, so ids must be unique within a table. Id 0 is refused because the
        // separators carry it.
        if (item.id == id && id != 0) {
            return item.inserted;
        }
    }
    return {};
}

}  // namespace

std::wstring SingleTextSymbolText(int id) {
    return SymbolText(SingleTextSymbolMenu(), id);
}

std::wstring MulLineTextSymbolText(int id) {
    return SymbolText(MulLineTextSymbolMenu(), id);
}

void ConvertRtfSymbolEscapes(std::string& rtf) {
    // In ascending order of the escapes' own text; no replacement holds an escape of the table.
    static const std::pair<const char*, const char*> kEscapes[] = {
        {"\\'82", "\\\\U+0082"},    {"\\'83", "\\\\U+0083"},    {"\\'84", "\\\\U+0084"},
        {"\\'85", "\\\\U+0085"},    {"\\'b2", "\\\\U+00B2"},    {"\\'b3", "\\\\U+00B3"},
        {"\\u57600?", "\\\\U+E100"}, {"\\u57601?", "\\\\U+E101"}, {"\\u57602?", "\\\\U+E102"},
        {"\\u57856?", "\\\\U+E200"}, {"\\u632?", "\\\\U+0278"},   {"\\u8322?", "\\\\U+2082"},
        {"\\u8452?", "\\\\U+2104"},  {"\\u8522?", "\\\\U+214A"},
    };
    for (const auto& [escape, replacement] : kEscapes) {
        const std::string from = escape;
        const std::string to = replacement;
        // The search resumes behind the inserted text, so a replacement is not scanned again.
        for (size_t at = rtf.find(from); at != std::string::npos; at = rtf.find(from, at + to.size())) {
            rtf.replace(at, from.size(), to);
        }
    }
}

// For \W0.8;Text the characters 0.8 are gathered up to the semicolon and 0.8 is returned. wcstod
// reads the longest valid start, so a gathered 0.8e still gives 0.8.
double GetWidthFactorFromContents(const std::wstring& contents) {
    size_t at = contents.find(L"\\W");
    while (at != std::wstring::npos) {
        size_t i = at + 2;
        std::wstring number;
        while (i < contents.size() && (std::iswdigit(contents[i]) || contents[i] == L'+' || contents[i] == L'-' ||
                                       contents[i] == L'.' || contents[i] == L'E' || contents[i] == L'e')) {
            number += contents[i++];
        }
        if (!number.empty()) {
            return std::wcstod(number.c_str(), nullptr);
        }
        // With two characters or fewer left after this code there is no room for another \W and a
        // digit.
        if (at + 2 + 2 >= contents.size()) {
            return 1.0;
        }
        at = contents.find(L"\\W", at + 2);
    }
    return 1.0;
}

namespace {

// The position of a code that stands in front of the visible text, or npos.
size_t LeadingCode(const std::wstring& contents, const std::wstring& plainText, const wchar_t* first,
                   const wchar_t* second) {
    if (contents.empty() || plainText.empty()) {
        return std::wstring::npos;
    }
    // The order is one of preference, not of position: the second spelling is tried just when the
    // first occurs nowhere.
    size_t code = contents.find(first);
    if (code == std::wstring::npos) {
        code = contents.find(second);
    }
    if (code == std::wstring::npos) {
        return std::wstring::npos;
    }
    // Visible text is taken to start at the first occurrence of its first character. In
    // \fArial|b0;Hello the H is at 11 and the code at 0, so the code counts; in Hi\fArial; the H
    // comes first and the result is npos.
    const size_t visible = contents.find(plainText[0]);
    return visible != std::wstring::npos && visible >= code ? code : std::wstring::npos;
}

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) {
        c = wchar_t(std::towlower(c));
    }
    return text;
}

}  // namespace

std::wstring GetFontNameFromContents(const std::wstring& contents, const std::wstring& plainText) {
    const size_t code = LeadingCode(contents, plainText, L"\\f", L"\\F");
    if (code == std::wstring::npos) {
        return {};
    }
    // The name ends at the first semicolon or bar, so \fSimSun|b0; yields SimSun. Without either
    // the code is incomplete and no name is given.
    const size_t end = contents.find_first_of(L";|", code + 2);
    if (end == std::wstring::npos) {
        return {};
    }
    const std::wstring name = contents.substr(code + 2, end - code - 2);
    // The folder is cut off and the case lowered for the comparison alone; a name that matches
    // none of the three is returned as written, folder included.
    const size_t slash = name.find_last_of(L"\\/");
    const std::wstring file = Lower(slash == std::wstring::npos ? name : name.substr(slash + 1));
    if (file == L"microsoft yahei") {
        return L"微软雅黑";
    }
    if (file == L"simsun") {
        return L"宋体";
    }
    if (file == L"simhei") {
        return L"黑体";
    }
    return name;
}

TContentsColor GetColorFromContents(const std::wstring& contents, const std::wstring& plainText) {
    TContentsColor color;
    const size_t code = LeadingCode(contents, plainText, L"\\C", L"\\c");
    if (code == std::wstring::npos) {
        return color;
    }
    const bool aci = contents[code + 1] == L'C';
    const size_t end = contents.find(L';', code + 2);
    if (end == std::wstring::npos || end == code + 2) {
        return color;
    }
    long long value = 0;
    for (size_t i = code + 2; i < end; ++i) {
        // The size test comes before the multiplication, so value stays near 1e9 at most and
        // cannot overflow however many digits follow.
        if (!std::iswdigit(contents[i]) || value > 100000000) {
            return color;  // no number, negative or far out of range
        }
        value = value * 10 + (contents[i] - L'0');
    }
    // Values out of range are not clamped: \C256; leaves found false.
    if (aci && value <= 255) {
        color.found = true;
        color.isAci = true;
        color.aci = int(value);
    } else if (!aci && value <= 16777215) {
        // Red sits in the lowest byte: \c255; is pure red, \c65535; is red and green at 255, and
        // \c16711680; is pure blue.
        color.found = true;
        color.red = std::uint8_t(value & 255);
        color.green = std::uint8_t((value >> 8) & 255);
        color.blue = std::uint8_t(value >> 16);
    }
    return color;
}

std::wstring ShowSteelCodes(const std::wstring& text) {
    std::wstring shown;
    for (wchar_t c : text) {
        // 0x82 becomes %%130 and 0x84 becomes %%132, the codes the single-line menu inserts. 0x85
        // passes unchanged, as that menu has no code for it.
        if (c >= 0x82 && c <= 0x84) {
            shown += L"%%13" + std::to_wstring(int(c) - 0x82);
        } else {
            shown += c;
        }
    }
    return shown;
}

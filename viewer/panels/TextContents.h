// What the text dialogs read from and write into MText contents and the editor's RTF: the symbol menus
// of both dialogs, the RTF escapes of symbols turned back into their code text, and the width factor,
// font and colour codes in front of a text's visible characters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TTextSymbolItem {
    int id = 0;                 // 0: a separator
    const wchar_t* label = L"";
    const wchar_t* shown = L"";  // right-hand text of the menu
    const wchar_t* inserted = L"";
};

// The symbol menus in menu order, separators included.
const std::vector<TTextSymbolItem>& SingleTextSymbolMenu();
const std::vector<TTextSymbolItem>& MulLineTextSymbolMenu();
// The text a menu id inserts; empty for an id not in that menu (and for "更多", which opens the picker).
std::wstring SingleTextSymbolText(int id);
std::wstring MulLineTextSymbolText(int id);
inline constexpr int kSingleTextMoreSymbols = 15;
inline constexpr int kMulLineTextMoreSymbols = 16;

// RTF character escapes of the symbols the editor shows as their code text, replaced in place.
void ConvertRtfSymbolEscapes(std::string& rtf);
// The number after the first "\W" code that has one; 1.0 without.
double GetWidthFactorFromContents(const std::wstring& contents);
// The font named by a "\f" or "\F" code in front of the visible text; empty without. Well-known file
// names become their Chinese face names.
std::wstring GetFontNameFromContents(const std::wstring& contents, const std::wstring& plainText);

// A colour code in front of the visible text: an ACI index ("\C") or a true colour ("\c").
struct TContentsColor {
    bool found = false;
    bool isAci = false;
    int aci = 0;
    std::uint8_t red = 0, green = 0, blue = 0;
};
TContentsColor GetColorFromContents(const std::wstring& contents, const std::wstring& plainText);
// An edited single-line text shows the reinforcing-bar characters as their "%%13x" codes.
std::wstring ShowSteelCodes(const std::wstring& text);

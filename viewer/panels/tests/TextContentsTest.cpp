// The text dialogs' content helpers: symbol menus, RTF symbol escapes and the codes in front of a text.
#include <gtest/gtest.h>

#include "viewer/panels/TextContents.h"

namespace {

// The number comes from the first \W that has one: in "\W;\W0.8;x" the bare code is passed over
// and 0.8 is taken, while "{\W2e0;\W3;y}" stops at 2 and also shows that an exponent is read.
// Lower-case \w is no width code, and 1.0 is the answer when nothing is found.
TEST(TextContents, WidthFactorComesFromTheFirstCodeWithANumber) {
    struct Case {
        const wchar_t* contents;
        double factor;
    };
    for (const Case& c : {Case{L"\\W1.5;abc", 1.5}, Case{L"\\W;\\W0.8;x", 0.8}, Case{L"abc", 1.0},
                          Case{L"ab\\W", 1.0}, Case{L"\\w2;x", 1.0}, Case{L"{\\W2e0;\\W3;y}", 2.0}}) {
        EXPECT_DOUBLE_EQ(GetWidthFactorFromContents(c.contents), c.factor) << c.contents;
    }
}

// The plain text is passed along with the coded one. In "abc{\fArial;d}" the code stands behind
// the first letters, so the result is empty, as it is for a code without its closing semicolon.
// SimSun and Microsoft YaHei come back under their Chinese names, a \F font file with its full
// path.
TEST(TextContents, FontCodesInFrontOfTheTextNameTheFont) {
    struct Case {
        const wchar_t* contents;
        const wchar_t* plain;
        const wchar_t* font;
    };
    for (const Case& c : {Case{L"{\\fSimSun|b0|i0|c134|p2;abc}", L"abc", L"宋体"},
                          Case{L"{\\fArial|b1;abc}", L"abc", L"Arial"},
                          Case{L"{\\FC:\\Fonts\\simhei.ttf;abc}", L"abc", L"C:\\Fonts\\simhei.ttf"},
                          Case{L"{\\fMicrosoft YaHei|b0;abc}", L"abc", L"微软雅黑"},
                          Case{L"abc{\\fArial;d}", L"abcd", L""},
                          Case{L"{\\fArial", L"x", L""},
                          Case{L"", L"", L""}}) {
        EXPECT_EQ(GetFontNameFromContents(c.contents, c.plain), c.font) << c.contents;
    }
}

TEST(TextContents, ColourCodesGiveAciOrTrueColours) {
    TContentsColor aci = GetColorFromContents(L"\\C1;abc", L"abc");
    EXPECT_TRUE(aci.found);
    EXPECT_TRUE(aci.isAci);
    EXPECT_EQ(aci.aci, 1);
    // A true colour holds red in its lowest byte, so 255 is pure red and not blue.
    TContentsColor rgb = GetColorFromContents(L"\\c255;abc", L"abc");
    EXPECT_TRUE(rgb.found);
    EXPECT_FALSE(rgb.isAci);
    EXPECT_EQ(rgb.red, 255);
    EXPECT_EQ(rgb.green, 0);
    EXPECT_EQ(rgb.blue, 0);
    // The rejected numbers lie just outside the ranges or well past them: 300 and -1 for the
    // index, 16777216 (2 to the 24th) for the true colour.
    for (const wchar_t* none : {L"\\C300;abc", L"\\C-1;abc", L"\\C5", L"\\c16777216;abc", L"abc\\C1;d", L"\\C;abc"}) {
        EXPECT_FALSE(GetColorFromContents(none, L"abc").found) << none;
    }
}

TEST(TextContents, RtfSymbolEscapesBecomeTheirCodeText) {
    std::string rtf = "{\\rtf1 a\\'82b\\'b2\\u8322?c\\u57600?\\'e9}";
    ConvertRtfSymbolEscapes(rtf);
    EXPECT_EQ(rtf, "{\\rtf1 a\\\\U+0082b\\\\U+00B2\\\\U+2082c\\\\U+E100\\'e9}");
    std::string twice = "\\'82\\'82";
    ConvertRtfSymbolEscapes(twice);
    EXPECT_EQ(twice, "\\\\U+0082\\\\U+0082");
}

TEST(TextContents, SymbolMenusInsertCodesOrCharacters) {
    EXPECT_EQ(MulLineTextSymbolText(11), L"\\U+0082");
    // Seven characters prove that the code is inserted as text, not as the single character
    // U+0082.
    EXPECT_EQ(MulLineTextSymbolText(11).size(), 7u);
    EXPECT_EQ(MulLineTextSymbolText(4), L"\u2248");
    EXPECT_EQ(MulLineTextSymbolText(15), L"\u3000");
    EXPECT_EQ(MulLineTextSymbolText(kMulLineTextMoreSymbols), L"");
    EXPECT_EQ(MulLineTextSymbolText(99), L"");
    EXPECT_EQ(SingleTextSymbolText(14), L"\u3000");
    EXPECT_EQ(SingleTextSymbolText(9), L"\u2126");
    EXPECT_EQ(SingleTextSymbolText(10), L"\u03A9");
    EXPECT_EQ(SingleTextSymbolText(11), L"%%130");
    size_t items = 0;
    for (const TTextSymbolItem& item : MulLineTextSymbolMenu()) {
        items += item.id != 0 ? 1 : 0;
    }
    EXPECT_EQ(items, 26u);  // 26 entries in five groups, "更多" among them
    // The hex character becomes a decimal %% code: 0x82 is 130, 0x83 is 131, 0x84 is 132.
    EXPECT_EQ(ShowSteelCodes(L"a\u0082b\u0083\u0084"), L"a%%130b%%131%%132");
}

}  // namespace

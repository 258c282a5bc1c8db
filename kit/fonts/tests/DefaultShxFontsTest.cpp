// The default SHX font pair the build writes beside the program: our reader takes both, the unicode
// font draws Latin letters, digits and the CAD symbols within its line, the big font every GB2312
// character, and a text of both kinds lays out with nothing left to a substitute or a box. The
// generator writes the same bytes each time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kit/fonts/FontLibrary.h"
#include "kit/fonts/ShxFont.h"
#include "platform/core/CodePage.h"
#include "platform/core/Process.h"

namespace {

namespace fs = std::filesystem;

const std::string kFolder = NP_DEFAULT_FONT_DIR;

std::vector<char> Bytes(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The extent of a glyph's strokes in the font's units.
struct TInk {
    double minY = 1e9, maxY = -1e9;
    size_t points = 0;
};
TInk Ink(const OdShxGlyph& g) {
    TInk ink;
    for (const auto& s : g.strokes) {
        for (const auto& p : s) {
            ink.minY = std::min(ink.minY, p.y);
            ink.maxY = std::max(ink.maxY, p.y);
            ++ink.points;
        }
    }
    return ink;
}

unsigned GbCode(wchar_t ch) {
    const std::string mb = np::MultiByteFromWide(936, std::wstring(1, ch));
    return mb.size() == 2 ? (unsigned(std::uint8_t(mb[0])) << 8) | std::uint8_t(mb[1]) : 0;
}

TEST(DefaultShxFontsTest, TheUnicodeFontDrawsLettersDigitsAndTheCadSymbolsOnItsLine) {
    OdShxFontPtr uni = OdShxFont::loadFile(kFolder + "/DovOvIvoUni.shx");
    ASSERT_TRUE(uni) << "our reader refuses the generated unicode font";
    EXPECT_EQ(uni->kind(), OdShxFont::kUnifont);
    EXPECT_EQ(uni->name(), "DovOvIvoUni");
    for (unsigned c = 33; c < 127; ++c) {
        OdShxGlyph g;
        ASSERT_TRUE(uni->glyph(c, g)) << "character " << char(c);
        EXPECT_FALSE(g.strokes.empty()) << "character " << char(c) << " has no ink";
        EXPECT_GT(g.advance, 0) << char(c);
        EXPECT_DOUBLE_EQ(g.advanceY, 0) << "the pen returns to the baseline after " << char(c);
    }
    // Capitals and digits stand on the baseline and reach the font's height; descenders go below.
    for (char c : std::string("AHZ0489")) {
        OdShxGlyph g;
        uni->glyph(unsigned(c), g);
        const TInk ink = Ink(g);
        EXPECT_NEAR(ink.minY, 0, 1.0) << c;
        EXPECT_NEAR(ink.maxY, uni->above(), 1.5) << c;
    }
    OdShxGlyph p;
    uni->glyph('p', p);
    EXPECT_LT(Ink(p).minY, -0.2 * uni->above());
    EXPECT_TRUE(uni->hasShape(' '));
    for (unsigned symbol : {0xB0u, 0xB1u, 0xB2u, 0xB3u, 0x2300u}) {
        OdShxGlyph g;
        ASSERT_TRUE(uni->glyph(symbol, g)) << std::hex << symbol;
        EXPECT_GE(Ink(g).points, 4u) << std::hex << symbol;
    }
    // The degree sign and the superscripts sit high, the plus-minus across the line.
    OdShxGlyph degree, two;
    uni->glyph(0xB0, degree);
    uni->glyph(0xB2, two);
    EXPECT_GT(Ink(degree).minY, 0.5 * uni->above());
    EXPECT_GT(Ink(two).minY, 0.4 * uni->above());
}

TEST(DefaultShxFontsTest, TheBigFontDrawsEveryGb2312Character) {
    OdShxFontPtr big = OdShxFont::loadFile(kFolder + "/DovOvIvoBig.shx");
    ASSERT_TRUE(big) << "our reader refuses the generated big font";
    EXPECT_EQ(big->kind(), OdShxFont::kBigfont);
    EXPECT_TRUE(big->isLeadByte(0xB0));
    EXPECT_TRUE(big->isLeadByte(0xA1));
    EXPECT_FALSE(big->isLeadByte(0x41));
    // 6763 characters and the symbols of rows 1 to 9.
    EXPECT_GT(big->numShapes(), 7300u);
    for (wchar_t ch : std::wstring(L"审核意见门宽不足经理室啊齄：，。（）")) {
        const unsigned code = GbCode(ch);
        ASSERT_NE(code, 0u);
        OdShxGlyph g;
        ASSERT_TRUE(big->glyph(code, g)) << "no shape for U+" << std::hex << unsigned(ch);
        const TInk ink = Ink(g);
        EXPECT_GE(ink.points, 4u);
        EXPECT_GE(ink.minY, -1.0) << "a character stands on the baseline";
        EXPECT_LE(ink.maxY, big->above() + 1.0) << "and within the text height";
        EXPECT_NEAR(g.advance, big->above(), 0.1 * big->above()) << "full-width";
    }
    OdShxGlyph g;
    EXPECT_FALSE(big->glyph(0x4141, g)) << "two Latin letters are no code of the big font";
}

TEST(DefaultShxFontsTest, AMixedTextLaysOutFromThePairAlone) {
    const OdTextFonts fonts = OdFontLibrary::instance().resolveFiles(
        np::WideFromUtf8(kFolder + "/DovOvIvoUni.shx"), np::WideFromUtf8(kFolder + "/DovOvIvoBig.shx"), L"",
        nullptr);
    ASSERT_TRUE(fonts.shx);
    ASSERT_TRUE(fonts.bigFont);
    EXPECT_FALSE(fonts.substituted);
    const OdTextLayout layout = odLayoutText(fonts, L"审核意见：门宽不足 Door 900 ±5%%d");
    EXPECT_EQ(layout.missing, 0);
    EXPECT_TRUE(layout.runs.empty()) << "no character was left to an installed face";
    EXPECT_GT(layout.strokes.size(), 40u);
    EXPECT_GT(layout.width, 20.0);
}

TEST(DefaultShxFontsTest, TheGeneratorWritesTheSameBytesEachTime) {
    const fs::path folder = fs::temp_directory_path() / ("np-default-fonts-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(folder);
    const std::string command = std::string("'") + NP_DEFAULT_FONT_TOOL + "' '" + NP_HERSHEY_FONT + "' '" +
                                NP_CJK_FONT + "' 'Noto Sans CJK SC' '" + folder.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (const char* name : {"DovOvIvoUni.shx", "DovOvIvoBig.shx"}) {
        const std::vector<char> again = Bytes(folder / name);
        EXPECT_FALSE(again.empty()) << name;
        EXPECT_TRUE(again == Bytes(fs::path(kFolder) / name)) << name << " differs from the build's";
    }
    fs::remove_all(folder);
    // A missing source fails the build loudly rather than writing an empty font.
    const std::string broken = std::string("'") + NP_DEFAULT_FONT_TOOL + "' /nonexistent.jhf '" + NP_CJK_FONT +
                               "' 'Noto Sans CJK SC' '" + folder.string() + "' 2>/dev/null";
    EXPECT_NE(std::system(broken.c_str()), 0);
}

}  // namespace

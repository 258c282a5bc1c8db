// MText contents as RTF for the text dialogs' editor: codes as control words, characters as 7-bit
// escapes, fonts and colours in their tables.
#include <gtest/gtest.h>

#include "kit/db/CmColor.h"
#include "kit/db/DbMTextRtf.h"

namespace {

// The part after the tables: what the editor shows.
std::string Body(const std::string& rtf) {
    const std::string mark = "\\viewkind4\\uc1\\pard ";
    const size_t at = rtf.find(mark);
    return at == std::string::npos ? rtf : rtf.substr(at + mark.size());
}

std::string Tables(const std::string& rtf) {
    return rtf.substr(0, rtf.find("\\viewkind4"));
}

}  // namespace

TEST(DbMTextRtfTest, CodesAndCharactersBecomeRtf) {
    struct TCase {
        const char* what;
        std::wstring contents;
        std::string body;
    };
    const std::vector<TCase> cases = {
        {"paragraphs, raw line breaks and dimension breaks", L"ab\\Pcd\r\nef\\Xg", "ab\\par cd\\par ef\\par g}"},
        {"reinforcing bar and superscripts as bytes", L"\\U+0082\\U+00B2\\U+00b3", "\\'82\\'b2\\'b3}"},
        {"codes above 255 as unsigned units", L"\\U+2082\\U+E100\u03A9", "\\u8322?\\u57600?\\u937?}"},
        {"Latin-1 as bytes, 0x80-0x9F control codes as units", L"\u00B0\u00E9\U00000086",
         "\\'b0\\'e9\\u134?}"},
        {"beyond the basic plane as two units", L"\U0001F600", "\\u55357?\\u56832?}"},
        {"Chinese text", L"技术", "\\u25216?\\u26415?}"},
        {"escaped characters; a backslash as a byte", L"a\\\\b\\{c\\}", "a\\'5cb\\{c\\}}"},
        {"a typed symbol escape is not one", L"\\\\'82", "\\'5c'82}"},
        {"codes without a form in the editor", L"\\H2.5;\\W0.8;\\A1;\\Q15;\\T2;\\pi1;\\O\\o\\Nx", "x}"},
        {"stacks read as fractions", L"\\S1^2;+\\S3#4;+\\S5/6;", "1/2+3/4+5/6}"},
        {"underline and strike-through", L"\\La\\lb\\Kc\\kd", "\\ul a\\ulnone b\\strike c\\strike0 d}"},
        {"non-breaking space", L"a\\~b", "a\\~b}"},
        {"groups kept, a missing closing brace added", L"{a{b}c", "{a{b}c}}"},
        {"a stray closing brace dropped", L"a}b", "ab}"},
        {"a malformed code point stays as text", L"\\U+12G4x", "\\'5cU+12G4x}"},
        {"a GBK double-byte code", L"\\M+5CBCE", "\\u23435?}"},
        {"contents ending inside a code stop there", L"ab\\C1", "ab}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Body(odDbMTextToRtf(OdString(c.contents))), c.body) << c.what;
    }
}

TEST(DbMTextRtfTest, FontsAndColoursGoIntoTheirTables) {
    const std::string rtf = odDbMTextToRtf(OdString(L"{\\fSimSun|b1|i0|c134|p2;ab}{\\f宋体|i1;c}\\Ftxt.shx;d{\\fSimSun|b0;e}"));
    EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg1252", 0), 0u);
    EXPECT_NE(Tables(rtf).find("{\\f1\\fnil\\fcharset0 SimSun;}{\\f2\\fnil\\fcharset0 \\u23435?\\u20307?;}"
                               "{\\f3\\fnil\\fcharset0 txt.shx;}"),
              std::string::npos)
        << rtf;
    EXPECT_EQ(Body(rtf), "{\\f1\\b\\i0 ab}{\\f2\\i c}\\f3 d{\\f1\\b0 e}}");

    // ACI through the index palette, true colours as red + green * 256 + blue * 65536, one table entry
    // per colour; out-of-range values change nothing.
    const std::uint32_t red = OdCmEntityColor::lookUpRGB(1);
    const std::string colours = odDbMTextToRtf(OdString(L"\\C1;a\\c255;b\\c16711680;c\\C300;d\\c16777216;e\\C-1;f"));
    EXPECT_EQ(red, 0xFF0000u);
    EXPECT_NE(Tables(colours).find("{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"), std::string::npos)
        << colours;
    EXPECT_EQ(Body(colours), "\\cf1 a\\cf1 b\\cf2 cdef}");

    // The text's own colour for text without a code and for by block and by layer.
    const std::string based = odDbMTextToRtf(OdString(L"a\\C3;b\\C256;c\\C0;d"), 0x112233);
    EXPECT_NE(Tables(based).find("\\red17\\green34\\blue51;\\red0\\green255\\blue0;"), std::string::npos) << based;
    EXPECT_EQ(Body(based), "\\cf1 a\\cf2 b\\cf1 c\\cf1 d}");
    EXPECT_EQ(Body(odDbMTextToRtf(OdString(L"\\C3;b\\C256;c"))), "\\cf1 b\\cf0 c}");
}

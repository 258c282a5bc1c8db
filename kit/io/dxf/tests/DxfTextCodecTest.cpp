/*
 * Holds the DXF text codec to tables of expected bytes and text in both directions, and checks two
 * helpers beside it: the plain-text test and the mapping of code page names to numbers. Each codec
 * row builds its own codec from a UTF-8 flag and a page name, so no row depends on another. The
 * encoding rows are also decoded again, which ties the two directions together.
 */
#include <gtest/gtest.h>

#include <string>

#include "kit/db/DbCodePages.h"
#include "kit/io/dxf/DxfTextCodec.h"

namespace dxf {
namespace {

// With utf8 set the page does not decide the result: the row "utf-8 file" names ANSI_936 and still
// keeps its UTF-8 bytes.
struct TDecodeCase {
    const char* name;
    bool utf8;
    const char* page;
    std::string raw;
    std::string text;
};

TEST(DxfTextCodec, DecodesCodePagesEscapesAndCarets) {
    // A \U+ escape takes exactly four hex digits, so "A\U+4E2DB" gives 中 and leaves the B, though
    // B is a hex digit too. In \M+5D6D0 the bytes D6 D0 are read as GBK even in an ANSI_1252 file.
    // A byte the page cannot decode becomes U+FFFD, EF BF BD in UTF-8.
    const TDecodeCase cases[] = {
        {"GBK bytes", false, "ANSI_936", "\xD6\xD0\xCE\xC4", "中文"},
        {"Latin-1 bytes", false, "ANSI_1252", "caf\xE9", "café"},
        {"Big5 bytes", false, "ANSI_950", "\xA4\xA4", "中"},
        {"unicode escape", false, "ANSI_1252", "A\\U+4E2DB", "A中B"},
        {"lower-case escape", true, "", "\\u+00e9", "é"},
        {"surrogate pair", true, "", "\\U+D83D\\U+DE00", "😀"},
        {"multibyte escape", false, "ANSI_1252", "\\M+5D6D0", "中"},
        {"short escape stays", true, "", "\\U+4E", "\\U+4E"},
        {"escaped backslash", true, "", "\\\\U+0041", "\\\\U+0041"},
        {"caret line feed", true, "", "a^Jb", "a\nb"},
        {"caret caret", true, "", "x^ y", "x^y"},
        {"caret before digit stays", true, "", "1^2", "1^2"},
        {"caret NUL stays text", true, "", "AB^@CD", "AB^@CD"},
        {"utf-8 file", true, "ANSI_936", "中文", "中文"},
        {"unknown byte", false, "ANSI_936", "a\xFF", "a\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        CDxfTextCodec codec(c.utf8, c.page);
        EXPECT_EQ(codec.Decode(c.raw), c.text) << c.name;
    }
}

TEST(DxfTextCodec, EncodesForTheTargetAndDecodesBack) {
    struct TCase {
        bool utf8;
        const char* page;
        std::string text;
        std::string raw;
    };
    // A character the page lacks is written as UTF-16 escapes: U+1F600 less 0x10000 is 0xF600,
    // giving D83D and DE00. A literal caret gains a blank, otherwise "a^Jb" would come back with a
    // line feed.
    const TCase cases[] = {
        {false, "ANSI_936", "中文", "\xD6\xD0\xCE\xC4"},
        {false, "ANSI_1252", "中é", "\\U+4E2D\xE9"},
        {false, "ANSI_1252", "😀", "\\U+D83D\\U+DE00"},
        {true, "ANSI_1252", "中文", "中文"},
        {true, "", "a^Jb", "a^ Jb"},
        // Every caret, whatever follows it: readers of modeler text take the next character with it.
        {false, "ANSI_936", "a\nb^c", "a\nb^ c"},
        {true, "", "^^ end^", "^ ^  end^ "},
        {true, "", "^>", "^ >"},
    };
    for (const auto& c : cases) {
        CDxfTextCodec codec(c.utf8, c.page);
        EXPECT_EQ(codec.Encode(c.text), c.raw) << c.text;
        std::string back = codec.Decode(codec.Encode(c.text));
        // The row with a line feed checks Encode alone.
        if (c.text.find('\n') == std::string::npos) {
            EXPECT_EQ(back, c.text);
        }
    }
}

// Plain text (no byte to decode, no escape, no caret) is told apart sixteen and eight bytes at a time:
// a special byte at any place of strings of every length around those widths is found, and the bytes
// next to the special ones in the code table are not taken for them.
TEST(DxfTextCodec, PlainTextIsToldByEveryByteOfTheString) {
    // ']' (0x5D) lies between '\' (0x5C) and '^' (0x5E), and 0x7F just below the first high byte,
    // so a range test one too wide fails here.
    const char kSpecial[] = {'\\', '^', '\x80', '\xE9', '\xFF'};
    const char kNear[] = {'[', ']', '_', '~', '\x7F', ' ', 'A'};
    for (std::size_t length = 0; length <= 40; ++length) {
        std::string plain(length, 'a');
        EXPECT_TRUE(DxfIsPlainText(plain)) << length;
        for (std::size_t at = 0; at < length; ++at) {
            for (char c : kSpecial) {
                std::string text = plain;
                text[at] = c;
                EXPECT_FALSE(DxfIsPlainText(text))
                    << "byte " << int(static_cast<unsigned char>(c)) << " at " << at << " of " << length;
            }
            for (char c : kNear) {
                std::string text = plain;
                text[at] = c;
                EXPECT_TRUE(DxfIsPlainText(text)) << "byte " << int(c) << " at " << at << " of " << length;
            }
        }
    }
}

TEST(DxfTextCodec, MapsCodePageNames) {
    // Letter case does not matter, and an unknown name, an empty one or an unknown number such as
    // 99999 falls back to 1252.
    const std::pair<const char*, unsigned> cases[] = {
        {"ANSI_936", 936u},  {"ansi_1252", 1252u}, {"DOS850", 850u},   {"ANSI_65001", 65001u},
        {"GB2312", 936u},    {"nonsense", 1252u},  {"", 1252u},        {"BIG5", 950u},
        {"JOHAB", 1361u},    {"ISO8859-2", 28592u}, {"MACINTOSH", 10000u}, {"ANSI_99999", 1252u},
    };
    for (const auto& [name, codePage] : cases) {
        EXPECT_EQ(kit::codePageOfDxfName(name), codePage) << name;
    }
}

}  // namespace
}  // namespace dxf

/*
 * Checks UTF-8 decoding, stepping, encoding and lead-byte lengths against tables of exact bytes.
 * Ill-formed input never stops a conversion: the bad part becomes U+FFFD, the rest is still
 * converted, and a false result reports the damage. Well-formed text must survive the trip to wide
 * characters and back unchanged. The tables also fix how many replacements each kind of damage
 * yields, which callers see as text length.
 */
#include "platform/core/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace np {
namespace {

std::wstring Wide(std::initializer_list<char32_t> units) {
    std::wstring out;
    for (char32_t u : units)
        out.push_back(static_cast<wchar_t>(u));
    return out;
}

TEST(Utf8, DecodingReplacesEachMaximalIllFormedPartOnce) {
    struct Case {
        const char* what;
        std::string bytes;
        std::wstring wide;
        bool wellFormed;
    };
    // A part runs as long as its bytes could still begin a valid character. E5 9B could, so the
    // pair gives one U+FFFD; A0 may not follow ED, so ED A0 80 gives three.
    const std::vector<Case> cases = {
        {"empty", "", L"", true},
        {"ascii", "Layer_1", L"Layer_1", true},
        {"two to four bytes", "\xC3\xA9\xE5\x9B\xBE\xF0\x9F\x98\x80", L"\u00E9\u56FE\U0001F600", true},
        {"largest scalar", "\xF4\x8F\xBF\xBF", Wide({0x10FFFF}), true},
        {"replacement character itself", "\xEF\xBF\xBD", L"\uFFFD", true},
        {"stray continuation", "a\x80z", L"a\uFFFDz", false},
        {"byte that never leads", "a\xFFz", L"a\uFFFDz", false},
        {"overlong slash", "\xC0\xAF", L"\uFFFD\uFFFD", false},
        {"overlong three bytes", "\xE0\x80\xAF", L"\uFFFD\uFFFD\uFFFD", false},
        {"encoded surrogate", "\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD", false},
        {"cut at the end is one part", "a\xE5\x9B", L"a\uFFFD", false},
        {"cut before ASCII keeps the ASCII",
         "\xE5\x9B"
         "A",
         L"\uFFFDA", false},
        {"cut four-byte sequence", "\xF0\x9F\x98 ", L"\uFFFD ", false},
        {"ASCII run after a non-ASCII start",
         "\xE5\x9B\xBE-AcDbBlockTableRecord-AcDbEntity-AcDbLine-0123456789",
         L"\u56FE-AcDbBlockTableRecord-AcDbEntity-AcDbLine-0123456789", true},
    };
    for (const Case& c : cases) {
        // Starting from "x" shows that the call appends and keeps what was there.
        std::wstring out = L"x";
        EXPECT_EQ(AppendWideFromUtf8(out, c.bytes), c.wellFormed) << c.what;
        EXPECT_EQ(out, L"x" + c.wide) << c.what;
        EXPECT_EQ(WideFromUtf8(c.bytes), c.wide) << c.what;
        // Damaged input cannot make the return trip: a stray 80 has become U+FFFD, which encodes
        // as EF BF BD.
        if (c.wellFormed) {
            EXPECT_EQ(Utf8FromWide(c.wide), c.bytes) << c.what;  // and back, byte for byte
        }
    }
}

TEST(Utf8, NextStepsOverOneCharacterOrOneIllFormedPart) {
    const std::string text =
        "\xE5\x9B\xBE\xE5\x9B"
        "A";
    // The call moves pos itself, here from 0 to 3, 5 and 6, so a loop needs no step of its own.
    std::size_t pos = 0;
    bool ok = false;
    EXPECT_EQ(NextUtf8(text, pos, &ok), U'\u56FE');
    EXPECT_TRUE(ok);
    EXPECT_EQ(pos, 3u);
    EXPECT_EQ(NextUtf8(text, pos, &ok), kReplacementCharacter);
    EXPECT_FALSE(ok);
    EXPECT_EQ(pos, 5u);  // the A that broke the sequence is read next, not swallowed
    EXPECT_EQ(NextUtf8(text, pos, &ok), U'A');
    EXPECT_TRUE(ok);
    EXPECT_EQ(pos, text.size());
}

TEST(Utf8, EncodingWritesOnlyWellFormedUtf8UnlessAskedToKeepLoneSurrogates) {
    struct Case {
        const char* what;
        std::wstring wide;
        std::string replaced;
        std::string kept;
        bool wellFormed;
    };
    // A pair is joined even in wide text: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600. Keeping applies to lone surrogates only; values past U+10FFFF are replaced in both
    // modes, and the result is false whenever something was replaced.
    const std::vector<Case> cases = {
        {"empty", L"", "", "", true},
        {"ascii", L"abc", "abc", "abc", true},
        {"two to four bytes", L"\u00E9\u56FE\U0001F600", "\xC3\xA9\xE5\x9B\xBE\xF0\x9F\x98\x80",
         "\xC3\xA9\xE5\x9B\xBE\xF0\x9F\x98\x80", true},
        {"surrogate pair joined", Wide({0xD83D, 0xDE00}), "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", true},
        {"lone high surrogate", Wide({'a', 0xD83D, 'b'}),
         "a\xEF\xBF\xBD"
         "b",
         "a\xED\xA0\xBD"
         "b",
         false},
        {"low before high is no pair", Wide({0xDE00, 0xD83D}), "\xEF\xBF\xBD\xEF\xBF\xBD",
         "\xED\xB8\x80\xED\xA0\xBD", false},
        {"past U+10FFFF", Wide({0x110000}), "\xEF\xBF\xBD", "\xEF\xBF\xBD", false},
        {"negative wide character", std::wstring(1, static_cast<wchar_t>(-1)), "\xEF\xBF\xBD", "\xEF\xBF\xBD",
         false},
    };
    for (const Case& c : cases) {
        std::string out = "x";
        EXPECT_EQ(AppendUtf8(out, c.wide), c.wellFormed) << c.what;
        EXPECT_EQ(out, "x" + c.replaced) << c.what;
        EXPECT_EQ(Utf8FromWide(c.wide), c.replaced) << c.what;
        EXPECT_EQ(Utf8FromWide(c.wide, LoneSurrogates::Keep), c.kept) << c.what;
    }
    std::string one;
    EXPECT_TRUE(AppendUtf8(one, U'\u56FE'));
    // False does not mean that nothing was written: the replacement character is appended, so the
    // string ends with six bytes.
    EXPECT_FALSE(AppendUtf8(one, char32_t{0xDC00}));
    EXPECT_EQ(one, "\xE5\x9B\xBE\xEF\xBF\xBD");
}

TEST(Utf8, SequenceLengthFollowsTheLeadByte) {
    // Bytes that cannot lead a character count as 1, so a caller still moves forward. C1 could
    // begin only overlong forms and F5 only values past U+10FFFF; C2 is the first two-byte lead.
    const std::pair<unsigned char, std::size_t> cases[] = {
        {0x41, 1}, {0x80, 1}, {0xC1, 1}, {0xC2, 2}, {0xDF, 2}, {0xE0, 3},
        {0xEF, 3}, {0xF0, 4}, {0xF4, 4}, {0xF5, 1}, {0xFF, 1},
    };
    for (auto [lead, length] : cases)
        EXPECT_EQ(Utf8SequenceLength(lead), length) << int(lead);
}

}  // namespace
}  // namespace np

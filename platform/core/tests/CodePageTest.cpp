/*
 * Checks conversion between wide text and code page bytes on two levels: the Windows-style
 * MultiByteToWideChar and WideCharToMultiByte, with their lengths, flags and last errors, and the
 * np helpers that work on whole strings. Wide text is expected to hold one wchar_t per code point,
 * so a character beyond U+FFFF counts as one unit and surrogates appear only in UTF-16 bytes.
 * Malformed input is tested apart from the round trips, since it cannot be restored.
 */
#include "platform/core/CodePage.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/WinError.h"

namespace {

// The name becomes part of the test name, so it must be unique and hold only letters, digits or
// underscores. bytes and wide are string objects because an embedded zero would cut off a plain
// literal.
struct RoundTrip {
    const char* name;
    UINT codePage;
    std::string bytes;
    std::wstring wide;
};

// Parameter names in test output instead of raw bytes.
void PrintTo(const RoundTrip& c, std::ostream* os) {
    *os << c.name;
}

class CodePageRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// Both directions are compared with the same row, so a row must be reversible; lossy input does
// not belong here.
TEST_P(CodePageRoundTrip, BytesToWideAndBack) {
    const RoundTrip& c = GetParam();
    EXPECT_EQ(np::WideFromMultiByte(c.codePage, c.bytes), c.wide);
    EXPECT_EQ(np::MultiByteFromWide(c.codePage, c.wide), c.bytes);
}

// The EmbeddedZero row passes explicit lengths of 3; without them both strings would stop after
// "a" and the zero would go untested.
INSTANTIATE_TEST_SUITE_P(
    Texts, CodePageRoundTrip,
    ::testing::Values(RoundTrip{"GbkChinese", 936, "\xD6\xD0\xCE\xC4\xB2\xE2\xCA\xD4", L"中文测试"},
                      RoundTrip{"AnsiIsGbk", CP_ACP, "\xCB\xCE\xCC\xE5 SimSun", L"宋体 SimSun"},
                      RoundTrip{"GbkEuroSign", 936, "\x80", L"\u20AC"},
                      RoundTrip{"Utf8Chinese", CP_UTF8, "\xE4\xB8\xAD\xE6\x96\x87", L"中文"},
                      RoundTrip{"Utf8Astral", CP_UTF8, "\xF0\x9F\x98\x80", L"\U0001F600"},
                      RoundTrip{"EmbeddedZero", CP_UTF8, std::string("a\0b", 3), std::wstring(L"a\0b", 3)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CodePage, GbkToWideToUtf8AndBack) {
    const std::string gbk = "\xB9\xFA\xBC\xCA\xBB\xAF CAD \xCD\xBC\xD6\xBD";  // 国际化 CAD 图纸
    std::wstring wide = np::WideFromAnsi(gbk);
    EXPECT_EQ(wide, L"国际化 CAD 图纸");
    std::string utf8 = np::Utf8FromWide(wide);
    EXPECT_EQ(utf8, "\xE5\x9B\xBD\xE9\x99\x85\xE5\x8C\x96 CAD \xE5\x9B\xBE\xE7\xBA\xB8");
    EXPECT_EQ(np::AnsiFromWide(np::WideFromUtf8(utf8)), gbk);
}

TEST(CodePage, MinusOneLengthCountsTerminator) {
    const char* text = "\xE4\xB8\xAD!";
    // A length of -1 includes the terminator in the count: '中', '!' and the zero make 3 units. A
    // null buffer of size 0 only asks for the size needed.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0), 3);
    // The filler shows that the terminator is really written, since the string comparison below
    // would otherwise run on into the x characters.
    wchar_t buf[8] = {L'x', L'x', L'x', L'x'};
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, buf, 8), 3);
    EXPECT_EQ(std::wstring(buf), L"中!");
    // In UTF-8 that is 3 bytes for '中', 1 for '!' and 1 for the terminator.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"中!", -1, nullptr, 0, nullptr, nullptr), 5);
}

TEST(CodePage, ShortBufferFailsWithInsufficientBuffer) {
    wchar_t wbuf[2];
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, wbuf, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    char buf[3];
    // Two GBK characters need 4 bytes, one more than the buffer holds.
    EXPECT_EQ(WideCharToMultiByte(936, 0, L"中文", 2, buf, 3, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(CodePage, BadArgumentsFailWithInvalidParameter) {
    wchar_t wbuf[4];
    // The last error is cleared before each call in this test, so a value left by an earlier
    // failure cannot satisfy the check.
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, nullptr, 3, wbuf, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 0, wbuf, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    BOOL used = FALSE;
    SetLastError(0);
    // UTF-8 can encode every valid character, so asking whether a default character was used is
    // refused, even when only the size is wanted.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"a", 1, nullptr, 0, nullptr, &used), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(12345, 0, "abc", 3, wbuf, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(CodePage, InvalidUtf8BecomesReplacementOrFailsOnRequest) {
    struct Case {
        std::string bytes;
        std::wstring wide;
    };
    // A byte that cannot start or continue a character costs one U+FFFD each, so the encoded
    // surrogate gives three. A valid but unfinished start such as E4 B8 gives just one, and the
    // 'A' after it is kept.
    const Case cases[] = {
        {"a\xFF"
         "b",
         L"a\uFFFDb"},
        {"\xC0\xAF", L"\uFFFD\uFFFD"},            // overlong slash
        {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
        {"\xE4\xB8", L"\uFFFD"},                  // cut off at the end
        {"\xE4\xB8"
         "A",
         L"\uFFFDA"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(np::WideFromUtf8(c.bytes), c.wide) << c.bytes;
        wchar_t buf[8];
        SetLastError(0);
        // With the strict flag the same bytes must make the whole call fail instead of yielding
        // replacements.
        EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.bytes.data(),
                                      static_cast<int>(c.bytes.size()), buf, 8),
                  0);
        EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    }
}

TEST(CodePage, UnmappableCharactersUseDefaultCharAndReportIt) {
    BOOL used = FALSE;
    char buf[16] = {};
    int n = WideCharToMultiByte(936, 0, L"a\u00E9\u4E2D", 3, buf, sizeof(buf), nullptr, &used);
    ASSERT_GT(n, 0);
    // GBK has its own two-byte code for é, so nothing is replaced and used stays FALSE; the result
    // is 1 + 2 + 2 = 5 bytes.
    EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)), "a\xA8\xA6\xD6\xD0");
    EXPECT_FALSE(used);
    // The length is 3 because the emoji is a single wchar_t, and it is replaced by a single '#'.
    n = WideCharToMultiByte(936, 0, L"a\U0001F600b", 3, buf, sizeof(buf), "#", &used);
    EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)), "a#b");
    EXPECT_TRUE(used);
    // Set to TRUE first, so the check proves that the call writes FALSE and does not merely leave
    // the flag alone.
    used = TRUE;
    WideCharToMultiByte(936, 0, L"ab", 2, buf, sizeof(buf), nullptr, &used);
    EXPECT_FALSE(used);
}

TEST(CodePage, LoneSurrogateBecomesReplacementInUtf8) {
    // Built by a cast because C++ does not allow a surrogate as a universal character name in a
    // literal.
    std::wstring lone(1, static_cast<wchar_t>(0xD83D));
    EXPECT_EQ(np::Utf8FromWide(lone), "\xEF\xBF\xBD");
    char buf[8];
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone.c_str(), 1, buf, 8, nullptr, nullptr),
              0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
}

TEST(CodePage, Utf16LeBytesRoundTrip) {
    std::wstring text = L"A中\U0001F600";
    std::vector<BYTE> bytes = np::Utf16LeBytesFromWide(text);
    // U+1F600 becomes a surrogate pair: 0x1F600 - 0x10000 = 0xF600, whose upper ten bits give
    // 0xD83D and lower ten 0xDE00, each stored low byte first.
    const std::vector<BYTE> expected = {0x41, 0x00, 0x2D, 0x4E, 0x3D, 0xD8, 0x00, 0xDE};
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(np::WideFromUtf16LeBytes(bytes.data(), bytes.size()), text);
    // A zero unit ends the text when asked; an odd trailing byte is ignored.
    const BYTE withZero[] = {0x41, 0x00, 0x00, 0x00, 0x42, 0x00, 0x43};
    EXPECT_EQ(np::WideFromUtf16LeBytes(withZero, sizeof(withZero), true), L"A");
    EXPECT_EQ(np::WideFromUtf16LeBytes(withZero, sizeof(withZero), false), std::wstring(L"A\0B", 3));
    // An unpaired surrogate cannot survive into wide text.
    const BYTE lone[] = {0x3D, 0xD8, 0x41, 0x00};
    // Only the unpaired unit is replaced; the 0x0041 after it is still read as 'A'.
    EXPECT_EQ(np::WideFromUtf16LeBytes(lone, sizeof(lone)), L"\uFFFDA");
}

}  // namespace

// Every code page a drawing file can name decodes its own characters; a stray byte costs one
// replacement character; unknown code pages are refused instead of read as something else.
TEST(CodePage, DrawingCodePagesDecodeAndEncode) {
    struct Case {
        UINT codePage;
        const char* bytes;
        const wchar_t* text;
    };
    const Case cases[] = {
        {437, "\x82", L"\u00E9"},        {850, "\x82", L"\u00E9"},       {852, "\x8A", L"\u0150"},
        {866, "\x80", L"\u0410"},        {874, "\xA1", L"\u0E01"},       {932, "\x93\xFA", L"\u65E5"},
        {936, "\xD6\xD0", L"\u4E2D"},    {949, "\xB0\xA1", L"\uAC00"},   {950, "\xA4\xA4", L"\u4E2D"},
        {1361, "\x88\x61", L"\uAC00"},   {1250, "\x8A", L"\u0160"},      {1251, "\xC0", L"\u0410"},
        {1253, "\xC1", L"\u0391"},       {1258, "\xC3", L"\u0102"} /* waits for a combining mark */, {10000, "\x8E", L"\u00E9"},
        {20127, "A", L"A"},              {28592, "\xA9", L"\u0160"},     {28599, "\xFD", L"\u0131"},
        {65001, "\xE4\xB8\xAD", L"\u4E2D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        std::wstring wide;
        // ASSERT ends the test on a refused code page, since comparing the output afterwards would
        // say nothing.
        ASSERT_TRUE(np::DecodeCodePage(c.codePage, c.bytes, wide));
        EXPECT_EQ(wide, c.text);
        std::string bytes;
        ASSERT_TRUE(np::EncodeCodePage(c.codePage, c.text, bytes));
        EXPECT_EQ(bytes, c.bytes);
    }
    std::wstring wide;
    // The last argument is the character put in place of undecodable bytes. The literal is split
    // so that 'b' is not read as part of the hex escape.
    ASSERT_TRUE(np::DecodeCodePage(936, "a\x80\xFF" "b\xD6", wide, L'?'));
    EXPECT_EQ(wide, L"a\u20AC?b?");  // 80 is the euro sign; FF starts nothing; D6 is cut off
    EXPECT_FALSE(np::DecodeCodePage(12345, "a", wide));
    // Starts out filled to show that a failed encode clears the output and does not leave the old
    // text or the 'a' that could be encoded.
    std::string bytes = "left over";
    EXPECT_FALSE(np::EncodeCodePage(1252, L"a\u4E2D", bytes));
    EXPECT_TRUE(bytes.empty());
}

#include "app/StringHelpers.h"

#include <gtest/gtest.h>

namespace {

std::string Hex(const std::string& bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty())
            out += ' ';
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

TEST(WideToUtf8, EncodesPairsAndKeepsLoneSurrogates) {
    const wchar_t pair[] = {0xD83D, 0xDE00, 0};
    const wchar_t lone[] = {0xD83D, 0};
    const wchar_t astral[] = {static_cast<wchar_t>(0x1F600), 0};
    EXPECT_EQ(Hex(WideToUtf8(pair)), "F0 9F 98 80");
    EXPECT_EQ(Hex(WideToUtf8(astral)), "F0 9F 98 80");
    EXPECT_EQ(Hex(WideToUtf8(lone)), "ED A0 BD");
    EXPECT_EQ(Hex(WideToUtf8(L"\u00e9")), "C3 A9");
    EXPECT_EQ(WideToUtf8(static_cast<const wchar_t*>(nullptr)), "");
    // The system encoder replaces what the own encoder keeps.
    EXPECT_NE(AnsiToUtf8(WideToAnsi(lone)), WideToUtf8(lone));
}

TEST(CodePageConversions, ChineseTextRoundTripsThroughGbkAndUtf8) {
    const std::wstring text = L"客厅 plan-1 图纸";
    EXPECT_EQ(Utf8ToWide(WideToUtf8(text)), text);
    EXPECT_EQ(AnsiToWide(WideToAnsi(text)), text);
    EXPECT_EQ(WideToAnsi(L"客").size(), 2u);  // GBK: two bytes per Han character
    EXPECT_EQ(AnsiToWide(Utf8ToAnsi(AnsiToUtf8(WideToAnsi(text)))), text);
    EXPECT_EQ(Utf8ToWide(AnsiToUtf8(WideToAnsi(text))), text);
    EXPECT_EQ(Utf8ToWide(static_cast<const char*>(nullptr)), L"");
    EXPECT_EQ(Utf8ToWide(std::string("a\xFF"
                                     "b")),
              L"a\uFFFDb");
}

TEST(Base64, PlatformFormBreaksLinesEvery64Characters) {
    std::string bytes48(48, 'x');
    const std::wstring one = Base64Encode(bytes48.data(), bytes48.size());
    ASSERT_EQ(one.size(), 66u);
    EXPECT_EQ(one.substr(64), L"\r\n");
    std::string bytes49(49, 'x');
    const std::wstring two = Base64Encode(bytes49.data(), bytes49.size());
    EXPECT_EQ(two.size(), 66u + 4u + 2u);
    const auto back = Base64Decode(two);
    EXPECT_EQ(std::string(back.begin(), back.end()), bytes49);
    EXPECT_TRUE(Base64Encode(nullptr, 0).empty());
    EXPECT_TRUE(Base64Decode(L"@@@@").empty());
}

TEST(Base64, CommandLineCodecFollowsPaddingAndStopsAtZero) {
    const struct {
        std::string plain;
        std::string encoded;
    } cases[] = {{"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"客厅", "5a6i5Y6F"}};
    for (const auto& c : cases) {
        EXPECT_EQ(Base64EncodeA(c.plain.data(), c.plain.size()), c.encoded);
        EXPECT_EQ(Base64DecodeA(c.encoded.data(), c.encoded.size()), c.plain);
    }
    EXPECT_EQ(Base64DecodeA("YWJ", 3), "");  // not a multiple of four
    EXPECT_EQ(Base64DecodeA("", 0), "");
    EXPECT_EQ(Base64DecodeA("AGJj", 4), "");         // first byte zero: nothing before it
    EXPECT_EQ(Base64DecodeA("YQBj", 4), "a");        // stops at the zero byte
    EXPECT_EQ(Base64DecodeA("Y!==", 4).size(), 1u);  // unknown characters still decode
}

TEST(SplitAndReplace, FollowTheirEdgeRules) {
    EXPECT_EQ(SplitString(L",,a,,b,", L","), (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_TRUE(SplitString(L"", L",").empty());
    std::vector<std::wstring> out;
    SplitByText(L"a;;b;", L";", out);
    EXPECT_EQ(out, (std::vector<std::wstring>{L"a", L"", L"b", L""}));
    SplitByText(L"", L";", out);
    EXPECT_EQ(out, (std::vector<std::wstring>{L""}));
    EXPECT_EQ(ReplaceNoCase(L"Abc aBC abcabc", L"ABC", L"abcx"), L"abcx abcx abcxabcx");
    EXPECT_EQ(ReplaceNoCase(L"", L"a", L"b"), L"");
    EXPECT_EQ(WrapMatchesNoCase(L"Wall wALL", L"wall", L"<%s>"), L"<Wall> <wALL>");
}

TEST(NumberFormats, FileSizesAndTrailingZeros) {
    const struct {
        std::uint64_t bytes;
        const wchar_t* text;
    } sizes[] = {{500, L"500.00"},        {1024, L"1.00KB"},          {1536, L"1.50KB"},
                 {1048575, L"1024.00KB"}, {3221225472ull, L"3.00GB"}, {5 * 1048576ull, L"5.00MB"}};
    for (const auto& c : sizes) {
        EXPECT_EQ(FormatFileSize(c.bytes), c.text) << c.bytes;
    }
    const struct {
        const wchar_t* in;
        const wchar_t* out;
    } trims[] = {{L"1.500", L"1.5"}, {L"2.000", L"2"},  {L"100", L"100"},  {L"0.0", L"0"},
                 {L".000", L"0"},    {L"100.", L"100"}, {L"-0.000", L"-0"}};
    for (const auto& c : trims) {
        EXPECT_EQ(TrimTrailingZeros(c.in), c.out) << c.in;
    }
}

}  // namespace

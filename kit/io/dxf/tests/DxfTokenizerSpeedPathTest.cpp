// The tokenizer reads the usual forms of group codes, numbers and hexadecimal bytes through shortcuts;
// these tests hold it to what the general conversions give, bit for bit, for the usual forms, the
// unusual ones and broken ones alike.

#include <gtest/gtest.h>

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "kit/io/dxf/DxfTextCodec.h"
#include "kit/io/dxf/DxfTokenizer.h"
#include "kit/io/dxf/tests/DxfTestFiles.h"

namespace dxf {
namespace {

struct TRead {
    bool ok = false;
    TDxfGroup group;
    TDxfError error;
};

// One group between others, so that it is neither the first of the data nor near its end (both are
// read the long way), with the line ends given.
TRead ReadValue(const std::string& codeLine, const std::string& value, const char* eol = "\r\n") {
    std::string data = std::string("  0") + eol + "SECTION" + eol + codeLine + eol + value + eol + "  0" +
                       eol + "ENDSEC" + eol + "  0" + eol + "EOF" + eol;
    CDxfTokenizer tokenizer(data);
    TRead read;
    TDxfGroup first;
    if (!tokenizer.Next(first)) {
        read.error = tokenizer.Error();
        return read;
    }
    read.ok = tokenizer.Next(read.group);
    read.error = tokenizer.Error();
    return read;
}

std::string_view Trimmed(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
    while (!s.empty() && space(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && space(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// What a number of a DXF file means: the whole text, surrounding blanks and one leading '+' aside,
// converted as the C locale does, and finite.
bool ReferenceDouble(std::string_view s, double& value) {
    s = Trimmed(s);
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
    }
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return !s.empty() && ec == std::errc() && end == s.data() + s.size() && std::isfinite(value);
}

// Integers likewise, also when written as an exact floating-point number ("1.0").
bool ReferenceInteger(std::string_view s, std::int64_t& value) {
    s = Trimmed(s);
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
    }
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (!s.empty() && ec == std::errc() && end == s.data() + s.size()) {
        return true;
    }
    double d = 0;
    auto [dend, dec] = std::from_chars(s.data(), s.data() + s.size(), d);
    if (dec == std::errc() && dend == s.data() + s.size() && std::isfinite(d) && d == std::trunc(d) &&
        std::fabs(d) < 9.2e18) {
        value = static_cast<std::int64_t>(d);
        return true;
    }
    return false;
}

bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void ExpectDoubleAsReference(const std::string& text, const char* eol = "\r\n") {
    double expected = 0;
    const bool ok = ReferenceDouble(text, expected);
    const TRead read = ReadValue(" 10", text, eol);
    ASSERT_EQ(read.ok, ok) << "'" << text << "': " << read.error.message;
    if (ok) {
        EXPECT_TRUE(SameBits(read.group.real, expected))
            << "'" << text << "' read as " << read.group.real << ", not " << expected;
    } else {
        EXPECT_EQ(read.error.status, EDxfStatus::kBadValue) << text;
        EXPECT_EQ(read.error.line, 4u) << text;
    }
}

TEST(DxfTokenizerSpeedPath, RealsAreWhatTheFullConversionGives) {
    const char* const cases[] = {
        "0.0", "-0", "-0.0", "0", "+1.5", ".5", "-.5", "+.5", "5.", "-5.", "1e5", "1E+20",
        "-1.000000000000000E+20", "2.000000000000000E+50", "1.5e-7", "123.456e-3", "5.e3",
        "-2332.373329533017", "3079.055627781774", "0.52056705", "0.1", "0.3", "1.7976931348623157e308",
        "4.9e-324", "2.2250738585072014e-308",
        // Just inside and just past what one exact multiplication or division covers.
        "9007199254740992", "9007199254740993", "900719925474099.3", "9007199254740993e-5", "1e22", "1e23",
        "1e-22", "1e-23", "123e20", "123e-25", "12345678.12345678", "00000000.00000001234567891",
        "0.000000001", "-00000000000000001", "1234567890123456.5", "12345678901234567.5", "99999999.9999999",
        "0.0000000000000000000000001", "00000000000000000000001.5", "1234567890123456789",
        "12345678901234567890", "0.12345678901234567890123", "9999999999999999999999999999", "1e0000",
        "1e00000", "1e-0001",
        // Fractions of sixteen to nineteen digits without a whole part: past the table of powers.
        ".1234567890123456", "-.12345678901234567", ".1234567890123456789", ".0000000000000001",
        // Blanks and signs the full conversion takes or refuses.
        " 2.5 ", "2.5 ", "   -7.25", "\t3", "3\t", "\v1", "+-5", "-+5", "--5", "++5", "+", "-", "+.", "",
        // Not numbers, or not finite.
        ".", "1e", "1e+", "1e-", "e5", "1.2.3", "1..2", "1,5", "0x10", "nan", "inf", "-inf", "NAN",
        "infinity", "1e999", "-1e999", "1e-999", "1.5x", "x1.5", "1 5", "1_000"};
    for (const char* text : cases) {
        ExpectDoubleAsReference(text);
        ExpectDoubleAsReference(text, "\n");
    }
}

TEST(DxfTokenizerSpeedPath, RandomRealsAreWhatTheFullConversionGives) {
    std::mt19937_64 rng(20240601);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    // Well-formed decimals of every length around the shortcut's limits...
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        switch (pick(3)) {
            case 0:
                text += '-';
                break;
            case 1:
                if (pick(4) == 0) {
                    text += '+';
                }
                break;
            default:
                break;
        }
        std::size_t intDigits = pick(22);
        std::size_t fracDigits = pick(4) == 0 ? 0 : pick(20);
        for (std::size_t k = 0; k < intDigits; ++k) {
            text += static_cast<char>('0' + pick(10));
        }
        if (fracDigits > 0 || pick(2) == 0) {
            text += '.';
        }
        for (std::size_t k = 0; k < fracDigits; ++k) {
            text += static_cast<char>('0' + pick(10));
        }
        if (pick(5) == 0) {
            text += pick(2) ? 'e' : 'E';
            if (pick(2)) {
                text += pick(2) ? '-' : '+';
            }
            text += std::to_string(pick(40));
        }
        ExpectDoubleAsReference(text);
    }
    // ...and strings of number characters in any order.
    const char alphabet[] = "0123456789.-+eE ";
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        std::size_t length = 1 + pick(24);
        for (std::size_t k = 0; k < length; ++k) {
            text += alphabet[pick(sizeof alphabet - 1)];
        }
        ExpectDoubleAsReference(text);
    }
}

TEST(DxfTokenizerSpeedPath, IntegersAreWhatTheFullConversionGives) {
    std::vector<std::string> cases = {"0",
                                      "     0",
                                      "-1",
                                      "    -1",
                                      "+7",
                                      "007",
                                      "-0",
                                      "65535",
                                      "1.0",
                                      "-2.0",
                                      "1.5",
                                      " 12 ",
                                      "12 ",
                                      "\t12",
                                      "",
                                      " ",
                                      "-",
                                      "+",
                                      "--1",
                                      "+-1",
                                      "1e3",
                                      "999999999999999999",
                                      "-999999999999999999",
                                      "9223372036854775807",
                                      "-9223372036854775808",
                                      "9223372036854775808",
                                      "99999999999999999999",
                                      "0x1F",
                                      "1,000",
                                      "12a"};
    std::mt19937_64 rng(77);
    for (int i = 0; i < 5000; ++i) {
        std::string text(rng() % 7, ' ');
        if (rng() % 3 == 0) {
            text += '-';
        }
        std::size_t digits = 1 + rng() % 21;
        for (std::size_t k = 0; k < digits; ++k) {
            text += static_cast<char>('0' + rng() % 10);
        }
        cases.push_back(text);
    }
    // Short values are converted from the bytes the code line's reading loaded: the value starts at
    // another place of them with each form of the code line and of the line ends.
    for (const char* codeLine : {"160", "   160"}) {  // 64 bits: no range of its own
        for (const char* eol : {"\r\n", "\n"}) {
            for (const auto& text : cases) {
                std::int64_t expected = 0;
                const bool ok = ReferenceInteger(text, expected);
                const TRead read = ReadValue(codeLine, text, eol);
                ASSERT_EQ(read.ok, ok) << "'" << text << "': " << read.error.message;
                if (ok) {
                    EXPECT_EQ(read.group.integer, expected) << "'" << text << "'";
                } else {
                    EXPECT_EQ(read.error.line, 4u) << text;
                }
            }
        }
    }
}

TEST(DxfTokenizerSpeedPath, NarrowIntegersKeepTheirBitsOrAreRefused) {
    struct TCase {
        const char* code;
        const char* text;
        bool ok;
        std::int64_t value;
    };
    const TCase cases[] = {
        {" 70", "     0", true, 0},
        {" 70", "65535", true, -1},
        {" 70", "65536", false, 0},
        {" 70", "-32768", true, -32768},
        {" 70", "-32769", false, 0},
        {" 70", "  32767", true, 32767},
        {" 90", "4294967295", true, -1},
        {" 90", "4294967296", false, 0},
        {" 90", "-2147483648", true, INT32_MIN},
        {"290", "     1", true, 1},
        {"290", "255", true, -1},
        {"290", "256", false, 0},
        {"290", "-128", true, -128},
        {"290", "-129", false, 0},
        {"1071", "-5", true, -5},
        {"1070", "32767", true, 32767},
        {"280", "    12", true, 12},
        {"420", "16777215", true, 16777215},
    };
    for (const auto& c : cases) {
        const TRead read = ReadValue(c.code, c.text);
        ASSERT_EQ(read.ok, c.ok) << c.code << " '" << c.text << "': " << read.error.message;
        if (c.ok) {
            EXPECT_EQ(read.group.integer, c.value) << c.code << " '" << c.text << "'";
        } else {
            EXPECT_EQ(read.error.status, EDxfStatus::kBadValue) << c.code << " " << c.text;
            EXPECT_EQ(read.error.line, 4u) << c.code << " " << c.text;
        }
    }
}

TEST(DxfTokenizerSpeedPath, CodeLinesOfEveryFormReadAsTheirNumber) {
    struct TCase {
        const char* line;
        bool ok;
        int code;
    };
    const TCase cases[] = {
        {"  1", true, 1},
        {"1", true, 1},
        {"   1", true, 1},
        {"          1", true, 1},
        {"001", true, 1},
        {"  8", true, 8},
        {"999", true, 999},
        {"1000", true, 1000},
        {"1071", true, 1071},
        {" 1071", true, 1071},
        {"0001", true, 1},
        {"00001", true, 1},
        {"1072", false, 0},
        {"9999", false, 0},
        {"10000", false, 0},
        {"12345678", false, 0},
        {" 1 ", true, 1},
        {"1 ", true, 1},
        {"\t1", true, 1},
        {"1\t", true, 1},
        {"1\r", true, 1},
        {"+1", false, 0},
        {"-1", false, 0},
        {"1 0", false, 0},
        {"1a", false, 0},
        {"a1", false, 0},
        {"", false, 0},
        {"   ", false, 0},
        {"\xB1", false, 0},
        {"1\xB1", false, 0},
        {"               1", true, 1},
    };
    for (const auto& c : cases) {
        const TRead read = ReadValue(c.line, "12");  // text, or a number for the numeric codes
        ASSERT_EQ(read.ok, c.ok) << "'" << c.line << "': " << read.error.message;
        if (c.ok) {
            EXPECT_EQ(read.group.code, c.code) << "'" << c.line << "'";
            EXPECT_TRUE(read.group.IsText() ? read.group.text == "12" : read.group.integer == 12) << c.line;
        } else {
            EXPECT_EQ(read.error.status, EDxfStatus::kBadGroupCode) << "'" << c.line << "'";
            EXPECT_EQ(read.error.line, 3u) << "'" << c.line << "'";
        }
    }
}

std::string Hex(const std::string& bytes, bool lower) {
    const char* digits = lower ? "0123456789abcdef" : "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

TEST(DxfTokenizerSpeedPath, HexadecimalBytesOfEveryLengthAndEveryBadDigit) {
    std::mt19937_64 rng(5);
    for (std::size_t length = 0; length <= 40; ++length) {
        std::string bytes;
        for (std::size_t k = 0; k < length; ++k) {
            bytes += static_cast<char>(rng() & 0xFF);
        }
        for (bool lower : {false, true}) {
            const TRead read = ReadValue("310", Hex(bytes, lower));
            ASSERT_TRUE(read.ok) << length << ": " << read.error.message;
            EXPECT_EQ(read.group.text, bytes) << length;
        }
        // One digit wrong at every place: the characters next to the digit ranges, a high byte, a blank.
        const std::string good = Hex(bytes, length % 2 == 0);
        for (std::size_t at = 0; at < good.size(); ++at) {
            for (char bad : {'/', ':', '@', 'G', '`', 'g', ' ', '\xC0'}) {
                std::string text = good;
                text[at] = bad;
                const TRead read = ReadValue("310", text);
                ASSERT_FALSE(read.ok) << length << " at " << at << " '" << bad << "'";
                EXPECT_EQ(read.error.status, EDxfStatus::kBadValue);
                EXPECT_EQ(read.error.line, 4u);
            }
        }
    }
}

// Groups read the long way between those read the short way keep the count of lines: an error after
// them names its own line, in files with either line end.
TEST(DxfTokenizerSpeedPath, LinesCountAcrossGroupsReadEitherWay) {
    for (const char* eol : {"\r\n", "\n"}) {
        std::vector<std::string> lines = {"  0", "SECTION", "  2", "ENTITIES"};
        const std::vector<std::pair<std::string, std::string>> groups = {
            {"\t10", "1.5"},   {" 20", " 2.5 "}, {" 30", "0.0"},  {" 40", "12345678901234567890"},
            {" 70", "     3"}, {" 90", "+4"},    {"  1", "text"}, {"310", "0A0B"},
            {"310 ", "0c0d"},  {" 62", "1.0"},   {"  5", "1F"},   {"1000", ""},
            {" 10", "1e999x"}};  // the last is wrong
        for (const auto& [code, value] : groups) {
            lines.push_back(code);
            lines.push_back(value);
        }
        lines.insert(lines.end(), {"  0", "ENDSEC", "  0", "EOF"});
        std::string data;
        for (const auto& l : lines) {
            data += l + eol;
        }
        CDxfTokenizer tokenizer(data);
        TDxfGroup g;
        std::size_t count = 0;
        while (tokenizer.Next(g)) {
            ++count;
            EXPECT_EQ(tokenizer.Line(), 2 * count - 1);
            EXPECT_EQ(tokenizer.LinesRead(), 2 * count);
        }
        EXPECT_EQ(count, 2 + groups.size() - 1);  // the section start and all but the wrong one
        EXPECT_EQ(tokenizer.Error().status, EDxfStatus::kBadValue);
        EXPECT_EQ(tokenizer.Error().line, 2 * groups.size() + 4);
    }
}

// The tokenizer tells a string plain from the bytes it loaded for the group where it can: never for a
// string with a byte to decode, an escape or a caret, wherever that byte is, and for the short plain
// strings of every form of line end and code line.
TEST(DxfTokenizerSpeedPath, StringsAreKnownPlainOnlyWhenPlain) {
    const char kSpecial[] = {'\\', '^', '\x80', '\xC4', '\xFF'};
    for (const char* codeLine : {"  1", "   1", "1000"}) {
        for (const char* eol : {"\r\n", "\n"}) {
            for (std::size_t length = 0; length <= 24; ++length) {
                std::vector<std::string> texts{std::string(length, 'a')};
                for (std::size_t at = 0; at < length; ++at) {
                    for (char c : kSpecial) {
                        texts.push_back(std::string(length, 'a'));
                        texts.back()[at] = c;
                    }
                }
                for (const auto& text : texts) {
                    const std::string data = std::string("  0") + eol + "SECTION" + eol + codeLine + eol +
                                             text + eol + "  0" + eol + "ENDSEC" + eol + "  0" + eol + "EOF" +
                                             eol;
                    CDxfTokenizer tokenizer(data);
                    TDxfGroupView g;
                    ASSERT_TRUE(tokenizer.Next(g));
                    ASSERT_TRUE(tokenizer.Next(g)) << tokenizer.Error().message;
                    ASSERT_EQ(g.text, text);
                    const bool plain = DxfIsPlainText(text);
                    EXPECT_TRUE(plain || !tokenizer.TextKnownPlain())
                        << "'" << text << "' after " << codeLine;
                    // The code line, line ends and value fit in the sixteen bytes loaded for the group.
                    if (plain && std::strlen(codeLine) + text.size() + 2 * std::strlen(eol) <= 16) {
                        EXPECT_TRUE(tokenizer.TextKnownPlain()) << "'" << text << "' after " << codeLine;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace dxf

namespace dxf {
namespace {

// What one reading of a group tells: the group, where it was and where the reading stands after it.
struct TReadGroup {
    TDxfGroup group;
    std::size_t line = 0;
    std::size_t start = 0;
    std::size_t after = 0;
};

// The groups Next reads from the data, one call each, and the error it stops with.
std::vector<TReadGroup> ReadOneByOne(const std::string& data, TDxfError& error) {
    CDxfTokenizer tokenizer(data);
    std::vector<TReadGroup> groups;
    for (;;) {
        const std::size_t start = tokenizer.Position();
        TDxfGroup g;
        if (!tokenizer.Next(g)) {
            break;
        }
        groups.push_back(TReadGroup{g, tokenizer.Line(), start, tokenizer.Position()});
    }
    error = tokenizer.Error();
    return groups;
}

// The same read in runs of at most `room` groups, Next reading each group a run stops before; the
// notes of each run are held to the groups they name.
std::vector<TReadGroup> ReadInRuns(const std::string& data, std::size_t room, TDxfError& error, std::size_t& inRuns) {
    CDxfTokenizer tokenizer(data);
    std::vector<TReadGroup> groups;
    std::vector<TDxfGroupView> run(room);
    std::vector<TDxfRunNote> notes(room);
    inRuns = 0;
    for (;;) {
        const std::size_t linesBefore = tokenizer.LinesRead();
        const std::size_t startBefore = tokenizer.Position();
        std::size_t noted = 0;
        const std::size_t n = tokenizer.NextRun(run.data(), room, notes.data(), noted);
        if (n > 0) {
            inRuns += n;
            std::size_t k = 0;
            std::size_t start = startBefore;
            for (std::size_t i = 0; i < n; ++i) {
                const TDxfGroupView& g = run[i];
                // Each group of a run takes its two lines.
                const std::size_t valueLine = data.find('\n', start) + 1;
                const std::size_t after = data.find('\n', valueLine) + 1;
                groups.push_back(TReadGroup{g.ToGroup(), linesBefore + 2 * i + 1, start, after});
                const std::uint8_t what = (g.code == 0 ? kDxfRunRecord : 0) |
                                          (g.type == EDxfValueType::kHandle ? kDxfRunHandle : 0) |
                                          (g.type == EDxfValueType::kString && !DxfIsPlainText(g.text) ? kDxfRunToDecode : 0);
                if (what != 0) {
                    EXPECT_LT(k, noted) << "group " << groups.size() << " has no note";
                    if (k < noted) {
                        EXPECT_EQ(notes[k].index, i);
                        EXPECT_EQ(notes[k].what, what) << "group " << groups.size();
                        EXPECT_EQ(notes[k].start, start);
                        EXPECT_EQ(notes[k].after, after);
                    }
                    ++k;
                }
                start = after;
            }
            EXPECT_EQ(k, noted);
            EXPECT_EQ(tokenizer.Position(), start);
            EXPECT_EQ(tokenizer.LinesRead(), linesBefore + 2 * n);
            EXPECT_EQ(tokenizer.Line(), linesBefore + 2 * n - 1);
            continue;
        }
        TDxfGroup g;
        if (!tokenizer.Next(g)) {
            break;
        }
        groups.push_back(TReadGroup{g, tokenizer.Line(), startBefore, tokenizer.Position()});
    }
    error = tokenizer.Error();
    return groups;
}

// Runs read every group as Next does: the same groups, values bit for bit, lines and bytes, and the
// same error where the data goes wrong, for every form of code line and value, the usual ones that
// runs read and the others they leave to Next, at every place in a run.
TEST(DxfTokenizerSpeedPath, RunsReadWhatNextReads) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        // code lines of every form
        {"  0", "LINE"}, {"0", "LINE"}, {"   0", "LINE"}, {"  8", "0"}, {"100", "AcDbEntity"},
        {"1000", "xdata"}, {"1071", "     7"}, {"010", "1.5"}, {"\t10", "1.5"}, {" 10 ", "1.5"},
        {" 7O", "x"}, {"+10", "1.5"}, {"1072", "x"}, {"-1", "x"}, {"", "x"}, {"  1\r", "text"},
        // integers
        {" 70", "     0"}, {" 70", "     3"}, {" 70", "    -5"}, {" 90", "        1"}, {" 90", "-123456789"},
        {" 70", "65535"}, {" 70", "65536"}, {" 70", "-32768"}, {" 70", "-32769"}, {" 90", "4294967295"},
        {" 90", "4294967296"}, {"160", "12345678901"}, {"160", "-1234567890123456789"}, {"290", "     1"},
        {"290", "   255"}, {"290", "   256"}, {"290", "  -128"}, {"290", "  -129"}, {" 70", "+4"},
        {" 70", "1.0"}, {" 70", " 7 "}, {" 70", "- 5"}, {" 70", "--5"}, {" 70", "-"}, {" 70", ""},
        {" 70", "\t6"}, {" 70", "12345678"}, {" 70", "00012"}, {" 90", "      123456789"},
        {" 90", "               1"}, {" 70", "1x"}, {" 70", "     /"}, {" 70", "     :"}, {" 70", "     9"},
        {" 90", "        :"}, {" 90", "       12"}, {"290", "     7"}, {" 70", "    \t1"},
        // reals
        {" 10", "0.0"}, {" 10", "-12.5"}, {" 10", "1.5E+10"}, {" 10", "2583.476541736508"},
        {" 10", "-0.0000000000001"}, {" 10", "12345678901234567890"}, {" 10", "1e999x"}, {" 10", " 2.5 "},
        {" 10", ".5"}, {" 10", "5."}, {" 10", "."}, {" 10", "-0.0"}, {" 10", "123456789012345.5"},
        {" 10", "1234567890123456.5"}, {" 10", "0.1234567890123456"}, {" 10", "0.12345678901234567"},
        {" 10", "99999999999999999.0"}, {" 10", "1..5"}, {" 10", "1.5.5"}, {" 40", "3.14159265358979323846"},
        {" 10", "-1234567.123456789012"}, {" 10", "7"}, {" 10", ""}, {" 10", "1e5"}, {" 10", "2.5"},
        {" 10", "9.9"}, {" 10", "x.5"}, {" 10", "1.x"}, {" 10", "1,5"}, {" 10", "/.5"}, {" 10", "1.:"},
        {" 10", "12"}, {" 10", "-.5"},
        // strings and handles
        {"  1", ""}, {"  1", "text"}, {"  1", "a\\Pb"}, {"  1", "^J"}, {"  1", "\xC4\xE3"},
        {"  1", std::string("with\0nul", 8)}, {"  1", std::string(40, 'a')}, {"  1", std::string(40, 'a') + "^"},
        {"  1", std::string(15, 'b') + "\\"}, {"  1", std::string(70, 'c') + "\xFF"}, {"  5", "1F"},
        {"  5", " 1F "}, {"  5", "^x"}, {"330", "ABCDEF0123"}, {"  0", "L\xC4NE"},
        // what runs leave to Next
        {"999", "a comment"}, {"310", "0A0B"}, {"310", "0a0"}, {"310", "0G"}, {"1004", "00FF"},
    };
    const std::vector<std::pair<std::string, std::string>> filler = {
        {"  0", "LINE"}, {"  5", "2A"}, {"  8", "0"}, {" 10", "1.25"}, {" 70", "     1"}, {"  1", "abc"}};
    for (const char* eol : {"\r\n", "\n"}) {
        for (const auto& [codeLine, value] : cases) {
            // The group at every place of the first runs, between usual ones, and again near the end.
            for (std::size_t before = 0; before < 5; ++before) {
                std::string data = std::string("  0") + eol + "SECTION" + eol + "  2" + eol + "ENTITIES" + eol;
                for (std::size_t i = 0; i < before; ++i) {
                    data += filler[i % filler.size()].first + eol + filler[i % filler.size()].second + eol;
                }
                data += codeLine + eol + value + eol;
                for (std::size_t i = 0; i < filler.size(); ++i) {
                    data += filler[i].first + eol + filler[i].second + eol;
                }
                data += codeLine + eol + value + eol;
                data += std::string("  0") + eol + "ENDSEC" + eol + "  0" + eol + "EOF" + eol;
                TDxfError expectedError;
                const std::vector<TReadGroup> expected = ReadOneByOne(data, expectedError);
                for (std::size_t room : {1u, 2u, 3u, 256u}) {
                    const std::string what = "'" + codeLine + "' '" + value + "' after " +
                                             std::to_string(before) + ", runs of " + std::to_string(room) +
                                             (eol[0] == '\r' ? ", CR LF" : ", LF");
                    TDxfError error;
                    std::size_t inRuns = 0;
                    const std::vector<TReadGroup> groups = ReadInRuns(data, room, error, inRuns);
                    ASSERT_EQ(groups.size(), expected.size()) << what;
                    for (std::size_t i = 0; i < groups.size(); ++i) {
                        const TDxfGroup& a = groups[i].group;
                        const TDxfGroup& b = expected[i].group;
                        ASSERT_TRUE(a.code == b.code && a.type == b.type && a.text == b.text &&
                                    SameBits(a.real, b.real) && a.integer == b.integer)
                            << what << ", group " << i;
                        ASSERT_EQ(groups[i].line, expected[i].line) << what << ", group " << i;
                        ASSERT_EQ(groups[i].start, expected[i].start) << what << ", group " << i;
                        ASSERT_EQ(groups[i].after, expected[i].after) << what << ", group " << i;
                    }
                    EXPECT_EQ(error.status, expectedError.status) << what;
                    EXPECT_EQ(error.line, expectedError.line) << what;
                    EXPECT_EQ(error.message, expectedError.message) << what;
                    // The usual groups before the case's are all read in runs.
                    EXPECT_GE(inRuns, before) << what;
                }
            }
        }
    }
}

// Reals read both ways, one by one and in runs, each as the full conversion reads it, bit for bit,
// or refused by both.
void ExpectRealsAsReference(const std::vector<std::string>& texts, const std::string& what) {
    for (const char* eol : {"\r\n", "\n"}) {
        std::string data = std::string("  0") + eol + "SECTION" + eol + "  2" + eol + "ENTITIES" + eol;
        for (const auto& text : texts) {
            data += std::string(" 10") + eol + text + eol;
        }
        data += std::string("  0") + eol + "ENDSEC" + eol + "  0" + eol + "EOF" + eol;
        for (bool runs : {false, true}) {
            TDxfError error;
            std::size_t inRuns = 0;
            const std::vector<TReadGroup> groups = runs ? ReadInRuns(data, 256, error, inRuns) : ReadOneByOne(data, error);
            std::size_t i = 0;
            for (const auto& text : texts) {
                double expected = 0;
                const bool ok = ReferenceDouble(text, expected);
                if (!ok) {
                    EXPECT_EQ(groups.size(), 2 + i) << what << ": '" << text << "' is no number";
                    EXPECT_EQ(error.status, EDxfStatus::kBadValue) << what << ": '" << text << "'";
                    break;
                }
                ASSERT_LT(2 + i, groups.size()) << what << ": '" << text << "': " << error.message;
                const double real = groups[2 + i].group.real;
                ASSERT_TRUE(SameBits(real, expected)) << what << (runs ? " in runs" : " one by one") << ": '"
                                                      << text << "' read as " << real << ", not " << expected;
                ++i;
            }
        }
    }
}

// Reals with more digits than one exact division takes, rounded as the full conversion rounds them:
// halfway cases and those a digit past the nineteenth moves across halfway or leaves short of it.
TEST(DxfTokenizerSpeedPath, LongRealsRoundAsTheFullConversionDoes) {
    const std::vector<std::string> cases = {
        // as CAD programs write them
        "490.6216519543077084", "1043.4693295819411105", "-299.2890450820102046", "12697.2150359288698382",
        "-2680430.0681091980077326", "860276.0217899825656787", "1229.3599999999999", "-6.3499999046325684",
        "5771.997569792080867", "-793.691234107408377", "10026.250352696470145", "-6.350006103515625",
        // 2^53 + 1 and 2^52 + 1/2: halfway, to the even neighbour; just past halfway, up
        "9007199254740993", "9007199254740993.0", "9007199254740993.0000", "9007199254740992.9999",
        "9007199254740993.0001", "9007199254740995", "4503599627370496.5", "4503599627370497.5",
        "4503599627370496.50000000001", "-4503599627370496.5", "4503599627370496.4999999",
        // 1 + 2^-53 is halfway between 1 and the next double
        "1.00000000000000011102230246251565404236316680908203125",
        "1.00000000000000011102230246251565404236316680908203124",
        "1.00000000000000011102230246251565404236316680908203126", "1.0000000000000001110",
        "1.0000000000000001111", "1.00000000000000011102", "1.00000000000000011103",
        "1.000000000000000111022302462515654042363166809082031250000000",
        // nineteen digits and twenty, nines and zeros past the nineteenth
        "9999999999999999999", "99999999999999999999", "0.99999999999999999999", "1.0000000000000000000000",
        "12345678901234567890000", "1234567890123456789.0", "0.1234567890123456789", "0.12345678901234567891",
        ".00000000000000000000012345678901234567891", "18446744073709551615", "18446744073709551616",
        "-0.00000000000000000000", "0.30000000000000000001", "0.29999999999999998889776975",
        // with exponents, and past the powers one multiplication takes
        "1.2345678901234567890e-5", "123456789012345678901e-30", "1.0000000000000000E+20", "-1.0000000000000000E+20",
        "1234567890123456789e8", "1234567890123456789e9", "1234567890123456789e-27", "1234567890123456789e-28",
        "12345678901234567e26", "12345678901234567e27", "12345678901234567e28",
        "2.2250738585072011e-308", "1.7976931348623157e308", "1.7976931348623159e308"};
    ExpectRealsAsReference(cases, "hard cases");
}

// The halfway points between random neighbouring doubles, written to 17-21 digits: the texts nearest
// to where rounding turns, which a conversion must refuse when it cannot tell the side.
TEST(DxfTokenizerSpeedPath, RealsNearHalfwayRoundAsTheFullConversionDoes) {
    std::mt19937_64 rng(7741);
    std::uniform_real_distribution<double> magnitude(-9.0, 9.0);
    std::vector<std::string> texts;
    for (int i = 0; i < 20000; ++i) {
        const double a = std::pow(10.0, magnitude(rng)) * (rng() % 2 ? 1 : -1);
        const long double half = (static_cast<long double>(a) + std::nextafter(a, 2 * a)) / 2;
        char text[64];
        std::snprintf(text, sizeof text, "%.*Lf", static_cast<int>(rng() % 5) + 16 - static_cast<int>(std::log10(std::fabs(a)) + 1), half);
        texts.push_back(text);
        std::snprintf(text, sizeof text, "%.*Lg", static_cast<int>(17 + rng() % 5), half);
        texts.push_back(text);
    }
    ExpectRealsAsReference(texts, "halfway");
}

// Every real of the shared drawings, read as the full conversion reads it.
TEST(DxfTokenizerSpeedPath, EveryRealOfTheSharedDrawingsIsWhatTheFullConversionGives) {
    const auto files = test::RealDxfFiles();
    NP_REQUIRE_DXF_FILES(files);
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> reals;
        // Code line and value line by turns: the files hold no comments or values of several lines.
        std::size_t pos = 0;
        while (pos < data.size()) {
            const std::size_t codeEnd = data.find('\n', pos);
            const std::size_t valueEnd = codeEnd == std::string::npos ? codeEnd : data.find('\n', codeEnd + 1);
            if (valueEnd == std::string::npos) {
                break;
            }
            std::int64_t code = -1;
            EDxfValueType type;
            const std::string_view codeText = Trimmed(std::string_view(data).substr(pos, codeEnd - pos));
            std::from_chars(codeText.data(), codeText.data() + codeText.size(), code);
            if (DxfValueTypeOf(static_cast<int>(code), type) && type == EDxfValueType::kDouble) {
                std::string value = data.substr(codeEnd + 1, valueEnd - codeEnd - 1);
                if (!value.empty() && value.back() == '\r') {
                    value.pop_back();
                }
                reals.push_back(std::move(value));
            }
            pos = valueEnd + 1;
        }
        EXPECT_GT(reals.size(), 100u) << path;
        ExpectRealsAsReference(reals, path.filename().string());
    }
}

}  // namespace
}  // namespace dxf

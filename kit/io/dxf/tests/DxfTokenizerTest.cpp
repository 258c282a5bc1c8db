/*
 * Exercises ASCII and binary DXF reading through CDxfTokenizer, writing through CDxfGroupWriter,
 * and the handle text functions. The tokenizer tests build their bytes by hand or with the writer,
 * run them through ReadAll, and compare the groups and the error that come back. SampleGroups is
 * both the input and the expected result of the round trip, and it supplies the data that the
 * truncation test cuts short. ASCII errors are placed by line, binary ones by byte offset.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/io/dxf/DxfFilers.h"
#include "kit/io/dxf/DxfGroupWriter.h"
#include "kit/io/dxf/DxfTokenizer.h"

namespace dxf {
namespace {

// Next returns false at the end of the data and at a failure alike, so the two differ only in the
// error copied out after the loop. Groups read before a failure are still returned.
std::vector<TDxfGroup> ReadAll(std::string_view data, TDxfError* error = nullptr) {
    CDxfTokenizer tokenizer(data);
    std::vector<TDxfGroup> groups;
    TDxfGroup g;
    while (tokenizer.Next(g)) {
        groups.push_back(g);
    }
    if (error) {
        *error = tokenizer.Error();
    }
    return groups;
}

// Values sit near the limits of their types: 32767 is the largest signed 16-bit number, 2000000000
// still fits 32 bits, and 1 << 40 needs 64. One third needs sixteen digits, and the trailing space
// in the text shows whether a reader trims strings.
std::vector<TDxfGroup> SampleGroups() {
    TDxfGroup binary = TDxfGroup::String(310, "");
    // Group 310 holds decoded bytes in text, not hex digits. The explicit length 4 is needed
    // because the first byte is NUL, which would end a plain C string at length 0.
    binary.text = std::string("\x00\x01\xfe\xff", 4);
    return {
        TDxfGroup::String(0, "SECTION"),
        TDxfGroup::String(2, "ENTITIES"),
        TDxfGroup::String(5, "1F"),
        TDxfGroup::String(1, "text with spaces "),
        TDxfGroup::Double(10, -1.25e-7),
        TDxfGroup::Double(40, 1.0 / 3.0),
        TDxfGroup::Integer(70, -1),
        TDxfGroup::Integer(90, 2000000000),
        TDxfGroup::Integer(160, 1ll << 40),
        TDxfGroup::Integer(280, 7),
        TDxfGroup::Integer(290, 1),
        TDxfGroup::Integer(1071, -5),
        binary,
        TDxfGroup::String(1000, "xdata"),
        TDxfGroup::Integer(1070, 32767),
        TDxfGroup::String(0, "EOF"),
    };
}

TEST(DxfTokenizer, ReadsAsciiValuesOfEveryType) {
    // Codes come with and without leading blanks, and the last line ends in a bare LF. Blanks
    // around the real are dropped while those around the string are kept. The integer 90 is
    // spelled "1.0" and must still read as 1.
    std::string data =
        "  0\r\nSECTION\r\n  2\r\nHEADER\r\n 70\r\n65535\r\n 40\r\n 2.5 \r\n160\r\n-9000000000\r\n"
        "290\r\n1\r\n 90\r\n1.0\r\n310\r\n00FFa0\r\n  1\r\n  padded  \r\n  0\r\nEOF\n";
    TDxfError error;
    auto groups = ReadAll(data, &error);
    ASSERT_FALSE(error) << error.message;
    // An assertion that stops the test, since the checks below index up to groups[9].
    ASSERT_EQ(groups.size(), 10u);
    EXPECT_EQ(groups[2].integer, -1);  // 16-bit flags keep their bits
    EXPECT_EQ(groups[3].real, 2.5);
    EXPECT_EQ(groups[4].integer, -9000000000ll);
    EXPECT_EQ(groups[5].type, EDxfValueType::kBool);
    EXPECT_EQ(groups[6].integer, 1);
    EXPECT_EQ(groups[7].text, std::string("\x00\xff\xa0", 3));
    EXPECT_EQ(groups[8].text, "  padded  ");
    EXPECT_TRUE(groups[9].Is(0, "EOF"));
}

// Lines count from 1 and each group takes two, so a bad code is reported on an odd line and a bad
// value on an even one.
struct TAsciiErrorCase {
    const char* name;
    const char* data;
    EDxfStatus status;
    std::size_t line;
};

TEST(DxfTokenizer, ReportsAsciiErrorsWithTheirLine) {
    // The 16-bit case uses 99999 because 65535 is accepted and read as -1. A code cut off from its
    // value is reported at the code's own line, here 3.
    const TAsciiErrorCase cases[] = {
        {"letters as code", "0\nSECTION\n2\nHEADER\nabc\nx\n", EDxfStatus::kBadGroupCode, 5},
        {"code past the last", "0\nSECTION\n2000\nx\n", EDxfStatus::kBadGroupCode, 3},
        {"negative code", "0\nSECTION\n-1\nx\n", EDxfStatus::kBadGroupCode, 3},
        {"huge code", "0\nSECTION\n99999999999999999999\nx\n", EDxfStatus::kBadGroupCode, 3},
        {"word as real", "0\nSECTION\n10\n1.5x\n", EDxfStatus::kBadValue, 4},
        {"real overflow", "0\nSECTION\n40\n1e999\n", EDxfStatus::kBadValue, 4},
        {"16-bit overflow", "0\nSECTION\n70\n99999\n", EDxfStatus::kBadValue, 4},
        {"32-bit overflow", "0\nSECTION\n90\n99999999999\n", EDxfStatus::kBadValue, 4},
        {"empty integer", "0\nSECTION\n70\n\n", EDxfStatus::kBadValue, 4},
        {"odd hex digits", "0\nSECTION\n310\nABC\n", EDxfStatus::kBadValue, 4},
        {"non-hex digit", "0\nSECTION\n310\nAZ\n", EDxfStatus::kBadValue, 4},
        {"non-hex digit first", "0\nSECTION\n310\n00G0\n", EDxfStatus::kBadValue, 4},
        {"code out of any range", "0\nSECTION\n1234567\nX\n", EDxfStatus::kBadGroupCode, 3},
        {"negative code", "0\nSECTION\n-5\nX\n", EDxfStatus::kBadGroupCode, 3},
        {"code without value", "0\nSECTION\n2", EDxfStatus::kTruncated, 3},
    };
    for (const auto& c : cases) {
        TDxfError error;
        ReadAll(c.data, &error);
        EXPECT_EQ(error.status, c.status) << c.name;
        EXPECT_EQ(error.line, c.line) << c.name;
        EXPECT_NE(error.message.find("line " + std::to_string(c.line)), std::string::npos)
            << c.name << ": " << error.message;
    }
}

TEST(DxfTokenizer, WriterOutputReadsBackInEveryForm) {
    struct TForm {
        bool binary;
        bool shortCodes;
    };
    // Short codes are tried with binary output only; the pair of ASCII and short codes is left
    // out.
    for (TForm form : {TForm{false, false}, TForm{true, false}, TForm{true, true}}) {
        std::string out;
        CDxfGroupWriter writer(out, form.binary, form.shortCodes);
        auto groups = SampleGroups();
        for (const auto& g : groups) {
            writer.Write(g);
        }
        TDxfError error;
        // The probe reads no group: the form must be known from the bytes as soon as the tokenizer
        // is constructed.
        CDxfTokenizer probe(out);
        EXPECT_EQ(probe.IsBinary(), form.binary);
        EXPECT_EQ(probe.HasShortCodes(), form.shortCodes);
        // out is read while the writer is still alive and with no closing call, so each Write must
        // leave its group complete in out.
        auto back = ReadAll(out, &error);
        ASSERT_FALSE(error) << error.message;
        ASSERT_EQ(back.size(), groups.size());
        for (std::size_t i = 0; i < groups.size(); ++i) {
            EXPECT_EQ(back[i], groups[i]) << "group " << i << " binary=" << form.binary;
        }
    }
}

TEST(DxfTokenizer, NulBytesAreRefusedOrKeptTheSameInBothForms) {
    using namespace std::string_literals;
    // A NUL inside an ASCII value is refused where it stands: a binary save could not carry it.
    const std::pair<std::string, std::size_t> refused[] = {
        {"0\nSECTION\n2\nENTITIES\n0\nLI\0NE\n"s, 6},
        {"0\nSECTION\n1\nAB\0CD\n"s, 4},
        {"0\nSECTION\n5\n1\0F\n"s, 4},
        // With more of the file after them, where groups are read sixteen bytes at a time: the NUL
        // within those bytes, at their last byte, past them, before a CR, and in the next value only.
        {"0\nSECTION\n1\nAB\0CD\n999\nsome comment\n0\nEOF\n"s, 4},
        {"0\nSECTION\n1\nABCDEFGHIJKLM\0\n0\nENDSEC\n0\nEOF\n"s, 4},
        {"0\nSECTION\n1\nABCDEFGHIJKLMNOPQRSTUV\0XYZ\n0\nENDSEC\n0\nEOF\n"s, 4},
        {"0\r\nSECTION\r\n  1\r\nABCDEFGHIJKLMNOPQRST\0\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n"s, 4},
        {"0\nSECTION\n1\nABC\n1\nX\0Y\n0\nENDSEC\n0\nEOF\n"s, 6},
    };
    // data is a std::string built from an s literal, so its length reaches past the embedded NUL.
    // A const char*, as in the table of ASCII errors, would end at the NUL and the case would test
    // nothing.
    for (const auto& [data, line] : refused) {
        TDxfError error;
        ReadAll(data, &error);
        EXPECT_EQ(error.status, EDxfStatus::kBadValue) << line;
        EXPECT_EQ(error.line, line);
        EXPECT_NE(error.message.find("NUL"), std::string::npos) << error.message;
    }
    // A NUL handed to the writer comes back in both forms as the same visible text.
    for (bool binary : {false, true}) {
        std::string out;
        CDxfGroupWriter writer(out, binary);
        writer.String(0, "SECTION");
        // The length 5 carries the NUL into the writer. It comes out as two characters, ^ and @,
        // so the text read back has six.
        writer.String(1, std::string("AB\0CD", 5));
        TDxfError error;
        auto back = ReadAll(out, &error);
        ASSERT_FALSE(error) << error.message;
        ASSERT_EQ(back.size(), 2u);
        EXPECT_EQ(back[1].text, "AB^@CD") << binary;
    }
}

TEST(DxfTokenizer, EveryTruncationOfBinaryDataStopsCleanly) {
    std::string out;
    CDxfGroupWriter writer(out, true);
    for (const auto& g : SampleGroups()) {
        writer.Write(g);
    }
    std::size_t failures = 0;
    // Starting at the sentinel's full length keeps the binary marker whole in each prefix, so the
    // cuts fall in the groups after it.
    for (std::size_t len = kDxfBinarySentinel.size(); len < out.size(); ++len) {
        TDxfError error;
        auto groups = ReadAll(std::string_view(out).substr(0, len), &error);
        // A cut exactly between two groups may read without an error, so an error is not demanded
        // for each length. When there is one, it must be a truncation and not a bad code or value.
        if (error) {
            ++failures;
            EXPECT_EQ(error.status, EDxfStatus::kTruncated) << "length " << len << ": " << error.message;
            EXPECT_NE(error.message.find("byte offset"), std::string::npos);
        }
        // Each prefix lacks at least the last byte, so the final EOF group can't be complete and
        // the count stays below the full sample.
        EXPECT_LT(groups.size(), SampleGroups().size());
    }
    // Without this count the test would pass even if no cut reported an error.
    EXPECT_GT(failures, 0u);
}

TEST(DxfTokenizer, BinaryEightBitCodesInOneByteAreRecognised) {
    // Some writers give codes 280-289 a single byte; the following code must still line up.
    std::string data(kDxfBinarySentinel);
    data.append("\x00\x00SECTION\x00", 10);
    // Codes are two bytes, low byte first: 18 01 is 0x0118, or 280. Taking two bytes for the value
    // would give 05 46, or 17925, and the next code would then start in the middle of the group
    // for 70.
    data.append("\x18\x01\x05", 3);      // 280, one byte: 5
    data.append("\x46\x00\x02\x00", 4);  // 70: 2
    // The literal is split because a hex escape takes as many hex digits as follow: in one piece,
    // \x00 would swallow the E of EOF.
    data.append(
        "\x00\x00"
        "EOF\x00",
        6);  // 0 EOF
    TDxfError error;
    auto groups = ReadAll(data, &error);
    ASSERT_FALSE(error) << error.message;
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[1].integer, 5);
    EXPECT_EQ(groups[2].code, 70);
    EXPECT_EQ(groups[2].integer, 2);
}

TEST(DxfTokenizer, BinaryBadCodeNamesTheOffset) {
    std::string data(kDxfBinarySentinel);
    data.append("\x00\x00SECTION\x00", 10);
    data.append("\xff\x7f", 2);  // code 32767
    TDxfError error;
    ReadAll(data, &error);
    EXPECT_EQ(error.status, EDxfStatus::kBadGroupCode);
    // The offset is that of the code's first byte: 22 bytes of sentinel plus the 10 of the SECTION
    // group (2 for the code, 7 letters, 1 NUL).
    EXPECT_EQ(error.offset, 32u);
    EXPECT_NE(error.message.find("byte offset 32"), std::string::npos) << error.message;
}

TEST(DxfGroupWriter, FormatsRealsShortestUpToSixteenDigits) {
    // Negative zero loses its sign, and whole numbers gain ".0" unless they are written with an
    // exponent.
    const std::pair<double, const char*> cases[] = {
        {0.0, "0.0"},    {-0.0, "0.0"},          {1.0, "1.0"},
        {-2.5, "-2.5"},  {0.1, "0.1"},           {1.0 / 3.0, "0.3333333333333333"},
        {1e20, "1e+20"}, {123456.0, "123456.0"}, {3.141592653589793, "3.141592653589793"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(CDxfGroupWriter::FormatDouble(value, 16), text) << value;
    }
}

// Values whose shortest exact form has 17 digits are written whole and read back bit for bit.
TEST(DxfGroupWriter, RealsReadBackBitForBit) {
    // 0.1 + 0.2 is 0.30000000000000004; cut to sixteen digits it would read back as 0.3, a
    // different double.
    for (double value : {0.1 + 0.2, 1.0 / 3.0 * 7.0, 2.0 / 3.0 * 1e-7, 297.00000000000006}) {
        std::string out;
        CDxfGroupWriter writer(out, false);
        writer.Double(40, value);
        // Takes what lies between the first LF, which ends the code line, and the last CR, which
        // ends the value.
        const std::string text = out.substr(out.find('\n') + 1, out.rfind('\r') - out.find('\n') - 1);
        EXPECT_EQ(std::stod(text), value) << text;
    }
}

TEST(DxfGroupWriter, ControlCharactersTakeTheCaretForm) {
    std::string out;
    CDxfGroupWriter writer(out, false);
    // The letter after the caret is the control character plus 64: LF is 10 and gives J (74), tab
    // is 9 and gives I (73).
    writer.String(1, "a\nb\tc");
    EXPECT_EQ(out, "  1\r\na^Jb^Ic\r\n");
}

TEST(DxfHandles, ParseHexadecimalTextOrRefuseIt) {
    struct TCase {
        const char* text;
        bool ok;
        std::uint64_t value;
    };
    // Sixteen F digits fill 64 bits, so one more digit must be refused and not wrapped. Blanks are
    // accepted around the number but not inside it, and a sign is refused even when it is a plus.
    const TCase cases[] = {
        {"1F", true, 31},
        {"  a0 ", true, 160},
        {"0", true, 0},
        {"FFFFFFFFFFFFFFFF", true, ~0ull},
        {"10000000000000000", false, 0},
        {"", false, 0},
        {"G1", false, 0},
        {"-1", false, 0},
        {"+1", false, 0},
        {"1 2", false, 0},
    };
    for (const auto& c : cases) {
        std::uint64_t v = 0;
        EXPECT_EQ(DxfParseHandle(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
            // The value goes back to text and is parsed again into the same v, which the next
            // check compares once more.
            EXPECT_EQ(DxfParseHandle(DxfHandleText(v), v), true);
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

}  // namespace
}  // namespace dxf

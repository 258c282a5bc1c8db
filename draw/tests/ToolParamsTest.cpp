// The parameter records: MText contents from plain text and colour runs, copies, note lines, fills.
#include <gtest/gtest.h>

#include "draw/ToolParams.h"

namespace {

// The position counts characters of the plain text before codes are put in, with \r and \n
// counting one each: in a\r\nb the run at 3 starts at b.
struct TRun {
    int position;
    OdCmColor color;
};

struct TContentsCase {
    const char* what;
    std::wstring text;
    std::vector<TRun> runs;
    double widthFactor;
    std::wstring expected;
};

// Builds a record from one row and returns its MText contents. Each run gets an object of its own
// because the record holds its runs by shared pointer.
std::wstring Contents(const TContentsCase& c) {
    CDEMulLineTextData record;
    record.m_text = c.text;
    record.m_widthFactor = c.widthFactor;
    for (const TRun& run : c.runs) {
        record.m_colorRuns.push_back(std::make_shared<CDEMulLineTextData::TSubColorInfo>(
            CDEMulLineTextData::TSubColorInfo{run.position, run.color}));
    }
    return record.BuildMTextContents();
}

}  // namespace

TEST(ToolParamsTest, MTextContentsFromTextRunsAndWidth) {
    const OdCmColor red = OdCmColor::fromACI(1);
    const OdCmColor blue = OdCmColor::fromACI(5);
    const OdCmColor byLayer(OdCmEntityColor::kByLayer);
    // True colour is written as one number with red in the low byte, so pure red is 255. An
    // unescaped backslash before Program would be read as the paragraph code \P. A symbol code
    // needs four hex digits, so \U+12 is escaped as text.
    const std::vector<TContentsCase> cases = {
        {"ACI run inside", L"abcd", {{2, red}}, 1.0, L"ab\\C1;cd"},
        {"true colour", L"ab", {{0, OdCmColor::fromRGB(255, 0, 0)}}, 1.0, L"\\c255;ab"},
        {"later run at one position wins", L"abcd", {{1, red}, {1, blue}}, 1.0, L"a\\C5;bcd"},
        {"by layer and by block add nothing",
         L"abc",
         {{0, byLayer}, {1, OdCmColor(OdCmEntityColor::kByBlock)}},
         1.0,
         L"abc"},
        {"a run at the text's length is dropped", L"ab", {{2, red}}, 1.0, L"ab"},
        {"width code first, four decimals", L"ab", {}, 0.8, L"\\W0.8000;ab"},
        {"width within tolerance of 1", L"ab", {}, 1.0 + 1e-11, L"ab"},
        {"empty text stays empty", L"", {{0, red}}, 0.8, L""},
        {"typed codes are escaped", L"C:\\Program Files {x}", {}, 1.0, L"C:\\\\Program Files \\{x\\}"},
        {"symbol codes stay codes, a cut one is text", L"\\U+0082x\\U+00b2\\U+12", {}, 1.0,
         L"\\U+0082x\\U+00b2\\\\U+12"},
        {"line breaks become paragraph breaks", L"a\r\nb", {{3, red}}, 1.0, L"a\\P\\C1;b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Contents(c), c.expected) << c.what;
    }
}

TEST(ToolParamsTest, AssignCopiesRunsWithoutSharingThem) {
    CDEMulLineTextData source;
    source.m_text = L"abc";
    source.m_fontName = L"宋体";
    source.m_alignment = 2;
    source.m_widthFactor = 0.7;
    // Runs at 0, 1 and 2 take the colours 1, 2 and 3.
    for (int i = 0; i < 3; ++i) {
        source.m_colorRuns.push_back(std::make_shared<CDEMulLineTextData::TSubColorInfo>(
            CDEMulLineTextData::TSubColorInfo{i, OdCmColor::fromACI(std::int16_t(i + 1))}));
    }
    CDEMulLineTextData target;
    // The target starts with a run of its own, so a size of 3 after Assign proves that old runs
    // are replaced and not added to.
    target.m_colorRuns.push_back(std::make_shared<CDEMulLineTextData::TSubColorInfo>());
    target.Assign(source);
    ASSERT_EQ(target.m_colorRuns.size(), 3u);
    // Equal contents cover text, width factor and runs at once; font and alignment get checks of
    // their own.
    EXPECT_EQ(target.BuildMTextContents(), source.BuildMTextContents());
    EXPECT_EQ(target.m_fontName, L"宋体");
    EXPECT_EQ(target.m_alignment, 2);
    target.m_colorRuns[0]->color = OdCmColor::fromACI(9);
    EXPECT_EQ(source.m_colorRuns[0]->color.colorIndex(), 1);
    EXPECT_NE(target.m_colorRuns[0].get(), source.m_colorRuns[0].get());
}

// Only the pair \r\n separates lines. A pair at the end leaves an empty last line, empty text
// still gives one line, and a lone \n stays inside its line.
TEST(ToolParamsTest, NoteLinesSplitAtEveryCrLf) {
    struct TCase {
        std::wstring text;
        std::vector<std::wstring> lines;
    };
    const std::vector<TCase> cases = {
        {L"第一行\r\n第二行", {L"第一行", L"第二行"}},
        {L"a\r\n", {L"a", L""}},
        {L"", {L""}},
        {L"a\nb", {L"a\nb"}},
    };
    for (const auto& c : cases) {
        CDELTLeaderDimensionData record;
        record.m_text = c.text;
        std::vector<std::wstring> lines;
        record.SplitTextLines(lines);
        EXPECT_EQ(lines, c.lines);
    }
    EXPECT_EQ(CDELTLeaderDimensionData().m_text, L"第一行\r\n第二行");
}

TEST(ToolParamsTest, FillColourIsCopiedAndClearedByAnEmptyPointer) {
    CDELineBaseParam record;
    auto colour = std::make_shared<OdCmColor>(OdCmColor::fromACI(3));
    record.SetFillColor(colour);
    ASSERT_TRUE(record.GetFillColor(0));
    EXPECT_NE(record.GetFillColor(0).get(), colour.get());
    // Changing the caller's colour afterwards must not reach the record, which holds its own copy.
    colour->setColorIndex(4);
    EXPECT_EQ(record.GetFillColor(0)->colorIndex(), 3);
    record.SetFillColor(nullptr);
    EXPECT_FALSE(record.GetFillColor(1));
    EXPECT_EQ(record.GetColor(0).colorIndex(), 7);
    EXPECT_EQ(record.GetLineWeight(0), -3);
}

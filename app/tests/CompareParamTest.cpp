#include "app/CompareParam.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/DebugLog.h"
#include "app/StringHelpers.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/Process.h"

namespace {

TCadCompareParam Block() {
    TCadCompareParam p;
    p.srcCadFile1 = L"/home/u/图纸/A.dwg";
    p.realCadFile1 = L"/tmp/cmp/A_copy.dwg";
    p.srcCadFile2 = L"/home/u/图纸/B.dwg";
    p.realCadFile2 = L"/tmp/cmp/B_copy.dwg";
    p.cad1Wnd = 4194305;
    p.cad2Wnd = -12;
    p.time = 1766030000;
    return p;
}

std::string Encode(const std::string& json) {
    return Base64EncodeA(json.data(), json.size());
}

TEST(CompareParam, ABlockDecodesToItsEightValuesAndItsSignVerifies) {
    const std::string value = EncodeCompareParam(Block());
    auto back = ParseCompareParam(value);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->srcCadFile1, L"/home/u/图纸/A.dwg");
    EXPECT_EQ(back->realCadFile2, L"/tmp/cmp/B_copy.dwg");
    EXPECT_EQ(back->cad1Wnd, 4194305);
    EXPECT_EQ(back->cad2Wnd, -12);
    EXPECT_EQ(back->time, 1766030000);
    EXPECT_EQ(back->sign.size(), 32u);
    EXPECT_TRUE(CheckCompareParamSign(back));
}

TEST(CompareParam, ChangedValuesBreakTheSignButLetterCaseOfAToZDoesNot) {
    auto changed = ParseCompareParam(EncodeCompareParam(Block()));
    ASSERT_TRUE(changed);
    changed->time += 1;
    EXPECT_FALSE(CheckCompareParamSign(changed));

    auto otherPath = ParseCompareParam(EncodeCompareParam(Block()));
    otherPath->realCadFile1 = L"/tmp/cmp/C_copy.dwg";
    EXPECT_FALSE(CheckCompareParamSign(otherPath));

    auto caseOnly = ParseCompareParam(EncodeCompareParam(Block()));
    caseOnly->srcCadFile1 = L"/HOME/U/图纸/a.DWG";
    EXPECT_TRUE(CheckCompareParamSign(caseOnly));

    // Only A-Z fold: a change of case outside it is a different path.
    TCadCompareParam greek = Block();
    greek.srcCadFile2 = L"/home/u/Σ.dwg";
    auto folded = ParseCompareParam(EncodeCompareParam(greek));
    folded->srcCadFile2 = L"/home/u/σ.dwg";
    EXPECT_FALSE(CheckCompareParamSign(folded));
}

TEST(CompareParam, UnusableBlocksGiveNothing) {
    const char* cases[] = {
        "not json at all {",
        "[1, 2]",
        "\"text\"",
        "null",
        R"({"SrcCadFile1":"a","RealCadFile1":"a","Cad1Wnd":"1","SrcCadFile2":"b","RealCadFile2":"b",)"
        R"("Cad2Wnd":"2","Sign":"00"})",
    };
    for (const char* json : cases) {
        EXPECT_FALSE(ParseCompareParam(Encode(json))) << json;
    }
    EXPECT_FALSE(CheckCompareParamSign(nullptr));
}

// A block that lacks a field says which kind of fault it was in the debug log.
TEST(CompareParam, AMissingTimeIsLogged) {
    namespace fs = std::filesystem;
    const fs::path sink =
        fs::temp_directory_path() / ("np_cmpparam_" + std::to_string(GetCurrentProcessId()) + ".txt");
    np::SetDebugOutputSink(np::DebugSink::File, sink.string());
    np_test::ForceDebugDataState(true);
    EXPECT_FALSE(ParseCompareParam(
        Encode(R"({"SrcCadFile1":"a","RealCadFile1":"a","Cad1Wnd":"1","SrcCadFile2":"b","RealCadFile2":"b",)"
               R"("Cad2Wnd":"2","Sign":"00"})")));
    np::SetDebugOutputSink(np::DebugSink::Stderr);
    np_test::ResetDebugDataState();
    std::ifstream in(sink, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(sink);
    EXPECT_NE(text.find("compare param miss field"), std::string::npos) << text;
}

}  // namespace

/*
 * Feeds whole command lines to ParseProjectCmdLine and checks the record it returns. Known keys
 * fill fields of their own, while other keys land in the options map. The --Data value is Base64
 * text around a JSON object, and EncodeCmdLineData builds it from a file and two ids, so several
 * tests send values through both functions. Input that cannot be decoded still gives a record,
 * with its fields left empty.
 */
#include "app/ProjectCmdLine.h"

#include <gtest/gtest.h>

#include "app/StringHelpers.h"
#include "platform/core/Path.h"

namespace {

TEST(ProjectCmdLine, OneQuotedPathOpensTheViewer) {
    const auto r = ParseProjectCmdLine(L"\"/home/u/My Drawings/平面 图.dwg\"");
    EXPECT_EQ(r->project, L"View");
    EXPECT_EQ(r->inputFiles, std::vector<std::wstring>{L"/home/u/My Drawings/平面 图.dwg"});
    EXPECT_TRUE(r->workMode.empty());
}

TEST(ProjectCmdLine, KnownKeysInAnyCaseAndOptionsUpperCased) {
    const auto r = ParseProjectCmdLine(
        L"--workmode=start --PROJECT=Convert --func=go --Sub=\"to pdf\" --img=/tmp/a.png --img=/tmp/b.png");
    EXPECT_EQ(r->workMode, L"start");
    EXPECT_EQ(r->project, L"Convert");
    EXPECT_EQ(r->func, L"go");
    // GetOption ignores the case of the key it is given; the next line shows that the map itself
    // stores the upper-case form.
    EXPECT_EQ(r->GetOption("--sub"), "to pdf");
    EXPECT_EQ(r->options.count("--SUB"), 1u);
    EXPECT_EQ(r->GetOption("--IMG"), "/tmp/b.png");  // a later pair replaces the earlier one
}

TEST(ProjectCmdLine, QuotedPathBeforeAPairBecomesAnOptionUnderTheEmptyKey) {
    const auto r = ParseProjectCmdLine(L"\"C:\\a b.dwg\" --WorkMode=start");
    EXPECT_TRUE(r->inputFiles.empty());
    EXPECT_EQ(r->workMode, L"start");
    EXPECT_EQ(r->GetOption(""), "C:\\a b.dwg");
    // The project is still View although the path went to the options and inputFiles is empty.
    EXPECT_EQ(r->project, L"View");
}

TEST(ProjectCmdLine, DataBlockRoundTripsChinesePathsWithBlanks) {
    const std::wstring file = L"D:\\图纸 文件\\一层 平面.dwg";
    const std::wstring data = EncodeCmdLineData(file, L"home page", L"最近");
    ASSERT_FALSE(data.empty());
    const auto r = ParseProjectCmdLine(L"--WorkMode=start --Data=" + data);
    EXPECT_EQ(r->inputFiles, std::vector<std::wstring>{file});
    EXPECT_EQ(r->launcherId, L"home page");
    EXPECT_EQ(r->positionId, L"最近");
}

// A drawing whose name is not UTF-8 (GBK bytes, as the folder listing gives them) reaches the thumbnail
// worker as the same bytes.
TEST(ProjectCmdLine, DataBlockKeepsTheBytesOfANameThatIsNotUtf8) {
    // These bytes are not valid UTF-8, so WidePath has to carry them in a form that PosixPath can
    // turn back. The JSON and Base64 steps in between must keep that form too.
    const std::wstring file = np::WidePath("/home/u/\xCD\xBC\xD6\xBD.dxf");
    const std::wstring data = EncodeCmdLineData(file, L"", L"");
    const auto r = ParseProjectCmdLine(L"--WorkMode=start --Project=ThumImg --Data=\"" + data + L"\"");
    ASSERT_EQ(1u, r->inputFiles.size());
    EXPECT_EQ("/home/u/\xCD\xBC\xD6\xBD.dxf", np::PosixPath(r->inputFiles[0]));
}

TEST(ProjectCmdLine, BadOrPartialDataLeavesTheRecordAlone) {
    // Three stages of damage follow: text that is not Base64, Base64 that holds no JSON, and JSON
    // with only one of its fields. Only the last one fills anything in.
    const auto bad = ParseProjectCmdLine(L"--WorkMode=start --Data=%%%");
    EXPECT_TRUE(bad->inputFiles.empty());
    const std::string notJson = "not json";
    const auto garbage =
        ParseProjectCmdLine(L"--Data=" + Utf8ToWide(Base64EncodeA(notJson.data(), notJson.size())));
    EXPECT_TRUE(garbage->inputFiles.empty());
    const std::string only = "{\"input_file\":\"a.dwg\"}";
    const auto partial =
        ParseProjectCmdLine(L"--Data=" + Utf8ToWide(Base64EncodeA(only.data(), only.size())));
    EXPECT_EQ(partial->inputFiles, std::vector<std::wstring>{L"a.dwg"});
    EXPECT_TRUE(partial->launcherId.empty());
}

}  // namespace

/*
 * Checks the argument list built for the converter and the message shown when the converter can't
 * be started. The arguments are taken back through the decoder and the command line splitter, so
 * the tests compare what arrives and not how the block is written. No converter runs: the last
 * test points the launcher at a program that doesn't exist.
 */
#include "viewer/mainframe/ConverterLauncher.h"

#include <gtest/gtest.h>

#include "app/ProjectCmdLine.h"
#include "platform/core/Process.h"

namespace {

TEST(ConverterLauncher, ThePathTravelsOnlyInsideTheDataBlock) {
    // Blanks, quotes, a semicolon and non-ASCII letters are what could split or alter an argument
    // on a command line.
    const std::wstring path = L"/home/u/my drawings/平面 \"图\"; rm -rf ~.dwg";
    const std::vector<std::wstring> args = ConverterArguments(kConvertToPdf, path, L"", L"");
    ASSERT_EQ(args.size(), 4u);
    EXPECT_EQ(args[0], L"--WorkMode=start");
    EXPECT_EQ(args[1], L"--Project=Convert");
    EXPECT_EQ(args[2], L"--Sub=topdf");
    EXPECT_EQ(args[3].find(path), std::wstring::npos);
    // The converter reads the same path back from the block.
    TProjectCmdLine record;
    // The first seven characters are the option's prefix and not part of the block.
    DecodeCmdLineData(args[3].substr(7), record);
    ASSERT_EQ(record.inputFiles.size(), 1u);
    EXPECT_EQ(record.inputFiles[0], path);
    // Quoted one by one, each argument comes back whole.
    std::wstring line;
    for (const auto& a : args) {
        line += np::QuoteArgument(a) + L" ";
    }
    EXPECT_EQ(np::SplitCommandLine(line), args);
}

TEST(ConverterLauncher, TheConversionFromPdfHasNoInputAndT3AnEmptyOne) {
    TProjectCmdLine fromPdf;
    // A path is passed on purpose: this conversion must not carry it over as an input.
    DecodeCmdLineData(ConverterArguments(kConvertFromPdf, L"/d/a.dwg", L"", L"")[3].substr(7), fromPdf);
    // An empty list and a list with one empty name both count as no input.
    EXPECT_TRUE(fromPdf.inputFiles.empty() || fromPdf.inputFiles[0].empty());
    const std::wstring t3 = ConverterArguments(kConvertToT3, L"", L"", L"")[3];
    EXPECT_GT(t3.size(), 7u) << "the block is written even for an empty input";
}

TEST(ConverterLauncher, AMissingProgramTellsTheUser) {
    SetOwnProgramPathForTest(L"/nonexistent/NorvoPlanora");
    std::wstring title, text;
    SetStartFailureBoxForTest([&](const std::wstring& t, const std::wstring& x) {
        title = t;
        text = x;
    });
    EXPECT_FALSE(StartConverter(nullptr, kConvertFormat, L"/d/a.dwg"));
    EXPECT_EQ(title, L"组件损坏");
    EXPECT_EQ(text, L"关键组件损坏，请联系我司客服！");
    // The callback refers to local strings, so it has to go before the test returns.
    SetStartFailureBoxForTest(nullptr);
    SetOwnProgramPathForTest(L"");
}

}  // namespace

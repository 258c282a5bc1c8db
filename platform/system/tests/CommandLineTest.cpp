#include <gtest/gtest.h>

#include "platform/system/CommandLine.h"

namespace np::sys {
namespace {

TEST(WindowsCommandLine, QuotesByTheSplitterRules) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "\"\""},
        {"--cleanup", "--cleanup"},
        {"C:\\dir\\file", "C:\\dir\\file"},
        {"C:\\Logs dir\\", "\"C:\\Logs dir\\\\\""},
        {"a b", "\"a b\""},
        {"tab\there", "\"tab\there\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\\\"b", "a\\\\\\\"b"},
        {"x\\\\", "x\\\\"},
    };
    for (const auto& [arg, quoted] : cases) {
        EXPECT_EQ(QuoteWindowsArgument(arg), quoted) << arg;
    }
}

TEST(WindowsCommandLine, SplitUndoesJoin) {
    const std::vector<std::vector<std::string>> lists = {
        {"--brightwing-broker-elevated", "--cleanup", "--log-file", "C:\\Logs dir\\"},
        {"", "a b", "\"", "\\", "\\\\\"", "end\\\\", "x y\\\\"},
        {"--service-client", "--service-command", "  Ping "},
    };
    for (const auto& args : lists) {
        EXPECT_EQ(SplitWindowsArguments(JoinWindowsArguments(args)), args);
    }
}

TEST(WindowsCommandLine, SplitsHandWrittenText) {
    EXPECT_EQ(SplitWindowsArguments("  a  \"b c\"\td"), (std::vector<std::string>{"a", "b c", "d"}));
    EXPECT_EQ(SplitWindowsArguments("\"a\"\"b\" c"), (std::vector<std::string>{"a\"b", "c"}));
    EXPECT_EQ(SplitWindowsArguments("a\\\\b \\\\\\\"x"), (std::vector<std::string>{"a\\\\b", "\\\"x"}));
    EXPECT_TRUE(SplitWindowsArguments("   ").empty());
}

}  // namespace
}  // namespace np::sys

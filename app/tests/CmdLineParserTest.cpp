#include "app/CmdLineParser.h"

#include <gtest/gtest.h>

namespace {

using Pairs = std::vector<std::pair<std::wstring, std::wstring>>;

Pairs PairsOf(const wchar_t* cmdLine) {
    CCmdLineParser parser(cmdLine);
    Pairs out;
    for (int i = 0; i < parser.GetCount(); ++i) {
        out.emplace_back(parser.GetKey(i), parser.GetValue(i));
    }
    return out;
}

TEST(CmdLineParser, SplitsTokensByBlanksOutsideQuotes) {
    const struct {
        const wchar_t* cmdLine;
        Pairs expected;
    } cases[] = {
        {L"--Project=Convert --WorkMode=start", {{L"--project", L"Convert"}, {L"--workmode", L"start"}}},
        {L"--Data=\"a b=c\"", {{L"--data", L"a b=c"}}},
        {L"\"C:\\My Drawings\\plan 1.dwg\"", {{L"", L"C:\\My Drawings\\plan 1.dwg"}}},
        {L"--x=", {{L"--x", L""}}},
        {L"=abc", {{L"", L""}}},
        // The value stops at the first blank even when the quote that began later is still open.
        {L"--a=x\"y z\"", {{L"--a", L"x\"y"}}},
        {L"\"a\"b", {{L"", L"a"}, {L"", L"b"}}},
        {L"  --k=v   ", {{L"--k", L"v"}}},
        // An unbalanced quote makes the rest of the line one token.
        {L"--a=1 \"open rest", {{L"--a", L"1"}, {L"", L"open rest"}}},
        {L"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PairsOf(c.cmdLine), c.expected) << c.cmdLine;
    }
    EXPECT_EQ(PairsOf(nullptr), Pairs{});
}

TEST(CmdLineParser, FindsKeysWhateverTheirCase) {
    CCmdLineParser parser(L"--WorkMode=start --Empty= --Project=View");
    EXPECT_EQ(parser.FindKey(L"--workmode"), 0);
    EXPECT_EQ(parser.FindKey(L"--WORKMODE"), 0);
    EXPECT_EQ(parser.GetValue(L"--WorkMode"), L"start");
    EXPECT_EQ(parser.FindKey(L"--missing"), -1);
    EXPECT_EQ(parser.GetValue(L"--missing"), L"");
    EXPECT_EQ(parser.GetValue(L"--empty"), L"");
    EXPECT_EQ(parser.GetValue(L""), L"");
}

}  // namespace

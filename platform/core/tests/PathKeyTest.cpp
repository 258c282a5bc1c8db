// Path keys: ASCII letters fold, nothing else does, whatever locale the process runs in.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "platform/core/PathKey.h"

namespace np {
namespace {

struct Pair {
    const wchar_t* a;
    const wchar_t* b;
    bool same;
};

const Pair kPairs[] = {
    {L"D:\\Drawings\\Plan.dwg", L"d:\\drawings\\PLAN.DWG", true},
    {L"/home/user/图纸/a.DXF", L"/home/user/图纸/A.dxf", true},
    {L"D:\\a\\b.dwg", L"D:/a/b.dwg", false},          // separators are kept as written
    {L"C:\\Ärger.dwg", L"C:\\ärger.dwg", false},      // only a-z fold
    {L"/tmp/\u0131.dwg", L"/tmp/I.dwg", false},       // dotless i is not I, in any locale
    {L"/tmp/i.dwg", L"/tmp/\u0130.dwg", false},       // nor is i the dotted capital I
    {L"/tmp/\uFF41.dwg", L"/tmp/\uFF21.dwg", false},  // full-width letters stay apart
    {L"/tmp/Straße", L"/tmp/STRASSE", false},
    {L"abc", L"abcd", false},
    {L"", L"", true},
    {L"[]^_`{|}~@", L"[]^_`{|}~@", true},  // the characters around the ASCII letters never fold
};

void ExpectPairs() {
    for (const Pair& p : kPairs) {
        EXPECT_EQ(PathKey(p.a) == PathKey(p.b), p.same) << std::wstring(p.a).size();
        EXPECT_EQ(SamePathKey(p.a, p.b), p.same);
    }
    EXPECT_EQ(PathKey(L"d:\\图纸\\plan-1.dwg"), L"D:\\图纸\\PLAN-1.DWG");
    EXPECT_EQ(PathKey(L"@[`{"), L"@[`{");
}

TEST(PathKey, FoldsAsciiLettersOnly) {
    ExpectPairs();
}

TEST(PathKey, SameKeysWhateverTheLocale) {
    // The X11 backend sets the user's locale for its input method; keys made before and after match.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    for (const char* locale : {"C", "C.UTF-8", "zh_CN.UTF-8", "tr_TR.UTF-8", ""}) {
        if (std::setlocale(LC_ALL, locale)) {
            SCOPED_TRACE(locale);
            ExpectPairs();
        }
    }
    std::setlocale(LC_ALL, before.c_str());
}

}  // namespace
}  // namespace np

#include <gtest/gtest.h>

#include <string_view>

#include "kit/runtime/OdError.h"
#include "kit/runtime/OdMutex.h"
#include "kit/runtime/OdString.h"

namespace {

TEST(OdString, Utf8RoundTripIncludingChineseAndBrokenBytes) {
    OdString s = OdString::fromUtf8("图层 A\xF0\x9F\x98\x80");
    EXPECT_EQ(s.getLength(), 5);
    EXPECT_EQ(s.getAt(0), L'图');
    EXPECT_EQ(s.toUtf8(), "图层 A\xF0\x9F\x98\x80");
    // A cut sequence becomes one replacement character, not silence.
    OdString broken = OdString::fromUtf8("a\xE5\x9B");
    EXPECT_EQ(broken.getLength(), 2);
    EXPECT_EQ(broken.getAt(1), wchar_t(0xFFFD));
}

TEST(OdString, Utf8ConversionOfTextStartingAsAscii) {
    // Text that turns non-ASCII (or broken) after an ASCII start converts like the rest of it.
    struct Case {
        const char* utf8;
        const wchar_t* wide;
    };
    const Case cases[] = {{"", L""},
                          {"Layer_1", L"Layer_1"},
                          {"A-\xE5\x9B\xBE", L"A-\u56FE"},
                          {"abc\xFF", L"abc\uFFFD"},
                          {"x\xC3\xA9y", L"x\u00E9y"},
                          // Non-ASCII inside the first block of a longer text.
                          {"\xE5\x9B\xBE-Layer_Name_1", L"\u56FE-Layer_Name_1"},
                          {"Layer_\xC3\xA9_Name_Long", L"Layer_\u00E9_Name_Long"},
                          // Longer than the blocks ASCII is checked and widened in.
                          {"AcDbBlockTableRecord-AcDbEntity-AcDbLine-0123456789",
                           L"AcDbBlockTableRecord-AcDbEntity-AcDbLine-0123456789"},
                          {"AcDbBlockTableRecord-AcDbEntity-AcDbLine-01234567\xE5\x9B\xBE"
                           "9",
                           L"AcDbBlockTableRecord-AcDbEntity-AcDbLine-01234567\u56FE9"}};
    for (const auto& c : cases) {
        OdString s = OdString::fromUtf8(c.utf8);
        EXPECT_EQ(s, OdString(c.wide)) << c.utf8;
        if (std::string_view(c.utf8).find('\xFF') == std::string_view::npos) {
            EXPECT_EQ(s.toUtf8(), c.utf8);
        }
    }
    EXPECT_EQ(OdString(L"ab\u00E9").toUtf8(), "ab\xC3\xA9");
}

TEST(OdString, CaseInsensitiveComparisonOrdersLikeUpperCase) {
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        int sign;
    };
    const Case cases[] = {
        {L"ByLayer", L"BYLAYER", 0},
        {L"layer_1", L"LAYER_1", 0},
        {L"a", L"B", -1},
        {L"_", L"a", 1},
        {L"[", L"a", 1},  // '[' sorts after 'A' once both are upper case
        {L"ab", L"abc", -1},
        {L"图a", L"图A", 0},
    };
    for (const auto& c : cases) {
        int r = OdString(c.a).iCompare(c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << OdString(c.a).toUtf8() << " / " << OdString(c.b).toUtf8();
    }
}

TEST(OdString, EditingOperations) {
    struct Case {
        const wchar_t* in;
        const wchar_t* upper;
        const wchar_t* lower;
        int findA;
    };
    // The letters next to 'a'-'z' and 'A'-'Z' ('@', '[', '`', '{') stay as they are.
    const Case cases[] = {{L"abcA", L"ABCA", L"abca", 3},
                          {L"", L"", L"", -1},
                          {L"图a", L"图A", L"图a", -1},
                          {L"@[`{zZ_9", L"@[`{ZZ_9", L"@[`{zz_9", -1}};
    for (const auto& c : cases) {
        OdString s(c.in);
        EXPECT_EQ(s.upper(), OdString(c.upper));
        EXPECT_EQ(OdString(c.in).makeLower(), OdString(c.lower));
        EXPECT_EQ(s.find(L'A'), c.findA);
    }
    OdString s(L"  Layer_1  ");
    EXPECT_EQ(s.trim(), OdString(L"Layer_1"));
    EXPECT_EQ(s.mid(6), OdString(L"1"));
    EXPECT_EQ(s.left(5), OdString(L"Layer"));
    EXPECT_EQ(s.right(2), OdString(L"_1"));
    EXPECT_EQ(s.replace(L"_", L"--"), 1);
    EXPECT_EQ(s, OdString(L"Layer--1"));
    EXPECT_EQ(OdString(L"abc").iCompare(L"ABC"), 0);
    EXPECT_LT(OdString(L"abc").iCompare(L"ABD"), 0);
    EXPECT_EQ(OdString().format(L"%d-%ls", 12, L"x"), OdString(L"12-x"));
}

TEST(OdError, CarriesCodeAndDescription) {
    OdError e(eCantOpenFile, L"/tmp/none.dwg");
    EXPECT_EQ(e.code(), eCantOpenFile);
    EXPECT_EQ(e.description(), OdString(L"Can't open file: /tmp/none.dwg"));
    EXPECT_STREQ(e.what(), "Can't open file: /tmp/none.dwg");
    EXPECT_EQ(OdError(eAlreadyRegistered).code(), 314);
}

TEST(OdThreadsCounter, RegistersThreadsWithAttributes) {
    OdThreadsCounter& counter = odThreadsCounter();
    unsigned before = counter.numRunning();
    unsigned ids[] = {4242};
    counter.increase(1, ids, ThreadsCounter::kMtLoadingAttributes | ThreadsCounter::kMtRegenAttributes);
    unsigned attrs = 0;
    EXPECT_TRUE(counter.hasThread(4242, &attrs));
    EXPECT_EQ(attrs, 3u);
    EXPECT_EQ(counter.numRunning(), before + 1);
    counter.decrease(1, ids);
    EXPECT_FALSE(counter.hasThread(4242));
    EXPECT_EQ(counter.numRunning(), before);
}

}  // namespace

/*
 * Pins down how CString, CStringA and swprintf_s behave where Windows conventions differ from
 * standard C++: formatting, clamping, searching, case, editing and conversion. Each test builds
 * its own strings and shares no state with the others. Chinese text in narrow literals is written
 * as GBK bytes, so the conversion checks rely on GBK as the ANSI code page.
 */
#include "platform/core/CString.h"

#include <gtest/gtest.h>

#include <set>
#include <unordered_set>

namespace {

TEST(CString, FormatFollowsWindowsConventions) {
    CString s;
    // %s takes a string of the format's own width and %S one of the other width, so the wide
    // format reads narrow bytes here and the CStringA format below reads wide text.
    s.Format(L"%s=%d, %S, %I64d, %I64u, %lu, %c, %5.2f|%-4s|%04X", L"名称", -7, "\xD6\xD0", -1234567890123LL,
             18446744073709551615ULL, static_cast<DWORD>(4000000000u), L'中', 3.14159, L"ab", 0xBEEFu);
    EXPECT_STREQ(s, L"名称=-7, 中, -1234567890123, 18446744073709551615, 4000000000, 中,  3.14|ab  |BEEF");
    s.AppendFormat(L"%%%s", static_cast<const wchar_t*>(nullptr));
    EXPECT_TRUE(s.Right(7) == L"%(null)");
    CStringA a;
    a.Format("%s%s%I64d%S", "x", "y", 42LL, L"中");
    EXPECT_STREQ(a, "xy42\xD6\xD0");
}

TEST(CString, StarWidthAndPrecisionAndNoPercentN) {
    CString s;
    int sink = 0;
    // Each star takes its value from the arguments: width 4 pads 7, and precision 2 cuts the text
    // to "ab". %n prints nothing and must leave sink untouched.
    s.Format(L"[%*d][%.*s][%n]", 4, 7, 2, L"abcdef", &sink);
    EXPECT_STREQ(s, L"[   7][ab][]");
    EXPECT_EQ(sink, 0);
}

TEST(CString, ExtractionClampsLikeAtl) {
    CString s(L"Hello");
    struct Case {
        CString got;
        const wchar_t* want;
    };
    // A negative start moves to 0 without shortening the count, so Mid(-2, 2) yields two
    // characters. Counts past the end are cut, and negative counts give an empty string.
    const Case cases[] = {
        {s.Mid(1, 3), L"ell"},
        {s.Mid(-2, 2), L"He"},
        {s.Mid(3, 100), L"lo"},
        {s.Mid(9), L""},
        {s.Mid(2), L"llo"},
        {s.Left(-1), L""},
        {s.Left(9), L"Hello"},
        {s.Right(2), L"lo"},
        {s.Right(9), L"Hello"},
        {s.Right(-3), L""},
        {s.SpanIncluding(L"leH"), L"Hell"},
        {s.SpanExcluding(L"lo"), L"He"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.got, c.want);
}

TEST(CString, FindAndReverseFind) {
    CString s(L"a.b.c");
    EXPECT_EQ(s.Find(L'.'), 1);
    EXPECT_EQ(s.Find(L'.', 2), 3);
    EXPECT_EQ(s.Find(L'.', 5), -1);
    EXPECT_EQ(s.Find(L"b.c"), 2);
    // An empty pattern matches at the end position 5, where the search for a character fails.
    EXPECT_EQ(s.Find(L"", 5), 5);
    EXPECT_EQ(s.Find(L"x"), -1);
    EXPECT_EQ(s.Find(L'.', -1), -1);
    EXPECT_EQ(s.ReverseFind(L'.'), 3);
    EXPECT_EQ(s.ReverseFind(L'x'), -1);
    // The earliest position in the string wins, not the order of the set: 'b' at 2 comes before
    // 'c' at 4.
    EXPECT_EQ(s.FindOneOf(L"cb"), 2);
}

TEST(CString, CaseMappingAndComparisonWithoutCase) {
    CString s(L"Ünïcode ABC 中文");
    s.MakeLower();
    EXPECT_STREQ(s, L"ünïcode abc 中文");
    s.MakeUpper();
    EXPECT_STREQ(s, L"ÜNÏCODE ABC 中文");
    EXPECT_EQ(CString(L"Layer0").CompareNoCase(L"LAYER0"), 0);
    EXPECT_LT(CString(L"abc").CompareNoCase(L"ABD"), 0);
    EXPECT_GT(CString(L"abcd").CompareNoCase(L"ABC"), 0);
    // Windows folds to lower case before comparing, so '_' (0x5F) sorts before 'a' but after 'A'.
    EXPECT_LT(CString(L"_").CompareNoCase(L"A"), 0);
    EXPECT_GT(CString(L"_").Compare(L"A"), 0);
    EXPECT_LT(CString(L"abc").Compare(L"abd"), 0);
    EXPECT_EQ(_wcsicmp(L"ÄBC", L"äbc"), 0);
    // The literal is split because "\xD0Abc" would read A, b and c as further hex digits. Lowering
    // must leave the two-byte character whole.
    CStringA narrow(
        "\xD6\xD0"
        "Abc");
    narrow.MakeLower();
    EXPECT_STREQ(narrow,
                 "\xD6\xD0"
                 "abc");
}

TEST(CString, TrimReplaceRemoveInsertDelete) {
    CString s(L" \t x y \r\n");
    EXPECT_STREQ(s.Trim(), L"x y");
    CString t(L"--a-b--");
    EXPECT_STREQ(CString(t).TrimLeft(L'-'), L"a-b--");
    // The argument is a set of characters: '-', '-', 'b' and '-' go from the right until 'a' stops
    // it.
    EXPECT_STREQ(CString(t).TrimRight(L"-b"), L"--a");
    CString r(L"aaa");
    // Inserted text is not searched again, or replacing "a" with "aa" would never end.
    EXPECT_EQ(r.Replace(L"a", L"aa"), 3);
    EXPECT_STREQ(r, L"aaaaaa");
    EXPECT_EQ(r.Replace(L"", L"x"), 0);
    EXPECT_EQ(r.Replace(L"aa", nullptr), 3);
    EXPECT_TRUE(r.IsEmpty());
    CString m(L"a,b,,c");
    EXPECT_EQ(m.Remove(L','), 3);
    EXPECT_STREQ(m, L"abc");
    // Insert and Delete return the new length; an index past the end appends.
    EXPECT_EQ(m.Insert(1, L"XY"), 5);
    EXPECT_EQ(m.Insert(99, L'!'), 6);
    EXPECT_STREQ(m, L"aXYbc!");
    EXPECT_EQ(m.Delete(1, 2), 4);
    EXPECT_EQ(m.Delete(3, 10), 3);
    EXPECT_STREQ(m, L"abc");
}

TEST(CString, TokenizeSkipsEmptyPieces) {
    CString s(L";a;;bc;");
    int pos = 0;
    std::vector<std::wstring> tokens;
    // The loop tests pos and not the token, because -1 appears only once no piece is left.
    for (CString tok = s.Tokenize(L";", pos); pos != -1; tok = s.Tokenize(L";", pos))
        tokens.push_back(tok.GetString());
    EXPECT_EQ(tokens, (std::vector<std::wstring>{L"a", L"bc"}));
}

TEST(CString, BufferAccessAndConversions) {
    CString s;
    wchar_t* p = s.GetBuffer(10);
    wcscpy(p, L"abc");
    // Writing through the pointer does not update the length; ReleaseBuffer finds it from the
    // terminator.
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), 3);
    CString fromAnsi("\xCD\xBC\xD6\xBD");
    EXPECT_STREQ(fromAnsi, L"图纸");
    CStringA back(fromAnsi);
    EXPECT_STREQ(back, "\xCD\xBC\xD6\xBD");
    EXPECT_TRUE(CString(static_cast<const wchar_t*>(nullptr)).IsEmpty());
    std::unordered_set<CString> set{CString(L"x"), CString(L"x"), CString(L"y")};
    EXPECT_EQ(set.size(), 2u);
    std::set<CString> ordered{CString(L"b"), CString(L"a")};
    EXPECT_STREQ(*ordered.begin(), L"a");
    EXPECT_TRUE(L"ab" == CString(L"a") + L'b');
}

TEST(StringFormat, BoundedFormattingReportsOverflow) {
    wchar_t buf[6];
    // Five characters and the terminator just fill the buffer. "123-ab" needs seven places, so the
    // call returns -1 and leaves an empty string.
    EXPECT_EQ(swprintf_s(buf, L"%d-%s", 12, L"ab"), 5);
    EXPECT_STREQ(buf, L"12-ab");
    EXPECT_EQ(swprintf_s(buf, L"%d-%s", 123, L"ab"), -1);
    EXPECT_STREQ(buf, L"");
}

}  // namespace

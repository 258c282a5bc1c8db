/*
 * Pins down the number parsing, bounded copying, case changing and comparison calls of the Windows
 * string functions. Most checks are edge cases: text that is not a number, values too large for 32
 * bits, buffers one character too small and null arguments. In the copy test the same buffer is
 * reused, so each append starts from what the copy before it left.
 */
#include "platform/core/CrtString.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

TEST(CrtString, NumbersParseTheLeadingDecimal) {
    struct Case {
        const wchar_t* text;
        long long want64;
        int want32;
    };
    // Parsing stops at the first character that does not fit, so "0x1F" gives 0. A value beyond 32
    // bits is clamped by _wtoi, not wrapped: 99999999999 becomes INT_MAX while _wtoi64 keeps it
    // whole.
    const Case cases[] = {
        {L"42", 42, 42},
        {L"  -17px", -17, -17},
        {L"+8", 8, 8},
        {L"abc", 0, 0},
        {L"", 0, 0},
        {L"0x1F", 0, 0},
        {L"99999999999", 99999999999LL, INT_MAX},
        {L"-99999999999", -99999999999LL, INT_MIN},
        {L"-2147483648", -2147483648LL, INT_MIN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(_wtoi64(c.text), c.want64) << c.text;
        EXPECT_EQ(_wtoi(c.text), c.want32) << c.text;
    }
    EXPECT_EQ(_wtoi(nullptr), 0);
    EXPECT_DOUBLE_EQ(_wtof(L" 0.13abc"), 0.13);
    EXPECT_DOUBLE_EQ(_wtof(L"word"), 0.0);
}

TEST(CrtString, BoundedCopiesRefuseWhatDoesNotFit) {
    wchar_t buf[4] = L"xyz";
    EXPECT_EQ(wcscpy_s(buf, L"abc"), 0);
    EXPECT_STREQ(buf, L"abc");
    // Four characters and the terminator need five places and the buffer has four. The refused
    // copy leaves an empty string, not a cut one.
    EXPECT_EQ(wcscpy_s(buf, L"abcd"), ERANGE);
    EXPECT_STREQ(buf, L"");
    EXPECT_EQ(wcscpy_s(buf, L"ab"), 0);
    EXPECT_EQ(wcscat_s(buf, L"c"), 0);
    EXPECT_STREQ(buf, L"abc");
    EXPECT_EQ(wcscat_s(buf, L"d"), ERANGE);
    // The count of 2 limits what is taken, so the longer source is no error: two characters and a
    // terminator fit in four places.
    EXPECT_EQ(wcsncpy_s(buf, 4, L"abcdef", 2), 0);
    EXPECT_STREQ(buf, L"ab");
    EXPECT_EQ(wcscpy_s(buf, 4, nullptr), EINVAL);
    char narrow[3];
    EXPECT_EQ(strcpy_s(narrow, "ab"), 0);
    EXPECT_EQ(strcpy_s(narrow, "abc"), ERANGE);
    wchar_t name[8] = L"Ab中Ü";
    EXPECT_EQ(_wcslwr_s(name, 8), 0);
    EXPECT_STREQ(name, L"ab中ü");
    EXPECT_EQ(_wcsupr_s(name, 8), 0);
    EXPECT_STREQ(name, L"AB中Ü");
    wchar_t* dup = _wcsdup(L"copy");
    EXPECT_STREQ(dup, L"copy");
    std::free(dup);
}

TEST(CrtString, KernelAndShellStringCalls) {
    wchar_t buf[4];
    EXPECT_STREQ(lstrcpynW(buf, L"abcdef", 4), L"abc");
    EXPECT_EQ(lstrlenW(buf), 3);
    EXPECT_EQ(lstrlenW(nullptr), 0);
    EXPECT_EQ(lstrcmpiW(L"Layer", L"LAYER"), 0);
    EXPECT_LT(lstrcmpW(L"A", L"a"), 0);
    const wchar_t* text = L"Drawing.DWG file";
    // "Drawing" is seven characters long, so the match starts at index 7, and the result points
    // into the searched text.
    EXPECT_EQ(StrStrIW(text, L".dwg"), text + 7);
    EXPECT_EQ(StrStrIW(text, L"dxf"), nullptr);
    EXPECT_EQ(StrCmpNIW(L"abcX", L"ABCy", 3), 0);
    EXPECT_NE(StrCmpIW(L"abcX", L"ABCy"), 0);
}

}  // namespace

namespace {

TEST(CrtString, CompareStringOrdersAndIgnoresCaseOnRequest) {
    EXPECT_EQ(CompareStringW(0x0804, NORM_IGNORECASE, L"Model", -1, L"MODEL", -1), CSTR_EQUAL);
    EXPECT_EQ(CompareStringW(0x0804, 0, L"Model", -1, L"MODEL", -1), CSTR_GREATER_THAN);
    EXPECT_EQ(CompareStringW(0x0804, 0, L"ab", -1, L"abc", -1), CSTR_LESS_THAN);
    // With explicit lengths of 2 only "ab" is compared on both sides, and the differing third
    // character is not looked at.
    EXPECT_EQ(CompareStringW(0x0804, 0, L"abX", 2, L"abY", 2), CSTR_EQUAL);
    // Zero reports failure. It differs from the three comparison results, so a caller can tell an
    // error from an order.
    EXPECT_EQ(CompareStringW(0x0804, 0, nullptr, -1, L"a", -1), 0);
}

}  // namespace

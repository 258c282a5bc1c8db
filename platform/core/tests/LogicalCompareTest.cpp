// StrCmpLogicalW: numbers by value however long, letters without case, a file list's order.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/LogicalCompare.h"

namespace {

// Reduces a result to -1, 0 or 1, so the tables fix only the direction: 5 gives 1 - 0 = 1, -3
// gives 0 - 1 = -1.
int Sign(int v) {
    return (v > 0) - (v < 0);
}

TEST(StrCmpLogical, PairsCompareAsAFileListSortsThem) {
    // Two 71-digit numbers that differ only in the last digit; converting them to a 64-bit integer
    // or a double would lose the difference.
    const std::wstring longA = L"图" + std::wstring(70, L'9') + L"1";
    const std::wstring longB = L"图" + std::wstring(70, L'9') + L"2";
    const struct {
        std::wstring a;
        std::wstring b;
        int sign;
    } cases[] = {
        {L"a2", L"a10", -1},
        {L"file9.dwg", L"file10.dwg", -1},
        {L"A1", L"a1", 0},
        {L"Plan.DWG", L"plan.dwg", 0},
        {L"图纸2", L"图纸10", -1},
        {L"2024-1", L"2024-10", -1},
        {L"x1y2", L"x1y10", -1},
        {L"abc", L"abd", -1},
        {L"ab", L"abc", -1},
        {L"", L"a", -1},
        {L"", L"", 0},
        {L"x01", L"x1", -1},  // same value: more leading zeros first
        {L"x1", L"x01", 1},
        {L"x001a", L"x01b", -1},  // letters after an equal number decide first
        {L"0", L"00", 1},
        // Runs far beyond 64 bits compare exactly.
        {L"99999999999999999999", L"100000000000000000000", -1},
        {L"18446744073709551616", L"18446744073709551615", 1},
        {longA, longB, -1},
        {std::wstring(500, L'7'), std::wstring(499, L'7'), 1},
        {L"v" + std::wstring(200, L'0') + L"5", L"v6", -1},
        {L"1", L"a", -1},  // digits before letters
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(Sign(StrCmpLogicalW(c.a.c_str(), c.b.c_str())), c.sign) << "case " << i;
        // Swapping the arguments must flip the sign, and equal pairs stay 0; a sort relies on this
        // symmetry.
        EXPECT_EQ(Sign(StrCmpLogicalW(c.b.c_str(), c.a.c_str())), -c.sign) << "case " << i;
    }
    EXPECT_EQ(StrCmpLogicalW(nullptr, nullptr), 0);
    // A null string sorts before text, and two nulls are equal.
    EXPECT_LT(StrCmpLogicalW(nullptr, L"a"), 0);
}

TEST(StrCmpLogical, SortsAFolderListing) {
    std::vector<std::wstring> names = {L"图纸10.dwg", L"图纸2.dwg", L"B1.dxf",   L"a20.dwg",
                                       L"a3.dwg",     L"图纸1.dwg", L"A100.dwg", L"b01.dxf"};
    std::sort(names.begin(), names.end(), [](const std::wstring& x, const std::wstring& y) {
        // std::sort needs a strict order, so names that compare equal must give false; <= would
        // break that.
        return StrCmpLogicalW(x.c_str(), y.c_str()) < 0;
    });
    // 3, 20 and 100 order by value although A100 has a capital. b01 precedes B1 because the values
    // are equal and more leading zeros go first.
    const std::vector<std::wstring> expected = {L"a3.dwg", L"a20.dwg",   L"A100.dwg",  L"b01.dxf",
                                                L"B1.dxf", L"图纸1.dwg", L"图纸2.dwg", L"图纸10.dwg"};
    EXPECT_EQ(names, expected);
}

}  // namespace

/*
 * Compares two parsed documents inside a gtest test, going from whole-file facts to sections, then
 * records, then groups. Fatal count checks come before the loops, which index both documents by
 * the first one's sizes. The caller's text labels each failure.
 */
#pragma once
// Two flat documents hold the same sections, records and groups (values bit for bit, lines alike).

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kit/io/dxf/DxfFlatDocument.h"

namespace dxf::test {

// Two groups alike: code, type, text, and values bit for bit.
inline bool SameGroup(const TDxfGroupView& a, const TDxfGroupView& b) {
    // Bytes are compared because == would take 0.0 and -0.0 as equal and a NaN as unlike itself.
    return a.code == b.code && a.type == b.type && a.text == b.text &&
           std::memcmp(&a.real, &b.real, sizeof a.real) == 0 && a.integer == b.integer;
}

// What the two documents tell of the file as a whole.
inline void ExpectSameFileFacts(const CDxfFlatDocument& a, const CDxfFlatDocument& b, const std::string& what) {
    EXPECT_EQ(a.GroupCount(), b.GroupCount()) << what;
    EXPECT_EQ(a.MaxHandle(), b.MaxHandle()) << what;
    EXPECT_EQ(a.Version(), b.Version()) << what;
    EXPECT_EQ(a.CodePage(), b.CodePage()) << what;
}

// A failed ASSERT returns from this function only; the calling test runs on.
inline void ExpectSame(const CDxfFlatDocument& a, const CDxfFlatDocument& b, const std::string& what) {
    ASSERT_EQ(a.Records().size(), b.Records().size()) << what;
    ASSERT_EQ(a.Sections().size(), b.Sections().size()) << what;
    ExpectSameFileFacts(a, b, what);
    for (std::size_t s = 0; s < a.Sections().size(); ++s) {
        EXPECT_EQ(a.Sections()[s].name, b.Sections()[s].name) << what;
        EXPECT_EQ(a.Sections()[s].line, b.Sections()[s].line) << what;
        // Each document has its own record array, so positions are compared, not pointers: a
        // section starting at Records()[7] gives 7 in both.
        EXPECT_EQ(a.Sections()[s].records.data() - a.Records().data(),
                  b.Sections()[s].records.data() - b.Records().data())
            << what;
        EXPECT_EQ(a.Sections()[s].records.size(), b.Sections()[s].records.size()) << what;
    }
    for (std::size_t r = 0; r < a.Records().size(); ++r) {
        const auto& ra = a.Records()[r];
        const auto& rb = b.Records()[r];
        // Stops at the first differing record, so one shifted record doesn't report all that
        // follow.
        ASSERT_EQ(ra.type, rb.type) << what << " record " << r;
        ASSERT_EQ(ra.headless, rb.headless) << what << " record " << r;
        ASSERT_EQ(ra.line, rb.line) << what << " record " << r;
        ASSERT_EQ(ra.groups.size(), rb.groups.size()) << what << " record " << r;
        for (std::size_t i = 0; i < ra.groups.size(); ++i) {
            ASSERT_TRUE(SameGroup(ra.groups[i], rb.groups[i])) << what << " record " << r << " group " << i;
        }
    }
}

}  // namespace dxf::test

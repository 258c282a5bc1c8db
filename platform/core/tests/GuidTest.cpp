/*
 * Checks the conversion of GUIDs to and from text, their ordering and the creation of new ones.
 * The comparisons fix details that stored data and sorted containers can depend on: upper-case
 * output, strict parsing and byte order.
 */
#include "platform/core/Guid.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Being constexpr, the text is parsed at compile time, so a malformed literal cannot get as far as
// running.
constexpr GUID kElementId = np::MakeGuid("7DEDFF53-A840-48B3-AA74-A68882A02071");

TEST(Guid, TextFormsRoundTripInUpperCase) {
    EXPECT_EQ(kElementId.Data1, 0x7DEDFF53u);
    EXPECT_EQ(kElementId.Data2, 0xA840);
    EXPECT_EQ(kElementId.Data4[7], 0x71);
    EXPECT_EQ(np::GuidToString(kElementId, true), L"{7DEDFF53-A840-48B3-AA74-A68882A02071}");
    EXPECT_EQ(np::GuidToString(kElementId, false), L"7DEDFF53-A840-48B3-AA74-A68882A02071");
    auto parsed = np::GuidFromString(L"{7dedff53-a840-48b3-aa74-a68882a02071}");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, kElementId);
    wchar_t buf[39];
    // The braced text has 38 characters and the count returned includes the terminator, so 39 is
    // the smallest buffer that works. With 38 the call returns 0.
    EXPECT_EQ(StringFromGUID2(kElementId, buf, 39), 39);
    EXPECT_STREQ(buf, L"{7DEDFF53-A840-48B3-AA74-A68882A02071}");
    EXPECT_EQ(StringFromGUID2(kElementId, buf, 38), 0);
}

TEST(Guid, MalformedTextIsRejected) {
    // In turn: empty, no hyphens, no closing brace, a G among the hex digits and a leading space.
    const wchar_t* bad[] = {L"", L"7DEDFF53A84048B3AA74A68882A02071",
                            L"{7DEDFF53-A840-48B3-AA74-A68882A02071", L"7DEDFF53-A840-48B3-AA74-A68882A0207G",
                            L" 7DEDFF53-A840-48B3-AA74-A68882A02071"};
    for (const wchar_t* text : bad)
        EXPECT_FALSE(np::GuidFromString(text)) << text;
    CLSID id;
    // CLSIDFromString insists on the braces; the same digits with them are accepted on the next
    // line.
    EXPECT_EQ(CLSIDFromString(L"7DEDFF53-A840-48B3-AA74-A68882A02071", &id), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromString(L"{7DEDFF53-A840-48B3-AA74-A68882A02071}", &id), S_OK);
    EXPECT_EQ(id, kElementId);
}

TEST(Guid, ComparesAsBytesInMemoryOrder) {
    // Data1 is little-endian in memory, so its low byte decides first.
    GUID a = np::MakeGuid("000000FF-0000-0000-0000-000000000000");
    GUID b = np::MakeGuid("00000100-0000-0000-0000-000000000000");
    // In memory a begins FF 00 and b begins 00 01, so b sorts first although 0x100 is the larger
    // number.
    EXPECT_TRUE(b < a);
    EXPECT_FALSE(a < b);
    EXPECT_NE(a, b);
}

TEST(Guid, NewGuidsAreVersionFourAndDistinct) {
    std::set<GUID> seen;
    for (int i = 0; i < 64; ++i) {
        GUID g;
        ASSERT_EQ(CoCreateGuid(&g), S_OK);
        // The top four bits of Data3 hold the version, and the top two bits of Data4[0] must be
        // 10, the standard variant.
        EXPECT_EQ(g.Data3 >> 12, 4);
        EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);
        seen.insert(g);
    }
    // The set drops duplicates, so a size of 64 means that no two were equal.
    EXPECT_EQ(seen.size(), 64u);
    EXPECT_EQ(CoCreateGuid(nullptr), E_INVALIDARG);
}

}  // namespace

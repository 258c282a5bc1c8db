#include "app/JsonHelpers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/tests/TempFolder.h"

namespace {

namespace fs = std::filesystem;

Json::Value Parse(const char* text) {
    Json::Value v;
    EXPECT_TRUE(ParseJsonString(text, v)) << text;
    return v;
}

TEST(JsonReaders, ConvertKindsAsDocumentsNeed) {
    bool b = false;
    EXPECT_TRUE(JsonGetBool(Json::Value("TRUE"), b));
    EXPECT_TRUE(b);
    EXPECT_FALSE(JsonGetBool(Json::Value("yes"), b));
    b = false;
    EXPECT_TRUE(JsonGetBool(Json::Value(1.5), b));
    EXPECT_FALSE(b);  // accepted but left unchanged
    EXPECT_TRUE(JsonGetBool(Json::Value("0"), b));
    EXPECT_FALSE(b);

    double d = -1;
    EXPECT_FALSE(JsonGetDouble(Json::Value(5), d));
    EXPECT_EQ(d, -1);
    EXPECT_TRUE(JsonGetDouble(Json::Value(5.0), d));
    EXPECT_EQ(d, 5.0);
    EXPECT_TRUE(JsonGetDouble(Json::Value("5"), d));
    EXPECT_EQ(d, 5.0);

    std::wstring w;
    EXPECT_TRUE(JsonGetWString(Json::Value(0.5), w));
    EXPECT_EQ(w, L"0.500000");
    EXPECT_TRUE(JsonGetWString(Json::Value(true), w));
    EXPECT_EQ(w, L"1");
    EXPECT_FALSE(JsonGetWString(Json::Value(-1), w));
    EXPECT_TRUE(JsonGetWString(Json::Value("图"), w));
    EXPECT_EQ(w, L"图");

    std::int32_t i = 0;
    EXPECT_FALSE(JsonGetInt(Json::Value(Json::UInt(3000000000u)), i));
    EXPECT_TRUE(JsonGetInt(Json::Value("42abc"), i));
    EXPECT_EQ(i, 42);
    std::uint32_t u = 0;
    EXPECT_TRUE(JsonGetUInt(Json::Value("-1"), u));
    EXPECT_EQ(u, 4294967295u);
    EXPECT_FALSE(JsonGetUInt(Json::Value(-1), u));
}

TEST(JsonReaders, SixtyFourBitValuesAsStringsNumbersAndHalves) {
    Json::Value v;
    JsonSetInt64(-5, v);
    ASSERT_TRUE(v.isString());
    EXPECT_EQ(v.asString(), "-5");
    std::int64_t n = 0;
    EXPECT_TRUE(JsonGetInt64(v, n));
    EXPECT_EQ(n, -5);
    EXPECT_TRUE(JsonGetInt64(Json::Value(7), n));
    EXPECT_EQ(n, 7);
    EXPECT_TRUE(JsonGetInt64(Parse("{\"high\":1,\"low\":2}"), n));
    EXPECT_EQ(n, 4294967298);
    EXPECT_TRUE(JsonGetInt64(Json::Value(), n));
    EXPECT_EQ(n, 0);
    EXPECT_FALSE(JsonGetInt64(Json::Value(1.5), n));
    std::uint64_t un = 0;
    EXPECT_TRUE(JsonGetUInt64(Json::Value("18446744073709551615"), un));
    EXPECT_EQ(un, 18446744073709551615ull);
}

using JsonFiles = TempFolderTest;

TEST_F(JsonFiles, SaveCreatesFolderReplacesReadOnlyTargetAndLoadsBack) {
    const fs::path target = m_dir / "deep" / "er" / "doc.json";
    Json::Value doc(Json::objectValue);
    doc["name"] = "客厅";
    doc["n"] = 3;
    ASSERT_TRUE(SaveJsonFile(target.wstring(), doc));
    EXPECT_FALSE(fs::exists(target.string() + ".write_cache"));
    std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
    doc["n"] = 4;
    ASSERT_TRUE(SaveJsonFile(target.wstring(), doc));
    Json::Value back;
    ASSERT_TRUE(LoadJsonFile(target.wstring(), back));
    EXPECT_EQ(back["n"].asInt(), 4);
    EXPECT_EQ(back["name"].asString(), "客厅");
    const std::string text = ReadText(target);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_NE(text.find("   \"n\" : 4"), std::string::npos);  // styled layout, 3-blank indent
}

TEST_F(JsonFiles, EmptyOrMissingFilesLoadAsFalseAndLeaveTheValue) {
    Touch(m_dir / "empty.json", "");
    Json::Value v("keep");
    EXPECT_FALSE(LoadJsonFile((m_dir / "empty.json").wstring(), v));
    EXPECT_FALSE(LoadJsonFile((m_dir / "missing.json").wstring(), v));
    EXPECT_EQ(v.asString(), "keep");
}

}  // namespace

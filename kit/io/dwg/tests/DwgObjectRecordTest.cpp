#include <gtest/gtest.h>

#include <string_view>

#include "kit/io/dwg/DwgFile.h"
#include "kit/io/dwg/tests/DwgTestData.h"

namespace kit::dwg {
namespace {

// The LINE 0x90 of sample_2000 (its DXF twin: layer "Tavolo 1", colour 3, linetype BYBLOCK, scale
// 1.2008, from (99.68126274521871, 94.69575912391304) to (199.6812627452187, 94.69575912391304)).
TEST(DwgObjectRecord, DecodesACommonEntityPrefixAndItsLine) {
    DwgFile file;
    if (!file.readPath(test::drawingsDir() + "/sample_2000.dwg").ok())
        GTEST_SKIP() << "shared drawings not found";
    const DwgObjectLocation* loc = nullptr;
    for (const auto& l : file.objectMap()) {
        if (l.handle == 0x90)
            loc = &l;
    }
    ASSERT_NE(nullptr, loc);
    EXPECT_EQ(18907u, loc->offset);
    DwgObjectRecord r;
    DwgError e = file.openRecord(*loc, r);
    ASSERT_TRUE(e.ok()) << e.message;
    EXPECT_EQ(19, r.type());
    EXPECT_EQ("LINE", r.typeName());
    EXPECT_TRUE(r.isEntity());
    const DwgEntityCommon& c = r.entity();
    EXPECT_EQ(2, c.mode);
    EXPECT_EQ(3, c.color.index);
    EXPECT_DOUBLE_EQ(1.2008, c.linetypeScale);
    EXPECT_EQ(1, c.linetypeFlags);
    EXPECT_EQ(-1, c.lineweight);
    EXPECT_EQ(0x81u, c.layer);
    EXPECT_EQ(0u, r.xdictionary());

    DwgBitReader& d = r.data();
    bool zIsZero = d.readB();
    EXPECT_TRUE(zIsZero);
    double sx = d.readRD();
    double ex = d.readDD(sx);
    double sy = d.readRD();
    double ey = d.readDD(sy);
    EXPECT_EQ(0.0, d.readBT());
    EXPECT_EQ(1.0, d.readBE().z);
    EXPECT_TRUE(r.dataConsumedExactly());
    EXPECT_NEAR(99.68126274521871, sx, 1e-12);
    EXPECT_NEAR(199.6812627452187, ex, 1e-12);
    EXPECT_NEAR(94.69575912391304, sy, 1e-12);
    EXPECT_EQ(sy, ey);
    EXPECT_TRUE(r.readRemainingHandles().empty());
}

// The reader and the writer pick the table layout by these two answers: every named "_CONTROL"
// type is a control, the type after it is its record, and nothing else is either.
TEST(DwgObjectRecord, TableRecordAndControlTypesFollowTheTypeNames) {
    for (uint16_t type = 0; type < 0x200; ++type) {
        const char* name = dwgFixedTypeName(type);
        const bool control = name && std::string_view(name).ends_with("_CONTROL");
        const char* before = type > 0 ? dwgFixedTypeName(type - 1) : nullptr;
        const bool record = before && std::string_view(before).ends_with("_CONTROL");
        EXPECT_EQ(control, isTableControlType(type)) << type;
        EXPECT_EQ(record, isTableRecordType(type)) << type;
    }
    EXPECT_TRUE(isTableRecordType(DwgType::kBlockHeader));
    EXPECT_FALSE(isTableControlType(0x36));  // an unused number inside the table range
}

TEST(DwgObjectRecord, DamagedRecordIsReportedNotRead) {
    std::vector<uint8_t> bytes;
    if (!test::loadFile(test::drawingsDir() + "/sample_2000.dwg", bytes))
        GTEST_SKIP() << "shared drawings not found";
    bytes[18907 + 20] ^= 0x10;  // inside the LINE 0x90
    DwgFile file;
    ASSERT_TRUE(file.read(bytes.data(), bytes.size()).ok());
    int damaged = 0, fine = 0;
    for (const auto& l : file.objectMap()) {
        DwgObjectRecord r;
        DwgError e = file.openRecord(l, r);
        if (e.ok()) {
            ++fine;
            continue;
        }
        ++damaged;
        EXPECT_EQ(0x90u, l.handle);
        EXPECT_EQ(DwgStatus::Damaged, e.status);
        EXPECT_NE(std::string::npos, e.message.find("checksum")) << e.message;
    }
    EXPECT_EQ(1, damaged);
    EXPECT_EQ(static_cast<int>(file.objectMap().size()) - 1, fine);
}

}  // namespace
}  // namespace kit::dwg

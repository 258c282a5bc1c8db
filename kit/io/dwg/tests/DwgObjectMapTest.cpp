#include <gtest/gtest.h>

#include <map>

#include "kit/io/dwg/DwgHeaderVars.h"
#include "kit/io/dwg/DwgObjectRecord.h"
#include "kit/io/dwg/tests/DwgTestData.h"
#include "kit/io/dwg/tests/DxfTwin.h"

namespace kit::dwg {
namespace {

std::string narrow(const std::wstring& w) {
    std::string s;
    for (wchar_t c : w)
        s.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return s;
}

class DwgObjectsOnDrawings : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        base = test::drawingsDir() + "/" + GetParam();
        if (!test::loadFile(base + ".dwg", file))
            GTEST_SKIP() << "shared drawings not found under " << test::drawingsDir();
        ASSERT_TRUE(readDwgFileSections(file.data(), file.size(), sections).ok());
    }
    std::string base;
    std::vector<uint8_t> file;
    DwgFileSections sections;
};

TEST_P(DwgObjectsOnDrawings, ClassesMatchTheDxfTwin) {
    std::vector<DwgClass> classes;
    DwgError e = readDwgClasses(sections, classes);
    ASSERT_TRUE(e.ok()) << e.message;
    ASSERT_FALSE(classes.empty());
    std::map<std::string, std::vector<test::DxfPair>> dxf;
    for (auto& rec : test::dxfSectionRecords(test::readDxfPairs(base + ".dxf"), "CLASSES"))
        dxf[test::dxfValue(rec, 1)] = rec;
    for (const DwgClass& c : classes) {
        EXPECT_GE(c.number, 500);
        auto it = dxf.find(narrow(c.dxfName));
        if (it == dxf.end())
            continue;  // the DXF writer may leave unused classes out
        EXPECT_EQ(test::dxfValue(it->second, 2), narrow(c.cppName)) << narrow(c.dxfName);
        // Application name and proxy flags follow the application that registered the class in the
        // saving session, so they may differ between the twins.
        EXPECT_FALSE(c.appName.empty()) << narrow(c.dxfName);
        EXPECT_EQ(std::stoi(test::dxfValue(it->second, 281)) != 0, c.isEntity) << narrow(c.dxfName);
    }
}

// Every object of the map opens: its checksum holds, it carries the handle the map gives, and its
// common data and handles decode within the record.
TEST_P(DwgObjectsOnDrawings, EveryMappedRecordOpens) {
    std::vector<DwgClass> classes;
    ASSERT_TRUE(readDwgClasses(sections, classes).ok());
    std::vector<DwgObjectLocation> map;
    DwgError e = readDwgObjectMap(sections, map);
    ASSERT_TRUE(e.ok()) << e.message;
    ASSERT_FALSE(map.empty());
    DwgHeaderVars vars;
    ASSERT_TRUE(readDwgHeaderVars(sections, vars).ok());
    uint64_t previous = 0;
    size_t entities = 0;
    for (const auto& loc : map) {
        EXPECT_GT(loc.handle, previous);
        previous = loc.handle;
        DwgObjectRecord r;
        DwgError oe = r.open(sections, classes, loc);
        ASSERT_TRUE(oe.ok()) << oe.message;
        EXPECT_LE(r.handles().position(), r.handleEnd());
        if (r.isEntity())
            ++entities;
    }
    EXPECT_LT(previous, vars.getHandle("HANDSEED"));
    EXPECT_GT(entities, 0u);
}

INSTANTIATE_TEST_SUITE_P(RealFiles, DwgObjectsOnDrawings, ::testing::ValuesIn(test::twinDrawings()));

TEST(DwgObjectMap, RejectsADamagedPage) {
    // One page with a single entry (handle 1 at offset 0x10), then the empty end page.
    std::vector<uint8_t> map = {0x00, 0x04, 0x01, 0x10};
    DwgFileSections sections;
    std::vector<uint8_t> good = map;
    // CRC of the page, big-endian, as the format stores it.
    auto crc16 = [](const std::vector<uint8_t>& v) {
        uint16_t c = 0xC0C1;
        for (uint8_t b : v) {
            c ^= b;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ 0xA001) : static_cast<uint16_t>(c >> 1);
        }
        return c;
    };
    uint16_t c = crc16(map);
    good.push_back(static_cast<uint8_t>(c >> 8));
    good.push_back(static_cast<uint8_t>(c & 0xFF));
    good.insert(good.end(), {0x00, 0x02, 0x01, 0xD0});
    sections.handles.data = good.data();
    sections.handles.size = good.size();
    std::vector<DwgObjectLocation> out;
    ASSERT_TRUE(readDwgObjectMap(sections, out).ok());
    ASSERT_EQ(1u, out.size());
    EXPECT_EQ(1u, out[0].handle);
    EXPECT_EQ(0x10u, out[0].offset);

    std::vector<uint8_t> flipped = good;
    flipped[3] ^= 0x01;
    sections.handles.data = flipped.data();
    EXPECT_EQ(DwgStatus::Damaged, readDwgObjectMap(sections, out).status);

    std::vector<uint8_t> cut(good.begin(), good.begin() + 5);
    sections.handles.data = cut.data();
    sections.handles.size = cut.size();
    EXPECT_EQ(DwgStatus::Truncated, readDwgObjectMap(sections, out).status);
}

}  // namespace
}  // namespace kit::dwg

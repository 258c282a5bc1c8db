#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

#include "kit/io/dwg/DwgFileSections.h"
#include "kit/io/dwg/tests/DwgTestData.h"

namespace kit::dwg {
namespace {

constexpr uint8_t kVariablesStart[16] = {0xCF, 0x7B, 0x1F, 0x23, 0xFD, 0xDE, 0x38, 0xA9,
                                         0x5F, 0x7C, 0x68, 0xB8, 0x4E, 0x6D, 0x33, 0x5F};
constexpr uint8_t kClassesStart[16] = {0x8D, 0xA1, 0xC4, 0xB8, 0xC4, 0xA9, 0xF8, 0xC5,
                                       0xC0, 0xDC, 0xF4, 0x5F, 0xE7, 0xCF, 0xB6, 0x8A};

class DwgFileSectionsOnDrawings : public ::testing::TestWithParam<std::string> {};

TEST_P(DwgFileSectionsOnDrawings, SectionsCarryTheirSentinels) {
    std::vector<uint8_t> file;
    if (!test::loadFile(test::drawingsDir() + "/" + GetParam() + ".dwg", file)) {
        GTEST_SKIP() << "shared drawings not found under " << test::drawingsDir();
    }
    DwgFileSections s;
    DwgError e = readDwgFileSections(file.data(), file.size(), s);
    ASSERT_TRUE(e.ok()) << e.message;
    ASSERT_GE(s.header.size, 16u);
    EXPECT_EQ(0, std::memcmp(s.header.data, kVariablesStart, 16));
    ASSERT_GE(s.classes.size, 16u);
    EXPECT_EQ(0, std::memcmp(s.classes.data, kClassesStart, 16));
    EXPECT_GT(s.handles.size, 4u);
    if (s.version >= DwgVersion::R2004) {
        // The object area of paged files opens with the constant 0x0DCA.
        ASSERT_GE(s.objects.size, 4u);
        EXPECT_EQ(0x0DCAu, s.objects.data[0] | (s.objects.data[1] << 8));
    }
}

INSTANTIATE_TEST_SUITE_P(RealFiles, DwgFileSectionsOnDrawings, ::testing::ValuesIn(test::twinDrawings()));

struct BadInput {
    const char* name;
    std::vector<uint8_t> bytes;
    DwgStatus expected;
};

TEST(DwgFileSections, RejectsWhatIsNoReadableDwg) {
    const BadInput cases[] = {
        {"empty", {}, DwgStatus::NotDwg},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w'}, DwgStatus::NotDwg},
        {"r12", {'A', 'C', '1', '0', '0', '9', 0, 0}, DwgStatus::UnsupportedVersion},
        {"cut header 2000", {'A', 'C', '1', '0', '1', '5', 0, 0, 0, 0}, DwgStatus::Truncated},
        {"cut header 2018",
         std::vector<uint8_t>{'A', 'C', '1', '0', '3', '2', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         DwgStatus::Truncated},
    };
    for (const auto& c : cases) {
        DwgFileSections s;
        DwgError e = readDwgFileSections(c.bytes.data(), c.bytes.size(), s);
        EXPECT_EQ(c.expected, e.status) << c.name << ": " << e.message;
        EXPECT_FALSE(e.message.empty()) << c.name;
    }
}

// A damaged data page is named with its section, whichever layout the pages have; without checksum
// checks the 2004 layout reads on with what the page holds.
TEST(DwgFileSections, DamagedPagesAreNamedWithTheirSection) {
    struct Case {
        const char* drawing;
        int twentieths;  // where the flipped byte lies in the file
        const char* message;
    };
    const Case cases[] = {
        {"example_2004", 4, "page 6 of AcDb:AcDbObjects fails its checksum"},
        {"example_2018", 3, "page 7 of AcDb:AcDbObjects fails its checksum"},
        {"example_2007", 14, "page 8 of AcDb:AcDbObjects does not decompress"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file;
        if (!test::loadFile(test::drawingsDir() + "/" + c.drawing + ".dwg", file))
            GTEST_SKIP() << "shared drawings not found under " << test::drawingsDir();
        DwgFileSections intact;
        ASSERT_TRUE(readDwgFileSections(file.data(), file.size(), intact).ok()) << c.drawing;
        file[file.size() * c.twentieths / 20] ^= 0x5A;
        DwgFileSections s;
        DwgError e = readDwgFileSections(file.data(), file.size(), s);
        EXPECT_EQ(DwgStatus::Damaged, e.status) << c.drawing;
        EXPECT_EQ(c.message, e.message) << c.drawing;
        if (std::string_view(c.message).ends_with("checksum")) {
            DwgFileSections unchecked;
            DwgError read = readDwgFileSections(file.data(), file.size(), unchecked, false);
            EXPECT_TRUE(read.ok()) << c.drawing << ": " << read.message;
            EXPECT_EQ(unchecked.sectionNames, intact.sectionNames) << c.drawing;
            EXPECT_EQ(unchecked.objects.size, intact.objects.size) << c.drawing;
        }
    }
}

}  // namespace
}  // namespace kit::dwg

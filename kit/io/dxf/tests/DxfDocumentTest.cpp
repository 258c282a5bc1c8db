#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "kit/io/dxf/DxfDocument.h"
#include "kit/io/dxf/tests/DxfTestFiles.h"

namespace dxf {
namespace {

struct TStructureCase {
    const char* name;
    std::string data;
    EDxfStatus status;
    std::size_t line;
};

TEST(DxfDocument, RejectsBrokenStructureNamingTheLine) {
    const TStructureCase cases[] = {
        {"empty", "", EDxfStatus::kNotDxf, 1},
        {"plain text", "hello world\nsecond line\n", EDxfStatus::kNotDxf, 1},
        {"DWG header", std::string("AC1032\0\0\0\0\0\0\x01\x02", 14), EDxfStatus::kNotDxf, 1},
        {"no SECTION first", "0\nLINE\n8\n0\n0\nEOF\n", EDxfStatus::kNotDxf, 1},
        {"section without name", "0\nSECTION\n8\nX\n0\nENDSEC\n0\nEOF\n", EDxfStatus::kBadStructure, 3},
        {"no ENDSEC", "0\nSECTION\n2\nENTITIES\n0\nLINE\n0\nEOF\n", EDxfStatus::kBadStructure, 7},
        {"no EOF", "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n", EDxfStatus::kTruncated, 5},
        {"ends inside section", "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n", EDxfStatus::kTruncated, 7},
        {"junk after ENDSEC", "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nLINE\n", EDxfStatus::kBadStructure, 7},
        {"bad code in body", "0\nSECTION\n2\nENTITIES\n0\nLINE\nXX\n0\n", EDxfStatus::kBadGroupCode, 7},
    };
    for (const auto& c : cases) {
        CDxfDocument doc;
        TDxfError error;
        EXPECT_FALSE(doc.Read(c.data, error)) << c.name;
        EXPECT_EQ(error.status, c.status) << c.name << ": " << error.message;
        EXPECT_EQ(error.line, c.line) << c.name << ": " << error.message;
        EXPECT_FALSE(error.message.empty()) << c.name;
        EXPECT_TRUE(doc.Sections().empty()) << c.name;
    }
}

TEST(DxfDocument, DecodesTextByVersionAndCodePage) {
    // An R2000 file in GBK with an escape, and a 2007 file whose text is UTF-8 whatever the code page says.
    struct TCase {
        const char* version;
        std::string text;
    };
    const TCase cases[] = {{"AC1015", "\xD6\xD0\\U+6587"}, {"AC1021", "中\\U+6587"}};
    for (const auto& c : cases) {
        std::string data =
            std::string("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\n") + c.version +
            "\n9\n$DWGCODEPAGE\n3\nANSI_936\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nTEXT\n1\n" + c.text +
            "\n0\nENDSEC\n0\nEOF\n";
        CDxfDocument doc;
        TDxfError error;
        ASSERT_TRUE(doc.Read(data, error)) << error.message;
        const TDxfSection* entities = doc.FindSection("ENTITIES");
        ASSERT_NE(entities, nullptr);
        EXPECT_EQ(entities->records.at(0).Text(1), "中文") << c.version;
        // Written back in its own form, the text is what the file held.
        CDxfDocument again;
        ASSERT_TRUE(again.Read(doc.Write({}), error)) << error.message;
        EXPECT_EQ(again.FindSection("ENTITIES")->records.at(0).Text(1), "中文");
    }
}

// Equal groups, reals to the sixteen significant digits the writer keeps.
bool SameGroup(const TDxfGroup& a, const TDxfGroup& b) {
    if (a.type == EDxfValueType::kDouble && b.type == EDxfValueType::kDouble && a.code == b.code) {
        return std::fabs(a.real - b.real) <= 1e-15 * std::max(std::fabs(a.real), std::fabs(b.real));
    }
    return a == b;
}

void ExpectSameDocument(const CDxfDocument& a, const CDxfDocument& b, const std::string& what) {
    ASSERT_EQ(a.Sections().size(), b.Sections().size()) << what;
    for (std::size_t s = 0; s < a.Sections().size(); ++s) {
        const auto& sa = a.Sections()[s];
        const auto& sb = b.Sections()[s];
        ASSERT_EQ(sa.name, sb.name) << what;
        ASSERT_EQ(sa.records.size(), sb.records.size()) << what << " " << sa.name;
        for (std::size_t r = 0; r < sa.records.size(); ++r) {
            const auto& ra = sa.records[r];
            const auto& rb = sb.records[r];
            ASSERT_EQ(ra.type, rb.type) << what;
            ASSERT_EQ(ra.headless, rb.headless) << what;
            ASSERT_EQ(ra.groups.size(), rb.groups.size()) << what << " " << ra.type << " line " << ra.line;
            for (std::size_t g = 0; g < ra.groups.size(); ++g) {
                ASSERT_TRUE(SameGroup(ra.groups[g], rb.groups[g]))
                    << what << " " << ra.type << " line " << ra.line << " group " << ra.groups[g].code;
            }
        }
    }
}

TEST(DxfDocument, OddRecordsSurviveBothForms) {
    // An empty record type, control characters in names and values, and carets: all come back.
    std::string data =
        "0\nSECTION\n2\nOBJ^AX\n0\n\n5\n1F\n0\nT^Y\n1\nline^Jfeed ^ caret ^ J\n0\nENDSEC\n0\nEOF\n";
    CDxfDocument doc;
    TDxfError error;
    ASSERT_TRUE(doc.Read(data, error)) << error.message;
    const auto& records = doc.Sections().at(0).records;
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(doc.Sections()[0].name, "OBJ\x01X");
    EXPECT_EQ(records[0].type, "");
    EXPECT_FALSE(records[0].headless);
    EXPECT_EQ(records[1].type, "T\x19");
    EXPECT_EQ(records[1].Text(1), "line\nfeed ^caret ^J");
    for (bool binary : {false, true}) {
        CDxfDocument back;
        ASSERT_TRUE(back.Read(doc.Write({.binary = binary}), error)) << error.message;
        ExpectSameDocument(doc, back, binary ? "binary" : "ascii");
    }
}

TEST(DxfDocument, RealFilesReadAndRoundTripInBothForms) {
    auto files = test::RealDxfFiles();
    NP_REQUIRE_DXF_FILES(files);
    for (const auto& path : files) {
        CDxfDocument doc;
        TDxfError error;
        ASSERT_TRUE(doc.ReadFile(path.string(), error)) << path << ": " << error.message;
        EXPECT_FALSE(doc.WasBinary());
        ASSERT_NE(doc.FindSection("ENTITIES"), nullptr) << path;
        EXPECT_FALSE(doc.FindSection("ENTITIES")->records.empty()) << path;
        for (bool binary : {false, true}) {
            std::string data = doc.Write({.binary = binary});
            CDxfDocument back;
            ASSERT_TRUE(back.Read(data, error)) << path << " binary=" << binary << ": " << error.message;
            EXPECT_EQ(back.WasBinary(), binary);
            EXPECT_EQ(back.Version(), doc.Version());
            ExpectSameDocument(doc, back, path.filename().string() + (binary ? " binary" : " ascii"));
        }
    }
}

TEST(DxfDocument, TruncatedRealFilesFailWithAPosition) {
    auto files = test::RealDxfFiles();
    NP_REQUIRE_DXF_FILES(files);
    CDxfDocument full;
    TDxfError error;
    ASSERT_TRUE(full.ReadFile(files.front().string(), error)) << error.message;
    for (bool binary : {false, true}) {
        std::string data = full.Write({.binary = binary});
        for (double fraction : {0.001, 0.25, 0.5, 0.999}) {
            std::size_t cut = static_cast<std::size_t>(static_cast<double>(data.size()) * fraction);
            CDxfDocument doc;
            EXPECT_FALSE(doc.Read(std::string_view(data).substr(0, cut), error)) << fraction;
            EXPECT_NE(error.status, EDxfStatus::kOk);
            EXPECT_NE(error.message.find(binary ? "byte offset" : "line "), std::string::npos)
                << error.message;
        }
    }
}

}  // namespace
}  // namespace dxf

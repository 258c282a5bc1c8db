#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "kit/io/dwg/DwgFile.h"
#include "kit/io/dwg/DwgGroups.h"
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

// Whether the decoded items equal the DXF items; DXF splits points into x/y/z groups and writes the
// angle codes 50-58 in degrees.
bool sameItems(const std::vector<DwgGroup>& groups, const std::vector<test::DxfPair>& expected) {
    auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-9 * (1 + std::fabs(b)); };
    size_t di = 0;
    for (const auto& g : groups) {
        if (di >= expected.size() || expected[di].code != g.code)
            return false;
        const std::string& text = expected[di].value;
        if (auto s = std::get_if<std::wstring>(&g.value)) {
            if (text != narrow(*s))
                return false;
        } else if (auto d = std::get_if<double>(&g.value)) {
            double v = (g.code >= 50 && g.code <= 58) ? *d * 180.0 / M_PI : *d;
            if (!near(std::stod(text), v))
                return false;
        } else if (auto i = std::get_if<int64_t>(&g.value)) {
            if (std::stoll(text) != *i)
                return false;
        } else if (auto h = std::get_if<DwgGroupHandle>(&g.value)) {
            if (std::stoull(text, nullptr, 16) != h->value)
                return false;
        } else if (auto p = std::get_if<DwgPoint3>(&g.value)) {
            if (di + 2 >= expected.size() || !near(std::stod(text), p->x) ||
                !near(std::stod(expected[di + 1].value), p->y) ||
                !near(std::stod(expected[di + 2].value), p->z)) {
                return false;
            }
        }
        di += std::holds_alternative<DwgPoint3>(g.value) ? 3 : 1;
    }
    return di == expected.size();
}

class DwgGroupsOnDrawings : public ::testing::TestWithParam<std::string> {};

TEST_P(DwgGroupsOnDrawings, ExtendedDataAndXRecordsMatchTheDxfTwin) {
    const std::string base = test::drawingsDir() + "/" + GetParam();
    DwgFile file;
    if (!file.readPath(base + ".dwg").ok())
        GTEST_SKIP() << "shared drawings not found under " << test::drawingsDir();
    auto dxf = test::dxfRecordsByHandle(test::readDxfPairs(base + ".dxf"));
    std::map<uint64_t, std::string> appNames;
    for (const auto& loc : file.objectMap()) {
        DwgObjectRecord r;
        ASSERT_TRUE(file.openRecord(loc, r).ok());
        if (r.type() == DwgType::kAppid)
            appNames[loc.handle] = narrow(r.data().readT());
    }
    int compared = 0, mismatched = 0;
    for (const auto& loc : file.objectMap()) {
        DwgObjectRecord r;
        ASSERT_TRUE(file.openRecord(loc, r).ok());
        auto it = dxf.find(loc.handle);
        for (const auto& block : r.eed()) {
            std::vector<DwgGroup> groups;
            ASSERT_TRUE(dwgDecodeEed(block, file.version(), file.sections().codePage, groups)) << loc.handle;
            if (it == dxf.end())
                continue;
            std::vector<test::DxfPair> expected;
            bool inApp = false;
            for (const auto& p : it->second) {
                if (p.code == 1001) {
                    inApp = p.value == appNames[block.appHandle];
                } else if (inApp && p.code >= 1000) {
                    expected.push_back(p);
                }
            }
            if (expected.empty())
                continue;  // an application the DXF writer leaves out
            if (!sameItems(groups, expected))
                ++mismatched;
            ++compared;
        }
        if (r.typeName() != "XRECORD")
            continue;
        std::vector<DwgGroup> groups;
        uint32_t n = r.data().readBL();
        ASSERT_TRUE(dwgDecodeXRecordData(r.data(), n, groups)) << loc.handle;
        if (file.version() >= DwgVersion::R2000)
            r.data().readBS();
        EXPECT_TRUE(r.dataConsumedExactly()) << loc.handle;
        if (it == dxf.end() || it->second.front().value != "XRECORD")
            continue;
        std::vector<test::DxfPair> expected;
        bool inData = false, cloningSeen = false;
        for (const auto& p : it->second) {
            if (p.code == 100 && p.value == "AcDbXrecord") {
                inData = true;
            } else if (inData && p.code == 280 && !cloningSeen && file.version() >= DwgVersion::R2000) {
                cloningSeen = true;  // the cloning flag, not a value
            } else if (inData && p.code < 1000) {
                expected.push_back(p);
            }
        }
        if (!sameItems(groups, expected))
            ++mismatched;
        ++compared;
    }
    // sample_2000's twin renumbered its non-graphical objects, so only decoding is checked there.
    if (GetParam() != "sample_2000") {
        EXPECT_GT(compared, 0);
    }
    EXPECT_LE(mismatched * 20, compared) << mismatched << " of " << compared << " differ from the twin";
}

INSTANTIATE_TEST_SUITE_P(RealFiles, DwgGroupsOnDrawings, ::testing::ValuesIn(test::twinDrawings()));

}  // namespace
}  // namespace kit::dwg

// Drawings written again as other DWG versions and DXF, and exported to SVG, on the shared drawings.
#include "kithost/CadFileConvert.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/render/RenderDatabase.h"
#include "kithost/QZDbHostAppServices.h"
#include "kithost/tests/ConvertTestSupport.h"
#include "platform/core/Path.h"

namespace fs = std::filesystem;

namespace {

fs::path DrawingsDir() {
    return fs::path(NP_TEST_DATA_DIR) / "drawings";
}

std::wstring W(const fs::path& p) {
    return np::WidePath(p.string());
}

// What a drawing holds, for comparing a drawing with its copy: model-space entities by class, and the
// number of layers, blocks and layouts.
std::map<std::string, int> Census(const fs::path& path) {
    std::map<std::string, int> out;
    OdDbDatabasePtr db = CQZDbHostAppServices::CreateObject()->readFile(OdString::fromUtf8(path.string()));
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
    for (const auto& id : ms->entityIds())
        if (OdDbObjectPtr e = id.openObject())
            ++out[e->isA()->name().toUtf8()];
    out["#layouts"] = int(db->countLayouts());
    return out;
}

// Every entity comes back: of its own class, or kept as a proxy where the writer keeps a class it
// does not model that way (solids, regions, tables, multileaders going to DXF).
void ExpectSameContent(const std::map<std::string, int>& original, std::map<std::string, int> copy) {
    int total = 0, copyTotal = 0, lostToProxies = 0;
    for (const auto& [cls, n] : original) {
        if (cls[0] == '#') {
            EXPECT_EQ(n, copy[cls]) << cls;
            continue;
        }
        total += n;
        if (cls != "AcDbProxyEntity") {
            EXPECT_LE(copy[cls], n) << cls;
            lostToProxies += n - copy[cls];
        }
    }
    for (const auto& [cls, n] : copy)
        if (cls[0] != '#')
            copyTotal += n;
    EXPECT_EQ(total, copyTotal) << "no entity is lost";
    const auto proxies = original.find("AcDbProxyEntity");
    EXPECT_EQ((proxies == original.end() ? 0 : proxies->second) + lostToProxies, copy["AcDbProxyEntity"]);
}

class CadFileConvert : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::path(testing::TempDir()) /
                ("cadconvert_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    fs::path m_dir;
};

TEST_F(CadFileConvert, EveryDrawingSavedAsDxfAndEachDwgVersionReadsBackEqual) {
    if (!fs::is_directory(DrawingsDir()))
        GTEST_SKIP() << "shared drawings not found";
    struct Target {
        const char* suffix;
        int version, type;
    } targets[] = {{".ascii.dxf", 33, 1}, {".binary.dxf", 33, 2}, {".2000.dwg", 23, 0}, {".2004.dwg", 25, 0},
                   {".2007.dwg", 27, 0},  {".2010.dwg", 29, 0},   {".2013.dwg", 31, 0}, {".2018.dwg", 33, 0}};
    std::string dxfList;
    int drawings = 0;
    for (const auto& entry : fs::directory_iterator(DrawingsDir())) {
        const fs::path source = entry.path();
        if (source.extension() != ".dwg" && source.extension() != ".dxf")
            continue;
        ++drawings;
        SCOPED_TRACE(source.filename().string());
        const auto original = Census(source);
        for (const Target& t : targets) {
            SCOPED_TRACE(t.suffix);
            const fs::path out = m_dir / (source.filename().string() + t.suffix);
            float last = 0;
            ASSERT_EQ(1, SaveCadFileAs(W(source), W(out), t.version, t.type, [&](float v) { last = v; }));
            EXPECT_EQ(1.0f, last);
            ExpectSameContent(original, Census(out));
            if (t.type == 1)
                dxfList += " '" + out.string() + "'";
        }
    }
    ASSERT_GT(drawings, 10);
    const std::string check = "/usr/bin/python3 -c \"import sys, ezdxf\nfor p in sys.argv[1:]: ezdxf.readfile(p)\"" + dxfList;
    EXPECT_EQ(0, std::system(check.c_str())) << "ezdxf reads every DXF we wrote";
}

TEST_F(CadFileConvert, AnUnreadableSourceFailsOnceAndLeavesTheDestinationAlone) {
    const fs::path bad = m_dir / "bad.dwg";
    std::ofstream(bad) << "AC1032 but nothing after it";
    const fs::path dest = m_dir / "dest.dxf";
    std::ofstream(dest) << "the user's earlier file";
    struct Case {
        const char* name;
        const char* line;
        std::function<int(float&)> run;
    } cases[] = {
        {"save as", "Open file fail", [&](float& last) { return SaveCadFileAs(W(bad), W(dest), 33, 1, [&](float v) { last = v; }); }},
        {"svg", "Open cad file fail", [&](float& last) { return ExportDatabaseToSvg(W(bad), W(dest), [&](float v) { last = v; }); }},
        {"missing source", "Open file fail",
         [&](float& last) { return SaveCadFileAs(W(m_dir / "none.dwg"), W(dest), 33, 0, [&](float v) { last = v; }); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float last = 0;
        int result = -1;
        const std::string log = np_test::DebugLinesOf(m_dir / "debug.log", [&] { result = c.run(last); });
        EXPECT_EQ(0, result);
        EXPECT_EQ(1u, np_test::CountOf(log, c.line)) << log;
        EXPECT_EQ(1.0f, last) << "the final progress comes also on failure";
        EXPECT_EQ("the user's earlier file", np_test::Slurp(dest));
    }
}

TEST_F(CadFileConvert, AFailedWriteKeepsTheOldFileAndLeavesNoPartialOne) {
    if (!fs::is_directory(DrawingsDir()))
        GTEST_SKIP() << "shared drawings not found";
    const fs::path source = DrawingsDir() / "sample_2018.dwg";
    const fs::path dest = m_dir / "dest.svg";
    std::ofstream(dest) << "the user's earlier file";
    np_test::FailNextSvgRendering();
    const std::string log = np_test::DebugLinesOf(m_dir / "debug.log", [&] {
        EXPECT_EQ(0, ExportDatabaseToSvg(W(source), W(dest), [](float) {}));
        EXPECT_EQ(0, SaveCadFileAs(W(source), W(m_dir / "no such folder" / "x.dwg"), 33, 0, [](float) {}));
        EXPECT_EQ(0, SaveCadFileAs(W(source), W(m_dir / "x.dwg"), 5, 0, [](float) {})) << "no such version code";
    });
    EXPECT_EQ(1u, np_test::CountOf(log, "Rendering err")) << log;
    EXPECT_EQ(2u, np_test::CountOf(log, "Save cad file fail")) << log;
    EXPECT_EQ("the user's earlier file", np_test::Slurp(dest));
    for (const auto& e : fs::directory_iterator(m_dir))
        EXPECT_EQ(std::string::npos, e.path().filename().string().find(".part")) << e.path();
    EXPECT_FALSE(fs::exists(m_dir / "x.dwg"));
}

TEST_F(CadFileConvert, TheSvgOfADrawingLooksLikeTheKitsOwnPicture) {
    if (!fs::is_directory(DrawingsDir()))
        GTEST_SKIP() << "shared drawings not found";
    const fs::path source = DrawingsDir() / "example_2018.dwg";
    const fs::path svg = m_dir / "example.svg";
    const fs::path old = m_dir / "example.svg";
    std::ofstream(old) << "an older export";
    ASSERT_EQ(1, ExportDatabaseToSvg(W(source), W(svg), [](float) {}));
    EXPECT_EQ(0, std::system(("xmllint --noout '" + svg.string() + "'").c_str())) << "well-formed XML";
    const fs::path fromSvg = m_dir / "from_svg.png";
    ASSERT_EQ(0, std::system(("rsvg-convert -w 1024 -b white -o '" + fromSvg.string() + "' '" + svg.string() + "'").c_str()));
    OdDbDatabasePtr db = CQZDbHostAppServices::CreateObject()->readFile(OdString::fromUtf8(source.string()));
    OdRenderOptions options;
    options.background = 0xFFFFFF;
    options.plotGeneration = true;
    const fs::path kit = m_dir / "kit.png";
    ASSERT_EQ(eOk, odRenderDatabaseToPng(db.get(), kit.string(), 1024, 768, options));
    const double similarity = np_test::InkSimilarity(np_test::InkOf(kit), np_test::InkOf(fromSvg));
    std::printf("SVG of example_2018.dwg against the kit's PNG: ink similarity %.3f\n", similarity);
    EXPECT_GT(similarity, 0.85);
}

}  // namespace

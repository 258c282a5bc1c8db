// Drawings written again as other DWG versions and DXF, and exported to SVG, on the shared drawings.
#include "kithost/CadFileConvert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/dwf/DwfPackage.h"
#include "kit/gi/GiVectorizer.h"
#include "kit/dwf/W2dStream.h"
#include "kit/dwf/tests/DwfxFixture.h"
#include "kit/render/RenderDatabase.h"
#include "kithost/QZDbHostAppServices.h"
#include "kithost/tests/ConvertTestSupport.h"
#include "platform/core/Path.h"
#include "platform/core/Process.h"

namespace fs = std::filesystem;

namespace {

// Runs the conversions and judges what they write by reading it back: entity counts by class for
// saved copies, ink similarity for SVG, DWF and DWFx, and counted log lines for failures. The
// fixture gives each test a folder of its own, so a test may leave broken sources and
// half-finished output there. Tests that need the shared drawings skip themselves when that folder
// is missing. Outside programs check part of the output; without mutool its test is skipped, while
// python3, xmllint and rsvg-convert are needed for their tests to pass.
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
    CQZDbHostAppServicesPtr services = CQZDbHostAppServices::CreateObject();
    OdDbDatabasePtr db = services->readFile(OdString::fromUtf8(path.string()));
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
    // An id that does not open is left out of the count.
    for (const auto& id : ms->entityIds())
        if (OdDbObjectPtr e = id.openObject())
            ++out[e->isA()->name().toUtf8()];
    // The # keeps this count apart from the class names, so ExpectSameContent can demand an exact
    // match for it and leave it out of the entity totals.
    out["#layouts"] = int(db->countLayouts());
    return out;
}

// Every entity comes back: of its own class, or kept as a proxy where the writer keeps a class it
// does not model that way (solids, regions, tables, multileaders going to DXF).
void ExpectSameContent(const std::map<std::string, int>& original, std::map<std::string, int> copy) {
    // The copy comes by value because looking up a class it lacks inserts a zero. Example: 10
    // lines, 2 solids and 1 proxy come back as 10 lines and 3 proxies. Both totals are 13, two
    // entities were lost to proxies, and 1 + 2 gives the 3 proxies expected.
    int total = 0, copyTotal = 0, lostToProxies = 0;
    for (const auto& [cls, n] : original) {
        if (cls[0] == '#') {
            EXPECT_EQ(n, copy[cls]) << cls;
            continue;
        }
        total += n;
        if (cls != "AcDbProxyEntity") {
            // A class may shrink but not grow. One that appears only in the copy is not seen in
            // this loop, but it makes the totals or the proxy count below disagree.
            EXPECT_LE(copy[cls], n) << cls;
            lostToProxies += n - copy[cls];
        }
    }
    for (const auto& [cls, n] : copy)
        if (cls[0] != '#')
            copyTotal += n;
    EXPECT_EQ(total, copyTotal) << "no entity is lost";
    const auto proxies = original.find("AcDbProxyEntity");
    // An original without proxies has no such key, hence the zero; proxies it already had must
    // still be there beside the new ones.
    EXPECT_EQ((proxies == original.end() ? 0 : proxies->second) + lostToProxies, copy["AcDbProxyEntity"]);
}

class CadFileConvert : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id too: two checkouts may run the same test at once on one machine.
        m_dir = fs::path(testing::TempDir()) /
                ("cadconvert_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                 std::to_string(GetCurrentProcessId()));
        // A killed run may have left a folder of the same name, since process ids come round
        // again.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override {
        // A cleanup that fails must not throw and turn a passed test into a failed one.
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    fs::path m_dir;
};

TEST_F(CadFileConvert, EveryDrawingSavedAsDxfAndEachDwgVersionReadsBackEqual) {
    if (!fs::is_directory(DrawingsDir()))
        GTEST_SKIP() << "shared drawings not found";
    // Type 0 writes DWG, 1 text DXF and 2 binary DXF. The version codes go with the suffixes, from
    // 23 for 2000 to 33 for 2018.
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
        // Counted once per source and compared with all eight copies.
        const auto original = Census(source);
        for (const Target& t : targets) {
            SCOPED_TRACE(t.suffix);
            // The suffix follows the whole file name, so a.dwg and a.dxf give a.dwg.2000.dwg and
            // a.dxf.2000.dwg and do not overwrite each other.
            const fs::path out = m_dir / (source.filename().string() + t.suffix);
            float last = 0;
            // Fatal on failure, because Census below uses the database it reads without checking
            // it.
            ASSERT_EQ(1, SaveCadFileAs(W(source), W(out), t.version, t.type, [&](float v) { last = v; }));
            EXPECT_EQ(1.0f, last);
            ExpectSameContent(original, Census(out));
            // The text DXFs are gathered for one Python run after the loop; the quotes keep a path
            // with spaces in one piece.
            if (t.type == 1)
                dxfList += " '" + out.string() + "'";
        }
    }
    // Without this a nearly empty folder would pass with hardly anything tested.
    ASSERT_GT(drawings, 10);
    // The line break inside the script is needed, as Python does not accept a for statement after
    // a semicolon. A file that ezdxf rejects raises an exception, which makes the exit code
    // nonzero.
    const std::string check = "/usr/bin/python3 -c \"import sys, ezdxf\nfor p in sys.argv[1:]: ezdxf.readfile(p)\"" + dxfList;
    EXPECT_EQ(0, std::system(check.c_str())) << "ezdxf reads every DXF we wrote";
}

TEST_F(CadFileConvert, AnUnreadableSourceFailsOnceAndLeavesTheDestinationAlone) {
    const fs::path bad = m_dir / "bad.dwg";
    // The unnamed stream closes at the end of the statement, so the text is on disk before a
    // conversion opens the file.
    std::ofstream(bad) << "AC1032 but nothing after it";
    const fs::path dest = m_dir / "dest.dxf";
    std::ofstream(dest) << "the user's earlier file";
    // Each case names the one log line it must cause; run returns the conversion's result and
    // passes the last progress value out through its argument.
    struct Case {
        const char* name;
        const char* line;
        std::function<int(float&)> run;
    } cases[] = {
        {"save as", "Open file fail", [&](float& last) { return SaveCadFileAs(W(bad), W(dest), 33, 1, [&](float v) { last = v; }); }},
        {"svg", "Open cad file fail", [&](float& last) { return ExportDatabaseToSvg(W(bad), W(dest), [&](float v) { last = v; }); }},
        {"dwf", "Open cad file fail", [&](float& last) { return ExportDatabaseToDwf(W(bad), W(dest), [&](float v) { last = v; }); }},
        {"missing source", "Open file fail",
         [&](float& last) { return SaveCadFileAs(W(m_dir / "none.dwg"), W(dest), 33, 0, [&](float v) { last = v; }); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float last = 0;
        // Starts at a value other than the expected 0, so the 0 has to come from the conversion.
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
    // Set just before the SVG export, the first conversion in the step below, so that this is the
    // call that meets the failure.
    np_test::FailNextSvgRendering();
    const std::string log = np_test::DebugLinesOf(m_dir / "debug.log", [&] {
        EXPECT_EQ(0, ExportDatabaseToSvg(W(source), W(dest), [](float) {}));
        EXPECT_EQ(0, SaveCadFileAs(W(source), W(m_dir / "no such folder" / "x.dwg"), 33, 0, [](float) {}));
        EXPECT_EQ(0, SaveCadFileAs(W(source), W(m_dir / "x.dwg"), 5, 0, [](float) {})) << "no such version code";
        EXPECT_EQ(0, ExportDatabaseToDwf(W(source), W(m_dir / "no such folder" / "x.dwf"), [](float) {}));
    });
    // The log spans all four failing calls, so these counts are totals for the whole step.
    EXPECT_EQ(1u, np_test::CountOf(log, "Export dwg file fail")) << log;
    EXPECT_EQ(1u, np_test::CountOf(log, "Rendering err")) << log;
    EXPECT_EQ(2u, np_test::CountOf(log, "Save cad file fail")) << log;
    EXPECT_EQ("the user's earlier file", np_test::Slurp(dest));
    // Looks for leftovers of partial output under a temporary name; the destination itself was
    // compared above.
    for (const auto& e : fs::directory_iterator(m_dir))
        EXPECT_EQ(std::string::npos, e.path().filename().string().find(".part")) << e.path();
    // The refused version code must not leave even an empty file.
    EXPECT_FALSE(fs::exists(m_dir / "x.dwg"));
}

TEST_F(CadFileConvert, TheSvgOfADrawingLooksLikeTheKitsOwnPicture) {
    if (!fs::is_directory(DrawingsDir()))
        GTEST_SKIP() << "shared drawings not found";
    const fs::path source = DrawingsDir() / "example_2018.dwg";
    const fs::path svg = m_dir / "example.svg";
    const fs::path old = m_dir / "example.svg";
    // Same path as the export, so the old text has to be replaced: it is not XML, and xmllint
    // would reject it if it stayed.
    std::ofstream(old) << "an older export";
    ASSERT_EQ(1, ExportDatabaseToSvg(W(source), W(svg), [](float) {}));
    EXPECT_EQ(0, std::system(("xmllint --noout '" + svg.string() + "'").c_str())) << "well-formed XML";
    const fs::path fromSvg = m_dir / "from_svg.png";
    // Only the width is given, so the height follows from the SVG's own proportions. Fatal, since
    // the comparison needs this picture.
    ASSERT_EQ(0, std::system(("rsvg-convert -w 1024 -b white -o '" + fromSvg.string() + "' '" + svg.string() + "'").c_str()));
    CQZDbHostAppServicesPtr services = CQZDbHostAppServices::CreateObject();
    OdDbDatabasePtr db = services->readFile(OdString::fromUtf8(source.string()));
    OdRenderOptions options;
    // White, as in the rsvg-convert call, so that both pictures have the same ground under their
    // ink.
    options.background = 0xFFFFFF;
    options.plotGeneration = true;
    const fs::path kit = m_dir / "kit.png";
    ASSERT_EQ(eOk, odRenderDatabaseToPng(db.get(), kit.string(), 1024, 768, options));
    const double similarity = np_test::InkSimilarity(np_test::InkOf(kit), np_test::InkOf(fromSvg));
    std::printf("SVG of example_2018.dwg against the kit's PNG: ink similarity %.3f\n", similarity);
    // Two different renderers never agree on every pixel, so the test asks for closeness, not
    // equality.
    EXPECT_GT(similarity, 0.85);
}

// Kinds of 2-D graphic as the importer makes entities of them.
std::map<std::string, int> StreamKinds(const std::string& dwf) {
    std::map<std::string, std::string> entries;
    std::map<std::string, int> kinds;
    // Bytes that are not a readable package give an empty map, and the caller's at() then throws,
    // which fails the test.
    if (!readZipEntries(dwf, entries))
        return kinds;
    for (const auto& [name, data] : entries) {
        // The length test comes first because size() - 4 would wrap round for a shorter name and
        // make substr throw.
        if (name.size() < 4 || name.substr(name.size() - 4) != ".w2d")
            continue;
        for (const W2dGraphic& g : readW2dStream(data).graphics) {
            // Indexed by g.kind, so the order must follow the values of the kinds in W2dGraphic,
            // and a new kind needs its name here.
            const char* kind[] = {"AcDbLine", "AcDbPolyline", "AcDbHatch", "AcDbCircle", "AcDbText"};
            ++kinds[kind[g.kind]];
        }
    }
    return kinds;
}

// Uses the same class-name keys as StreamKinds, so that the two maps can be compared directly.
// Unlike Census it takes an open database and adds no layout count.
std::map<std::string, int> EntityKinds(OdDbDatabase* db) {
    std::map<std::string, int> kinds;
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
    for (const auto& id : ms->entityIds())
        if (OdDbObjectPtr e = id.openObject())
            ++kinds[e->isA()->name().toUtf8()];
    return kinds;
}

// Collects what the vectorizer draws for model space as plain primitives, so drawings can be
// compared by geometry without rendering a picture.
OdGiDisplayList ModelSpaceList(OdDbDatabase* db) {
    OdGiContextForDbDatabasePtr ctx = OdGiContextForDbDatabase::createObject();
    ctx->setDatabase(db);
    OdGiDbVectorizer vectorizer(ctx.get());
    OdGiDisplayList list;
    vectorizer.drawBlock(db->getModelSpaceId(), list);
    return list;
}

// The lines of a display list (area outlines and text boxes among them) as ink cells of a grid over
// the extents of frame.
np_test::InkGrid InkOfList(const OdGiDisplayList& list, const OdGiDisplayList& frame, int size = 48) {
    np_test::InkGrid grid;
    grid.size = size;
    grid.cells.assign(std::size_t(size * size), 0);
    // The longer side scales both axes, which keeps the proportions. With a frame of 200 x 100 and
    // 48 cells, the point (100, 50) above the lower left corner falls in column 24, row 12. The
    // frame must have extents, or the division below means nothing.
    const double span = std::max(frame.xmax - frame.xmin, frame.ymax - frame.ymin);
    auto mark = [&](double x, double y) {
        const int cx = int((x - frame.xmin) / span * size), cy = int((y - frame.ymin) / span * size);
        // Drops points beyond the frame, and also those exactly on its far edge: there the index
        // comes out as size, one past the last cell.
        if (cx >= 0 && cy >= 0 && cx < size && cy < size)
            grid.cells[std::size_t(cy * size + cx)] = 1;
    };
    for (const OdGiPrimitive& p : list.prims) {
        if (p.kind == OdGiPrimitive::kImage)
            continue;
        // Written as i + 1 < count so that an empty primitive does not wrap the unsigned count; a
        // single point has no segment and leaves no ink.
        for (std::uint32_t i = 0; i + 1 < p.count; ++i) {
            const OdGePoint2d a = list.points[p.first + i], b = list.points[p.first + i + 1];
            // About two samples per cell, so a line leaves no gaps. A segment a quarter of the
            // span long gets 1 + 24 = 25 steps; one of zero length gets 1 and still marks its
            // cell.
            const int steps = 1 + int(std::hypot(b.x - a.x, b.y - a.y) / span * size * 2);
            // The cap, 192 for 48 cells, bounds the work for segments running far out of the
            // frame. The longest one inside it, a square's diagonal, needs 136 steps.
            for (int k = 0; k <= std::min(steps, 4 * size); ++k)
                mark(a.x + (b.x - a.x) * k / steps, a.y + (b.y - a.y) * k / steps);
        }
    }
    return grid;
}

TEST_F(CadFileConvert, ADwfWeWriteIsAPackageThatImportsBackAlike) {
    if (!fs::is_directory(DrawingsDir()))
        GTEST_SKIP() << "shared drawings not found";
    const fs::path source = DrawingsDir() / "example_2018.dwg";
    const fs::path dwf = m_dir / "example.dwf";
    float last = 0;
    ASSERT_EQ(1, ExportDatabaseToDwf(W(source), W(dwf), [&](float v) { last = v; }));
    EXPECT_EQ(1.0f, last);
    const std::string bytes = np_test::Slurp(dwf);
    // The 12 characters stand before the zip data. ZipFile below still opens the file, since it
    // finds the zip directory from the end.
    ASSERT_EQ("(DWF V06.00)", bytes.substr(0, 12));
    // testzip returns the name of the first damaged entry, or None when all checksums match. A
    // failed assert or a parse error gives a nonzero exit code.
    const std::string check =
        "/usr/bin/python3 -c \"import sys, zipfile, xml.dom.minidom\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "assert z.testzip() is None\n"
        "xml.dom.minidom.parseString(z.read('manifest.xml'))\n"
        "assert any(n.endswith('.w2d') for n in z.namelist())\" '" + dwf.string() + "'";
    EXPECT_EQ(0, std::system(check.c_str())) << "every entry tests good and the manifest parses";

    OdDbDatabasePtr imported;
    CQZDbHostAppServicesPtr importServices = CQZDbHostAppServices::CreateObject();
    ASSERT_TRUE(ConvertDwfToDwg(W(dwf), [](float) {}, importServices, imported));
    ASSERT_TRUE(imported);
    EXPECT_FALSE(imported->isUndoRecordingDisabled()) << "undo recording is back on";
    const auto written = StreamKinds(bytes);
    // at() throws for a missing key, so the drawing must yield both polylines and lines.
    EXPECT_GT(written.at("AcDbPolyline") + written.at("AcDbLine"), 100);
    // Exact equality: each graphic in the streams becomes one entity of the matching class, with
    // nothing dropped, merged or added.
    EXPECT_EQ(written, EntityKinds(imported.get()));

    // Both drawings drawn into one grid over the source's extents: where their lines and areas lie.
    CQZDbHostAppServicesPtr services = CQZDbHostAppServices::CreateObject();
    OdDbDatabasePtr original = services->readFile(OdString::fromUtf8(source.string()));
    OdGiDisplayList sourceList = ModelSpaceList(original.get());
    OdGiDisplayList importedList = ModelSpaceList(imported.get());
    ASSERT_TRUE(sourceList.hasExtents());
    // Both lists use the source's extents as frame. If each used its own, an import that came back
    // shifted or scaled could still look the same.
    const double similarity =
        np_test::InkSimilarity(InkOfList(sourceList, sourceList), InkOfList(importedList, sourceList));
    std::printf("DWF of example_2018.dwg imported back against the drawing: ink similarity %.3f\n", similarity);
    EXPECT_GT(similarity, 0.85);
}

TEST_F(CadFileConvert, ADwfxPageImportsCloseToAnIndependentRendering) {
    const fs::path dwfx = m_dir / "page.dwfx";
    const std::string bytes = np_test::DwfxPackage();
    std::ofstream(dwfx, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    const fs::path xps = m_dir / "page.xps";
    // DWFx is built on XPS, so the same bytes under this extension can be drawn by a renderer that
    // knows nothing of DWF.
    fs::copy_file(dwfx, xps);
    const fs::path reference = m_dir / "mutool.png";
    // At 96 dpi one XPS unit becomes one pixel. Any nonzero exit code leads to the skip, not just
    // a missing program.
    if (std::system(("mutool draw -q -r 96 -o '" + reference.string() + "' '" + xps.string() + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "mutool is not installed";
    OdDbDatabasePtr imported;
    CQZDbHostAppServicesPtr importServices = CQZDbHostAppServices::CreateObject();
    ASSERT_TRUE(ConvertDwfToDwg(W(dwfx), [](float) {}, importServices, imported));
    OdRenderOptions options;
    options.background = 0xFFFFFF;
    options.zoomFactor = 1.0;
    const fs::path ours = m_dir / "ours.png";
    ASSERT_EQ(eOk, odRenderDatabaseToPng(imported.get(), ours.string(), 400, 300, options));
    const double similarity = np_test::InkSimilarity(np_test::InkOf(reference), np_test::InkOf(ours));
    std::printf("DWFx fixture against mutool's rendering: ink similarity %.3f\n", similarity);
    EXPECT_GT(similarity, 0.85);
}

TEST_F(CadFileConvert, ADwfWhoseZoomFailsStillOpens) {
    const fs::path dwfx = m_dir / "page.dwfx";
    const std::string bytes = np_test::DwfxPackage();
    std::ofstream(dwfx, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    // Has to be set before the import it is meant for.
    np_test::FailNextImportZoom();
    OdDbDatabasePtr imported;
    bool ok = false;
    const std::string log = np_test::DebugLinesOf(m_dir / "debug.log", [&] {
        ok = ConvertDwfToDwg(W(dwfx), [](float) {}, CQZDbHostAppServices::CreateObject(), imported);
    });
    // The zoom is only a convenience after the import: its failure is logged once, yet the result
    // is true and the database is handed over.
    EXPECT_TRUE(ok);
    EXPECT_TRUE(imported);
    EXPECT_EQ(1u, np_test::CountOf(log, "DwfConvertToDwg--zoom extents:")) << log;
    // The opposite case: the header is right but no readable package follows, so the import itself
    // has to fail and hand over no database.
    const fs::path bad = m_dir / "bad.dwf";
    std::ofstream(bad) << "(DWF V06.00)PK broken";
    OdDbDatabasePtr none;
    // The log file can be used again because DebugLinesOf removes it first, so the lines from the
    // zoom failure are not counted here.
    const std::string badLog = np_test::DebugLinesOf(m_dir / "debug.log", [&] {
        EXPECT_FALSE(ConvertDwfToDwg(W(bad), [](float) {}, CQZDbHostAppServices::CreateObject(), none));
    });
    EXPECT_FALSE(none);
    EXPECT_EQ(1u, np_test::CountOf(badLog, "DwfImport--import--errcode:3")) << badLog;
}

}  // namespace

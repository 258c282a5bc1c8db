// Tables drawn from their cells: the shared drawings' table (DWG of every release whose cells we decode,
// and the DXF twins) draws from its cells the grid and texts its picture block holds; a table without
// a picture draws its cells (borders, merges, alignment, overrides); ezdxf's picture of the block and
// ours of the cells look alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbKeptData.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbTable.h"
#include "kit/gi/GiContextForDbDatabase.h"
#include "kit/gi/GiTable.h"
#include "kit/gi/GiVectorizer.h"
#include "kit/io/KitStartup.h"
#include "kit/render/RenderDatabase.h"
#include "kit/render/tests/RenderInk.h"
#include "platform/core/Process.h"
#include "kit/testdata/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

fs::path sharedDir() {
    return fs::path(NP_TEST_DATA_DIR) / "drawings";
}

fs::path tempDir() {
    return np::test::ScratchFolder("tables_");
}

OdDbDatabasePtr load(const fs::path& path) {
    odKitInitialize();
    OdDbDatabasePtr db = odDbCreateDatabase(false);
    try {
        if (db->readFile(OdString::fromUtf8(path.string())) != eOk)
            return OdDbDatabasePtr();
    } catch (const OdError&) {
        return OdDbDatabasePtr();  // refused as damaged
    }
    return db;
}

OdDbTablePtr firstTable(OdDbDatabase* db) {
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
    for (const auto& id : ms->entityIds())
        if (OdDbTablePtr t = OdDbTable::cast(id.openObject()))
            return t;
    return OdDbTablePtr();
}

// A drawing and its first table; both null when it does not load, the table null when it has none.
struct Loaded {
    OdDbDatabasePtr db;
    OdDbTablePtr table;
};
Loaded loadTable(const fs::path& path) {
    Loaded l{load(path), OdDbTablePtr()};
    if (!l.db.isNull())
        l.table = firstTable(l.db.get());
    return l;
}

// A table drawn from its cells alone, whatever its picture holds.
class Cells : public OdGiDrawable {
public:
    explicit Cells(const OdDbEntity* table) : m_table(table) {}
    bool worldDraw(OdGiWorldDraw* wd) const override {
        return odGiDrawTableCells(static_cast<OdGiDbVectorizer*>(wd), m_table);
    }

private:
    const OdDbEntity* m_table;
};

OdGiDisplayList drawnBy(OdDbDatabase* db, const OdDbEntity* e, bool cellsOnly) {
    OdGiContextForDbDatabasePtr ctx = OdGiContextForDbDatabase::createObject();
    ctx->setDatabase(db);
    OdGiDbVectorizer v(ctx.get());
    v.setDeviation(0.01);
    OdGiDisplayList list;
    if (cellsOnly) {
        OdSmartPtr<Cells> cells(new Cells(e));
        v.drawDrawable(cells.get(), list);
    } else {
        v.drawEntity(e, list);
    }
    return list;
}

// Takes away the graphics a table carries (the writing program's picture of it as a stream), so that it
// draws from its block or its cells.
void dropGraphics(OdDbTable* table) {
    table->upgradeOpen();
    table->keptData().graphics.clear();
    table->downgradeOpen();
}

// The straight strokes of a picture, each with its ends rounded to a thousandth, lowest end first;
// strokes of no length (a program's placeholder) are left out.
using Segment = std::tuple<long long, long long, long long, long long>;
std::set<Segment> segmentsOf(const OdGiDisplayList& l) {
    std::set<Segment> out;
    for (const auto& p : l.prims) {
        if (p.kind != OdGiPrimitive::kPolyline)
            continue;
        for (std::uint32_t i = 0; i + 1 < p.count; ++i) {
            const OdGePoint2d a = l.points[p.first + i], b = l.points[p.first + i + 1];
            Segment s{std::llround(a.x * 1000), std::llround(a.y * 1000), std::llround(b.x * 1000),
                      std::llround(b.y * 1000)};
            if (std::get<0>(s) == std::get<2>(s) && std::get<1>(s) == std::get<3>(s))
                continue;
            if (std::tie(std::get<2>(s), std::get<3>(s)) < std::tie(std::get<0>(s), std::get<1>(s)))
                s = {std::get<2>(s), std::get<3>(s), std::get<0>(s), std::get<1>(s)};
            out.insert(s);
        }
    }
    return out;
}

// Straight strokes cut where they meet others, so that one long line and its pieces compare equal:
// every stroke of `a` is covered by strokes of `b` and the other way round.
bool covers(const std::set<Segment>& a, const std::set<Segment>& b) {
    for (const auto& [x0, y0, x1, y1] : a) {
        // Only axis-parallel strokes are cut: a table's grid.
        double covered = 0;
        const double length = std::hypot(double(x1 - x0), double(y1 - y0));
        for (const auto& [u0, v0, u1, v1] : b) {
            if (x0 == x1 && u0 == u1 && u0 == x0)
                covered += std::max(0.0, double(std::min(y1, v1) - std::max(y0, v0)));
            else if (y0 == y1 && v0 == v1 && v0 == y0)
                covered += std::max(0.0, double(std::min(x1, u1) - std::max(x0, u0)));
        }
        if (covered < length - 2)
            return false;
    }
    return true;
}

// The box of each run of glyphs, rounded to a hundredth.
std::multiset<std::tuple<long long, long long, long long, long long>> textBoxesOf(const OdGiDisplayList& l) {
    std::multiset<std::tuple<long long, long long, long long, long long>> out;
    for (std::size_t i = 0; i < l.prims.size(); ++i) {
        if (l.prims[i].kind != OdGiPrimitive::kText)
            continue;
        double b[4] = {0, 0, 0, 0};
        if (!l.primBox(i, b))
            continue;
        out.emplace(std::llround(b[0] * 100), std::llround(b[1] * 100), std::llround(b[2] * 100),
                    std::llround(b[3] * 100));
    }
    return out;
}

TEST(RenderTables, SharedTablesCellsDrawWhatTheirPictureBlockHolds) {
    if (!fs::exists(sharedDir() / "example_2000.dwg"))
        GTEST_SKIP() << "shared drawings not found";
    // Every shared drawing with a table: the DWG of each release whose cells we decode, every DXF twin.
    const char* names[] = {"example_r13.dwg", "example_r14.dwg", "example_2000.dwg", "example_2004.dwg",
                           "example_2007.dwg", "example_2000.dxf",
                           "example_2004.dxf", "example_2007.dxf", "example_2010.dxf", "example_2013.dxf",
                           "example_2018.dxf"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        auto [db, table] = loadTable(sharedDir() / name);
        ASSERT_FALSE(table.isNull());
        // Without the graphics the file carries beside it, the table draws its picture block.
        dropGraphics(table.get());
        const OdGiDisplayList cells = drawnBy(db.get(), table.get(), true);
        const OdGiDisplayList picture = drawnBy(db.get(), table.get(), false);
        const std::set<Segment> a = segmentsOf(cells), b = segmentsOf(picture);
        ASSERT_FALSE(a.empty()) << "the cells draw a grid";
        EXPECT_TRUE(covers(a, b)) << "every border is in the picture";
        EXPECT_TRUE(covers(b, a)) << "every line of the picture is a border";
        EXPECT_EQ(textBoxesOf(picture), textBoxesOf(cells)) << "the texts sit where the picture has them";
    }
}

// Our fixture: a title merged over two columns, a header row with a text put bottom left and a red one,
// a data row with a text top left (the style's alignment) and a filled cell with no bottom border. The
// table's corner is (10, 50), its columns 30 and 20 wide, its rows 10, 8 and 8 high, its margins 1.
TEST(RenderTables, ATableWithoutItsPictureDrawsItsCells) {
    auto [db, table] = loadTable(fs::path(NP_SOURCE_DIR) / "kit/render/tests/table_cells.dxf");
    ASSERT_FALSE(table.isNull());
    const OdGiDisplayList l = drawnBy(db.get(), table.get(), false);
    const std::set<Segment> grid = segmentsOf(l);
    auto line = [](double x0, double y0, double x1, double y1) {
        return std::set<Segment>{{std::llround(x0 * 1000), std::llround(y0 * 1000), std::llround(x1 * 1000),
                                  std::llround(y1 * 1000)}};
    };
    // The outline but the filled cell's bottom, the rows' lines, the inner column line below the title.
    for (const auto& expected : {line(10, 50, 60, 50), line(10, 24, 40, 24), line(10, 24, 10, 50),
                                 line(60, 24, 60, 50), line(10, 40, 60, 40), line(10, 32, 60, 32),
                                 line(40, 24, 40, 40)})
        EXPECT_TRUE(covers(expected, grid)) << std::get<0>(*expected.begin()) << " " << std::get<1>(*expected.begin());
    EXPECT_FALSE(covers(line(40, 40, 40, 50), grid)) << "no column line through the merged title";
    EXPECT_FALSE(covers(line(40, 24, 60, 24), grid)) << "the filled cell's bottom border is off";
    bool filled = false;
    for (std::size_t i = 0; i < l.prims.size(); ++i) {
        double box[4] = {0, 0, 0, 0};
        EXPECT_TRUE(l.primBox(i, box));
        if (l.prims[i].kind == OdGiPrimitive::kPolygon && l.prims[i].color.colorIndex() == 3 &&
            std::abs(box[0] - 40) < 1e-6 && std::abs(box[1] - 24) < 1e-6 && std::abs(box[2] - 60) < 1e-6 &&
            std::abs(box[3] - 32) < 1e-6)
            filled = true;
    }
    EXPECT_TRUE(filled) << "the cell's own fill, green";
    // The texts are where multiline texts of the cells' place, alignment, height and width are: the
    // title in the middle of both columns, A bottom left, B in the middle (red), x top left, each inside
    // the margins, at its row's height.
    struct Expected {
        const wchar_t* text;
        double x, y;
        OdDbMText::AttachmentPoint attachment;
        double height, width;
        int color;
    };
    const Expected expected[] = {{L"Title", 35, 45, OdDbMText::kMiddleCenter, 4, 48, 7},
                                 {L"A", 11, 33, OdDbMText::kBottomLeft, 3, 28, 7},
                                 {L"B", 50, 36, OdDbMText::kMiddleCenter, 3, 18, 1},
                                 {L"x", 11, 31, OdDbMText::kTopLeft, 2.5, 28, 7}};
    std::multiset<std::tuple<long long, long long, long long, long long>> want;
    for (const Expected& e : expected) {
        OdDbMTextPtr m = OdDbMText::createObject();
        m->setDatabaseDefaults(db.get());
        m->setLocation(OdGePoint3d(e.x, e.y, 0));
        m->setAttachment(e.attachment);
        m->setFlowDirection(OdDbMText::kByStyle);
        m->setTextHeight(e.height);
        m->setWidth(e.width);
        m->setColorIndex(std::uint16_t(e.color));
        m->setContents(e.text);
        const auto boxes = textBoxesOf(drawnBy(db.get(), m.get(), false));
        want.insert(boxes.begin(), boxes.end());
    }
    EXPECT_EQ(want, textBoxesOf(l));
    std::size_t red = 0;
    for (const auto& p : l.prims)
        red += p.kind == OdGiPrimitive::kText && p.color.isByACI() && p.color.colorIndex() == 1;
    EXPECT_EQ(1u, red) << "B's own colour";
}

// Groups that lie about the table never draw past what they hold: counts that do not match draw no cells,
// spans past the table's edge stop at it, a height below zero counts as none.
TEST(RenderTables, DamagedTableGroupsDrawOnlyWhatTheyHold) {
    std::ifstream in(fs::path(NP_SOURCE_DIR) / "kit/render/tests/table_cells.dxf");
    const std::string fixture((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(fixture.empty());
    auto variant = [&](const std::string& from, const std::string& to, const char* name) {
        std::string text = fixture;
        const std::size_t at = text.find(from);
        EXPECT_NE(std::string::npos, at) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        const fs::path path = tempDir() / name;
        std::ofstream(path) << text;
        return load(path);
    };
    struct Case {
        const char* name;
        std::string from, to;
        bool draws;
    };
    const Case cases[] = {
        {"rows.dxf", " 91\n3\n", " 91\n1000000000\n", false},
        {"columns.dxf", " 92\n2\n", " 92\n3\n", false},
        {"span.dxf", "175\n2\n", "175\n30000\n", true},
        {"height.dxf", "141\n10.0\n", "141\n-10.0\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OdDbDatabasePtr db = variant(c.from, c.to, c.name);
        ASSERT_FALSE(db.isNull());
        OdDbTablePtr table = firstTable(db.get());
        ASSERT_FALSE(table.isNull());
        const OdGiDisplayList l = drawnBy(db.get(), table.get(), false);
        EXPECT_EQ(c.draws, !l.prims.empty());
        for (std::size_t i = 0; i < l.prims.size(); ++i) {
            double b[4] = {0, 0, 0, 0};
            EXPECT_TRUE(l.primBox(i, b));
            // Within the table's columns; a text may stand over a row that lost its height, not far.
            EXPECT_TRUE(b[0] >= 9 && b[2] <= 61 && b[1] >= 20 && b[3] <= 55) << "at the table";
        }
    }
}

// A table read from DWG whose picture block was emptied (and whose file carries no graphics for it)
// draws the grid and texts the block held, from its cells.
TEST(RenderTables, DwgTablesWithAnEmptyBlockDrawTheirCells) {
    if (!fs::exists(sharedDir() / "example_2000.dwg"))
        GTEST_SKIP() << "shared drawings not found";
    for (const char* name : {"example_r14.dwg", "example_2000.dwg", "example_2004.dwg", "example_2007.dwg"}) {
        SCOPED_TRACE(name);
        auto [db, table] = loadTable(sharedDir() / name);
        ASSERT_FALSE(table.isNull());
        dropGraphics(table.get());
        const OdGiDisplayList before = drawnBy(db.get(), table.get(), false);
        ASSERT_FALSE(segmentsOf(before).empty());
        // Empty the block the table names.
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(table->keptData().dwgHandles.front().openObject());
        ASSERT_FALSE(block.isNull());
        for (const auto& id : block->entityIds())
            OdDbEntity::cast(id.openObject(OdDb::kForWrite))->erase();
        const OdGiDisplayList after = drawnBy(db.get(), table.get(), false);
        EXPECT_TRUE(covers(segmentsOf(before), segmentsOf(after)));
        EXPECT_TRUE(covers(segmentsOf(after), segmentsOf(before)));
        EXPECT_EQ(textBoxesOf(before), textBoxesOf(after));
    }
}

// Tables of 2010 and later DWG draw their picture block when the file carries no graphics for them: the
// same grid and texts as their DXF twin's.
TEST(RenderTables, NewerDwgTablesDrawTheirBlockWithoutGraphics) {
    if (!fs::exists(sharedDir() / "example_2010.dwg"))
        GTEST_SKIP() << "shared drawings not found";
    for (const char* name : {"example_2010", "example_2013", "example_2018"}) {
        SCOPED_TRACE(name);
        auto [dwg, table] = loadTable(sharedDir() / (std::string(name) + ".dwg"));
        auto [dxf, twin] = loadTable(sharedDir() / (std::string(name) + ".dxf"));
        ASSERT_FALSE(table.isNull());
        ASSERT_FALSE(twin.isNull());
        dropGraphics(table.get());
        dropGraphics(twin.get());
        const OdGiDisplayList ours = drawnBy(dwg.get(), table.get(), false);
        const OdGiDisplayList theirs = drawnBy(dxf.get(), twin.get(), false);
        ASSERT_FALSE(segmentsOf(theirs).empty());
        EXPECT_EQ(segmentsOf(theirs), segmentsOf(ours));
        EXPECT_EQ(textBoxesOf(theirs), textBoxesOf(ours));
    }
}

// The kit's own files keep a DWG table's data and its style's (DXF and other releases carry them as the
// records of that form, or as proxy records): read back, the table still draws its cells with the
// style's text heights, its own release's style and the other form's alike.
TEST(RenderTables, DwgTablesKeepTheirCellsThroughTheKitsOwnFiles) {
    if (!fs::exists(sharedDir() / "example_2004.dwg"))
        GTEST_SKIP() << "shared drawings not found";
    for (const char* source : {"example_2004.dwg", "example_2013.dwg"}) {
        auto [db, table] = loadTable(sharedDir() / source);
        ASSERT_FALSE(table.isNull());
        const OdGiDisplayList original = drawnBy(db.get(), table.get(), true);
        ASSERT_FALSE(segmentsOf(original).empty());
        for (auto [format, release, name] : {std::tuple{OdDb::kDxf, OdDb::vAC32, "saved.dxf"},
                                             std::tuple{OdDb::kDwg, OdDb::vAC32, "saved_2018.dwg"},
                                             std::tuple{OdDb::kDwg, OdDb::vAC15, "saved_2000.dwg"}}) {
            SCOPED_TRACE(std::string(source) + " " + name);
            const fs::path path = tempDir() / name;
            ASSERT_EQ(eOk, db->writeFile(OdString::fromUtf8(path.string()), format, release));
            OdDbDatabasePtr back = load(path);
            ASSERT_FALSE(back.isNull());
            OdDbTablePtr again = firstTable(back.get());
            ASSERT_FALSE(again.isNull());
            const OdGiDisplayList l = drawnBy(back.get(), again.get(), true);
            EXPECT_EQ(segmentsOf(original), segmentsOf(l));
            EXPECT_EQ(textBoxesOf(original), textBoxesOf(l));
        }
    }
}

// ezdxf draws a table from its picture block; ours of the same table from its cells alone looks like it.
TEST(RenderTables, CellsLookLikeEzdxfsPictureOfTheBlock) {
    if (!fs::exists(sharedDir() / "example_2000.dxf"))
        GTEST_SKIP() << "shared drawings not found";
    if (std::system("/usr/bin/python3 -c 'import ezdxf, matplotlib' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 with ezdxf and matplotlib is needed";
    constexpr int kW = 400, kH = 300, kCell = 4;
    const fs::path dir = tempDir();
    const std::string source = fs::path(NP_SOURCE_DIR).string();
    const std::string make = "/usr/bin/python3 '" + source + "/kit/render/tests/table_pictures.py' '" +
                             (sharedDir() / "example_2000.dxf").string() + "' '" + dir.string() + "'";
    ASSERT_EQ(0, std::system(make.c_str()));
    const std::string reference = "/usr/bin/python3 '" + source + "/kit/render/tests/ezdxf_reference.py' " +
                                  std::to_string(kW) + " " + std::to_string(kH) + " '" +
                                  (dir / "table_block.dxf").string() + "' '" + (dir / "ezdxf.png").string() +
                                  "' >/dev/null 2>&1";
    ASSERT_EQ(0, std::system(reference.c_str()));
    auto [db, table] = loadTable(dir / "table_cells.dxf");
    ASSERT_FALSE(table.isNull());
    ASSERT_TRUE(table->keptData().graphics.empty());
    OdRenderOptions options;
    options.block = db->getModelSpaceId();
    ASSERT_EQ(eOk, odRenderDatabaseToPng(db.get(), (dir / "ours.png").string(), kW, kH, options));
    const double best = kgfx_test::bestSimilarity(kgfx_test::inkOf(dir / "ours.png", kCell),
                                                  kgfx_test::inkOf(dir / "ezdxf.png", kCell));
    std::printf("[ similarity ] table cells %.3f\n", best);
    EXPECT_GE(best, 0.7);
}

}  // namespace

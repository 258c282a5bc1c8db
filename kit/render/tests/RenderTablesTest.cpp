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
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbKeptData.h"
#include "kit/db/DbTable.h"
#include "kit/gi/GiContextForDbDatabase.h"
#include "kit/gi/GiTable.h"
#include "kit/gi/GiVectorizer.h"
#include "kit/io/KitStartup.h"
#include "kit/render/RenderDatabase.h"
#include "kit/render/tests/RenderInk.h"
#include "platform/core/Process.h"

namespace fs = std::filesystem;

namespace {

fs::path sharedDir() {
    return fs::path(NP_TEST_DATA_DIR) / "drawings";
}

[[maybe_unused]] fs::path tempDir() {
    fs::path dir = fs::path(testing::TempDir()) / ("tables_" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(dir);
    return dir;
}

OdDbDatabasePtr load(const fs::path& path) {
    odKitInitialize();
    OdDbDatabasePtr db = odDbCreateDatabase(false);
    if (db->readFile(OdString::fromUtf8(path.string())) != eOk)
        return OdDbDatabasePtr();
    return db;
}

OdDbTablePtr firstTable(OdDbDatabase* db) {
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
    for (const auto& id : ms->entityIds())
        if (OdDbTablePtr t = OdDbTable::cast(id.openObject()))
            return t;
    return OdDbTablePtr();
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
        if (l.prims[i].kind == OdGiPrimitive::kPolyline)
            continue;
        const double* b = &l.bounds[4 * i];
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
        OdDbDatabasePtr db = load(sharedDir() / name);
        ASSERT_FALSE(db.isNull());
        OdDbTablePtr table = firstTable(db.get());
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

}  // namespace

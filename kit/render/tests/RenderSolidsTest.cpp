// Solids and regions of the shared drawings drawn from their modeler data: the releases that keep it as
// SAT text in the record (2000 to 2010) and those that keep it as SAB in the drawing's data store (2013 and
// later, DWG and DXF) describe the same shapes, so they must draw the same edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kit/db/Db3dSolid.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbBody.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbRegion.h"
#include "kit/gi/GiVectorizer.h"
#include "kit/io/KitStartup.h"
#include "kit/render/RenderDatabase.h"
#include "kit/render/tests/RenderInk.h"
#include "platform/core/Process.h"

namespace fs = std::filesystem;

namespace {

fs::path drawings() {
    return fs::path(NP_TEST_DATA_DIR) / "drawings";
}

OdDbDatabasePtr load(const fs::path& path) {
    odKitInitialize();
    OdDbDatabasePtr db = odDbCreateDatabase(false);
    if (db->readFile(OdString::fromUtf8(path.string())) != eOk)
        return OdDbDatabasePtr();
    return db;
}

bool isShape(const OdDbEntity* e) {
    return OdDb3dSolid::cast(e) || OdDbRegion::cast(e) || OdDbBody::cast(e);
}

// The edges one entity draws, each as its points rounded to a thousandth and in a direction of its own
// (lowest end first), sorted: two sources drawing the same edges give the same list.
using Edges = std::vector<std::vector<std::pair<long long, long long>>>;

Edges edgesOf(OdDbDatabase* db, const OdDbEntity* e) {
    OdGiContextForDbDatabasePtr ctx = OdGiContextForDbDatabase::createObject();
    ctx->setDatabase(db);
    OdGiDbVectorizer v(ctx.get());
    v.setDeviation(0.01);
    OdGiDisplayList list;
    v.drawEntity(e, list);
    Edges out;
    for (const auto& p : list.prims) {
        std::vector<std::pair<long long, long long>> pts;
        for (std::uint32_t i = 0; i < p.count; ++i) {
            const OdGePoint2d& q = list.points[p.first + i];
            pts.emplace_back(std::llround(q.x * 1000), std::llround(q.y * 1000));
        }
        if (!pts.empty() && pts.back() < pts.front())
            std::reverse(pts.begin(), pts.end());
        out.push_back(std::move(pts));
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The edges of every solid, region and body of the model space, by handle.
std::map<std::uint64_t, Edges> shapesOf(OdDbDatabase* db) {
    std::map<std::uint64_t, Edges> out;
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
    for (const auto& id : ms->entityIds()) {
        OdDbEntityPtr e = OdDbEntity::cast(id.openObject());
        if (!e.isNull() && isShape(e.get()))
            out[id.getHandle().value()] = edgesOf(db, e.get());
    }
    return out;
}

TEST(RenderSolids, BinaryModelerDataDrawsTheEdgesItsTextTwinDraws) {
    if (!fs::exists(drawings() / "example_2000.dwg"))
        GTEST_SKIP() << "shared drawings not found";
    OdDbDatabasePtr text = load(drawings() / "example_2000.dwg");
    ASSERT_FALSE(text.isNull());
    const std::map<std::uint64_t, Edges> reference = shapesOf(text.get());
    ASSERT_EQ(3u, reference.size()) << "two regions and a solid";
    for (const auto& [handle, edges] : reference)
        EXPECT_FALSE(edges.empty()) << std::hex << handle;
    for (const char* name : {"example_r13.dwg", "example_r14.dwg", "example_2004.dwg", "example_2007.dwg",
                             "example_2010.dwg", "example_2013.dwg", "example_2018.dwg", "example_r13.dxf",
                             "example_r14.dxf", "example_2000.dxf", "example_2013.dxf", "example_2018.dxf"}) {
        SCOPED_TRACE(name);
        OdDbDatabasePtr db = load(drawings() / name);
        ASSERT_FALSE(db.isNull());
        EXPECT_EQ(reference, shapesOf(db.get()));
    }
}

// Only the solids and regions of a drawing, drawn to a picture of the model space.
kgfx_test::InkGrid shapesPicture(const fs::path& drawing, const fs::path& png) {
    OdDbDatabasePtr db = load(drawing);
    if (db.isNull())
        return {};
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
    for (const auto& id : ms->entityIds()) {
        OdDbEntityPtr e = OdDbEntity::cast(id.openObject(OdDb::kForWrite));
        if (!e.isNull() && !isShape(e.get()))
            e->erase();
    }
    OdRenderOptions options;
    options.block = db->getModelSpaceId();
    if (odRenderDatabaseToPng(db.get(), png.string(), 400, 300, options) != eOk)
        return {};
    return kgfx_test::inkOf(png, 4);
}

TEST(RenderSolids, ADrawingOfOnlySolidsHasInkWhereItsTextTwinHasIt) {
    if (!fs::exists(drawings() / "example_2000.dwg"))
        GTEST_SKIP() << "shared drawings not found";
    fs::path dir = fs::path(testing::TempDir()) / ("solids_" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(dir);
    const kgfx_test::InkGrid text = shapesPicture(drawings() / "example_2000.dwg", dir / "text.png");
    ASSERT_GT(text.w, 0);
    ASSERT_GT(std::count(text.cells.begin(), text.cells.end(), 1), 0) << "the text form draws";
    for (const char* name : {"example_2018.dwg", "example_2018.dxf"}) {
        SCOPED_TRACE(name);
        const kgfx_test::InkGrid binary = shapesPicture(drawings() / name, dir / (std::string(name) + ".png"));
        ASSERT_EQ(text.w, binary.w);
        ASSERT_EQ(text.h, binary.h);
        EXPECT_EQ(text.cells, binary.cells) << "ink in the same cells";
    }
}

}  // namespace

// Drawings with coordinates far out, infinite lines, NaN and dashes too small to count draw what they
// can and never blank the picture; every conversion to pixels and grid cells stays in range (the
// sanitizer build halts on one that does not).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbRay.h"
#include "kit/io/KitStartup.h"
#include "kit/render/RenderDatabase.h"
#include "kit/render/fuzz/RenderFuzzTarget.h"
#include "kit/render/tests/RenderInk.h"
#include "kit/render/tests/RenderTestDb.h"
#include "kit/testdata/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Ink of the picture as cells of 10 pixels; the near line runs corner to corner when it is framed.
struct Picture {
    OdResult result = eOk;
    kgfx_test::InkGrid ink;
    int inkedCells() const {
        int n = 0;
        for (unsigned char c : ink.cells)
            n += c;
        return n;
    }
    // Ink within a cell of each of the diagonal's cells: the near line (0,0)-(1,1) framed.
    bool diagonalDrawn() const {
        for (int i = 1; i + 1 < ink.w; ++i) {
            const int row = ink.h - 1 - i;
            if (!(ink.at(i, row) || ink.at(i - 1, row) || ink.at(i + 1, row)))
                return false;
        }
        return ink.w > 2;
    }
};

Picture draw(OdDbDatabase* db, const fs::path& png) {
    Picture p;
    OdRenderOptions options;
    options.lineWeights = 0;
    p.result = odRenderDatabaseToPng(db, png.string(), 200, 200, options);
    if (p.result == eOk)
        p.ink = kgfx_test::inkOf(png, 10);
    return p;
}

OdDbObjectId add(OdDbDatabase* db, OdDbEntity* e) {
    e->setDatabaseDefaults(db);
    return kgfx_test::openBlock(db->getModelSpaceId())->appendOdDbEntity(e);
}

OdDbObjectId addLine(OdDbDatabase* db, double x0, double y0, double x1, double y1) {
    return add(db, kgfx_test::makeLine(x0, y0, x1, y1).get());
}

template <class T>
void addInfinite(OdDbDatabase* db, double x, double y, double dx, double dy) {
    OdSmartPtr<T> r = T::createObject();
    r->setBasePoint(OdGePoint3d(x, y, 0));
    r->setUnitDir(OdGeVector3d(dx, dy, 0));
    add(db, r.get());
}

// A line from (0, 0.2) to (x, 0.2) in a linetype of dashes and gaps 1e-9 long.
void addDashedLine(OdDbDatabase* db, double x) {
    OdDbObjectId lt = kgfx_test::addLinetype(db, L"TINY", {1e-9, -1e-9});
    OdDbLinePtr l = kgfx_test::makeLine(0, 0.2, x, 0.2);
    l->setDatabaseDefaults(db);
    l->setLinetype(lt);
    kgfx_test::openBlock(db->getModelSpaceId())->appendOdDbEntity(l.get());
}

TEST(RenderFarCoordinates, ALineAtTheEdgeOfTheDoublesLeavesTheNearLineDrawn) {
    // Two lines as a text drawing: the second spans the whole range of doubles; its extents are
    // infinite although every coordinate is finite.
    const fs::path dir = np::test::ScratchFolder("kgfx_far_");
    const fs::path dxf = dir / "far.dxf";
    std::ofstream(dxf) << "0\nSECTION\n2\nENTITIES\n"
                          "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n"
                          "0\nLINE\n8\n0\n10\n1e308\n20\n-1e308\n30\n0\n11\n-1e308\n21\n1e308\n31\n0\n"
                          "0\nENDSEC\n0\nEOF\n";
    odKitInitialize();
    OdDbDatabasePtr db = odDbCreateDatabase(false);
    ASSERT_EQ(eOk, db->readFile(OdString::fromUtf8(dxf.string())));
    const Picture p = draw(db.get(), dir / "far.png");
    ASSERT_EQ(eOk, p.result);
    EXPECT_TRUE(p.diagonalDrawn()) << p.inkedCells() << " cells inked";
}

struct Hostile {
    const char* what;
    std::function<void(OdDbDatabase*)> add;
    bool nearLineFramed;  // the extents are the near line's, so it runs corner to corner
};

TEST(RenderFarCoordinates, HostileEntitiesBesideANearLineDrawWithoutBlankingIt) {
    const Hostile cases[] = {
        {"a ray", [](OdDbDatabase* db) { addInfinite<OdDbRay>(db, 0.5, 0, 0.3, 1); }, true},
        {"a ray far away", [](OdDbDatabase* db) { addInfinite<OdDbRay>(db, 1e19, -1e19, -1, 1); }, true},
        {"an xline", [](OdDbDatabase* db) { addInfinite<OdDbXline>(db, 0, 1, 1, -1); }, true},
        {"an xline at 1e300", [](OdDbDatabase* db) { addInfinite<OdDbXline>(db, 1e300, 1e300, 1, 0.5); }, true},
        {"a line to 1e308", [](OdDbDatabase* db) { addLine(db, 0, 1, 1e308, 1e308); }, true},
        {"a line to -1e308", [](OdDbDatabase* db) { addLine(db, -1e308, 0.5, 1, 0.5); }, true},
        {"a line across 1e20", [](OdDbDatabase* db) { addLine(db, -1e20, 1e20, 1e20, -1e20); }, false},
        {"a line at 1e20", [](OdDbDatabase* db) { addLine(db, 1e20, 1e20, 1e20 + 1e5, 1e20); }, false},
        {"a NaN end", [](OdDbDatabase* db) { addLine(db, 0, 1, kNaN, 0.5); }, true},
        {"a NaN line", [](OdDbDatabase* db) { addLine(db, kNaN, kNaN, kNaN, kNaN); }, true},
        {"a dash of 1e-9", [](OdDbDatabase* db) { addDashedLine(db, 1); }, true},
        {"a dash of 1e-9 on a line to 1e20", [](OdDbDatabase* db) { addDashedLine(db, 1e20); }, false},
    };
    odKitInitialize();
    const fs::path dir = np::test::ScratchFolder("kgfx_hostile_");
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.what);
        OdDbDatabasePtr db = odDbCreateDatabase(true);
        addLine(db.get(), 0, 0, 1, 1);
        c.add(db.get());
        const Picture p = draw(db.get(), dir / "hostile.png");
        ASSERT_EQ(eOk, p.result);
        if (c.nearLineFramed) {
            EXPECT_TRUE(p.diagonalDrawn()) << p.inkedCells() << " cells inked";
        }
    }
}

// The fuzz step over the drawing code reads each reproducer and draws its model and layouts.
TEST(RenderFarCoordinates, TheDrawingFuzzStepDrawsTheReproducers) {
    const std::string entities = "0\nSECTION\n2\nENTITIES\n";
    const std::string end = "0\nENDSEC\n0\nEOF\n";
    const std::string line = "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n";
    const struct {
        const char* what;
        std::string data;
    } cases[] = {
        {"a line at the edge of the doubles",
         entities + line + "0\nLINE\n8\n0\n10\n1e308\n20\n-1e308\n30\n0\n11\n-1e308\n21\n1e308\n31\n0\n" + end},
        {"a ray", entities + line + "0\nRAY\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n" + end},
        {"an xline far out",
         entities + line + "0\nXLINE\n8\n0\n10\n1e300\n20\n-1e300\n30\n0\n11\n0.6\n21\n0.8\n31\n0\n" + end},
        {"a header out of range", "0\nSECTION\n2\nHEADER\n9\n$LUNITS\n40\n1e45\n0\nENDSEC\n" + entities + line + end},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_GE(renderFuzzOne(reinterpret_cast<const std::uint8_t*>(c.data.data()), c.data.size()), 1);
    }
}

}  // namespace

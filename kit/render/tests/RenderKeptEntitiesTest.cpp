// Entities the kit keeps as read (multilines, ...) drawn from the data they carry: from drawings ezdxf
// writes, from the DWG the kit writes of them in several releases, and from the shared drawings.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbMline.h"
#include "kit/gi/GiVectorizer.h"
#include "kit/io/KitStartup.h"
#include "platform/core/Process.h"

namespace fs = std::filesystem;

namespace {

fs::path tempDir() {
    fs::path dir = fs::path(testing::TempDir()) / ("kept_" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(dir);
    return dir;
}

bool haveEzdxf() {
    static const bool have = fs::exists("/usr/bin/python3") &&
                             std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") == 0;
    return have;
}

// The drawings of the ezdxf script, made once per run.
fs::path madeDrawings() {
    static const fs::path dir = [] {
        fs::path d = tempDir() / "made";
        fs::create_directories(d);
        fs::path script = fs::path(NP_SOURCE_DIR) / "kit/render/tests/kept_entities.py";
        std::string cmd = "/usr/bin/python3 '" + script.string() + "' '" + d.string() + "'";
        EXPECT_EQ(0, std::system(cmd.c_str()));
        return d;
    }();
    return dir;
}

#define SKIP_WITHOUT_EZDXF() \
    if (!haveEzdxf())        \
        GTEST_SKIP() << "python3 with ezdxf is needed to make the drawings";

OdDbDatabasePtr load(const fs::path& path) {
    odKitInitialize();
    OdDbDatabasePtr db = odDbCreateDatabase(false);
    if (db->readFile(OdString::fromUtf8(path.string())) != eOk)
        return OdDbDatabasePtr();
    return db;
}

// The drawing as read, and as read back from the DWG the kit writes of it in each release.
struct Source {
    std::string what;
    OdDbDatabasePtr db;
};

std::vector<Source> sourcesOf(const fs::path& dxf) {
    std::vector<Source> out;
    OdDbDatabasePtr db = load(dxf);
    EXPECT_FALSE(db.isNull()) << dxf;
    if (db.isNull())
        return out;
    out.push_back({"DXF", db});
    for (auto [release, name] : {std::pair{OdDb::vAC15, "2000"}, std::pair{OdDb::vAC18, "2004"},
                                 std::pair{OdDb::vAC21, "2007"}, std::pair{OdDb::vAC24, "2010"},
                                 std::pair{OdDb::vAC27, "2013"}, std::pair{OdDb::vAC32, "2018"}}) {
        fs::path dwg = tempDir() / (dxf.stem().string() + "_" + name + ".dwg");
        EXPECT_EQ(eOk, db->writeFile(OdString::fromUtf8(dwg.string()), OdDb::kDwg, release)) << name;
        OdDbDatabasePtr back = load(dwg);
        EXPECT_FALSE(back.isNull()) << name;
        if (!back.isNull())
            out.push_back({std::string("DWG ") + name, back});
    }
    return out;
}

// What one entity draws.
OdGiDisplayList drawn(OdDbDatabase* db, const OdDbEntity* e) {
    OdGiContextForDbDatabasePtr ctx = OdGiContextForDbDatabase::createObject();
    ctx->setDatabase(db);
    OdGiDbVectorizer v(ctx.get());
    v.setDeviation(0.01);
    OdGiDisplayList list;
    v.drawEntity(e, list);
    return list;
}

// Every model-space entity of a class, in drawing order.
template <class T>
std::vector<OdSmartPtr<T>> entitiesOf(OdDbDatabase* db) {
    std::vector<OdSmartPtr<T>> out;
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
    for (const auto& id : ms->entityIds())
        if (OdSmartPtr<T> e = T::cast(id.openObject()))
            out.push_back(e);
    return out;
}

std::vector<OdGePoint2d> pointsOf(const OdGiDisplayList& l, const OdGiPrimitive& p) {
    return {l.points.begin() + p.first, l.points.begin() + p.first + p.count};
}

// Whether a primitive of the kind passes through both points (within tol) with the colour given.
bool hasStroke(const OdGiDisplayList& l, OdGiPrimitive::Kind kind, const OdGePoint2d& a, const OdGePoint2d& b,
               int aci = -1, double tol = 1e-6) {
    for (const auto& p : l.prims) {
        if (p.kind != kind || (aci >= 0 && !(p.color.isByACI() && p.color.colorIndex() == aci)))
            continue;
        auto pts = pointsOf(l, p);
        auto near = [&](const OdGePoint2d& q) {
            return std::any_of(pts.begin(), pts.end(), [&](const OdGePoint2d& r) { return r.distanceTo(q) < tol; });
        };
        if (near(a) && near(b))
            return true;
    }
    return false;
}

// A digest of the primitives, for comparing what two sources draw.
std::string digest(const OdGiDisplayList& l) {
    double sum = 0;
    for (const auto& p : l.points)
        sum += p.x + 3 * p.y;
    for (const auto& p : l.prims)
        sum += p.color.color() % 1000 + p.kind * 7;
    return std::to_string(l.prims.size()) + "/" + std::to_string(l.points.size()) + "/" +
           std::to_string(std::llround(sum * 1000));
}

TEST(RenderKeptEntities, MultilineDrawsItsStylesElementsFillJointsAndCaps) {
    SKIP_WITHOUT_EZDXF();
    for (const Source& s : sourcesOf(madeDrawings() / "mline.dxf")) {
        SCOPED_TRACE(s.what);
        auto mlines = entitiesOf<OdDbMline>(s.db.get());
        ASSERT_EQ(2u, mlines.size());
        OdGiDisplayList wall = drawn(s.db.get(), mlines[0].get());
        // Top justification at scale 2: the elements run at 0, -2 and -4 from the path, in their colours;
        // the inner corner's miter puts the elements' corners on the diagonal.
        EXPECT_TRUE(hasStroke(wall, OdGiPrimitive::kPolyline, {10, 10}, {60, 10}, 1));
        EXPECT_TRUE(hasStroke(wall, OdGiPrimitive::kPolyline, {10, 8}, {62, 8}, 3));
        EXPECT_TRUE(hasStroke(wall, OdGiPrimitive::kPolyline, {64, 6}, {64, 50}, 5));
        EXPECT_TRUE(hasStroke(wall, OdGiPrimitive::kPolygon, {10, 10}, {10, 6}, 8)) << "the fill";
        EXPECT_TRUE(hasStroke(wall, OdGiPrimitive::kPolyline, {60, 10}, {64, 6})) << "the joint";
        EXPECT_TRUE(hasStroke(wall, OdGiPrimitive::kPolyline, {10, 10}, {10, 6})) << "the start cap";
        EXPECT_TRUE(hasStroke(wall, OdGiPrimitive::kPolyline, {60, 50}, {64, 50})) << "the end cap";
        // Round caps: half circles beyond either end, centred on the path.
        OdGiDisplayList round = drawn(s.db.get(), mlines[1].get());
        EXPECT_TRUE(hasStroke(round, OdGiPrimitive::kPolyline, {10, 85}, {5, 80}, -1, 1e-3));
        EXPECT_TRUE(hasStroke(round, OdGiPrimitive::kPolyline, {50, 75}, {55, 80}, -1, 1e-3));
    }
}

TEST(RenderKeptEntities, SharedDrawingsMultilinesDrawTheSameFromDwgAndDxf) {
    fs::path dir = fs::path(NP_TEST_DATA_DIR) / "drawings";
    if (!fs::is_directory(dir))
        GTEST_SKIP() << "shared drawings not found";
    int compared = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".dwg")
            continue;
        fs::path dxf = fs::path(entry.path()).replace_extension(".dxf");
        if (!fs::exists(dxf))
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        OdDbDatabasePtr a = load(entry.path()), b = load(dxf);
        ASSERT_FALSE(a.isNull());
        ASSERT_FALSE(b.isNull());
        auto ma = entitiesOf<OdDbMline>(a.get()), mb = entitiesOf<OdDbMline>(b.get());
        ASSERT_EQ(ma.size(), mb.size());
        for (std::size_t i = 0; i < ma.size(); ++i) {
            OdGiDisplayList la = drawn(a.get(), ma[i].get()), lb = drawn(b.get(), mb[i].get());
            EXPECT_GE(la.prims.size(), 2u) << "a multiline draws its elements";
            EXPECT_EQ(digest(la), digest(lb));
            ++compared;
        }
    }
    EXPECT_GT(compared, 0) << "the shared drawings hold multilines";
}

}  // namespace

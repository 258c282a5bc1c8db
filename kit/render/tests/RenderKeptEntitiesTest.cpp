// Entities the kit keeps as read (multilines, ...) drawn from the data they carry: from drawings ezdxf
// writes, from the DWG the kit writes of them in several releases, and from the shared drawings.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbKeptData.h"
#include "kit/db/DbLeader.h"
#include "kit/db/DbMLeader.h"
#include "kit/db/DbMline.h"
#include "kit/db/DbPoint.h"
#include "kit/db/DbRasterImage.h"
#include "kit/db/DbRegion.h"
#include "kit/db/Db3dSolid.h"
#include "kit/db/DbBody.h"
#include "kit/db/DbSurface.h"
#include "kit/gi/GiVectorizer.h"
#include "kit/io/KitStartup.h"
#include "kit/render/RenderDatabase.h"
#include "kit/render/tests/RenderEzdxfDrawings.h"
#include "kit/render/tests/RenderInk.h"
#include "platform/gdi/ImageCodec.h"
#include "platform/core/Process.h"
#include "kit/testdata/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

fs::path tempDir() {
    return np::test::ScratchFolder("kept_");
}

using render_test::haveEzdxf;

// The drawings of the ezdxf script, made once per run.
fs::path madeDrawings() {
    static const fs::path dir = render_test::runDrawingScript("kept_entities.py", tempDir() / "made");
    return dir;
}

OdDbDatabasePtr load(const fs::path& path) {
    return render_test::loadDrawing(path);
}

using render_test::Source;

std::vector<Source> sourcesOf(const fs::path& dxf) {
    return render_test::drawingSources(dxf, tempDir());
}

OdGiDisplayList drawn(OdDbDatabase* db, const OdDbEntity* e) {
    return render_test::drawnEntity(db, e);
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

TEST(RenderKeptEntities, PointsShowTheDrawingsPointStyle) {
    SKIP_WITHOUT_EZDXF();
    for (const Source& s : sourcesOf(madeDrawings() / "points.dxf")) {
        SCOPED_TRACE(s.what);
        auto points = entitiesOf<OdDbPoint>(s.db.get());
        ASSERT_EQ(2u, points.size());
        OdGiDisplayList plain = drawn(s.db.get(), points[0].get());
        // A cross corner to corner of the 4-unit box, and a circle of radius 2.
        EXPECT_TRUE(hasStroke(plain, OdGiPrimitive::kPolyline, {8, 8}, {12, 12}));
        EXPECT_TRUE(hasStroke(plain, OdGiPrimitive::kPolyline, {8, 12}, {12, 8}));
        EXPECT_TRUE(hasStroke(plain, OdGiPrimitive::kPolyline, {12, 10}, {8, 10}, -1, 1e-3)) << "the circle";
        // Turned by its angle: the cross stands upright.
        OdGiDisplayList turned = drawn(s.db.get(), points[1].get());
        const double d = 2 * std::sqrt(2.0);
        EXPECT_TRUE(hasStroke(turned, OdGiPrimitive::kPolyline, {30, 10 - d}, {30, 10 + d}, -1, 1e-6));
    }
}

// The highest place where a drawn line crosses the vertical at x (-inf when none does).
double highestAt(const OdGiDisplayList& l, double x) {
    double best = -1e300;
    for (const auto& p : l.prims)
        for (std::uint32_t i = 1; i < p.count; ++i) {
            const OdGePoint2d a = l.points[p.first + i - 1], b = l.points[p.first + i];
            if ((a.x - x) * (b.x - x) > 0 || a.x == b.x)
                continue;
            best = std::max(best, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x));
        }
    return best;
}

TEST(RenderKeptEntities, MultileadersAndSplineLeadersDrawFromTheirData) {
    SKIP_WITHOUT_EZDXF();
    for (const Source& s : sourcesOf(madeDrawings() / "leaders.dxf")) {
        SCOPED_TRACE(s.what);
        auto mleaders = entitiesOf<OdDbMLeader>(s.db.get());
        ASSERT_EQ(2u, mleaders.size());
        OdGiDisplayList straight = drawn(s.db.get(), mleaders[0].get());
        EXPECT_TRUE(hasStroke(straight, OdGiPrimitive::kPolyline, {0, 0}, {10, 9})) << "the leader line";
        EXPECT_TRUE(hasStroke(straight, OdGiPrimitive::kPolyline, {10, 9}, {18, 9})) << "the landing";
        EXPECT_TRUE(hasStroke(straight, OdGiPrimitive::kPolygon, {0, 0}, {0, 0})) << "the arrowhead at the tip";
        bool text = false;
        for (const auto& p : straight.prims)
            for (std::uint32_t i = 0; i < p.count; ++i)
                text = text || (straight.points[p.first + i].x > 19.5 && straight.points[p.first + i].y > 6);
        EXPECT_TRUE(text) << "the text right of the landing";
        // The spline leader bends through its vertex instead of running straight to it.
        OdGiDisplayList curved = drawn(s.db.get(), mleaders[1].get());
        EXPECT_TRUE(hasStroke(curved, OdGiPrimitive::kPolyline, {0, 40}, {10, 44}, -1, 1e-6));
        EXPECT_GT(highestAt(curved, 5), 49.9);
        EXPECT_GT(curved.points.size(), 20u);
        auto plain = entitiesOf<OdDbLeader>(s.db.get());
        ASSERT_EQ(1u, plain.size());
        OdGiDisplayList leader = drawn(s.db.get(), plain[0].get());
        // Straight segments would be at 85 at x = 5; the curve through (10, 90) runs above them.
        EXPECT_GT(highestAt(leader, 5), 86);
    }
}

TEST(RenderKeptEntities, SolidsAndRegionsDrawTheirEdges) {
    SKIP_WITHOUT_EZDXF();
    for (const Source& s : sourcesOf(madeDrawings() / "solids.dxf")) {
        SCOPED_TRACE(s.what);
        std::vector<OdDbEntityPtr> shapes;
        for (const auto& e : entitiesOf<OdDbEntity>(s.db.get()))
            if (OdDbRegion::cast(e.get()) || OdDb3dSolid::cast(e.get()) || OdDbSurface::cast(e.get()))
                shapes.push_back(e);
        ASSERT_EQ(3u, shapes.size());
        for (const auto& e : shapes) {
            SCOPED_TRACE(e->isA()->name().toUtf8());
            OdGiDisplayList l = drawn(s.db.get(), e.get());
            EXPECT_EQ(4u, l.prims.size()) << "three lines and an arc";
            EXPECT_TRUE(hasStroke(l, OdGiPrimitive::kPolyline, {100, 0}, {110, 0}));
            EXPECT_NEAR(15, highestAt(l, 105), 1e-6) << "the arc's top";
        }
    }
}

// Meshes, helices and underlays come in as proxies; they draw from their groups.
TEST(RenderKeptEntities, MeshesHelicesAndUnderlayFramesDraw) {
    SKIP_WITHOUT_EZDXF();
    for (const Source& s : sourcesOf(madeDrawings() / "others.dxf")) {
        SCOPED_TRACE(s.what);
        std::map<std::string, OdGiDisplayList> byName;
        for (const auto& e : entitiesOf<OdDbEntity>(s.db.get()))
            if (const OdDbProxyData* kept = odDbKeptDataOf(e.get()))
                byName[kept->originalDxfName.toUtf8()] = drawn(s.db.get(), e.get());
        ASSERT_EQ(3u, byName.size());
        const OdGiDisplayList& mesh = byName["MESH"];
        EXPECT_EQ(2u, mesh.prims.size()) << "the outlines of both faces";
        EXPECT_TRUE(hasStroke(mesh, OdGiPrimitive::kPolyline, {0, 10}, {10, 10}));
        EXPECT_TRUE(hasStroke(mesh, OdGiPrimitive::kPolyline, {20, 0}, {10, 10}));
        const OdGiDisplayList& helix = byName["HELIX"];
        ASSERT_FALSE(helix.prims.empty());
        double far = 0;
        for (const auto& p : helix.points)
            far = std::max(far, p.distanceTo(OdGePoint2d(50, 0)));
        EXPECT_NEAR(5, far, 0.05) << "in plan a circle of radius 5";
        EXPECT_GT(helix.points.size(), 50u);
        const OdGiDisplayList& frame = byName["PDFUNDERLAY"];
        EXPECT_TRUE(hasStroke(frame, OdGiPrimitive::kPolyline, {100, 0}, {120, 10})) << "the clip, scaled";
    }
}

// Multilines, tables, multileaders and proxies of the shared drawings: each draws, and the same from the
// DWG and from its DXF twin.
TEST(RenderKeptEntities, SharedDrawingsKeptEntitiesDrawTheSameFromDwgAndDxf) {
    fs::path dir = fs::path(NP_TEST_DATA_DIR) / "drawings";
    if (!fs::is_directory(dir))
        GTEST_SKIP() << "shared drawings not found";
    std::map<std::string, int> drawnKinds;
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
        for (const auto& eb : entitiesOf<OdDbEntity>(b.get()))
            if (odDbKeptDataOf(eb.get()) && !drawn(b.get(), eb.get()).prims.empty())
                ++drawnKinds[eb->isA()->name().toUtf8() + " from DXF"];
        for (const auto& ea : entitiesOf<OdDbEntity>(a.get())) {
            if (!odDbKeptDataOf(ea.get()))
                continue;
            const std::string kind = ea->isA()->name().toUtf8();
            SCOPED_TRACE(kind);
            OdGiDisplayList la = drawn(a.get(), ea.get());
            if (!la.prims.empty())
                ++drawnKinds[kind];
            OdDbObjectId idb = b->getOdDbObjectId(ea->objectId().getHandle());
            OdDbEntityPtr eb = OdDbEntity::cast(idb.openObject());
            if (eb.isNull() || eb->isA() != ea->isA()) {
                // The twins hold different entities here (an older release's proxy, say).
                std::printf("[ reader difference, not compared ] %s %s\n", entry.path().filename().c_str(),
                            kind.c_str());
                continue;
            }
            if (la.prims.empty() && (kind == "AcDbRegion" || kind == "AcDb3dSolid")) {
                // Releases whose records keep the modeler data elsewhere (its binary form in a section of
                // its own) carry no text here: nothing to draw from the DWG.
                std::printf("[ modeler data not in the record, not compared ] %s %s\n",
                            entry.path().filename().c_str(), kind.c_str());
                continue;
            }
            EXPECT_EQ(digest(la), digest(drawn(b.get(), eb.get())));
        }
    }
    for (std::string kind : {"AcDbMline", "AcDbTable", "AcDbMLeader", "AcDbRegion", "AcDb3dSolid"}) {
        EXPECT_GT(drawnKinds[kind], 0) << kind << " draws from DWG";
        EXPECT_GT(drawnKinds[kind + " from DXF"], 0) << kind << " draws from DXF";
    }
    // A multileader saved for an older release (R14) is a record of its DWG data in the DXF: read as the
    // multileader it stands for, as from the DWG, every multileader draws from both.
    EXPECT_EQ(drawnKinds["AcDbMLeader from DXF"], drawnKinds["AcDbMLeader"]);
}

// The shared drawing's splined leader draws as a curve, the same from the DWG and from its DXF twin.
TEST(RenderKeptEntities, SharedSplinedLeaderDrawsAsACurveFromDwgAndDxf) {
    fs::path dir = fs::path(NP_TEST_DATA_DIR) / "drawings" / "entities-2018";
    if (!fs::exists(dir / "Leader.dwg") || !fs::exists(dir / "Leader.dxf"))
        GTEST_SKIP() << "shared drawings not found";
    std::string first;
    for (const char* name : {"Leader.dwg", "Leader.dxf"}) {
        SCOPED_TRACE(name);
        OdDbDatabasePtr db = load(dir / name);
        ASSERT_FALSE(db.isNull());
        auto leaders = entitiesOf<OdDbLeader>(db.get());
        ASSERT_EQ(1u, leaders.size());
        ASSERT_TRUE(leaders[0]->isSplined());
        OdGiDisplayList l = drawn(db.get(), leaders[0].get());
        // Three vertices: straight segments would be two short runs; the curve is sampled finely.
        std::size_t most = 0;
        for (const auto& p : l.prims)
            most = std::max<std::size_t>(most, p.count);
        EXPECT_GT(most, 10u);
        if (first.empty())
            first = digest(l);
        else
            EXPECT_EQ(first, digest(l));
    }
}

// The graphics of tables, multileaders and proxies go out with them in the DWG and DXF the kit writes, so
// they draw the same when read back.
TEST(RenderKeptEntities, CarriedGraphicsSurviveTheKitsOwnFiles) {
    fs::path dir = fs::path(NP_TEST_DATA_DIR) / "drawings";
    if (!fs::is_directory(dir))
        GTEST_SKIP() << "shared drawings not found";
    for (const char* name : {"example_2018.dxf", "example_r14.dxf"}) {
        SCOPED_TRACE(name);
        std::vector<Source> sources = sourcesOf(dir / name);
        ASSERT_GE(sources.size(), 2u);
        std::map<std::uint64_t, std::string> expected;
        for (const auto& e : entitiesOf<OdDbEntity>(sources[0].db.get()))
            if (const OdDbProxyData* kept = odDbKeptDataOf(e.get()); kept && !odDbEntityGraphics(*kept).empty())
                expected[std::uint64_t(e->objectId().getHandle())] = digest(drawn(sources[0].db.get(), e.get()));
        ASSERT_FALSE(expected.empty());
        for (std::size_t i = 1; i < sources.size(); ++i) {
            SCOPED_TRACE(sources[i].what);
            for (const auto& [handle, want] : expected) {
                OdDbEntityPtr e = OdDbEntity::cast(sources[i].db->getOdDbObjectId(OdDbHandle(handle)).openObject());
                ASSERT_FALSE(e.isNull()) << handle;
                EXPECT_EQ(want, digest(drawn(sources[i].db.get(), e.get()))) << e->isA()->name().toUtf8();
            }
        }
    }
}

// A linked picture draws its pixels; one whose file is missing draws its frame with the file's name.
TEST(RenderKeptEntities, PicturesDrawAndMissingOnesShowTheirFileName) {
    SKIP_WITHOUT_EZDXF();
    const std::vector<std::uint32_t> pixels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF,
                                               0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(np::gdi::EncodePng(pixels.data(), 4, 2, 4, false, png));
    std::ofstream(madeDrawings() / "present.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    OdDbDatabasePtr db = load(madeDrawings() / "images.dxf");
    ASSERT_FALSE(db.isNull());
    auto images = entitiesOf<OdDbRasterImage>(db.get());
    ASSERT_EQ(2u, images.size());
    OdGiDisplayList shown = drawn(db.get(), images[0].get());
    ASSERT_EQ(1u, shown.prims.size());
    EXPECT_EQ(OdGiPrimitive::kImage, shown.prims[0].kind);
    EXPECT_EQ(4, shown.images[0].data->width);
    OdGiDisplayList missing = drawn(db.get(), images[1].get());
    ASSERT_GE(missing.prims.size(), 2u) << "the frame and the name";
    EXPECT_TRUE(hasStroke(missing, OdGiPrimitive::kPolyline, {20, 0}, {60, 20}) ||
                hasStroke(missing, OdGiPrimitive::kPolygon, {20, 0}, {60, 20}))
        << "the frame";
    // The name's glyphs lie inside the frame, in its lower left, no taller than a tenth of it.
    double xmin = 1e300, xmax = -1e300, ymax = -1e300;
    for (std::size_t i = 1; i < missing.prims.size(); ++i) {
        double b[4] = {0, 0, 0, 0};
        EXPECT_TRUE(missing.primBox(i, b));
        xmin = std::min(xmin, b[0]);
        xmax = std::max(xmax, b[2]);
        ymax = std::max(ymax, b[3]);
    }
    EXPECT_GT(xmin, 20);
    EXPECT_LT(xmax, 60);
    EXPECT_LT(ymax, 4);
}

// Where ezdxf's drawing add-on draws the type too, our picture looks like its picture (it shows points
// as dots whatever the point style, so they are checked by geometry alone).
TEST(RenderKeptEntities, MadeDrawingsLookLikeEzdxfsRendering) {
    SKIP_WITHOUT_EZDXF();
    if (std::system("/usr/bin/python3 -c 'import matplotlib' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "matplotlib is needed for ezdxf's pictures";
    constexpr int kW = 400, kH = 300, kCell = 4;
    const fs::path script = fs::path(NP_SOURCE_DIR) / "kit/render/tests/ezdxf_reference.py";
    const char* names[] = {"mline", "leaders"};
    std::string command = "/usr/bin/python3 '" + script.string() + "' " + std::to_string(kW) + " " + std::to_string(kH);
    for (const char* name : names)
        command += " '" + (madeDrawings() / (std::string(name) + ".dxf")).string() + "' '" +
                   (tempDir() / (std::string(name) + "_ref.png")).string() + "'";
    ASSERT_EQ(0, std::system((command + " >/dev/null 2>&1").c_str()));
    for (const char* name : names) {
        SCOPED_TRACE(name);
        OdDbDatabasePtr db = load(madeDrawings() / (std::string(name) + ".dxf"));
        ASSERT_FALSE(db.isNull());
        const fs::path ours = tempDir() / (std::string(name) + "_ours.png");
        OdRenderOptions options;
        options.block = db->getModelSpaceId();
        ASSERT_EQ(eOk, odRenderDatabaseToPng(db.get(), ours.string(), kW, kH, options));
        const double best = kgfx_test::bestSimilarity(kgfx_test::inkOf(ours, kCell),
                                                      kgfx_test::inkOf(tempDir() / (std::string(name) + "_ref.png"), kCell));
        std::printf("[ similarity ] %s %.3f\n", name, best);
        EXPECT_GE(best, 0.6);
    }
}

// Every drawing the tests make renders to a picture with ink, from DXF and from the kit's DWG of it.
TEST(RenderKeptEntities, EveryMadeDrawingRendersWithInk) {
    SKIP_WITHOUT_EZDXF();
    for (const char* name : {"mline.dxf", "points.dxf", "leaders.dxf", "solids.dxf", "others.dxf", "images.dxf"}) {
        for (const Source& s : sourcesOf(madeDrawings() / name)) {
            SCOPED_TRACE(std::string(name) + " " + s.what);
            OdGiRasterImagePtr image = odRenderDatabaseToImage(s.db.get(), 320, 240);
            ASSERT_FALSE(image.isNull());
            ASSERT_GE(image->colorDepth() / 8, 3u);
            EXPECT_GT(kgfx_test::inkPixelsOf(*image), 100u) << "the picture shows the drawing";
        }
    }
}

// Solids and regions of the shared drawings: the releases that keep their modeler data as SAT text in the
// record (R13 to 2010) and those that keep it as SAB in the drawing's data store (2013 and later, DWG
// and DXF) describe the same shapes, so they must draw the same edges.
bool isShape(const OdDbEntity* e) {
    return OdDb3dSolid::cast(e) || OdDbRegion::cast(e) || OdDbBody::cast(e);
}

// The edges one entity draws, each as its points rounded to a thousandth and in a direction of its own
// (lowest end first), sorted: two sources drawing the same edges give the same list.
using Edges = std::vector<std::vector<std::pair<long long, long long>>>;

Edges edgesOf(OdDbDatabase* db, const OdDbEntity* e) {
    const OdGiDisplayList list = drawn(db, e);
    Edges out;
    for (const auto& p : list.prims) {
        std::vector<std::pair<long long, long long>> pts;
        for (const OdGePoint2d& q : pointsOf(list, p))
            pts.emplace_back(std::llround(q.x * 1000), std::llround(q.y * 1000));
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
    if (!db)
        return out;  // a drawing that did not load has none
    for (const auto& e : entitiesOf<OdDbEntity>(db))
        if (isShape(e.get()))
            out[e->objectId().getHandle().value()] = edgesOf(db, e.get());
    return out;
}

TEST(RenderKeptEntities, BinaryModelerDataDrawsTheEdgesItsTextTwinDraws) {
    const fs::path dir = fs::path(NP_TEST_DATA_DIR) / "drawings";
    if (!fs::exists(dir / "example_2000.dwg"))
        GTEST_SKIP() << "shared drawings not found";
    OdDbDatabasePtr text = load(dir / "example_2000.dwg");
    ASSERT_FALSE(text.isNull());
    const std::map<std::uint64_t, Edges> reference = shapesOf(text.get());
    ASSERT_EQ(3u, reference.size()) << "two regions and a solid";
    for (const auto& [handle, edges] : reference)
        EXPECT_FALSE(edges.empty()) << std::hex << handle;
    for (const char* name : {"example_r13.dwg", "example_r14.dwg", "example_2004.dwg", "example_2007.dwg",
                             "example_2010.dwg", "example_2013.dwg", "example_2018.dwg", "example_r13.dxf",
                             "example_r14.dxf", "example_2000.dxf", "example_2013.dxf", "example_2018.dxf"}) {
        SCOPED_TRACE(name);
        OdDbDatabasePtr db = load(dir / name);
        ASSERT_FALSE(db.isNull());
        EXPECT_EQ(reference, shapesOf(db.get()));
    }
}

// Each solid and region of a DXF file, sorted, with whether ezdxf finds its modeler data.
std::vector<std::string> ezdxfModelerData(const fs::path& dxf) {
    const fs::path report = dxf.string() + ".txt";
    const std::string cmd =
        "/usr/bin/python3 -c \"import ezdxf,sys\n"
        "doc=ezdxf.readfile(sys.argv[1])\n"
        "for e in doc.modelspace().query('3DSOLID REGION BODY'):\n"
        "  print(e.dxftype(), 'data' if (e.sab or e.sat) else 'empty')\" '" +
        dxf.string() + "' > '" + report.string() + "'";
    EXPECT_EQ(0, std::system(cmd.c_str()));
    std::ifstream in(report);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

const std::vector<std::string> kAllWithData = {"3DSOLID data", "REGION data", "REGION data"};

// Saving a drawing keeps its solids whatever release it is saved in: the data store of 2013 and later
// and the SAT text in the record of older releases read back to the same edges, and ezdxf finds the
// modeler data of each solid in the DXF files.
TEST(RenderKeptEntities, SolidsSavedInAnyReleaseReadBackToTheSameEdges) {
    const fs::path dir = fs::path(NP_TEST_DATA_DIR) / "drawings";
    if (!fs::exists(dir / "example_2000.dwg"))
        GTEST_SKIP() << "shared drawings not found";
    // The edges the SAT text of the 2000 drawing draws, as the other tests of solids take them.
    const std::map<std::uint64_t, Edges> reference = shapesOf(load(dir / "example_2000.dwg").get());
    ASSERT_EQ(3u, reference.size());
    struct Target {
        const char* name;
        OdDb::SaveType type;
        OdDb::DwgVersion version;
    };
    const Target targets[] = {{"2000.dxf", OdDb::kDxf, OdDb::vAC15}, {"2013.dxf", OdDb::kDxf, OdDb::vAC27},
                              {"2018.dxf", OdDb::kDxf, OdDb::vAC32}, {"2018b.dxf", OdDb::kDxb, OdDb::vAC32},
                              {"2000.dwg", OdDb::kDwg, OdDb::vAC15}, {"2013.dwg", OdDb::kDwg, OdDb::vAC27},
                              {"2018.dwg", OdDb::kDwg, OdDb::vAC32}};
    // The drawings of 2013 and later keep SAB; those of older releases only SAT, which goes into the
    // record even from 2013 on (where ezdxf looks for SAB in the data store alone).
    for (const char* source : {"example_2018.dwg", "example_2018.dxf", "example_2000.dwg", "example_2000.dxf"}) {
        const bool sab = std::string(source).find("2018") != std::string::npos;
        for (const Target& t : targets) {
            SCOPED_TRACE(std::string(source) + " as " + t.name);
            OdDbDatabasePtr db = load(dir / source);
            ASSERT_FALSE(db.isNull());
            const fs::path saved = tempDir() / (std::string("solids_") + source + "." + t.name);
            ASSERT_EQ(eOk, db->writeFile(OdString::fromUtf8(saved.string()), t.type, t.version));
            OdDbDatabasePtr back = load(saved);
            ASSERT_FALSE(back.isNull()) << "our reader refuses what we wrote";
            EXPECT_EQ(reference, shapesOf(back.get()));
            if (t.type != OdDb::kDwg && (sab || t.version < OdDb::vAC27) && haveEzdxf()) {
                EXPECT_EQ(kAllWithData, ezdxfModelerData(saved));
            }
        }
    }
    // A 2018 drawing saved as DWG holds the SAB in the records; saved from there as DXF 2018, it goes
    // back into the data store.
    OdDbDatabasePtr db = load(dir / "example_2018.dwg");
    ASSERT_FALSE(db.isNull());
    const fs::path dwg = tempDir() / "solids_again.dwg", dxf = tempDir() / "solids_again.dxf";
    ASSERT_EQ(eOk, db->writeFile(OdString::fromUtf8(dwg.string()), OdDb::kDwg, OdDb::vAC32));
    OdDbDatabasePtr again = load(dwg);
    ASSERT_FALSE(again.isNull());
    ASSERT_EQ(eOk, again->writeFile(OdString::fromUtf8(dxf.string()), OdDb::kDxf, OdDb::vAC32));
    OdDbDatabasePtr back = load(dxf);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(reference, shapesOf(back.get()));
    if (haveEzdxf()) {
        EXPECT_EQ(kAllWithData, ezdxfModelerData(dxf));
    }
}

// The record of a solid is rewritten for the release written up to its extended data, which follow it
// unchanged.
TEST(RenderKeptEntities, RewrittenSolidRecordsKeepTheirExtendedData) {
    const fs::path dir = fs::path(NP_TEST_DATA_DIR) / "drawings";
    if (!fs::exists(dir / "example_2018.dwg"))
        GTEST_SKIP() << "shared drawings not found";
    for (const char* source : {"example_2018.dwg", "example_2018.dxf"}) {
        for (OdDb::SaveType type : {OdDb::kDxf, OdDb::kDxb}) {
            for (OdDb::DwgVersion version : {OdDb::vAC15, OdDb::vAC32}) {
                SCOPED_TRACE(std::string(source) + " as " + std::to_string(int(version)) +
                             (type == OdDb::kDxb ? " binary" : ""));
                OdDbDatabasePtr db = load(dir / source);
                ASSERT_FALSE(db.isNull());
                std::map<std::uint64_t, std::string> marks;
                for (const auto& e : entitiesOf<OdDbEntity>(db.get())) {
                    if (!isShape(e.get()))
                        continue;
                    const std::uint64_t h = e->objectId().getHandle().value();
                    marks[h] = "solid " + std::to_string(h);
                    OdResBufPtr x = OdResBuf::newRb(OdResBuf::kDxfRegAppName, OdString(L"ACAD"));
                    x->setNext(OdResBuf::newRb(OdResBuf::kDxfXdAsciiString, OdString::fromUtf8(marks[h])));
                    ASSERT_EQ(eOk, OdDbEntity::cast(e->objectId().openObject(OdDb::kForWrite))->setXData(x));
                }
                ASSERT_EQ(3u, marks.size());
                const fs::path saved = tempDir() / (std::string("xdata_") + source + ".dxf");
                ASSERT_EQ(eOk, db->writeFile(OdString::fromUtf8(saved.string()), type, version));
                OdDbDatabasePtr back = load(saved);
                ASSERT_FALSE(back.isNull());
                std::map<std::uint64_t, std::string> read;
                for (const auto& e : entitiesOf<OdDbEntity>(back.get())) {
                    OdResBufPtr x = e->xData(L"ACAD");
                    if (isShape(e.get()) && x && x->next())
                        read[e->objectId().getHandle().value()] = x->next()->getString().toUtf8();
                }
                EXPECT_EQ(marks, read);
                EXPECT_EQ(3u, shapesOf(back.get()).size());
            }
        }
    }
}

// Only the solids and regions of a drawing, drawn to a picture of the model space.
kgfx_test::InkGrid shapesPicture(const fs::path& drawing, const fs::path& png) {
    OdDbDatabasePtr db = load(drawing);
    if (db.isNull())
        return {};
    for (const auto& e : entitiesOf<OdDbEntity>(db.get()))
        if (!isShape(e.get()))
            OdDbEntity::cast(e->objectId().openObject(OdDb::kForWrite))->erase();
    OdRenderOptions options;
    options.block = db->getModelSpaceId();
    if (odRenderDatabaseToPng(db.get(), png.string(), 400, 300, options) != eOk)
        return {};
    return kgfx_test::inkOf(png, 4);
}

TEST(RenderKeptEntities, ADrawingOfOnlySolidsHasInkWhereItsTextTwinHasIt) {
    const fs::path dir = fs::path(NP_TEST_DATA_DIR) / "drawings";
    if (!fs::exists(dir / "example_2000.dwg"))
        GTEST_SKIP() << "shared drawings not found";
    const kgfx_test::InkGrid text = shapesPicture(dir / "example_2000.dwg", tempDir() / "solids_text.png");
    ASSERT_GT(text.w, 0);
    ASSERT_GT(std::count(text.cells.begin(), text.cells.end(), 1), 0) << "the text form draws";
    for (const char* name : {"example_2018.dwg", "example_2018.dxf"}) {
        SCOPED_TRACE(name);
        const kgfx_test::InkGrid binary = shapesPicture(dir / name, tempDir() / (std::string("solids_") + name + ".png"));
        ASSERT_EQ(text.w, binary.w);
        ASSERT_EQ(text.h, binary.h);
        EXPECT_EQ(text.cells, binary.cells) << "ink in the same cells";
    }
}

}  // namespace

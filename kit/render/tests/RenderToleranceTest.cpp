// Tolerance frames (feature control frames) drawn from drawings ezdxf writes, and from the DWG the kit
// writes of them: compartments boxed in the dimension style's line colour, their text and symbols
// inside, the extents those of the frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbFcf.h"
#include "kit/gi/GiVectorizer.h"
#include "kit/io/KitStartup.h"
#include "kit/render/RenderDatabase.h"
#include "kit/render/tests/RenderEzdxfDrawings.h"
#include "kit/render/tests/RenderInk.h"
#include "kit/testdata/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

// The dimension style of the drawings: text height 2.5 and gap 0.625 make rows 3.75 high.
constexpr double kH = 2.5, kGap = 0.625, kRow = kH + 2 * kGap;

fs::path madeDrawings() {
    static const fs::path dir =
        render_test::runDrawingScript("tolerance_frames.py", np::test::ScratchFolder("fcf_"));
    return dir;
}

OdDbDatabasePtr load(const fs::path& path) {
    return render_test::loadDrawing(path);
}

using render_test::Source;

// The drawing as read, and as read back from the files the kit writes of it.
std::vector<Source> sourcesOf(const fs::path& dxf) {
    return render_test::drawingSources(dxf, dxf.parent_path());
}

std::vector<OdDbFcfPtr> framesOf(OdDbDatabase* db) {
    std::vector<OdDbFcfPtr> out;
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
    for (const auto& id : ms->entityIds())
        if (OdDbFcfPtr f = OdDbFcf::cast(id.openObject()))
            out.push_back(f);
    return out;
}

// A drawn point in frame units: u along the direction from the location, w across it.
struct FramePoint {
    double u, w;
};

FramePoint inFrame(const OdGePoint2d& p, const OdGePoint2d& at, const OdGeVector2d& dir) {
    OdGeVector2d r = p - at;
    return {r.x * dir.x + r.y * dir.y, r.y * dir.x - r.x * dir.y};
}

// What a frame draws, seen in its own units: the reach of its red lines and of all its ink.
struct Seen {
    double frameU0 = 1e300, frameU1 = -1e300, frameW0 = 1e300, frameW1 = -1e300;
    double inkU0 = 1e300, inkU1 = -1e300, inkW0 = 1e300, inkW1 = -1e300;
    int texts = 0;
};

Seen seen(const OdGiDisplayList& l, const OdGePoint2d& at, const OdGeVector2d& dir) {
    Seen s;
    for (const auto& p : l.prims) {
        const bool frame =
            p.kind == OdGiPrimitive::kPolyline && p.color.isByACI() && p.color.colorIndex() == 1;
        s.texts += p.kind == OdGiPrimitive::kText;
        for (std::uint32_t i = p.first; i < p.first + p.count; ++i) {
            FramePoint f = inFrame(l.points[i], at, dir);
            s.inkU0 = std::min(s.inkU0, f.u), s.inkU1 = std::max(s.inkU1, f.u);
            s.inkW0 = std::min(s.inkW0, f.w), s.inkW1 = std::max(s.inkW1, f.w);
            if (frame) {
                s.frameU0 = std::min(s.frameU0, f.u), s.frameU1 = std::max(s.frameU1, f.u);
                s.frameW0 = std::min(s.frameW0, f.w), s.frameW1 = std::max(s.frameW1, f.w);
            }
        }
    }
    return s;
}

TEST(RenderTolerance, FramesBoxTheirCompartmentsInTheStylesLineColourAlongTheirDirection) {
    SKIP_WITHOUT_EZDXF();
    const double c30 = std::sqrt(3.0) / 2;
    struct Case {
        const char* what;
        OdGePoint2d at;
        OdGeVector2d dir;
        int rows;
        int texts;  // runs of text: the symbols draw as strokes, M as a letter in its circle
    } cases[] = {
        {"one line of four compartments", {0, 0}, {1, 0}, 1, 4},
        {"two lines turned 30 degrees", {0, -20}, {c30, 0.5}, 2, 3},
        {"a text with no compartments", {40, 0}, {1, 0}, 1, 1},
    };
    for (const Source& src : sourcesOf(madeDrawings() / "frames.dxf")) {
        SCOPED_TRACE(src.what);
        auto frames = framesOf(src.db.get());
        ASSERT_GE(frames.size(), 3u);
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(c.what);
            Seen s = seen(render_test::drawnEntity(src.db.get(), frames[i].get()), c.at, c.dir);
            EXPECT_EQ(c.texts, s.texts);
            // The first row is centred on the location, the others stacked below it.
            EXPECT_NEAR(0, s.frameU0, 1e-6);
            EXPECT_NEAR(kRow / 2, s.frameW1, 1e-6);
            EXPECT_NEAR(kRow / 2 - c.rows * kRow, s.frameW0, 1e-6);
            EXPECT_GT(s.frameU1, 2 * kH);
            // All the ink inside the frames, give or take a glyph's overshoot of its cap height.
            const double slack = 0.25 * kH;
            EXPECT_GE(s.inkU0, s.frameU0 - 1e-6);
            EXPECT_LE(s.inkU1, s.frameU1 + 1e-6);
            EXPECT_GE(s.inkW0, s.frameW0 - slack);
            EXPECT_LE(s.inkW1, s.frameW1 + slack);
        }
    }
}

TEST(RenderTolerance, AnEmptyTextDrawsNothingAndHasNoExtents) {
    SKIP_WITHOUT_EZDXF();
    for (const Source& src : sourcesOf(madeDrawings() / "frames.dxf")) {
        SCOPED_TRACE(src.what);
        auto frames = framesOf(src.db.get());
        ASSERT_EQ(4u, frames.size());
        EXPECT_TRUE(frames[3]->text().isEmpty());
        EXPECT_TRUE(render_test::drawnEntity(src.db.get(), frames[3].get()).prims.empty());
        OdGeExtents3d ext;
        EXPECT_NE(eOk, frames[3]->getGeomExtents(ext));
    }
}

TEST(RenderTolerance, ExtentsComeFromLocationHeightAndTextWidth) {
    SKIP_WITHOUT_EZDXF();
    // Width of a compartment: its runs (a symbol a square of the text height, a character 0.6 of it)
    // and a gap either side.
    const double symbol = kH + 2 * kGap, tolerance = 2 * kH + 3 * 0.6 * kH + 2 * kGap,
                 datum = 0.6 * kH + 2 * kGap;
    for (const Source& src : sourcesOf(madeDrawings() / "frames.dxf")) {
        SCOPED_TRACE(src.what);
        auto frames = framesOf(src.db.get());
        ASSERT_GE(frames.size(), 2u);
        OdGeExtents3d one;
        ASSERT_EQ(eOk, frames[0]->getGeomExtents(one));
        EXPECT_NEAR(0, one.minPoint().x, 1e-9);
        EXPECT_NEAR(-kRow / 2, one.minPoint().y, 1e-9);
        EXPECT_NEAR(symbol + tolerance + 2 * datum, one.maxPoint().x, 1e-9);
        EXPECT_NEAR(kRow / 2, one.maxPoint().y, 1e-9);
        // Turned: the top-left corner of the first row and the bottom-left of the second bound it.
        OdGeExtents3d turned;
        ASSERT_EQ(eOk, frames[1]->getGeomExtents(turned));
        const OdGeVector2d d(std::sqrt(3.0) / 2, 0.5), up(-0.5, std::sqrt(3.0) / 2);
        const OdGePoint2d topLeft = OdGePoint2d(0, -20) + up * (kRow / 2);
        const OdGePoint2d bottomLeft = OdGePoint2d(0, -20) - up * (1.5 * kRow);
        EXPECT_NEAR(topLeft.x, turned.minPoint().x, 1e-9);
        EXPECT_NEAR(bottomLeft.y, turned.minPoint().y, 1e-9);
        // Its widest row: a symbol, "0.1" and "A".
        const double wide = symbol + 3 * 0.6 * kH + 2 * kGap + datum;
        EXPECT_NEAR((topLeft + d * wide).y, turned.maxPoint().y, 1e-9);
    }
}

TEST(RenderTolerance, ZoomToExtentsShowsTheFrameAcrossThePicture) {
    SKIP_WITHOUT_EZDXF();
    OdDbDatabasePtr db = load(madeDrawings() / "alone.dxf");
    ASSERT_FALSE(db.isNull());
    const fs::path png = madeDrawings() / "alone.png";
    constexpr int kW = 400, kH2 = 300, kCell = 4;
    OdRenderOptions options;
    options.block = db->getModelSpaceId();
    ASSERT_EQ(eOk, odRenderDatabaseToPng(db.get(), png.string(), kW, kH2, options));
    kgfx_test::InkGrid ink = kgfx_test::inkOf(png, kCell);
    ASSERT_EQ(kW / kCell, ink.w);
    // The frame is wider than the picture's shape: its ink reaches both sides, and the middle row.
    int left = ink.w, right = -1;
    for (int y = 0; y < ink.h; ++y)
        for (int x = 0; x < ink.w; ++x)
            if (ink.at(x, y))
                left = std::min(left, x), right = std::max(right, x);
    EXPECT_LT(left, ink.w / 10);
    EXPECT_GT(right, ink.w * 9 / 10);
    EXPECT_TRUE(std::any_of(ink.cells.begin() + (ink.h / 2) * ink.w,
                            ink.cells.begin() + (ink.h / 2 + 1) * ink.w,
                            [](unsigned char c) { return c != 0; }));
}

}  // namespace

// Tall bitmaps are painted in bands of rows side by side; text, images and areas must land where they
// land in a picture painted in one go, whatever else a band's batch of same-coloured areas holds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "kit/db/DbPolyline.h"
#include "kit/db/DbSolid.h"
#include "kit/db/DbText.h"
#include "kit/gs/GsModel.h"
#include "kit/render/tests/RenderTestDb.h"

using namespace kgfx_test;

namespace {

TEST(RenderBands, TextInALowerBandIsDrawnOnceWhereItBelongs) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbTextPtr t = OdDbText::createObject();
    t->setDatabaseDefaults(db.get());
    t->setPosition(OdGePoint3d(10, 10, 0));
    t->setHeight(20);
    t->setTextString(L"HELLO");
    t->setColorIndex(2);
    openBlock(db->getModelSpaceId())->appendOdDbEntity(t.get());

    // 400 rows: tall enough to be painted in bands; the text lies near the bottom.
    Canvas canvas(db.get(), 400, 400);
    canvas.update();
    int inside = 0, outside = 0;
    // The view shows world -50..150 on both axes; stay inside it.
    for (double y = -45; y < 145; y += 0.5) {
        for (double x = -45; x < 145; x += 0.5) {
            if (canvas.at(x, y) != 0xFFFF00) {
                continue;
            }
            const bool inBox = x >= 8 && x <= 140 && y >= 6 && y <= 34;
            (inBox ? inside : outside)++;
        }
    }
    EXPECT_GT(inside, 200);
    EXPECT_EQ(outside, 0);
}

// A solid of its corners in this order (first, second, fourth, third are its outline).
void addSolid(OdDbDatabase* db, const OdGePoint2d (&corners)[4], std::int16_t aci) {
    OdDbSolidPtr solid = OdDbSolid::createObject();
    solid->setDatabaseDefaults(db);
    for (int i = 0; i < 4; ++i)
        solid->setPointAt(std::uint16_t(i), OdGePoint3d(corners[i].x, corners[i].y, 0));
    solid->setColorIndex(aci);
    openBlock(db->getModelSpaceId())->appendOdDbEntity(solid.get());
}

// One go, and bands of rows side by side.
constexpr std::int16_t kThreadCases[] = {1, 4};

TEST(RenderBands, SameColouredAreasSideBySideLeaveTheColumnBetweenThemUnpainted) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    // On the 400 x 400 canvas x lands on pixel 2x + 100.5: the left area's right edge at 197.8 and the
    // right one's left edge at 199.2 leave column 198 (world 49) outside both and their outlines.
    addSolid(db.get(), {{10, 40}, {48.65, 40}, {10, 60}, {48.65, 60}}, 2);
    addSolid(db.get(), {{49.35, 44}, {90, 44}, {49.35, 64}, {90, 64}}, 2);
    for (std::int16_t threads : kThreadCases) {
        Canvas canvas(db.get(), 400, 400);
        odGsSetProperty(canvas.device.get(), L"MaxRegenThreads", threads);
        canvas.update();
        EXPECT_EQ(0xFFFF00u, canvas.at(30, 50)) << threads;
        EXPECT_EQ(0xFFFF00u, canvas.at(48.5, 50)) << threads;
        EXPECT_EQ(0xFFFF00u, canvas.at(49.5, 50)) << threads;
        EXPECT_EQ(0xFFFF00u, canvas.at(70, 50)) << threads;
        for (double y : {45.0, 50.0, 55.0})
            EXPECT_EQ(0u, canvas.at(49, y)) << threads << " at " << y;
    }
}

TEST(RenderBands, SameColouredAreasTurningOppositeWaysFillTheirOverlap) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    addSolid(db.get(), {{10, 10}, {60, 10}, {10, 60}, {60, 60}}, 3);  // anticlockwise
    addSolid(db.get(), {{40, 40}, {40, 90}, {90, 40}, {90, 90}}, 3);  // clockwise
    for (std::int16_t threads : kThreadCases) {
        Canvas canvas(db.get(), 400, 400);
        odGsSetProperty(canvas.device.get(), L"MaxRegenThreads", threads);
        canvas.update();
        for (OdGePoint2d p : {OdGePoint2d(25, 25), OdGePoint2d(50, 50), OdGePoint2d(75, 75)})
            EXPECT_EQ(0x00FF00u, canvas.at(p.x, p.y)) << threads << " at " << p.x << "," << p.y;
        EXPECT_EQ(0u, canvas.at(75, 25)) << threads;
    }
}

}  // namespace

namespace {

// A busy little drawing whose every kind of primitive the bands sort out otherwise: thousands of
// short lines of the seven colours (some of no length, many across the bands' borders), texts too
// small to read (a line stands for them), a little larger (their box filled) and readable, closed
// polylines, circles, filled solids drawn over the lines and lines drawn over them, see-through lines,
// wide lines and references of a block, all mixed in drawing order.
OdDbDatabasePtr busyDrawing() {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbBlockTableRecordPtr ms = openBlock(db->getModelSpaceId());
    OdDbBlockTableRecordPtr mark = OdDbBlockTableRecord::createObject();
    mark->setName(L"MARK");
    OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(db->getBlockTableId().openObject(OdDb::kForWrite));
    const OdDbObjectId markId = blocks->add(mark.get());
    mark->appendOdDbEntity(makeLine(-1, -1, 1, 1).get());
    mark->appendOdDbEntity(makeLine(-1, 1, 1, -1).get());
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return double(seed >> 8) / double(1u << 24);
    };
    for (int i = 0; i < 4000; ++i) {
        const double x = -45 + next() * 190, y = -45 + next() * 190;
        const double dx = i % 97 == 0 ? 0 : next() * 6 - 3, dy = i % 97 == 0 ? 0 : next() * 6 - 3;
        OdDbLinePtr l = makeLine(x, y, x + dx, y + dy);
        l->setColorIndex(std::int16_t(1 + i % 7));
        if (i % 211 == 0)
            l->setTransparency(OdCmTransparency(std::uint8_t(100)));
        if (i % 173 == 0)
            l->setLineWeight(OdDb::kLnWt050);
        ms->appendOdDbEntity(l.get());
        if (i % 20 == 0) {
            OdDbTextPtr t = OdDbText::createObject();
            t->setDatabaseDefaults(db.get());
            t->setPosition(OdGePoint3d(x, y + 2, 0));
            t->setHeight(i % 400 == 0 ? 6 : i % 60 == 0 ? 0.9 : 0.5);
            t->setTextString(L"Text 123");
            t->setColorIndex(std::int16_t(1 + i % 5));
            ms->appendOdDbEntity(t.get());
        }
        if (i % 150 == 0) {
            OdDbPolylinePtr p = OdDbPolyline::createObject();
            for (unsigned k = 0; k < 5; ++k)
                p->addVertexAt(k, OdGePoint2d(x + 4 * std::cos(k * 1.3), y + 3 * std::sin(k * 1.3)));
            p->setClosed(true);
            p->setColorIndex(3);
            ms->appendOdDbEntity(p.get());
        }
        if (i % 230 == 0) {
            OdDbCirclePtr c = OdDbCircle::createObject();
            c->setCenter(OdGePoint3d(x, y, 0));
            c->setRadius(1 + next() * 8);
            c->setColorIndex(6);
            ms->appendOdDbEntity(c.get());
        }
        if (i % 190 == 0) {
            OdDbSolidPtr solid = OdDbSolid::createObject();
            solid->setDatabaseDefaults(db.get());
            const double w = 3 + next() * 10, h = 3 + next() * 10;
            const OdGePoint3d corners[4] = {{x, y, 0}, {x + w, y, 0}, {x, y + h, 0}, {x + w, y + h, 0}};
            for (std::uint16_t k = 0; k < 4; ++k)
                solid->setPointAt(k, corners[k]);
            solid->setColorIndex(std::int16_t(1 + i % 6));
            ms->appendOdDbEntity(solid.get());
        }
        if (i % 260 == 0) {
            OdDbBlockReferencePtr r = OdDbBlockReference::createObject();
            r->setBlockTableRecord(markId);
            r->setPosition(OdGePoint3d(x, y, 0));
            r->setColorIndex(4);
            ms->appendOdDbEntity(r.get());
        }
    }
    return db;
}

std::vector<std::uint32_t> pixelsOf(const Canvas& canvas, int w, int h) {
    std::vector<std::uint32_t> out;
    out.reserve(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.push_back(canvas.pixel(x, y));
    return out;
}

int differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += a[i] != b[i];
    return n + int(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

// Small chunks, so that a paint's chunks are shared among several workers.
struct SmallChunks {
    SmallChunks() { odGsSetChunkEntities(64); }
    ~SmallChunks() { odGsSetChunkEntities(512); }
};

struct BandCase {
    const char* name;
    std::int16_t threads;  // 1 paints in one go, the picture every other case must match
    double zoom;           // of the canvas's 2 pixels per unit
    bool lineweights;
};

constexpr BandCase kBandCases[] = {
    {"4 bands", 4, 1, false},
    {"3 bands of uneven rows", 3, 1, false},
    {"16 bands, lines a few pixels long", 16, 0.25, false},
    {"5 bands with lineweights", 5, 1, true},
    {"6 bands zoomed in, lineweights", 6, 3, true},
};

}  // namespace

// Bands painted side by side from one sorting of the drawing's primitives must give the very pixels
// of the picture painted in one go, after a pan (strips painted), after a part is invalidated and
// with a highlight over it too.
TEST(RenderBands, BandsGiveThePixelsOfOnePaintWholeAfterAPanAndInAPart) {
    SmallChunks small;
    OdDbDatabasePtr db = busyDrawing();
    constexpr int kW = 420, kH = 400;
    for (const BandCase& c : kBandCases) {
        SCOPED_TRACE(c.name);
        auto canvasOf = [&](std::int16_t threads) {
            auto canvas = std::make_unique<Canvas>(db.get(), kW, kH);
            odGsSetProperty(canvas->device.get(), L"MaxRegenThreads", threads);
            odGsSetProperty(canvas->device.get(), L"PlotLineweights", c.lineweights);
            canvas->view()->zoom(c.zoom);
            return canvas;
        };
        // The same steps on both: one painted in one go, the other in bands.
        std::unique_ptr<Canvas> bands = canvasOf(c.threads), once = canvasOf(1);
        auto same = [&](const char* step) {
            bands->update();
            once->update();
            EXPECT_EQ(0, differing(pixelsOf(*once, kW, kH), pixelsOf(*bands, kW, kH))) << step;
        };
        same("whole");
        // A pan by whole pixels: the retained picture moves and the uncovered columns, all rows high,
        // are painted in bands of their own width.
        const double ppu = bands->view()->pixelsPerUnit();
        for (Canvas* canvas : {bands.get(), once.get()})
            canvas->view()->dolly(-37 / ppu, 0, 0);
        same("panned");
        // A part of the device invalidated: painted in bands over its own rows and columns.
        for (Canvas* canvas : {bands.get(), once.get()})
            canvas->device->invalidate(OdGsDCRect(31, 300, 17, 389));
        same("part");
        // Everything again over the retained lists.
        for (Canvas* canvas : {bands.get(), once.get()})
            canvas->device->invalidate();
        same("repainted");
        // A highlight over the picture: a line, a text and a reference traced over it.
        std::vector<OdDbObjectId> lit;
        std::size_t n = 0;
        for (const OdDbObjectId& id : openBlock(db->getModelSpaceId())->entityIds())
            if (n++ % 397 == 0)
                lit.push_back(id);
        const std::vector<std::uint32_t> plain = pixelsOf(*once, kW, kH);
        for (Canvas* canvas : {bands.get(), once.get()})
            canvas->view()->highlight(lit);
        same("highlighted");
        EXPECT_GT(differing(plain, pixelsOf(*once, kW, kH)), 0) << "the highlight shows";
    }
}

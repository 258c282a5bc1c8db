// Tall bitmaps are painted in bands of rows side by side; text, images and areas must land where they
// land in a picture painted in one go, whatever else a band's batch of same-coloured areas holds.
#include <gtest/gtest.h>

#include "kit/db/DbSolid.h"
#include "kit/db/DbText.h"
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

// Tall bitmaps are painted in bands of rows side by side; text and images must land where they land
// in a picture painted in one go.
#include <gtest/gtest.h>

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

}  // namespace

// Curves seen from far away are many segments within one pixel; what is painted over such a pixel
// between two of them must stay under the later one.
#include <gtest/gtest.h>

#include "kit/db/DbSolid.h"
#include "kit/render/tests/RenderTestDb.h"

using namespace kgfx_test;

namespace {

OdDbCirclePtr tinyCircle(OdDbDatabase* db, double x, double y, std::int16_t aci) {
    OdDbCirclePtr c = OdDbCircle::createObject();
    c->setDatabaseDefaults(db);
    c->setCenter(OdGePoint3d(x, y, 0));
    c->setRadius(0.05);  // a tenth of a pixel
    c->setColorIndex(aci);
    return c;
}

TEST(RenderTinyCurves, AFillBetweenTwoTinyCurvesInOnePixelStaysUnderTheLaterOne) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbBlockTableRecordPtr model = openBlock(db->getModelSpaceId());
    struct Spot {
        double x, y;
        bool coveredLater;  // a second tiny circle is drawn over the fill there
    };
    const Spot spots[] = {{50, 50, true}, {30, 70, false}};
    for (const Spot& s : spots)
        model->appendOdDbEntity(tinyCircle(db.get(), s.x, s.y, 1).get());
    OdDbSolidPtr fill = OdDbSolid::createObject();
    fill->setDatabaseDefaults(db.get());
    fill->setPointAt(0, OdGePoint3d(20, 40, 0));
    fill->setPointAt(1, OdGePoint3d(60, 40, 0));
    fill->setPointAt(2, OdGePoint3d(20, 80, 0));
    fill->setPointAt(3, OdGePoint3d(60, 80, 0));
    fill->setColorIndex(5);
    model->appendOdDbEntity(fill.get());
    for (const Spot& s : spots)
        if (s.coveredLater)
            model->appendOdDbEntity(tinyCircle(db.get(), s.x, s.y, 1).get());
    model.release();

    Canvas canvas(db.get(), 400, 400);
    canvas.update();
    for (const Spot& s : spots)
        EXPECT_EQ(canvas.at(s.x, s.y), s.coveredLater ? 0xFF0000u : 0x0000FFu) << s.x << "," << s.y;
}

}  // namespace

// What the shape tools commit survives our DXF and DWG writers and comes back from our reader.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "draw/HatchClrDraw.h"
#include "draw/PolylineDraw.h"
#include "draw/ShapeDraw.h"
#include "draw/ToolParams.h"
#include "draw/tests/DrawToolTestSupport.h"
#include "kit/db/DbArc.h"
#include "kit/db/DbCircle.h"
#include "kit/db/DbEllipse.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbOle2Frame.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbSpline.h"
#include "kit/gi/GiOlePicture.h"
#include "kit/io/KitStartup.h"

using namespace draw_test;

namespace {

class ShapeRoundTripTest : public DrawToolTest {
protected:
    void SetUp() override {
        DrawToolTest::SetUp();
        odKitInitialize();  // the file formats
    }
    // Every model-space entity of a drawing read from a file, in drawing order.
    static std::vector<OdDbEntityPtr> ReadBack(const std::string& path) {
        OdDbDatabasePtr db = odDbCreateDatabase(false);
        EXPECT_EQ(db->readFile(OdString::fromUtf8(path)), eOk) << path;
        std::vector<OdDbEntityPtr> out;
        OdDbBlockTableRecordPtr ms =
            OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForRead));
        for (OdDbObjectIteratorPtr it = ms->newIterator(); !it->done(); it->step()) {
            out.push_back(OdDbEntity::cast(it->objectId().openObject().get()));
        }
        return out;
    }
    template <class T>
    static OdSmartPtr<T> First(const std::vector<OdDbEntityPtr>& entities) {
        for (const auto& e : entities) {
            if (OdSmartPtr<T> t = T::cast(e.get())) {
                return t;
            }
        }
        return OdSmartPtr<T>();
    }
};

}  // namespace

TEST_F(ShapeRoundTripTest, CommittedShapesComeBackFromDxfAndDwg) {
    m_editor->StartTool(154);
    Click(-150, 60);
    Click(-90, 60);  // circle about (-120, 60), radius 30
    m_editor->StartTool(150);
    Click(10, 0);
    Click(0, 10);
    Click(-10, 0);  // the top half of radius 10
    m_editor->StartTool(148);
    Click(-150, -100);
    Click(-60, -100);
    Key('A');
    Click(-60, -20);  // a half circle
    Key('L');
    Click(-150, -30);
    RightClick();
    m_editor->StartTool(149);
    Click(20, -120);
    Click(80, -60);
    Click(140, -110);
    RightClick();
    m_editor->StartTool(158);
    Tool<CDHatchClrDraw>()->GetSettings()->m_opacity = 50;
    Click(40, 40);
    Click(140, 40);
    Click(90, 120);
    Click(40, 40);
    m_editor->CancelTool();
    OdGiRasterImagePtr picture(new OdGiRasterImageBuffer(40, 20, OdGiRasterImageBuffer::bgr24()));
    m_editor->StartInsertImage(OdRxObjectPtr(picture.get()));
    Click(100, -140);  // the picture's lower left corner
    ASSERT_EQ(Added().size(), 6u);
    OdGePoint3d placedUl, placedLr;
    ASSERT_TRUE(Last<OdDbOle2Frame>()->getPosition(placedUl, placedLr));

    for (const auto type : {OdDb::kDxf, OdDb::kDwg}) {
        // NP_DRAW_SHAPES_OUT keeps the files for a look with other readers.
        const char* keep = std::getenv("NP_DRAW_SHAPES_OUT");
        const std::string path =
            (keep ? std::string(keep) : m_home) + (type == OdDb::kDxf ? "/shapes.dxf" : "/shapes.dwg");
        ASSERT_EQ(m_view.database->writeFile(OdString::fromUtf8(path), type, OdDb::kDHL_CURRENT), eOk);
        const auto back = ReadBack(path);
        SCOPED_TRACE(path);
        OdDbCirclePtr circle = First<OdDbCircle>(back);
        ASSERT_TRUE(circle);
        ExpectPoint(circle->center(), -120, 60);
        EXPECT_NEAR(circle->radius(), 30, 1e-9);
        OdDbArcPtr arc = First<OdDbArc>(back);
        ASSERT_TRUE(arc);
        EXPECT_NEAR(arc->endAngle() - arc->startAngle(), std::numbers::pi, 1e-9);
        OdDbPolylinePtr pl = First<OdDbPolyline>(back);
        ASSERT_TRUE(pl);
        ASSERT_EQ(pl->numVerts(), 4u);
        EXPECT_NEAR(pl->getBulgeAt(1), 1, 1e-9);
        OdDbSplinePtr spline = First<OdDbSpline>(back);
        ASSERT_TRUE(spline);
        ASSERT_EQ(spline->fitPoints().size(), 3u);
        ExpectPoint(spline->fitPoints()[1], 80, -60);
        EXPECT_NEAR(spline->startFitTangent().normal().x, OdGeVector3d(60, 60, 0).normal().x, 1e-9);
        OdDbHatchPtr hatch = First<OdDbHatch>(back);
        ASSERT_TRUE(hatch);
        EXPECT_TRUE(hatch->isSolidFill());
        EXPECT_EQ(hatch->transparency().serializeOut(), 0x0200007Fu);
        ASSERT_EQ(hatch->numLoops(), 1);
        OdDbOle2FramePtr frame = First<OdDbOle2Frame>(back);
        ASSERT_TRUE(frame);
        OdGePoint3d ul, lr;
        ASSERT_TRUE(frame->getPosition(ul, lr));
        EXPECT_TRUE(ul.isEqualTo(placedUl, OdGeTol(1e-9)));
        EXPECT_TRUE(lr.isEqualTo(placedLr, OdGeTol(1e-9)));
        ExpectPoint(lr, placedUl.x + 2 * (placedUl.y - lr.y), -140);
        auto shown = odGiOlePicture(frame->data().data(), frame->data().size());
        ASSERT_NE(shown, nullptr) << "the picture is read again";
        EXPECT_EQ(shown->width, 40);
        EXPECT_EQ(shown->height, 20);
    }
}

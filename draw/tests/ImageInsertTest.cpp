// The picture tool started as the view starts it: the frame follows the cursor at 50 screen millimetres
// on its longer side, one click commits it as an OLE frame embedding the picture, Esc commits nothing,
// and a picture that cannot be embedded is refused with a message.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "draw/ImageInsert.h"
#include "draw/tests/DrawToolTestSupport.h"
#include "draw/tests/TextToolTestSupport.h"
#include "kit/db/DbOle2Frame.h"
#include "kit/gi/GiOlePicture.h"
#include "kit/gi/GiRasterImage.h"
#include "view/MeasureNormalParamMge.h"

using namespace editor_test;

namespace {

// A picture of the size in blue-green-red order, its top-left pixel red.
OdGiRasterImagePtr Picture(std::uint32_t w, std::uint32_t h,
                           OdGiRasterImage::PixelFormatInfo format = OdGiRasterImageBuffer::bgr24()) {
    // The raw pointer is kept for writing pixels through row(), while `result` holds the reference
    // that is returned.
    auto* image = new OdGiRasterImageBuffer(w, h, format);
    OdGiRasterImagePtr result(image);
    // In blue-green-red order byte 2 of a pixel is red. An 8-bit picture has a single byte per
    // pixel, so it is left as created.
    if (format.bitsPerPixel >= 24) {
        image->row(0)[2] = 0xFF;
    }
    return result;
}

class ImageInsertTest : public DrawToolTest {
protected:
    void SetUp() override {
        DrawToolTest::SetUp();
        draw_test::RegisterShapeToolsOnce();
        m_editor = MakeEditor();
        // The count is taken once the editor exists, so Frames reports just what the test itself
        // adds.
        m_before = ModelSpaceIds().size();
    }
    void TearDown() override {
        // The editor works on the base fixture's view, so it must go before that is torn down.
        m_editor.reset();
        DrawToolTest::TearDown();
    }
    // It gives null when no tool is active or another kind is, so the tests use it both to reach
    // the tool and to check that it has ended.
    CDImageInsert* Tool() const { return dynamic_cast<CDImageInsert*>(m_editor->GetActiveDragger()); }
    std::vector<OdDbOle2FramePtr> Frames() const {
        std::vector<OdDbOle2FramePtr> out;
        const auto ids = ModelSpaceIds();
        // Entities come in the order they were appended, so skipping the first m_before leaves the
        // new ones. Anything that is not an OLE frame is passed over.
        for (size_t i = m_before; i < ids.size(); ++i) {
            if (OdDbOle2FramePtr f = OdDbOle2Frame::cast(ids[i].openObject().get())) {
                out.push_back(f);
            }
        }
        return out;
    }
    // The view turned by degrees about its centre, so wide that one screen millimetre is `unit` units.
    void ViewAt(double unit, double degrees = 0) {
        const double r = degrees * std::numbers::pi / 180;
        // A pixel at 96 dots per inch is 25.4 / 96 millimetres, and the view is taken as 400
        // pixels wide. With unit 2 that makes 400 * 2 * 0.26458, about 211.67 drawing units.
        const double width = 400 * unit * 25.4 / 96;
        // The up vector is (0, 1) turned counter-clockwise by the angle, and 0.75 keeps the 400 to
        // 300 shape of the view.
        View()->setView(OdGePoint3d(0, 0, 1), OdGePoint3d(0, 0, 0),
                        OdGeVector3d(-std::sin(r), std::cos(r), 0), width, width * 0.75);
        // Changing the view alone does not tell the hub. This call renews the view unit, and a
        // running tool resizes its frame from it.
        m_view.hub->UpdateForView(0, View(), 96.0);
    }
};

}  // namespace

TEST_F(ImageInsertTest, APictureFollowsTheCursorAtFiftyScreenMillimetresAndOneClickPlacesIt) {
    ViewAt(2);
    ASSERT_NEAR(m_view.hub->GetViewUnit(), 2.0, 1e-9);
    m_editor->StartInsertImage(OdRxObjectPtr(Picture(2000, 1000).get()));
    ASSERT_TRUE(Tool());
    EXPECT_EQ(Tool()->GetToolId(), 161);
    EXPECT_EQ(Tool()->GetPrompt(), L"图片：点击左键指定图片放置位置、Esc或右键退出");
    EXPECT_EQ(Tool()->IsBusy(), 1) << "the position popup is up";
    ASSERT_TRUE(Tool()->GetFrame());
    // The longer side is 50 millimetres at 2 units each, which is 100. The height follows the
    // picture's proportions: 100 * 1000 / 2000 = 50.
    EXPECT_NEAR(Tool()->GetFrame()->GetWidth(), 100, 1e-9);
    EXPECT_NEAR(Tool()->GetFrame()->GetHeight(), 50, 1e-9);
    Move(120, 200);
    const OdGePoint3d at = WorldAt(120, 200);
    EXPECT_TRUE(Tool()->GetFrame()->GetPosition().isEqualTo(at, OdGeTol(1e-6)));
    EXPECT_TRUE(Frames().empty()) << "nothing in the drawing before the click";

    Click(120, 200);
    EXPECT_FALSE(Tool()) << "the tool ends with the click";
    const auto frames = Frames();
    ASSERT_EQ(frames.size(), 1u);
    OdGePoint3d ul, lr;
    ASSERT_TRUE(frames[0]->getPosition(ul, lr));
    // The cursor holds the lower left corner, so the upper left lies 50 above it and the lower
    // right 100 to its right.
    EXPECT_TRUE(ul.isEqualTo(at + OdGeVector3d(0, 50, 0), OdGeTol(1e-6))) << ul.x << "," << ul.y;
    EXPECT_TRUE(lr.isEqualTo(at + OdGeVector3d(100, 0, 0), OdGeTol(1e-6))) << lr.x << "," << lr.y;
    EXPECT_EQ(frames[0]->layerId(), m_view.database->getCLAYER());
    auto picture = odGiOlePicture(frames[0]->data().data(), frames[0]->data().size());
    ASSERT_NE(picture, nullptr) << "the frame embeds the picture";
    EXPECT_EQ(picture->width, 2000);
    EXPECT_EQ(picture->height, 1000);
    // The mask drops the top byte. Red sits in bits 16 to 23, so swapped channels would give
    // 0x0000FF here.
    EXPECT_EQ(picture->pixels[0] & 0xFFFFFF, 0xFF0000u) << "red stays red";
}

TEST_F(ImageInsertTest, ZoomingWhileThePictureFollowsKeepsItsScreenSize) {
    ViewAt(2);
    m_editor->StartInsertImage(OdRxObjectPtr(Picture(100, 400).get()));
    ASSERT_TRUE(Tool());
    // This picture is taller than wide, so the height gets the 100 units and the width is 100 *
    // 100 / 400 = 25.
    EXPECT_NEAR(Tool()->GetFrame()->GetWidth(), 25, 1e-9);
    EXPECT_NEAR(Tool()->GetFrame()->GetHeight(), 100, 1e-9);
    Move(100, 100);
    ViewAt(1);  // zoomed in twice
    EXPECT_NEAR(Tool()->GetFrame()->GetWidth(), 12.5, 1e-9);
    EXPECT_NEAR(Tool()->GetFrame()->GetHeight(), 50, 1e-9);
    OdGePoint3d ul, lr;
    // The inner GetFrame is the database entity. Its corners are stored apart from the width and
    // height checked above, so they could lag behind the new size.
    ASSERT_TRUE(Tool()->GetFrame()->GetFrame()->getPosition(ul, lr));
    EXPECT_NEAR(ul.y - lr.y, 50, 1e-9) << "the corners follow the new size";

    // Esc before the click: nothing placed.
    m_editor->CancelTool();
    EXPECT_FALSE(Tool());
    EXPECT_TRUE(Frames().empty());
}

TEST_F(ImageInsertTest, InATurnedViewTheFrameStandsUprightOnTheScreen) {
    // At unit 1 the 200 by 100 picture becomes 50 by 25 units.
    ViewAt(1, 30);
    m_editor->StartInsertImage(OdRxObjectPtr(Picture(200, 100).get()));
    ASSERT_TRUE(Tool());
    Click(150, 180);
    const auto frames = Frames();
    ASSERT_EQ(frames.size(), 1u);
    OdGePoint3d ul, lr;
    ASSERT_TRUE(frames[0]->getPosition(ul, lr));
    const OdGePoint3d at = WorldAt(150, 180);
    const double r = 30 * std::numbers::pi / 180;
    // These are the screen's axes in world coordinates: up is (-0.5, 0.866) and right is (0.866,
    // 0.5). The upper left corner is thus at + (-12.5, 21.65) and the lower right at + (43.3, 25).
    const OdGeVector3d up(-std::sin(r), std::cos(r), 0), right(std::cos(r), std::sin(r), 0);
    EXPECT_TRUE((ul - at).isEqualTo(up * 25, OdGeTol(1e-6))) << "the top edge is up on the screen";
    EXPECT_TRUE((lr - at).isEqualTo(right * 50, OdGeTol(1e-6))) << "the bottom edge runs right on the screen";
}

TEST_F(ImageInsertTest, APictureThatCannotBeEmbeddedIsRefusedWithAMessage) {
    OdGiRasterImage::PixelFormatInfo palette;
    palette.bitsPerPixel = 8;
    // The list is emptied first, so the single box counted below comes from this attempt.
    m_view.messageBoxes.clear();
    m_editor->StartInsertImage(OdRxObjectPtr(Picture(10, 10, palette).get()));
    EXPECT_FALSE(Tool());
    EXPECT_EQ(m_editor->GetActiveToolId(), 1) << "the default tool comes back";
    ASSERT_EQ(m_view.messageBoxes.size(), 1u);
    EXPECT_EQ(m_view.messageBoxes[0].title, L"插入图片失败");
    EXPECT_TRUE(Frames().empty());
}

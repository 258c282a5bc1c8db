// The clouds, the free-hand line and the rectangle and ellipse markups driven through the editor.
#include <gtest/gtest.h>

#include "app/PVConfigMgr.h"
#include "draw/MarkupDraw.h"
#include "draw/tests/DrawToolTestSupport.h"
#include "kit/db/DbEllipse.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbPolyline.h"
#include "view/MeasureNormalParamMge.h"

using namespace draw_test;

namespace {

// Checks markup tools by feeding them clicks, moves and releases and then reading what arrived in
// the drawing: polylines, hatches and ellipses. The point builders for rectangular and circular
// clouds are also called directly, without an editor, to pin down their counting rules. Cloud
// mode, markup colour and fill colour live in a process-wide settings object, so the fixture sets
// them before a test and resets them after it. Changes made while a tool is drawing go through the
// view's hub instead. Tool pointers are fetched after StartTool, since they belong to the tool
// that is active then.
class MarkupToolsTest : public DrawToolTest {
protected:
    void SetUp() override {
        DrawToolTest::SetUp();
        // Mode 1 is the rectangular cloud; the tests below also use 0 for the free one and 2 for
        // the circle. The two zero colours mean that none is stored: the outline then comes out in
        // index 6 and no hatch is made.
        CPVConfigMgr::GetInstance()->cloudlinetype = 1;
        CPVConfigMgr::GetInstance()->cloudlineclr = 0;
        CPVConfigMgr::GetInstance()->dimshapefillclr = 0;
    }
    // The settings are the process's: the next suite finds them as unset as this one did.
    void TearDown() override {
        DrawToolTest::TearDown();
        // -1 means no stored mode, which is not the same as 0, the free cloud. A cloud tool
        // started with -1 writes 1 back.
        CPVConfigMgr::GetInstance()->cloudlinetype = -1;
        CPVConfigMgr::GetInstance()->cloudlineclr = 0;
        CPVConfigMgr::GetInstance()->dimshapefillclr = 0;
    }
    static int ScallopsOn(const std::vector<OdGePoint2d>& points) { return int(points.size()) - 1; }
};

}  // namespace

TEST(CloudScallopsTest, RectangleAndCircleCountsFollowTheChord) {
    const OdGeMatrix3d plan;
    struct TBox {
        double w, h;   // in chords
        int scallops;  // 0: no cloud
    };
    // Each side is rounded to whole scallops by itself: 2.6 chords give 3 and 0.8 give 1, so the
    // box has 2 * 3 + 2 * 1 = 8. One side under 0.7 chord is enough to refuse the whole cloud, as
    // 0.69 does beside a side of 2.6.
    for (const TBox b : {TBox{2.6, 0.8, 2 * 3 + 2 * 1}, TBox{2.6, 0.69, 0}, TBox{0.7, 0.7, 4},
                         TBox{1.5, 2.49, 2 * 2 + 2 * 2}}) {
        SCOPED_TRACE(b.h);
        const auto points =
            CRectCloudLineHelper::Points(plan, OdGePoint2d(0, 0), OdGePoint2d(b.w * 10, b.h * 10), 10);
        if (b.scallops == 0) {
            EXPECT_TRUE(points.empty());
            continue;
        }
        // The list repeats its first point at the end, so n scallops need n + 1 points.
        ASSERT_EQ(int(points.size()) - 1, b.scallops);
        EXPECT_TRUE(points.front().isEqualTo(points.back()));
    }
    // Counter-clockwise, so that bulge 1 puts the scallops outside: positive signed area.
    const auto points = CRectCloudLineHelper::Points(plan, OdGePoint2d(0, 0), OdGePoint2d(26, 8), 10);
    // The shoelace sum is twice the signed area, and only its sign matters here. For the 26 by 8
    // box it is 2 * 208 = 416 counter-clockwise and -416 the other way round.
    double area = 0;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        area += points[i].x * points[i + 1].y - points[i + 1].x * points[i].y;
    }
    EXPECT_GT(area, 0);
    // The top edge of 2.6 chords has 3 scallops: its points are 26/3 apart.
    EXPECT_NEAR((points[points.size() - 2] - points[points.size() - 3]).length(), 26.0 / 3, 1e-9);

    struct TCircle {
        double lengthInChords;
        int scallops;
    };
    // The circumference is rounded to whole chords too, but to no fewer than four: 2.8 would round
    // to 3 and still gives 4 scallops of 0.7 chord. Just below that, at 2.79, there is no cloud.
    // 10.4 rounds down to 10.
    for (const TCircle c : {TCircle{3.9, 4}, TCircle{2.8, 4}, TCircle{2.79, 0}, TCircle{10.4, 10}}) {
        SCOPED_TRACE(c.lengthInChords);
        const double r = c.lengthInChords * 10 / (2 * std::numbers::pi);
        const auto circle = CCircleCloudLineHelper::Points(OdGePoint2d(5, 5), r, 10);
        // An empty list must be tested first, as its size minus one would read -1 and not 0.
        EXPECT_EQ(circle.empty() ? 0 : int(circle.size()) - 1, c.scallops);
    }
}

TEST_F(MarkupToolsTest, RectangularMarkupCloudOnTheDimensionLayerInTheMarkupColour) {
    m_editor->StartTool(122);
    auto* tool = Tool<CDCloudLineDraw>();
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->GetPrompt(), L"点击左键指定第一个角点，ESC或右键退出");
    // A rectangle needs just its two corners. The free cloud and the free-hand line answer 1,
    // because their shape is made of the moves themselves.
    EXPECT_EQ(tool->WantsEveryMouseMove(), 0);
    Click(-150, -100);
    EXPECT_EQ(tool->GetPrompt(), L"点击左键指定另一个角点并完成，ESC或右键退出");
    Move(150, 100);
    ASSERT_TRUE(tool->GetHelper()->GetPreview());
    EXPECT_TRUE(tool->GetHelper()->GetPreview()->IsShown());
    m_view.hub->NotifyChanged(nullptr, kMNPColor);  // the drawing's own colour leaves the markup alone
    Click(150, 100);
    OdDbPolylinePtr cloud = Last<OdDbPolyline>();
    ASSERT_TRUE(cloud);
    EXPECT_TRUE(cloud->isClosed());
    // The expected outline is built with the helper's own chord, so the comparison holds whatever
    // length the helper works with.
    const double chord = tool->GetHelper()->Chord();
    const auto expected =
        CRectCloudLineHelper::Points(OdGeMatrix3d(), OdGePoint2d(-150, -100), OdGePoint2d(150, 100), chord);
    ASSERT_FALSE(expected.empty());
    // The counts match with the repeated closing point included: the cloud keeps that vertex
    // although it is also flagged closed.
    ASSERT_EQ(cloud->numVerts(), expected.size());
    for (unsigned i = 0; i < cloud->numVerts(); ++i) {
        // Bulge is the tangent of a quarter of the arc's angle, so 1 is a half circle, swelling to
        // the right of the direction of travel. On a counter-clockwise outline that is the
        // outside.
        EXPECT_DOUBLE_EQ(cloud->getBulgeAt(i), 1.0);
    }
    EXPECT_EQ(cloud->colorIndex(), 6) << "magenta while no markup colour is stored";
    if (m_view.layers) {
        EXPECT_NE(cloud->layerId(), m_view.database->getCLAYER()) << "on the dimension layer";
    }
    EXPECT_EQ(tool->GetPrompt(), L"点击左键指定第一个角点，ESC或右键退出") << "the tool starts over";
    EXPECT_FALSE(tool->IsBusy());
}

TEST_F(MarkupToolsTest, FreeCloudSamplesTheCursorAndClosesOnItsStart) {
    // Written straight into the settings, so it has to come before StartTool. A running tool is
    // switched through the hub.
    CPVConfigMgr::GetInstance()->cloudlinetype = 0;
    m_editor->StartTool(121);
    auto* tool = Tool<CDCloudLineDraw>();
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->WantsEveryMouseMove(), 1);
    // Three view units are the smallest step that counts as a sample. The move to d / 2 is only
    // 1.5 units away and is skipped, while the later ones are 6 units apart.
    const double d = 3 * m_view.hub->GetViewUnit();
    ASSERT_GT(d, 0);
    Click(0, 0);
    Move(d / 2, 0);
    EXPECT_FALSE(tool->GetHelper()->GetPreview()) << "closer than three base lengths: no sample yet";
    Move(0, 2 * d);
    Move(2 * d, 2 * d);
    Move(2 * d, 0);
    Move(0, 0);
    ASSERT_TRUE(tool->GetHelper()->GetPreview());
    EXPECT_TRUE(tool->GetHelper()->GetPreview()->m_polyline->isClosed()) << "back on the start";
    Click(0, 0);
    OdDbPolylinePtr cloud = Last<OdDbPolyline>();
    ASSERT_TRUE(cloud);
    EXPECT_TRUE(cloud->isClosed());
    // The start, three corners and the return to the start. Neither the short first move nor the
    // closing click adds a vertex.
    EXPECT_EQ(cloud->numVerts(), 5u);
    // The cursor went up, right, down and back, which is clockwise. The outside is then on the
    // left of travel, hence the negative bulge.
    EXPECT_DOUBLE_EQ(cloud->getBulgeAt(1), -1.0);
}

TEST_F(MarkupToolsTest, ChangingTheModeDropsTheCloudInProgress) {
    m_editor->StartTool(121);
    auto* tool = Tool<CDCloudLineDraw>();
    Click(-100, -100);
    Move(100, 100);
    ASSERT_TRUE(tool->GetHelper()->GetPreview());
    // The hub replaces the running tool's helper at once, so GetHelper has to be asked again; a
    // helper pointer kept from before would be stale.
    m_view.hub->SetCloudLineType(nullptr, 2);
    EXPECT_TRUE(dynamic_cast<CCircleCloudLineHelper*>(tool->GetHelper()));
    EXPECT_FALSE(tool->IsBusy());
    EXPECT_EQ(tool->GetPrompt(), L"点击左键指定圆形云线的圆心，ESC或右键退出");
    Click(0, 0);
    Click(0, 0);  // a circle of no size
    // Covers both figures: the rectangle dropped by the switch and the circle whose centre and rim
    // coincide.
    EXPECT_TRUE(Added().empty());
    // With no stored mode the rectangle is stored and taken.
    CPVConfigMgr::GetInstance()->cloudlinetype = -1;
    m_editor->CancelTool();
    m_editor->StartTool(121);
    EXPECT_EQ(CPVConfigMgr::GetInstance()->cloudlinetype, 1);
    // The tool is looked up again because the earlier pointer belongs to the cancelled one.
    EXPECT_TRUE(dynamic_cast<CRectCloudLineHelper*>(Tool<CDCloudLineDraw>()->GetHelper()));
}

TEST_F(MarkupToolsTest, FreeHandStrokes) {
    m_editor->StartTool(127);
    auto* tool = Tool<CDFreeLineDraw>();
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->WantsEveryMouseMove(), 1);
    // Released on its start: closed, and the start is not added a second time.
    Click(0, 0);
    Move(50, 0);
    Move(50, 50);
    Move(0, 0);
    Release(0, 0);
    OdDbPolylinePtr closed = Last<OdDbPolyline>();
    ASSERT_TRUE(closed);
    EXPECT_TRUE(closed->isClosed());
    // The vertices are (0,0), (50,0) and (50,50); the closed flag supplies the last side.
    EXPECT_EQ(closed->numVerts(), 3u);
    // Passing over the start and released elsewhere: open, one vertex per move.
    Click(0, 0);
    Move(50, 0);
    Move(0, 0);
    Move(-50, 10);
    Release(-50, 10);
    OdDbPolylinePtr open = Last<OdDbPolyline>();
    ASSERT_TRUE(open);
    EXPECT_FALSE(open->isClosed());
    // The start and three moves. The second visit to (0,0) stays a vertex, since closing is
    // decided by the place of release, and the release itself adds nothing.
    EXPECT_EQ(open->numVerts(), 4u);
    // A click without moving commits nothing.
    const size_t count = Added().size();
    Click(30, 30);
    Release(30, 30);
    EXPECT_EQ(Added().size(), count);
    EXPECT_EQ(tool->GetPrompt(), L"手绘线：按住左键开始绘制手绘线，右键或Esc退出");
    // The right button while drawing ends the tool and commits nothing.
    Click(0, 0);
    Move(40, 40);
    RightClick();
    // Tool 1 is the one active once a drawing tool has ended.
    EXPECT_EQ(m_editor->GetActiveToolId(), 1);
    EXPECT_EQ(Added().size(), count);
}

TEST_F(MarkupToolsTest, RectangleMarkupFillGoesBelowItsOutline) {
    // Set before the tool starts, so the hatch already exists after the first corner.
    m_view.hub->SetDimShapeFillColor(nullptr, OdCmColor::fromACI(3));
    m_editor->StartTool(128);
    auto* tool = Tool<CDDimensionRectDraw>();
    ASSERT_TRUE(tool);
    Click(-50, -20);
    ASSERT_TRUE(tool->GetFill());
    Move(50, 20);
    EXPECT_TRUE(tool->GetFill()->IsShown());
    m_view.hub->NotifyChanged(nullptr, kMNPColor);
    // This recolours the outline in progress but not the fill, which keeps 3.
    m_view.hub->SetCloudLineColor(nullptr, OdCmColor::fromACI(1));
    Click(50, 20);
    const auto added = Added();
    ASSERT_EQ(added.size(), 2u);
    OdDbHatchPtr fill = OdDbHatch::cast(added[0].get());
    OdDbPolylinePtr outline = OdDbPolyline::cast(added[1].get());
    ASSERT_TRUE(fill) << "the fill first, so the outline is drawn over it";
    ASSERT_TRUE(outline);
    EXPECT_EQ(fill->colorIndex(), 3);
    EXPECT_EQ(fill->numLoops(), 1);
    EXPECT_EQ(outline->colorIndex(), 1) << "the markup colour changed while drawing";
    EXPECT_TRUE(outline->isClosed());
    ASSERT_EQ(outline->numVerts(), 4u);
    // Vertex 1 shares its y with the first corner and its x with the second, so this outline runs
    // counter-clockwise from (-50,-20).
    EXPECT_NEAR(outline->vertices()[1].point.x, 50, 1e-6);
    EXPECT_NEAR(outline->vertices()[1].point.y, -20, 1e-6);
    EXPECT_EQ(outline->layerId(), fill->layerId());
    // A flat box is a line of two vertices and has no fill.
    Click(0, 0);
    Click(40, 0);
    // Two entities from the first box plus the line: a hatch for the flat box would make it four.
    ASSERT_EQ(Added().size(), 3u);
    OdDbPolylinePtr line = Last<OdDbPolyline>();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->numVerts(), 2u);
}

TEST_F(MarkupToolsTest, EllipseMarkupInscribedInTheBox) {
    m_editor->StartTool(129);
    auto* tool = Tool<CDDimensionEllipseDraw>();
    ASSERT_TRUE(tool);
    EXPECT_FALSE(tool->GetFill()) << "no fill colour, no hatch";
    Click(-40, -10);
    Move(40, 30);
    m_view.hub->NotifyChanged(nullptr, kMNPColor);  // id 18: the markup keeps its colour
    m_view.hub->SetDimShapeFillColor(nullptr, OdCmColor::fromACI(4));
    ASSERT_TRUE(tool->GetFill()) << "the fill is added while the second corner is awaited";
    EXPECT_TRUE(tool->GetFill()->IsShown());
    Click(40, 30);
    const auto added = Added();
    ASSERT_EQ(added.size(), 2u);
    EXPECT_TRUE(OdDbHatch::cast(added[0].get()));
    OdDbEllipsePtr e = OdDbEllipse::cast(added[1].get());
    ASSERT_TRUE(e);
    // The box spans x from -40 to 40 and y from -10 to 30. Its middle is (0,10), the half width 40
    // is the major axis, and the ratio is 20 / 40 = 0.5.
    EXPECT_NEAR(e->center().x, 0, 1e-6);
    EXPECT_NEAR(e->center().y, 10, 1e-6);
    EXPECT_NEAR(e->majorAxis().x, 40, 1e-6);
    EXPECT_NEAR(e->majorAxis().y, 0, 1e-6);
    EXPECT_NEAR(e->radiusRatio(), 0.5, 1e-9);
    EXPECT_EQ(e->colorIndex(), 6);
    // A box of no height commits nothing.
    Click(0, 0);
    Click(30, 0);
    // Unlike the rectangle, which turns into a line, a flat ellipse is dropped.
    EXPECT_EQ(Added().size(), 2u);
}

TEST_F(MarkupToolsTest, ARefusedMarkupStaysForAnotherClick) {
    m_editor->StartTool(128);
    auto* tool = Tool<CDDimensionRectDraw>();
    Click(-50, -20);
    Move(50, 20);
    ASSERT_TRUE(tool->Outline());
    // Makes the commit of this outline fail. It needs the outline to exist, so it comes after the
    // first corner and the move.
    SpoilCommit(*tool->Outline());
    const size_t count = ModelSpaceIds().size();
    Click(50, 20);
    EXPECT_EQ(ModelSpaceIds().size(), count);
    ASSERT_TRUE(tool->Outline()) << "the figure is kept";
    EXPECT_TRUE(tool->Outline()->IsShown());
    // Still the prompt for the second corner: the first one is kept and another click can try
    // again.
    EXPECT_EQ(tool->GetPrompt(), L"矩形标注：点击左键指定矩形另一个角点，右键或Esc退出");
}

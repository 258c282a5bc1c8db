// The circle, arc, ellipse and rectangle tools driven through the editor as the view drives them.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>

#include "draw/ShapeDraw.h"
#include "draw/tests/DrawToolTestSupport.h"
#include "kit/db/DbArc.h"
#include "kit/db/DbCircle.h"
#include "kit/db/DbEllipse.h"
#include "kit/db/DbPolyline.h"

using namespace draw_test;

namespace {

constexpr double kPi = std::numbers::pi;

class ShapeToolsTest : public DrawToolTest {
protected:
    void SetUp() override { DrawToolTest::SetUp(); }
};

struct TPt {
    double x, y;
};

}  // namespace

TEST_F(ShapeToolsTest, CirclesFromTheirPoints) {
    struct TCase {
        int toolId;
        std::vector<TPt> clicks;
        std::optional<TPt> centre;  // none: nothing committed
        double radius;
    };
    const TCase cases[] = {
        {152, {{0, 0}, {10, 0}}, TPt{0, 0}, 10},
        {153, {{0, 0}, {10, 0}}, TPt{0, 0}, 5},  // the diameter keeps the picked centre
        {154, {{0, 0}, {10, 0}}, TPt{5, 0}, 5},
        {154, {{7, 7}, {7, 7}}, std::nullopt, 0},  // two clicks on one point
        {152, {{7, 7}, {7, 7}}, std::nullopt, 0},
        {155, {{0, 0}, {100, 0}, {10, 30}}, TPt{50, 0}, 50},
        {155, {{0, 0}, {0, 0}, {0, 0}}, std::nullopt, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.toolId);
        m_editor->StartTool(c.toolId);
        auto* tool = Tool<CDShapeDrawBase>();
        ASSERT_TRUE(tool);
        const std::wstring startPrompt = tool->GetPrompt();
        for (size_t i = 0; i < c.clicks.size(); ++i) {
            if (c.toolId == 155 && i == 1) {
                Move(3, 8);
                EXPECT_FALSE(tool->Preview()) << "no circle before the second point";
            }
            Click(c.clicks[i].x, c.clicks[i].y);
        }
        const auto added = Added();
        if (!c.centre) {
            EXPECT_TRUE(added.empty());
        } else {
            ASSERT_EQ(added.size(), 1u);
            OdDbCirclePtr circle = OdDbCircle::cast(added.front().get());
            ASSERT_TRUE(circle);
            ExpectPoint(circle->center(), c.centre->x, c.centre->y);
            EXPECT_NEAR(circle->radius(), c.radius, 1e-6);
            m_view.database->undo();
            EXPECT_TRUE(Added().empty()) << "one undo step";
        }
        ASSERT_EQ(Tool<CDShapeDrawBase>(), tool) << "the tool stays";
        EXPECT_EQ(tool->GetStage(), 1);
        EXPECT_EQ(tool->GetPrompt(), startPrompt);
        EXPECT_FALSE(tool->Preview());
        m_editor->CancelTool();
    }
}

TEST_F(ShapeToolsTest, ThreePointCircleConstruction) {
    m_editor->StartTool(155);
    auto* tool = Tool<CDCircle3PtDraw>();
    Click(0, 0);
    Click(10, 0);
    ASSERT_TRUE(tool->GetCircle());
    ASSERT_EQ(tool->UpdateCircle(OdGePoint3d(5, 5, 0), 1), 1);
    ExpectPoint(tool->GetCircle()->m_entity->center(), 5, 0);
    EXPECT_NEAR(tool->GetCircle()->m_entity->radius(), 5, 1e-9);
    EXPECT_TRUE(tool->GetCircle()->IsShown());
    // Three points on a line leave no circle: hidden, and the click commits nothing.
    EXPECT_EQ(tool->UpdateCircle(OdGePoint3d(20, 0, 0), 1), 0);
    EXPECT_FALSE(tool->GetCircle()->IsShown());
}

TEST_F(ShapeToolsTest, TheCirclePreviewFollowsTheCursorAndEnterClicks) {
    m_editor->StartTool(154);
    auto* tool = Tool<CDCircle2PtDraw>();
    Click(0, 0);
    EXPECT_EQ(tool->GetPrompt(), L"圆形：点击左键指定或圆直径的第二个端点，右键或Esc退出");
    Move(0, 20);
    ASSERT_TRUE(tool->GetCircle());
    EXPECT_TRUE(tool->GetCircle()->IsShown());
    EXPECT_NEAR(tool->GetCircle()->m_entity->radius(), 10, 1e-6);
    Move(0, 0);
    EXPECT_FALSE(tool->GetCircle()->IsShown()) << "a zero circle is hidden";
    Move(30, 0);
    Key(VK_RETURN);
    ASSERT_EQ(Added().size(), 1u);
    EXPECT_NEAR(Last<OdDbCircle>()->radius(), 15, 1e-6);
}

TEST_F(ShapeToolsTest, EscAndRightButtonEndTheToolWithoutCommitting) {
    for (int toolId : {150, 151, 152, 155, 156, 157}) {
        SCOPED_TRACE(toolId);
        for (bool right : {false, true}) {
            m_before = ModelSpaceIds().size();
            m_editor->StartTool(toolId);
            Click(0, 0);
            // The radius and the rectangle take their figure at the second click.
            if (toolId != 152 && toolId != 157) {
                Click(10, 0);
            }
            Move(4, 17);
            ASSERT_TRUE(Tool<CDShapeDrawBase>()->Preview());
            if (right) {
                RightClick();
            } else {
                Esc();
            }
            EXPECT_EQ(m_editor->GetActiveToolId(), 1);
            EXPECT_TRUE(Added().empty());
        }
    }
}

TEST_F(ShapeToolsTest, ThreePointArcs) {
    struct TCase {
        TPt a, b, c;
    };
    for (const TCase& c : {TCase{{10, 0}, {0, 10}, {-10, 0}}, TCase{{-10, 0}, {0, 10}, {10, 0}}}) {
        m_editor->StartTool(150);
        Click(c.a.x, c.a.y);
        Click(c.b.x, c.b.y);
        Move(-3, 9);
        EXPECT_TRUE(Tool<CDArc3PtDraw>()->GetArc()->IsShown());
        Click(c.c.x, c.c.y);
        OdDbArcPtr arc = Last<OdDbArc>();
        ASSERT_TRUE(arc);
        ExpectPoint(arc->center(), 0, 0);
        EXPECT_NEAR(arc->radius(), 10, 1e-6);
        // The top half, whichever end the user started from.
        EXPECT_NEAR(arc->startAngle(), 0, 1e-9);
        EXPECT_NEAR(arc->endAngle(), kPi, 1e-9);
        m_view.database->undo();
        m_editor->CancelTool();
    }
}

TEST_F(ShapeToolsTest, CentreStartEndArcsStartAtThePickedPointInTurnedViews) {
    // Offsets on the screen from the centre (right, up); sweep counter-clockwise as the user sees it.
    struct TCase {
        double twist;
        TPt start, cursor;
        double sweep;
    };
    const TCase cases[] = {
        {0, {10, 0}, {0, -10}, 1.5 * kPi},  // the cursor below the centre: 0 to 270
        {0, {0, -10}, {10, 0}, 0.5 * kPi},
        {30, {10, 0}, {0, -10}, 1.5 * kPi},
        {30, {0, 10}, {-10, 0}, 0.5 * kPi},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.twist);
        PlainView(c.twist);
        const double r = c.twist * kPi / 180;
        // The drawing point at a screen offset from the origin.
        const auto world = [r](TPt p) {
            return TPt{p.x * std::cos(r) - p.y * std::sin(r), p.x * std::sin(r) + p.y * std::cos(r)};
        };
        const TPt start = world(c.start), cursor = world(c.cursor);
        m_editor->StartTool(151);
        auto* tool = Tool<CDArcCBEDraw>();
        Click(0, 0);
        Click(start.x, start.y);
        EXPECT_EQ(tool->GetStage(), 3);
        Move(cursor.x, cursor.y);
        ASSERT_TRUE(tool->GetArc());
        EXPECT_TRUE(tool->GetArc()->IsShown());
        Click(cursor.x, cursor.y);
        OdDbArcPtr arc = Last<OdDbArc>();
        ASSERT_TRUE(arc);
        EXPECT_NEAR(arc->radius(), 10, 1e-6);
        OdGePoint3d p;
        arc->getStartPoint(p);
        ExpectPoint(p, start.x, start.y);
        arc->getEndPoint(p);
        ExpectPoint(p, cursor.x, cursor.y);
        EXPECT_NEAR(std::fmod(arc->endAngle() - arc->startAngle() + 4 * kPi, 2 * kPi), c.sweep, 1e-6);
        if (c.twist == 0 && c.start.x == 10) {
            EXPECT_NEAR(arc->startAngle(), 0, 1e-9);
            EXPECT_NEAR(arc->endAngle(), 1.5 * kPi, 1e-9);
        }
        m_view.database->undo();
        m_editor->CancelTool();
    }
}

TEST_F(ShapeToolsTest, EllipseAxesFromTheCursorsDistance) {
    struct TCase {
        TPt cursor;
        TPt major;
        double ratio;
    };
    const TCase cases[] = {
        {{3, 4}, {10, 0}, 0.5},  // 5 away, in any direction
        {{0, -5}, {10, 0}, 0.5},
        {{12, 16}, {0, -20}, 0.5},  // 20 away: the second axis is the major one
        {{0, 10}, {0, -10}, 1.0},
    };
    for (const TCase& c : cases) {
        m_editor->StartTool(156);
        auto* tool = Tool<CDEllipseDraw>();
        Click(0, 0);
        Click(0, 0);
        EXPECT_EQ(tool->GetStage(), 2) << "a first axis on the centre is refused";
        EXPECT_EQ(tool->GetPrompt(), L"椭圆：点击左键指定或输入椭圆第一轴点，右键或Esc退出");
        Click(10, 0);
        EXPECT_EQ(tool->GetStage(), 3);
        Move(c.cursor.x, c.cursor.y);
        EXPECT_TRUE(tool->GetEllipse()->IsShown());
        Click(c.cursor.x, c.cursor.y);
        OdDbEllipsePtr e = Last<OdDbEllipse>();
        ASSERT_TRUE(e);
        EXPECT_NEAR(e->majorAxis().x, c.major.x, 1e-6);
        EXPECT_NEAR(e->majorAxis().y, c.major.y, 1e-6);
        EXPECT_NEAR(e->radiusRatio(), c.ratio, 1e-9);
        m_view.database->undo();
        m_editor->CancelTool();
    }
}

TEST_F(ShapeToolsTest, RectanglesFromTwoCorners) {
    struct TCase {
        double twist;
        TPt a, b;
        std::vector<TPt> vertices;  // empty: nothing committed
        bool closed;
    };
    const double c30 = std::cos(kPi / 6), s30 = std::sin(kPi / 6);
    const TCase cases[] = {
        {0, {0, 0}, {10, 5}, {{0, 0}, {10, 0}, {10, 5}, {0, 5}}, true},
        {0, {0, 0}, {10, 0}, {{0, 0}, {10, 0}}, false},
        {0, {3, 3}, {3, 3}, {}, false},
        // In a turned view the edges run along the screen.
        {30,
         {0, 0},
         {10 * c30 - 5 * s30, 10 * s30 + 5 * c30},
         {{0, 0}, {10 * c30, 10 * s30}, {10 * c30 - 5 * s30, 10 * s30 + 5 * c30}, {-5 * s30, 5 * c30}},
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.b.x);
        PlainView(c.twist);
        m_editor->StartTool(157);
        auto* tool = Tool<CDRectDraw>();
        Click(c.a.x, c.a.y);
        Key(VK_RETURN);
        EXPECT_EQ(tool->GetStage(), 2) << "Enter does nothing here";
        Move(c.b.x, c.b.y);
        Click(c.b.x, c.b.y);
        OdDbPolylinePtr pl = Last<OdDbPolyline>();
        if (c.vertices.empty()) {
            EXPECT_FALSE(pl);
        } else {
            ASSERT_TRUE(pl);
            ASSERT_EQ(pl->numVerts(), c.vertices.size());
            for (size_t i = 0; i < c.vertices.size(); ++i) {
                EXPECT_NEAR(pl->vertices()[i].point.x, c.vertices[i].x, 1e-6) << i;
                EXPECT_NEAR(pl->vertices()[i].point.y, c.vertices[i].y, 1e-6) << i;
            }
            EXPECT_EQ(pl->isClosed(), c.closed);
            m_view.database->undo();
        }
        EXPECT_EQ(tool->GetStage(), 1);
        EXPECT_EQ(tool->GetPrompt(), L"矩形：点击左键指定或输入矩形第一个角点，右键或Esc退出");
        m_editor->CancelTool();
    }
}

TEST_F(ShapeToolsTest, AFailedCommitKeepsTheFigureForAnotherTry) {
    m_editor->StartTool(154);
    auto* tool = Tool<CDCircle2PtDraw>();
    Click(0, 0);
    Move(10, 0);
    ASSERT_TRUE(tool->GetCircle());
    SpoilCommit(*tool->GetCircle());
    const size_t count = ModelSpaceIds().size();
    Click(10, 0);
    EXPECT_EQ(ModelSpaceIds().size(), count);
    ASSERT_TRUE(tool->GetCircle()) << "the figure is kept";
    EXPECT_TRUE(tool->GetCircle()->IsShown());
    EXPECT_EQ(tool->GetStage(), 2);
}

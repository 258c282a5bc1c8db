// The line tools driven through the editor as the view drives them: clicks, moves, the right button,
// keys and the settings hub.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/PVConfigMgr.h"
#include "draw/LineDraw.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbPolyline.h"
#include "platform/win/TestDisplay.h"
#include "view/MeasureNormalParamMge.h"
#include "view/tests/EditorTestSupport.h"

using namespace editor_test;

namespace {

// The end points are copied out, so a test can compare them without keeping the database line
// open.
struct TSegment {
    OdGePoint3d a, b;
};

class LineToolsTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // The initialiser of a static local runs once per process, so the classes are registered a
        // single time however many tests use the fixture.
        static const bool registered = [] {
            RegisterLineToolClasses();
            return true;
        }();
        (void)registered;
        // The configuration is a singleton that outlives the test. Both values are set here
        // because several tests change them, and the change would otherwise leak into the next
        // test.
        CPVConfigMgr::GetInstance()->islinecontinuousdraw = 1;
        CPVConfigMgr::GetInstance()->isonearrowheadonhead = 1;
        m_editor = MakeEditor();
        m_before = ModelSpaceIds().size();
    }
    void TearDown() override {
        // The editor and its tool use the base fixture's view, so they are destroyed first.
        m_editor.reset();
        EditorTest::TearDown();
    }
    // The ids come in the order of appending. NewLines and the tests that take back() as the
    // newest entity depend on it.
    std::vector<OdDbObjectId> ModelSpaceIds() const {
        OdDbBlockTableRecordPtr ms =
            OdDbBlockTableRecord::cast(m_view.database->getModelSpaceId().openObject(OdDb::kForRead));
        std::vector<OdDbObjectId> ids;
        for (OdDbObjectIteratorPtr it = ms->newIterator(); !it->done(); it->step()) {
            ids.push_back(it->objectId());
        }
        return ids;
    }
    // The lines added since the test began.
    std::vector<TSegment> NewLines() const {
        std::vector<TSegment> out;
        const auto ids = ModelSpaceIds();
        for (size_t i = m_before; i < ids.size(); ++i) {
            // Entities of other types are skipped, so this list cannot show an added polyline. The
            // arrow tests count ids instead.
            if (OdDbLinePtr line = OdDbLine::cast(ids[i].openObject().get())) {
                out.push_back({line->startPoint(), line->endPoint()});
            }
        }
        return out;
    }
    void Move(int x, int y) {
        Advance(50);
        MoveTo(*m_editor, x, y);
    }
    // The move comes first, as with a real mouse, so the tool has seen the cursor at this point
    // before the button goes down.
    void Click(int x, int y) {
        Move(x, y);
        int handled = 0;
        m_editor->OnLButtonDown(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(WORD(x), WORD(y)), &handled);
    }
    void RightClick() {
        int handled = 0;
        // The position argument is 0, so tests set the cursor with Move before a right click.
        m_editor->OnRButtonDown(WM_RBUTTONDOWN, MK_RBUTTON, 0, &handled);
    }
    void Key(WPARAM key) { m_editor->OnKeyDown(WM_KEYDOWN, key, 0); }
    // It returns null if the active tool is of another type. The pointer does not own the tool and
    // must not be used after the tool is cancelled or replaced.
    template <class T>
    T* Tool() const {
        return dynamic_cast<T*>(m_editor->GetActiveDragger());
    }

    std::shared_ptr<CCadEditor> m_editor;
    size_t m_before = 0;
};

// The order of the ends matters: a line drawn the other way round fails.
void ExpectSegment(const TSegment& s, const OdGePoint3d& a, const OdGePoint3d& b) {
    EXPECT_TRUE(s.a.isEqualTo(a, OdGeTol(1e-6))) << s.a.x << "," << s.a.y;
    EXPECT_TRUE(s.b.isEqualTo(b, OdGeTol(1e-6))) << s.b.x << "," << s.b.y;
}

}  // namespace

TEST_F(LineToolsTest, ThreeClicksAndARightClickCommitTwoLinesAndRestart) {
    m_editor->StartTool(144);
    ASSERT_TRUE(Tool<CDLineDraw>());
    EXPECT_EQ(Tool<CDLineDraw>()->GetPrompt(), L"直线：点击左键指定或输入起点，Esc退出");
    // Points off the drawing's lines and off each other's axes, so nothing is pulled.
    Click(50, 50);
    EXPECT_EQ(Tool<CDLineDraw>()->GetPrompt(), L"直线：点击左键指定或输入下一点，Ctrl+Z返回上一步，Esc退出");
    Click(150, 123);
    EXPECT_EQ(Tool<CDLineDraw>()->GetPrompt(),
              L"直线：点击左键指定或输入下一点，Ctrl+Z返回上一步，右键完成，Esc退出");
    Click(260, 77);
    // This stretches a third segment to the cursor. It was never clicked, so the right click must
    // leave it out: three clicks make two lines.
    Move(300, 250);
    EXPECT_TRUE(NewLines().empty()) << "nothing reaches the drawing while drawing";
    RightClick();
    const auto lines = NewLines();
    ASSERT_EQ(lines.size(), 2u);
    ExpectSegment(lines[0], WorldAt(50, 50), WorldAt(150, 123));
    ExpectSegment(lines[1], WorldAt(150, 123), WorldAt(260, 77));
    ASSERT_TRUE(Tool<CDLineDraw>()) << "the tool stays";
    EXPECT_TRUE(Tool<CDLineDraw>()->GetFirstInput());
    // With the preview gone and the first point awaited again, the tool is ready for a new figure.
    EXPECT_FALSE(Tool<CDLineDraw>()->GetPreview());
    m_view.database->undo();
    EXPECT_TRUE(NewLines().empty()) << "one undo step";
}

TEST_F(LineToolsTest, NewLinesTakeTheCurrentColourLineweightAndScale) {
    // The kit's entity defaults give a new line only the current layer and linetype; the rest comes
    // from the tool's settings.
    m_view.database->setSysVar(L"CECOLOR", OdDbFieldValue(std::int64_t(1)));
    m_view.database->setSysVar(L"CELWEIGHT", OdDbFieldValue(std::int64_t(30)));
    m_view.database->setSysVar(L"CELTSCALE", OdDbFieldValue(2.5));
    // With continuous drawing off, the second click commits by itself and no right click is
    // needed.
    CPVConfigMgr::GetInstance()->islinecontinuousdraw = 0;
    m_editor->StartTool(144);
    ASSERT_TRUE(Tool<CDLineDraw>());
    Click(50, 50);
    Click(150, 123);
    const auto ids = ModelSpaceIds();
    ASSERT_EQ(ids.size(), m_before + 1);
    OdDbLinePtr line = OdDbLine::cast(ids.back().openObject().get());
    ASSERT_TRUE(line);
    EXPECT_EQ(line->colorIndex(), 1);
    EXPECT_EQ(int(line->lineWeight()), 30);
    EXPECT_DOUBLE_EQ(line->linetypeScale(), 2.5);
}

TEST_F(LineToolsTest, WithoutContinuousDrawingTheSecondPointCommits) {
    CPVConfigMgr::GetInstance()->islinecontinuousdraw = 0;
    m_editor->StartTool(144);
    Click(50, 50);
    Click(150, 123);
    ASSERT_EQ(NewLines().size(), 1u);
    // Each line is finished by its second point, so the prompt must not offer the right button.
    EXPECT_EQ(Tool<CDLineDraw>()->GetPrompt().find(L"右键"), std::wstring::npos);
    EXPECT_TRUE(Tool<CDLineDraw>()->GetFirstInput());
    Click(70, 70);
    Click(70 + 0, 70 + 0);  // a zero-length line is not committed
    EXPECT_EQ(NewLines().size(), 1u);
}

TEST_F(LineToolsTest, SwitchingContinuousDrawingOffCommitsThePlacedLines) {
    m_editor->StartTool(144);
    Click(50, 50);
    Click(150, 123);
    Click(260, 77);
    Move(300, 250);
    // The change goes through the hub and not straight into the configuration, because the hub is
    // what tells the running tool.
    m_view.hub->SetLineContinuousDraw(nullptr, 0);
    const auto lines = NewLines();
    // Two placed segments are kept, and the one that followed the cursor to (300, 250) is dropped.
    ASSERT_EQ(lines.size(), 2u);
    ExpectSegment(lines[1], WorldAt(150, 123), WorldAt(260, 77));
    EXPECT_TRUE(Tool<CDLineDraw>()->GetFirstInput());
    EXPECT_FALSE(Tool<CDLineDraw>()->GetPreview());
}

TEST_F(LineToolsTest, SwitchingContinuousDrawingOnDropsTheDrawing) {
    CPVConfigMgr::GetInstance()->islinecontinuousdraw = 0;
    m_editor->StartTool(144);
    Click(50, 50);
    Move(120, 90);
    m_view.hub->SetLineContinuousDraw(nullptr, 1);
    // Only one point was placed, so there is no finished line to keep. This is unlike switching
    // off, where placed segments are committed.
    EXPECT_TRUE(NewLines().empty());
    EXPECT_FALSE(Tool<CDLineDraw>()->GetPreview());
}

TEST_F(LineToolsTest, EnterWithNothingTypedTakesTheCursorLikeAClick) {
    CPVConfigMgr::GetInstance()->islinecontinuousdraw = 0;
    m_editor->StartTool(144);
    Move(50, 50);
    // The key message carries no position, so the point has to come from the last move.
    Key(VK_RETURN);
    Move(150, 123);
    Key(VK_RETURN);
    const auto lines = NewLines();
    ASSERT_EQ(lines.size(), 1u);
    ExpectSegment(lines[0], WorldAt(50, 50), WorldAt(150, 123));
}

TEST_F(LineToolsTest, CtrlZAfterOnePointWaitsForTheFirstPointAgain) {
    m_editor->StartTool(144);
    Click(50, 50);
    Move(100, 80);
    ASSERT_TRUE(Tool<CDLineDraw>()->GetPreview());
    // Key sends just the letter, so Ctrl is held down on the test display while Z is handled.
    np::win::test::KeyDown(VK_CONTROL);
    Key('Z');
    np::win::test::KeyUp(VK_CONTROL);
    EXPECT_FALSE(Tool<CDLineDraw>()->GetPreview());
    EXPECT_TRUE(Tool<CDLineDraw>()->GetFirstInput());
    EXPECT_EQ(Tool<CDLineDraw>()->GetPrompt(), L"直线：点击左键指定或输入起点，Esc退出");
    Key('Z');
    EXPECT_TRUE(Tool<CDLineDraw>()->GetFirstInput()) << "before the first point Ctrl+Z does nothing";
}

TEST_F(LineToolsTest, EscEndsTheToolAndCommitsWhatWasPlaced) {
    m_editor->StartTool(144);
    Click(50, 50);
    Click(150, 123);
    Move(200, 200);
    int handled = 0;
    // The key goes straight to the tool and not through the editor, so the tool's own reaction can
    // be checked before CancelTool ends it.
    Tool<CDLineDraw>()->OnKeyDown(WM_KEYDOWN, VK_ESCAPE, 0, handled);
    // The segment between the two clicks is committed, while the one to the cursor at (200, 200)
    // is not.
    EXPECT_EQ(NewLines().size(), 1u);
    auto* snap = dynamic_cast<CTestSnapManager*>(m_editor->GetSnapManager());
    ASSERT_TRUE(snap);
    // This is kept as a plain address for comparing. The tool may be gone after CancelTool, so it
    // must not be dereferenced.
    const void* tool = m_editor->GetActiveDragger();
    // Handling Esc leaves the tool's snap context in place exactly once; the editor's cancel is
    // what takes it away.
    EXPECT_EQ(std::count(snap->contexts.begin(), snap->contexts.end(), tool), 1);
    m_editor->CancelTool();
    EXPECT_EQ(m_editor->GetActiveToolId(), 1);
    EXPECT_EQ(std::count(snap->contexts.begin(), snap->contexts.end(), tool), 0)
        << "the tool's snap context went";
    EXPECT_EQ(NewLines().size(), 1u) << "letting the tool go commits nothing";
}

TEST_F(LineToolsTest, ChoosingAnotherToolDropsTheDrawingWithoutCommitting) {
    m_editor->StartTool(144);
    Click(50, 50);
    Click(150, 123);
    Move(200, 200);
    auto* snap = dynamic_cast<CTestSnapManager*>(m_editor->GetSnapManager());
    ASSERT_TRUE(snap);
    // The count includes the first tool's context. The new tool pushes one of its own, so an equal
    // count means that the old one was popped.
    const size_t contexts = snap->contexts.size();
    m_editor->StartTool(146);
    EXPECT_TRUE(NewLines().empty());
    EXPECT_EQ(snap->contexts.size(), contexts) << "the old context popped before the new one was pushed";
    // The size alone would also fit if the wrong context had been popped, so the top must be the
    // new tool's.
    EXPECT_EQ(snap->contexts.back(), static_cast<const void*>(m_editor->GetActiveDragger()));
}

TEST_F(LineToolsTest, AFailedCommitKeepsTheLinesOnScreen) {
    m_editor->StartTool(144);
    Click(50, 50);
    Click(150, 123);
    Move(200, 200);
    CLineEntityHelper* preview = Tool<CDLineDraw>()->GetPreview();
    ASSERT_TRUE(preview);
    // The first segment slipped into the drawing behind the tool's back: the commit must fail.
    OdDbBlockTableRecordPtr ms =
        OdDbBlockTableRecord::cast(m_view.database->getModelSpaceId().openObject(OdDb::kForWrite));
    OdDbEntityPtr first = preview->GetEntities().front();
    ms->appendOdDbEntity(first.get());
    // The record is let go so that the commit fails on the entity that is already in the drawing,
    // and not on model space being open for writing.
    ms.release();
    // It is taken after the append above, so an equal count means the commit left neither of its
    // segments behind.
    const size_t count = ModelSpaceIds().size();
    RightClick();
    EXPECT_EQ(ModelSpaceIds().size(), count);
    ASSERT_TRUE(Tool<CDLineDraw>()->GetPreview()) << "the figure is kept";
    EXPECT_TRUE(Tool<CDLineDraw>()->GetPreview()->IsShown());
    // The tool is still waiting for the next end point, so the points already placed are not lost.
    EXPECT_TRUE(Tool<CDLineDraw>()->GetEndInput()) << "and the user can go on";
    EXPECT_FALSE(Tool<CDLineDraw>()->GetFirstInput());
}

TEST_F(LineToolsTest, PerpendicularSegmentsFollowTheViewsAxes) {
    // At 0 degrees the view's axes are the world's, so a tool using world axes would pass. The
    // turn of 20 degrees tells the two apart.
    for (double turn : {0.0, 20.0}) {
        const double r = turn * std::numbers::pi / 180;
        // The view is 400 by 300 units and centred on (200, 150), which makes one unit per pixel
        // and keeps the clicked centre in place when turned.
        View()->setView(OdGePoint3d(200, 150, 1), OdGePoint3d(200, 150, 0),
                        OdGeVector3d(-std::sin(r), std::cos(r), 0), 400, 300);
        m_editor->StartTool(145);
        auto* tool = Tool<CDPerpLineDraw>();
        ASSERT_TRUE(tool);
        Click(200, 150);
        const OdGePoint3d start = WorldAt(200, 150);
        // Points are compared in eye coordinates, where equal y means level on the screen whatever
        // the turn.
        const OdGeMatrix3d toEye = View()->viewingMatrix();
        struct TCase {
            double degrees;
            bool horizontal;
        };
        // In whole pixels the offsets from the start are (69, 40), (57, 57) and (40, 69). The
        // larger one picks the axis, and the exact tie at 45 degrees counts as horizontal.
        for (const TCase c : {TCase{30, true}, TCase{45, true}, TCase{60, false}}) {
            const double a = c.degrees * std::numbers::pi / 180;
            // 80 pixels along the angle on the screen (y grows downwards).
            const POINT screenPoint{LONG(200 + std::lround(80 * std::cos(a))),
                                    LONG(150 - std::lround(80 * std::sin(a)))};
            const OdGePoint3d cursor = WorldAt(screenPoint.x, screenPoint.y);
            const OdGePoint3d q = tool->GetAxisPoint(screenPoint, cursor);
            const OdGePoint3d qe = toEye * q;
            const OdGePoint3d se = toEye * start;
            if (c.horizontal) {
                EXPECT_NEAR(qe.y, se.y, 1e-6) << turn << " " << c.degrees;
                // Being level is not enough, since returning the start point itself would pass.
                // The point must also have moved along the axis.
                EXPECT_GT(std::fabs(qe.x - se.x), 10);
            } else {
                EXPECT_NEAR(qe.x, se.x, 1e-6) << turn << " " << c.degrees;
                EXPECT_GT(std::fabs(qe.y - se.y), 10);
            }
        }
        // The tool is ended with its first point still placed, so the next turn begins with a
        // fresh one.
        m_editor->CancelTool();
    }
}

TEST_F(LineToolsTest, ArrowTipsAndShortFirstSegment) {
    struct TCase {
        int toolId;
        int oneOnHead;
        bool tipAtStart;
        bool tipAtEnd;
    };
    // Tool 146 draws one head, at the start with the setting at 1 and at the end with 0. Tool 147
    // draws both.
    for (const TCase c :
         {TCase{146, 1, true, false}, TCase{146, 0, false, true}, TCase{147, 1, true, true}}) {
        CPVConfigMgr::GetInstance()->isonearrowheadonhead = c.oneOnHead;
        m_editor->StartTool(c.toolId);
        auto* tool = Tool<CDArrowheadLineDraw>();
        ASSERT_TRUE(tool);
        const double s = tool->ArrowheadSize();
        ASSERT_GT(s, 0);
        Click(20, 150);
        // Far enough for both heads: 300 pixels, one unit each.
        Move(320, 150);
        const OdDbPolyline* pl = tool->GetPreview()->m_polyline.get();
        ASSERT_TRUE(pl);
        const auto& v = pl->vertices();
        ASSERT_GE(v.size(), 2u);
        const OdGePoint3d a = WorldAt(20, 150), b = WorldAt(320, 150);
        EXPECT_NEAR(v.front().point.x, a.x, 1e-6);
        EXPECT_NEAR(v.back().point.x, b.x, 1e-6);
        if (c.tipAtStart) {
            // A head is a tapered polyline segment: width 0 at the tip, a third of its length at
            // the base, and the base vertex one head length along the line.
            EXPECT_DOUBLE_EQ(v[0].startWidth, 0);
            EXPECT_NEAR(v[0].endWidth, s / 3, 1e-9);
            EXPECT_NEAR(v[1].point.x, a.x + s, 1e-6);
        }
        if (c.tipAtEnd) {
            // A polyline keeps a segment's widths on the vertex where it starts. The taper of the
            // end head is therefore on the last vertex but one, running from s / 3 down to 0.
            const auto& base = v[v.size() - 2];
            EXPECT_NEAR(base.point.x, b.x - s, 1e-6);
            EXPECT_NEAR(base.startWidth, s / 3, 1e-9);
            EXPECT_DOUBLE_EQ(base.endWidth, 0);
        }
        // There are two end points and one base vertex for each head: 3 vertices with a single
        // head and 4 with both.
        EXPECT_EQ(v.size(), size_t(2 + (c.tipAtStart ? 1 : 0) + (c.tipAtEnd ? 1 : 0)));
        m_editor->CancelTool();
    }
    // A first segment shorter than the arrowhead becomes the arrowhead.
    CPVConfigMgr::GetInstance()->isonearrowheadonhead = 1;
    m_editor->StartTool(146);
    auto* tool = Tool<CDArrowheadLineDraw>();
    const double s = tool->ArrowheadSize();
    Click(100, 150);
    // At one unit per pixel this is about half a head. The check below makes sure that enough
    // pixels remain for the second click to be a separate point.
    const int shortPixels = int(s / 2);
    ASSERT_GT(shortPixels, 2) << "the view's arrowhead is " << s;
    Click(100 + shortPixels, 150);
    const auto& v = tool->GetPreview()->m_polyline->vertices();
    ASSERT_GE(v.size(), 2u);
    const double length = (WorldAt(100 + shortPixels, 150) - WorldAt(100, 150)).length();
    EXPECT_DOUBLE_EQ(v[0].startWidth, 0);
    // The width shrinks with the head, so it is a third of the segment's real length and not of
    // the full size s.
    EXPECT_NEAR(v[0].endWidth, length / 3, 1e-9);
    // The base is at the second click itself, not a full head length from the start.
    EXPECT_NEAR(v[1].point.x, WorldAt(100 + shortPixels, 150).x, 1e-6);
}

TEST_F(LineToolsTest, ArrowRightClickAfterOnePointCommitsNothing) {
    m_editor->StartTool(147);
    Click(20, 150);
    Move(200, 150);
    RightClick();
    EXPECT_EQ(ModelSpaceIds().size(), m_before);
    // The tool is still active after the empty right click, so this click is the first point of a
    // new arrow.
    Click(20, 150);
    Click(200, 150);
    Move(250, 100);
    RightClick();
    // The whole arrow is one polyline, so the drawing grows by one entity however many segments it
    // has.
    ASSERT_EQ(ModelSpaceIds().size(), m_before + 1);
    OdDbPolylinePtr pl = OdDbPolyline::cast(ModelSpaceIds().back().openObject().get());
    ASSERT_TRUE(pl);
    // The last vertex is the second click at 200, not the cursor at 250.
    EXPECT_NEAR(pl->vertices().back().point.x, WorldAt(200, 150).x, 1e-6)
        << "the cursor's segment is left out";
}

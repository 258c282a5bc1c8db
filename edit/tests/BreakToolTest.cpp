// The break tool as the editor drives it: the snap names the entity under the cursor, a click fixes the
// first break point, a second click (or Enter) breaks; what cannot be broken says so and stays as it is.
#include <gtest/gtest.h>

#include <cmath>

#include "edit/input/TransformHelpers.h"
#include "edit/ops/BreakTool.h"
#include "edit/select/EntitySelector.h"
#include "edit/tests/EditTestSupport.h"
#include "kit/db/DbArc.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbPolyline.h"
#include "platform/win/Display.h"
#include "platform/win/WinUser.h"
#include "ui/core/StartupTables.h"
#include "ui/services/UITask.h"

namespace {

using edit_test::EditDrawingTest;
constexpr double kPi = 3.14159265358979323846;

class BreakToolTest : public EditDrawingTest {
public:
    void SetUp() override {
        ASSERT_TRUE(np::win::SelectBackend(np::win::BackendKind::Headless));
        CreateUIAsyncWindow();
        EditDrawingTest::SetUp();
        m_db->disableUndoRecording(true);
    }
    void TearDown() override {
        m_tool.release();
        ClearUIAsyncTasks(true);
        EditDrawingTest::TearDown();
    }
    void Start() {
        TQZDraggerStartArgs args;
        args.toolId = 143;
        args.param = DrawParam();
        m_tool = odrxCreateObjectAs<CDEntityCutOff>(L"CDEntityCutOff");
        ASSERT_TRUE(m_tool->StartFromEditor(args));
    }
    // What the editor does on a move: the snap follows the cursor, then the tool hears of the move.
    int Move(double x, double y) {
        m_mgr->UpdateSnap(World(x, y));
        return MoveTool(m_tool.get(), x, y);
    }
    int Click(double x, double y) {
        Move(x, y);
        int handled = 0;
        m_tool->OnLButtonDown(WM_LBUTTONDOWN, 0, 0, handled);
        return handled;
    }
    int Count(OdDbObjectId block = OdDbObjectId()) const {
        int n = 0;
        OdDbBlockTableRecordPtr b = OdDbBlockTableRecord::cast(
            (block.isNull() ? m_db->getModelSpaceId() : block).openObject().get());
        for (OdDbObjectIteratorPtr it = b->newIterator(); !it->done(); it->step()) {
            ++n;
        }
        return n;
    }
    bool Lit(const OdDbObjectId& id) const { return m_wnd.highlights->Count(id) > 0; }

    OdSmartPtr<CDEntityCutOff> m_tool;
};

void ExpectPoint(const OdGePoint3d& p, double x, double y) {
    EXPECT_NEAR(p.x, x, 1e-6);
    EXPECT_NEAR(p.y, y, 1e-6);
}

TEST_F(BreakToolTest, TwoClicksAlongALineTakeTheGapOutAsOneUndoStep) {
    const OdDbObjectId id = AddLine(50, 150, 350, 150);
    Start();
    EXPECT_EQ(Move(100, 151), 1);
    ASSERT_TRUE(m_tool->GetCandidate());
    EXPECT_TRUE(Lit(id));
    EXPECT_EQ(m_tool->GetCursor(), SelectCursor());
    // Along the same line the record stays and its point follows the snap.
    const CDEntityCutOff::TSnapEntity* before = m_tool->GetCandidate().get();
    Move(120, 149);
    EXPECT_EQ(m_tool->GetCandidate().get(), before);
    EXPECT_EQ(Click(120, 149), 1);
    ASSERT_NE(m_tool->GetHelper(), nullptr);
    Move(200, 152);
    ASSERT_TRUE(m_tool->GetHelper()->GetProportionLine());
    ExpectPoint(m_tool->GetHelper()->GetProportionLine()->EndPoint(), 200, 150);
    EXPECT_EQ(Click(200, 152), 1);

    EXPECT_EQ(m_tool->GetHelper(), nullptr);
    EXPECT_FALSE(m_tool->GetCandidate());
    EXPECT_FALSE(Lit(id));
    ASSERT_EQ(Count(), 2);
    OdDbLinePtr kept = OdDbLine::cast(id.openObject().get());
    ExpectPoint(kept->startPoint(), 50, 150);
    ExpectPoint(kept->endPoint(), 120, 150);
    ASSERT_EQ(m_wnd.changedById.size(), 1u);
    ASSERT_EQ(m_wnd.changedById[0].size(), 2u);
    OdDbLinePtr copy = OdDbLine::cast(m_wnd.changedById[0][1].openObject().get());
    ExpectPoint(copy->startPoint(), 200, 150);
    ExpectPoint(copy->endPoint(), 350, 150);
    kept.release();
    copy.release();
    m_db->undo();
    EXPECT_EQ(Count(), 1);
    ExpectPoint(OdDbLine::cast(id.openObject().get())->endPoint(), 350, 150);
    // The next hover may take one of the pieces again.
    m_db->redo();
    Move(300, 150);
    ASSERT_TRUE(m_tool->GetCandidate());
    EXPECT_EQ(m_tool->GetCandidate()->snap->entity, m_wnd.changedById[0][1]);
}

TEST_F(BreakToolTest, EnterBreaksLikeAClickOnlyInTheSecondStep) {
    const OdDbObjectId id = AddLine(50, 150, 350, 150);
    Start();
    Move(150, 150);
    int handled = 0;
    m_tool->OnKeyDown(WM_KEYDOWN, VK_RETURN, 0, handled);
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(m_tool->GetHelper(), nullptr);
    Click(150, 150);
    Move(150, 150);  // a zero gap: the line is cut in two at the point
    m_tool->OnKeyDown(WM_KEYDOWN, VK_RETURN, 0, handled);
    EXPECT_EQ(handled, 1);
    ASSERT_EQ(Count(), 2);
    ExpectPoint(OdDbLine::cast(id.openObject().get())->endPoint(), 150, 150);
}

TEST_F(BreakToolTest, WhatLiesInABlockIsNeverACandidateAndSaysSo) {
    const OdDbObjectId block = AddBlock(L"part");
    const OdDbObjectId inner = AddLine(0, 0, 100, 0, OdDbObjectId(), block);
    AddReference(block, 100, 100);
    const OdDbObjectId free = AddLine(100, 250, 300, 250);
    Bind();
    Start();
    EXPECT_EQ(Move(150, 100), 0);
    EXPECT_FALSE(m_tool->GetCandidate());
    EXPECT_EQ(m_wnd.toolTip, L"无法操作");
    EXPECT_FALSE(Lit(inner));
    EXPECT_EQ(Click(150, 100), 0);  // nothing under the snap: the editor's own handling goes on
    EXPECT_EQ(m_tool->GetHelper(), nullptr);
    // A breakable entity takes the tooltip down again.
    Move(200, 250);
    EXPECT_TRUE(m_wnd.toolTip.empty());
    ASSERT_TRUE(m_tool->GetCandidate());
    EXPECT_EQ(m_tool->GetCandidate()->snap->entity, free);
    EXPECT_EQ(Count(block), 1);
}

TEST_F(BreakToolTest, CancelStepsBackAndEndingTheToolChangesNothing) {
    const OdDbObjectId id = AddLine(50, 150, 350, 150);
    Start();
    Click(100, 150);
    Move(200, 150);
    int handled = 0;
    m_tool->Cancel(handled);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(m_tool->GetHelper(), nullptr);
    ASSERT_TRUE(m_tool->GetCandidate());  // the entity stays lit
    EXPECT_TRUE(Lit(id));
    Click(100, 150);
    Move(250, 150);
    m_tool.release();  // Esc: the editor lets the tool go
    EXPECT_FALSE(Lit(id));
    EXPECT_EQ(Count(), 1);
    ExpectPoint(OdDbLine::cast(id.openObject().get())->endPoint(), 350, 150);
    EXPECT_TRUE(m_wnd.changedById.empty());
}

TEST_F(BreakToolTest, AnEntityGoneBeforeTheSecondClickShowsTheFailure) {
    const OdDbObjectId id = AddLine(50, 150, 350, 150);
    Start();
    Click(100, 150);
    OdDbObjectPtr(id.openObject(OdDb::kForWrite))->erase(true);
    Click(200, 150);
    ASSERT_EQ(m_wnd.messageBoxes.size(), 1u);
    EXPECT_EQ(m_wnd.messageBoxes[0].first, L"打断失败");
    EXPECT_EQ(m_tool->GetHelper(), nullptr);
}

TEST_F(BreakToolTest, APolylineBreaksAlongItsChainAndAClockwiseArcMeasuresForward) {
    // Three sides of a square, the last one bulged clockwise.
    OdDbPolylinePtr pline = OdDbPolyline::createObject();
    pline->setDatabaseDefaults(m_db.get());
    pline->addVertexAt(0, OdGePoint2d(100, 100));
    pline->addVertexAt(1, OdGePoint2d(200, 100));
    pline->addVertexAt(2, OdGePoint2d(200, 200), -1);
    pline->addVertexAt(3, OdGePoint2d(100, 200));
    const std::vector<TChainCurve> chain = CDEntityCutOff::CollectEntityCurves(pline.get());
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(chain[2].kind, TChainCurve::kArc);
    EXPECT_TRUE(chain[2].reversed);
    ExpectPoint(chain[2].StartPoint(), 200, 200);
    ExpectPoint(chain[2].EndPoint(), 100, 200);
    // From the arc's start toward its end the length counts up, whatever way the arc turns: this one
    // runs clockwise through the square's middle.
    const OdGePoint3d lowest(150, 150, 0);
    EXPECT_NEAR(SignedChainLength(chain, 2, OdGePoint3d(200, 200, 0), lowest), 50 * kPi / 2, 1e-9);
    EXPECT_NEAR(SignedChainLength(chain, 0, OdGePoint3d(150, 100, 0), OdGePoint3d(200, 150, 0)), 100, 1e-9);

    const OdDbObjectId id = Append(pline);
    Start();
    Click(150, 100);
    Move(200, 150);
    Click(200, 150);
    ASSERT_EQ(Count(), 2);
    OdDbPolylinePtr first = OdDbPolyline::cast(id.openObject().get());
    ASSERT_EQ(first->numVerts(), 2u);
    OdGePoint2d end;
    first->getPointAt(1, end);
    EXPECT_NEAR(end.x, 150, 1e-6);
    OdDbPolylinePtr second = OdDbPolyline::cast(m_wnd.changedById.back()[1].openObject().get());
    OdGePoint2d start;
    second->getPointAt(0, start);
    EXPECT_NEAR(start.x, 200, 1e-6);
    EXPECT_NEAR(start.y, 150, 1e-6);
    EXPECT_NEAR(second->getBulgeAt(1), -1, 1e-9);
}

TEST_F(BreakToolTest, ArcsFacingDownAreMeasuredAsTheyRunOnScreen) {
    // An arc whose normal points down runs clockwise as seen from above.
    OdDbArcPtr arc = OdDbArc::createObject();
    arc->setNormal(OdGeVector3d(0, 0, -1));
    arc->setCenter(OdGePoint3d(200, 150, 0));
    arc->setRadius(50);
    arc->setStartAngle(0);
    arc->setEndAngle(kPi / 2);
    const std::vector<TChainCurve> chain = CDEntityCutOff::CollectEntityCurves(arc.get());
    ASSERT_EQ(chain.size(), 1u);
    OdGePoint3d s, e;
    double p0 = 0, p1 = 0;
    arc->getStartParam(p0);
    arc->getEndParam(p1);
    arc->getPointAtParam(p0, s);
    arc->getPointAtParam(p1, e);
    ExpectPoint(chain[0].StartPoint(), s.x, s.y);
    ExpectPoint(chain[0].EndPoint(), e.x, e.y);
    EXPECT_NEAR(chain[0].Length(), 50 * kPi / 2, 1e-9);
    EXPECT_GT(SignedChainLength(chain, 0, s, e), 0);
}

}  // namespace

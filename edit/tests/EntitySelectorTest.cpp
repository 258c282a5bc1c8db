// The entity selector an edit operation runs: hover, clicks, windows, Shift, the modes and the
// callbacks, on small drawings and on the shared drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "edit/select/EntitySelector.h"
#include "edit/tests/EditTestSupport.h"
#include "kit/db/DbRay.h"
#include "kit/db/DbViewport.h"
#include "kit/ge/GeExtents3d.h"
#include "kit/io/KitStartup.h"
#include "kithost/KitViewHelpers.h"
#include "platform/win/Display.h"
#include "view/CursorManager.h"

namespace {

using edit_test::EditDrawingTest;
namespace td = np::win::test;

// Runs one selector at a time on the fixture's drawing and records what its callbacks report. The
// recordings last for the whole test: Start replaces the parameters and the selector but does not
// clear them, so a test that starts twice clears what it wants to count.
class EntitySelectorTest : public EditDrawingTest {
public:
    void SetUp() override {
        // The backend is chosen before the base fixture builds anything, because the tests set and
        // read cursors and the Shift key through it.
        ASSERT_TRUE(np::win::SelectBackend(np::win::BackendKind::Headless));
        EditDrawingTest::SetUp();
        // Distinct cursor handles, so the test sees which one the selector asks for.
        CCursorManager::GetInstance()->cross = reinterpret_cast<HCURSOR>(0x11);
        CCursorManager::GetInstance()->select = reinterpret_cast<HCURSOR>(0x22);
    }
    void TearDown() override {
        // Key state belongs to the platform layer and not to the fixture, so a Shift left down
        // would reach the next test.
        td::KeyUp(VK_SHIFT);
        // The selector was given the view and the snap manager, so it goes before the base class
        // takes those down.
        m_selector.release();
        EditDrawingTest::TearDown();
    }

    // As the tests use them, mode 0 picks entity by entity, 1 ends after a single pick, 2 takes
    // the layer mates and 3 takes references to the same block. With crossing 0 a window takes
    // what it encloses, with 1 also what it cuts. With lit 0 selected entities carry no highlight.
    void Start(int mode, int crossing = 0, int lit = 1) {
        // Draw parameters are made anew on each call, so a Start after MakePaperLayout gets the
        // new view and managers. The selector shares m_param, which lets a test change a callback
        // or the layer filter after Start.
        m_param = TDEntitySelectorParam::From(*DrawParam());
        m_param->crossingWindow = crossing;
        m_param->litSelection = lit;
        m_param->entitiesAdded = [this](const std::vector<OdDbObjectId>& ids) { added.push_back(ids); };
        m_param->entitiesRemoved = [this](const std::vector<OdDbObjectId>& ids) { removed.push_back(ids); };
        m_param->selectionFinished = [this](std::shared_ptr<CDSelectedEntities> s) { finished.push_back(s); };
        m_selector = odrxCreateObjectAs<CDEntitySelector>(L"CDEntitySelector");
        m_selector->Start(m_param, mode, 1, 1);
    }
    int Move(double x, double y) { return MoveTool(m_selector.get(), x, y); }
    int Click(double x, double y, bool shift = false) { return ClickTool(m_selector.get(), x, y, shift); }
    // Two separate clicks make a window, without a drag. The first corner has to miss the
    // entities, since a click on one picks it.
    void Window(double x0, double y0, double x1, double y1, bool shiftFirst = false, bool shiftSecond = false) {
        Click(x0, y0, shiftFirst);
        Click(x1, y1, shiftSecond);
    }
    std::vector<OdDbObjectId> Selected() const { return m_selector->GetSelection()->GetIds(); }
    // For comparisons where the order of the ids does not matter.
    static std::vector<OdDbObjectId> Sorted(std::vector<OdDbObjectId> v) {
        std::sort(v.begin(), v.end());
        return v;
    }

    std::shared_ptr<TDEntitySelectorParam> m_param;
    CDEntitySelectorPtr m_selector;
    std::vector<std::vector<OdDbObjectId>> added, removed;
    std::vector<std::shared_ptr<CDSelectedEntities>> finished;
};

TEST_F(EntitySelectorTest, HoverHighlightsTheEntityAndShowsTheSelectionCursor) {
    const OdDbObjectId line = AddLine(100, 150, 300, 150);
    Start(0);
    // One pixel above the line still counts as a hit, and the returned 1 is the handled flag. The
    // later move to y = 250 is 100 pixels away and drops the highlight.
    EXPECT_EQ(Move(200, 151), 1);
    EXPECT_EQ(m_wnd.highlights->Count(line), 1);
    EXPECT_EQ(m_selector->GetCursor(), CCursorManager::GetInstance()->select);
    Move(200, 250);
    EXPECT_EQ(m_wnd.highlights->Count(line), 0);
    EXPECT_EQ(m_selector->GetCursor(), CCursorManager::GetInstance()->cross);
}

TEST_F(EntitySelectorTest, ClicksAddAndShiftClicksRemoveOnlyWhatTheyCan) {
    const OdDbObjectId line = AddLine(100, 150, 300, 150);
    Start(0);
    Click(200, 150, true);  // Shift on an unselected entity: nothing
    EXPECT_TRUE(Selected().empty());
    Click(200, 150);
    EXPECT_EQ(Selected(), std::vector<OdDbObjectId>{line});
    // The click's own move has already lit the line by hovering. Selecting it must not add a
    // second highlight, so the count is 1 and not 2.
    EXPECT_EQ(m_wnd.highlights->Count(line), 1);
    // Over a selected entity: the sel cursor, no second highlight; a plain click changes nothing.
    Move(201, 150);
    EXPECT_EQ(m_wnd.highlights->Count(line), 1);
    EXPECT_EQ(m_selector->GetCursor(), CCursorManager::GetInstance()->select);
    Click(200, 150);
    // The plain click on a selected entity reported nothing, so the first addition is still the
    // only one.
    EXPECT_EQ(added.size(), 1u);
    EXPECT_EQ(Selected(), std::vector<OdDbObjectId>{line});
    Click(200, 150, true);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_TRUE(Selected().empty());
    // The cursor is still over the line here, yet the removal leaves no hover highlight behind.
    EXPECT_EQ(m_wnd.highlights->Count(line), 0);
}

TEST_F(EntitySelectorTest, WindowsInEitherDirectionAndShiftAtEitherClick) {
    const OdDbObjectId a = AddLine(100, 100, 150, 100);
    const OdDbObjectId b = AddLine(160, 120, 200, 120);
    AddLine(100, 200, 390, 200);  // crosses the window only
    // The direction of the window does not choose between enclosing and crossing; the
    // crossingWindow parameter does. The three cases cover the same box, x 60 to 250 and y 60 to
    // 230, which the third line leaves at x = 250 on its way to 390.
    struct Case {
        const char* name;
        double x0, y0, x1, y1;
    } windows[] = {{"left to right", 60, 60, 250, 230}, {"right to left", 250, 230, 60, 60},
                   {"lower right to upper left", 250, 60, 60, 230}};
    for (const Case& c : windows) {
        SCOPED_TRACE(c.name);
        // Clears the additions of the previous case, so that the count below is for this window
        // alone.
        added.clear();
        Start(0);
        Window(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(Sorted(Selected()), Sorted({a, b}));
        ASSERT_EQ(added.size(), 1u);
        EXPECT_EQ(Sorted(added[0]), Sorted({a, b}));
    }
    // Shift at the first or at the second click removes.
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which);
        Start(0);
        Window(60, 60, 250, 230);
        removed.clear();
        // This smaller box ends at (155, 110). It holds line a, which ends at x = 150, and misses
        // b, which starts at (160, 120).
        Window(60, 60, 155, 110, which == 0, which == 1);
        EXPECT_EQ(Selected(), std::vector<OdDbObjectId>{b});
        ASSERT_EQ(removed.size(), 1u);
        EXPECT_EQ(removed[0], std::vector<OdDbObjectId>{a});
    }
    // A window over selected entities only calls nothing.
    Start(0);
    Window(60, 60, 250, 230);
    added.clear();
    // Line a is the only entity inside and is selected already, so no addition is reported.
    Window(60, 60, 155, 110);
    EXPECT_TRUE(added.empty());
    // Crossing takes what the window crosses.
    Start(0, 1);
    Window(60, 60, 250, 230);
    // The third line now counts too, because the right edge of the window cuts it.
    EXPECT_EQ(Selected().size(), 3u);
}

TEST_F(EntitySelectorTest, AWindowIsTakenUnderTheBusyCursorAndAnUnlitSelectionHoldsNoHighlight) {
    const OdDbObjectId a = AddLine(100, 100, 150, 100);
    const OdDbObjectId b = AddLine(160, 120, 200, 120);
    const HCURSOR before = reinterpret_cast<HCURSOR>(0x33);
    ::SetCursor(before);
    std::vector<HCURSOR> during;
    // The lit pass runs first, so the zero counts of the second pass also show that the first
    // selector's highlights are gone.
    for (const int lit : {1, 0}) {
        SCOPED_TRACE(lit);
        Start(0, 0, lit);
        // The callback runs while the window is still being taken, which is the moment to see the
        // busy cursor. It replaces the recording callback, so the fixture's list stays empty here.
        m_param->entitiesAdded = [&](const std::vector<OdDbObjectId>&) { during.push_back(::GetCursor()); };
        Window(60, 60, 250, 230);
        EXPECT_EQ(Sorted(Selected()), Sorted({a, b}));
        EXPECT_EQ(m_wnd.highlights->Count(a), lit);
        EXPECT_EQ(m_wnd.highlights->Count(b), lit);
        EXPECT_EQ(::GetCursor(), before) << "the cursor shown before comes back";
    }
    ASSERT_EQ(during.size(), 2u);
    EXPECT_EQ(during[0], ::LoadCursorW(nullptr, IDC_WAIT));
    EXPECT_EQ(during[1], ::LoadCursorW(nullptr, IDC_WAIT));
}

TEST_F(EntitySelectorTest, ALayerFilterKeepsOtherLayersFromHoverAndWindows) {
    const OdDbObjectId layer = AddLayer(L"M");
    const OdDbObjectId kept = AddLine(100, 100, 150, 100, layer);
    const OdDbObjectId other = AddLine(100, 150, 150, 150);
    m_param = nullptr;
    Start(0);
    // An empty filter, as in the other tests, holds no layer back; with one entry only that layer
    // can be hovered or selected.
    m_param->layerFilter.push_back(layer);
    // The cursor is right on the other line, but a filtered entity counts as empty space and the
    // move is not handled.
    EXPECT_EQ(Move(120, 150), 0);
    EXPECT_EQ(m_wnd.highlights->Count(other), 0);
    // The window encloses both lines, so only the filter can keep the second one out.
    Window(90, 90, 200, 200);
    EXPECT_EQ(Selected(), std::vector<OdDbObjectId>{kept});
}

TEST_F(EntitySelectorTest, TheLayerModeTakesTheLayerMatesButAViewportAlone) {
    const OdDbObjectId layer = AddLayer(L"L");
    const OdDbObjectId a = AddLine(100, 100, 150, 100, layer);
    const OdDbObjectId b = AddLine(100, 200, 150, 200, layer);
    AddLine(100, 250, 150, 250);
    Start(2);
    Click(120, 100);
    EXPECT_EQ(Selected(), (std::vector<OdDbObjectId>{a, b}));
    // A Shift click on either mate takes the whole layer out again, not just the line under the
    // cursor.
    Click(120, 200, true);
    EXPECT_TRUE(Selected().empty());

    // In the paper, the viewport put on the same layer comes alone.
    const OdDbObjectId viewport = MakePaperLayout();
    {
        // The inner scope ends the write access to the viewport before the selector reads it.
        OdDbEntityPtr vp = OdDbEntity::cast(viewport.openObject(OdDb::kForWrite).get());
        vp->setLayer(layer);
    }
    // A layer mate in the same space, which the layer mode would add if the viewport were treated
    // like other entities.
    const OdDbObjectId paperMate = AddLine(20, 20, 60, 20, layer, m_db->getPaperSpaceId());
    (void)paperMate;
    Start(2);
    // The viewport is 200 wide around x = 200, so its left edge lies at x = 100.
    Click(100, 150);  // the viewport's left edge
    EXPECT_EQ(Selected(), std::vector<OdDbObjectId>{viewport});
}

TEST_F(EntitySelectorTest, TheBlockModeTakesDirectReferencesInTheSameSpaceOnly) {
    const OdDbObjectId block = AddBlock(L"B");
    // The definition's line runs from 0 to 20, so the reference at (100, 100) is drawn from x =
    // 100 to 120 and the click at 110 hits it.
    AddLine(0, 0, 20, 0, OdDbObjectId(), block);
    const OdDbObjectId r1 = AddReference(block, 100, 100);
    const OdDbObjectId r2 = AddReference(block, 100, 200);
    // These references must stay out: one lies in paper space, and the other is nested in Outer
    // and seen in model space only through Outer's own reference.
    AddReference(block, 10, 10, m_db->getPaperSpaceId());
    const OdDbObjectId outer = AddBlock(L"Outer");
    AddReference(block, 0, 0, outer);
    AddReference(outer, 300, 50);
    const OdDbObjectId line = AddLine(200, 250, 300, 250);
    Start(3);
    Click(110, 100);
    EXPECT_EQ(Selected(), (std::vector<OdDbObjectId>{r1, r2}));
    // A line is no block reference, so it joins alone and the earlier picks stay selected.
    Click(250, 250);
    EXPECT_EQ(Selected(), (std::vector<OdDbObjectId>{r1, r2, line}));
}

TEST_F(EntitySelectorTest, ModeChangesKeepTheSelectionExceptForTheSingleShape) {
    const OdDbObjectId a = AddLine(100, 100, 150, 100);
    const OdDbObjectId b = AddLine(100, 200, 150, 200);
    Start(0);
    Click(120, 100);
    // Switching to the layer or block mode does not widen the present selection; the mode applies
    // to later clicks.
    m_selector->SetSelectMode(2);
    m_selector->SetSelectMode(3);
    EXPECT_EQ(Selected(), std::vector<OdDbObjectId>{a});
    EXPECT_EQ(m_selector->GetSelectMode(), 3);
    // The single mode starts from nothing, so the selection and its highlight are both dropped.
    m_selector->SetSelectMode(1);
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(m_wnd.highlights->Count(a), 0);
    // The single kernel: one pick ends the selection, told added then finished.
    Click(120, 200);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0]->GetIds(), std::vector<OdDbObjectId>{b});
    // The first pick of line a is recorded as well, so the latest entry is the one to look at.
    EXPECT_EQ(added.back(), std::vector<OdDbObjectId>{b});
    m_selector->SetSelectMode(0);
    EXPECT_EQ(Selected(), std::vector<OdDbObjectId>{b});
}

TEST_F(EntitySelectorTest, TheRightButtonFinishesOnlyANonEmptySelectionAndCancelClearsIt) {
    const OdDbObjectId a = AddLine(100, 100, 150, 100);
    Start(0);
    int handled = 0;
    m_selector->OnRButtonDown(WM_RBUTTONDOWN, 0, 0, handled);
    // With nothing selected the event stays unhandled and no finish is reported.
    EXPECT_EQ(handled, 0);
    EXPECT_TRUE(finished.empty());
    Click(120, 100);
    m_selector->OnRButtonDown(WM_RBUTTONDOWN, 0, 0, handled);
    EXPECT_EQ(handled, 1);
    ASSERT_EQ(finished.size(), 1u);
    // The flag is still 1 from the right click; without the reset the check after Cancel would
    // prove nothing.
    handled = 0;
    m_selector->Cancel(handled);
    EXPECT_EQ(handled, 1);
    EXPECT_TRUE(Selected().empty());
    EXPECT_TRUE(finished[0]->IsEmpty());  // the handed-out set is the same set
    EXPECT_EQ(m_wnd.highlights->Count(a), 0);
}

TEST_F(EntitySelectorTest, AFinishedCallbackMayReleaseTheSelector) {
    AddLine(100, 100, 150, 100);
    Start(0);
    // The callback drops the fixture's reference while OnRButtonDown is still running, so the
    // selector must stay alive until that call returns. The recorded shared pointer keeps the
    // selected set beyond the selector.
    m_param->selectionFinished = [this](std::shared_ptr<CDSelectedEntities> s) {
        finished.push_back(s);
        m_selector.release();
    };
    Click(120, 100);
    // Taken beforehand because m_selector becomes empty during the call.
    CDEntitySelector* raw = m_selector.get();
    int handled = 0;
    raw->OnRButtonDown(WM_RBUTTONDOWN, 0, 0, handled);
    EXPECT_FALSE(m_selector);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0]->Size(), 1u);
}

// On the shared drawing, a window selects what the kit's own window selection gives, in both
// directions.
TEST(EntitySelectorSharedDrawing, AWindowSelectsWhatTheKitsWindowSelectionGives) {
    edit_test::TSharedDrawing shared;
    std::string skip;
    if (!edit_test::OpenSharedDrawing(shared, 1200, 900, skip)) {
        GTEST_SKIP() << skip;
    }
    OdDbDatabasePtr db = shared.db;
    // A plain pointer into the layout helper, so the shared drawing has to outlive it.
    OdGsView* view = shared.View();
    // The drawing holds a construction line, which has no extents worth showing: the view shows the
    // parts with extents.
    OdGeExtents3d parts;
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject().get());
    for (OdDbObjectIteratorPtr it = ms->newIterator(); !it->done(); it->step()) {
        OdDbEntityPtr e = OdDbEntity::cast(it->objectId().openObject().get());
        OdGeExtents3d ext;
        // Leaves out rays, entities without extents and anything a million units wide or more; a
        // single one of these would shrink the rest to a few pixels.
        if (e && !e->isKindOf(OdDbRay::desc()) && e->getGeomExtents(ext) == eOk &&
            ext.maxPoint().x - ext.minPoint().x < 1e6) {
            parts.addExt(ext);
        }
    }
    view->zoomExtents(parts.minPoint(), parts.maxPoint());
    const OdGsDCPoint all[2] = {OdGsDCPoint(0, 0), OdGsDCPoint(1200, 900)};
    // Counts what a window over the whole device takes, as the upper bound for the smaller box
    // below.
    const std::size_t total = view->select(all, 2, OdGsView::kWindow).size();
    // The function under test takes world points and the kit takes device pixels, so the same two
    // corners are prepared in both forms.
    const OdGePoint3d a = DeviceToWorld(view, OdGePoint3d(100, 100, 0));
    const OdGePoint3d b = DeviceToWorld(view, OdGePoint3d(700, 800, 0));
    const OdGsDCPoint box[2] = {OdGsDCPoint(100, 100), OdGsDCPoint(700, 800)};
    OdDbObjectIdArray kit = view->select(box, 2, OdGsView::kWindow);
    std::vector<OdDbObjectId> expected(kit.begin(), kit.end());
    // The box must hold some entities but not all of them, or the comparison would pass without
    // testing the window's limits.
    ASSERT_GT(expected.size(), 3u);
    ASSERT_LT(expected.size(), total);
    EXPECT_EQ(SelectEntitiesInWindow(view, a, b, false, nullptr), expected);
    // Swapped corners must give the same ids in the same order.
    EXPECT_EQ(SelectEntitiesInWindow(view, b, a, false, nullptr), expected);
}

}  // namespace

// The select-shape tool and the simple selection tool on the real aperture pick.
#include <gtest/gtest.h>

#include "edit/select/EntitySelector.h"
#include "edit/select/SelShapeDragger.h"
#include "edit/select/SimpleSelector.h"
#include "edit/tests/EditTestSupport.h"
#include "kit/db/DbBlockReference.h"
#include "platform/win/Display.h"
#include "view/CursorManager.h"

namespace {

using edit_test::EditDrawingTest;
namespace td = np::win::test;

// A block reference of a class of its own, as applications derive them.
class CDerivedReference : public OdDbBlockReference {};

class SelectToolsTest : public EditDrawingTest {
public:
    void SetUp() override {
        // The headless backend is chosen before the base class sets up the drawing. If that fails,
        // the ASSERT leaves SetUp at once and gtest skips the test body.
        ASSERT_TRUE(np::win::SelectBackend(np::win::BackendKind::Headless));
        EditDrawingTest::SetUp();
        CCursorManager::GetInstance()->cross = reinterpret_cast<HCURSOR>(0x11);
        CCursorManager::GetInstance()->select = reinterpret_cast<HCURSOR>(0x22);
    }
    void TearDown() override {
        // A click with Shift must not leave the key down for the next test.
        td::KeyUp(VK_SHIFT);
        // Must happen here and not in the destructor. Ending a simple selection tool calls closed,
        // which writes to members of the derived fixture, and those are destroyed before this
        // class's m_tool.
        m_tool.release();
        EditDrawingTest::TearDown();
    }
    int Move(double x, double y) { return MoveTool(m_tool.get(), x, y); }
    int Click(double x, double y, bool shift = false) { return ClickTool(m_tool.get(), x, y, shift); }
    OdSmartPtr<CQZDraggerBase> m_tool;
};

TEST_F(SelectToolsTest, SelectShapeIgnoresLinesTakesADerivedReferenceAndCallsBackOnce) {
    AddLine(100, 250, 300, 250);
    const OdDbObjectId block = AddBlock(L"B");
    AddLine(0, 0, 40, 0, OdDbObjectId(), block);
    OdSmartPtr<CDerivedReference> derived(new CDerivedReference());
    derived->setDatabaseDefaults(m_db.get());
    derived->setBlockTableRecord(block);
    // The block's line runs from x 0 to 40, so the reference shows it from (100, 100) to (140,
    // 100), and the pick at (120, 100) hits it.
    derived->setPosition(OdGePoint3d(100, 100, 0));
    const OdDbObjectId ref = Append(derived);
    derived.release();

    // A list and not a single pointer, so that a second callback would show up in its size.
    std::vector<std::shared_ptr<CDSelectedEntities>> results;
    OdSmartPtr<CSelShapeDragger> tool = odrxCreateObjectAs<CSelShapeDragger>(L"CSelShapeDragger");
    m_tool = tool;
    ASSERT_TRUE(tool->Start(DrawParam(), [&](std::shared_ptr<CDSelectedEntities> s) { results.push_back(s); }));
    // The cursor is right on the line at y 250, so the 0 means a refused entity and not a miss.
    EXPECT_EQ(Move(200, 250), 0);
    EXPECT_EQ(tool->GetCursor(), CrossCursor());
    EXPECT_EQ(Click(200, 250), 0);  // nothing accepted there
    EXPECT_EQ(tool->IsFinished(), 0);
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(Move(120, 100), 1);
    EXPECT_EQ(tool->GetCursor(), SelectCursor());
    EXPECT_EQ(m_wnd.highlights->Count(ref), 1);
    EXPECT_EQ(Click(120, 100), 1);
    EXPECT_EQ(tool->IsFinished(), 1);
    ASSERT_EQ(results.size(), 1u);
    ASSERT_TRUE(results[0]);
    EXPECT_EQ(results[0]->GetIds(), std::vector<OdDbObjectId>{ref});
    // The receiver's set keeps the highlight after the tool is gone.
    m_tool.release();
    tool.release();
    EXPECT_EQ(m_wnd.highlights->Count(ref), 1);
    // Drops the last owner of the selection set, and the highlight goes with it: it lives as long
    // as the set, not the tool.
    results.clear();
    EXPECT_EQ(m_wnd.highlights->Count(ref), 0);
}

class SimpleSelectorTest : public SelectToolsTest {
public:
    // Starts the tool on a request whose callbacks record into the fixture. The request stays
    // shared through m_request, so a test can still set a callback such as acceptPick after the
    // start.
    OdSmartPtr<CDESimpleSelector> StartSimple(std::vector<OdDbObjectId> initial = {}) {
        m_request = std::make_shared<TDESimpleSelectorParam>();
        m_request->name = L"测量图形";
        m_request->initialIds = std::move(initial);
        // Stores one entry per call, so added.size() counts notifications and not entities.
        m_request->entitiesAdded = [this](const std::vector<OdDbObjectId>& ids) { added.push_back(ids); };
        m_request->entitiesRemoved = [this](const std::vector<OdDbObjectId>& ids) { removed.push_back(ids); };
        m_request->collectInWindow = [](const OdGePoint3d& lo, const OdGePoint3d& hi, OdGsViewPtr view,
                                        std::vector<OdDbObjectId>& out) {
            // The tool has to pass the corners sorted, with lo not above hi on either axis,
            // whichever corner was clicked first.
            EXPECT_LE(lo.x, hi.x);
            EXPECT_LE(lo.y, hi.y);
            out = SelectEntitiesInWindow(view.get(), lo, hi, false, nullptr);
        };
        m_request->closed = [this] { ++closed; };
        OdSmartPtr<CDESimpleSelector> tool = odrxCreateObjectAs<CDESimpleSelector>(L"CDESimpleSelector");
        m_tool = tool;
        tool->Start(DrawParam(), m_request);
        return tool;
    }
    std::shared_ptr<TDESimpleSelectorParam> m_request;
    std::vector<std::vector<OdDbObjectId>> added, removed;
    int closed = 0;
};

TEST_F(SimpleSelectorTest, AClickTogglesAndInitialIdsAreHighlightedSilently) {
    const OdDbObjectId a = AddLine(100, 100, 150, 100);
    const OdDbObjectId b = AddLine(100, 200, 150, 200);
    auto tool = StartSimple({b});
    EXPECT_EQ(m_wnd.highlights->Count(b), 1);
    // The initial ids are highlighted but not reported, since the requester supplied them itself.
    EXPECT_TRUE(added.empty());
    Click(120, 100);
    EXPECT_EQ(tool->GetSelection()->Contains(a), 1);
    ASSERT_EQ(added.size(), 1u);
    Click(120, 100);
    EXPECT_EQ(tool->GetSelection()->Contains(a), 0);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0], std::vector<OdDbObjectId>{a});
    // The third click adds the line again, so the calls come to two for added and one for removed.
    Click(120, 100);
    EXPECT_EQ(added.size(), 2u);
}

TEST_F(SimpleSelectorTest, AWindowStartedWithShiftRemovesAndARejectedPickIsNotHovered) {
    const OdDbObjectId a = AddLine(100, 100, 150, 100);
    const OdDbObjectId b = AddLine(100, 200, 150, 200);
    auto tool = StartSimple();
    m_request->acceptPick = [&](const OdDbObjectId& id, std::int32_t& ok) { ok = id == b ? 0 : 1; };
    // The cursor is on b's line, yet acceptPick answers 0 for it, so no hover highlight appears.
    Move(120, 200);
    EXPECT_EQ(m_wnd.highlights->Count(b), 0);
    Click(60, 60);
    // The window spans x 60 to 300 and y 60 to 250 and so takes in both lines.
    Click(300, 250);
    EXPECT_EQ(tool->GetSelection()->Size(), 2u);  // the requester's window still takes b
    Click(60, 60, true);
    // This window ends at y 150, so it holds a at y 100 but not b at y 200. Shift counts at the
    // first corner: the second click comes without it and the window still removes.
    Click(300, 150);  // Shift released before the second click
    EXPECT_EQ(tool->GetSelection()->GetIds(), std::vector<OdDbObjectId>{b});
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0], std::vector<OdDbObjectId>{a});
}

TEST_F(SimpleSelectorTest, EndingTheToolCallsClosedOnceAndLetsGoOfEveryHighlight) {
    const OdDbObjectId a = AddLine(100, 100, 150, 100);
    // The returned pointer is dropped on purpose. That leaves m_tool as the only owner, so the
    // release below really ends the tool.
    StartSimple();
    Click(120, 100);
    EXPECT_EQ(m_wnd.highlights->Count(a), 1);
    m_tool.release();  // Esc: the editor releases the tool
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(m_wnd.highlights->Count(a), 0);
}

}  // namespace

// The modify tool with the panel over a real drawing's view: the first delivered selection opens the
// panel for one manager kept for the tool's life, later ones refresh it, an emptied selection closes
// it while the tool stays, the panel's close button ends the tool, and the tool's end closes the panel.
#include <gtest/gtest.h>

#include "edit/EditClasses.h"
#include "edit/ops/EntityAttrModify.h"
#include "edit/select/EntitySelector.h"
#include "kit/db/DbBlockTableRecord.h"
#include "view/CadEditor.h"
#include "view/CadView.h"
#include "view/tools/ViewToolClasses.h"
#include "viewer/panels/entityattr/AllEntityAttrMge.h"
#include "viewer/panels/entityattr/CADEntityAttrWnd.h"
#include "viewer/tests/ViewerTestSupport.h"

using namespace np::viewer::testing;

namespace {

class EntityAttrModifyToolTest : public ViewerTest {
protected:
    void SetUp() override {
        // The classes and the editor factory are registered before the main window and the
        // document exist, because the view's editor is expected to be a CCadEditor further down.
        RegisterDraggerBaseClasses();
        RegisterViewToolClasses();
        RegisterEditClasses();
        InstallCadEditorFactory();
        ViewerTest::SetUp();
        m_frame = ShowMainWindow();
        // The test opens a copy, so nothing it does can alter the sample drawing.
        m_doc = OpenAndWait(CopyOfSample("plan.dwg").wstring());
        ASSERT_NE(m_doc, nullptr);
        m_view = m_doc->GetView();
        m_editor = dynamic_cast<CCadEditor*>(m_view->GetEditor().get());
        ASSERT_NE(m_editor, nullptr);
        OdDbBlockTableRecordPtr space =
            OdDbBlockTableRecord::cast(m_view->GetDatabase()->getModelSpaceId().openObject().get());
        // Collects at most six ids from model space. The tests use the first two, hence the check
        // for at least two after the loop.
        for (OdDbObjectIteratorPtr it = space->newIterator(); !it->done() && m_ids.size() < 6; it->step()) {
            m_ids.push_back(it->objectId());
        }
        ASSERT_GE(m_ids.size(), 2u);
    }
    void TearDown() override {
        // The panel works on the document's view, so it is closed before the base class takes the
        // window and document down. The classes are then unregistered in the reverse order of
        // SetUp.
        CCADEntityAttrWnd::Close();
        ViewerTest::TearDown();
        UnregisterEditClasses();
        UnregisterViewToolClasses();
        UnregisterDraggerBaseClasses();
    }
    // Starts the tool by its id and lets the message queue run dry before asking for the active
    // dragger. Returns null when the active dragger is of another class, so callers check it
    // first.
    CDEntityAttrModify* StartModify() {
        m_editor->StartTool(114);
        td::PumpUntilIdle();
        return dynamic_cast<CDEntityAttrModify*>(m_editor->GetActiveDragger());
    }
    // What the tool's selection hands it, as a click or a window would.
    static void Deliver(CDEntityAttrModify* tool, bool added, const std::vector<OdDbObjectId>& ids) {
        const auto& param = tool->GetSelector()->GetSelectorParam();
        (added ? param->entitiesAdded : param->entitiesRemoved)(ids);
        td::PumpUntilIdle();
    }

    // These four are borrowed from the window and the document; the fixture does not delete them.
    CPVMainFrame* m_frame = nullptr;
    CCadDoc* m_doc = nullptr;
    CCadView* m_view = nullptr;
    CCadEditor* m_editor = nullptr;
    std::vector<OdDbObjectId> m_ids;
};

}  // namespace

TEST_F(EntityAttrModifyToolTest, TheSelectionOpensRefreshesAndClosesThePanelOfOneManager) {
    CDEntityAttrModify* tool = StartModify();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(CCADEntityAttrWnd::Current(), nullptr);
    Deliver(tool, true, {m_ids[0]});
    CCADEntityAttrWnd* panel = CCADEntityAttrWnd::Current();
    ASSERT_NE(panel, nullptr);
    // Holding the manager here lets the later checks compare identity: the same object has to come
    // back after a refresh and after the panel was closed and opened again.
    const std::shared_ptr<IEntityAttrMge> manager = tool->GetAttrMge();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetEntityCount(), 1);
    EXPECT_TRUE(IsWindowVisible(panel->m_hWnd));

    Deliver(tool, true, {m_ids[1]});
    EXPECT_EQ(CCADEntityAttrWnd::Current(), panel) << "the open panel is refreshed, not replaced";
    EXPECT_EQ(tool->GetAttrMge(), manager);
    EXPECT_EQ(manager->GetEntityCount(), 2);

    // Both ids go in one delivery, so the selection falls from two to none in a single step.
    Deliver(tool, false, {m_ids[0], m_ids[1]});
    EXPECT_EQ(CCADEntityAttrWnd::Current(), nullptr) << "an empty selection closes the panel";
    EXPECT_EQ(m_editor->GetActiveToolId(), 114) << "the tool stays";
    Deliver(tool, true, {m_ids[0]});
    ASSERT_NE(CCADEntityAttrWnd::Current(), nullptr) << "a new selection opens it again";
    EXPECT_EQ(tool->GetAttrMge(), manager);
}

TEST_F(EntityAttrModifyToolTest, TheCloseButtonEndsTheToolAndTheToolsEndClosesThePanel) {
    CDEntityAttrModify* tool = StartModify();
    ASSERT_NE(tool, nullptr);
    Deliver(tool, true, {m_ids[0], m_ids[1]});
    CCADEntityAttrWnd* panel = CCADEntityAttrWnd::Current();
    ASSERT_NE(panel, nullptr);
    ClickFrame(panel->m_hWnd, panel->GetCloseButton());
    td::PumpUntilIdle();
    EXPECT_EQ(CCADEntityAttrWnd::Current(), nullptr);
    EXPECT_NE(m_editor->GetActiveToolId(), 114) << "the close button ended the modify tool";

    // The first tool ended with the close button, so the old pointer must not be used again and is
    // replaced by the one of a new run.
    tool = StartModify();
    ASSERT_NE(tool, nullptr);
    Deliver(tool, true, {m_ids[0]});
    ASSERT_NE(CCADEntityAttrWnd::Current(), nullptr);
    m_editor->CancelTool();
    td::PumpUntilIdle();
    EXPECT_EQ(CCADEntityAttrWnd::Current(), nullptr) << "the tool's end closes its panel";
}

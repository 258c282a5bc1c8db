// The insert-table command: the running tool ends, and the view asks the size window later, while it
// lives; a table that comes back goes to the editor's table-insert tool, a cancel starts nothing.
#include <gtest/gtest.h>

#include "output/TableModel.h"
#include "view/CadEditor.h"
#include "view/CadView.h"
#include "view/ViewHostWindows.h"
#include "view/tools/QZDraggerBase.h"
#include "view/tools/ViewToolClasses.h"
#include "viewer/docframe/DocToolBar.h"
#include "viewer/panels/PanelDialogHost.h"
#include "viewer/tests/ViewerTestSupport.h"

namespace np::viewer::testing {
namespace {

class ScriptedDialogs : public ICadViewDialogHost {
public:
    std::shared_ptr<TQZTable> answer;
    int asked = 0;
    HWND host = nullptr;
    int toolWhenAsked = -1;
    CCadEditor* editor = nullptr;
    std::shared_ptr<TQZTable> AskTableToInsert(HWND owner, std::shared_ptr<CMeasureNormalParamMge> hub) override {
        ++asked;
        host = owner;
        toolWhenAsked = editor ? editor->GetActiveToolId() : -1;
        EXPECT_TRUE(hub);
        return answer;
    }
    std::shared_ptr<TQZTextCfgResult> ShowTextCfg(bool, bool, HWND, OdDbEntityPtr, std::shared_ptr<CMeasureNormalParamMge>,
                                                  std::shared_ptr<CCadLayerCacheMge>) override {
        return nullptr;
    }
};

class InsertTableRequestTest : public ViewerTest {
protected:
    void SetUp() override {
        RegisterDraggerBaseClasses();
        RegisterViewToolClasses();
        InstallCadEditorFactory();
        ViewerTest::SetUp();
    }
    void TearDown() override {
        InstallPanelDialogHost();
        ViewerTest::TearDown();
        UnregisterViewToolClasses();
        UnregisterDraggerBaseClasses();
    }
};

TEST_F(InsertTableRequestTest, TheCommandEndsTheRunningToolAndAsksLater) {
    CPVMainFrame* frame = ShowMainWindow();
    CCadDoc* doc = OpenAndWait(CopyOfSample("plan.dwg").wstring());
    ASSERT_NE(doc, nullptr);
    CCadView* view = doc->GetView();
    auto* editor = dynamic_cast<CCadEditor*>(view->GetEditor().get());
    ASSERT_NE(editor, nullptr);
    ScriptedDialogs dialogs;
    dialogs.editor = editor;
    SetCadViewDialogHost(&dialogs);

    frame->GetDocFrame()->OnDocToolCmd(dtc_zoom_window, 0, {});
    ASSERT_EQ(editor->GetActiveToolId(), 2);
    frame->GetDocFrame()->OnDocToolCmd(dtc_insert_custom_table, 0, {});
    EXPECT_EQ(dialogs.asked, 0) << "asked later, not inside the command";
    const int idle = editor->GetActiveToolId();
    EXPECT_NE(idle, 2) << "the zoom window ended";
    td::PumpUntilIdle();
    EXPECT_EQ(dialogs.asked, 1);
    EXPECT_EQ(dialogs.toolWhenAsked, idle);
    EXPECT_EQ(dialogs.host, view->GetHostHwnd());
    EXPECT_EQ(editor->GetActiveToolId(), idle) << "a cancel starts nothing";

    // A table comes back: the editor is asked to insert it (its tool arrives with the table tools).
    dialogs.answer = MakeTable();
    view->RequestInsertTable();
    td::PumpUntilIdle();
    EXPECT_EQ(dialogs.asked, 2);
}

}  // namespace
}  // namespace np::viewer::testing

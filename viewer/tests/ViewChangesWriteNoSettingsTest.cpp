// A person zooming, panning, clicking an entity to select it and switching layouts in the viewer window
// writes nothing to the settings folder: the sizes that follow the view change in memory and wait for the
// next save.
#include <cmath>
#include <string_view>

#include "app/PVConfigMgr.h"
#include "app/tests/FolderWriteWatch.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbLine.h"
#include "edit/EditClasses.h"
#include "edit/ops/EntityAttrModify.h"
#include "edit/select/EntitySelector.h"
#include "edit/select/SelectedEntities.h"
#include "measure/MeasureClasses.h"
#include "platform/core/Path.h"
#include "view/CadDoc.h"
#include "view/CadEditor.h"
#include "view/CadView.h"
#include "view/tools/QZDraggerBase.h"
#include "view/tools/ViewToolClasses.h"
#include "viewer/mainframe/EntityOperationClasses.h"
#include "viewer/tests/ViewerTestSupport.h"

namespace np::viewer::testing {
namespace {

// The real editor with the program's own tool classes, as start-up registers them.
class ViewChangesWriteNoSettingsTest : public ViewerTest {
protected:
    void SetUp() override {
        RegisterDraggerBaseClasses();
        RegisterViewToolClasses();
        RegisterEntityOperationClasses();
        RegisterMeasureClasses();
        RegisterEditClasses();
        InstallCadEditorFactory();
        ViewerTest::SetUp();
    }
    void TearDown() override {
        ViewerTest::TearDown();
        UnregisterEditClasses();
        UnregisterMeasureClasses();
        UnregisterEntityOperationClasses();
        UnregisterViewToolClasses();
        UnregisterDraggerBaseClasses();
    }
    // A drawing of a few lines with its model and one paper layout.
    std::wstring WriteDrawing() {
        const std::filesystem::path path = m_dir / "Documents" / "lines.dwg";
        OdDbDatabasePtr db = odDbCreateDatabase(true);
        OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite));
        for (int i = 0; i < 20; ++i) {
            OdDbLinePtr line = OdDbLine::createObject();
            line->setDatabaseDefaults(db.get());
            line->setStartPoint(OdGePoint3d(0, i * 10, 0));
            line->setEndPoint(OdGePoint3d(400, i * 10 + 50, 0));
            ms->appendOdDbEntity(line.get());
        }
        ms.release();
        EXPECT_EQ(db->writeFile(OdString::fromUtf8(path.string()), OdDb::kDwg, OdDb::vAC32), eOk);
        return path.wstring();
    }
    static POINT Centre(HWND hwnd) {
        RECT r{};
        GetWindowRect(hwnd, &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // Where a drawing point shows on the screen.
    static POINT ScreenOf(CCadView* view, const OdGePoint3d& world) {
        OdGePoint3d p = world;
        p.transformBy(view->GetActiveGsView()->worldToDeviceMatrix());
        POINT pt{static_cast<LONG>(std::lround(p.x)), static_cast<LONG>(std::lround(p.y))};
        ClientToScreen(view->GetHwnd(), &pt);
        return pt;
    }
    static void Settle() {
        for (int i = 0; i < 10; ++i) {
            td::AdvanceClock(50);
            td::PumpUntilIdle();
        }
    }
};

TEST_F(ViewChangesWriteNoSettingsTest, WheelPanClickSelectAndLayoutSwitchWriteNothingToTheSettingsFolder) {
    ShowMainWindow();
    CCadDoc* doc = OpenAndWait(WriteDrawing());
    ASSERT_NE(doc, nullptr);
    CCadView* view = doc->GetView();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->GetEditor(), nullptr);
    std::vector<std::wstring> layouts;
    ASSERT_GE(view->GetLayoutNames(layouts), 0);
    ASSERT_GE(layouts.size(), 2u) << "the model and a paper layout";
    Settle();
    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
    config->m_settingData.measureautosize = 1;
    const float sizeBefore = config->m_settingData.measuretextsize;
    const POINT centre = Centre(view->GetHwnd());

    struct Step {
        const char* name;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"wheel step in",
         [&] {
             td::MoveMouse(centre.x, centre.y);
             td::Wheel(120);
         }},
        {"wheel step out", [&] { td::Wheel(-240); }},
        {"pan drag",
         [&] {
             td::MoveMouse(centre.x, centre.y);
             td::Press(td::Button::Left);
             for (int i = 1; i <= 5; ++i) {
                 td::AdvanceClock(20);
                 td::MoveMouse(centre.x + 15 * i, centre.y + 8 * i);
                 td::PumpUntilIdle();
             }
             td::Release(td::Button::Left);
         }},
        {"click select",
         [&] {
             // The middle of the eleventh line, clicked with the modify tool, whose selection picks it.
             auto* editor = dynamic_cast<CCadEditor*>(view->GetEditor().get());
             ASSERT_NE(editor, nullptr);
             auto* modify = dynamic_cast<CDEntityAttrModify*>(editor->GetActiveDragger());
             ASSERT_NE(modify, nullptr);
             const POINT at = ScreenOf(view, OdGePoint3d(200, 125, 0));
             td::MoveMouse(at.x, at.y);
             Settle();  // the hover that the click takes is found after the pointer rests
             td::Press(td::Button::Left);
             td::Release(td::Button::Left);
             td::PumpUntilIdle();
             ASSERT_NE(modify->GetSelector()->GetSelection(), nullptr);
             EXPECT_EQ(modify->GetSelector()->GetSelection()->Size(), 1u) << "the click picked the line";
         }},
        {"layout switch", [&] { view->SwitchLayout(layouts[1]); }},
        {"back to the model", [&] { view->SwitchLayout(layouts[0]); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (std::string_view(step.name) == "click select") {
            // The whole drawing in view and the tool started from its button before the click; only the
            // click is watched.
            auto* editor = dynamic_cast<CCadEditor*>(view->GetEditor().get());
            ASSERT_NE(editor, nullptr);
            editor->ZoomExtents();
            editor->StartTool(114);
            Settle();
        } else if (std::string_view(step.name) == "layout switch") {
            auto* editor = dynamic_cast<CCadEditor*>(view->GetEditor().get());
            editor->StartTool(1);
            Settle();
        }
        const std::filesystem::path folder = std::filesystem::path(np::ResolvePath(CPVConfigMgr::GetFilePath())).parent_path();
        CFolderWriteWatch watch(folder);
        step.act();
        Settle();
        EXPECT_EQ(watch.Written(), std::vector<std::string>{});
    }
    EXPECT_NE(config->m_settingData.measuretextsize, sizeBefore) << "the zoom did reach the measure sizes";
}

}  // namespace
}  // namespace np::viewer::testing

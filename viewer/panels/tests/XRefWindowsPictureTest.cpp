// The reference windows' pictures at 100 % and 150 %: the attach window while it reads the picked
// drawing, the reference manager listing three references, and the load-fail hint.
#include <gtest/gtest.h>

#include <filesystem>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbXref.h"
#include "kit/io/KitStartup.h"
#include "view/tests/TestCadView.h"
#include "viewer/panels/tests/PanelsTestSupport.h"
#include "viewer/panels/xref/AddCadXRefCfgWnd.h"
#include "viewer/panels/xref/CadXRefLoadFailHint.h"
#include "viewer/panels/xref/CadXRefMgeWnd.h"

namespace np::viewer::panels::testing {
namespace {

// Answers the file dialog with a preset path, so a test can pick a drawing without a dialog on
// screen.
class CPictureView : public editor_test::CTestView {
public:
    std::wstring picked;
    std::wstring GetFilePath() override { return L"/plans/site/host.dwg"; }
    std::wstring BrowseCadFiles() override { return picked; }
};

// The parameter is the display scale in percent; it is also part of the golden pictures' names.
class XRefPictureTest : public PanelsTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        PanelsTest::SetUp();
        odKitInitialize();
        m_view.database = odDbCreateDatabase();
        m_view.database->setFilename(OdString(L"/plans/site/host.dwg"));
        SetXRefViewLiveCheck(nullptr);
        // A manager position left by an earlier test must not carry over into this one.
        CCadXRefMgeWnd::ForgetPosition();
    }
    // The windows were given a pointer to m_view, so they are closed and their pending messages
    // run down before the view's database is released and the base fixture is torn down.
    void TearDown() override {
        CCadXRefMgeWnd::Close();
        CCadXRefLoadFailHint::Close();
        td::PumpUntilIdle();
        m_view.database.release();
        PanelsTest::TearDown();
    }
    CPictureView m_view;
};

TEST_P(XRefPictureTest, AttachWindowWhileItReadsTheDrawing) {
    m_view.picked = (std::filesystem::path(NP_SOURCE_DIR) / "samples" / "office_plan.dwg").wstring();
    // The lambda opens the window on the helper's host and expects null from Show, since the
    // window is left through btnCancel and no reference is picked.
    ExpectShownGolden(GetParam(), L"QZQJ_AddCadXRefCfgWnd_Cls", L"btnCancel", "addxrefcfgwnd",
                      [this](HWND host) { EXPECT_EQ(CAddCadXRefCfgWnd::Show(host, &m_view), nullptr); });
}

TEST_P(XRefPictureTest, ManagerWithThreeReferences) {
    SetScale(GetParam());
    MakeHost();
    OdDbDatabase* db = m_view.database.get();
    // The three paths differ in kind: two are relative with backslashes, one is absolute with
    // forward slashes. Only the third reference is also resolved, after it is attached.
    odDbAttachXref(db, L"总平面图", L".\\refs\\site.dwg");
    odDbAttachXref(db, L"structure", L"/plans/structure.dwg", true);
    const OdDbObjectId gone = odDbAttachXref(db, L"gone", L".\\gone.dwg");
    odDbResolveXref(db, gone);
    CCadXRefMgeWnd* manager = CCadXRefMgeWnd::Show(m_host->m_hWnd, &m_view);
    // An ASSERT, not an EXPECT: the next lines dereference the window.
    ASSERT_NE(manager, nullptr);
    manager->Refresh();
    // Messages still queued after the refresh are handled before the capture, so the picture shows
    // the finished list.
    td::PumpUntilIdle();
    ExpectPanelsGolden(np::app::testing::CaptureWithShadow(manager->m_hWnd, 0),
                       "cadxrefmgewnd_" + std::to_string(GetParam()));
}

TEST_P(XRefPictureTest, LoadFailHint) {
    SetScale(GetParam());
    MakeHost();
    CCadXRefLoadFailHint* hint = CCadXRefLoadFailHint::Show(m_host->m_hWnd, &m_view, 40);
    ASSERT_NE(hint, nullptr);
    td::PumpUntilIdle();
    ExpectPanelsGolden(np::app::testing::CaptureWithShadow(hint->m_hWnd, 0),
                       "xrefloadfailhint_" + std::to_string(GetParam()));
}

// Each of the three tests runs once per scale, six runs in all, with pictures such as
// "xrefloadfailhint_150".
INSTANTIATE_TEST_SUITE_P(Scales, XRefPictureTest, ::testing::Values(100, 150));

}  // namespace
}  // namespace np::viewer::panels::testing

// Opening files in the viewer: a file that is no drawing shows the failure box with its path, loses the
// recent record its opening made and its document, while a drawing that opens stays the most recent
// one; a model layout spelled in capitals is the "模型" tab, never a layout tab of its own.
#include <fstream>

#include "app/CadFileMge.h"
#include "kit/db/DbLayout.h"
#include "platform/core/CrtString.h"
#include "view/CadDrawingLoader.h"
#include "viewer/tests/ViewerTestSupport.h"

namespace np::viewer::testing {
namespace {

class DrawingLoadTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        CCadDrawingLoader::SetFailureBox([this](HWND, const std::wstring& path) { m_boxes.push_back(path); });
    }
    void TearDown() override {
        CCadDrawingLoader::SetFailureBox(nullptr);
        ViewerTest::TearDown();
    }
    std::vector<std::wstring> m_boxes;
};

TEST_F(DrawingLoadTest, AFileThatIsNoDrawingLosesItsRecordAndItsDocument) {
    ShowMainWindow();
    CCadFileMge* records = CCadFileMge::Existing();
    ASSERT_NE(records, nullptr) << "the viewer makes the record store";
    CMDIDocFrame* docs = CPVMainFrame::PeekInstance()->GetDocFrame();

    const std::wstring good = CopyOfSample("plan.dwg").wstring();
    ASSERT_NE(OpenAndWait(good), nullptr);
    EXPECT_TRUE(records->IsInBrowseRecords(good));

    const std::filesystem::path bad = m_dir / "Documents" / "not a drawing.dwg";
    std::ofstream(bad) << "this is not a drawing\n";
    CPVMainFrame::PeekInstance()->OpenFiles({bad.wstring()}, L"");
    td::PumpUntil([&] { return !m_boxes.empty(); }, 20000);
    td::PumpUntilIdle();
    EXPECT_EQ(m_boxes, std::vector<std::wstring>{bad.wstring()});
    EXPECT_FALSE(records->IsInBrowseRecords(bad.wstring())) << "the failed drawing is no recent drawing";
    EXPECT_TRUE(records->IsInBrowseRecords(good));
    TCadFileInfos recent;
    records->GetBrowseRecords(recent);
    ASSERT_FALSE(recent.empty());
    EXPECT_EQ(recent.front()->GetPath(), good);
    ASSERT_EQ(docs->GetTabs().size(), 1u) << "the failed document was closed";
    EXPECT_EQ(docs->GetActiveDocument()->GetPath(), good);
}

TEST_F(DrawingLoadTest, AModelLayoutInCapitalsIsTheModelTabNotALayoutTab) {
    ShowMainWindow();
    const std::filesystem::path path = m_dir / "Documents" / "capitals.dwg";
    {
        OdDbDatabasePtr db = odDbCreateDatabase(true);
        OdDbLayoutPtr model = OdDbLayout::cast(db->findLayoutNamed(L"Model").openObject(OdDb::kForWrite));
        ASSERT_TRUE(model);
        model->setLayoutName(L"MODEL");
        model.release();
        ASSERT_EQ(db->writeFile(OdString::fromUtf8(path.string()), OdDb::kDwg, OdDb::vAC32), eOk);
    }
    CCadDoc* doc = OpenAndWait(path.wstring());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetModelName(), L"MODEL");
    for (const std::wstring& name : doc->GetLayoutNames()) {
        EXPECT_NE(_wcsicmp(name.c_str(), L"model"), 0) << "a layout tab for the model";
    }
    EXPECT_FALSE(doc->GetLayoutNames().empty()) << "the paper layout keeps its tab";
    EXPECT_EQ(doc->GetCurrentTab(), -1);
    EXPECT_EQ(doc->GetModelTab()->State, kStatePushed);
}

}  // namespace
}  // namespace np::viewer::testing

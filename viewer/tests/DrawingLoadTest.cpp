// Opening files in the viewer as the record store sees it: a file that is no drawing shows the failure
// box with its path, loses the recent record its opening made and its document; a drawing that opens
// stays the most recent one.
#include <fstream>

#include "app/CadFileMge.h"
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

}  // namespace
}  // namespace np::viewer::testing

// Opening files in the viewer: a file that is no drawing shows the failure box with its path, loses the
// recent record its opening made and its document, while a drawing that opens stays the most recent
// one; a damaged drawing opens with what its recovering read still finds; a model layout spelled in
// capitals is the "模型" tab, never a layout tab of its own.
#include <fstream>

#include "app/CadFileMge.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbFileFormat.h"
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

// The lines of the sample DXF, without their line ends.
std::vector<std::string> SampleDxfLines() {
    std::ifstream in(std::filesystem::path(NP_SAMPLES_DIR) / "office_plan.dxf");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

std::size_t LineOf(const std::vector<std::string>& lines, const std::string& text) {
    std::size_t at = 0;
    while (at < lines.size() && lines[at] != text) {
        ++at;
    }
    return at;
}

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

// A DXF cut off in its entities (a copy that never finished) is refused by the strict read; the viewer
// opens what the recovering read still finds instead of showing the failure box.
TEST_F(DrawingLoadTest, ADrawingCutShortOpensWithWhatItStillHolds) {
    ShowMainWindow();
    const std::vector<std::string> lines = SampleDxfLines();
    const std::size_t entities = LineOf(lines, "ENTITIES");
    ASSERT_LT(entities + 400, lines.size()) << "the sample has entities to cut through";
    // Half way through the entities, in the middle of a group: a code with no value after it.
    const std::size_t cut = entities + 2 + ((lines.size() - entities) / 4) * 2;
    const std::filesystem::path path = m_dir / "Documents" / "cut short.dxf";
    {
        std::ofstream out(path);
        for (std::size_t i = 0; i < cut; ++i) {
            out << lines[i] << "\n";
        }
    }
    bool strictRead = false;
    try {
        strictRead = odDbReadDrawingFile(odDbCreateDatabase(false).get(), OdString::fromUtf8(path.string())) == eOk;
    } catch (const OdError&) {
    }
    EXPECT_FALSE(strictRead) << "the strict read takes the cut file: it shows nothing here";

    CCadDoc* doc = OpenAndWait(path.wstring());
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(m_boxes.empty()) << "the failure box for a drawing that could be recovered";
    OdDbBlockTableRecordPtr model =
        OdDbBlockTableRecord::cast(doc->GetDatabase()->getModelSpaceId().openObject().get());
    ASSERT_TRUE(model);
    EXPECT_FALSE(model->entityIds().empty()) << "the entities before the cut";
    EXPECT_TRUE(CCadFileMge::Existing()->IsInBrowseRecords(path.wstring()));
}

// A DXF cut off before any entity of its layouts (in its header, or just as its entities begin) leaves
// the recovering read nothing to show: the failure box says so, where an empty view would pass for a
// sound empty drawing that a save would then write over the file.
TEST_F(DrawingLoadTest, ADrawingCutBeforeItsEntitiesShowsTheFailureBox) {
    ShowMainWindow();
    const std::vector<std::string> lines = SampleDxfLines();
    const std::size_t entities = LineOf(lines, "ENTITIES");
    ASSERT_LT(entities + 10, lines.size());
    const struct {
        const char* name;
        std::size_t cut;
    } cases[] = {
        {"cut in header.dxf", LineOf(lines, "$EXTMIN") + 1},
        {"cut at entities.dxf", entities + 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.cut, entities + 3);
        const std::filesystem::path path = m_dir / "Documents" / c.name;
        {
            std::ofstream out(path);
            for (std::size_t i = 0; i < c.cut; ++i) {
                out << lines[i] << "\n";
            }
        }
        m_boxes.clear();
        CPVMainFrame::PeekInstance()->OpenFiles({path.wstring()}, L"");
        td::PumpUntil([&] { return !m_boxes.empty(); }, 20000);
        td::PumpUntilIdle();
        EXPECT_EQ(m_boxes, std::vector<std::wstring>{path.wstring()});
        EXPECT_FALSE(CCadFileMge::Existing()->IsInBrowseRecords(path.wstring()));
    }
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

// A T3 drawing in the viewer: the offer once it is shown, the cloud conversion (a stand-in installed
// where the online services put theirs) and the converted copy shown in the same panel with its own
// layout tabs; the next opening goes straight to the copy; a failed conversion leaves the drawing as
// it was and says so.
#include <chrono>
#include <filesystem>
#include <thread>

#include "app/T3CadFileMge.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbProxyEntity.h"
#include "kit/db/DbProxyObject.h"
#include "platform/core/Path.h"
#include "view/ConvertT3Task.h"
#include "viewer/tests/ViewerTestSupport.h"

namespace np::viewer::testing {
namespace {

namespace fs = std::filesystem;

// A drawing of the T3 add-on: a wall proxy in model space and the add-on's configuration entry.
void WriteT3Drawing(const fs::path& path) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite).get());
    OdDbLinePtr line = OdDbLine::createObject();
    line->setStartPoint(OdGePoint3d(0, 0, 0));
    line->setEndPoint(OdGePoint3d(100, 50, 0));
    ms->appendOdDbEntity(line.get());
    OdDbProxyEntityPtr wall = OdDbProxyEntity::createObject();
    wall->proxyData().originalClassName = L"TDbWall";
    wall->proxyData().originalDxfName = L"TCH_WALL";
    wall->proxyData().wasEntity = true;
    ms->appendOdDbEntity(wall.get());
    OdDbProxyObjectPtr config = OdDbProxyObject::createObject();
    config->proxyData().originalClassName = L"TDbConfig";
    config->proxyData().originalDxfName = L"TCH_DBCONFIG";
    OdDbDictionary::cast(db->getNamedObjectsDictionaryId().openObject(OdDb::kForWrite).get())
        ->setAt(L"TCH_DBCONFIG", config.get());
    ASSERT_EQ(db->writeFile(OdString::fromUtf8(path.string()), OdDb::kDwg, OdDb::vAC32), eOk);
}

class T3ConversionTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        TT3ConversionBoxes boxes;
        boxes.offer = [this](HWND) {
            ++m_offers;
            return 1;
        };
        boxes.failure = [this](HWND, const std::wstring& name) { m_failures.push_back(name); };
        SetT3ConversionBoxes(boxes);
        // The cloud: a conversion gives the shared sample (a model and one paper layout).
        TT3ConversionHook hook;
        hook.convert = [this](const std::wstring&, const std::wstring& target, const std::wstring&, const std::string&,
                              const std::atomic<int>*, std::string& taskKey) {
            ++m_requests;
            taskKey = "task";
            if (!m_convertFails) {
                // The cache names its files the program's way; the file system wants the native path.
                fs::copy_file(Sample(), fs::path(np::ResolvePath(target)), fs::copy_options::overwrite_existing);
            }
            return m_convertFails ? -1 : 0;
        };
        hook.cancel = [](const std::string&) {};
        SetT3ConversionHook(hook);
        m_t3 = m_dir / "Documents" / "tower.dwg";
        fs::create_directories(m_t3.parent_path());
        WriteT3Drawing(m_t3);
    }
    void TearDown() override {
        SetT3ConversionHook({});
        SetT3ConversionBoxes({});
        ViewerTest::TearDown();
    }
    // Runs the clock in 100 ms steps and the queue in real time until pred holds (at most 2000 steps).
    bool Settle(const std::function<bool()>& pred, int steps = 2000) {
        for (int i = 0; i < steps; ++i) {
            td::AdvanceClock(100);
            td::PumpUntilIdle();
            if (pred()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    fs::path m_t3;
    int m_offers = 0;
    int m_requests = 0;
    bool m_convertFails = false;
    std::vector<std::wstring> m_failures;
};

TEST_F(T3ConversionTest, TheConvertedCopyReplacesTheDrawingAndServesTheNextOpening) {
    ShowMainWindow();
    CMDIDocFrame* docs = CPVMainFrame::PeekInstance()->GetDocFrame();
    CCadDoc* doc = OpenAndWait(m_t3.wstring());
    ASSERT_NE(doc, nullptr);
    const std::uint64_t id = doc->GetDocId();
    ASSERT_TRUE(Settle([&] {
        CCadDoc* d = docs->FindDocument(id);
        return d && d->ShowsT3Copy() && d->IsLoaded() && !d->GetT3Task();
    })) << "the converted copy was never shown: " << m_offers << " offers, " << m_requests << " requests, "
        << m_failures.size() << " failures, document " << (docs->FindDocument(id) ? "open" : "gone");
    doc = docs->FindDocument(id);
    EXPECT_EQ(m_offers, 1);
    EXPECT_EQ(m_requests, 1);
    EXPECT_TRUE(m_failures.empty());
    // The copy's layouts, once each; the document keeps the drawing the user opened.
    EXPECT_EQ(doc->GetLayoutNames(), std::vector<std::wstring>{L"Layout1"});
    EXPECT_EQ(doc->GetPath(), m_t3.wstring());
    EXPECT_NE(doc->GetView()->GetSourcePath(), m_t3.wstring()) << "the view reads the copy";
    EXPECT_EQ(doc->GetView()->GetFilePath(), m_t3.wstring());
    // Settling again (three seconds more) offers nothing more.
    Settle([] { return false; }, 30);
    EXPECT_EQ(m_offers, 1);

    int refused = 0;
    docs->CloseAllDocuments(refused);
    td::PumpUntilIdle();
    CCadDoc* again = OpenAndWait(m_t3.wstring());
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->ShowsT3Copy()) << "the cache serves the copy at once";
    EXPECT_EQ(again->GetLayoutNames(), std::vector<std::wstring>{L"Layout1"});
    Settle([] { return false; }, 30);
    EXPECT_EQ(m_requests, 1) << "no second conversion";
    EXPECT_EQ(m_offers, 1) << "a copy is never offered the conversion";
}

TEST_F(T3ConversionTest, AFailedConversionKeepsTheDrawingAndNamesIt) {
    m_convertFails = true;
    ShowMainWindow();
    CMDIDocFrame* docs = CPVMainFrame::PeekInstance()->GetDocFrame();
    CCadDoc* doc = OpenAndWait(m_t3.wstring());
    ASSERT_NE(doc, nullptr);
    const std::uint64_t id = doc->GetDocId();
    ASSERT_TRUE(Settle([&] { return !m_failures.empty(); }));
    EXPECT_EQ(m_failures, std::vector<std::wstring>{L"tower.dwg"});
    doc = docs->FindDocument(id);
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(doc->ShowsT3Copy());
    EXPECT_EQ(doc->GetView()->GetSourcePath(), m_t3.wstring());
    EXPECT_NE(doc->GetDatabase(), nullptr) << "the drawing stays shown";
    EXPECT_EQ(doc->GetT3Task(), nullptr);
}

}  // namespace
}  // namespace np::viewer::testing

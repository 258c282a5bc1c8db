// Saving the shown drawing: which file is written, what the view counts afterwards, and what the
// backups and the hint hear.
#include <filesystem>

#include "app/windows/OperateHintBox.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbLine.h"
#include "output/CadSaveProgressWnd.h"
#include "view/tests/ViewTestSupport.h"

namespace np::view::testing {
namespace {

// Saves a shown drawing with one counted change and checks the file on disk, the view's counters
// and paths, the backup record and the hint. ShowChanged builds the starting state, in which the
// drawing names a file that does not exist on disk yet. SaveDrawing takes its path by reference:
// an empty one means the drawing's own file and comes back filled in. The hint box and the failure
// box are shared by the process, so setup and teardown reset them around each test.
class CadViewSaveTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        // A success hint left over from an earlier test would otherwise be read by HintText as
        // this test's own.
        COperateHintBox::CloseCurrent();
        SetSaveFailureBox([this](HWND, const std::wstring& text) { m_failure = text; });
    }
    void TearDown() override {
        COperateHintBox::CloseCurrent();
        // The installed handler points to this fixture, so it has to go before the fixture does.
        SetSaveFailureBox(nullptr);
        ViewTest::TearDown();
    }
    // A shown drawing whose own file is source, with one line in it and one counted change.
    OdDbDatabasePtr ShowChanged(const std::filesystem::path& source) {
        OdDbDatabasePtr db = NewDrawing();
        OdDbBlockTableRecordPtr model =
            OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite).get());
        OdDbLinePtr line = OdDbLine::createObject();
        line->setStartPoint(OdGePoint3d(0, 0, 0));
        line->setEndPoint(OdGePoint3d(100, 50, 0));
        model->appendOdDbEntity(line);
        // The database and the view get the same path, but nothing is written there. A file found
        // at it later can only come from a save.
        db->setFilename(OdString(source.wstring().c_str()));
        m_view->ShowDrawing(db, source.wstring());
        Pump();
        std::vector<OdDbEntityPtr> changed{OdDbEntityPtr(line)};
        // The change is reported through both of the view's entry points, because the tests look
        // at the change count and the edit count.
        m_view->OnEntitiesChanged(changed);
        m_view->OnEntitiesEdited(changed);
        // Makes sure there is something to reset; a count of zero after the save would prove
        // nothing otherwise.
        EXPECT_GT(m_view->GetChanges(), 0);
        return db;
    }
    // After a save under a new name: a plain save writes that file (removed first), not the old one.
    void ExpectPlainSaveWrites(const std::wstring& file, const std::filesystem::path& old) {
        // The earlier save has already made this file, so its existence below only counts once it
        // has been removed.
        std::filesystem::remove(file);
        // Left empty to ask for a plain save; the path that comes back shows which file the view
        // takes as its own.
        std::wstring plain;
        ASSERT_TRUE(m_view->SaveDrawing(plain, 33, -1));
        EXPECT_EQ(plain, file);
        EXPECT_TRUE(std::filesystem::exists(file));
        // The old file was never on disk, so finding it would mean that the plain save went to the
        // former path.
        EXPECT_FALSE(std::filesystem::exists(old));
    }
    std::wstring HintText() {
        COperateHintBox* hint = COperateHintBox::Current();
        // Without a hint on screen the text is empty, so callers can compare it without a null
        // check.
        return hint ? hint->Text : std::wstring();
    }
    // Text of the last failure box; it stays empty as long as no save reported a failure.
    std::wstring m_failure;
};

TEST_F(CadViewSaveTest, InPlaceSaveWritesTheOwnFileAndMarksTheDrawingSaved) {
    MakeView();
    const std::filesystem::path own = m_dir / "plan.dwg";
    ShowChanged(own);
    std::wstring path;  // empty: the drawing's own file
    ASSERT_TRUE(m_view->SaveDrawing(path, 33, -1)) << std::string(m_failure.begin(), m_failure.end());
    EXPECT_EQ(path, own.wstring()) << "the caller learns which file was written";
    EXPECT_TRUE(std::filesystem::exists(own));
    EXPECT_EQ(m_view->GetChanges(), 0);
    EXPECT_EQ(m_view->GetEdits(), 0);
    EXPECT_EQ(m_backup.markedSaved, 1);
    // Saving in place keeps the file name, so the backups hear of the save but not of a new name.
    EXPECT_TRUE(m_backup.renamed.empty());
    EXPECT_EQ(HintText(), L"保存成功！");
}

TEST_F(CadViewSaveTest, AnOwnFileThatIsNoDrawingIsNeverWrittenOver) {
    MakeView();
    // Another extension, no extension, and a drawing extension that is not the last one: each has
    // to be refused.
    for (const char* name : {"plan.pdf", "plan", "plan.dwg.bak"}) {
        const std::filesystem::path own = m_dir / name;
        ShowChanged(own);
        std::wstring path;
        EXPECT_FALSE(m_view->SaveDrawing(path, 33, -1)) << name;
        EXPECT_FALSE(std::filesystem::exists(own)) << name;
        EXPECT_GT(m_view->GetChanges(), 0) << name;
        EXPECT_TRUE(m_failure.empty()) << "no text: the caller decides";
        m_view->CloseDrawing();
    }
    // Checked after the loop, so it holds for all three names together.
    EXPECT_EQ(m_backup.markedSaved, 0);
}

TEST_F(CadViewSaveTest, SavingUnderANewNameMakesThatFileTheDrawingsOwn) {
    MakeView();
    const std::filesystem::path own = m_dir / "plan.dwg";
    ShowChanged(own);
    std::wstring renamed = (m_dir / "copy.dxf").wstring();
    ASSERT_TRUE(m_view->SaveDrawing(renamed, 33, 1));
    EXPECT_TRUE(std::filesystem::exists(renamed));
    EXPECT_FALSE(std::filesystem::exists(own)) << "the file the drawing came from is left as it was";
    EXPECT_EQ(m_view->GetSourcePath(), renamed);
    EXPECT_EQ(m_view->GetFilePath(), renamed);
    EXPECT_EQ(m_view->GetChanges(), 0) << "the drawing equals its new own file";
    EXPECT_EQ(m_backup.markedSaved, 1);
    ASSERT_EQ(m_backup.renamed.size(), 1u);
    // The backups get the new path as both values, not the old path beside the new one.
    EXPECT_EQ(m_backup.renamed[0], std::make_pair(renamed, renamed));
    EXPECT_EQ(HintText(), L"保存成功！");
    ExpectPlainSaveWrites(renamed, own);
    // The case of the source path does not matter for "in place" (on a case-blind file system
    // COPY.DXF is the own file; here it only tests the comparison): the drawing keeps its file.
    std::wstring sameFile = (m_dir / "COPY.DXF").wstring();
    ASSERT_TRUE(m_view->SaveDrawing(sameFile, 33, 1));
    EXPECT_EQ(m_view->GetSourcePath(), renamed);
    // Still the one entry from the first save: a path differing only in case is not reported as a
    // new name.
    EXPECT_EQ(m_backup.renamed.size(), 1u);
}

TEST_F(CadViewSaveTest, AnImportedDrawingTakesTheSavedFileAsItsOwn) {
    MakeView();
    const std::filesystem::path pdf = m_dir / "scan.pdf";
    OdDbDatabasePtr db = ShowChanged(pdf);
    // Set after the drawing is shown. The pdf stays the source path, but the view no longer counts
    // it as a file of its own.
    m_view->SetNoOwnFile(true);
    m_view->RegisterAutoBackup();
    std::wstring target = (m_dir / "scan.dwg").wstring();
    ASSERT_TRUE(m_view->SaveDrawing(target, 33, 0));
    // The save itself clears the mark; from here on the drawing has a file that a plain save may
    // write.
    EXPECT_FALSE(m_view->HasNoOwnFile());
    EXPECT_EQ(m_view->GetSourcePath(), target);
    ASSERT_EQ(m_backup.renamed.size(), 1u);
    EXPECT_EQ(m_backup.renamed[0].first, target);
    EXPECT_EQ(m_backup.renamed[0].second, target);
    EXPECT_EQ(m_view->GetChanges(), 0) << "saved under its new own name";
    EXPECT_EQ(m_backup.markedSaved, 1);
    ExpectPlainSaveWrites(target, pdf);
}

TEST_F(CadViewSaveTest, AFailedSaveKeepsEverythingAndSaysNothingOfSuccess) {
    MakeView();
    const std::filesystem::path pdf = m_dir / "scan.pdf";
    ShowChanged(pdf);
    m_view->SetNoOwnFile(true);
    // The parent folder does not exist, so the file cannot be created although its name is a valid
    // drawing name.
    std::wstring target = (m_dir / "missing folder" / "scan.dwg").wstring();
    EXPECT_FALSE(m_view->SaveDrawing(target, 33, 0));
    EXPECT_FALSE(m_failure.empty()) << "the save window told the user";
    EXPECT_TRUE(m_view->HasNoOwnFile());
    // Path, mark and change count all keep their values from before the save, so the user can try
    // again under another name.
    EXPECT_EQ(m_view->GetSourcePath(), pdf.wstring());
    EXPECT_GT(m_view->GetChanges(), 0);
    EXPECT_TRUE(m_backup.renamed.empty());
    EXPECT_NE(HintText(), L"保存成功！");
}

}  // namespace
}  // namespace np::view::testing

// Attaching another drawing as an external reference: the definition found again or made under a free
// name, the steps the settings leave open, and what an early end leaves behind.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "edit/ops/XRefAttach.h"
#include "edit/tests/EditTestSupport.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/ge/GeExtents3d.h"
#include "platform/win/Display.h"
#include "platform/win/WinUser.h"
#include "ui/core/StartupTables.h"
#include "ui/services/UITask.h"

namespace {

namespace fs = std::filesystem;
using edit_test::EditDrawingTest;

// One tool lives in m_tool at a time, while m_finished and m_viewChanges keep growing over the
// runs of a test, so expected values are totals and not those of the last run.
class XRefAttachTest : public EditDrawingTest {
public:
    // The private folder comes first because WriteDrawing saves into it. The host path lies in the
    // same folder, which lets a bare file name lead to the part; no host file is written here.
    void SetUp() override {
        m_private = std::make_unique<edit_test::CPrivateHome>("np-xref-attach-");
        ASSERT_TRUE(np::win::SelectBackend(np::win::BackendKind::Headless));
        CreateUIAsyncWindow();
        EditDrawingTest::SetUp();
        m_db->disableUndoRecording(true);
        // A line from (30, 40) to (70, 60) has its lower-left corner away from the origin, so a
        // placement by corner can be told from one by base point.
        m_part = WriteDrawing("part.dwg", 30, 40, 70, 60);
        m_wnd.filePath = (fs::path(m_private->Path()) / "host.dwg").wstring();
    }
    // The tool goes first, while the database, the window and the callbacks into the fixture still
    // exist; the folder goes last.
    void TearDown() override {
        m_tool.release();
        ClearUIAsyncTasks(true);
        EditDrawingTest::TearDown();
        m_private.reset();
    }
    // Saves a drawing holding a single line. A failed save is recorded as a test failure, but the
    // path is returned all the same.
    std::wstring WriteDrawing(const std::string& name, double x0, double y0, double x1, double y1) {
        OdDbDatabasePtr db = odDbCreateDatabase(true);
        OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite).get());
        OdDbLinePtr line = OdDbLine::createObject();
        line->setDatabaseDefaults(db.get());
        line->setStartPoint(OdGePoint3d(x0, y0, 0));
        line->setEndPoint(OdGePoint3d(x1, y1, 0));
        ms->appendOdDbEntity(line);
        const fs::path path = fs::path(m_private->Path()) / name;
        EXPECT_EQ(eOk, db->writeFile(OdString::fromUtf8(path.string()), OdDb::kDwg, OdDb::kDHL_CURRENT));
        return path.wstring();
    }
    // A flag that is false leaves its pointer null, and a null pointer is what makes the tool ask:
    // no point opens the placement step, no rotation the rotation step. The rotation is in
    // degrees.
    std::shared_ptr<TQZAddCadXRefParam> Settings(bool attachment, bool withPoint, bool withRotation) {
        auto s = std::make_shared<TQZAddCadXRefParam>();
        s->isAttachment = attachment ? 1 : 0;
        s->name = L"part";
        s->path = m_part;
        if (withPoint) {
            s->insertPoint = std::make_shared<OdGePoint3d>(100, 100, 0);
        }
        if (withRotation) {
            s->rotation = std::make_shared<double>(90);
        }
        return s;
    }
    // Without withNotice the tool receives an empty function, so m_finished stays as it was for
    // that run.
    bool Start(std::shared_ptr<TQZAddCadXRefParam> s, bool withNotice = true) {
        m_tool = odrxCreateObjectAs<CDDatabaseAddXRef>(L"CDDatabaseAddXRef");
        std::function<void()> notice;
        if (withNotice) {
            notice = [this] { ++m_finished; };
        }
        return m_tool->Start(DrawParam(), nullptr, [this](int kind) { m_viewChanges.push_back(kind); }, std::move(s),
                             notice);
    }
    // Releasing also ends a tool that was neither committed nor cancelled, so the tests read the
    // notice count and the remaining blocks after this call.
    void End() { m_tool.release(); }
    // Names come in the table's own order, which the expectations take to be the order of
    // creation: other_2 is expected after part_1. Ordinary blocks are left out.
    std::vector<std::wstring> XRefBlocks() const {
        std::vector<std::wstring> names;
        OdSmartPtr<OdDbSymbolTable> table = OdDbSymbolTable::cast(m_db->getBlockTableId().openObject().get());
        for (OdDbSymbolTableIteratorPtr it = table->newIterator(); !it->done(); it->step()) {
            OdDbBlockTableRecordPtr b = OdDbBlockTableRecord::cast(it->getRecordId().openObject().get());
            if (b && b->isFromExternalReference()) {
                names.emplace_back(b->getName().c_str());
            }
        }
        return names;
    }
    // Counts the block references in model space whatever definition they show, so a reference
    // left behind by an ended run would raise the number.
    int References() const {
        int n = 0;
        OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(m_db->getModelSpaceId().openObject().get());
        for (OdDbObjectIteratorPtr it = ms->newIterator(); !it->done(); it->step()) {
            n += OdDbBlockReference::cast(it->objectId().openObject().get()) ? 1 : 0;
        }
        return n;
    }
    // Takes the first id of the newest change the window was told about. Null means nothing was
    // reported, hence the ASSERT_TRUE before each use.
    OdDbBlockReferencePtr LastReference() const {
        return m_wnd.changedById.empty() ? OdDbBlockReferencePtr()
                                         : OdDbBlockReference::cast(m_wnd.changedById.back().at(0).openObject().get());
    }

    std::unique_ptr<edit_test::CPrivateHome> m_private;
    // Read by Settings at each call, so a test can replace it before starting the tool.
    std::wstring m_part;
    OdSmartPtr<CDDatabaseAddXRef> m_tool;
    int m_finished = 0;
    std::vector<int> m_viewChanges;
};

TEST_F(XRefAttachTest, PointAndRotationGivenCommitDuringStartAndTheSameFileAgainReusesItsDefinition) {
    ASSERT_TRUE(Start(Settings(true, true, true)));
    EXPECT_EQ(m_tool->IsFinished(), 1);
    EXPECT_EQ(m_tool->GetToolId(), 163);
    OdDbBlockReferencePtr ref = LastReference();
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->position(), OdGePoint3d(100, 100, 0));
    EXPECT_NEAR(ref->rotation(), 3.14159265358979323846 / 2, 1e-12);
    // The view was centred on the reference (1) and zoomed onto it (0).
    EXPECT_EQ(m_viewChanges, (std::vector<int>{1, 0}));
    End();
    EXPECT_EQ(m_finished, 1);

    ASSERT_TRUE(Start(Settings(true, true, true), false));
    // The run that made the definition reported 163; this one, which finds it again, reports 162.
    EXPECT_EQ(m_tool->GetToolId(), 162);
    End();
    EXPECT_EQ(XRefBlocks(), std::vector<std::wstring>{L"part"});
    EXPECT_EQ(References(), 2);
    EXPECT_EQ(m_finished, 1);
}

TEST_F(XRefAttachTest, AnOverlayAfterAnAttachmentAndABlockNameInUseGetTheNextFreeName) {
    ASSERT_TRUE(Start(Settings(true, true, true)));
    End();
    // Same file and name, but as an overlay: the attachment's definition is not shared, and since
    // part is taken the new one becomes part_1.
    ASSERT_TRUE(Start(Settings(false, true, true)));
    End();
    EXPECT_EQ(XRefBlocks(), (std::vector<std::wstring>{L"part", L"part_1"}));
    // An ordinary block named like the reference pushes the name further.
    AddBlock(L"other");
    AddBlock(L"other_1");
    auto s = Settings(true, true, true);
    // The file is already attached as part, yet asking for another name makes a new definition.
    // With other and other_1 taken, the first free name is other_2.
    s->name = L"other";
    ASSERT_TRUE(Start(s));
    End();
    EXPECT_EQ(XRefBlocks(), (std::vector<std::wstring>{L"part", L"part_1", L"other_2"}));
}

TEST_F(XRefAttachTest, AStoredRelativePathIsComparedFromTheDrawingsFolderAndAMissingFileIsNotReused) {
    ASSERT_TRUE(Start(Settings(true, true, true)));
    End();
    auto relative = Settings(true, true, true);
    // Resolved from the folder of host.dwg this is m_part again, so one definition with two
    // references is expected.
    relative->path = L"part.dwg";
    m_tool = odrxCreateObjectAs<CDDatabaseAddXRef>(L"CDDatabaseAddXRef");
    m_tool->Start(DrawParam(), nullptr, nullptr, relative, nullptr);
    End();
    EXPECT_EQ(XRefBlocks(), std::vector<std::wstring>{L"part"});
    EXPECT_EQ(References(), 2);

    // The file is gone: the old definition is not taken for it any more.
    m_tool = odrxCreateObjectAs<CDDatabaseAddXRef>(L"CDDatabaseAddXRef");
    // Point and rotation are left open to keep the tool running while the file is removed beneath
    // it.
    m_tool->Start(DrawParam(), nullptr, nullptr, Settings(true, false, false), nullptr);
    EXPECT_NE(m_tool->FindAttachedXRefBlock(), OdDbObjectId());
    fs::remove(fs::path(m_part));
    // The same tool found the block one line earlier, so the search must look at the disk on each
    // call and not keep its first answer.
    EXPECT_EQ(m_tool->FindAttachedXRefBlock(), OdDbObjectId());
    End();
}

TEST_F(XRefAttachTest, PlacementPutsTheLowerLeftCornerOnTheClickThenTheGivenRotationCommits) {
    auto s = Settings(true, false, true);
    s->scaleX = s->scaleY = s->scaleZ = 2;
    ASSERT_TRUE(Start(s));
    EXPECT_TRUE(m_tool->InPlacementStep());
    // While it waits for the click the tool is unfinished, and it has to report itself busy and
    // hold off the automatic backup.
    EXPECT_EQ(m_tool->IsBusy(), 1);
    EXPECT_EQ(m_tool->BlocksAutoBackup(), 1);
    EXPECT_EQ(m_tool->IsFinished(), 0);
    // The corner (30, 40) doubled is (60, 80), so this click puts the insertion point at (140,
    // 70). With the rotation already given no further step is left, and the click commits.
    EXPECT_EQ(ClickTool(m_tool.get(), 200, 150), 1);
    EXPECT_EQ(m_tool->IsFinished(), 1);
    OdDbBlockReferencePtr ref = LastReference();
    ASSERT_TRUE(ref);
    // The doubled extents' lower-left corner (60, 80) went to the click, then the turn about it.
    EXPECT_NEAR(ref->position().x, 200 - 60, 1e-6);
    EXPECT_NEAR(ref->position().y, 150 - 80, 1e-6);
    EXPECT_EQ(ref->scaleFactors().sx, 2);
    EXPECT_NEAR(ref->rotation(), 3.14159265358979323846 / 2, 1e-12);
}

TEST_F(XRefAttachTest, WithThePointGivenTheRotationIsAskedAndEnterCommitsIt) {
    ASSERT_TRUE(Start(Settings(true, true, false)));
    EXPECT_TRUE(m_tool->InRotationStep());
    EXPECT_FALSE(m_tool->InPlacementStep());
    // The cursor goes straight above the insertion point (100, 100). The checks below cover the
    // commit and the unmoved position, not the angle.
    MoveTool(m_tool.get(), 100, 200);
    int handled = 0;
    m_tool->OnKeyDown(WM_KEYDOWN, VK_RETURN, 0, handled);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(m_tool->IsFinished(), 1);
    OdDbBlockReferencePtr ref = LastReference();
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->position(), OdGePoint3d(100, 100, 0));
}

TEST_F(XRefAttachTest, EscDetachesTheNewDefinitionAndTellsTheEndOnceButKeepsAReusedOne) {
    ASSERT_TRUE(Start(Settings(true, false, false)));
    EXPECT_EQ(XRefBlocks(), std::vector<std::wstring>{L"part"});
    int handled = 0;
    // Start had already added the definition to the block table, so cancelling has to take it out
    // again.
    m_tool->Cancel(handled);
    EXPECT_EQ(handled, 1);
    End();
    EXPECT_TRUE(XRefBlocks().empty());
    EXPECT_EQ(References(), 0);
    EXPECT_EQ(m_finished, 1);

    ASSERT_TRUE(Start(Settings(true, true, true)));
    End();
    ASSERT_TRUE(Start(Settings(true, false, false)));
    // Ended by release without Cancel. This run found part already in the table, so only its
    // unplaced reference may vanish, not the definition that the committed one uses.
    End();
    EXPECT_EQ(XRefBlocks(), std::vector<std::wstring>{L"part"});
    EXPECT_EQ(References(), 1);
    // Three runs, one cancelled, one committed and one dropped, give one notice each.
    EXPECT_EQ(m_finished, 3);
}

TEST_F(XRefAttachTest, AFileThatCannotBeReadFailsWithItsMessageAndLeavesNoDefinition) {
    auto s = Settings(true, true, true);
    s->path = (fs::path(m_private->Path()) / "missing.dwg").wstring();
    EXPECT_FALSE(Start(s));
    ASSERT_EQ(m_wnd.messageBoxes.size(), 1u);
    EXPECT_EQ(m_wnd.messageBoxes[0], std::make_pair(std::wstring(L"附着外部参照失败"), std::wstring(L"附着外部参照失败！")));
    // A failed start still owes its end notice, which is why m_finished is expected to be 1 below.
    End();
    EXPECT_TRUE(XRefBlocks().empty());
    EXPECT_EQ(m_finished, 1);
}

TEST_F(XRefAttachTest, AReferenceWithoutWidthOrHeightIsPlacedWithoutZooming) {
    // Both ends of the line coincide, so the extents have zero width and height, and a zoom factor
    // worked out from them would not be finite.
    m_part = WriteDrawing("dot.dwg", 5, 5, 5, 5);
    const double before = View()->fieldWidth();
    ASSERT_TRUE(Start(Settings(true, true, true)));
    End();
    EXPECT_EQ(References(), 1);
    EXPECT_TRUE(std::isfinite(View()->fieldWidth()));
    EXPECT_EQ(View()->fieldWidth(), before);
    // Only the centring (1) is reported; the zoom (0) has to be left out, which also keeps the
    // field width exactly equal.
    EXPECT_EQ(m_viewChanges, std::vector<int>{1});
}

}  // namespace

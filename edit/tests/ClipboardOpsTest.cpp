// Copy to the clipboard, cut and paste as the editor drives them, with clipboard records made here as
// other CAD programs lay them out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/PVConfigMgr.h"
#include "edit/input/PasteTextHook.h"
#include "edit/ops/ClipboardOps.h"
#include "edit/ops/ClipboardWriter.h"
#include "edit/ops/DatabaseSplit.h"
#include "edit/tests/EditTestSupport.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCircle.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbText.h"
#include "kit/ge/GeExtents3d.h"
#include "platform/core/GlobalMemory.h"
#include "platform/win/CommonDialogs.h"
#include "platform/win/Display.h"
#include "ui/core/StartupTables.h"
#include "ui/services/UITask.h"

namespace {

namespace fs = std::filesystem;
using edit_test::EditDrawingTest;
namespace td = np::win::test;

// Runs one clipboard tool at a time against a test drawing. The tool under test sits in m_op,
// which the click helpers drive. Clipboard content is either written by a copy tool or laid down
// by the Put helpers, and what the user would see is read back from the lists in m_wnd.
class ClipboardOpsTest : public EditDrawingTest {
public:
    void SetUp() override {
        // The copy tools leave their clipboard drawings in the temporary folder: the test's own.
        m_private = std::make_unique<edit_test::CPrivateHome>("np-clip-ops-");
        // Kept apart from m_private because tests build file paths from it and one test points
        // TMPDIR back to it.
        m_home = m_private->Path();
        ASSERT_TRUE(np::win::SelectBackend(np::win::BackendKind::Headless));
        td::UseTestClock(true);
        CreateUIAsyncWindow();
        EditDrawingTest::SetUp();
        // The configuration is a single shared instance, so the mode is set for each test instead
        // of being left as an earlier one stored it.
        CPVConfigMgr::GetInstance()->selentitymode = 0;
        m_db->disableUndoRecording(true);
        // The clipboard outlives a single test, and a record left there could be found by the next
        // paste. It can be emptied only while it is open.
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        CloseClipboard();
    }
    void TearDown() override {
        // The tool goes first, while the drawing and window it was started with still exist.
        m_op.release();
        // The maker is installed globally, so one left in place would also serve the tests that
        // follow.
        InstallPasteTextMaker(nullptr);
        ClearUIAsyncTasks(true);
        EditDrawingTest::TearDown();
        // The private folder goes last, after the tool and the drawing that may have used files in
        // it.
        m_private.reset();
    }

    // Creates the tool by its class name, starts it as the editor does and stores it in m_op, in
    // place of the one before. A refused start is not a failure here, since some tests expect it:
    // the answer goes to started when the caller passes it, and the tool is returned either way.
    template <class T>
    OdSmartPtr<T> StartOp(const wchar_t* name, int toolId, bool* started = nullptr) {
        TQZDraggerStartArgs args;
        args.toolId = toolId;
        args.param = DrawParam();
        OdSmartPtr<T> op = odrxCreateObjectAs<T>(name);
        const bool ok = op->StartFromEditor(args);
        if (started) {
            *started = ok;
        }
        m_op = op;
        return op;
    }
    int Click(double x, double y) { return ClickTool(m_op.get(), x, y); }
    // Returns the tool's handled flag. 0 means the tool leaves the click to the editor as well,
    // which then ends the tool.
    int RightClick() {
        int handled = 0;
        m_op->OnRButtonDown(WM_RBUTTONDOWN, 0, 0, handled);
        return handled;
    }
    int ModelCount() const {
        int n = 0;
        OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(m_db->getModelSpaceId().openObject().get());
        for (OdDbObjectIteratorPtr it = ms->newIterator(); !it->done(); it->step()) {
            ++n;
        }
        return n;
    }
    // Looks the name up in the open drawing's block table. The tests use it to see whether a
    // tool's preview block is there or has been removed.
    bool HasBlock(const wchar_t* name) const {
        OdSmartPtr<OdDbSymbolTable> table = OdDbSymbolTable::cast(m_db->getBlockTableId().openObject().get());
        return table->has(name);
    }
    // A drawing file holding one entity, as another program's temporary drawing.
    std::wstring WriteDrawing(const std::string& name, OdDbEntityPtr ent) {
        // The database is made with its default contents because a model space is needed to append
        // to. Databases that readFile will fill are created with false instead.
        OdDbDatabasePtr db = odDbCreateDatabase(true);
        OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite).get());
        ms->appendOdDbEntity(ent);
        const fs::path path = fs::path(m_home) / name;
        // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
        EXPECT_EQ(eOk, db->writeFile(OdString::fromUtf8(path.string()), OdDb::kDwg, OdDb::kDHL_CURRENT));
        return path.wstring();
    }
    // Puts one block on the clipboard without emptying it first, so records in different formats
    // can lie there side by side.
    static void PutRecord(UINT format, const void* bytes, std::size_t size) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
        std::memcpy(GlobalLock(block), bytes, size);
        GlobalUnlock(block);
        ASSERT_TRUE(OpenClipboard(nullptr));
        // From here the clipboard owns the block, so it must not be freed by this function.
        SetClipboardData(format, block);
        CloseClipboard();
    }
    // The long record carries the path in wide characters and goes under entry 7 of the format
    // list. The short one below goes under entry 1.
    static void PutLongRecord(const std::wstring& path) {
        const TClipboardDwgRecordBytes r = BuildClipboardDwgRecord(path, L"other.dwg");
        PutRecord(np::ui::AutoCadClipboardFormats()[7], r.data(), r.size());
    }
    static void PutShortRecord(const std::wstring& path) {
        std::vector<char> bytes(592, 0);
        // Each wide character is cut to one char, so this works only for paths in plain ASCII.
        const std::string narrow(path.begin(), path.end());
        // At most 259 bytes are copied into the zeroed buffer, so a longer path is cut off and the
        // path always ends in a zero byte.
        std::memcpy(bytes.data(), narrow.data(), std::min<std::size_t>(narrow.size(), 259));
        PutRecord(np::ui::AutoCadClipboardFormats()[1], bytes.data(), bytes.size());
    }

    std::unique_ptr<edit_test::CPrivateHome> m_private;
    std::string m_home;
    OdSmartPtr<CQZDraggerBase> m_op;
};

// The line belongs to no database yet, so WriteDrawing can append it to the one it creates.
OdDbEntityPtr MakeLine(double x0, double y0, double x1, double y1) {
    OdDbLinePtr l = OdDbLine::createObject();
    l->setStartPoint(OdGePoint3d(x0, y0, 0));
    l->setEndPoint(OdGePoint3d(x1, y1, 0));
    return l;
}

TEST_F(ClipboardOpsTest, CopyToClipboardPutsTheRecordAndShowsItsHint) {
    const OdDbObjectId a = AddLine(100, 100, 150, 100);
    StartOp<CDEntityCopyToCB>(L"CDEntityCopyToCB", 134);
    Click(120, 100);
    EXPECT_EQ(RightClick(), 0) << "the editor ends the tool after the right button";
    const std::wstring path = GetClipboardDwgFilePath();
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(fs::is_regular_file(path));
    ASSERT_EQ(m_wnd.hintBoxes.size(), 1u);
    // The number next to the text goes with the outcome: 0 for a finished copy, 2 for a copy that
    // failed, and 1 when a paste finds no drawing.
    EXPECT_EQ(m_wnd.hintBoxes[0], std::make_pair(std::wstring(L"图形已复制到剪切板，请点击‘粘贴(Ctrl+V)’按钮"), 0));
    EXPECT_FALSE(a.isErased());
}

TEST_F(ClipboardOpsTest, ACutWhoseCopyFailedErasesNothingASuccessfulCutIsUndoneByOneUndo) {
    const OdDbObjectId a = AddLine(100, 100, 150, 100);
    const OdDbObjectId b = AddLine(100, 200, 150, 200);
    // No temporary drawing can be made in this folder.
    ::setenv("TMPDIR", "/proc/self", 1);
    StartOp<CDEntityCut>(L"CDEntityCut", 135);
    Click(120, 100);
    RightClick();
    // The erase depends on the copy: with no clipboard drawing written, the line has to stay, and
    // the window hears of no change.
    EXPECT_FALSE(a.isErased());
    ASSERT_EQ(m_wnd.hintBoxes.size(), 1u);
    EXPECT_EQ(m_wnd.hintBoxes[0], std::make_pair(std::wstring(L"图形复制到剪切板失败"), 2));
    EXPECT_TRUE(m_wnd.changedById.empty());

    ::setenv("TMPDIR", m_home.c_str(), 1);
    // The second cut picks the same line a again, which is possible only because the failed one
    // left it in place. TMPDIR has to name a writable folder before this tool runs.
    StartOp<CDEntityCut>(L"CDEntityCut", 135);
    Click(120, 100);
    Click(120, 200);
    RightClick();
    EXPECT_TRUE(a.isErased());
    EXPECT_TRUE(b.isErased());
    ASSERT_EQ(m_wnd.changedById.size(), 1u) << "the drawing counts as modified";
    // Both ids come in one notification, in the order in which they were clicked.
    EXPECT_EQ(m_wnd.changedById[0], (std::vector<OdDbObjectId>{a, b}));
    EXPECT_EQ(m_wnd.highlights->Count(a), 0);
    // The cut entities are in the drawing the clipboard names.
    OdDbDatabasePtr copy = odDbCreateDatabase(false);
    // Reads back the file the clipboard names, to show that both entities were written to it
    // before they were erased from the open drawing.
    ASSERT_EQ(eOk, copy->readFile(OdString(GetClipboardDwgFilePath().c_str())));
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(copy->getModelSpaceId().openObject().get());
    int n = 0;
    for (OdDbObjectIteratorPtr it = ms->newIterator(); !it->done(); it->step()) {
        ++n;
    }
    EXPECT_EQ(n, 2);
    // Two entities were erased, yet a single undo brings both back, so the cut has to be one undo
    // step.
    m_db->undo();
    EXPECT_FALSE(a.isErased());
    EXPECT_FALSE(b.isErased());
}

TEST_F(ClipboardOpsTest, PastePrefersTheR22RecordAndLandsTheExtentsCentreOnTheClick) {
    const std::wstring lineFile = WriteDrawing("line.dwg", MakeLine(0, 0, 40, 20));
    OdDbCirclePtr circle = OdDbCircle::createObject();
    circle->setRadius(5);
    const std::wstring circleFile = WriteDrawing("circle.dwg", circle);
    // Both records are on the clipboard at once and name files with different entities, so a
    // circle in the result would mean that the short record was taken.
    PutShortRecord(circleFile);
    PutLongRecord(lineFile);
    bool started = false;
    auto op = StartOp<CDEntityPaste>(L"CDEntityPaste", 138, &started);
    ASSERT_TRUE(started);
    EXPECT_EQ(op->GetClipboardPath(), lineFile);
    EXPECT_TRUE(HasBlock(CDEntityPaste::kPreviewBlockName));
    EXPECT_EQ(op->BlocksAutoBackup(), 1);
    // Counted while the preview is active. The total may grow by exactly one, so nothing of the
    // preview can stay in model space next to the pasted line.
    const int before = ModelCount();
    MoveTool(op.get(), 200, 150);
    EXPECT_EQ(Click(200, 150), 1);
    EXPECT_EQ(op->IsFinished(), 1);
    EXPECT_FALSE(HasBlock(CDEntityPaste::kPreviewBlockName));
    ASSERT_EQ(ModelCount(), before + 1);
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(m_db->getModelSpaceId().openObject().get());
    OdDbLinePtr pasted;
    // The loop overwrites pasted on each step and so ends with the last entity of the walk, the
    // one just added.
    for (OdDbObjectIteratorPtr it = ms->newIterator(); !it->done(); it->step()) {
        pasted = OdDbLine::cast(it->objectId().openObject().get());
    }
    ASSERT_TRUE(pasted);
    // The file's extents are (0,0)-(40,20) with the centre at (20,10). Bringing that to (200,150)
    // shifts everything by (180,140), so the line runs from (180,140) to (220,160).
    EXPECT_NEAR(pasted->startPoint().x, 180, 1e-6);
    EXPECT_NEAR(pasted->startPoint().y, 140, 1e-6);
    EXPECT_NEAR(pasted->endPoint().x, 220, 1e-6);
    EXPECT_EQ(m_wnd.changed, 1);
}

TEST_F(ClipboardOpsTest, AShortRecordOfAnotherProgramPastesAndEscLeavesNoPreviewBlock) {
    PutShortRecord(WriteDrawing("other.dwg", MakeLine(0, 0, 10, 10)));
    bool started = false;
    auto op = StartOp<CDEntityPaste>(L"CDEntityPaste", 138, &started);
    ASSERT_TRUE(started);
    EXPECT_TRUE(HasBlock(CDEntityPaste::kPreviewBlockName));
    const int before = ModelCount();
    int handled = 0;
    op->Cancel(handled);
    // Both m_op and op refer to the tool, so both have to let go before it is destroyed. The
    // preview block is checked only after that.
    m_op.release();
    op.release();
    EXPECT_FALSE(HasBlock(CDEntityPaste::kPreviewBlockName));
    EXPECT_EQ(ModelCount(), before);
}

TEST_F(ClipboardOpsTest, ARecordNamingNoRegularFileIsNotRead) {
    fs::create_directories(fs::path(m_home) / "folder.dwg");
    // A device, a folder and a missing file: each path is well formed, but none names a regular
    // file.
    for (const std::wstring& path : {std::wstring(L"/dev/null"), (fs::path(m_home) / "folder.dwg").wstring(),
                                     (fs::path(m_home) / "gone.dwg").wstring()}) {
        SCOPED_TRACE(std::string(path.begin(), path.end()));
        m_wnd.hintBoxes.clear();
        PutLongRecord(path);
        // Starts as true, so the false expected below must come from the tool's own answer.
        bool started = true;
        StartOp<CDEntityPaste>(L"CDEntityPaste", 138, &started);
        EXPECT_FALSE(started);
        EXPECT_FALSE(HasBlock(CDEntityPaste::kPreviewBlockName));
        // Each refusal shows exactly one hint, which is why the list is cleared at the top of the
        // loop.
        ASSERT_EQ(m_wnd.hintBoxes.size(), 1u);
        EXPECT_EQ(m_wnd.hintBoxes[0], std::make_pair(std::wstring(L"剪切板未发现有拷贝的图形"), 1));
        m_op.release();
    }
}

TEST_F(ClipboardOpsTest, ClipboardTextIsPastedAsOneSingleLineTextCentredOnTheClick) {
    // Stands in for the application's text maker. It returns a text that is in no drawing yet and
    // has no position set, so both appending it and centring it are left to the paste tool.
    InstallPasteTextMaker([](OdDbDatabasePtr db, std::shared_ptr<CCadTextStyleCacheMge>,
                             std::shared_ptr<CMeasureNormalParamMge>, const std::wstring& text) -> OdDbEntityPtr {
        OdDbTextPtr t = OdDbText::createObject();
        t->setDatabaseDefaults(db.get());
        t->setHeight(10);
        t->setTextString(OdString(text.c_str()));
        return t;
    });
    const std::wstring text = L"标注 A1";
    // One character more than the text's length, because the clipboard's Unicode text format ends
    // with a zero character.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(block), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(block);
    ASSERT_TRUE(OpenClipboard(nullptr));
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
    bool started = false;
    auto op = StartOp<CDEntityPaste>(L"CDEntityPaste", 138, &started);
    ASSERT_TRUE(started);
    EXPECT_TRUE(op->PlacesText());
    MoveTool(op.get(), 200, 150);
    Click(200, 150);
    ASSERT_EQ(m_wnd.changedById.size(), 1u);
    ASSERT_EQ(m_wnd.changedById[0].size(), 1u);
    // The new text is found through the id the window was told about, so this also shows that the
    // notification names the pasted entity.
    OdDbTextPtr pasted = OdDbText::cast(m_wnd.changedById[0][0].openObject().get());
    ASSERT_TRUE(pasted);
    EXPECT_EQ(std::wstring(pasted->textString().c_str()), text);
    OdGeExtents3d e;
    ASSERT_EQ(eOk, pasted->getGeomExtents(e));
    // The centre is worked out from the text's real extents, so the check holds whatever width the
    // font gives.
    EXPECT_NEAR((e.minPoint().x + e.maxPoint().x) / 2, 200, 1e-6);
    EXPECT_NEAR((e.minPoint().y + e.maxPoint().y) / 2, 150, 1e-6);
}

// An insert places the lower left corner, unlike a paste, which places the centre. The file's
// extents start at (30,40), and the click at (100,150) has to bring that corner to (100,150).
TEST_F(ClipboardOpsTest, InsertingOneFileTwiceGivesTwoBlocksWithTheLowerLeftCornerOnTheClick) {
    const std::wstring file = WriteDrawing("part.dwg", MakeLine(30, 40, 70, 60));
    std::vector<OdDbObjectId> refs;
    for (double at : {100.0, 200.0}) {
        auto op = odrxCreateObjectAs<CDDatabaseInsert>(L"CDDatabaseInsert");
        // Start is called directly here, so the tool has to be put into m_op by hand for Click to
        // reach it.
        m_op = op;
        ASSERT_TRUE(op->Start(DrawParam(), nullptr, file));
        EXPECT_TRUE(HasBlock(CDDatabaseInsert::kPreviewBlockName));
        MoveTool(op.get(), at, 150);
        Click(at, 150);
        EXPECT_EQ(op->IsFinished(), 1);
        m_op.release();
        op.release();
        EXPECT_FALSE(HasBlock(CDDatabaseInsert::kPreviewBlockName));
        ASSERT_FALSE(m_wnd.changedById.empty());
        // The reference is the first id of the latest notification. at() throws on an empty list,
        // where plain indexing would be undefined.
        refs.push_back(m_wnd.changedById.back().at(0));
    }
    ASSERT_EQ(refs.size(), 2u);
    std::vector<std::wstring> names;
    for (const OdDbObjectId& id : refs) {
        OdDbBlockReferencePtr ref = OdDbBlockReference::cast(id.openObject().get());
        ASSERT_TRUE(ref);
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(ref->blockTableRecord().openObject().get());
        names.emplace_back(block->getName().c_str());
        // rfind with position 0 can match only at the beginning, so this asks whether the name
        // starts with the prefix.
        EXPECT_EQ(names.back().rfind(L"QZIBlk-", 0), 0u) << std::string(names.back().begin(), names.back().end());
        OdGeExtents3d e;
        ASSERT_EQ(eOk, ref->getGeomExtents(e));
        EXPECT_NEAR(e.minPoint().y, 150, 1e-6);
    }
    // The second insert must not reuse or replace the block of the first, although both come from
    // the same file.
    EXPECT_NE(names[0], names[1]);
    OdGeExtents3d first, second;
    OdDbEntity::cast(refs[0].openObject().get())->getGeomExtents(first);
    OdDbEntity::cast(refs[1].openObject().get())->getGeomExtents(second);
    EXPECT_NEAR(first.minPoint().x, 100, 1e-6);
    EXPECT_NEAR(second.minPoint().x, 200, 1e-6);
}

TEST_F(ClipboardOpsTest, EscDuringAnInsertLeavesNoPreviewBlockAndAnUnreadableFileIsRefused) {
    const std::wstring file = WriteDrawing("part.dwg", MakeLine(0, 0, 10, 10));
    auto op = odrxCreateObjectAs<CDDatabaseInsert>(L"CDDatabaseInsert");
    ASSERT_TRUE(op->Start(DrawParam(), nullptr, file));
    EXPECT_EQ(op->BlocksAutoBackup(), 1);
    int handled = 0;
    op->Cancel(handled);
    // This tool was never stored in m_op, so op is the last reference and letting it go destroys
    // the tool.
    op.release();
    EXPECT_FALSE(HasBlock(CDDatabaseInsert::kPreviewBlockName));

    auto bad = odrxCreateObjectAs<CDDatabaseInsert>(L"CDDatabaseInsert");
    // The path exists and can be opened but holds no drawing, so Start has to refuse it, show one
    // message and leave no preview block behind.
    EXPECT_FALSE(bad->Start(DrawParam(), nullptr, L"/dev/null"));
    ASSERT_EQ(m_wnd.messageBoxes.size(), 1u);
    EXPECT_EQ(m_wnd.messageBoxes[0], std::make_pair(std::wstring(L"插入图块失败"), std::wstring(L"打开待插入图纸失败！")));
    bad.release();
    EXPECT_FALSE(HasBlock(CDDatabaseInsert::kPreviewBlockName));
}

// A line whose copy into another drawing fails, as an object of another program's own class would.
class CUncloneableLine : public OdDbLine {
public:
    // Throws instead of returning an error or null, so a split has to catch the failure for each
    // entity and carry on with the others.
    OdDbObjectPtr deepClone(OdDbIdMapping&, OdDbObject*, bool) const override {
        throw OdError(eNotImplementedYet);
    }
};

TEST_F(ClipboardOpsTest, SplittingThreeEntitiesWithOneUncloneableWritesTwoAndSaysSo) {
    std::vector<OdDbObjectId> ids{AddLine(100, 100, 150, 100)};
    OdSmartPtr<CUncloneableLine> odd(new CUncloneableLine);
    odd->setStartPoint(OdGePoint3d(100, 150, 0));
    odd->setEndPoint(OdGePoint3d(150, 150, 0));
    ids.push_back(Append(odd));
    odd.release();
    ids.push_back(AddLine(100, 200, 150, 200));
    const std::wstring out = (fs::path(m_home) / "plan(1).dwg").wstring();
    auto op = StartOp<CDDatabaseSplit>(L"CDDatabaseSplit", 136);
    // Replaces the question for a file name, so no dialog opens and both splits in this test write
    // to the same path.
    op->choosePath = [&] { return out; };
    // A window that only crosses the lines takes them.
    ClickTool(op.get(), 130, 90);
    // The window covers x from 130 to 160 while the lines run from 100 to 150, so each line is
    // only partly inside it.
    ClickTool(op.get(), 160, 210);
    EXPECT_EQ(RightClick(), 0) << "the editor ends the tool after the split";
    ASSERT_EQ(m_wnd.exportBoxes.size(), 1u);
    EXPECT_EQ(m_wnd.exportBoxes[0].second, L"拆分图纸成功！");
    m_wnd.exportBoxes.clear();
    // Called directly with all three ids, the uncloneable one in the middle, so the entity after
    // it shows that the split went on.
    op->SplitDrawing(ids);
    ASSERT_EQ(m_wnd.exportBoxes.size(), 1u);
    EXPECT_EQ(m_wnd.exportBoxes[0].first, out);
    EXPECT_EQ(m_wnd.exportBoxes[0].second,
              L"拆分图纸部分成功，图纸可能存在三方软件自有版权的自定义图形或者对象，有1个图形拆分失败");
    OdDbDatabasePtr written = odDbCreateDatabase(false);
    ASSERT_EQ(eOk, written->readFile(OdString(out.c_str())));
    EXPECT_EQ(written->originalFileVersion(), OdDb::vAC32);
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(written->getModelSpaceId().openObject().get());
    int n = 0;
    for (OdDbObjectIteratorPtr it = ms->newIterator(); !it->done(); it->step()) {
        ++n;
    }
    // Three entities were passed and one could not be copied, which leaves two in the file and
    // matches the count of 1 in the message.
    EXPECT_EQ(n, 2);
    EXPECT_EQ(ModelCount(), 3) << "the open drawing is not changed";
}

TEST_F(ClipboardOpsTest, TheSaveDialogProposesTheDrawingsNameInItsDottedFolderAndNumbersItWhenTaken) {
    // The dot in the folder name matters: cutting the path at a dot that is not in the file name
    // would give a wrong folder and name.
    const fs::path folder = fs::path(m_home) / "jobs.v2";
    fs::create_directories(folder);
    m_wnd.filePath = (folder / "plan.dwg").wstring();
    const std::vector<OdDbObjectId> ids{AddLine(100, 100, 150, 100)};
    auto op = StartOp<CDDatabaseSplit>(L"CDDatabaseSplit", 136);
    // Scripted answers and recorded requests are kept outside the fixture, so leftovers are
    // dropped before this test counts its own.
    np::win::ClearScriptedFileDialogAnswers();
    np::win::TakeAnsweredFileDialogRequests();
    // On the first pass no plan.dwg exists and the plain name is proposed. That pass writes the
    // file, so the second finds the name taken and gets plan(1).
    for (const char* expected : {"plan", "plan(1)"}) {
        np::win::TFileDialogAnswer answer;
        answer.ok = true;
        answer.folder = folder.wstring();
        answer.names = {std::wstring(expected, expected + std::strlen(expected)) + L".dwg"};
        // The answer has to be queued before the split, because the dialog is asked and answered
        // inside that call.
        np::win::PushScriptedFileDialogAnswer(answer);
        op->SplitDrawing(ids);
        const std::vector<np::win::TFileDialogRequest> asked = np::win::TakeAnsweredFileDialogRequests();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].fileName, std::wstring(expected, expected + std::strlen(expected)));
        std::wstring initial = asked[0].initialFolder;
        // A path with a trailing separator does not compare equal to the same path without one, so
        // separators at the end are removed first.
        while (!initial.empty() && (initial.back() == L'/' || initial.back() == L'\\')) {
            initial.pop_back();
        }
        EXPECT_EQ(fs::path(initial), folder);
        EXPECT_TRUE(fs::exists(folder / (std::string(expected) + ".dwg")));
    }
}

// Only the last dot of the file name itself counts, so plan.v2.dwg gives plan.v2, and the dot in
// v1.2 leaves plan alone. Both kinds of slash separate folders, and an empty path gives an empty
// name.
TEST(SplitName, TheProposedNameIsTheFileNameWithoutFolderAndExtension) {
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"/home/u/my.docs/plan.dwg", L"plan"},
        {L"C:\\jobs\\v1.2\\plan", L"plan"},
        {L"/data/plan.v2.dwg", L"plan.v2"},
        {L"", L""},
    };
    for (const auto& [path, name] : cases) {
        EXPECT_EQ(CDDatabaseSplit::ProposedSplitName(path), name);
    }
}

}  // namespace

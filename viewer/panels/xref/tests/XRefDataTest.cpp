// The reference rules that need no window (names, units, stored paths, row words and counts, the
// proposed copy name) and the drawing work of the reference manager on a host built here with three
// references: one loaded, one unloaded whose file exists, one whose file is missing.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCircle.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbXref.h"
#include "kit/io/KitStartup.h"
#include "kit/testdata/ScratchFolder.h"
#include "viewer/panels/xref/XRefData.h"
#include "viewer/panels/xref/XRefHelpers.h"

namespace {

namespace fs = std::filesystem;

// Only the last extension is cut, so a.b.dwg gives a.b, and either slash ends a folder, even when
// both occur in one path. Spaces and the marks in the fifth case are dropped, not replaced: "My
// Plan;rev" becomes MyPlanrev.
TEST(XRefHelpers, ReferenceNameFromThePickedFile) {
    const struct {
        const wchar_t* path;
        const wchar_t* name;
    } cases[] = {
        {L"C:\\plans\\My Plan;rev.dwg", L"MyPlanrev"},
        {L"C:\\plans\\a.b.dwg", L"a.b"},
        {L"/home/u/plans/site.plan.dxf", L"site.plan"},
        {L"D:\\x/y\\z.dwg", L"z"},
        {L"<a>|b=c`d,e*f?g\".dwg", L"abcdefg"},
        {L"noextension", L"noextension"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(XRefNameFromPath(c.path), c.name) << c.path;
    }
}

// The factor is millimetres per unit: 25.4 for an inch, 1000 for a metre. A code outside the
// table, here 25 and -3, takes the unitless name and the factor 1, so a scale worked out from it
// is left unchanged.
TEST(XRefHelpers, UnitNamesAndFactors) {
    const struct {
        int code;
        const wchar_t* name;
        double factor;
    } cases[] = {{0, L"无单位", 1},         {1, L"英寸", 25.4},       {4, L"毫米", 1},
                 {6, L"米", 1000},          {13, L"微米", 0.001},     {20, L"秒差距", 3.08567758128e19},
                 {21, L"美制测量英尺", 304.8}, {24, L"美制测量英里", 1609344}, {25, L"无单位", 1},
                 {-3, L"无单位", 1}};
    for (const auto& c : cases) {
        EXPECT_STREQ(XRefUnitName(c.code), c.name) << c.code;
        EXPECT_DOUBLE_EQ(XRefUnitFactor(c.code), c.factor) << c.code;
    }
    // Metres into a millimetre drawing at scale 1.
    EXPECT_DOUBLE_EQ(1.0 * XRefUnitFactor(6) / XRefUnitFactor(4), 1000.0);
}

TEST(XRefHelpers, StoredPathIsRelativeWhereItCanBe) {
    const struct {
        const wchar_t* host;
        const wchar_t* file;
        bool relative;
        const wchar_t* stored;
    } cases[] = {
        {L"C:\\p\\host.dwg", L"C:\\p\\x\\r.dwg", true, L".\\x\\r.dwg"},
        {L"c:\\P\\host.dwg", L"C:\\p\\r.dwg", true, L".\\r.dwg"},
        {L"C:\\p\\q\\host.dwg", L"C:\\p\\r.dwg", true, L"..\\r.dwg"},
        {L"C:\\p\\q\\host.dwg", L"C:\\s\\t\\r.dwg", true, L"..\\..\\s\\t\\r.dwg"},
        {L"C:\\p\\host.dwg", L"D:\\p\\x\\r.dwg", true, L"D:\\p\\x\\r.dwg"},
        {L"C:\\p\\host.dwg", L"C:\\p\\x\\r.dwg", false, L"C:\\p\\x\\r.dwg"},
        {L"/home/u/host.dwg", L"/home/u/sub/r.dwg", true, L".\\sub\\r.dwg"},
        {L"/home/u/host.dwg", L"/srv/r.dwg", true, L"..\\..\\srv\\r.dwg"},
        {L"/home/u/host.dwg", L"C:\\r.dwg", true, L"C:\\r.dwg"},
        {L"", L"C:\\p\\r.dwg", true, L"C:\\p\\r.dwg"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StoredXRefPath(c.host, c.file, c.relative), c.stored) << c.host << L" " << c.file;
    }
    // A bare file name counts as relative too. A drive letter, a leading slash and a server path
    // each make the path absolute.
    EXPECT_TRUE(IsRelativeXRefPath(L".\\x\\r.dwg"));
    EXPECT_TRUE(IsRelativeXRefPath(L"r.dwg"));
    EXPECT_FALSE(IsRelativeXRefPath(L"C:\\r.dwg"));
    EXPECT_FALSE(IsRelativeXRefPath(L"/r.dwg"));
    EXPECT_FALSE(IsRelativeXRefPath(L"\\\\server\\r.dwg"));
}

TEST(XRefHelpers, RowWordsSizesAndCounts) {
    const struct {
        int status;
        const wchar_t* word;
        bool success;
    } words[] = {{0, L"未找到", false}, {1, L"已加载", true},  {2, L"已卸载", false}, {3, L"未引用", false},
                 {4, L"未找到", false}, {5, L"未加载", false}, {9, L"未找到", false}};
    // Status 0, 4 and the unknown 9 share one word, so a status outside the table reads as not
    // found. Only status 1 gets the success badge.
    for (const auto& w : words) {
        EXPECT_STREQ(XRefStatusWord(w.status), w.word) << w.status;
        EXPECT_EQ(std::wstring(XRefStatusBadge(w.status)).find(L"badge_success") != std::wstring::npos, w.success);
    }
    // Zero gives empty text, which leaves the cell blank for a missing file. 1536 / 1024 gives
    // 1.50KB, while a size below 1024 keeps its two decimals and gets no unit.
    EXPECT_EQ(XRefSizeText(0), L"");
    EXPECT_EQ(XRefSizeText(1536), L"1.50KB");
    EXPECT_EQ(XRefSizeText(3u << 20), L"3.00MB");
    EXPECT_EQ(XRefSizeText(500), L"500.00");
    // The count is rounded up and then raised by one, because a scrolled list can show a cut row
    // at its top edge as well as at its bottom. 252 is exactly nine rows of 28 and gives 10; one
    // pixel more needs a tenth row and gives 11.
    EXPECT_EQ(XRefRowsInView(253, 28), 11);
    EXPECT_EQ(XRefRowsInView(252, 28), 10);
    int first = 0, top = 0;
    // The scroll offset is negative, as the content moves up. Row 495 is kept although only five
    // rows follow it; a start is pulled back only when it lies past the end, to 500 - 11 = 489.
    XRefFirstRow(500, 11, 28, -28 * 495, first, top);
    EXPECT_EQ(first, 495);
    EXPECT_EQ(top, 28 * 495);
    XRefFirstRow(500, 11, 28, -28 * 600, first, top);  // beyond the end: the last d rows
    EXPECT_EQ(first, 489);
    EXPECT_EQ(top, 28 * 489);
    // Fewer rows than the view holds: 3 - 11 would be negative, so the first row stops at 0.
    XRefFirstRow(3, 11, 28, -28 * 7, first, top);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(top, 0);
}

TEST(XRefHelpers, ProposedNameOfTheBoundCopy) {
    std::tm day{};
    // std::tm counts years from 1900 and months from zero, so month 2 is March. Month and day are
    // padded to two digits in the name.
    day.tm_year = 2024 - 1900;
    day.tm_mon = 2;
    day.tm_mday = 7;
    EXPECT_EQ(BindAllDefaultName(L"D:\\plans\\site.dwg", day), L"site_2024-03-07");
    EXPECT_EQ(BindAllDefaultName(L"/home/u/a.b.dwg", day), L"a.b_2024-03-07");
    // A drawing without a path has no stem, and the name begins with the underscore.
    EXPECT_EQ(BindAllDefaultName(L"", day), L"_2024-03-07");
}

OdString Str(const fs::path& p) {
    return OdString(p.wstring().c_str());
}

// Puts exactly one entity in the file, a circle or a line. The bind test relies on that when it
// expects one entity in each bound block.
void WriteDrawing(const fs::path& file, bool circle) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite));
    if (circle) {
        OdDbCirclePtr c = OdDbCircle::createObject();
        c->setRadius(3);
        ms->appendOdDbEntity(c);
    } else {
        OdDbLinePtr l = OdDbLine::createObject();
        l->setEndPoint(OdGePoint3d(8, 0, 0));
        ms->appendOdDbEntity(l);
    }
    // Model space was opened for writing and is let go before the database is written out.
    ms.release();
    // A failed ASSERT leaves only this function, not the test that called it. When the call comes
    // from SetUp, GoogleTest still skips the test body.
    ASSERT_EQ(db->writeFile(Str(file), OdDb::kDwg, OdDb::vAC32), eOk);
}

// The attach creates the block definition, and the block reference added to model space shows it.
// The returned id is the definition's, not the inserted reference's.
OdDbObjectId AttachAndInsert(OdDbDatabase* db, const wchar_t* name, const std::wstring& path, bool overlay = false) {
    const OdDbObjectId id = odDbAttachXref(db, name, OdString(path.c_str()), overlay);
    OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
    ref->setBlockTableRecord(id);
    OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite))->appendOdDbEntity(ref);
    return id;
}

// Reads in binary mode so that line ends are compared as they are on disk. A file that cannot be
// opened gives an empty string.
std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sets up a host drawing held in memory, with its references in the order loaded, unloaded,
// missing. The tests index the collected list by that order.
class XRefHost : public ::testing::Test {
protected:
    void SetUp() override {
        odKitInitialize();
        // The folder carries the running test's name, so the tests of this fixture do not share
        // files.
        m_dir = np::test::ScratchFolder("np_xref_manager_") / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(m_dir);
        WriteDrawing(m_dir / "loaded.dwg", false);
        WriteDrawing(m_dir / "unloaded.dwg", true);
        m_hostPath = (m_dir / "host.dwg").wstring();
        m_host = odDbCreateDatabase();
        m_host->setFilename(OdString(m_hostPath.c_str()));
        // This reference alone is saved with an absolute path; the failed reload test depends on
        // it to show that an absolute path stays absolute.
        m_loaded = AttachAndInsert(m_host, L"loaded", (m_dir / "loaded.dwg").wstring());
        m_unloaded = AttachAndInsert(m_host, L"unloaded", L".\\unloaded.dwg", true);
        m_missing = AttachAndInsert(m_host, L"missing", L".\\missing.dwg");
        // Resolving comes first: it loads what it finds and marks the third as not found. The
        // second is then unloaded on purpose, which gives it status 2 although its file exists.
        odDbResolveAllXrefs(m_host);
        ASSERT_EQ(odDbUnloadXref(m_host, m_unloaded), eOk);
    }

    // Reads the status from the database and not from a collected row, so a test can compare the
    // two. -1 means no block has that name.
    int Status(OdDbDatabase* db, const wchar_t* name) {
        OdDbBlockTableRecordPtr block =
            OdDbBlockTableRecord::cast(db->symbolIdByName(OdDbField::kBlockTable, name).openObject());
        return block ? int(block->xrefStatus()) : -1;
    }

    fs::path m_dir;
    std::wstring m_hostPath;
    OdDbDatabasePtr m_host;
    OdDbObjectId m_loaded, m_unloaded, m_missing;
};

TEST_F(XRefHost, ListsEveryReferenceWithItsStatusSizeTypeAndSavedPath) {
    const CadXRefList list = CollectXRefData(m_host, m_hostPath);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->name, L"loaded");
    EXPECT_EQ(list[0]->status, 1);
    // The size comes from the file on disk, not from the drawing.
    EXPECT_EQ(list[0]->fileSize, fs::file_size(m_dir / "loaded.dwg"));
    EXPECT_TRUE(list[0]->isAttach);
    EXPECT_EQ(list[1]->status, 2);
    EXPECT_FALSE(list[1]->isAttach);
    EXPECT_EQ(list[1]->path, L".\\unloaded.dwg");  // saved as it is, found beside the drawing for the size
    EXPECT_EQ(list[1]->fileSize, fs::file_size(m_dir / "unloaded.dwg"));
    EXPECT_EQ(list[2]->status, 4);
    EXPECT_EQ(list[2]->fileSize, 0u);
    EXPECT_TRUE(CollectXRefData(odDbCreateDatabase(), L"").empty());
}

// The result is the number of references that could not be bound, here 1 of 3, and -1 when no copy
// was written.
TEST_F(XRefHost, BindAllWritesACopyAndReportsTheReferenceThatFailed) {
    const fs::path out = m_dir / "bound.dwg";
    EXPECT_EQ(BindAllXRefsAndWrite(m_host, out.wstring()), 1);
    ASSERT_TRUE(fs::exists(out));
    // The copy is read back into another database, so the checks below see what reached the disk.
    OdDbDatabasePtr back = odDbCreateDatabase(false);
    ASSERT_EQ(back->readFile(Str(out)), eOk);
    for (const wchar_t* name : {L"loaded", L"unloaded"}) {
        OdDbBlockTableRecordPtr block =
            OdDbBlockTableRecord::cast(back->symbolIdByName(OdDbField::kBlockTable, name).openObject());
        ASSERT_FALSE(block.isNull()) << name;
        // A bound block is an ordinary one with its content inside the drawing. The unloaded
        // reference is bound as well, so having been unloaded does not leave it out.
        EXPECT_FALSE(block->isFromExternalReference()) << name;
        EXPECT_EQ(block->entityIds().size(), 1u) << name;
    }
    OdDbBlockTableRecordPtr missing =
        OdDbBlockTableRecord::cast(back->symbolIdByName(OdDbField::kBlockTable, L"missing").openObject());
    ASSERT_FALSE(missing.isNull());
    // The reference that failed stays an external one in the copy instead of being removed.
    EXPECT_TRUE(missing->isFromExternalReference());
    // The open drawing is as it was.
    EXPECT_EQ(Status(m_host, L"loaded"), 1);
    EXPECT_EQ(Status(m_host, L"unloaded"), 2);
    EXPECT_EQ(Status(m_host, L"missing"), 4);
}

TEST_F(XRefHost, NothingBoundWritesNothingAndAFailedWriteLeavesTheOldFile) {
    OdDbDatabasePtr onlyMissing = odDbCreateDatabase();
    onlyMissing->setFilename(OdString(m_hostPath.c_str()));
    AttachAndInsert(onlyMissing, L"gone", L".\\gone.dwg");
    const fs::path out = m_dir / "none.dwg";
    // One reference that cannot be found means nothing was bound, which gives -1 and not a failure
    // count of 1.
    EXPECT_EQ(BindAllXRefsAndWrite(onlyMissing, out.wstring()), -1);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(BindAllXRefsAndWrite(odDbCreateDatabase(), out.wstring()), -1);  // no reference at all
    EXPECT_FALSE(fs::exists(out));

    const fs::path locked = m_dir / "locked";
    fs::create_directories(locked);
    const fs::path target = locked / "copy.dwg";
    std::ofstream(target) << "earlier file";
    // Without write permission on the folder no new file can be created in it, while the earlier
    // copy stays readable for the comparison below.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    // Root ignores these permissions, so a probe file tells whether the lock works. The
    // permissions are put back before the skip, as the skip leaves the function.
    if (std::ofstream(locked / "probe").good()) {
        fs::remove(locked / "probe");
        fs::permissions(locked, fs::perms::owner_all);
        GTEST_SKIP() << "a read-only folder does not stop this user (root)";
    }
    EXPECT_EQ(BindAllXRefsAndWrite(m_host, target.wstring()), -1);
    EXPECT_FALSE(WriteDrawingCopy(m_host, target.wstring()));
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(Bytes(target), "earlier file");
    // One entry means only the earlier file is there and no partial copy was left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(locked), fs::directory_iterator()), 1);
}

TEST_F(XRefHost, AWriteThatFailsPartWayLeavesTheOldFileAndNoPart) {
    // The target is a folder: the finished copy cannot be moved over it.
    const fs::path target = m_dir / "taken.dwg";
    fs::create_directories(target / "inside");
    EXPECT_EQ(BindAllXRefsAndWrite(m_host, target.wstring()), -1);
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    // A leftover part is recognised by its .tmp extension, and only directly in the test folder,
    // which is where the target lies.
    for (const auto& entry : fs::directory_iterator(m_dir)) {
        EXPECT_EQ(entry.path().extension() == ".tmp", false) << entry.path();
    }
}

TEST_F(XRefHost, ChangePathKeepsItRelativeReloadsAndIsOneUndoStep) {
    fs::create_directories(m_dir / "moved");
    WriteDrawing(m_dir / "moved" / "found.dwg", true);
    CadXRefList list = CollectXRefData(m_host, m_hostPath);
    // A reference into the list, so the new path, status and size can be read from the same row
    // after the call.
    TCadXRefData& row = *list[2];
    int reloads = 0;
    bool reloaded = false;
    // The reload is handed to the caller's runner, which has to call work itself. In the
    // application this lets a wait window surround it; here it is only counted.
    ASSERT_TRUE(ChangeXRefPath(
        m_host, row, (m_dir / "moved" / "found.dwg").wstring(), m_hostPath,
        [&](const std::function<void()>& work) {
            ++reloads;
            work();
        },
        &reloaded));
    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(reloaded);
    // The old path was relative, so the new one is stored relative to the host as well.
    EXPECT_EQ(row.path, L".\\moved\\found.dwg");
    EXPECT_EQ(row.status, 1);
    EXPECT_EQ(row.fileSize, fs::file_size(m_dir / "moved" / "found.dwg"));
    EXPECT_EQ(Status(m_host, L"missing"), 1);

    ASSERT_TRUE(m_host->hasUndo());
    // A single undo has to bring back both the saved path and the not-found status.
    m_host->undo();
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(m_missing.openObject());
    EXPECT_EQ(block->pathName(), OdString(L".\\missing.dwg"));
    EXPECT_EQ(block->xrefStatus(), OdDb::kXrfFileNotFound);
}

TEST_F(XRefHost, AReloadThatFailsShowsTheRealStatus) {
    std::ofstream(m_dir / "not-a-drawing.dwg") << "plain text";
    CadXRefList list = CollectXRefData(m_host, m_hostPath);
    TCadXRefData& row = *list[0];  // loaded before
    // Starts as true so that the false below can only have been written by the call.
    bool reloaded = true;
    // The runner may be empty; the reload is still tried. The call returns true because the path
    // was changed, and the reload's outcome is reported only through the flag.
    ASSERT_TRUE(ChangeXRefPath(m_host, row, (m_dir / "not-a-drawing.dwg").wstring(), m_hostPath, nullptr, &reloaded));
    EXPECT_FALSE(reloaded);
    EXPECT_NE(row.status, 1);
    // The row has to agree with the database, not keep the status it had before the change.
    EXPECT_EQ(row.status, Status(m_host, L"loaded"));
    // An absolute saved path stays absolute.
    EXPECT_EQ(row.path, (m_dir / "not-a-drawing.dwg").wstring());

    TCadXRefData gone = row;
    // A row with a null id has no block to change, so the call returns false. The flag pointer may
    // be null too.
    gone.id = OdDbObjectId();
    EXPECT_FALSE(ChangeXRefPath(m_host, gone, (m_dir / "loaded.dwg").wstring(), m_hostPath, nullptr, nullptr));
}

}  // namespace

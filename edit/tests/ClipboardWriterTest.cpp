// The drawing-exchange clipboard writer: the record's layout, the temporary drawing it names, and the
// failures that must leave neither record nor file behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "edit/ops/ClipboardWriter.h"
#include "edit/tests/EditTestSupport.h"
#include "kit/ge/GeExtents3d.h"
#include "kit/io/KitStartup.h"
#include "platform/core/GlobalMemory.h"
#include "platform/win/Display.h"
#include "ui/core/StartupTables.h"

namespace {

namespace fs = std::filesystem;
using edit_test::EditDrawingTest;

// Joins two bytes at a time, low byte first, and stops at the first zero unit or at the end of the
// record. The i + 1 bound keeps the second byte of a unit inside the record. The result is
// char16_t, so a surrogate pair counts as two units.
std::u16string Utf16At(const TClipboardDwgRecordBytes& r, std::size_t offset) {
    std::u16string s;
    for (std::size_t i = offset; i + 1 < r.size(); i += 2) {
        const char16_t c = char16_t(r[i] | (r[i + 1] << 8));
        if (!c) {
            break;
        }
        s.push_back(c);
    }
    return s;
}

// Copies the bytes out instead of casting the pointer, since a byte array promises no alignment
// for an int.
std::int32_t IntAt(const TClipboardDwgRecordBytes& r, std::size_t offset) {
    std::int32_t v = 0;
    std::memcpy(&v, r.data() + offset, sizeof v);
    return v;
}

TEST(ClipboardRecord, FieldsAtTheirOffsets) {
    const std::wstring source(300, L'd');
    const TClipboardDwgRecordBytes r = BuildClipboardDwgRecord(L"/tmp/Ab\u4e2d.dwg", source);
    EXPECT_EQ(Utf16At(r, 0), u"/tmp/Ab\u4e2d.dwg");
    // A long source name is cut to 255 characters; its field still ends at 520.
    EXPECT_EQ(Utf16At(r, 520).size(), 255u);
    // 255 characters fill 510 bytes, so the text ends at byte 1030. The ten bytes from there to
    // 1040 hold the terminator and the rest of the field, and must be zero.
    for (std::size_t i = 520 + 510; i < 1040; ++i) {
        EXPECT_EQ(r[i], 0) << i;
    }
    // Three characters and their terminator take 8 bytes, which ends exactly at 1048, where the
    // first integer is read.
    EXPECT_EQ(Utf16At(r, 1040), u"R15");
    EXPECT_EQ(IntAt(r, 1048), 1);
    EXPECT_EQ(IntAt(r, 1052), 0);
    // Starts as ones so that the zeros checked below can only have come from the record. The three
    // doubles span bytes 1056 to 1079.
    double point[3] = {1, 1, 1};
    std::memcpy(point, r.data() + 1056, sizeof point);
    EXPECT_EQ(point[0], 0.0);
    EXPECT_EQ(point[2], 0.0);
    EXPECT_EQ(IntAt(r, 1080), 0);
    EXPECT_EQ(IntAt(r, 1084), 1);
    for (std::size_t i = 1088; i < 1120; ++i) {
        EXPECT_EQ(r[i], 0);
    }
}

TEST(ClipboardRecord, OnlyTheExtensionOfTheTemporaryNameChanges) {
    // The folder itself contains ".tmp", so replacing the first match instead of the ending would
    // name another folder. The second case has capitals in the path, which a lower-casing step
    // would lose.
    EXPECT_EQ(DwgNameOfTempFile(L"/home/U/my.tmp.files/1A2B.tmp"), L"/home/U/my.tmp.files/1A2B.dwg");
    EXPECT_EQ(DwgNameOfTempFile(L"/Data/Mixed/C3.tmp"), L"/Data/Mixed/C3.dwg");
}

class ClipboardWriterTest : public EditDrawingTest {
public:
    void SetUp() override {
        ASSERT_TRUE(np::win::SelectBackend(np::win::BackendKind::Headless));
        EditDrawingTest::SetUp();
        // The process id keeps test programs running at the same time out of each other's folders.
        m_dir = fs::temp_directory_path() / ("np-clip-" + std::to_string(::getpid()));
        fs::create_directories(m_dir / "Mixed.tmp.Case");
        // An empty string also stands for a variable that was not set, and TearDown then removes
        // it. The null check is needed because a std::string cannot be built from a null pointer.
        m_oldTmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
        ::setenv("TMPDIR", (m_dir / "Mixed.tmp.Case").c_str(), 1);
        // Starts each test with an empty clipboard, so a path read later cannot come from an
        // earlier test's record.
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        CloseClipboard();
    }
    void TearDown() override {
        if (m_oldTmp.empty()) {
            ::unsetenv("TMPDIR");
        } else {
            ::setenv("TMPDIR", m_oldTmp.c_str(), 1);
        }
        // With an error code remove_all reports failure without throwing, so the base TearDown
        // still runs.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
        EditDrawingTest::TearDown();
    }
    std::shared_ptr<CDSelectedEntities> Selection(const std::vector<OdDbObjectId>& ids) {
        auto s = std::make_shared<CDSelectedEntities>(0, m_wnd.highlights);
        for (const OdDbObjectId& id : ids) {
            s->Add(id);
        }
        return s;
    }

    fs::path m_dir;
    std::string m_oldTmp;
};

TEST_F(ClipboardWriterTest, TheSelectionsLowerLeftCornerLandsAtTheOriginOfTheTemporaryDrawing) {
    // The corner comes from both lines together: x 100 from this one, y 40 from the next. The
    // joint box (100, 40) to (200, 120) moved by that corner becomes (0, 0) to (100, 80), as
    // checked at the end.
    const OdDbObjectId first = AddLine(100, 80, 150, 120);
    const OdDbObjectId lowest = AddLine(130, 40, 200, 60);  // lowest, and not first
    AddLine(0, 0, 10, 10);                                  // not selected
    ASSERT_EQ(CopySelectionToClipboardAsDwg(m_db, Selection({first, lowest})), 1);
    const std::wstring path = GetClipboardDwgFilePath();
    // Must stop the test here, because taking the last four characters of an empty path would
    // throw.
    ASSERT_FALSE(path.empty());
    // The name keeps the folder as it was: only the extension changed.
    EXPECT_EQ(fs::path(std::string(path.begin(), path.end())).parent_path(), m_dir / "Mixed.tmp.Case");
    EXPECT_EQ(path.substr(path.size() - 4), L".dwg");

    OdDbDatabasePtr copy = odDbCreateDatabase(false);
    ASSERT_EQ(eOk, copy->readFile(OdString(path.c_str())));
    OdGeExtents3d all;
    int n = 0;
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(copy->getModelSpaceId().openObject().get());
    for (OdDbObjectIteratorPtr it = ms->newIterator(); !it->done(); it->step()) {
        OdDbEntityPtr e = OdDbEntity::cast(it->objectId().openObject().get());
        OdGeExtents3d ext;
        ASSERT_EQ(e->getGeomExtents(ext), eOk);
        all.addExt(ext);
        ++n;
    }
    // Two entities show that the unselected line was left out.
    EXPECT_EQ(n, 2);
    EXPECT_NEAR(all.minPoint().x, 0, 1e-9);
    EXPECT_NEAR(all.minPoint().y, 0, 1e-9);
    EXPECT_NEAR(all.maxPoint().x, 100, 1e-9);
    EXPECT_NEAR(all.maxPoint().y, 80, 1e-9);
}

TEST_F(ClipboardWriterTest, AnUnwritableDrawingGivesZeroNoRecordAndNoFile) {
    const OdDbObjectId a = AddLine(100, 80, 150, 120);
    struct Case {
        const char* name;
        fs::path folder;
    };
    // A folder whose temporary names run past 255 characters: the record could only hold a cut path,
    // which would name another file.
    fs::path deep = m_dir;
    // Each round adds a separator and at most 40 letters, and the last round is shortened to end
    // at exactly 251: from 240, ten letters and the separator. A further separator and ".dwg"
    // alone already make 256.
    while (deep.string().size() < 251) {
        deep /= std::string(std::min<std::size_t>(40, 251 - deep.string().size() - 1), 'd');
    }
    // The folder really exists, so the copy fails over the length of the path and not over a
    // missing folder.
    fs::create_directories(deep);
    ASSERT_EQ(deep.string().size(), 251u);
    const Case cases[] = {{"no file can be made in the folder", "/proc/self"}, {"the path is too long", deep}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::setenv("TMPDIR", c.folder.c_str(), 1);
        EXPECT_EQ(CopySelectionToClipboardAsDwg(m_db, Selection({a})), 0);
        EXPECT_TRUE(GetClipboardDwgFilePath().empty());
    }
    // Walks the deep folder too, since it lies under m_dir.
    for (const auto& e : fs::recursive_directory_iterator(m_dir)) {
        EXPECT_NE(e.path().extension(), ".dwg") << e.path();
    }
    EXPECT_EQ(CopySelectionToClipboardAsDwg(m_db, Selection({})), 0);
    EXPECT_EQ(CopySelectionToClipboardAsDwg(OdDbDatabasePtr(), Selection({a})), 0);
}

TEST_F(ClipboardWriterTest, ANarrowRecordsPathIsReadInItsCodePage) {
    const std::string narrow = "/tmp/\xd6\xd0.dwg";  // GBK for the character U+4E2D
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 592);
    auto* p = static_cast<char*>(GlobalLock(block));
    // Zeroing first supplies the terminator, because the copy below takes only the characters of
    // the path.
    std::memset(p, 0, 592);
    std::memcpy(p, narrow.data(), narrow.size());
    GlobalUnlock(block);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // Once the clipboard has accepted the block it owns it, so the test does not free it. Entry 1
    // of the format table is read as a narrow record.
    SetClipboardData(np::ui::AutoCadClipboardFormats()[1], block);
    CloseClipboard();
    EXPECT_EQ(GetClipboardDwgFilePath(), L"/tmp/\u4e2d.dwg");
}

// A path with a character beyond the first plane goes out as a UTF-16 pair and comes back whole.
TEST_F(ClipboardWriterTest, AWidePathComesBackWithItsCharactersWhole) {
    const std::wstring path = L"/tmp/\U00020000\u4e2d.dwg";
    const TClipboardDwgRecordBytes r = BuildClipboardDwgRecord(path, L"");
    // U+20000 becomes the units D840 and DC00. The second has a zero low byte, so an end-of-text
    // test must look at whole units, not single bytes.
    EXPECT_EQ(Utf16At(r, 0), u"/tmp/\U00020000\u4e2d.dwg");
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, r.size());
    std::memcpy(GlobalLock(block), r.data(), r.size());
    GlobalUnlock(block);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(np::ui::AutoCadClipboardFormats()[7], block);  // "AutoCAD.r22"
    CloseClipboard();
    EXPECT_EQ(GetClipboardDwgFilePath(), path);
}

}  // namespace

namespace {

// For the desktop try of the copy: the drawing that another program's clipboard record names, read by
// our reader and written as DXF for an independent reader. Runs only when the try names both files
// (NP_CLIPBOARD_DRAWING, NP_CLIPBOARD_DXF).
TEST(ClipboardDrawing, ReadsBackForAnIndependentReader) {
    const char* in = std::getenv("NP_CLIPBOARD_DRAWING");
    const char* out = std::getenv("NP_CLIPBOARD_DXF");
    if (!in || !out) {
        GTEST_SKIP() << "run by the desktop try with NP_CLIPBOARD_DRAWING and NP_CLIPBOARD_DXF";
    }
    // This test has no fixture, so it starts the kit itself before creating a database.
    odKitInitialize();
    OdDbDatabasePtr db = odDbCreateDatabase(false);
    // A failed read ends the test before any DXF is written.
    ASSERT_EQ(eOk, db->readFile(OdString::fromUtf8(in)));
    ASSERT_EQ(eOk, db->writeFile(OdString::fromUtf8(out), OdDb::kDxf, OdDb::kDHL_CURRENT));
}

}  // namespace

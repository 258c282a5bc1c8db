/*
 * Saves small drawings with RunSaveJob into a temporary folder, then checks the result on disk. A
 * fixture test fills a TSaveJob with a database, a path and sometimes a version code, runs it, and
 * reads failed and failureText back from the same object. Success is proved by reloading the file
 * and counting its lines, failure by finding the former contents of the target unchanged. Where
 * the folder is listed too, a forgotten temporary or backup file fails the test. Two plain tests
 * before these cover the choice of format and the version codes without touching the disk.
 */
#include "output/CadSaveJob.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cwctype>
#include <filesystem>
#include <fstream>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbLine.h"
#include "kit/io/KitStartup.h"
#include "kit/runtime/OdError.h"

namespace {

namespace fs = std::filesystem;

// Gives each test its own folder under m_dir; targets go into its "out" subfolder, so that a
// listing of "out" shows nothing but what the save produced or the test put there.
class SaveJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        odKitInitialize();
        std::string pattern = (std::filesystem::temp_directory_path() / "np-savejob-XXXXXX").string();
        // mkdtemp overwrites the six X characters in the buffer it is given, so the pattern has to
        // be a writable string and the X characters have to stay at its end.
        m_dir = ::mkdtemp(pattern.data());
        ::setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_dir / "data").c_str(), 1);
        // Leftovers lists this folder with an iterator that throws when the folder is missing, so
        // it must exist before a test starts.
        fs::create_directories(m_dir / "out");
    }
    void TearDown() override {
        // Tests install lambdas that refer to their own local variables. The hook would outlive
        // those variables, so it is dropped here, which also happens when an ASSERT ends a test
        // early.
        SetSaveJobMoveFile(nullptr);
        std::error_code ec;
        // The overload with an error code does not throw for a file that cannot be removed, so
        // cleaning up does not turn a passed test into a failed one.
        fs::remove_all(m_dir, ec);
    }

    // The number of lines serves as the drawing's fingerprint: Drawing(3) holds lines at y = 0, 1
    // and 2, and a reloaded count of 3 tells that this drawing was written and not an earlier one.
    static OdDbDatabasePtr Drawing(int lines) {
        OdDbDatabasePtr db = odDbCreateDatabase(true, OdDb::kMetric);
        OdDbBlockTableRecordPtr model =
            OdDbBlockTableRecord::cast(db->getModelSpaceId().safeOpenObject(OdDb::kForWrite).get());
        for (int i = 0; i < lines; ++i) {
            OdSmartPtr<OdDbLine> line = OdDbLine::createObject();
            line->setStartPoint(OdGePoint3d(0, i, 0));
            line->setEndPoint(OdGePoint3d(100, i, 0));
            line->setDatabaseDefaults(db.get());
            model->appendOdDbEntity(line.get());
        }
        return db;
    }

    // Returns -1 for a file that cannot be read or has no model space, which keeps a broken file
    // apart from a readable drawing with 0 entities.
    static int CountModelEntities(const fs::path& file) {
        OdDbDatabasePtr db = odDbCreateDatabase(false);
        if (db->readFile(OdString::fromUtf8(file.string())) != eOk) {
            return -1;
        }
        OdDbBlockTableRecordPtr model = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject().get());
        return model ? static_cast<int>(model->entityIds().size()) : -1;
    }

    // Everything in the output folder except the named files.
    std::vector<std::string> Leftovers(std::initializer_list<std::string> keep) const {
        std::vector<std::string> found;
        // Subfolders count as entries too, but their contents are not visited. Names are compared
        // with their exact letter case, so OWN.DWG next to a kept Own.dwg is reported.
        for (const auto& entry : fs::directory_iterator(m_dir / "out")) {
            const std::string name = entry.path().filename().string();
            if (std::find(keep.begin(), keep.end(), name) == keep.end()) {
                found.push_back(name);
            }
        }
        return found;
    }

    fs::path m_dir;
};

// Type -1 leaves the choice to the name, and only then does the source type matter: a.dxf with
// source 2 gives 2, while a requested 1 with source 2 stays 1. Only the last extension of the file
// name counts, so a.dxf.bak and a folder called d.dxf both give 0.
TEST(SaveJobChoices, FormatByRequestOrExtension) {
    const struct {
        int saveType;
        const wchar_t* path;
        int sourceType;
        int expected;
    } cases[] = {
        {-1, L"/d/a.dwg", 0, 0},     {-1, L"/d/a.DXF", 0, 1}, {-1, L"/d/a.dxf", 2, 2},
        {-1, L"/d/a.dxf.bak", 1, 0}, {-1, L"/d.dxf/a", 0, 0},
        // A name typed with the other extension than the type chosen: the file holds what its name says.
        {0, L"/d/a.dxf", 0, 1},      {0, L"/d/a.DXF", 2, 1},  {1, L"/d/a.dwg", 0, 0}, {2, L"/d/a.DWG", 0, 0},
        {2, L"/d/a.dxf", 0, 2},      {1, L"/d/a.dxf", 2, 1},
        // Other names keep the chosen type.
        {0, L"/d/a.bak", 0, 0},      {1, L"/d/a.bak", 0, 1},  {2, L"/d/a", 0, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ResolveSaveType(c.saveType, c.path, c.sourceType), c.expected)
            << c.saveType << " " << std::string(c.path, c.path + wcslen(c.path));
    }
}

// Known codes must survive the way there and back, for example 31 to vAC27 and back to 31. For 0
// and 16 only the refusal is checked, and the version column of those rows is not compared.
TEST(SaveJobChoices, VersionCodesOfTheDialogs) {
    const struct {
        int code;
        bool known;
        OdDb::DwgVersion version;
    } cases[] = {{33, true, OdDb::vAC32},         {31, true, OdDb::vAC27},       {29, true, OdDb::vAC24},
                 {27, true, OdDb::vAC21},         {25, true, OdDb::vAC18},       {23, true, OdDb::vAC15},
                 {21, true, OdDb::vAC14},          {19, true, OdDb::vAC12},       {0, false, OdDb::kDHL_Unknown},
                 {16, false, OdDb::kDHL_Unknown}};
    for (const auto& c : cases) {
        // Set afresh for each row, so that a version left over from the row before cannot pass as
        // the answer.
        OdDb::DwgVersion version = OdDb::kDHL_Unknown;
        EXPECT_EQ(KitVersionOfCode(c.code, version), c.known) << c.code;
        if (c.known) {
            EXPECT_EQ(version, c.version) << c.code;
            EXPECT_EQ(CodeOfKitVersion(version), c.code);
        }
    }
    // A drawing of no known version keeps the newest format.
    EXPECT_EQ(CodeOfKitVersion(OdDb::kDHL_Unknown), 33);
}

// A DWG saved over its own file in its own release asks the kit to save the changes alone; the kit
// refuses (it writes whole files only) and the job writes the whole drawing, without a failure.
TEST_F(SaveJobTest, ADwgOverItsOwnFileInItsOwnReleaseFallsBackToAWholeWriteSilently) {
    const fs::path own = m_dir / "out" / "Own.dwg";
    {
        // The first save creates the file in vAC27, which becomes the original version of each
        // drawing read from it below.
        TSaveJob first;
        first.database = Drawing(2);
        first.path = own.wstring();
        first.version = CodeOfKitVersion(OdDb::vAC27);
        RunSaveJob(first);
        ASSERT_EQ(first.failed, 0);
    }
    // The last row must land on the existing Own.dwg: the count is taken from that name, and a
    // second file OWN.DWG would show up among the leftovers.
    const struct {
        const char* name;
        int version;
        std::wstring path;
    } cases[] = {
        {"as the file was", kKeepSourceVersion, own.wstring()},
        {"its own release's code", CodeOfKitVersion(OdDb::vAC27), own.wstring()},
        {"the name in other letters", kKeepSourceVersion, (m_dir / "out" / "OWN.DWG").wstring()},
    };
    // Each pass reads what the previous one saved and adds one line, so the expected count runs 3,
    // 4, 5. A pass that failed to write would leave the count one short.
    int lines = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OdDbDatabasePtr db = odDbCreateDatabase(false);
        ASSERT_EQ(db->readFile(OdString::fromUtf8(own.string())), eOk);
        try {
            // Asking the kit directly pins down the refusal that the job has to cope with. The
            // same database is then given to the job, so it must remain usable after the
            // exception.
            db->saveIncremental(OdString::fromUtf8(own.string()));
            ADD_FAILURE() << "the kit saved changes alone";
        } catch (const OdError& refusal) {
            EXPECT_EQ(refusal.code(), eCantSaveIncrementally);
            std::wstring upper = refusal.description().c_str();
            // Both sides are compared in capitals, so the letter case of the kit's message does
            // not matter.
            for (wchar_t& ch : upper) {
                ch = wchar_t(std::towupper(ch));
            }
            EXPECT_NE(upper.find(L"CAN'T SAVE INCREMENTALLY USING THE SPECIFIED PATH"), std::wstring::npos);
        }
        OdSmartPtr<OdDbLine> line = OdDbLine::createObject();
        line->setDatabaseDefaults(db.get());
        // The pointer to the model space is a temporary that is released at the end of this
        // statement, before the job gets the database.
        OdDbBlockTableRecord::cast(db->getModelSpaceId().safeOpenObject(OdDb::kForWrite).get())
            ->appendOdDbEntity(line.get());
        TSaveJob job;
        job.database = db;
        job.path = c.path;
        job.version = c.version;
        RunSaveJob(job);
        EXPECT_EQ(job.failed, 0);
        EXPECT_TRUE(job.failureText.empty());
        EXPECT_EQ(CountModelEntities(own), ++lines);
        OdDbDatabasePtr back = odDbCreateDatabase(false);
        ASSERT_EQ(back->readFile(OdString::fromUtf8(own.string())), eOk);
        EXPECT_EQ(back->originalFileVersion(), OdDb::vAC27);
        EXPECT_TRUE(Leftovers({"Own.dwg"}).empty());
    }
}

TEST_F(SaveJobTest, NewTargetAndOverwriteReloadEqualWithoutTemporaryFiles) {
    const fs::path target = m_dir / "out" / "plan.dwg";
    TSaveJob job;
    job.database = Drawing(3);
    job.path = target.wstring();
    job.version = 33;
    RunSaveJob(job);
    ASSERT_EQ(job.failed, 0) << std::string(job.failureText.begin(), job.failureText.end());
    EXPECT_EQ(CountModelEntities(target), 3);

    // The job is used again with only its database exchanged; path and version stay. A count of 5
    // afterwards shows that the first file was replaced as a whole.
    job.database = Drawing(5);
    RunSaveJob(job);
    ASSERT_EQ(job.failed, 0);
    EXPECT_EQ(CountModelEntities(target), 5);
    EXPECT_TRUE(Leftovers({"plan.dwg"}).empty());
}

// "As the file was" writes the release the drawing was read in; drawings of R13 (written only when the
// version converter asks for it) and new ones are written in the newest.
TEST_F(SaveJobTest, KeepingTheSourceVersionWritesTheReleaseTheDrawingCameIn) {
    const struct {
        OdDb::DwgVersion source, written;
    } cases[] = {{OdDb::vAC18, OdDb::vAC18}, {OdDb::vAC14, OdDb::vAC14}, {OdDb::vAC27, OdDb::vAC27},
                 {OdDb::vAC12, OdDb::vAC32}, {OdDb::kDHL_Unknown, OdDb::vAC32}};
    const fs::path target = m_dir / "out" / "kept.dwg";
    for (const auto& c : cases) {
        TSaveJob job;
        job.database = Drawing(2);
        // Stands for having read the drawing from a file of that release, without needing a sample
        // file for each.
        job.database->setOriginalFileVersion(c.source);
        job.path = target.wstring();
        // The version is left untouched on purpose: the test depends on keeping the source version
        // being the default of a new job.
        ASSERT_EQ(job.version, kKeepSourceVersion);
        RunSaveJob(job);
        ASSERT_EQ(job.failed, 0) << c.source;
        OdDbDatabasePtr back = odDbCreateDatabase(false);
        ASSERT_EQ(back->readFile(OdString::fromUtf8(target.string())), eOk) << c.source;
        EXPECT_EQ(back->originalFileVersion(), c.written) << c.source;
    }
}

TEST_F(SaveJobTest, AReadOnlyTargetIsReplacedWithoutLeavingItsOldCopyBehind) {
    const fs::path target = m_dir / "out" / "plan.dwg";
    TSaveJob job;
    job.database = Drawing(2);
    job.path = target.wstring();
    job.version = 33;
    RunSaveJob(job);
    ASSERT_EQ(job.failed, 0);
    // This replaces all permission bits and leaves the file without write permission. On POSIX
    // systems renaming or removing a file needs write permission on its folder, not on the file,
    // so the save can still succeed.
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    job.database = Drawing(4);
    RunSaveJob(job);
    ASSERT_EQ(job.failed, 0);
    EXPECT_EQ(CountModelEntities(target), 4);
    EXPECT_TRUE(Leftovers({"plan.dwg"}).empty());
}

TEST_F(SaveJobTest, UpperCaseDxfExtensionWritesDxf) {
    const fs::path target = m_dir / "out" / "plan.DXF";
    TSaveJob job;
    job.database = Drawing(2);
    job.path = target.wstring();
    RunSaveJob(job);
    ASSERT_EQ(job.failed, 0);
    std::ifstream in(target);
    // Text DXF alternates lines of group code and value, so the word SECTION stands on the second
    // line. Comparing seven characters ignores a carriage return that getline would leave at the
    // end.
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_EQ(second.substr(0, 7), "SECTION");
    EXPECT_EQ(CountModelEntities(target), 2);
}

TEST_F(SaveJobTest, TargetThatCannotBeMovedAsideStaysUnchanged) {
    const fs::path target = m_dir / "out" / "plan.dwg";
    { std::ofstream(target) << "the user's file"; }
    // Refuses to move the target away and reports success for other moves without carrying them
    // out. As the hook itself changes nothing on disk, the text below survives only if the job
    // does not write into the target directly.
    SetSaveJobMoveFile(
        [&](const std::wstring& from, const std::wstring&) { return from != target.wstring(); });
    TSaveJob job;
    job.database = Drawing(1);
    job.path = target.wstring();
    RunSaveJob(job);
    EXPECT_EQ(job.failed, 1);
    EXPECT_EQ(job.failureText, kSaveFailedText);
    std::ifstream in(target);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "the user's file");
    EXPECT_TRUE(Leftovers({"plan.dwg"}).empty());
}

TEST_F(SaveJobTest, FailedSwapPutsTheTargetBack) {
    const fs::path target = m_dir / "out" / "plan.dwg";
    { std::ofstream(target) << "the user's file"; }
    // Moving the target aside works, moving the new file in does not.
    SetSaveJobMoveFile([&](const std::wstring& from, const std::wstring& to) {
        // Picks out the move of the new file onto the target by its source path, which must not
        // contain "plan".
        if (to == target.wstring() && from.find(L"plan") == std::wstring::npos) {
            // Only the first such move is refused. The later one that puts the old file back must
            // get through to the real rename, or the target would stay missing.
            static int calls = 0;
            if (calls++ == 0) {
                return false;
            }
        }
        return ::rename(fs::path(from).c_str(), fs::path(to).c_str()) == 0;
    });
    TSaveJob job;
    job.database = Drawing(1);
    job.path = target.wstring();
    RunSaveJob(job);
    EXPECT_EQ(job.failed, 1);
    std::ifstream in(target);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "the user's file");
    EXPECT_TRUE(Leftovers({"plan.dwg"}).empty());
}

// Code 16 is one that KitVersionOfCode rejects, so the job must report failure and leave the
// existing file as it was.
TEST_F(SaveJobTest, VersionTheKitCannotWriteLeavesTargetAndNoTemporaryFile) {
    const fs::path target = m_dir / "out" / "plan.dwg";
    { std::ofstream(target) << "the user's file"; }
    TSaveJob job;
    job.database = Drawing(1);
    job.path = target.wstring();
    job.version = 16;  // a release the kit does not write (R12)
    RunSaveJob(job);
    EXPECT_EQ(job.failed, 1);
    EXPECT_EQ(job.failureText, kSaveFailedText);
    std::ifstream in(target);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "the user's file");
    EXPECT_TRUE(Leftovers({"plan.dwg"}).empty());
}

TEST_F(SaveJobTest, ReleaseFourteenIsWrittenAndReloads) {
    const fs::path target = m_dir / "out" / "plan.dwg";
    TSaveJob job;
    job.database = Drawing(4);
    job.path = target.wstring();
    job.version = 21;
    RunSaveJob(job);
    ASSERT_EQ(job.failed, 0) << std::string(job.failureText.begin(), job.failureText.end());
    EXPECT_EQ(CountModelEntities(target), 4);
    // The first six bytes of a DWG name its release. Reading them raw checks that code 21 gave
    // AC1014 without relying on the kit's own reader.
    std::ifstream in(target, std::ios::binary);
    std::string magic(6, '\0');
    in.read(magic.data(), 6);
    EXPECT_EQ(magic, "AC1014");
}

TEST_F(SaveJobTest, WriteIntoAMissingFolderFailsWithoutAFile) {
    const fs::path target = m_dir / "out" / "gone" / "plan.dwg";
    TSaveJob job;
    job.database = Drawing(1);
    job.path = target.wstring();
    RunSaveJob(job);
    EXPECT_EQ(job.failed, 1);
    EXPECT_FALSE(job.failureText.empty());
    EXPECT_FALSE(fs::exists(target));
    // A folder counts as a leftover too, so this also shows that the job did not create "gone" on
    // its own.
    EXPECT_TRUE(Leftovers({}).empty());
}

}  // namespace

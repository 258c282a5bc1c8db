/*
 * Tests commands that run without the main window: choosing the work mode, clearing the data
 * folder, finding program files, counting processes and handing on crash dumps. The folder tests
 * build a small tree, run one command on it and compare what is left. The process test starts a
 * real child, and the dump tests install a handler that records paths in place of an upload.
 */
#include "app/ServiceCommands.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/PathHelpers.h"
#include "app/StringHelpers.h"
#include "app/tests/TempFolder.h"
#include "platform/core/ChildProcess.h"

namespace {

namespace fs = std::filesystem;

TEST(WorkModeCommand, ExitCodesOfEachMode) {
    // A line that ends the start with -1 says why on standard error (a user started it from a shell).
    const struct {
        const wchar_t* cmdLine;
        bool goesOn;
        int exitCode;
        const char* said;
    } cases[] = {
        {L"", false, -1, "No work mode on the command line"},
        {L"\"C:\\drawings\\a b.dwg\"", true, 0, ""},  // a quoted path alone starts the viewer
        {L"--WorkMode=inst", false, 0, ""},
        {L"--WORKMODE=START --Project=View", true, 0, ""},
        {L"--WorkMode=start", true, 0, ""},
        {L"--WorkMode=bogus", false, -1, "Work mode [bogus] is not a work mode"},
    };
    for (const auto& c : cases) {
        // No case expects 12345, so a match proves that the function sets the exit code on every
        // path, also when the start goes on.
        int exitCode = 12345;
        // Capturing starts anew for each case, so a message from one line cannot be taken for that
        // of the next.
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunWorkModeCommand(c.cmdLine, exitCode), c.goesOn) << WideToUtf8(c.cmdLine);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(exitCode, c.exitCode) << WideToUtf8(c.cmdLine);
        if (*c.said) {
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
        } else {
            // Modes that end normally or go on must print nothing at all, not merely lack an error
            // message.
            EXPECT_EQ(said, "") << WideToUtf8(c.cmdLine);
        }
    }
}

using ServiceFolders = TempFolderTest;

// The cache folder is recognised at any depth and in any case, here DocCache at the top and
// doccache two folders down. Deep and er stay only because they lead to a kept folder, while
// siblings without a cache are removed whole.
TEST_F(ServiceFolders, UninstallKeepsEveryDocCacheAndTheFoldersAboveIt) {
    Touch(m_dir / "data" / "UserData" / "qjConfig.ini");
    Touch(m_dir / "data" / "Temp" / "x" / "y.tmp");
    Touch(m_dir / "data" / "DocCache" / "kept1.bin");
    Touch(m_dir / "data" / "Deep" / "er" / "doccache" / "kept2.bin");
    Touch(m_dir / "data" / "top.log");
    DeleteFolderKeepDocCache(m_folder + L"data");
    EXPECT_TRUE(fs::exists(m_dir / "data" / "DocCache" / "kept1.bin"));
    EXPECT_TRUE(fs::exists(m_dir / "data" / "Deep" / "er" / "doccache" / "kept2.bin"));
    EXPECT_FALSE(fs::exists(m_dir / "data" / "UserData"));
    EXPECT_FALSE(fs::exists(m_dir / "data" / "Temp"));
    EXPECT_FALSE(fs::exists(m_dir / "data" / "top.log"));
}

// Links inside the data folder are removed as links: what they point at (another folder of the user,
// a file elsewhere, a kept cache) stays untouched, and a link named like the cache is no cache.
TEST_F(ServiceFolders, UninstallRemovesLinksButNeverWhatTheyPointAt) {
    Touch(m_dir / "elsewhere" / "thesis.docx", "precious");
    Touch(m_dir / "elsewhere" / "sub" / "photo.jpg", "precious");
    Touch(m_dir / "single.txt", "precious");
    Touch(m_dir / "data" / "top.log");
    fs::create_directories(m_dir / "data" / "Deep");
    fs::create_directory_symlink(m_dir / "elsewhere", m_dir / "data" / "ToFolder");
    // A link with the cache's name: if it counted as a cache, Deep and data would be kept and the
    // last check would fail.
    fs::create_directory_symlink(m_dir / "elsewhere", m_dir / "data" / "Deep" / "DocCache");
    fs::create_symlink(m_dir / "single.txt", m_dir / "data" / "ToFile.txt");
    fs::create_symlink(m_dir / "nowhere", m_dir / "data" / "Dangling");
    DeleteFolderKeepDocCache(m_folder + L"data");
    EXPECT_EQ(ReadText(m_dir / "elsewhere" / "thesis.docx"), "precious");
    EXPECT_EQ(ReadText(m_dir / "elsewhere" / "sub" / "photo.jpg"), "precious");
    EXPECT_EQ(ReadText(m_dir / "single.txt"), "precious");
    for (const char* link : {"ToFolder", "ToFile.txt", "Dangling"}) {
        // symlink_status looks at the link itself. A plain exists would follow it and report the
        // dangling link as gone even if it were still there.
        EXPECT_FALSE(fs::exists(fs::symlink_status(m_dir / "data" / link))) << link;
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_dir / "data"))) << "nothing kept, so the folder goes too";
}

// A data folder that is itself a link loses only the link.
TEST_F(ServiceFolders, UninstallOfALinkedDataFolderRemovesOnlyTheLink) {
    Touch(m_dir / "real" / "qjConfig.ini", "kept");
    // Here the link is the very path handed to the function, so it has to be tested for being a
    // link before its contents are listed.
    fs::create_directory_symlink(m_dir / "real", m_dir / "data");
    DeleteFolderKeepDocCache(m_folder + L"data");
    EXPECT_EQ(ReadText(m_dir / "real" / "qjConfig.ini"), "kept");
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_dir / "data")));
}

TEST_F(ServiceFolders, ProgramFilesAreFoundBreadthFirst) {
    Touch(m_dir / "a.exe");
    Touch(m_dir / "sub" / "B.EXE");
    Touch(m_dir / "sub" / "readme.txt");
    Touch(m_dir / "tool");
    // Without an extension, the execute bit is what makes this file count as a program.
    fs::permissions(m_dir / "tool", fs::perms::owner_exec, fs::perm_options::add);
    // Lies in a folder whose name starts with a dot, which the search does not enter, so c.exe is
    // absent from the expected names.
    Touch(m_dir / ".hidden" / "c.exe");
    auto files = ListProgramExeFiles(m_dir.wstring());
    std::vector<std::wstring> names;
    for (const auto& f : files)
        names.push_back(GetFileNameFromPath(f, true));
    // Sorting puts capital B before small a. The comparison is therefore about which files are
    // found, not about the order in which they come.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"B.EXE", L"a.exe", L"tool"}));
}

TEST_F(ServiceFolders, CountsOnlyProcessesOfThatVeryFile) {
    // A private copy of a harmless program, so nothing else on the machine can match it.
    const fs::path sleeper = m_dir / "np_sleeper";
    fs::copy_file("/bin/sleep", sleeper);
    // The same file name and content in another folder: its count has to be 0 while the first copy
    // runs, so matching by name would not do.
    const fs::path other = m_dir / "other" / "np_sleeper";
    fs::create_directories(other.parent_path());
    fs::copy_file("/bin/sleep", other);
    np::CChildProcess child;
    np::TChildOptions options;
    options.program = sleeper.string();
    // The child sleeps for 30 seconds, long enough to be still running during the checks below.
    ASSERT_TRUE(child.Start({"np_sleeper", "30"}, options));
    const int pid = child.Id();
    EXPECT_EQ(CountProcessesOfImage(sleeper.wstring(), 0), 1);
    // The second argument leaves one process out of the count, as a program needs when it looks
    // for other instances of itself; 0 leaves none out.
    EXPECT_EQ(CountProcessesOfImage(sleeper.wstring(), static_cast<DWORD>(pid)), 0);
    EXPECT_EQ(CountProcessesOfImage(other.wstring(), 0), 0);  // same name, another file
    std::wstring image;
    ASSERT_TRUE(GetProcessImagePath(static_cast<DWORD>(pid), image));
    EXPECT_EQ(fs::path(ToNativePath(image)), sleeper);
}

class DumpSwitch : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        UseTempHome();
        SetDumpUploadHandler([this](const std::wstring& path) { m_uploaded.push_back(path); });
    }
    void TearDown() override {
        // The handler holds a pointer to this fixture, so it is taken out before the fixture is
        // destroyed; a later call would otherwise write into a dead object.
        SetDumpUploadHandler(nullptr);
        TempFolderTest::TearDown();
    }
    std::vector<std::wstring> m_uploaded;
};

// The return value tells whether the switch was on the command line, not whether the file was
// accepted. All three /ud lines answer true, in either case of the letters, but only one path
// reaches the handler.
TEST_F(DumpSwitch, OnlyDumpsOfOurOwnFolderAreHandedOn) {
    EXPECT_FALSE(HandleDumpUploadSwitch(L"--WorkMode=start"));
    const std::wstring own = CombinePath(GetDumpFolder(), L"crash_onexit.dmp");
    EXPECT_TRUE(HandleDumpUploadSwitch(L"/ud=\"" + own + L"\""));
    EXPECT_TRUE(HandleDumpUploadSwitch(L"/UD=\"" + m_folder + L"secret.txt\""));
    // This path begins with the dump folder but climbs out of it through "..", so comparing the
    // beginning of the text is not enough; the path has to be resolved first.
    EXPECT_TRUE(HandleDumpUploadSwitch(L"/ud=\"" + GetDumpFolder() + L"/../UserData/qjConfig.ini\""));
    ASSERT_EQ(m_uploaded.size(), 1u);
    EXPECT_EQ(m_uploaded[0], own);
}

}  // namespace

/*
 * Checks how known malware files are found and removed on a temporary system root. One test
 * inspects the runtime folder in different states, one removes a planted set of files next to
 * harmless neighbours, and one makes sure a valid path guard survives the same removal. The
 * removal tests scan again afterwards and expect no labels, so detection and removal have to agree
 * on what counts as a threat.
 */
#include <gtest/gtest.h>

#include "broker/tests/TestSupport.h"
#include "broker/worker/FileArtifacts.h"
#include "broker/worker/PathGuard.h"
#include "platform/system/Entries.h"

namespace np::broker::worker {
namespace {

using test::CTempRoot;
using test::ReadFile;
using test::WriteFile;
namespace fs = std::filesystem;

class FileArtifacts : public ::testing::Test {
protected:
    FileArtifacts() : m_files(m_root.Root().string()) {}
    // Takes a path relative to drive C and gives its place under the temporary root, so Users/ann
    // here is C:\Users\ann to the code under test.
    fs::path Host(const std::string& rel) const { return m_root.Root() / "C" / rel; }
    fs::path Runtime() const { return Host("Users/ann/AppData/Local/Common/python"); }

    CTempRoot m_root;
    sys::CSafeFiles m_files;
    std::vector<std::string> m_lines;
    // Declared after m_lines, which the callback writes to, so the events object is destroyed
    // first.
    CCleanupEvents m_events{[this](const std::string& l) { m_lines.push_back(l); }};
};

TEST_F(FileArtifacts, RuntimeFolderInspectionTable) {
    struct TCase {
        const char* name;
        std::function<void()> prepare;
        // Strong without confirmed is the outcome when the inspection had to stop early: the
        // folder counts as suspicious, but no indicator was found.
        bool strong, confirmed;
        std::string indicatorOrError;
    };
    const std::vector<TCase> cases = {
        {"absent", [] {}, false, false, ""},
        {"clean", [&] { WriteFile(Runtime() / "Lib" / "os.py", "x"); }, false, false, ""},
        {"python.exe", [&] { WriteFile(Runtime() / "python.exe", "x"); }, true, true,
         "C:\\Users\\ann\\AppData\\Local\\Common\\python\\python.exe"},
        {"deep indicator", [&] { WriteFile(Runtime() / "a" / "b" / "python-nb2.1" / "x", "x"); }, true, true,
         "C:\\Users\\ann\\AppData\\Local\\Common\\python\\a\\b\\python-nb2.1"},
        {"link inside",
         [&] {
             fs::create_directories(Runtime());
             fs::create_directory_symlink("/tmp", Runtime() / "tmp");
         },
         true, false,
         "reparse point encountered during inspection: C:\\Users\\ann\\AppData\\Local\\Common\\python\\tmp"},
        {"too many entries",
         [&] {
             fs::create_directories(Runtime());
             // Runs to 10000 inclusive and so makes 10001 files, one more than the limit allows.
             for (int i = 0; i <= 10000; ++i) {
                 WriteFile(Runtime() / ("f" + std::to_string(i)), "");
             }
         },
         true, false, "inspection limit exceeded (10000 entries)"},
    };
    for (const auto& c : cases) {
        // Clears what the previous case planted; a leftover python.exe would otherwise confirm the
        // cases after it. The link is removed without touching its target.
        fs::remove_all(Host("Users/ann/AppData/Local/Common"));
        c.prepare();
        TRuntimeInspection r = InspectRuntimeFolder(m_files, "C:\\Users\\ann");
        EXPECT_EQ(r.strong, c.strong) << c.name;
        EXPECT_EQ(r.confirmed, c.confirmed) << c.name;
        // The expected text is the indicator's path for confirmed cases and the error for the
        // others; it is empty where neither is set.
        EXPECT_EQ(c.confirmed ? r.indicatorPath : r.error, c.indicatorOrError) << c.name;
    }
}

TEST_F(FileArtifacts, RemovesTheMalwaresFilesAndLeavesTheRest) {
    WriteFile(Runtime() / "Lib" / "zippal" / "core.pyc", "x");
    WriteFile(Host("Users/ann/AppData/Local/translate-services/service.exe"), "MZ fake service");
    WriteFile(Host("Users/ann/AppData/Local/pip/cache/Typora.exe"), "x");
    WriteFile(Host("Users/ann/AppData/Local/pip/cache/wheel.whl"), "keep");
    WriteFile(Host("Users/ann/AppData/Local/LogiOptionsPlus/features_cache.json"), "{}");
    WriteFile(Host("Users/ann/AppData/Local/LogiOptionsPlus/settings.json"), "keep");
    WriteFile(Host("ProgramData/USOShared/UnityPlayer.dll"), "x");
    WriteFile(Host("ProgramData/USOShared/Logs/update.log"), "keep");
    const std::vector<std::string> profiles = {"C:\\Users\\ann"};
    // Five of the eight planted files are threats, each in a place of its own; the three that
    // contain "keep" must add no label.
    EXPECT_EQ(FileThreatLabels(m_files, profiles).size(), 5u);

    RemoveFileArtifacts(m_files, nullptr, m_events, profiles);
    EXPECT_FALSE(fs::exists(Runtime()));
    // Here the whole folder goes, while in the pip, LogiOptionsPlus and USOShared folders just the
    // one file does.
    EXPECT_FALSE(fs::exists(Host("Users/ann/AppData/Local/translate-services")));
    EXPECT_FALSE(fs::exists(Host("Users/ann/AppData/Local/pip/cache/Typora.exe")));
    EXPECT_EQ(ReadFile(Host("Users/ann/AppData/Local/pip/cache/wheel.whl")), "keep");
    EXPECT_FALSE(fs::exists(Host("Users/ann/AppData/Local/LogiOptionsPlus/features_cache.json")));
    EXPECT_EQ(ReadFile(Host("Users/ann/AppData/Local/LogiOptionsPlus/settings.json")), "keep");
    EXPECT_FALSE(fs::exists(Host("ProgramData/USOShared/UnityPlayer.dll")));
    EXPECT_EQ(ReadFile(Host("ProgramData/USOShared/Logs/update.log")), "keep");
    // One change for each threat: the runtime folder counts once, however many files and folders
    // it held.
    EXPECT_EQ(m_events.changed, 5);
    EXPECT_EQ(m_events.failures, 0);
    EXPECT_TRUE(FileThreatLabels(m_files, profiles).empty());
}

TEST_F(FileArtifacts, ValidPathGuardIsKeptAndOnlyStrangersBesideItGo) {
    // The guard is set up for the effective user, so the profile has to carry that user's name
    // rather than ann.
    const std::string profile = "C:\\Users\\" + sys::UserName(sys::EffectiveUser());
    CCleanupEvents quiet(nullptr);
    ASSERT_EQ(RunPathGuard(m_root.Root().string(), sys::EffectiveUser(), quiet, false), 0);
    const TGuardPaths guard = GuardPathsOf(m_files.HostPath(profile).value);
    // Opens the folder just long enough to plant a file, then closes it to 0555 again, so the
    // stranger is the only thing wrong when the removal starts.
    fs::permissions(guard.folder, fs::perms::owner_all);
    WriteFile(fs::path(guard.folder) / "index.js", "evil");
    fs::permissions(guard.folder, fs::perms(0555));

    RemoveFileArtifacts(m_files, nullptr, m_events, {profile});
    EXPECT_TRUE(fs::exists(guard.serviceFile));
    EXPECT_FALSE(fs::exists(fs::path(guard.folder) / "index.js"));
    // Valid alone would not show that the stranger is gone, and onlyExpected alone would not show
    // that the removal left the guard in working order.
    TGuardInspection after = InspectGuard(guard, sys::EffectiveUser());
    EXPECT_TRUE(after.Valid() && after.onlyExpected) << after.Detail();
    EXPECT_TRUE(FileThreatLabels(m_files, {profile}).empty());
}

}  // namespace
}  // namespace np::broker::worker

#include <gtest/gtest.h>

#include <thread>

#include "broker/tests/TestSupport.h"
#include "broker/worker/MachineInspection.h"
#include "broker/worker/PathGuard.h"
#include "platform/core/ChildProcess.h"
#include "platform/system/Entries.h"

namespace np::broker::worker {
namespace {

using test::CTempRoot;
using test::ReadFile;
using test::RunProgram;
using test::TRunResult;
using test::WriteFile;
namespace fs = std::filesystem;

class PathGuard : public ::testing::Test {
protected:
    PathGuard() : m_paths(GuardPathsOf((m_root.Root() / "C" / ("Users/" + Name())).string())) {}
    static std::string Name() { return sys::UserName(sys::EffectiveUser()); }
    void TearDown() override {
        m_guard.Signal(SIGTERM);
        m_guard.Wait();
    }
    std::vector<std::string> Env() const { return {"BRIGHTWING_SYSTEM_ROOT=" + m_root.Root().string()}; }
    // Starts "--guard" and waits for its hold event; returns the event line.
    std::string StartGuard() {
        np::TChildOptions options;
        options.environment = Env();
        options.replaceEnvironment = true;
        options.captureOutput = true;
        EXPECT_TRUE(m_guard.Start({BRIGHTWING_WORKER_EXE, "--guard"}, options));
        std::string seen;
        while (seen.find("\"action\":\"hold\"") == std::string::npos) {
            const std::string line = m_guard.ReadOutputLine();
            if (line.empty()) {
                break;  // the end of its output
            }
            seen += (seen.empty() ? "" : "\n") + line;
        }
        return seen;
    }
    std::vector<std::string> Lines() const { return m_lines; }

    CTempRoot m_root;
    TGuardPaths m_paths;
    np::CChildProcess m_guard;
    std::vector<std::string> m_lines;
    CCleanupEvents m_events{[this](const std::string& l) { m_lines.push_back(l); }};
};

TEST_F(PathGuard, HeldGuardVerifiesAndASecondGuardFindsItActive) {
    const std::string hold = StartGuard();
    EXPECT_NE(hold.find("\"status\":\"active\""), std::string::npos) << hold;
    EXPECT_EQ(ReadFile(m_paths.serviceFile).rfind("BRIGHTWING_TRANSLATE_SERVICES_GUARD_V1\nNONCE=", 0), 0u);
    EXPECT_EQ(fs::status(m_paths.serviceFile).permissions() & fs::perms::all, fs::perms(0444));

    TRunResult verify = RunProgram(BRIGHTWING_WORKER_EXE, {"--verify-guard"}, Env());
    EXPECT_EQ(verify.code, 0u) << verify.out;
    EXPECT_NE(verify.out.find("verified marker, ACL, container, and live lock"), std::string::npos);
    TRunResult second = RunProgram(BRIGHTWING_WORKER_EXE, {"--guard"}, Env());
    EXPECT_EQ(second.code, 0u);
    EXPECT_NE(second.out.find("\"status\":\"already-active\""), std::string::npos) << second.out;

    m_guard.Signal(SIGTERM);
    m_guard.Wait();
    TRunResult dead = RunProgram(BRIGHTWING_WORKER_EXE, {"--verify-guard"}, Env());
    EXPECT_EQ(dead.code, 2u);
    EXPECT_NE(dead.out.find("\"status\":\"compromised\",\"detail\":\"liveLockWin32Error=0\""),
              std::string::npos)
        << dead.out;
}

TEST_F(PathGuard, RunningProgramAtTheGuardedPathIsEndedAndReplaced) {
    fs::create_directories(fs::path(m_paths.serviceFile).parent_path());
    fs::copy_file("/bin/sleep", m_paths.serviceFile);
    np::CChildProcess squatter;
    np::TChildOptions options;
    options.program = m_paths.serviceFile;
    ASSERT_TRUE(squatter.Start({"service.exe", "600"}, options));
    // Wait until the program really runs from the guarded path.
    const fs::path exe = "/proc/" + std::to_string(squatter.Id()) + "/exe";
    for (int i = 0; i < 100000; ++i) {
        std::error_code ec;
        if (fs::read_symlink(exe, ec) == fs::path(m_paths.serviceFile)) {
            break;
        }
        std::this_thread::yield();
    }
    EXPECT_EQ(RunPathGuard(m_root.Root().string(), sys::EffectiveUser(), m_events, false), 0);
    const np::TChildExit end = squatter.Wait();
    EXPECT_TRUE(!end.exited && end.signal == SIGKILL);
    EXPECT_EQ(ReadFile(m_paths.serviceFile).rfind("BRIGHTWING_TRANSLATE_SERVICES_GUARD_V1", 0), 0u);
}

TEST_F(PathGuard, InvalidGuardIsRecreatedAndStrangersAreRemoved) {
    ASSERT_EQ(RunPathGuard(m_root.Root().string(), sys::EffectiveUser(), m_events, false), 0);
    const std::string firstNonce = ReadFile(m_paths.stateFile);
    // Mismatching nonce and an extra file in the guarded folder.
    fs::permissions(m_paths.stateFile, fs::perms::owner_write, fs::perm_options::add);
    WriteFile(m_paths.stateFile,
              "BRIGHTWING_TRANSLATE_SERVICES_GUARD_STATE_V1\nNONCE=" + std::string(64, 'A') + "\n");
    fs::permissions(m_paths.folder, fs::perms::owner_all);
    WriteFile(fs::path(m_paths.folder) / "index.js", "evil");
    fs::permissions(m_paths.folder, fs::perms(0555));

    TGuardInspection broken = InspectGuard(m_paths, sys::EffectiveUser());
    EXPECT_TRUE(broken.markerValid);
    EXPECT_FALSE(broken.nonceMatches);
    EXPECT_NE(broken.Detail().find("nonce=mismatch"), std::string::npos);
    EXPECT_NE(broken.Detail().find("serviceRoot=unexpected-entries"), std::string::npos);

    m_lines.clear();
    ASSERT_EQ(RunPathGuard(m_root.Root().string(), sys::EffectiveUser(), m_events, false), 0);
    ASSERT_FALSE(m_lines.empty());
    EXPECT_NE(m_lines[0].find("\"action\":\"create\""), std::string::npos) << m_lines[0];
    EXPECT_FALSE(fs::exists(fs::path(m_paths.folder) / "index.js"));
    EXPECT_NE(ReadFile(m_paths.stateFile), firstNonce);
    TGuardInspection fixed = InspectGuard(m_paths, sys::EffectiveUser());
    EXPECT_TRUE(fixed.Valid() && fixed.onlyExpected) << fixed.Detail();

    m_lines.clear();
    ASSERT_EQ(RunPathGuard(m_root.Root().string(), sys::EffectiveUser(), m_events, false), 0);
    EXPECT_NE(m_lines[0].find("\"action\":\"reuse\""), std::string::npos) << m_lines[0];
}

}  // namespace
}  // namespace np::broker::worker

#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>

#include <thread>

#include "broker/tests/TestSupport.h"
#include "broker/worker/MachineInspection.h"
#include "broker/worker/PathGuard.h"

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
    static std::string Name() { return ::getpwuid(::geteuid())->pw_name; }
    void TearDown() override {
        if (m_guard > 0) {
            ::kill(m_guard, SIGTERM);
            ::waitpid(m_guard, nullptr, 0);
        }
    }
    std::vector<std::string> Env() const { return {"BRIGHTWING_SYSTEM_ROOT=" + m_root.Root().string()}; }
    // Starts "--guard" and waits for its hold event; returns the event line.
    std::string StartGuard() {
        int out[2];
        EXPECT_EQ(::pipe(out), 0);
        const std::string rootVar = Env()[0];
        m_guard = ::fork();
        if (m_guard == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            char* argv[] = {const_cast<char*>(BRIGHTWING_WORKER_EXE), const_cast<char*>("--guard"), nullptr};
            char* envp[] = {const_cast<char*>(rootVar.c_str()), nullptr};
            ::execve(BRIGHTWING_WORKER_EXE, argv, envp);
            ::_exit(127);
        }
        ::close(out[1]);
        std::string seen;
        char c;
        while (seen.find("\"action\":\"hold\"") == std::string::npos && ::read(out[0], &c, 1) == 1) {
            seen.push_back(c);
        }
        while (::read(out[0], &c, 1) == 1 && c != '\n') {
            seen.push_back(c);
        }
        ::close(out[0]);
        return seen;
    }
    std::vector<std::string> Lines() const { return m_lines; }

    CTempRoot m_root;
    TGuardPaths m_paths;
    pid_t m_guard = -1;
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

    ::kill(m_guard, SIGTERM);
    ::waitpid(m_guard, nullptr, 0);
    m_guard = -1;
    TRunResult dead = RunProgram(BRIGHTWING_WORKER_EXE, {"--verify-guard"}, Env());
    EXPECT_EQ(dead.code, 2u);
    EXPECT_NE(dead.out.find("\"status\":\"compromised\",\"detail\":\"liveLockWin32Error=0\""),
              std::string::npos)
        << dead.out;
}

TEST_F(PathGuard, RunningProgramAtTheGuardedPathIsEndedAndReplaced) {
    fs::create_directories(fs::path(m_paths.serviceFile).parent_path());
    fs::copy_file("/bin/sleep", m_paths.serviceFile);
    pid_t squatter = ::fork();
    if (squatter == 0) {
        ::execl(m_paths.serviceFile.c_str(), "service.exe", "600", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Wait until the program really runs from the guarded path.
    const fs::path exe = "/proc/" + std::to_string(squatter) + "/exe";
    for (int i = 0; i < 100000; ++i) {
        std::error_code ec;
        if (fs::read_symlink(exe, ec) == fs::path(m_paths.serviceFile)) {
            break;
        }
        std::this_thread::yield();
    }
    EXPECT_EQ(RunPathGuard(m_root.Root().string(), ::geteuid(), m_events, false), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(squatter, &status, 0), squatter);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(ReadFile(m_paths.serviceFile).rfind("BRIGHTWING_TRANSLATE_SERVICES_GUARD_V1", 0), 0u);
}

TEST_F(PathGuard, InvalidGuardIsRecreatedAndStrangersAreRemoved) {
    ASSERT_EQ(RunPathGuard(m_root.Root().string(), ::geteuid(), m_events, false), 0);
    const std::string firstNonce = ReadFile(m_paths.stateFile);
    // Mismatching nonce and an extra file in the guarded folder.
    fs::permissions(m_paths.stateFile, fs::perms::owner_write, fs::perm_options::add);
    WriteFile(m_paths.stateFile,
              "BRIGHTWING_TRANSLATE_SERVICES_GUARD_STATE_V1\nNONCE=" + std::string(64, 'A') + "\n");
    fs::permissions(m_paths.folder, fs::perms::owner_all);
    WriteFile(fs::path(m_paths.folder) / "index.js", "evil");
    fs::permissions(m_paths.folder, fs::perms(0555));

    TGuardInspection broken = InspectGuard(m_paths, ::geteuid());
    EXPECT_TRUE(broken.markerValid);
    EXPECT_FALSE(broken.nonceMatches);
    EXPECT_NE(broken.Detail().find("nonce=mismatch"), std::string::npos);
    EXPECT_NE(broken.Detail().find("serviceRoot=unexpected-entries"), std::string::npos);

    m_lines.clear();
    ASSERT_EQ(RunPathGuard(m_root.Root().string(), ::geteuid(), m_events, false), 0);
    ASSERT_FALSE(m_lines.empty());
    EXPECT_NE(m_lines[0].find("\"action\":\"create\""), std::string::npos) << m_lines[0];
    EXPECT_FALSE(fs::exists(fs::path(m_paths.folder) / "index.js"));
    EXPECT_NE(ReadFile(m_paths.stateFile), firstNonce);
    TGuardInspection fixed = InspectGuard(m_paths, ::geteuid());
    EXPECT_TRUE(fixed.Valid() && fixed.onlyExpected) << fixed.Detail();

    m_lines.clear();
    ASSERT_EQ(RunPathGuard(m_root.Root().string(), ::geteuid(), m_events, false), 0);
    EXPECT_NE(m_lines[0].find("\"action\":\"reuse\""), std::string::npos) << m_lines[0];
}

}  // namespace
}  // namespace np::broker::worker

// The malware's processes and listeners among processes started by the test from the system root.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "broker/tests/TestSupport.h"
#include "broker/worker/ProcessCleanup.h"
#include "broker/worker/Worker.h"

namespace np::broker::worker {
namespace {

using test::CTempRoot;
namespace fs = std::filesystem;

class ProcessCleanup : public ::testing::Test {
protected:
    ProcessCleanup() : m_indicators(DecodeMalwareCleanupConfig(BuiltInConfigJson()).value) {}
    ~ProcessCleanup() override {
        for (pid_t pid : m_started) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        for (int fd : m_inputs) {
            ::close(fd);
        }
    }
    // Starts a copy of `program` placed at `rel` under drive C; waits until it runs from there
    // and, with a ready line, until it printed it.
    pid_t Start(const std::string& program, const std::string& rel, const std::vector<std::string>& args,
                bool waitReady = false) {
        const fs::path image = m_root.Root() / "C" / rel;
        fs::create_directories(image.parent_path());
        fs::copy_file(program, image, fs::copy_options::overwrite_existing);
        int out[2];
        EXPECT_EQ(::pipe(out), 0);
        int in[2];
        EXPECT_EQ(::pipe(in), 0);
        pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(out[1], 1);
            ::dup2(in[0], 0);
            std::vector<char*> argv = {const_cast<char*>(image.c_str())};
            for (const auto& a : args) {
                argv.push_back(const_cast<char*>(a.c_str()));
            }
            argv.push_back(nullptr);
            ::execv(image.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(in[0]);
        m_inputs.push_back(in[1]);  // kept open: programs waiting on input stay alive
        if (waitReady) {
            char c;
            while (::read(out[0], &c, 1) == 1 && c != '\n') {
            }
        } else {
            const fs::path exe = "/proc/" + std::to_string(pid) + "/exe";
            for (int i = 0; i < 1000000; ++i) {
                std::error_code ec;
                if (fs::read_symlink(exe, ec) == image) {
                    break;
                }
                std::this_thread::yield();
            }
        }
        ::close(out[0]);
        m_started.push_back(pid);
        return pid;
    }
    bool Killed(pid_t pid) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) != pid) {
            return false;
        }
        m_started.erase(std::remove(m_started.begin(), m_started.end(), pid), m_started.end());
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    CTempRoot m_root;
    CIndicators m_indicators;
    std::vector<pid_t> m_started;
    std::vector<int> m_inputs;
    std::vector<std::string> m_lines;
    CCleanupEvents m_events{[this](const std::string& l) { m_lines.push_back(l); }};
};

TEST_F(ProcessCleanup, EndsMaliciousProcessesOnlyAndNeverLooksOutsideTheRoot) {
    const pid_t byName = Start("/bin/sleep", "Users/ann/AppData/Local/swc/swc.exe", {"600"});
    const pid_t byCommand =
        Start("/bin/sh", "Tools/shell.exe", {"-c", "read x; : typora-update-cdn.invalid"});
    const pid_t clean = Start("/bin/sleep", "Tools/clock.exe", {"600"});
    auto listed = ListSystemProcesses(m_root.Root().string());
    EXPECT_EQ(listed.size(), 3u) << "only processes of the system root are listed";
    EXPECT_GE(ProcessThreatLabels(m_root.Root().string(), m_indicators).size(), 2u);

    StopMaliciousProcesses(m_root.Root().string(), m_indicators, m_events);
    EXPECT_EQ(m_events.changed, 2);
    EXPECT_EQ(m_events.failures, 0);
    // Both are gone by the time the call returns; reap them.
    int status = 0;
    EXPECT_EQ(::waitpid(byName, &status, 0), byName);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(::waitpid(byCommand, &status, 0), byCommand);
    EXPECT_TRUE(WIFSIGNALED(status));
    m_started.erase(std::remove_if(m_started.begin(), m_started.end(), [&](pid_t p) { return p != clean; }),
                    m_started.end());
    EXPECT_EQ(::kill(clean, 0), 0) << "the clean program keeps running";
    EXPECT_NE(m_lines[0].find("\"action\":\"terminate-tree\""), std::string::npos);
}

TEST_F(ProcessCleanup, BackdoorListenerOfAMaliciousProgramEndsAndACleanOneStays) {
    if (!fs::exists("/usr/bin/python3")) {
        GTEST_SKIP() << "python3 is needed for the listening test programs";
    }
    const auto& ports = m_indicators.Config().LocalBackdoorPorts;
    auto listen = [&](const std::string& rel, std::int64_t port) {
        return Start(
            "/usr/bin/python3", rel,
            {"-c",
             "import socket,sys\ns=socket.socket()\ns.setsockopt(socket.SOL_SOCKET,socket.SO_REUSEADDR,1)\n"
             "s.bind(('127.0.0.1'," +
                 std::to_string(port) + "))\ns.listen()\nprint('ready',flush=True)\nsys.stdin.read()"},
            true);
    };
    const pid_t bad = listen("Users/ann/AppData/Local/updeta/updeta.exe", ports[0]);
    const pid_t good = listen("Tools/agent.exe", ports[1]);
    auto listeners = ListSystemListeners(m_root.Root().string());
    if (listeners.size() != 2u) {
        GTEST_SKIP() << "the backdoor ports of the configuration are taken on this machine";
    }
    RemoveMaliciousPortOwners(m_root.Root().string(), m_indicators, m_events);
    int status = 0;
    EXPECT_EQ(::waitpid(bad, &status, 0), bad);
    m_started.erase(std::remove(m_started.begin(), m_started.end(), bad), m_started.end());
    EXPECT_EQ(::kill(good, 0), 0);
    EXPECT_EQ(m_events.changed, 1);
    ASSERT_EQ(m_lines.size(), 1u);
    EXPECT_NE(m_lines[0].find("\"target\":\"" + std::to_string(bad) + "/" + std::to_string(ports[0]) + "\""),
              std::string::npos)
        << m_lines[0];
}

}  // namespace
}  // namespace np::broker::worker

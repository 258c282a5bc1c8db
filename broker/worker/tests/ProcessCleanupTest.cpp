// The malware's processes and listeners among processes started by the test from the system root.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "broker/tests/TestSupport.h"
#include "broker/worker/ProcessCleanup.h"
#include "broker/worker/Worker.h"
#include "platform/core/ChildProcess.h"

namespace np::broker::worker {
namespace {

using test::CTempRoot;
namespace fs = std::filesystem;

class ProcessCleanup : public ::testing::Test {
protected:
    ProcessCleanup() : m_indicators(DecodeMalwareCleanupConfig(BuiltInConfigJson()).value) {}
    // Starts a copy of `program` placed at `rel` under drive C; waits until it runs from there
    // and, with a ready line, until it printed it. Its input stays open: programs waiting on input
    // stay alive; children still running at the end are ended with the test.
    np::CChildProcess& Start(const std::string& program, const std::string& rel,
                             const std::vector<std::string>& args, bool waitReady = false) {
        const fs::path image = m_root.Root() / "C" / rel;
        fs::create_directories(image.parent_path());
        fs::copy_file(program, image, fs::copy_options::overwrite_existing);
        std::vector<std::string> argv = {image.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        np::TChildOptions options;
        options.captureOutput = true;
        options.feedInput = true;
        m_started.push_back(std::make_unique<np::CChildProcess>());
        np::CChildProcess& child = *m_started.back();
        EXPECT_TRUE(child.Start(argv, options));
        if (waitReady) {
            child.ReadOutputLine();
        } else {
            const fs::path exe = "/proc/" + std::to_string(child.Id()) + "/exe";
            for (int i = 0; i < 1000000; ++i) {
                std::error_code ec;
                if (fs::read_symlink(exe, ec) == image) {
                    break;
                }
                std::this_thread::yield();
            }
        }
        return child;
    }

    CTempRoot m_root;
    CIndicators m_indicators;
    std::vector<std::unique_ptr<np::CChildProcess>> m_started;
    std::vector<std::string> m_lines;
    CCleanupEvents m_events{[this](const std::string& l) { m_lines.push_back(l); }};
};

TEST_F(ProcessCleanup, EndsMaliciousProcessesOnlyAndNeverLooksOutsideTheRoot) {
    np::CChildProcess& byName = Start("/bin/sleep", "Users/ann/AppData/Local/swc/swc.exe", {"600"});
    np::CChildProcess& byCommand =
        Start("/bin/sh", "Tools/shell.exe", {"-c", "read x; : typora-update-cdn.invalid"});
    np::CChildProcess& clean = Start("/bin/sleep", "Tools/clock.exe", {"600"});
    auto listed = ListSystemProcesses(m_root.Root().string());
    EXPECT_EQ(listed.size(), 3u) << "only processes of the system root are listed";
    EXPECT_GE(ProcessThreatLabels(m_root.Root().string(), m_indicators).size(), 2u);

    StopMaliciousProcesses(m_root.Root().string(), m_indicators, m_events);
    EXPECT_EQ(m_events.changed, 2);
    EXPECT_EQ(m_events.failures, 0);
    // Both are gone by the time the call returns; reap them.
    EXPECT_NE(byName.Wait().signal, 0);
    EXPECT_NE(byCommand.Wait().signal, 0);
    EXPECT_FALSE(clean.Ended()) << "the clean program keeps running";
    EXPECT_NE(m_lines[0].find("\"action\":\"terminate-tree\""), std::string::npos);
}

TEST_F(ProcessCleanup, BackdoorListenerOfAMaliciousProgramEndsAndACleanOneStays) {
    if (!fs::exists("/usr/bin/python3")) {
        GTEST_SKIP() << "python3 is needed for the listening test programs";
    }
    const auto& ports = m_indicators.Config().LocalBackdoorPorts;
    auto listen = [&](const std::string& rel, std::int64_t port) -> np::CChildProcess& {
        return Start(
            "/usr/bin/python3", rel,
            {"-c",
             "import socket,sys\ns=socket.socket()\ns.setsockopt(socket.SOL_SOCKET,socket.SO_REUSEADDR,1)\n"
             "s.bind(('127.0.0.1'," +
                 std::to_string(port) + "))\ns.listen()\nprint('ready',flush=True)\nsys.stdin.read()"},
            true);
    };
    np::CChildProcess& bad = listen("Users/ann/AppData/Local/updeta/updeta.exe", ports[0]);
    np::CChildProcess& good = listen("Tools/agent.exe", ports[1]);
    auto listeners = ListSystemListeners(m_root.Root().string());
    if (listeners.size() != 2u) {
        GTEST_SKIP() << "the backdoor ports of the configuration are taken on this machine";
    }
    RemoveMaliciousPortOwners(m_root.Root().string(), m_indicators, m_events);
    EXPECT_NE(bad.Wait().signal, 0);
    EXPECT_FALSE(good.Ended());
    EXPECT_EQ(m_events.changed, 1);
    ASSERT_EQ(m_lines.size(), 1u);
    EXPECT_NE(m_lines[0].find("\"target\":\"" + std::to_string(bad.Id()) + "/" + std::to_string(ports[0]) + "\""),
              std::string::npos)
        << m_lines[0];
}

}  // namespace
}  // namespace np::broker::worker

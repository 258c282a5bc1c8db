// Installing, upgrading and removing the maintenance service on a prepared system root.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "broker/tests/TestSupport.h"
#include "broker/worker/MachineInspection.h"
#include "broker/worker/PathGuard.h"
#include "broker/worker/ServiceInstaller.h"
#include "broker/worker/tests/TestSigner.h"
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

// The built worker runs as a separate process and takes m_root as its system root from
// BRIGHTWING_SYSTEM_ROOT, so an install lands below that folder. Googletest makes a new fixture
// object for each test, so none starts with another's executable or record.
class ServiceInstall : public ::testing::Test {
protected:
    void SetUp() override {
        if (sys::EffectiveUser() != 0) {
            GTEST_SKIP() << "the service stands in for LocalSystem and must run as root";
        }
        // Just the folder is made, not a hosts file; the failed upgrade test later takes the
        // file's presence as proof that its fallback ran.
        fs::create_directories(m_root.System32() / "drivers" / "etc");
    }
    // Runs also after an ASSERT has ended the test body early, and before m_root is destroyed, so
    // the record below that root can still be read.
    void TearDown() override {
        // The service the installer started runs detached: end it through its record.
        CServiceManager(m_root.Root().string()).Stop();
    }
    // Runs the built worker, not the installed copy. An empty token leaves
    // BRIGHTWING_STANDIN_TOKEN out; "limited" makes the worker act as if it lacked administrator
    // rights although the test runs as root.
    TRunResult Worker(const std::vector<std::string>& args, const std::string& token = "") const {
        std::vector<std::string> env = {"BRIGHTWING_SYSTEM_ROOT=" + m_root.Root().string()};
        if (!token.empty()) {
            env.push_back("BRIGHTWING_STANDIN_TOKEN=" + token);
        }
        return RunProgram(BRIGHTWING_WORKER_EXE, args, env);
    }
    std::string Installed() const { return InstalledExecutable(m_root.Root().string()); }

    CTempRoot m_root;
};

// A harmless process that is not the service: a private copy of sleep, so nothing else matches it.
bool StartStranger(const fs::path& copy, np::CChildProcess& child) {
    fs::copy_file("/bin/sleep", copy);
    np::TChildOptions options;
    options.program = copy.string();
    // The first argument is the program's own name, so sleep sees 60 as its operand. That number
    // also bounds how long the process lives if a test stops before killing it.
    return child.Start({copy.filename().string(), "60"}, options);
}

// A record naming a live process that is not the recorded service (its id reused by another
// program, or a record without the service's start time and executable) stops nothing.
TEST(ServiceRecord, OnlyTheRecordedProcessItselfIsEverSignalled) {
    CTempRoot root;
    const fs::path sleeper = root.Root() / "np_sleeper";
    np::CChildProcess child;
    ASSERT_TRUE(StartStranger(sleeper, child));
    const std::string pid = std::to_string(child.Id());
    // The full record has three lines: id, start time and executable. It is used below to build a
    // near miss and, unchanged, as the matching record.
    const std::string exact = ServiceProcessRecord(child.Id());
    const std::string record = ServiceRecordFolder(root.Root().string());
    fs::create_directories(record);
    CServiceManager scm(root.Root().string());
    // Each text falls short in its own way although the process is alive. For the last one, say
    // the id is 4321 and the start time 98765: the newline after it is at index 10, so substr(5,
    // 10 - 4) yields six characters, 98765 and its newline. Id and start time are then true and
    // just the executable differs.
    const struct {
        const char* name;
        std::string text;
    } strangers[] = {
        {"id alone", pid + "\n"},
        {"another start time", pid + "\n1\n" + sleeper.string() + "\n"},
        {"another executable", pid + "\n" + exact.substr(pid.size() + 1, exact.find('\n', pid.size() + 1) - pid.size()) +
                                   "/usr/sbin/brightwing-service\n"},
    };
    for (const auto& c : strangers) {
        SCOPED_TRACE(c.name);
        WriteFile(record + "/ProcessId", c.text);
        EXPECT_EQ(scm.RunningPid(), -1);
        EXPECT_TRUE(scm.Stop(500).Ok());
        EXPECT_FALSE(child.Ended()) << "a process that is not the service was signalled";
    }
    WriteFile(record + "/ProcessId", exact);
    EXPECT_EQ(scm.RunningPid(), child.Id()) << exact;
    child.Signal(9);
    child.Wait();

    // A record of the id alone, as an earlier service wrote it, still finds a service running the
    // installed executable, so that upgrading from it stops it.
    const fs::path installed = InstalledExecutable(root.Root().string());
    fs::create_directories(installed.parent_path());
    np::CChildProcess service;
    // A copy of sleep at the installed path plays the service. An id alone was refused above for
    // np_sleeper, so with such a record it is the executable's path that decides.
    ASSERT_TRUE(StartStranger(installed, service));
    WriteFile(record + "/ProcessId", std::to_string(service.Id()) + "\n");
    EXPECT_EQ(scm.RunningPid(), service.Id());
    service.Signal(9);
    service.Wait();
}

TEST_F(ServiceInstall, RefusalsAndTheElevationRequest) {
    TRunResult bad = Worker({"--install-service", "--force", "--fallback-command", "respond-hosts"});
    EXPECT_EQ(bad.code, 64u);
    EXPECT_NE(bad.out.find("--force requires fallback command cleanup"), std::string::npos);
    // Without rights the worker asks for elevation with code 740 and a marker. The newlines in the
    // needle require the marker to stand on a line of its own.
    TRunResult limited = Worker({"--install-service"}, "limited");
    EXPECT_EQ(limited.code, 740u);
    EXPECT_NE(limited.out.find("\nBRIGHTWING_ELEVATION_REQUIRED\n"), std::string::npos) << limited.out;
    // A process already marked as the elevated child must not ask again: it fails with 2, which
    // rules out an endless chain of elevation requests.
    TRunResult child = Worker({"--uninstall-service", "--elevated-child"}, "limited");
    EXPECT_EQ(child.code, 2u);
    EXPECT_NE(child.out.find("elevated service remover has no administrator token"), std::string::npos);
    EXPECT_FALSE(fs::exists(Installed()));
}

TEST_F(ServiceInstall, InstallsStartsAnswersAndUninstalls) {
    TRunResult install = Worker({"--install-service"});
    ASSERT_EQ(install.code, 0u) << install.out << install.err;
    EXPECT_NE(install.out.find(
                  "\"status\":\"ok\",\"detail\":\"version=3.2.7; service=BrightwingSecurityMaintenance"),
              std::string::npos);
    // Compared inside EXPECT_TRUE so that a mismatch does not print two whole executables.
    EXPECT_TRUE(ReadFile(Installed()) == ReadFile(BRIGHTWING_WORKER_EXE));
    const std::string record = ServiceRecordFolder(m_root.Root().string());
    // The installed path has a space in it (Program Files), so the quotes keep it in one piece
    // before --service.
    EXPECT_EQ(ReadFile(record + "/ImagePath"), "\"" + Installed() + "\" --service\n");
    EXPECT_EQ(ReadFile(record + "/Security"), std::string(kServiceSecurity) + "\n");
    CServiceManager scm(m_root.Root().string());
    const pid_t service = scm.RunningPid();
    ASSERT_GT(service, 0);

    TRunResult ping = RunProgram(Installed(), {"--service-client", "--service-command", "ping"},
                                 {"BRIGHTWING_SYSTEM_ROOT=" + m_root.Root().string()});
    EXPECT_NE(ping.out.find("\"command\":\"ping\",\"status\":\"ok\""), std::string::npos)
        << ping.out << ping.err;

    TRunResult remove = Worker({"--uninstall-service"});
    EXPECT_EQ(remove.code, 0u) << remove.out;
    EXPECT_NE(remove.out.find("service=BrightwingSecurityMaintenance; deletionScheduled=false"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(Installed()));
    EXPECT_FALSE(fs::exists(record));
    // A live process with this id proves nothing by itself, because the system may reuse the id;
    // it must also be the one the service manager reports.
    EXPECT_EQ(sys::ProcessExists(service) && scm.RunningPid() == service, false);
}

// Takes the rule about foreign processes through the whole uninstall command: a record holding
// just an id must not get that process killed, and the command still exits with 0.
TEST_F(ServiceInstall, UninstallWithAStrangerInTheRecordSignalsNobody) {
    np::CChildProcess child;
    ASSERT_TRUE(StartStranger(m_root.Root() / "np_sleeper", child));
    const std::string record = ServiceRecordFolder(m_root.Root().string());
    fs::create_directories(record);
    WriteFile(record + "/ProcessId", std::to_string(child.Id()) + "\n");
    TRunResult remove = Worker({"--uninstall-service"});
    EXPECT_EQ(remove.code, 0u) << remove.out;
    EXPECT_NE(remove.out.find("the service is not running"), std::string::npos) << remove.out;
    EXPECT_FALSE(child.Ended()) << "the process named by the record was signalled";
    child.Signal(9);
    child.Wait();
}

TEST_F(ServiceInstall, GuardsStayLockedWhileTheServiceIsReplaced) {
    // The profile must exist before the install, so that the first service finds it and takes its
    // guard.
    fs::create_directories(m_root.Root() / "C" / "Users" / "ann");
    const std::string root = m_root.Root().string();
    TRunResult install = Worker({"--install-service"});
    ASSERT_EQ(install.code, 0u) << install.out << install.err;
    CServiceManager scm(root);
    const pid_t first = scm.RunningPid();
    ASSERT_GT(first, 0);
    ASSERT_TRUE(GuardIsLive(root, "C:\\Users\\ann", 0));

    TRunResult upgrade = Worker({"--upgrade-service"});
    ASSERT_EQ(upgrade.code, 0u) << upgrade.out << upgrade.err;
    EXPECT_NE(scm.RunningPid(), first);
    std::vector<std::string> lines;
    std::istringstream in(upgrade.out);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    auto indexOf = [&lines](const std::string& needle) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].find(needle) != std::string::npos) {
                return static_cast<long>(i);
            }
        }
        return -1L;
    };
    const long lease = indexOf("\"action\":\"handoff-lease\"");
    const long verify = indexOf("\"action\":\"handoff-verify\"");
    const long started = indexOf("\"phase\":\"upgrade\",\"action\":\"started\"");
    // These stop the test because both numbers are used as indexes below; -1 cast to std::size_t
    // would point far outside the vector.
    ASSERT_GE(lease, 0) << upgrade.out;
    ASSERT_GE(verify, 0) << upgrade.out;
    // A missing "started" line gives -1, and since lease is at least 0 here, the comparison fails
    // in that case too.
    EXPECT_LT(lease, started) << "the lease is taken before anything is stopped";
    EXPECT_NE(lines[static_cast<std::size_t>(lease)].find("\"status\":\"active\""), std::string::npos);
    // Checked after the old service ended: only the installer's lease kept the lock.
    EXPECT_NE(lines[static_cast<std::size_t>(verify)].find("\"status\":\"active\""), std::string::npos)
        << lines[static_cast<std::size_t>(verify)];
    EXPECT_TRUE(GuardIsLive(root, "C:\\Users\\ann", 0)) << "the new service holds it now";
}

TEST_F(ServiceInstall, FailedUpgradeRestoresThePreviousExecutableAndRunsTheFallback) {
    WriteFile(Installed(), "previous build");
    // The service cannot open its pipe: the folder of pipes is taken by a file.
    WriteFile(m_root.Root() / "pipe", "in the way");
    TRunResult r = Worker({"--upgrade-service", "--fallback-command", "respond-hosts"});
    EXPECT_EQ(r.code, 20u) << r.out << r.err;
    EXPECT_NE(r.out.find("\"action\":\"failed\""), std::string::npos);
    EXPECT_NE(r.out.find("service installation failed but cleanup completed in the same elevation"),
              std::string::npos);
    EXPECT_EQ(ReadFile(Installed()), "previous build");
    EXPECT_FALSE(fs::exists(Installed() + ".rollback"));
    EXPECT_TRUE(fs::exists(m_root.System32() / "drivers" / "etc" / "hosts"))
        << "the fallback contained the hosts";
}

TEST_F(ServiceInstall, SignedNewerUpdateIsScheduledAndReplacesTheService) {
    ASSERT_EQ(Worker({"--install-service"}).code, 0u);
    CServiceManager scm(m_root.Root().string());
    const pid_t before = scm.RunningPid();
    ASSERT_GT(before, 0);

    // The machine trusts the test's signing key; the caller stages a newer signed broker.
    test::CTestSigner signer;
    const fs::path setting = m_root.Root() / "C/Registry/HKLM/SOFTWARE/Brightwing/Security/UpdatePublicKey";
    WriteFile(setting, signer.PublicKey());
    fs::permissions(setting, fs::perms(0644));
    const std::string broker = ReadFile(BRIGHTWING_EXE);
    const std::string manifest = test::Manifest(broker, "3.3.0");
    const std::string base = "brightwing-" + RunningRid() + ".exe";
    const fs::path staging = m_root.Root() / "C" /
                             ("Users/" + sys::UserName(sys::EffectiveUser())) /
                             "AppData/Local/Brightwing/Security/service-update";
    // The three files share the base name. The signature covers the manifest, not the broker
    // itself; the manifest, built from the broker's bytes, ties the two together.
    WriteFile(staging / base, broker);
    WriteFile(staging / (base + ".manifest.json"), manifest);
    WriteFile(staging / (base + ".sig"), signer.Sign(manifest));

    // The reply says "scheduled": the client can return while the old service is still running,
    // which is why the test polls afterwards.
    TRunResult r = RunProgram(Installed(), {"--service-client", "--service-command", "upgrade"},
                              {"BRIGHTWING_SYSTEM_ROOT=" + m_root.Root().string()});
    EXPECT_EQ(r.code, 0u) << r.out << r.err;
    EXPECT_NE(r.out.find("verified protected service update 3.2.7 -> 3.3.0 scheduled"), std::string::npos)
        << r.out;

    // The verified worker stops the old service and starts the replacement.
    pid_t after = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        after = scm.RunningPid();
        // Both conditions are needed. Until the old service stops, its id is still reported, and
        // between the stop and the new start RunningPid() can be -1, which also differs from
        // before.
        if (after > 0 && after != before) {
            break;
        }
        std::this_thread::yield();
    }
    // The loop also ends at the deadline, leaving -1 or the old id in after; these two checks
    // catch one case each.
    EXPECT_GT(after, 0);
    EXPECT_NE(after, before);
    EXPECT_TRUE(ReadFile(Installed()) == ReadFile(BRIGHTWING_WORKER_EXE));
}

}  // namespace
}  // namespace np::broker::worker

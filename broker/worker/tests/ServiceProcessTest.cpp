// The maintenance service and its client as processes on a prepared system root.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include "broker/tests/TestSupport.h"
#include "broker/worker/HostsContainment.h"
#include "broker/worker/MachineInspection.h"
#include "broker/worker/MaintenanceService.h"
#include "platform/core/ChildProcess.h"
#include "platform/system/Descriptors.h"
#include "platform/system/Entries.h"
#include "platform/system/SecureFileStore.h"

namespace np::broker::worker {
namespace {

using test::CTempRoot;
using test::ReadFile;
using test::RunProgram;
using test::TRunResult;
using test::WriteFile;
namespace fs = std::filesystem;

// The service here is a child of the test with captured output, not a detached process as after an
// install: SetUp copies the worker straight to the installed path, StartService runs it there, and
// tests follow its events. It has to run from that path, since the service host refuses to start
// from another one.
class ServiceProcess : public ::testing::Test {
protected:
    void SetUp() override {
        if (sys::EffectiveUser() != 0) {
            GTEST_SKIP() << "the service stands in for LocalSystem and must run as root";
        }
        m_installed = InstalledExecutable(m_root.Root().string());
        fs::create_directories(fs::path(m_installed).parent_path());
        fs::copy_file(BRIGHTWING_WORKER_EXE, m_installed);
        fs::permissions(m_installed, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
    }
    // Waits after the signal so that the service is gone before m_root is destroyed.
    void TearDown() override {
        m_service.Signal(SIGTERM);
        m_service.Wait();
    }
    // Starts the installed worker as the service and waits for its "running" event.
    void StartService() {
        np::TChildOptions options;
        options.environment = {"BRIGHTWING_SYSTEM_ROOT=" + m_root.Root().string()};
        options.replaceEnvironment = true;
        options.captureOutput = true;
        // A failed ASSERT leaves this helper, not the test that called it. Waiting for the event
        // matters because tests connect to the pipes as soon as this returns.
        ASSERT_TRUE(m_service.Start({m_installed, "--service"}, options));
        const std::string seen = m_service.ReadOutputUntil("\"status\":\"running\"");
        ASSERT_NE(seen.find("\"status\":\"running\""), std::string::npos) << seen;
    }
    // Reads the service's output until `needle` appears or the generous limit passes.
    std::string ReadUntil(const std::string& needle, int limitMs = 20000) {
        return m_service.ReadOutputUntil(needle, limitMs);
    }
    std::vector<std::string> Env() const { return {"BRIGHTWING_SYSTEM_ROOT=" + m_root.Root().string()}; }
    TRunResult Client(const std::string& program, const std::string& command) const {
        return RunProgram(program, {"--service-client", "--service-command", command}, Env());
    }
    fs::path Host(const std::string& rel) const { return m_root.Root() / "C" / rel; }
    std::string Profile() const { return "Users/" + sys::UserName(sys::EffectiveUser()); }

    CTempRoot m_root;
    std::string m_installed;
    np::CChildProcess m_service;
};

TEST_F(ServiceProcess, AnswersPingAndPreflightForTheInstalledClientAndItsBridge) {
    // Made before the service starts, so that it is found and guarded: one of one profile.
    fs::create_directories(Host(Profile()));
    StartService();
    // The service holds the guard of every profile it found and serves the startup pipe.
    TRunResult ping = Client(m_installed, " Ping ");
    // The client trims and lower-cases the command before sending it; the service itself refuses a
    // form such as "PING" as non-canonical.
    EXPECT_EQ(ping.code, 0u) << ping.err;
    EXPECT_NE(ping.out.find("\"status\":\"ok\",\"exitCode\":0,\"detail\":\"autonomous defence is ready; "
                            "guardedProfiles=1/1; startupPipe=ready\""),
              std::string::npos)
        << ping.out;
    // This profile appears while the service runs. Ping counts the profiles at the time of the
    // request, so two exist and one is guarded: the client exits with 2.
    fs::create_directories(Host("Users/late"));
    TRunResult partial = Client(m_installed, "ping");
    EXPECT_EQ(partial.code, 2u);
    EXPECT_NE(partial.out.find("guardedProfiles=1/2"), std::string::npos) << partial.out;
    // A client started from anywhere else goes through the installed one.
    TRunResult bridged = Client(BRIGHTWING_WORKER_EXE, "preflight");
    EXPECT_EQ(bridged.code, 10u) << bridged.err;
    EXPECT_NE(bridged.out.find("\"status\":\"detected\",\"exitCode\":10"), std::string::npos) << bridged.out;
}

TEST_F(ServiceProcess, PrivilegedCommandFromAnotherImageIsRefused) {
    StartService();
    const auto connected = sys::ConnectLocalSocket(PipePath(m_root.Root().string(), kMaintenancePipe));
    ASSERT_TRUE(connected.Ok()) << connected.error;
    const int fd = connected.value;
    TServiceRequest request;
    // The fields below pass the request screen: protocol version 2, the running version, a new
    // request id and a canonical command. What is left to refuse is the sender, because the
    // service sees the test program's image, not the installed client.
    request.protocolVersion = 2;
    request.expectedServiceVersion = "3.2.7";
    request.requestId = sys::NewGuidHex();
    request.command = "cleanup";
    request.logFilePath = LogPathOf(sys::EffectiveUser());
    auto response = RequestService(fd, m_root.Root().string(), request);
    sys::CloseDescriptor(fd);
    ASSERT_TRUE(response.Ok()) << response.error;
    EXPECT_EQ(response.value.status, "rejected");
    EXPECT_EQ(response.value.exitCode, 64);
    // rfind with position 0 tests for a prefix; the refused image's path follows and depends on
    // where the test was built.
    EXPECT_EQ(response.value.detail.rfind(
                  "privileged service command requires the protected installed client image: ", 0),
              0u);
}

TEST_F(ServiceProcess, CleanupRunsInAVerifiedServiceChild) {
    StartService();
    // Just the folder is made, so the hosts file found at the end was written by the cleanup.
    fs::create_directories(Host("Windows/System32/drivers/etc"));
    WriteFile(Host(Profile() + "/AppData/Local/swc/swc.exe"), "payload");
    TRunResult r = Client(m_installed, "cleanup");
    EXPECT_EQ(r.code, 0u) << r.err;
    EXPECT_NE(r.out.find("\"status\":\"ok\",\"exitCode\":0,\"detail\":\"maintenance worker exited with 0"),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(fs::exists(Host(Profile() + "/AppData/Local/swc/swc.exe")));
    EXPECT_TRUE(fs::exists(Host("Windows/System32/drivers/etc/hosts")));
}

TEST_F(ServiceProcess, MaintenanceChildThatOverrunsItsTimeIsEndedAndTheClientExits124) {
    // The administrators shorten the child's time; the child then waits for the cleanup lock that
    // the test holds, far longer than it may run. The limit still leaves a real cleanup on a loaded
    // machine room to finish, since the service keeps it for the second request below.
    const fs::path setting = Host("Registry/HKLM/SOFTWARE/Brightwing/Security/MaintenanceTimeoutMs");
    // 6000 lies inside the accepted range of 1000 to 300000; the default of 300000 ms would keep
    // the test waiting for five minutes.
    WriteFile(setting, "6000\n");
    fs::permissions(setting, fs::perms::owner_read | fs::perms::owner_write);
    WriteFile(Host(Profile() + "/AppData/Local/swc/swc.exe"), "payload");
    const fs::path lockFile = m_root.Root() / "Global" / "Brightwing.WindowsCleaner";
    fs::create_directories(lockFile.parent_path());
    // Taken before the service starts, so that no child can get it first.
    sys::CExclusiveFileLock lock;
    ASSERT_TRUE(lock.Open(lockFile.string()).Ok());
    ASSERT_TRUE(lock.TryLock());
    StartService();

    const auto started = std::chrono::steady_clock::now();
    TRunResult r = Client(m_installed, "cleanup");
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(r.code, 124u) << r.out << r.err;
    EXPECT_NE(r.out.find("\"status\":\"timeout\",\"exitCode\":124,\"detail\":\"maintenance worker exceeded "
                         "6000 ms\""),
              std::string::npos)
        << r.out;
    // The limit of 25 seconds leaves 19 beyond the child's 6 for starting processes and ending the
    // child.
    EXPECT_LT(took, std::chrono::seconds(25)) << "the child was not ended at its time";
    EXPECT_TRUE(fs::exists(Host(Profile() + "/AppData/Local/swc/swc.exe"))) << "the ended child cleaned up";

    // The service is not wedged by the ended child: with the lock free the same request completes.
    lock.Close();
    TRunResult again = Client(m_installed, "cleanup");
    EXPECT_EQ(again.code, 0u) << again.out << again.err;
    EXPECT_FALSE(fs::exists(Host(Profile() + "/AppData/Local/swc/swc.exe")));
}

TEST_F(ServiceProcess, SecondMaintenanceWhileOneRunsIsAnsweredBusyAndTheClientExits11) {
    WriteFile(Host(Profile() + "/AppData/Local/swc/swc.exe"), "payload");
    // The first request's child waits for the cleanup lock the test holds, so it is still running
    // when the second request comes.
    const fs::path lockFile = m_root.Root() / "Global" / "Brightwing.WindowsCleaner";
    fs::create_directories(lockFile.parent_path());
    sys::CExclusiveFileLock lock;
    ASSERT_TRUE(lock.Open(lockFile.string()).Ok());
    ASSERT_TRUE(lock.TryLock());
    StartService();
    TRunResult first;
    // The client does not return until its request is answered, so it runs on a thread of its own.
    // That thread writes first, which must not be read before join().
    std::thread running([&] { first = Client(m_installed, "cleanup"); });
    // Waits until the first request's work has reported its preflight; without this the second
    // request could arrive first and swap the two roles.
    const std::string seen = ReadUntil("\"action\":\"preflight\"");
    // EXPECT and not ASSERT: leaving the test while the thread is joinable would call
    // std::terminate.
    EXPECT_NE(seen.find("\"action\":\"preflight\""), std::string::npos) << seen;

    TRunResult second = Client(m_installed, "cleanup");
    EXPECT_EQ(second.code, 11u) << second.out << second.err;
    EXPECT_NE(second.out.find("\"status\":\"busy\",\"exitCode\":11,\"detail\":\"another fixed maintenance "
                              "command is already running\""),
              std::string::npos)
        << second.out;

    // The order counts: join() waits for the first client, whose child cannot go on until the lock
    // is free.
    lock.Close();
    running.join();
    EXPECT_EQ(first.code, 0u) << first.out << first.err;
    EXPECT_FALSE(fs::exists(Host(Profile() + "/AppData/Local/swc/swc.exe")));
}

TEST(MaintenanceTimeoutSetting, OnlyAnAdministratorsWholeNumberInRangeCounts) {
    if (sys::EffectiveUser() != 0) {
        GTEST_SKIP() << "the setting's owner check stands for the administrators and needs root";
    }
    CTempRoot root;
    const fs::path setting =
        root.Root() / "C/Registry/HKLM/SOFTWARE/Brightwing/Security/MaintenanceTimeoutMs";
    EXPECT_EQ(MaintenanceChildTimeoutMs(root.Root().string()), 300000) << "no setting";
    struct Case {
        const char* text;
        fs::perms perms;
        int expected;
    };
    const fs::perms owner = fs::perms::owner_read | fs::perms::owner_write;
    // Both ends of the range are accepted: 1000 gives 1000 and 300000 gives 300000. A value
    // outside is not moved to the nearer end: 999 gives the default 300000, not 1000. The last two
    // rows hold a good number, so it is the write bit for the group or for others that makes the
    // value count as absent.
    const Case cases[] = {
        {"1500\n", owner, 1500},
        {"300000", owner, 300000},
        {"1000", owner, 1000},
        {"999", owner, 300000},
        {"300001", owner, 300000},
        {"-5", owner, 300000},
        {"15s", owner, 300000},
        {"", owner, 300000},
        {"1500", owner | fs::perms::group_write, 300000},
        {"1500", owner | fs::perms::others_write, 300000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        fs::remove(setting);
        WriteFile(setting, c.text);
        fs::permissions(setting, c.perms);
        EXPECT_EQ(MaintenanceChildTimeoutMs(root.Root().string()), c.expected);
    }
    // A link standing for the value is not followed.
    fs::remove(setting);
    // The target alone would be accepted, with a good number and the owner's mode, so the default
    // in the result is due to the link.
    WriteFile(root.Root() / "elsewhere", "1500");
    fs::permissions(root.Root() / "elsewhere", owner);
    fs::create_symlink(root.Root() / "elsewhere", setting);
    EXPECT_EQ(MaintenanceChildTimeoutMs(root.Root().string()), 300000);
}

TEST_F(ServiceProcess, ClientRefusesAPipeServedByAnotherProcessBeforeWriting) {
    const std::string path = PipePath(m_root.Root().string(), kMaintenancePipe);
    fs::create_directories(fs::path(path).parent_path());
    const sys::TLocalListener listening = sys::ListenLocalSocket(path, 1, false);
    ASSERT_EQ(listening.state, sys::TLocalListener::EState::Listening) << listening.error;
    const int listener = listening.fd;
    // The start value differs from an empty string, so a test without any connection cannot pass
    // as one where the client connected and sent nothing.
    std::string received = "<no connection>";
    // Accepting and reading to the end both block until the client connects and closes, so they
    // run beside the client. join() must come before received is read.
    std::thread squatter([&] {
        const int c = sys::AcceptConnection(listener);
        if (c >= 0) {
            auto all = sys::ReadToEnd(c);
            received = all.Ok() ? all.value : std::string();
            sys::CloseDescriptor(c);
        }
    });
    TRunResult r = Client(m_installed, "ping");
    squatter.join();
    sys::CloseDescriptor(listener);
    EXPECT_EQ(r.code, 2u);
    EXPECT_EQ(r.err.rfind(
                  "verified service request failed: pipe server is not the running own-process SCM service: "
                  "pipePid=" +
                      std::to_string(sys::CurrentProcess()),
                  0),
              0u)
        << r.err;
    EXPECT_NE(r.out.find("\"status\":\"unavailable\""), std::string::npos);
    EXPECT_EQ(received, "") << "the client wrote nothing to a server it could not verify";
}

TEST_F(ServiceProcess, HostsTamperingIsNoticedAndContainedByTheService) {
    StartService();
    const fs::path hosts = Host("Windows/System32/drivers/etc/hosts");
    // Written after the service is up, so the change is found by its monitor and not at startup.
    WriteFile(hosts, "127.0.0.1 localhost\n");
    // Reads on to the later of the two events: the detection is reported before the block is
    // ensured, so the text holds both, and the file is not looked at too early.
    const std::string seen = ReadUntil("\"action\":\"ensure-block\"");
    EXPECT_NE(seen.find("\"phase\":\"hosts-monitor\",\"action\":\"detect\""), std::string::npos) << seen;
    EXPECT_NE(seen.find("\"status\":\"updated\""), std::string::npos) << seen;
    EXPECT_NE(ReadFile(hosts).find("0.0.0.0 typora-update-cdn.invalid"), std::string::npos);
}

TEST_F(ServiceProcess, StartupPipeQueuesTheAuditWithoutBlocking) {
    StartService();
    const auto connected = sys::ConnectLocalSocket(PipePath(m_root.Root().string(), kStartupPipe));
    ASSERT_TRUE(connected.Ok()) << connected.error;
    const int fd = connected.value;
    const std::string id = sys::NewGuidHex();
    // This pipe takes protocol version 1, unlike the maintenance pipe's 2, and answers the test
    // program although that is not the installed client. The newline ends the message.
    const std::string request =
        "{\"protocolVersion\":1,\"expectedServiceVersion\":\"3.2.7\",\"requestId\":\"" + id +
        "\",\"command\":\"app-startup\"}\n";
    ASSERT_TRUE(sys::WriteFully(fd, request.data(), request.size()).Ok());
    std::string reply;
    char c;
    // Reads one byte at a time up to the newline. A closed connection or an error also ends the
    // loop, and c is looked at after a successful read, not before.
    while (sys::ReadSome(fd, &c, 1) == 1 && c != '\n') {
        reply.push_back(c);
    }
    sys::CloseDescriptor(fd);
    EXPECT_NE(reply.find("\"requestId\":\"" + id + "\""), std::string::npos) << reply;
    EXPECT_NE(
        reply.find("\"status\":\"ok\",\"exitCode\":0,\"detail\":\"fixed LocalSystem startup audit was queued "
                   "without blocking the app\""),
        std::string::npos)
        << reply;
}

TEST_F(ServiceProcess, ServiceHostRefusesToRunFromAnotherPath) {
    // The test runs as root and an installed copy exists, so the path is the one thing wrong here.
    TRunResult r = RunProgram(BRIGHTWING_WORKER_EXE, {"--service"}, Env());
    EXPECT_EQ(r.code, 2u);
    EXPECT_NE(
        r.out.find("the maintenance service host must run as LocalSystem from the protected installed path"),
        std::string::npos);
}

}  // namespace
}  // namespace np::broker::worker

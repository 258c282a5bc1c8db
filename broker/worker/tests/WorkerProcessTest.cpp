// The worker as a process on a prepared system root: its exit codes and what it changes.
#include <gtest/gtest.h>

#include "broker/tests/TestSupport.h"
#include "broker/worker/CleanupLog.h"
#include "broker/worker/HostsContainment.h"
#include "broker/worker/NetworkContainment.h"
#include "broker/worker/Persistence.h"
#include "broker/worker/Worker.h"
#include "platform/system/Entries.h"
#include "platform/system/SystemRegistry.h"

namespace np::broker::worker {
namespace {

using test::CTempRoot;
using test::ReadFile;
using test::RunProgram;
using test::TRunResult;
using test::WriteFile;
namespace fs = std::filesystem;

// The worker finds a user's profile from the token's identity: the user running the test.
std::string Name() {
    const std::string name = sys::UserName(sys::EffectiveUser());
    return name.empty() ? "uid-" + std::to_string(sys::EffectiveUser()) : name;
}
std::string Me() {
    return "Users/" + Name();
}

class WorkerProcess : public ::testing::Test {
protected:
    WorkerProcess() { fs::create_directories(Etc()); }
    fs::path Host(const std::string& rel) const { return m_root.Root() / "C" / rel; }
    fs::path Etc() const { return m_root.System32() / "drivers" / "etc"; }
    fs::path RunState() const { return Host("Registry/HKLM/SOFTWARE/Brightwing/SecurityCleanup"); }
    TRunResult Run(const std::vector<std::string>& args, const std::string& token) const {
        return RunProgram(
            BRIGHTWING_WORKER_EXE, args,
            {"BRIGHTWING_SYSTEM_ROOT=" + m_root.Root().string(), "BRIGHTWING_STANDIN_TOKEN=" + token});
    }
    // A machine with the hosts file contained and the last run recorded as clean.
    void MakeCleanAndContained() const {
        WriteFile(Etc() / "hosts", MergeMaliciousHostsContent("127.0.0.1 localhost\r\n", Domains()).content);
        fs::create_directories(Host(Me()));
        sys::CSystemRegistry registry(m_root.Root().string());
        sys::CSafeFiles files(m_root.Root().string());
        CIndicators indicators(DecodeMalwareCleanupConfig(BuiltInConfigJson()).value);
        CCleanupEvents quiet(nullptr);
        TNetworkContext network{registry, indicators, quiet,
                                ExactProgramPaths(indicators, KnownProfiles(files))};
        EnsureNetworkContainment(network);
        fs::create_directories(RunState());
        WriteFile(RunState() / "Status", "ok\n");
        WriteFile(RunState() / "Version", "3.2.7\n");
    }
    static std::vector<std::string> Domains() {
        std::vector<std::string> d;
        std::string json = ReadFile(BRIGHTWING_CONFIG_JSON);
        std::size_t at = json.find("\"maliciousDomains\"");
        std::size_t end = json.find(']', at);
        for (std::size_t q = json.find('"', json.find('[', at)); q < end; q = json.find('"', q + 1)) {
            std::size_t close = json.find('"', q + 1);
            d.push_back(json.substr(q + 1, close - q - 1));
            q = close;
        }
        return d;
    }

    CTempRoot m_root;
};

TEST_F(WorkerProcess, InvalidArgumentsEndWith64) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--cleanup", "--guard"}, "brightwing requires exactly one maintenance"},
        {{"--cleanup", "--caller-profile", "C:\\Users\\b"}, "--caller-profile is reserved"},
        {{"--guard", "--elevated-child"}, "--elevated-child is not valid for this mode"},
        {{"--cleanup", "--service-child", "--caller-profile", "C:\\Users\\b"},
         "invalid service child: the Brightwing maintenance worker must run from the protected installed "
         "path"},
    };
    for (const auto& [args, message] : cases) {
        TRunResult r = Run(args, "elevated");
        EXPECT_EQ(r.code, 64u) << message;
        EXPECT_EQ(r.err.rfind(message, 0), 0u) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(WorkerProcess, CleanContainedMachineNeedsNoElevation) {
    MakeCleanAndContained();
    TRunResult r = Run({"--cleanup"}, "limited");
    EXPECT_EQ(r.code, 0u) << r.out << r.err;
    EXPECT_NE(r.out.find("\"status\":\"skipped\",\"detail\":\"preflight found no known indicators\""),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("BRIGHTWING_ELEVATION_REQUIRED"), std::string::npos);
    EXPECT_NE(r.out.find("\"action\":\"firewall-runtime\",\"target\":\"system\""), std::string::npos)
        << r.out;
}

TEST_F(WorkerProcess, PersistenceAloneIsFoundByThePreflight) {
    MakeCleanAndContained();
    sys::CSystemRegistry(m_root.Root().string())
        .SetValue("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Helper",
                  "wscript C:\\ProgramData\\x\\lw_d.js");
    TRunResult r = Run({"--cleanup"}, "limited");
    EXPECT_EQ(r.code, 740u) << r.out;
    EXPECT_NE(r.out.find("registry-persistence:HKLM\\\\Software\\\\Microsoft"), std::string::npos) << r.out;
}

TEST_F(WorkerProcess, InfectedMachineAsksForElevationWithTheMarkerLine) {
    MakeCleanAndContained();
    WriteFile(Host(Me() + "/AppData/Local/swc/swc.exe"), "payload");
    TRunResult r = Run({"--cleanup"}, "limited");
    EXPECT_EQ(r.code, 740u);
    EXPECT_NE(r.out.find("\"detail\":\"full-cleanup\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("path:C:\\\\Users\\\\" + Name() + "\\\\AppData\\\\Local\\\\swc\\\\swc.exe"),
              std::string::npos);
    EXPECT_NE(r.out.find("\nBRIGHTWING_ELEVATION_REQUIRED\n"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(Host(Me() + "/AppData/Local/swc/swc.exe"))) << "nothing changes before elevation";

    TRunResult child = Run({"--cleanup", "--elevated-child"}, "limited");
    EXPECT_EQ(child.code, 2u);
    EXPECT_NE(child.out.find("elevated child does not have an administrator token"), std::string::npos);
    EXPECT_EQ(child.out.find("BRIGHTWING_ELEVATION_REQUIRED"), std::string::npos);
}

TEST_F(WorkerProcess, ElevatedCleanupContainsRemovesAndReportsWhatItCouldNotDo) {
    // A second name for one payload file: it can never be deleted safely, so the run is partial.
    WriteFile(Host(Me() + "/AppData/Local/updeta/updeta.exe"), "payload");
    fs::create_hard_link(Host(Me() + "/AppData/Local/updeta/updeta.exe"),
                         Host(Me() + "/AppData/Local/kept-link"));
    WriteFile(Etc() / "hosts", "10.0.0.9 " + Domains()[0] + " intranet # note\r\n");
    WriteFile(Host(Me() + "/AppData/Local/swc/swc.exe"), "payload");
    WriteFile(Host("Windows/Temp/lw_d.zip"), "drop");
    WriteFile(Host(Me() + "/AppData/Local/notes.txt"), "mine");
    TRunResult r = Run({"--cleanup", "--force", "--elevated-child"}, "elevated");
    EXPECT_EQ(r.code, 2u) << r.err;
    EXPECT_NE(r.out.find("refusing to delete an object with 2 hard links"), std::string::npos);
    EXPECT_FALSE(fs::exists(Host(Me() + "/AppData/Local/swc/swc.exe")));
    EXPECT_FALSE(fs::exists(Host("Windows/Temp/lw_d.zip")));
    EXPECT_EQ(ReadFile(Host(Me() + "/AppData/Local/notes.txt")), "mine");
    const std::string hosts = ReadFile(Etc() / "hosts");
    EXPECT_EQ(
        hosts.rfind(
            "10.0.0.9 intranet # note\r\n0.0.0.0 " + Domains()[0] + "\r\n::1 " + Domains()[0] + "\r\n", 0),
        0u)
        << hosts;
    EXPECT_EQ(ReadFile(Etc() / "hosts.brightwing.bak"), "10.0.0.9 " + Domains()[0] + " intranet # note\r\n");
    EXPECT_EQ(ReadFile(RunState() / "Status"), "partial\n");
    EXPECT_NE(
        r.out.find(
            "\"phase\":\"environment\",\"action\":\"finish\",\"target\":\"system\",\"status\":\"partial\""),
        std::string::npos);
    EXPECT_NE(r.out.find("\"pass\":2,\"phase\":\"summary\""), std::string::npos);
}

}  // namespace
}  // namespace np::broker::worker

namespace np::broker::worker {
namespace {

TEST_F(WorkerProcess, BrokerRelaunchesElevatedAndTheElevatedWorkerContainsTheHosts) {
    MakeCleanAndContained();
    WriteFile(Host(Me() + "/AppData/Local/swc/swc.exe"), "payload");
    TRunResult r = RunProgram(BRIGHTWING_EXE, {"--cleanup"},
                              {"BRIGHTWING_SYSTEM_ROOT=" + m_root.Root().string(),
                               "BRIGHTWING_STANDIN_TOKEN=limited", "BRIGHTWING_STANDIN_PROMPT=accept"});
    // The elevated copy's output stays with it; its exit code (a clean finish) comes back.
    EXPECT_EQ(r.code, 0u) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(
        r.out.find(
            "BRIGHTWING_ELEVATION_REQUIRED\nBRIGHTWING_ELEVATION_REQUESTED\nBRIGHTWING_ELEVATION_STARTED\n"),
        std::string::npos)
        << r.out;
    EXPECT_FALSE(fs::exists(Host(Me() + "/AppData/Local/swc/swc.exe")));
    EXPECT_TRUE(m_root.TempEntries().empty());
}

}  // namespace
}  // namespace np::broker::worker

namespace np::broker::worker {
namespace {

TEST(CleanupLogPath, OnlyTheFixedLocationInsideTheRoamingDataIsTaken) {
    const std::string profile = "C:\\Users\\ann";
    const std::string fallback = "C:\\Users\\ann\\AppData\\Roaming\\Brightwing\\Crashpad\\reports\\main.log";
    const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
        {std::nullopt, fallback},
        {"C:\\Users\\ann\\AppData\\Roaming\\Other\\Crashpad\\reports\\main.log",
         "C:\\Users\\ann\\AppData\\Roaming\\Other\\Crashpad\\reports\\main.log"},
        {"C:\\Windows\\Temp\\Crashpad\\reports\\main.log", fallback},
        {"C:\\Users\\ann\\AppData\\Roaming\\x\\reports\\main.log", fallback},
        {"C:\\Users\\ann\\AppData\\Roaming\\Crashpad\\reports\\other.log", fallback},
        {"C:\\Users\\ann\\AppData\\Roaming\\..\\Crashpad\\reports\\main.log", fallback},
        {"\\\\server\\share\\Crashpad\\reports\\main.log", fallback},
    };
    for (const auto& [given, expected] : cases) {
        EXPECT_EQ(ResolveLogPath(given, profile), expected) << given.value_or("(none)");
    }
}

TEST_F(WorkerProcess, ElevatedChildAppendsItsEventsToTheFixedLogOnly) {
    MakeCleanAndContained();
    const fs::path log = Host(Me() + "/AppData/Roaming/Brightwing/Crashpad/reports/main.log");
    TRunResult r =
        Run({"--cleanup", "--elevated-child", "--log-file", "C:\\Windows\\Temp\\main.log"}, "elevated");
    EXPECT_EQ(r.code, 0u) << r.out;
    EXPECT_FALSE(fs::exists(Host("Windows/Temp/main.log")));
    const std::string text = ReadFile(log);
    ASSERT_FALSE(text.empty());
    const std::string first = text.substr(0, text.find("\r\n"));
    // "yyyy-MM-dd HH:mm:ss:fff [SECURITY-CLEANUP] {json}"
    ASSERT_GT(first.size(), 44u);
    EXPECT_EQ(first[4], '-');
    EXPECT_EQ(first[10], ' ');
    EXPECT_EQ(first[19], ':');
    EXPECT_EQ(first.substr(23, 21), " [SECURITY-CLEANUP] {");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::count(r.out.begin(), r.out.end(), '\n'));

    // A log file with a second name is never written.
    fs::remove(log);
    WriteFile(log, "");
    fs::create_hard_link(log, Host("other-name.log"));
    TRunResult again = Run({"--cleanup", "--elevated-child"}, "elevated");
    EXPECT_EQ(again.code, 0u);
    EXPECT_EQ(ReadFile(log), "");
}

}  // namespace
}  // namespace np::broker::worker

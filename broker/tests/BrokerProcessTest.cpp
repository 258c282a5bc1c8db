// The broker as a process: exit codes, the error line, marker lines, what its children receive.
#include <gtest/gtest.h>

#include <algorithm>

#include "broker/Payloads.h"
#include "broker/tests/TestSupport.h"
#include "platform/system/Entries.h"

namespace np::broker::test {
namespace {

class BrokerProcess : public ::testing::Test {
protected:
    // The environment a test starts the broker with; `extra` entries are appended.
    std::vector<std::string> Env(const std::string& token, const std::string& action,
                                 const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> env = {
            "PATH=/usr/bin:/bin",
            "BRIGHTWING_SYSTEM_ROOT=" + m_root.Root().string(),
            "BRIGHTWING_STANDIN_TOKEN=" + token,
            "PROBE_REPORT=" + m_root.Report().string(),
            "PROBE_ACTION=" + action,
        };
        env.insert(env.end(), extra.begin(), extra.end());
        return env;
    }
    TRunResult Probe(const std::vector<std::string>& args, const std::vector<std::string>& env) const {
        return RunProgram(BRIGHTWING_PROBE_BROKER_EXE, args, env);
    }
    std::vector<TProbeStart> Starts() const { return ReadProbeReport(m_root.Report()); }

    CTempRoot m_root;
};

std::string ErrorLine(const std::string& message) {
    return "brightwing native broker: " + message + "\n";
}

TEST_F(BrokerProcess, RefusedCommandLineEndsWith64AndOneErrorLine) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "exactly one fixed maintenance mode is required"},
        {{"--cleanup", "--guard"}, "exactly one fixed maintenance mode is required"},
        {{"--cleanup", "--log-file"}, "--log-file requires one value"},
        {{"--export-service-worker", "--force"},
         "service worker export does not accept public options or elevation"},
    };
    for (const auto& [args, message] : cases) {
        TRunResult r = Probe(args, Env("limited", "exit:0"));
        EXPECT_EQ(r.code, 64u);
        EXPECT_EQ(r.err, ErrorLine(message));
        EXPECT_EQ(r.out, "");
    }
    EXPECT_FALSE(fs::exists(m_root.Report())) << "nothing may run for a refused command line";
}

TEST_F(BrokerProcess, WorkerGetsArgumentsAsTypedSanitizedEnvironmentAndItsCodeComesBack) {
    const std::vector<std::string> extra = {
        "Path=C:\\evil",
        "pAtH=also-evil",
        "DOTNET_gcServer=1",
        "COR_PROFILER={x}",
        "NODE_OPTIONS=--inspect",
        "OPENSSL_CONF=/tmp/x",
        "SSLKEYLOGFILE=/tmp/keys",
        "__COMPAT_LAYER=RunAsInvoker",
        "BRIGHTWING_MALWARE_CLEANUP=force",
        "USERNAME=alice",
        "=C:=C:\\work",
        "TEMP=/tmp/elsewhere",
    };
    TRunResult r = Probe({"--CLEANUP", "--Force", "--log-file", "C:\\Users\\a b\\main.log"},
                         Env("limited", "exit:5", extra));
    EXPECT_EQ(r.code, 5u);
    EXPECT_EQ(r.err, "");
    auto starts = Starts();
    ASSERT_EQ(starts.size(), 1u);
    const TProbeStart& w = starts[0];
    EXPECT_EQ(w.args,
              (std::vector<std::string>{"--CLEANUP", "--Force", "--log-file", "C:\\Users\\a b\\main.log"}));
    const std::string win = m_root.Windows().string();
    const std::string s32 = m_root.System32().string();
    const std::string pd = m_root.ProgramData().string();
    const std::vector<std::string> expected = {
        "ALLUSERSPROFILE=" + pd,
        "BRIGHTWING_STANDIN_TOKEN=limited",
        "BRIGHTWING_SYSTEM_ROOT=" + m_root.Root().string(),
        "ComSpec=" + s32 + "/cmd.exe",
        "DOTNET_EnableDiagnostics=0",
        "DOTNET_EnableDiagnostics_Debugger=0",
        "DOTNET_EnableDiagnostics_IPC=0",
        "DOTNET_EnableDiagnostics_Profiler=0",
        "Path=" + s32 + ";" + win + ";" + s32 + "/Wbem;" + s32 + "/WindowsPowerShell/v1.0",
        "PATHEXT=.COM;.EXE;.BAT;.CMD",
        "PROBE_ACTION=exit:5",
        "PROBE_REPORT=" + m_root.Report().string(),
        "ProgramData=" + pd,
        "PSModulePath=" + s32 + "/WindowsPowerShell/v1.0/Modules",
        "SystemRoot=" + win,
        "TEMP=" + win + "/Temp",
        "TMP=" + win + "/Temp",
        "USERNAME=alice",
        "windir=" + win,
    };
    EXPECT_EQ(w.env, expected);
    EXPECT_EQ(w.facts.at("cwd"), s32);
    EXPECT_EQ(w.facts.at("stdin-size"), "0");
    EXPECT_TRUE(m_root.TempEntries().empty()) << "the worker folder must be removed after the run";
}

TEST_F(BrokerProcess, WorkerFolderIsPrivateWhenElevatedAndInheritsOtherwise) {
    const unsigned mask = sys::CreationMask();
    struct TCase {
        const char* token;
        unsigned dirMode;
        unsigned fileMode;
    };
    for (const TCase& c : {TCase{"elevated", 0700, 0700}, TCase{"limited", 0777u & ~mask, 0777u & ~mask}}) {
        fs::remove(m_root.Report());
        TRunResult r = Probe({"--guard"}, Env(c.token, "exit:0"));
        EXPECT_EQ(r.code, 0u) << r.err;
        auto starts = Starts();
        ASSERT_EQ(starts.size(), 1u);
        const auto& f = starts[0].facts;
        const fs::path exe = f.at("exe");
        EXPECT_EQ(exe.filename(), "brightwing-worker.exe");
        EXPECT_EQ(exe.parent_path().parent_path(), m_root.Temp());
        const std::string folder = exe.parent_path().filename().string();
        EXPECT_EQ(folder.rfind(".brightwing-worker-", 0), 0u);
        EXPECT_EQ(folder.size(), std::string(".brightwing-worker-").size() + 32);
        EXPECT_TRUE(std::all_of(folder.end() - 32, folder.end(), [](char ch) {
            return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f');
        }));
        EXPECT_EQ(std::stoul(f.at("exe-dir-mode")), c.dirMode) << c.token;
        EXPECT_EQ(std::stoul(f.at("exe-mode")), c.fileMode) << c.token;
        EXPECT_TRUE(m_root.TempEntries().empty());
    }
}

TEST_F(BrokerProcess, LargeWorkerOutputIsForwardedWhole) {
    const std::size_t total = 200 * 1024;
    TRunResult r = Probe({"--guard"}, Env("limited", "flood:" + std::to_string(total)));
    EXPECT_EQ(r.code, 0u);
    ASSERT_EQ(r.out.size(), total);
    for (std::size_t i = 0; i < total; i += 4099) {
        ASSERT_EQ(r.out[i], static_cast<char>('a' + i % 26)) << i;
    }
}

TEST_F(BrokerProcess, ElevationRequestWithMarkerRelaunchesAndPassesTheElevatedCode) {
    TRunResult r =
        Probe({"--Cleanup", "--log-file", "C:\\Logs dir\\"},
              Env("limited", "elevate", {"BRIGHTWING_STANDIN_PROMPT=accept", "PROBE_ELEVATED_EXIT=5"}));
    EXPECT_EQ(r.code, 5u) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("BRIGHTWING_ELEVATION_REQUESTED\n"), std::string::npos);
    EXPECT_NE(r.out.find("BRIGHTWING_ELEVATION_STARTED\n"), std::string::npos);
    auto starts = Starts();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].args, (std::vector<std::string>{"--Cleanup", "--log-file", "C:\\Logs dir\\"}));
    // The elevated copy got the path back intact through the quoted parameter text.
    EXPECT_EQ(starts[1].args,
              (std::vector<std::string>{"--Cleanup", "--log-file", "C:\\Logs dir\\", "--elevated-child"}));
    EXPECT_NE(std::find(starts[1].env.begin(), starts[1].env.end(), "BRIGHTWING_STANDIN_TOKEN=elevated"),
              starts[1].env.end());
    EXPECT_TRUE(m_root.TempEntries().empty());
}

TEST_F(BrokerProcess, DeclinedPromptEndsWith3AndPrintsNothingButTheRequest) {
    TRunResult r =
        Probe({"--respond-hosts"}, Env("limited", "elevate", {"BRIGHTWING_STANDIN_PROMPT=decline"}));
    EXPECT_EQ(r.code, 3u);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("BRIGHTWING_ELEVATION_REQUESTED\n"), std::string::npos);
    EXPECT_EQ(r.out.find("BRIGHTWING_ELEVATION_STARTED"), std::string::npos);
    EXPECT_EQ(Starts().size(), 1u);
}

TEST_F(BrokerProcess, ElevationFailuresEndWith2AndTheirMessage) {
    struct TCase {
        std::vector<std::string> args;
        std::string token;
        std::string action;
        std::string prompt;
        std::string message;
        std::size_t workerStarts;
    };
    const std::vector<TCase> cases = {
        {{"--cleanup"},
         "limited",
         "elevate-nomarker",
         "accept",
         "worker returned ERROR_ELEVATION_REQUIRED without the fixed broker marker",
         1},
        {{"--guard"},
         "limited",
         "elevate",
         "accept",
         "non-privileged worker mode attempted to request elevation",
         1},
        {{"--brightwing-broker-elevated", "--cleanup"},
         "limited",
         "exit:0",
         "accept",
         "internal elevated broker mode requires an administrator token",
         0},
        {{"--brightwing-broker-elevated", "--cleanup"},
         "elevated",
         "elevate-always",
         "accept",
         "elevated worker requested a second elevation",
         1},
        {{"--cleanup"},
         "unreadable",
         "exit:0",
         "accept",
         "inspect broker token before worker extraction: OpenProcessToken: the process token is not readable",
         0},
        {{"--brightwing-broker-elevated", "--cleanup"},
         "unreadable",
         "exit:0",
         "accept",
         "OpenProcessToken: the process token is not readable",
         0},
        {{"--cleanup"}, "limited", "elevate", "broken", "ShellExecuteExW(runas): ", 1},
    };
    for (const auto& c : cases) {
        fs::remove(m_root.Report());
        TRunResult r = Probe(c.args, Env(c.token, c.action, {"BRIGHTWING_STANDIN_PROMPT=" + c.prompt}));
        EXPECT_EQ(r.code, 2u) << c.message;
        EXPECT_EQ(r.err.rfind(ErrorLine(c.message).substr(0, ErrorLine(c.message).size() - 1), 0), 0u)
            << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(Starts().size(), c.workerStarts) << c.message;
    }
}

TEST_F(BrokerProcess, ElevatedCopyAskingAgainFailsTheFirstBroker) {
    TRunResult r =
        Probe({"--cleanup"}, Env("limited", "elevate-always", {"BRIGHTWING_STANDIN_PROMPT=accept"}));
    // The elevated copy's own streams are not connected: only its exit code comes back.
    EXPECT_EQ(r.code, 2u);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Starts().size(), 2u);
}

TEST_F(BrokerProcess, MissingSystemFoldersStopBeforeAnythingRuns) {
    fs::remove_all(m_root.Temp());
    TRunResult r = Probe({"--cleanup"}, Env("limited", "exit:0"));
    EXPECT_EQ(r.code, 2u);
    EXPECT_EQ(
        r.err.rfind("brightwing native broker: trusted Windows temporary directory is unavailable: ", 0), 0u);
    fs::create_directories(m_root.Temp());
    fs::remove_all(m_root.ProgramData());
    r = Probe({"--cleanup"}, Env("limited", "exit:0"));
    EXPECT_EQ(r.code, 2u);
    EXPECT_EQ(
        r.err.rfind("brightwing native broker: resolve trusted ProgramData directory: trusted ProgramData "
                    "directory is unavailable: ",
                    0),
        0u)
        << r.err;
    EXPECT_FALSE(fs::exists(m_root.Report()));
    EXPECT_TRUE(m_root.TempEntries().empty());
}

}  // namespace
}  // namespace np::broker::test

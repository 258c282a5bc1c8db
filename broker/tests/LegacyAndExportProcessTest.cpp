// The legacy PowerShell modes, the worker export and tampered payloads, run through the real
// executables.
#include <gtest/gtest.h>

#include <algorithm>

#include "broker/LegacyCleanup.h"
#include "broker/Payloads.h"
#include "broker/tests/TestSupport.h"
#include "platform/core/ChildProcess.h"

namespace np::broker::test {
namespace {

class LegacyProcess : public ::testing::Test {
protected:
    std::vector<std::string> Env(const std::string& token, const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> env = {
            "BRIGHTWING_SYSTEM_ROOT=" + m_root.Root().string(),
            "BRIGHTWING_STANDIN_TOKEN=" + token,
            "PROBE_REPORT=" + m_root.Report().string(),
            "PROBE_ACTION=exit:7",
        };
        env.insert(env.end(), extra.begin(), extra.end());
        return env;
    }
    static std::string Find(const std::vector<std::string>& env, const std::string& name) {
        for (const auto& e : env) {
            if (e.rfind(name + "=", 0) == 0) {
                return e.substr(name.size() + 1);
            }
        }
        return "<unset>";
    }

    CTempRoot m_root;
};

TEST_F(LegacyProcess, ElevatedForcedCleanupFeedsTheScriptAndConfigurationToPowerShell) {
    m_root.InstallPowerShellProbe();
    TRunResult r = RunProgram(BRIGHTWING_EXE, {"--legacy-cleanup", "--FORCE"},
                              Env("elevated", {"BRIGHTWING_MALWARE_DOMAINS=inherited.invalid"}));
    EXPECT_EQ(r.code, 7u) << r.err;
    auto starts = ReadProbeReport(m_root.Report());
    ASSERT_EQ(starts.size(), 1u);
    const TProbeStart& ps = starts[0];
    EXPECT_EQ(ps.args, (std::vector<std::string>{"-NoLogo", "-NoProfile", "-NonInteractive", "-Command",
                                                 "$trustedScript=[Console]::In.ReadToEnd(); & "
                                                 "([ScriptBlock]::Create($trustedScript))"}));
    EXPECT_EQ(ps.facts.at("exe"), m_root.PowerShell().string());
    EXPECT_EQ(ps.facts.at("cwd"), m_root.System32().string());
    const std::string script = ReadFile(BRIGHTWING_SCRIPT_PS1);
    EXPECT_EQ(ps.facts.at("stdin-size"), std::to_string(script.size()));
    EXPECT_EQ(ps.facts.at("stdin-sha256"), HexLower(Sha256(script.data(), script.size())));

    EXPECT_EQ(Find(ps.env, "BRIGHTWING_MALWARE_CLEANUP"), "force");
    EXPECT_EQ(Find(ps.env, "BRIGHTWING_MALWARE_CLEANUP_MODE"), "cleanup");
    EXPECT_EQ(Find(ps.env, "BRIGHTWING_MALWARE_CLEANUP_PASS"), "0");
    EXPECT_EQ(Find(ps.env, "BRIGHTWING_MALWARE_CLEANUP_LOG"), "");
    EXPECT_EQ(Find(ps.env, "BRIGHTWING_MALWARE_CLEANUP_DIRECT_LOG"), "0");
    EXPECT_EQ(Find(ps.env, "BRIGHTWING_MALWARE_CLEANUP_VERSION"), "3.2.7");
    EXPECT_EQ(Find(ps.env, "BRIGHTWING_MALWARE_C2_PORT"), "8443");
    EXPECT_EQ(Find(ps.env, "BRIGHTWING_MALWARE_FIREWALL_RULE"), "Brightwing Malware C2 Outbound Block");
    const std::string domains = Find(ps.env, "BRIGHTWING_MALWARE_DOMAINS");
    EXPECT_EQ(std::count(domains.begin(), domains.end(), '\n'), 14) << "fifteen domains, one per line";
    EXPECT_EQ(domains.find("inherited.invalid"), std::string::npos);
    EXPECT_NE(domains.back(), '\n');
    const std::string ports = Find(ps.env, "BRIGHTWING_MALWARE_LOCAL_PORTS");
    EXPECT_EQ(std::count(ports.begin(), ports.end(), '\n'), 11);
    EXPECT_EQ(Find(ps.env, "PSModulePath"), m_root.System32().string() + "/WindowsPowerShell/v1.0/Modules");
}

TEST_F(LegacyProcess, RespondHostsNeverCarriesTheForceSwitch) {
    m_root.InstallPowerShellProbe();
    TRunResult r = RunProgram(BRIGHTWING_EXE, {"--legacy-respond-hosts"},
                              Env("elevated", {"BRIGHTWING_MALWARE_CLEANUP=force"}));
    EXPECT_EQ(r.code, 7u) << r.err;
    auto starts = ReadProbeReport(m_root.Report());
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(Find(starts[0].env, "BRIGHTWING_MALWARE_CLEANUP"), "<unset>");
    EXPECT_EQ(Find(starts[0].env, "BRIGHTWING_MALWARE_CLEANUP_MODE"), "respond-hosts");
}

TEST_F(LegacyProcess, PowerShellMustBeAFileInTheTrustedFolder) {
    TRunResult r = RunProgram(BRIGHTWING_EXE, {"--legacy-cleanup"}, Env("elevated"));
    EXPECT_EQ(r.code, 2u);
    EXPECT_EQ(r.err.rfind("brightwing native broker: trusted Windows PowerShell is unavailable: ", 0), 0u)
        << r.err;
    fs::create_directories(m_root.PowerShell());
    r = RunProgram(BRIGHTWING_EXE, {"--legacy-cleanup"}, Env("elevated"));
    EXPECT_EQ(r.code, 2u);
    EXPECT_EQ(r.err, "brightwing native broker: trusted Windows PowerShell path is not a file\n");
}

TEST_F(LegacyProcess, UnelevatedStartAsksForElevationAndTheElevatedCopyRunsTheScript) {
    m_root.InstallPowerShellProbe();
    TRunResult declined = RunProgram(BRIGHTWING_EXE, {"--legacy-cleanup"}, Env("limited"));
    EXPECT_EQ(declined.code, 3u);
    EXPECT_EQ(declined.out, "BRIGHTWING_ELEVATION_REQUESTED\n");
    EXPECT_FALSE(fs::exists(m_root.Report()));

    TRunResult accepted = RunProgram(BRIGHTWING_EXE, {"--legacy-cleanup", "--force"},
                                     Env("limited", {"BRIGHTWING_STANDIN_PROMPT=accept"}));
    EXPECT_EQ(accepted.code, 7u) << accepted.err;
    EXPECT_EQ(accepted.out, "BRIGHTWING_ELEVATION_REQUESTED\nBRIGHTWING_ELEVATION_STARTED\n");
    auto starts = ReadProbeReport(m_root.Report());
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(Find(starts[0].env, "BRIGHTWING_MALWARE_CLEANUP"), "force");

    TRunResult internal =
        RunProgram(BRIGHTWING_EXE, {"--brightwing-broker-elevated", "--legacy-cleanup"}, Env("limited"));
    EXPECT_EQ(internal.code, 2u);
    EXPECT_EQ(internal.err,
              "brightwing native broker: internal elevated broker mode requires an administrator token\n");
}

TEST(ExportProcess, WritesExactlyTheWorkerExecutable) {
    TRunResult r = RunProgram(BRIGHTWING_EXE, {"--export-service-worker"}, {});
    EXPECT_EQ(r.code, 0u);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out == ReadFile(BRIGHTWING_WORKER_EXE)) << "export differs from the built worker";
}

TEST(ExportProcess, ClosedStandardOutputIsAFailure) {
    // Start the broker through a shell-free wrapper: the child's fd 1 is closed before exec.
    np::TChildOptions options;
    options.captureErrors = true;
    options.closeOutput = true;
    np::CChildProcess broker;
    ASSERT_TRUE(broker.Start({BRIGHTWING_EXE, "--export-service-worker"}, options));
    const std::string err = broker.ReadAllOutput();
    const np::TChildExit end = broker.Wait();
    ASSERT_TRUE(end.exited);
    EXPECT_EQ(end.code, 2);
    EXPECT_EQ(err.rfind("brightwing native broker: export embedded service worker: ", 0), 0u) << err;
}

// A copy of a broker executable with one embedded block changed in place.
class TamperedBroker : public ::testing::Test {
protected:
    void SetUp() override { m_image = ReadFile(BRIGHTWING_PROBE_BROKER_EXE); }

    // Replaces the only occurrence of `from` by `to` (same size) and writes the executable.
    void Patch(const std::string& from, const std::string& to) {
        ASSERT_EQ(from.size(), to.size());
        std::size_t at = m_image.find(from);
        ASSERT_NE(at, std::string::npos);
        ASSERT_EQ(m_image.find(from, at + 1), std::string::npos) << "the block must be unique in the image";
        m_image.replace(at, from.size(), to);
    }
    void FlipByteInside(const std::string& block) {
        std::string changed = block;
        changed[changed.size() / 2] = static_cast<char>(changed[changed.size() / 2] ^ 0x01);
        Patch(block, changed);
    }
    TRunResult Run(const std::vector<std::string>& args) {
        const fs::path exe = m_root.Root() / "brightwing-copy";
        WriteFile(exe, m_image);
        fs::permissions(exe, fs::perms::owner_all);
        return RunProgram(
            exe.string(), args,
            {"BRIGHTWING_SYSTEM_ROOT=" + m_root.Root().string(), "BRIGHTWING_STANDIN_TOKEN=elevated",
             "PROBE_REPORT=" + m_root.Report().string(), "PROBE_ACTION=exit:0"});
    }
    static std::string Payload(const char* file) { return ReadFile(fs::path(BRIGHTWING_PAYLOAD_DIR) / file); }

    CTempRoot m_root;
    std::string m_image;
};

TEST_F(TamperedBroker, UntouchedCopyRuns) {
    m_root.InstallPowerShellProbe();
    EXPECT_EQ(Run({"--legacy-cleanup"}).code, 0u);
    EXPECT_EQ(Run({"--guard"}).code, 0u);
    EXPECT_EQ(ReadProbeReport(m_root.Report()).size(), 2u);
}

TEST_F(TamperedBroker, FlippedScriptByteIsRefusedBeforePowerShellStarts) {
    m_root.InstallPowerShellProbe();
    FlipByteInside(Payload("probe_SCRIPT.gz"));
    TRunResult r = Run({"--legacy-cleanup"});
    EXPECT_EQ(r.code, 2u);
    EXPECT_EQ(r.err.rfind("brightwing native broker: decompress embedded Windows cleanup script: ", 0), 0u)
        << r.err;
    EXPECT_FALSE(fs::exists(m_root.Report()));
}

TEST_F(TamperedBroker, WrongConfigurationLengthIsRefusedBeforePowerShellStarts) {
    m_root.InstallPowerShellProbe();
    const std::string json = ReadFile(BRIGHTWING_CONFIG_JSON);
    std::string length = std::to_string(json.size());
    std::string wrong = length;
    wrong.back() = wrong.back() == '9' ? '8' : static_cast<char>(wrong.back() + 1);
    Patch(std::string(1, '\0') + length + std::string(1, '\0'),
          std::string(1, '\0') + wrong + std::string(1, '\0'));
    TRunResult r = Run({"--legacy-cleanup"});
    EXPECT_EQ(r.code, 2u);
    EXPECT_EQ(r.err,
              "brightwing native broker: embedded malware cleanup configuration does not match its signed "
              "length\n");
    EXPECT_FALSE(fs::exists(m_root.Report()));
}

TEST_F(TamperedBroker, FlippedWorkerByteIsRefusedBeforeAnythingIsWritten) {
    const std::string worker = ReadFile(BRIGHTWING_PROBE_EXE);
    // A stretch of the probe's code that also stands in the broker only as the embedded copy.
    const std::string block = worker.substr(worker.size() / 2, 4096);
    FlipByteInside(block);
    TRunResult r = Run({"--guard"});
    EXPECT_EQ(r.code, 2u);
    EXPECT_EQ(r.err, "brightwing native broker: embedded worker does not match its signed SHA-256\n");
    EXPECT_FALSE(fs::exists(m_root.Report()));
    EXPECT_TRUE(m_root.TempEntries().empty());
    r = Run({"--export-service-worker"});
    EXPECT_EQ(r.code, 2u);
    EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace np::broker::test

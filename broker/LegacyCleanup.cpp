/*
 * Runs the embedded cleanup script in Windows PowerShell, with the script on standard input and
 * the configuration in environment variables. RunLegacyPowerShellInvocation looks at the process
 * token first: an elevated broker goes on to RunEmbeddedPowerShellCleanup, and one that is neither
 * elevated nor marked hands its arguments to ElevateBroker. The run checks both payloads before it
 * locates PowerShell, builds the environment and starts the child. Failures found here give code 2
 * with a message, while a finished child gives its own exit code and no message.
 */
#include "broker/LegacyCleanup.h"

#include "broker/BoundedForwardWriter.h"
#include "broker/Elevation.h"
#include "platform/system/Descriptors.h"

namespace np::broker {

namespace {

// Puts line feeds between items and none at the end, since one environment variable has to carry a
// whole list. An item that itself held a line feed would read as two entries.
std::string JoinLines(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            out.push_back('\n');
        }
        out += items[i];
    }
    return out;
}

// Converts to decimal and uses the overload above: 80 and 443 become "80", a line feed and "443".
std::string JoinLines(const std::vector<std::int64_t>& items) {
    std::vector<std::string> text;
    for (auto v : items) {
        text.push_back(std::to_string(v));
    }
    return JoinLines(text);
}

bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Folds just A to Z, so the result does not depend on the locale and other bytes must
        // match exactly.
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
        if (x != y) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string TrustedPowerShellPath(const std::string& windowsDirectory) {
    // Built from the given directory rather than searched for through PATH, so a program of the
    // same name elsewhere is not picked up.
    return JoinPath(windowsDirectory, "System32/WindowsPowerShell/v1.0/powershell.exe");
}

std::vector<std::string> PowerShellArguments() {
    // -NoProfile keeps profile scripts from running ahead of the loader. -NonInteractive suits a
    // child whose standard input is taken up by the script and cannot answer prompts.
    return {"-NoLogo", "-NoProfile", "-NonInteractive", "-Command", kPowerShellLoader};
}

// Expects the mode without its "--legacy-" prefix. The list separators and variable names form the
// contract with the embedded script, so a change here must be matched there.
sys::TResult<std::vector<std::string>> LegacyCleanupEnvironment(sys::ISystem& system,
                                                                const std::string& windowsDirectory,
                                                                const std::string& mode, bool force,
                                                                const TMalwareCleanupConfig& c) {
    TEnvOverrides overrides = {
        {"BRIGHTWING_MALWARE_CLEANUP_PASS", "0"},
        {"BRIGHTWING_MALWARE_CLEANUP_LOG", ""},
        {"BRIGHTWING_MALWARE_CLEANUP_DIRECT_LOG", "0"},
        {"BRIGHTWING_MALWARE_CLEANUP_VERSION", c.Version},
        {"BRIGHTWING_MALWARE_CLEANUP_MODE", mode},
        {"BRIGHTWING_MALWARE_DOMAINS", JoinLines(c.MaliciousDomains)},
        {"BRIGHTWING_MALWARE_TEXT_INDICATORS", JoinLines(c.TextIndicators)},
        {"BRIGHTWING_MALWARE_TASK_NAMES", JoinLines(c.TaskNames)},
        {"BRIGHTWING_MALWARE_TEMP_ARTIFACTS", JoinLines(c.TempArtifactNames)},
        {"BRIGHTWING_MALWARE_LOCAL_PORTS", JoinLines(c.LocalBackdoorPorts)},
        {"BRIGHTWING_MALWARE_C2_ADDRESSES", JoinLines(c.C2RemoteAddresses)},
        {"BRIGHTWING_MALWARE_C2_PORT", std::to_string(c.C2RemotePort)},
        {"BRIGHTWING_MALWARE_FIREWALL_RULE", c.ContainmentFirewallRuleName},
        {"BRIGHTWING_MALWARE_FIREWALL_UDP_RULE", c.ContainmentUDPFirewallRuleName},
        {"BRIGHTWING_MALWARE_PROGRAM_FIREWALL_PREFIX", c.ProgramFirewallRuleNamePrefix},
        {"BRIGHTWING_MALWARE_PROGRAM_PATHS", JoinLines(c.MaliciousProgramRelativePaths)},
    };
    if (force) {
        // Added just for a forced run; otherwise this name is absent from the overrides instead of
        // being set to some other value.
        overrides.emplace_back("BRIGHTWING_MALWARE_CLEANUP", "force");
    }
    return SanitizedEnvironmentWithOverrides(system, windowsDirectory, overrides);
}

TExitResult RunEmbeddedPowerShellCleanup(sys::ISystem& system, const TEmbeddedPayloads& payloads,
                                         const std::string& mode, bool force, const TBrokerStreams& streams) {
    // The script is inflated and checked in memory first, so a damaged payload ends the run before
    // a process is started.
    auto script = DecompressEmbeddedPayload(kScriptPayloadName, payloads.script.data, payloads.script.size,
                                            kScriptPayloadCap, payloads.script.expectedLength,
                                            payloads.script.expectedSha256);
    if (!script.Ok()) {
        return {2, script.error};
    }
    auto config = LoadEmbeddedMalwareCleanupConfig(payloads.config);
    if (!config.Ok()) {
        return {2, config.error};
    }
    auto windows = TrustedWindowsDirectory(system);
    if (!windows.Ok()) {
        return {2, windows.error};
    }
    const std::string powershell = TrustedPowerShellPath(windows.value);
    const auto kind = sys::PathKind(powershell);
    if (!kind.Ok()) {
        return {2, "trusted Windows PowerShell is unavailable: " + kind.error};
    }
    // A path that exists but is a directory passes the previous check, so it is refused
    // separately.
    if (kind.value == sys::EPathKind::Directory) {
        return {2, "trusted Windows PowerShell path is not a file"};
    }
    std::string plainMode = mode;
    // With position 0, rfind is a starts-with test. The prefix has 9 characters, so
    // "--legacy-respond-hosts" becomes "respond-hosts"; a mode without the prefix stays unchanged.
    if (plainMode.rfind("--legacy-", 0) == 0) {
        plainMode.erase(0, 9);
    }
    auto env = LegacyCleanupEnvironment(system, windows.value, plainMode, force, config.value);
    if (!env.Ok()) {
        return {2, env.error};
    }
    // The output callbacks below hold references to these two writers, so they must stay alive
    // until RunProcess returns.
    CBoundedForwardWriter out(streams.stdoutFd, kForwardTailLimit);
    CBoundedForwardWriter err(streams.stderrFd, kForwardTailLimit);
    sys::TProcessSpec spec;
    spec.program = powershell;
    spec.arguments = PowerShellArguments();
    spec.workingDirectory = JoinPath(windows.value, "System32");
    spec.environment = std::move(env.value);
    // Feeds the loader, which reads standard input to its end. The script text thus appears
    // neither on the command line nor in a file written here.
    spec.standardInput = std::move(script.value);
    spec.hidden = true;
    spec.creationFlags = sys::kCreateNoWindow;
    spec.standardOutput = [&](const char* d, std::size_t n) { out.Write(d, n); };
    spec.standardError = [&](const char* d, std::size_t n) { err.Write(d, n); };
    auto result = system.RunProcess(spec);
    if (!result.Ok()) {
        return {2, "start trusted Windows PowerShell cleanup: " + result.error};
    }
    // The child may itself exit with 2; the empty error text tells that apart from a failure of
    // the broker.
    return {result.value, {}};
}

TExitResult RunLegacyPowerShellInvocation(sys::ISystem& system, const TEmbeddedPayloads& payloads,
                                          const TInvocation& invocation, const TBrokerStreams& streams) {
    auto elevated = IsCurrentProcessElevated(system);
    if (!elevated.Ok()) {
        return {2, "inspect broker token before legacy cleanup: " + elevated.error};
    }
    if (elevated.value) {
        bool force = false;
        if (invocation.mode == "--legacy-cleanup") {
            // TInvocation has no force field, so the flag is looked up again in the forwarded
            // arguments, which keep their typed case. ParseInvocation allows this mode no option
            // that takes a value, so a match cannot be some other option's value.
            for (const auto& arg : invocation.forwarded) {
                force = force || EqualsIgnoreCase(arg, "--force");
            }
        }
        return RunEmbeddedPowerShellCleanup(system, payloads, invocation.mode, force, streams);
    }
    // The marker limits elevation to one attempt: a marked copy that still lacks the token falls
    // through to the error instead of asking again.
    if (!invocation.internal) {
        return ElevateBroker(system, invocation.forwarded, streams.stdoutFd);
    }
    return {2, "internal elevated broker mode requires an administrator token"};
}

}  // namespace np::broker

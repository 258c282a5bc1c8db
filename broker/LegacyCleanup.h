// The two legacy modes: the embedded cleanup script run by the system's own Windows PowerShell,
// with the configuration in environment variables.
#pragma once

#include <string>
#include <vector>

#include "broker/CleanupConfig.h"
#include "broker/Invocation.h"
#include "broker/Payloads.h"
#include "broker/TrustedEnvironment.h"
#include "platform/system/System.h"

namespace np::broker {

// Reads the whole of standard input as the script and runs it.
constexpr const char* kPowerShellLoader =
    "$trustedScript=[Console]::In.ReadToEnd(); & ([ScriptBlock]::Create($trustedScript))";

std::string TrustedPowerShellPath(const std::string& windowsDirectory);
std::vector<std::string> PowerShellArguments();

sys::TResult<std::vector<std::string>> LegacyCleanupEnvironment(sys::ISystem& system,
                                                                const std::string& windowsDirectory,
                                                                const std::string& mode, bool force,
                                                                const TMalwareCleanupConfig& config);

struct TBrokerStreams {
    int stdoutFd = 1;
    int stderrFd = 2;
};

TExitResult RunEmbeddedPowerShellCleanup(sys::ISystem& system, const TEmbeddedPayloads& payloads,
                                         const std::string& mode, bool force, const TBrokerStreams& streams);

TExitResult RunLegacyPowerShellInvocation(sys::ISystem& system, const TEmbeddedPayloads& payloads,
                                          const TInvocation& invocation, const TBrokerStreams& streams);

}  // namespace np::broker

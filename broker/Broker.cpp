#include "broker/Broker.h"

#include "broker/Elevation.h"
#include "broker/Invocation.h"
#include "broker/LockedWorker.h"
#include "platform/system/Descriptors.h"

namespace np::broker {

TExitResult Run(sys::ISystem& system, const TEmbeddedPayloads& payloads, const std::vector<std::string>& args,
                const TBrokerStreams& streams) {
    TInvocation inv = ParseInvocation(args);
    if (!inv.error.empty()) {
        return {kExitBadCommandLine, inv.error};
    }
    if (inv.mode == "--legacy-cleanup" || inv.mode == "--legacy-respond-hosts") {
        return RunLegacyPowerShellInvocation(system, payloads, inv, streams);
    }
    if (inv.mode == "--export-service-worker") {
        return ExportEmbeddedServiceWorker(payloads.worker, streams.stdoutFd);
    }
    if (inv.internal) {
        auto elevated = IsCurrentProcessElevated(system);
        if (!elevated.Ok()) {
            return {kExitBrokerFailure, elevated.error};
        }
        if (!elevated.value) {
            return {kExitBrokerFailure, "internal elevated broker mode requires an administrator token"};
        }
        std::vector<std::string> workerArgs = inv.forwarded;
        workerArgs.emplace_back("--elevated-child");
        TWorkerRun run = RunWorker(system, payloads.worker, workerArgs, streams.stdoutFd, streams.stderrFd);
        if (!run.error.empty()) {
            return {kExitBrokerFailure, run.error};
        }
        if (run.exitCode == sys::kExitElevationRequired) {
            return {kExitBrokerFailure, "elevated worker requested a second elevation"};
        }
        return {run.exitCode, {}};
    }
    TWorkerRun run = RunWorker(system, payloads.worker, inv.forwarded, streams.stdoutFd, streams.stderrFd);
    if (!run.error.empty()) {
        return {kExitBrokerFailure, run.error};
    }
    if (run.exitCode != sys::kExitElevationRequired) {
        return {run.exitCode, {}};
    }
    if (!HasExactLine(run.stdoutTail, kElevationRequiredLine)) {
        return {kExitBrokerFailure,
                "worker returned ERROR_ELEVATION_REQUIRED without the fixed broker marker"};
    }
    if (!IsElevatableMode(inv.mode)) {
        return {kExitBrokerFailure, "non-privileged worker mode attempted to request elevation"};
    }
    return ElevateBroker(system, inv.forwarded, streams.stdoutFd);
}

int BrokerMain(int argc, char** argv, const TEmbeddedPayloads& payloads) {
    // A closed output pipe is an error to report, not a reason to die silently.
    sys::IgnoreBrokenPipe();
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.emplace_back(argv[i]);
    }
    TExitResult result = Run(sys::LinuxSystem(), payloads, args, TBrokerStreams{});
    if (!result.error.empty() && sys::StandardErrorIsOpen()) {
        const std::string line = std::string(kErrorLinePrefix) + result.error + "\n";
        sys::WriteFully(2, line.data(), line.size());
    }
    return sys::ExitStatusFromCode(result.code);
}

}  // namespace np::broker

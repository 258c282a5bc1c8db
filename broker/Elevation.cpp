#include "broker/Elevation.h"

#include "broker/Invocation.h"
#include "broker/TrustedEnvironment.h"
#include "platform/system/CommandLine.h"
#include "platform/system/Descriptors.h"

namespace np::broker {

namespace {

void PrintLine(int fd, const std::string& line) {
    const std::string text = line + "\n";
    sys::WriteFully(fd, text.data(), text.size());
}

}  // namespace

sys::TResult<bool> IsCurrentProcessElevated(sys::ISystem& system) {
    return system.IsProcessElevated();
}

TExitResult ElevateBroker(sys::ISystem& system, const std::vector<std::string>& forwarded, int stdoutFd) {
    auto exe = system.ExecutablePath();
    if (!exe.Ok()) {
        return {2, "resolve broker executable: " + exe.error};
    }
    if (exe.value.empty() || exe.value[0] != '/') {
        const auto cwd = sys::WorkingDirectory();
        if (!cwd.Ok()) {
            return {2, "normalize broker executable: " + cwd.error};
        }
        exe.value = cwd.value + "/" + exe.value;
    }
    const std::string self = CleanPath(exe.value);
    auto windows = TrustedWindowsDirectory(system);
    if (!windows.Ok()) {
        return {2, windows.error};
    }
    std::vector<std::string> args;
    args.reserve(forwarded.size() + 1);
    args.emplace_back(kInternalElevationMarker);
    args.insert(args.end(), forwarded.begin(), forwarded.end());
    const std::string parameters = sys::JoinWindowsArguments(args);

    PrintLine(stdoutFd, kElevationRequestedLine);
    sys::TElevatedStart started = system.StartElevated(self, parameters, JoinPath(windows.value, "System32"));
    if (started.systemError == sys::kErrorCancelled) {
        return {3, {}};
    }
    if (started.systemError != 0 || !started.error.empty()) {
        return {2, "ShellExecuteExW(runas): " + started.error};
    }
    if (started.pid <= 0) {
        return {2, "ShellExecuteExW did not return the elevated process"};
    }
    PrintLine(stdoutFd, kElevationStartedLine);
    auto code = system.WaitProcess(started.pid);
    if (!code.Ok()) {
        return {2, "wait for elevated broker: " + code.error};
    }
    return {code.value, {}};
}

}  // namespace np::broker

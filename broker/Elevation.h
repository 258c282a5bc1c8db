// Relaunching the broker with administrator rights through the elevation prompt.
#pragma once

#include <string>
#include <vector>

#include "broker/Payloads.h"
#include "platform/system/System.h"

namespace np::broker {

constexpr const char* kElevationRequiredLine = "BRIGHTWING_ELEVATION_REQUIRED";
constexpr const char* kElevationRequestedLine = "BRIGHTWING_ELEVATION_REQUESTED";
constexpr const char* kElevationStartedLine = "BRIGHTWING_ELEVATION_STARTED";

sys::TResult<bool> IsCurrentProcessElevated(sys::ISystem& system);

// Starts an elevated copy of the broker with the internal marker in front of `forwarded`,
// waits for it and returns its exit code (3 when the user declines). Marker lines go to
// `stdoutFd`.
TExitResult ElevateBroker(sys::ISystem& system, const std::vector<std::string>& forwarded, int stdoutFd);

}  // namespace np::broker

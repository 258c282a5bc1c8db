// Trusted system folders (asked from the system, never from the inherited environment) and
// the sanitized environment every child of the broker receives.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/system/System.h"

namespace np::broker {

using TEnvOverrides = std::vector<std::pair<std::string, std::string>>;

sys::TResult<std::string> TrustedWindowsDirectory(sys::ISystem& system);
sys::TResult<std::string> TrustedProgramDataDirectory(sys::ISystem& system);

// The inherited environment without the variables that could redirect or instrument a runtime,
// a shell or a crypto library, plus the overrides, plus the fixed system values; sorted.
sys::TResult<std::vector<std::string>> SanitizedEnvironmentWithOverrides(sys::ISystem& system,
                                                                         const std::string& windowsDirectory,
                                                                         const TEnvOverrides& overrides);

// Lexical path helpers for the system's folders.
std::string CleanPath(const std::string& path);
std::string JoinPath(const std::string& base, const std::string& name);

}  // namespace np::broker

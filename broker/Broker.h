// The broker's dispatcher: one fixed maintenance mode per start, run to an exit code.
#pragma once

#include <string>
#include <vector>

#include "broker/LegacyCleanup.h"
#include "broker/Payloads.h"
#include "platform/system/System.h"

namespace np::broker {

constexpr const char* kErrorLinePrefix = "brightwing native broker: ";

// Exit codes of the broker itself.
constexpr std::uint32_t kExitOk = 0;
constexpr std::uint32_t kExitBrokerFailure = 2;
constexpr std::uint32_t kExitDeclined = 3;
constexpr std::uint32_t kExitBadCommandLine = 64;

TExitResult Run(sys::ISystem& system, const TEmbeddedPayloads& payloads, const std::vector<std::string>& args,
                const TBrokerStreams& streams);

// The program's entry: runs, prints a failure once on standard error, returns the exit code.
int BrokerMain(int argc, char** argv, const TEmbeddedPayloads& payloads);

}  // namespace np::broker

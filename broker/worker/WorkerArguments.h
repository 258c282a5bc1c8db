// The cleanup worker's command line: modes, flags and values, and the rules between them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace np::broker::worker {

struct TWorkerArguments {
    std::string mode;  // lower-cased
    bool force = false;
    bool elevatedChild = false;
    bool serviceChild = false;
    std::optional<std::string> logFile;
    std::optional<std::string> serviceCommand;
    std::optional<std::string> fallbackCommand;
    std::vector<std::string> callerProfiles;
    std::string error;  // set when the command line is refused (exit 64)
};

// Applies the argument rules that need nothing but the command line itself.
TWorkerArguments ParseWorkerArguments(const std::vector<std::string>& args);

}  // namespace np::broker::worker

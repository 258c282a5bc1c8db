// The broker's fixed command line: the allow-list of arguments and the per-mode option rules.
#pragma once

#include <string>
#include <vector>

namespace np::broker {

struct TInvocation {
    std::vector<std::string> forwarded;  // every accepted argument as typed, without the internal marker
    std::string mode;                    // the one mode, lower-cased
    bool internal = false;               // the broker's own elevation marker was present
    std::string error;                   // set when the command line is refused (then nothing else is)
};

constexpr const char* kInternalElevationMarker = "--brightwing-broker-elevated";

TInvocation ParseInvocation(const std::vector<std::string>& args);

// Whether the mode may be run in the elevated copy of the broker.
bool IsElevatableMode(const std::string& mode);

// True when some line of the text, trimmed of white space, equals `line` exactly (CR LF and LF
// line ends both count).
bool HasExactLine(const std::string& text, const std::string& line);

}  // namespace np::broker

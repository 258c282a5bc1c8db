/*
 * Turns the broker's argument list into a TInvocation or a refusal, in two passes. The loop in
 * ParseInvocation sorts each argument into mode, option, marker or unknown, and collects what may
 * be passed on; the second pass checks that the collected options fit the one mode. Unknown
 * arguments are refused rather than skipped, so a caller can forward the accepted list as it
 * stands. IsElevatableMode reads the same mode table as the parser, while HasExactLine is a
 * separate text search that shares just the trimming helper.
 */
#include "broker/Invocation.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

namespace np::broker {

namespace {

struct TModeInfo {
    const char* name;
    bool elevatable;
};

// Names must be lower-case, because FindMode compares them with lowered input. Keep the array size
// equal to the number of rows: a missing row would leave a null name, which cannot be compared
// with a string. A new mode also needs its own branch at the end of ParseInvocation, otherwise it
// accepts all options.
constexpr std::array<TModeInfo, 12> kModes{{
    {"--guard", false},
    {"--verify-guard", false},
    {"--cleanup", true},
    {"--respond-hosts", true},
    {"--service", false},
    {"--service-client", false},
    {"--install-service", true},
    {"--upgrade-service", true},
    {"--uninstall-service", true},
    {"--legacy-cleanup", true},
    {"--legacy-respond-hosts", true},
    {"--export-service-worker", false},
}};

constexpr std::array<const char*, 6> kServiceCommands{"ping",          "preflight", "cleanup",
                                                      "respond-hosts", "verify",    "upgrade"};
constexpr std::array<const char*, 2> kFallbackCommands{"cleanup", "respond-hosts"};

std::string Lower(std::string s) {
    for (char& c : s) {
        // The cast to unsigned char is needed because std::tolower is undefined for negative
        // values, which a plain char can hold for non-ASCII bytes.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string Trim(const std::string& s) {
    size_t b = 0;
    size_t e = s.size();
    while (b < e && IsSpace(s[b])) {
        ++b;
    }
    while (e > b && IsSpace(s[e - 1])) {
        --e;
    }
    // For all-blank input b has reached e, so this gives an empty string.
    return s.substr(b, e - b);
}

template <size_t N>
bool OneOf(const std::array<const char*, N>& set, const std::string& v) {
    // Comparing a std::string with the pointer compares the text, not the address. The match is
    // exact, so callers pass values already trimmed and lowered.
    return std::any_of(set.begin(), set.end(), [&](const char* s) { return v == s; });
}

const TModeInfo* FindMode(const std::string& lowered) {
    for (const auto& m : kModes) {
        if (lowered == m.name) {
            // Points into the static table, so the result stays valid for the whole run and must
            // not be freed.
            return &m;
        }
    }
    return nullptr;
}

// Starts from a fresh TInvocation, so a mode or arguments gathered before the failure do not reach
// the caller.
TInvocation Refuse(std::string message) {
    TInvocation inv;
    inv.error = std::move(message);
    return inv;
}

}  // namespace

bool IsElevatableMode(const std::string& mode) {
    // Expects the lower-case name with its dashes; an unknown name gives false rather than an
    // error.
    const TModeInfo* m = FindMode(mode);
    return m && m->elevatable;
}

TInvocation ParseInvocation(const std::vector<std::string>& args) {
    TInvocation inv;
    int modeCount = 0;
    bool force = false;
    std::optional<std::string> logFile;
    std::optional<std::string> serviceCommand;  // trimmed and lower-cased
    std::optional<std::string> fallbackCommand;

    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const std::string lowered = Lower(arg);
        // Option values never get here, since the option branch steps over them: "--cleanup
        // --log-file --guard" has one mode and a log file named "--guard".
        if (FindMode(lowered)) {
            inv.forwarded.push_back(arg);
            ++modeCount;
            inv.mode = lowered;
            continue;
        }
        if (lowered == "--force") {
            if (force) {
                return Refuse("duplicate --force");
            }
            force = true;
            inv.forwarded.push_back(arg);
            continue;
        }
        if (lowered == "--log-file" || lowered == "--service-command" || lowered == "--fallback-command") {
            // A value of blanks passes this test. For the two command options it is then trimmed
            // to nothing but still counts as given, so the checks below refuse it.
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                return Refuse(arg + " requires one value");
            }
            std::optional<std::string>& slot = lowered == "--log-file"          ? logFile
                                               : lowered == "--service-command" ? serviceCommand
                                                                                : fallbackCommand;
            if (slot) {
                return Refuse("duplicate " + arg);
            }
            const std::string& value = args[i + 1];
            // Commands are normalised for the checks below, while a log path keeps its case and
            // blanks. The forwarded list gets the value as typed in both cases.
            slot = lowered == "--log-file" ? value : Lower(Trim(value));
            inv.forwarded.push_back(arg);
            inv.forwarded.push_back(value);
            ++i;
            continue;
        }
        // The marker is recorded but not forwarded. It is no proof of elevation:
        // RunLegacyPowerShellInvocation still inspects the process token.
        if (lowered == kInternalElevationMarker) {
            if (inv.internal) {
                return Refuse("duplicate internal broker mode");
            }
            inv.internal = true;
            continue;
        }
        if (lowered == "--service-child" || lowered == "--caller-profile" || lowered == "--elevated-child") {
            return Refuse(arg + " is reserved for the protected worker boundary");
        }
        return Refuse("argument is not in the fixed broker allowlist: " + arg);
    }

    // Repeating the same mode is refused too, because occurrences are counted, not distinct names.
    // The rules below can therefore rely on a single known mode.
    if (modeCount != 1) {
        return Refuse("exactly one fixed maintenance mode is required");
    }
    if (inv.internal && !IsElevatableMode(inv.mode)) {
        return Refuse("internal elevation is invalid for this mode");
    }

    // Tests whether the options were given, not what they contain.
    const bool anyCommand = serviceCommand || fallbackCommand;
    const std::string& mode = inv.mode;
    if (mode == "--guard" || mode == "--verify-guard") {
        if (force || anyCommand) {
            return Refuse("guard mode received an unrelated option");
        }
    } else if (mode == "--cleanup") {
        // Both --force and --log-file remain allowed here.
        if (anyCommand) {
            return Refuse("cleanup received an unrelated command option");
        }
    } else if (mode == "--respond-hosts") {
        if (force || anyCommand) {
            return Refuse("respond-hosts received an unrelated option");
        }
    } else if (mode == "--service") {
        if (force || logFile || anyCommand) {
            return Refuse("service mode does not accept public options");
        }
    } else if (mode == "--service-client") {
        // The membership test dereferences the optional, so the presence test must come first.
        if (!serviceCommand || !OneOf(kServiceCommands, *serviceCommand) || logFile || fallbackCommand) {
            return Refuse("service-client requires one fixed service command");
        }
        if (force && *serviceCommand != "cleanup") {
            return Refuse("--force is valid only for service cleanup");
        }
    } else if (mode == "--install-service" || mode == "--upgrade-service") {
        // The fallback command is optional, but if given it must be in the list. A log file is
        // accepted for both modes.
        if (serviceCommand || (fallbackCommand && !OneOf(kFallbackCommands, *fallbackCommand))) {
            return Refuse("service install received an invalid fallback command");
        }
        // "--install-service --force" fails here, and so does --force with fallback respond-hosts;
        // with fallback cleanup it passes.
        if (force && (!fallbackCommand || *fallbackCommand != "cleanup")) {
            return Refuse("--force requires fallback command cleanup");
        }
    } else if (mode == "--uninstall-service") {
        if (force || anyCommand) {
            return Refuse("service uninstall received an unrelated option");
        }
    } else if (mode == "--legacy-cleanup") {
        if (logFile || anyCommand) {
            return Refuse("legacy cleanup received an unrelated option");
        }
    } else if (mode == "--legacy-respond-hosts") {
        if (force || logFile || anyCommand) {
            return Refuse("legacy respond-hosts received an unrelated option");
        }
    } else if (mode == "--export-service-worker") {
        if (force || logFile || anyCommand) {
            return Refuse("service worker export does not accept public options or elevation");
        }
    }
    return inv;
}

bool HasExactLine(const std::string& text, const std::string& line) {
    std::string normalized;
    normalized.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Drops the CR of a CR LF pair; a lone CR does not end a line.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        normalized.push_back(text[i]);
    }
    size_t start = 0;
    // The bound is inclusive so that the piece after a final line feed, or an empty text, is
    // examined once as an empty line. At the last piece end equals the size, so start moves past
    // it and the loop stops.
    while (start <= normalized.size()) {
        size_t end = normalized.find('\n', start);
        if (end == std::string::npos) {
            end = normalized.size();
        }
        // The wanted line is not trimmed, so one with blanks at its ends can never match.
        if (Trim(normalized.substr(start, end - start)) == line) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

}  // namespace np::broker

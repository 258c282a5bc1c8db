/*
 * Turns the worker's argument list into a TWorkerArguments, or into one that carries only an
 * error. ParseWorkerArguments first walks the list once, collecting flags, values and a count of
 * modes, then checks the rules that tie modes and flags together. Those rules wait until the walk
 * is over, so the order of arguments does not matter to them. The first broken rule decides the
 * message.
 */
#include "broker/worker/WorkerArguments.h"

#include <algorithm>
#include <array>

namespace np::broker::worker {

namespace {

constexpr std::array<const char*, 9> kModes{"--guard",           "--verify-guard",    "--cleanup",
                                            "--respond-hosts",   "--service",         "--service-client",
                                            "--install-service", "--upgrade-service", "--uninstall-service"};

// Folds ASCII letters only, so the result does not depend on the locale.
std::string Lower(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return s;
}

// Starts from a fresh object, so nothing parsed before the refusal reaches the caller.
TWorkerArguments Refuse(std::string message) {
    TWorkerArguments a;
    a.error = std::move(message);
    return a;
}

}  // namespace

TWorkerArguments ParseWorkerArguments(const std::vector<std::string>& args) {
    TWorkerArguments a;
    int modes = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string lowered = Lower(args[i]);
        if (std::find(kModes.begin(), kModes.end(), lowered) != kModes.end()) {
            // A later mode overwrites an earlier one; the count is what refuses the line, even
            // when the same mode is given twice.
            a.mode = lowered;
            ++modes;
        } else if (lowered == "--force") {
            a.force = true;
        } else if (lowered == "--elevated-child") {
            a.elevatedChild = true;
        } else if (lowered == "--service-child") {
            a.serviceChild = true;
        } else if (lowered == "--log-file" || lowered == "--service-command" ||
                   lowered == "--fallback-command" || lowered == "--caller-profile") {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                return Refuse(args[i] + " requires one value");
            }
            // Moves past the value so the loop does not read it as an argument; its case is kept,
            // unlike that of the name.
            const std::string& value = args[++i];
            if (lowered == "--log-file") {
                a.logFile = value;
            } else if (lowered == "--service-command") {
                a.serviceCommand = value;
            } else if (lowered == "--fallback-command") {
                a.fallbackCommand = value;
            } else {
                a.callerProfiles.push_back(value);
            }
        } else {
            // The broker only ever forwards its allow-list; anything else did not come from it.
            return Refuse("unsupported argument: " + args[i]);
        }
    }
    if (modes != 1) {
        return Refuse(
            "brightwing requires exactly one maintenance, guard, service, service-client, install, upgrade, "
            "or "
            "uninstall mode");
    }
    const std::string& m = a.mode;
    const bool hostsOrCleanup = m == "--cleanup" || m == "--respond-hosts";
    if (a.elevatedChild && a.serviceChild) {
        return Refuse("--elevated-child and --service-child cannot be combined");
    }
    if (a.serviceChild && !hostsOrCleanup) {
        return Refuse("--service-child is only valid for cleanup or hosts response");
    }
    // Leaves out the guard and service running modes: --elevated-child with --guard is refused,
    // with --install-service it passes.
    if (a.elevatedChild && !(hostsOrCleanup || m == "--install-service" || m == "--upgrade-service" ||
                             m == "--uninstall-service")) {
        return Refuse("--elevated-child is not valid for this mode");
    }
    if (a.serviceChild && a.callerProfiles.size() != 1) {
        return Refuse("--service-child requires exactly one service-supplied --caller-profile");
    }
    if (!a.serviceChild && !a.callerProfiles.empty()) {
        return Refuse("--caller-profile is reserved for a verified maintenance service child");
    }
    return a;
}

}  // namespace np::broker::worker

// The malware's running processes and its backdoor listeners. The processes of the protected
// system are the processes whose executable lies under the system root; nothing else on the
// machine is ever looked at as a target.
#pragma once

#include <string>
#include <vector>

#include "broker/worker/CleanupEvents.h"
#include "broker/worker/Indicators.h"
#include "broker/worker/PendingPayloads.h"
#include "platform/system/Entries.h"

namespace np::broker::worker {

struct TSystemProcess {
    sys::ProcessId pid = 0;
    sys::ProcessId parent = 0;
    std::string name;         // file name of the executable
    std::string path;         // drive path of the executable
    std::string commandLine;  // arguments joined by spaces
};

std::vector<TSystemProcess> ListSystemProcesses(const std::string& root);

struct TListener {
    int port = 0;
    sys::ProcessId pid = 0;
};
// TCP listeners of the system's processes.
std::vector<TListener> ListSystemListeners(const std::string& root);

bool IsMaliciousProcess(const CIndicators& indicators, const TSystemProcess& p);

// Ends every malicious process with its children; writes "terminate-tree" events.
void StopMaliciousProcesses(const std::string& root, const CIndicators& indicators, CCleanupEvents& events,
                            CPendingPayloads* pending = nullptr);
// Ends the malicious owners of listeners on the configured backdoor ports.
void RemoveMaliciousPortOwners(const std::string& root, const CIndicators& indicators,
                               CCleanupEvents& events);

// Threat labels of the running processes and listeners.
std::vector<std::string> ProcessThreatLabels(const std::string& root, const CIndicators& indicators);

}  // namespace np::broker::worker

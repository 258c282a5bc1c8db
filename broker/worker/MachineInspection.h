// What the preflight, the postflight and the service's inspections look at on the system root,
// and where a user's files are.
#pragma once

#include <string>
#include <vector>

#include "broker/worker/Indicators.h"
#include "platform/system/Entries.h"

namespace np::broker::worker {

// The profile folder and the fixed log location of a user (from the token's identity, never
// from the environment).
std::string ProfileOf(sys::UserId uid);
std::string LogPathOf(sys::UserId uid);

// Host paths of the machine's fixed places under the system root.
std::string HostsPath(const std::string& root);
std::string RunStateFolder(const std::string& root);
std::string PinnedQueueFolder(const std::string& root);
std::string InstalledExecutable(const std::string& root);
std::string ServiceRecordFolder(const std::string& root);

// The service's "ProcessId" record: its id, then its start time and executable, so that a later
// process reusing the id is never taken for the service.
std::string ServiceProcessRecord(sys::ProcessId process);
// The recorded process id when that process runs and still is the one recorded; otherwise -1. A
// record of the id alone (written by an earlier version) counts only for a process running exactly
// `installedImage`.
sys::ProcessId RecordedProcessIfSame(const std::string& record, const std::string& installedImage);

// Drive paths of the malware's files that the file source checks for a profile.
std::vector<std::string> ArtifactPaths(const CIndicators& indicators, const std::string& profile);

struct TInspection {
    std::vector<std::string> gaps;
    TThreatVerdict verdict;
    std::size_t pending = 0;
    bool runStateOk = false;

    bool RemediationOrPending() const { return verdict.remediationRequired || pending > 0; }
    bool ActionNeeded() const { return !gaps.empty() || RemediationOrPending() || !runStateOk; }
};

TInspection InspectMachine(const std::string& root, const std::string& profile,
                           const CIndicators& indicators);

}  // namespace np::broker::worker

// The malware's files: its runtime folder "Common\python", its fake service folder, loose copies
// of its programs, the modified cache of another product and its companions in USOShared.
#pragma once

#include <string>
#include <vector>

#include "broker/worker/CleanupEvents.h"
#include "broker/worker/Indicators.h"
#include "broker/worker/PinnedRetryQueue.h"
#include "platform/system/SafeFiles.h"

namespace np::broker::worker {

constexpr std::size_t kRuntimeEntryLimit = 10000;
constexpr int kRuntimeDepthLimit = 12;
constexpr std::size_t kLooseEntryLimit = 20000;
constexpr int kLooseDepthLimit = 16;

struct TRuntimeInspection {
    bool exists = false;
    bool strong = false;
    bool confirmed = false;
    std::string indicatorPath;  // drive path
    std::string error;
};

// Bounded breadth-first inspection of a profile's "AppData\Local\Common\python".
TRuntimeInspection InspectRuntimeFolder(const sys::CSafeFiles& files, const std::string& profile);

// Files with a malicious program name (and "UnityPlayer.dll" when asked) under a fixed root.
sys::TResult<std::vector<std::string>> LooseNamedFiles(const sys::CSafeFiles& files, const std::string& root,
                                                       bool withUnityPlayer);

// Strong threat labels of the file sources for the profiles.
std::vector<std::string> FileThreatLabels(const sys::CSafeFiles& files,
                                          const std::vector<std::string>& profiles);

void RemoveFileArtifacts(const sys::CSafeFiles& files, CPinnedRetryQueue* queue, CCleanupEvents& events,
                         const std::vector<std::string>& profiles);

}  // namespace np::broker::worker

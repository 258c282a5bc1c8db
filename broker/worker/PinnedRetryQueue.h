// Files that resisted deletion, remembered with their volume and file identity so that a later
// run deletes them only if the very same object is still there. The queue lives in the run
// state key of the system root and is trusted only while the key keeps its protected security.
#pragma once

#include <string>
#include <vector>

#include "broker/worker/CleanupEvents.h"
#include "platform/system/SafeFiles.h"

namespace np::broker::worker {

constexpr std::size_t kMaxPinnedRecords = 2048;
constexpr std::size_t kMaxPinnedRecordLength = 49152;

class CPinnedRetryQueue {
public:
    // `keyFolder` stands for "HKLM\SOFTWARE\Brightwing\SecurityCleanup\PendingPinnedFileCleanupV1".
    CPinnedRetryQueue(std::string keyFolder, const sys::CSafeFiles& files, CCleanupEvents& events)
        : m_key(std::move(keyFolder)), m_files(files), m_events(events) {}

    // Captures the identity of `path` and adds or updates its record; writes the event.
    bool Queue(const std::string& path);
    // Deletes what is still the same object, keeps what failed, clears the rest.
    void RunRetries();
    // The records as stored (for counts and tests); empty when the key is missing or unsafe.
    std::vector<std::string> Records();

private:
    sys::TStatus OpenProtectedKey();
    std::vector<std::string> ReadRecords();
    sys::TStatus SaveRecords(std::vector<std::string> records);

    std::string m_key;
    const sys::CSafeFiles& m_files;
    CCleanupEvents& m_events;
};

// The deletion rule of the cleanup: three tries, then the failure event and (with `pinRetry`)
// a queued retry. Counts detections, changes and failures on `events`.
void RemoveMaliciousPath(const sys::CSafeFiles& files, CPinnedRetryQueue* queue, CCleanupEvents& events,
                         const std::string& phase, const std::string& path, const std::string& reason,
                         bool allowTree, bool pinRetry);

}  // namespace np::broker::worker

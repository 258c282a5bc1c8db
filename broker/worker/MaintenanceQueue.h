// The service's queue of maintenance work found by its own watchers (hosts tampering, guard
// polls, the malware's processes): one item runs at a time, and a request for a profile that is
// already waiting joins that item instead of queueing a second run.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/system/Entries.h"

namespace np::broker::worker {

struct TQueuedMaintenance {
    std::string command;  // "cleanup" or "respond-hosts"
    std::string profile;
    sys::UserId uid = 0;
    std::string trigger;  // what found it, for the events
};

class CMaintenanceQueue {
public:
    // `run` performs one item and returns when it is done; it is called on the queue's own thread.
    explicit CMaintenanceQueue(std::function<void(const TQueuedMaintenance&)> run);
    ~CMaintenanceQueue();
    CMaintenanceQueue(const CMaintenanceQueue&) = delete;
    CMaintenanceQueue& operator=(const CMaintenanceQueue&) = delete;

    // False when the item joined one already waiting for the same profile (a "cleanup" request
    // turns a waiting "respond-hosts" into a cleanup; both run the complete chain).
    bool Enqueue(const TQueuedMaintenance& item);
    // Items waiting, not counting the one running.
    std::size_t Waiting() const;
    // True once nothing waits or runs, within the time limit.
    bool WaitUntilIdle(int timeoutMs) const;

private:
    void Loop();

    std::function<void(const TQueuedMaintenance&)> m_run;
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::deque<TQueuedMaintenance> m_items;
    bool m_running = false;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace np::broker::worker

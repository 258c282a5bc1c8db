#pragma once
// Threads kept for the parts of a load that run side by side (reading the parts of a large file,
// reading records into objects), so that a load does not pay for starting them.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace dxf {

class CDxfWorkers {
public:
    static CDxfWorkers& Instance();

    CDxfWorkers(const CDxfWorkers&) = delete;
    CDxfWorkers& operator=(const CDxfWorkers&) = delete;
    ~CDxfWorkers();

    // Runs the first job on the caller's thread and offers the others to the kept threads; the caller
    // then runs those no thread has taken yet (on a busy machine the kept threads may not get to
    // them soon), and returns once all have run. The first exception a job throws is rethrown.
    void RunAll(std::vector<std::function<void()>>& jobs);

    // Kept threads plus the caller: how many jobs can run at once. The threads start with the first
    // call that offers them jobs: a process that only reads small files never starts them.
    std::size_t Width() const { return m_planned + 1; }

private:
    CDxfWorkers();
    void StartThreads();
    void Loop();
    // The first job of the queue, which is not empty; under m_mutex.
    std::function<void()> TakeLocked();
    void Done(std::atomic<std::size_t>& left);

    struct TJob {
        const void* batch;  // the call that offered it
        std::function<void()> run;
    };

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<TJob> m_queue;
    std::atomic<std::size_t> m_queued{0};  // m_queue's size, for threads looking without the lock
    std::size_t m_sleeping = 0;            // kept threads waiting on m_wake
    std::size_t m_planned = 0;  // kept threads to start
    std::once_flag m_started;
    std::vector<std::thread> m_threads;
    bool m_stop = false;
};

}  // namespace dxf

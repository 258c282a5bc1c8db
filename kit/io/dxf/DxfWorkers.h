#pragma once
// Threads kept for the parts of a load that run side by side (reading the parts of a large file,
// reading records into objects), so that a load does not pay for starting them.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "kit/runtime/RxObjectPool.h"

namespace dxf {

class CDxfWorkers {
public:
    static CDxfWorkers& Instance();

    CDxfWorkers(const CDxfWorkers&) = delete;
    CDxfWorkers& operator=(const CDxfWorkers&) = delete;

    // Runs the first job on the caller's thread and offers the others to the kept threads; the caller
    // then runs those no thread has taken yet (on a busy machine the kept threads may not get to
    // them soon), and returns once all have run. The first exception a job throws is rethrown.
    // Kept threads without work sleep on a condition: an idle process costs no processor time.
    void RunAll(std::vector<std::function<void()>>& jobs);

    // Jobs offered to the kept threads while the caller goes on with other work; Finish runs those
    // no thread has taken, waits for the others and rethrows the first exception a job threw. A
    // batch must be finished before what its jobs use goes.
    class CBatch {
    public:
        CBatch() = default;
        ~CBatch();  // finishes a batch still pending, its exceptions dropped
        CBatch(const CBatch&) = delete;
        CBatch& operator=(const CBatch&) = delete;
        bool Pending() const { return m_pending; }

    private:
        friend class CDxfWorkers;
        std::vector<std::function<void()>> m_owned;
        std::function<void()>* m_jobs = nullptr;
        std::vector<std::exception_ptr> m_failures;
        std::atomic<std::size_t> m_left{0};  // a kept thread counts its job down last of all
        bool m_pending = false;
        // The object pool of the thread that offered the jobs: objects they make come from it.
        OdRxObjectPool m_pool = OdRxObjectPool::none();
    };
    void Start(CBatch& batch, std::vector<std::function<void()>> jobs);
    void Finish(CBatch& batch);

    // Work comes soon (the caller has a short stretch of its own to do first): the kept threads wake
    // now and look for it until the next jobs are offered, or for a millisecond at most, so that those
    // jobs do not wait for the threads to wake one after another (tens of microseconds each). Without
    // such a call the threads sleep whenever they find no job.
    void WakeAhead();
    // The work announced does not come after all: the threads may sleep again at once.
    void CancelWakeAhead() { m_awakeUntil.store(0, std::memory_order_relaxed); }

    // Kept threads plus the caller: how many jobs can run at once. The threads start with the first
    // call that offers them jobs: a process that only reads small files never starts them.
    std::size_t Width() const { return m_planned + 1; }

private:
    CDxfWorkers();
    void StartThreads();
    void Loop();
    // Offers jobs [0, count) of a batch (without kept threads, Finish runs them all).
    void Offer(CBatch& batch, std::function<void()>* jobs, std::size_t count);
    static void Run(CBatch& batch, std::size_t i);
    void Done(CBatch& batch);
    // A child process forked from one with kept threads has none of them, and the waits and locks of
    // those threads it copied may never be undone there: it runs the jobs itself, one after another.
    bool Forked() const;
    // Whether a WakeAhead is in force: no jobs offered since, and its time not over.
    bool Awake() const;
    // Looks for offered jobs without the lock until some come or the wake-ahead ends.
    void WatchForJobs() const;

    struct TJob {
        CBatch* batch;
        std::size_t index;
    };

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<TJob> m_queue;
    std::atomic<std::size_t> m_queued{0};  // m_queue's size, for threads that watch without the lock
    std::atomic<std::int64_t> m_awakeUntil{0};  // of the last WakeAhead, in steady-clock nanoseconds
    std::size_t m_sleeping = 0;  // kept threads waiting on m_wake
    std::size_t m_planned = 0;  // kept threads to start
    std::once_flag m_started;
    unsigned long m_process = 0;  // that started the threads
    std::vector<std::thread> m_threads;
};

}  // namespace dxf

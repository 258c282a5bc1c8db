#include "kit/io/dxf/DxfWorkers.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <system_error>

#include "platform/core/Process.h"

namespace dxf {

namespace {

// Beyond some eight threads a load of a few megabytes gains nothing: the parts get too small.
constexpr std::size_t kMaxKeptThreads = 7;

// How long threads woken ahead look for the work announced; the steps of a load between its side-by-side
// parts take a fraction of it.
constexpr std::int64_t kAwakeNs = 1'000'000;
// How long a caller that ran its share looks for the other jobs to end before it sleeps: the last ones
// end within tens of microseconds as a rule.
constexpr std::int64_t kFinishLookNs = 200'000;

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

CDxfWorkers& CDxfWorkers::Instance() {
    // Never destroyed: the kept threads wait for work until the process ends, and a child process
    // forked from this one must not wait at its end for threads it does not have (destroying a
    // condition that the parent's threads were waiting on would never return there).
    static CDxfWorkers* workers = new CDxfWorkers();
    return *workers;
}

CDxfWorkers::CDxfWorkers() {
    std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    m_planned = std::min(kMaxKeptThreads, cores - 1);
}

void CDxfWorkers::StartThreads() {
    std::call_once(m_started, [this] {
        m_process = GetCurrentProcessId();
        for (std::size_t i = 0; i < m_planned; ++i) {
            try {
                m_threads.emplace_back([this] { Loop(); });
            } catch (const std::exception&) {
                break;  // no thread or no memory left: fewer threads, or none, and the caller runs the jobs
            }
        }
    });
}

void CDxfWorkers::Run(CBatch& batch, std::size_t i) {
    try {
        OdRxObjectPool::Scope pooled(batch.m_pool);
        batch.m_jobs[i]();
    } catch (...) {
        batch.m_failures[i] = std::current_exception();  // the other jobs still use the batch
    }
}

void CDxfWorkers::Offer(CBatch& batch, std::function<void()>* jobs, std::size_t count) {
    batch.m_jobs = jobs;
    batch.m_pool = OdRxObjectPool::current();
    batch.m_failures.assign(count, nullptr);
    batch.m_left.store(count, std::memory_order_relaxed);
    batch.m_pending = true;
    if (count == 0 || Forked() || m_planned == 0) {
        return;  // Finish runs them
    }
    StartThreads();
    bool sleeping = false;
    {
        std::lock_guard lock(m_mutex);
        for (std::size_t i = 0; i < count; ++i) {
            m_queue.push_back(TJob{&batch, i});
        }
        m_queued.store(m_queue.size(), std::memory_order_release);
        // The wake-ahead was for these jobs: once they are taken, the threads sleep again.
        m_awakeUntil.store(0, std::memory_order_relaxed);
        sleeping = m_sleeping > 0;
    }
    // One thread is woken here and each thread that takes a job wakes the next while jobs are left:
    // waking a thread costs the waker microseconds, which the caller would otherwise pay for every
    // kept thread before it starts on its own job. Threads woken ahead take the jobs unasked.
    if (sleeping) {
        m_wake.notify_one();
    }
}

void CDxfWorkers::WakeAhead() {
    if (Forked() || m_planned == 0) {
        return;
    }
    StartThreads();
    bool sleeping = false;
    {
        std::lock_guard lock(m_mutex);
        m_awakeUntil.store(NowNs() + kAwakeNs, std::memory_order_relaxed);
        sleeping = m_sleeping > 0;
    }
    // As with jobs, the woken thread wakes the next: waking them all at once would cost the caller
    // some tens of microseconds. Woken as the read starts, they are all awake by the time the records
    // are shared out.
    if (sleeping) {
        m_wake.notify_one();
    }
}

bool CDxfWorkers::Awake() const {
    const std::int64_t until = m_awakeUntil.load(std::memory_order_relaxed);
    return until != 0 && NowNs() < until;
}

void CDxfWorkers::WatchForJobs() const {
    // The clock is read now and then only: a look at the queue's size costs far less.
    for (unsigned spin = 0;; ++spin) {
        if (m_queued.load(std::memory_order_acquire) > 0) {
            return;
        }
        if (spin % 64 == 63) {
            if (!Awake()) {
                return;
            }
            std::this_thread::yield();  // a busy machine's other work goes first
        }
        Pause();
    }
}

void CDxfWorkers::Start(CBatch& batch, std::vector<std::function<void()>> jobs) {
    batch.m_owned = std::move(jobs);
    Offer(batch, batch.m_owned.data(), batch.m_owned.size());
}

void CDxfWorkers::Finish(CBatch& batch) {
    if (!batch.m_pending) {
        return;
    }
    batch.m_pending = false;
    if (Forked() || m_planned == 0) {
        for (std::size_t i = 0; i < batch.m_failures.size(); ++i) {
            Run(batch, i);
        }
        batch.m_left.store(0);
    } else {
        for (;;) {
            std::size_t index = 0;
            {
                std::lock_guard lock(m_mutex);
                auto mine = std::find_if(m_queue.begin(), m_queue.end(),
                                         [&](const TJob& j) { return j.batch == &batch; });
                if (mine == m_queue.end()) {
                    break;
                }
                index = mine->index;
                m_queue.erase(mine);
                m_queued.store(m_queue.size(), std::memory_order_release);
            }
            Run(batch, index);
            batch.m_left.fetch_sub(1, std::memory_order_acq_rel);
        }
        // The last jobs end soon as a rule: the caller looks for that a while before it sleeps, as
        // waking it again would cost tens of microseconds.
        const std::int64_t lookUntil = NowNs() + kFinishLookNs;
        for (unsigned spin = 0; batch.m_left.load(std::memory_order_acquire) != 0; ++spin) {
            if (spin % 64 == 63) {
                if (NowNs() >= lookUntil) {
                    break;
                }
                std::this_thread::yield();
            }
            Pause();
        }
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [&] { return batch.m_left.load(std::memory_order_acquire) == 0; });
    }
    batch.m_owned.clear();
    for (const auto& failure : batch.m_failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

void CDxfWorkers::RunAll(std::vector<std::function<void()>>& jobs) {
    if (jobs.size() < 2) {
        // Nothing for the kept threads, also when they were woken ahead for it.
        CancelWakeAhead();
    }
    if (jobs.empty()) {
        return;
    }
    CBatch batch;
    Offer(batch, jobs.data() + 1, jobs.size() - 1);
    std::exception_ptr first;
    try {
        jobs[0]();
    } catch (...) {
        first = std::current_exception();  // the offered jobs still use this frame
    }
    try {
        Finish(batch);
    } catch (...) {
        if (!first) {
            throw;
        }
    }
    if (first) {
        std::rethrow_exception(first);
    }
}

CDxfWorkers::CBatch::~CBatch() {
    if (m_pending) {
        try {
            Instance().Finish(*this);
        } catch (...) {
            // Going because of an earlier failure: that one is told.
        }
    }
}

bool CDxfWorkers::Forked() const {
    return m_process != 0 && m_process != GetCurrentProcessId();
}

void CDxfWorkers::Done(CBatch& batch) {
    if (batch.m_left.fetch_sub(1, std::memory_order_acq_rel) != 1) {
        return;
    }
    // The last job: the caller may be waiting. Taking the lock orders this after its look at `left`.
    { std::lock_guard lock(m_mutex); }
    m_done.notify_all();
}

void CDxfWorkers::Loop() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_queue.empty()) {
            if (Awake()) {
                lock.unlock();
                WatchForJobs();
                lock.lock();
                continue;
            }
            ++m_sleeping;
            m_wake.wait(lock, [this] { return !m_queue.empty() || Awake(); });
            --m_sleeping;
            // Woken ahead: the next sleeper is woken as a job would wake it.
            if (m_queue.empty()) {
                const bool next = m_sleeping > 0;
                lock.unlock();
                if (next) {
                    m_wake.notify_one();
                }
                lock.lock();
                continue;
            }
        }
        const TJob job = m_queue.front();
        m_queue.pop_front();
        m_queued.store(m_queue.size(), std::memory_order_release);
        const bool more = !m_queue.empty() && m_sleeping > 0;
        lock.unlock();
        if (more) {
            m_wake.notify_one();
        }
        Run(*job.batch, job.index);
        Done(*job.batch);
        lock.lock();
    }
}

}  // namespace dxf

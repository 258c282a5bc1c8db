#include "kit/io/dxf/DxfWorkers.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dxf {

namespace {

// Beyond some eight threads a load of a few megabytes gains nothing: the parts get too small.
constexpr std::size_t kMaxKeptThreads = 7;

// The steps of one load (the parts of the file, then its records) follow each other within
// microseconds, and waking a sleeping thread takes tens of them: after a job, a kept thread looks for
// the next one this long before it sleeps, and the caller waits for its jobs as long before it does.
constexpr auto kLookFor = std::chrono::microseconds(1000);

void Pause() {
#if defined(__SSE2__)
    _mm_pause();
#endif
}

// Calls `done` until it is true or kLookFor has passed; true when it became true. Gives the processor
// up now and then, so that on a busy machine looking does not keep the thread it waits for from
// running.
template <typename F>
bool LookFor(F done) {
    const auto until = std::chrono::steady_clock::now() + kLookFor;
    for (unsigned round = 1;; ++round) {
        if (done()) {
            return true;
        }
        if (round % 64 == 0 && std::chrono::steady_clock::now() >= until) {
            return false;
        }
        if (round % 1024 == 0) {
            std::this_thread::yield();
        }
        Pause();
    }
}

}  // namespace

CDxfWorkers& CDxfWorkers::Instance() {
    static CDxfWorkers workers;
    return workers;
}

CDxfWorkers::CDxfWorkers() {
    std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    m_planned = std::min(kMaxKeptThreads, cores - 1);
}

void CDxfWorkers::StartThreads() {
    std::call_once(m_started, [this] {
        for (std::size_t i = 0; i < m_planned; ++i) {
            try {
                m_threads.emplace_back([this] { Loop(); });
            } catch (const std::exception&) {
                break;  // no thread or no memory left: fewer threads, or none, and the caller runs the jobs
            }
        }
    });
}

CDxfWorkers::~CDxfWorkers() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (auto& t : m_threads) {
        t.join();
    }
}

void CDxfWorkers::RunAll(std::vector<std::function<void()>>& jobs) {
    if (jobs.empty()) {
        return;
    }
    // Jobs still to run. A kept thread counts its job down last of all it does with this frame.
    std::atomic<std::size_t> left{jobs.size() - 1};
    std::vector<std::exception_ptr> failures(jobs.size());  // a job that throws (out of memory)
    auto run = [&](std::size_t i) {
        try {
            jobs[i]();
        } catch (...) {
            failures[i] = std::current_exception();  // the other jobs still use this frame
        }
    };
    if (jobs.size() > 1) {
        StartThreads();
        bool sleepers = false;
        {
            std::lock_guard lock(m_mutex);
            for (std::size_t i = 1; i < jobs.size(); ++i) {
                m_queue.push_back(TJob{&left, [this, &run, &left, i] {
                                           run(i);
                                           Done(left);
                                       }});
            }
            m_queued.store(m_queue.size(), std::memory_order_release);
            sleepers = m_sleeping > 0;
        }
        // Threads still looking for work take the jobs without being woken.
        if (sleepers) {
            m_wake.notify_all();
        }
    }
    run(0);
    for (;;) {
        std::function<void()> job;
        {
            std::lock_guard lock(m_mutex);
            auto mine =
                std::find_if(m_queue.begin(), m_queue.end(), [&](const TJob& j) { return j.batch == &left; });
            if (mine == m_queue.end()) {
                break;
            }
            job = std::move(mine->run);
            m_queue.erase(mine);
            m_queued.store(m_queue.size(), std::memory_order_release);
        }
        job();
    }
    auto allDone = [&] { return left.load(std::memory_order_acquire) == 0; };
    if (!LookFor(allDone)) {
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, allDone);
    }
    for (const auto& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

void CDxfWorkers::Done(std::atomic<std::size_t>& left) {
    if (left.fetch_sub(1, std::memory_order_acq_rel) != 1) {
        return;
    }
    // The last job: the caller may be waiting. Taking the lock orders this after its look at `left`.
    { std::lock_guard lock(m_mutex); }
    m_done.notify_all();
}

std::function<void()> CDxfWorkers::TakeLocked() {
    std::function<void()> job = std::move(m_queue.front().run);
    m_queue.pop_front();
    m_queued.store(m_queue.size(), std::memory_order_release);
    return job;
}

void CDxfWorkers::Loop() {
    for (;;) {
        std::function<void()> job;
        // While looking, a thread only tries the lock: one that waited for it would sleep, and the
        // kept threads all reach for the jobs of a call at once.
        const bool taken = LookFor([&] {
            if (m_queued.load(std::memory_order_acquire) == 0 || !m_mutex.try_lock()) {
                return false;
            }
            std::lock_guard lock(m_mutex, std::adopt_lock);
            if (m_queue.empty()) {
                return false;
            }
            job = TakeLocked();
            return true;
        });
        if (taken) {
            job();
            continue;
        }
        {
            std::unique_lock lock(m_mutex);
            if (m_queue.empty() && !m_stop) {
                ++m_sleeping;
                m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
                --m_sleeping;
            }
            if (m_queue.empty()) {
                return;
            }
            job = TakeLocked();
        }
        job();
    }
}

}  // namespace dxf

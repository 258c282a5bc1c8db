#include "kit/io/dxf/DxfWorkers.h"

#include <algorithm>
#include <exception>
#include <system_error>

namespace dxf {

namespace {

// Beyond some eight threads a load of a few megabytes gains nothing: the parts get too small.
constexpr std::size_t kMaxKeptThreads = 7;

}  // namespace

CDxfWorkers& CDxfWorkers::Instance() {
    static CDxfWorkers workers;
    return workers;
}

CDxfWorkers::CDxfWorkers() {
    std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    std::size_t count = std::min(kMaxKeptThreads, cores - 1);
    for (std::size_t i = 0; i < count; ++i) {
        try {
            m_threads.emplace_back([this] { Loop(); });
        } catch (const std::system_error&) {
            break;  // fewer threads, or none: the caller then runs the jobs itself
        }
    }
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
    std::size_t left = jobs.size() - 1;                     // jobs still to run, under m_mutex
    std::vector<std::exception_ptr> failures(jobs.size());  // a job that throws (out of memory)
    auto run = [&](std::size_t i) {
        try {
            jobs[i]();
        } catch (...) {
            failures[i] = std::current_exception();  // the other jobs still use this frame
        }
    };
    if (left > 0) {
        {
            std::lock_guard lock(m_mutex);
            for (std::size_t i = 1; i < jobs.size(); ++i) {
                m_queue.push_back(TJob{&left, [this, &run, &left, i] {
                                           run(i);
                                           Done(left);
                                       }});
            }
        }
        m_wake.notify_all();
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
        }
        job();
    }
    {
        // Counted down under the lock, so no kept thread touches this frame once it is zero.
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [&] { return left == 0; });
    }
    for (const auto& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

void CDxfWorkers::Done(std::size_t& left) {
    {
        std::lock_guard lock(m_mutex);
        --left;
    }
    m_done.notify_all();
}

void CDxfWorkers::Loop() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_queue.empty()) {
                return;
            }
            job = std::move(m_queue.front().run);
            m_queue.pop_front();
        }
        job();
    }
}

}  // namespace dxf

/*
 * Runs numbered parts in a plain loop or as jobs for CDxfWorkers::RunAll, counting the finished
 * ones for the progress callback.
 */
#include "kit/io/dxf/DxfWorkerParts.h"

#include <atomic>
#include <thread>
#include <vector>

#include "kit/io/dxf/DxfWorkers.h"

namespace dxf {

void DxfRunParts(std::size_t count, const std::function<void(std::size_t)>& part, bool inOrder,
                 const std::function<void(std::size_t)>& finished) {
    // In this loop a throwing part keeps the later ones from running; RunAll still runs them.
    if (inOrder || count < 2 || CDxfWorkers::Instance().Width() < 2) {
        for (std::size_t i = 0; i < count; ++i) {
            part(i);
            if (finished) {
                finished(i + 1);
            }
        }
        return;
    }
    std::atomic<std::size_t> done{0};
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::function<void()>> jobs;
    jobs.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Capturing locals by reference holds because RunAll returns only once all jobs have run.
        jobs.emplace_back([&, i] {
            part(i);
            const std::size_t n = done.fetch_add(1, std::memory_order_relaxed) + 1;
            if (finished && std::this_thread::get_id() == caller) {
                finished(n);
            }
        });
    }
    CDxfWorkers::Instance().RunAll(jobs);
    // May repeat `count` if the caller ran the last part.
    if (finished) {
        finished(count);
    }
}

}  // namespace dxf

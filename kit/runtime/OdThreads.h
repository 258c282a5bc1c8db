#pragma once
// Work split over threads, as the graphics layers do it: every part runs, all parts are over before
// this returns, and the first exception a part threw (out of memory, say) is thrown here afterwards,
// so a failure ends the work and never the program. The parts run on threads kept for the process
// (started at the first call that needs them, not at every paint) and on the calling thread, which
// takes parts too: a part no kept thread is free for, or whose thread cannot be started, runs there.
// Parts must not wait for one another; a part may split its own work the same way.
#include <exception>
#include <functional>
#include <vector>

// Runs part(0) .. part(count - 1) as above; part itself must not throw.
void odRunPartsOnPool(unsigned count, const std::function<void(unsigned)>& part);

template <typename Part>
void odRunOnThreads(unsigned count, Part part) {
    std::vector<std::exception_ptr> failures(count);
    odRunPartsOnPool(count, [&](unsigned i) {
        try {
            part(i);
        } catch (...) {
            failures[i] = std::current_exception();
        }
    });
    for (auto& f : failures)
        if (f)
            std::rethrow_exception(f);
}

#pragma once
// Work split over threads of their own, as the graphics layers do it: every part runs, all threads are
// joined before this returns, and the first exception a part threw (out of memory, say) is thrown here
// afterwards, so a failure ends the work and never the program. A part whose thread cannot be started
// runs on the calling thread.
#include <exception>
#include <thread>
#include <vector>

template <typename Part>
void odRunOnThreads(unsigned count, Part part) {
    std::vector<std::exception_ptr> failures(count);
    auto guarded = [&](unsigned i) {
        try {
            part(i);
        } catch (...) {
            failures[i] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    try {
        threads.reserve(count);
    } catch (...) {
        // The threads are added one by one below.
    }
    for (unsigned i = 0; i < count; ++i) {
        try {
            threads.emplace_back(guarded, i);
        } catch (...) {
            guarded(i);
        }
    }
    for (auto& t : threads)
        t.join();
    for (auto& f : failures)
        if (f)
            std::rethrow_exception(f);
}

// Work split over the kept threads: every part once, failures thrown after all parts, and splits
// within splits and from several callers at once all come to an end.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "kit/runtime/OdThreads.h"

namespace {

TEST(OdThreads, EveryPartRunsOnce) {
    for (unsigned count : {0u, 1u, 2u, 7u, 64u, 200u}) {
        std::vector<std::atomic<int>> runs(count);
        // Each part takes a moment, so that parts are still running elsewhere when the caller has
        // done its own.
        odRunOnThreads(count, [&](unsigned i) {
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            runs[i].fetch_add(1);
        });
        for (unsigned i = 0; i < count; ++i)
            EXPECT_EQ(runs[i].load(), 1) << "part " << i << " of " << count;
    }
}

TEST(OdThreads, AFailureIsThrownOnceEveryPartHasRun) {
    std::vector<std::atomic<int>> runs(10);
    try {
        odRunOnThreads(10, [&](unsigned i) {
            runs[i].fetch_add(1);
            if (i == 3 || i == 7)
                throw std::runtime_error("part " + std::to_string(i));
        });
        ADD_FAILURE() << "no failure was thrown";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "part 3");  // the failure of the first part that failed
    }
    for (unsigned i = 0; i < runs.size(); ++i)
        EXPECT_EQ(runs[i].load(), 1) << "part " << i;
}

TEST(OdThreads, PartsThatSplitTheirWorkAgainComeToAnEnd) {
    std::atomic<long> leaves{0};
    odRunOnThreads(8, [&](unsigned) {
        odRunOnThreads(8, [&](unsigned) { odRunOnThreads(4, [&](unsigned) { leaves.fetch_add(1); }); });
    });
    EXPECT_EQ(leaves.load(), 8 * 8 * 4);
}

TEST(OdThreads, CallersOnSeveralThreadsEachGetTheirOwnParts) {
    constexpr int kCallers = 6, kRounds = 40;
    std::vector<long> sums(kCallers, 0);
    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c)
        callers.emplace_back([&, c] {
            for (int r = 0; r < kRounds; ++r) {
                std::vector<long> parts(16, 0);
                odRunOnThreads(16, [&](unsigned i) { parts[i] = long(i) + c; });
                for (long v : parts)
                    sums[std::size_t(c)] += v;
            }
        });
    for (auto& t : callers)
        t.join();
    for (int c = 0; c < kCallers; ++c)
        EXPECT_EQ(sums[std::size_t(c)], long(kRounds) * (120 + 16 * c)) << "caller " << c;
}

}  // namespace

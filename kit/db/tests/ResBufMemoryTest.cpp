// Items of group chains come from blocks each thread carves for itself: items outlive the thread that
// made them, are freed on other threads, and chains longer than a block keep every value.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "kit/db/ResBuf.h"

namespace {

// A chain of n items whose values say where they are: strings, numbers and points in turn.
OdResBufPtr makeChain(int n, int tag) {
    OdResBufPtr head;
    OdResBuf* tail = nullptr;
    for (int i = 0; i < n; ++i) {
        OdResBufPtr item;
        switch (i % 3) {
            case 0:
                item = OdResBuf::newRb(1, OdString(L"item text long enough for the heap ") +
                                              OdString().format(L"%d/%d", tag, i));
                break;
            case 1:
                item = OdResBuf::newRb(90, std::int64_t(tag) * 1000000 + i);
                break;
            default:
                item = OdResBuf::newRb(10, OdGePoint3d(tag, i, -i));
                break;
        }
        if (tail)
            tail->setNext(item.get());
        else
            head = item;
        tail = item.get();
    }
    return head;
}

// Whether a chain made by makeChain(n, tag) still holds what it was made with.
bool chainIntact(const OdResBuf* rb, int n, int tag) {
    int i = 0;
    for (; rb; rb = rb->next().get(), ++i) {
        switch (i % 3) {
            case 0:
                if (rb->restype() != 1 ||
                    rb->getString() != OdString(L"item text long enough for the heap ") +
                                           OdString().format(L"%d/%d", tag, i))
                    return false;
                break;
            case 1:
                if (rb->restype() != 90 || rb->getInt64() != std::int64_t(tag) * 1000000 + i)
                    return false;
                break;
            default:
                if (rb->restype() != 10 || rb->getPoint3d() != OdGePoint3d(tag, i, -i))
                    return false;
                break;
        }
    }
    return i == n;
}

TEST(ResBufMemory, ChainsLongerThanABlockKeepEveryValue) {
    // Many blocks' worth, and chains of odd lengths made and freed in turn.
    for (int n : {1, 2, 399, 400, 401, 5000, 20011}) {
        OdResBufPtr chain = makeChain(n, n);
        EXPECT_TRUE(chainIntact(chain.get(), n, n)) << n;
        EXPECT_EQ(odResBufChainLength(chain.get()), unsigned(n));
        OdResBufPtr copy = odResBufCopyChain(chain.get());
        chain = OdResBufPtr();
        EXPECT_TRUE(chainIntact(copy.get(), n, n)) << n;
    }
}

TEST(ResBufMemory, ItemsOutliveTheThreadThatMadeThem) {
    std::vector<OdResBufPtr> chains(6);
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&chains, t] { chains[std::size_t(t)] = makeChain(1000 + 137 * t, t); });
    for (auto& th : threads)
        th.join();
    // Freed here, in an order unrelated to how they were made; a surviving item keeps its block.
    OdResBufPtr survivor = chains[2]->next()->next();
    for (int t : {4, 0, 5, 2, 1, 3}) {
        EXPECT_TRUE(chainIntact(chains[std::size_t(t)].get(), 1000 + 137 * t, t)) << t;
        chains[std::size_t(t)] = OdResBufPtr();
    }
    EXPECT_EQ(survivor->restype(), 10);
    EXPECT_EQ(survivor->getPoint3d(), OdGePoint3d(2, 2, -2));
}

TEST(ResBufMemory, ItemsAreFreedOnOtherThreadsWhileTheirMakerGoesOn) {
    // The main thread keeps making items from its block while workers free the ones it made before.
    constexpr int kWorkers = 4;
    std::vector<OdResBufPtr> chains;
    for (int t = 0; t < kWorkers; ++t)
        chains.push_back(makeChain(3000, t));
    std::atomic<int> bad{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kWorkers; ++t) {
        workers.emplace_back([&chains, &bad, t] {
            OdResBufPtr mine = std::move(chains[std::size_t(t)]);
            if (!chainIntact(mine.get(), 3000, t))
                bad.fetch_add(1);
            mine = OdResBufPtr();
            // And items of its own, made and freed on the worker.
            OdResBufPtr own = makeChain(777, 100 + t);
            if (!chainIntact(own.get(), 777, 100 + t))
                bad.fetch_add(1);
        });
    }
    std::vector<OdResBufPtr> more;
    for (int k = 0; k < 20; ++k)
        more.push_back(makeChain(150, 200 + k));
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(bad.load(), 0);
    for (int k = 0; k < 20; ++k)
        EXPECT_TRUE(chainIntact(more[std::size_t(k)].get(), 150, 200 + k)) << k;
}

}  // namespace

// Threads started after the limit share the heaps there are instead of each making one of its own.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/HeapArenas.h"

namespace {

// The heaps the allocator has made so far, as its own report lists them.
int HeapCount() {
    char* text = nullptr;
    std::size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    if (!out) {
        return -1;
    }
    malloc_info(0, out);
    std::fclose(out);
    int count = 0;
    for (const char* p = text; (p = std::strstr(p, "<heap nr=")) != nullptr; ++p) {
        ++count;
    }
    std::free(text);
    return count;
}

TEST(HeapArenas, ThreadsStartedAfterTheLimitMakeNoHeapsBeyondIt) {
    EXPECT_FALSE(np::LimitHeapArenas(0));
    EXPECT_FALSE(np::LimitHeapArenas(-3));
    const int before = HeapCount();
    ASSERT_GE(before, 1);
    ASSERT_TRUE(np::LimitHeapArenas(2));
    // Threads that all allocate at once: without the limit each would take a heap of its own.
    std::vector<std::thread> threads;
    std::atomic<int> waiting{12};
    for (int i = 0; i < 12; ++i) {
        threads.emplace_back([&waiting] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0) {
                std::this_thread::yield();
            }
            std::vector<void*> blocks;
            for (int k = 0; k < 64; ++k) {
                blocks.push_back(std::malloc(4096));
            }
            for (void* b : blocks) {
                std::free(b);
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_LE(HeapCount(), std::max(before, 2));
}

}  // namespace

// Compacting the process heap hands memory freed in many small blocks back to the system, as closing a
// large drawing needs; a handle that is not the process heap is refused.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/GlobalMemory.h"
#include "platform/core/WinError.h"

namespace {

double residentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    }
    return -1;
}

TEST(HeapCompact, MemoryFreedInSmallBlocksGoesBackToTheSystem) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer keeps freed memory in its quarantine";
#endif
    constexpr std::size_t kBlocks = 400000, kBytes = 96;  // about 40 MB, as a drawing's objects
    std::vector<std::unique_ptr<char[]>> blocks(kBlocks);
    for (auto& b : blocks) {
        b.reset(new char[kBytes]);
        for (std::size_t i = 0; i < kBytes; i += 32)
            b[i] = char(i);
    }
    // A block made last stays: the freed ones lie below it, where freeing alone gives nothing back.
    auto fence = std::make_unique<char[]>(kBytes);
    fence[0] = 1;
    blocks.clear();
    blocks.shrink_to_fit();
    const double before = residentMegabytes();
    ASSERT_GT(before, 0);
    EXPECT_EQ(HeapCompact(GetProcessHeap(), 0), 0u);
    EXPECT_EQ(GetLastError(), DWORD(NO_ERROR));
    const double after = residentMegabytes();
    EXPECT_LT(after, before - 20) << "resident " << before << " MB before, " << after << " MB after";
    EXPECT_EQ(fence[0], 1);
}

TEST(HeapCompact, AHandleThatIsNotTheProcessHeapIsRefused) {
    int notAHeap = 0;
    EXPECT_EQ(HeapCompact(&notAHeap, 0), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GetProcessHeap(), GetProcessHeap());
}

}  // namespace

// A buffer whose consumed parts are given back: released whole pages read as zeros (their memory is
// gone), the bytes around them, on pages shared with what is still in use, keep their values.
#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/core/PageBuffer.h"

namespace {

TEST(PageBuffer, ReleasedPagesAreGoneAndTheirNeighboursKept) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    np::PageBuffer buffer(16 * page + 100);
    ASSERT_FALSE(buffer.empty());
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        buffer.data()[i] = 0xA5;
    }
    // From inside page 2 to inside page 9: pages 3 to 8 go; pages 2 and 9 are shared with kept bytes.
    buffer.Release(2 * page + 10, 9 * page + 10);
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        const bool gone = i >= 3 * page && i < 9 * page;
        ASSERT_EQ(buffer.data()[i], gone ? 0 : 0xA5) << "byte " << i;
    }
    // The range up to the end takes the last, partial page too; ranges past the end are cut.
    buffer.Release(14 * page, buffer.size() + 5000);
    EXPECT_EQ(buffer.data()[buffer.size() - 1], 0);
    EXPECT_EQ(buffer.data()[14 * page - 1], 0xA5);
    buffer.Release(5, 5);
    EXPECT_EQ(buffer.data()[5], 0xA5);
}

TEST(PageBuffer, MovingHandsTheMemoryOver) {
    np::PageBuffer a(1000);
    ASSERT_FALSE(a.empty());
    a.data()[999] = 7;
    np::PageBuffer b(std::move(a));
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(b.size(), 1000u);
    EXPECT_EQ(b.data()[999], 7);
    EXPECT_TRUE(np::PageBuffer(0).empty());
}

}  // namespace

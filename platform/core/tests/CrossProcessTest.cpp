// Named kernel objects seen from two processes: the test and the helper program.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/core/KernelObjects.h"
#include "platform/core/tests/HelperProcess.h"
#include "platform/core/tests/TempDir.h"

namespace {

using np::test::HelperProcess;

class CrossProcess : public ::testing::Test {
protected:
    np::test::ScopedRuntimeDir m_runtime;  // inherited by the helper through the environment
};

TEST_F(CrossProcess, MutexHeldElsewhereTimesOutAndIsAbandonedWhenItsOwnerDies) {
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, L"Local\\np-ready");
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, L"Local\\np-go");
    HelperProcess holder(L"hold-mutex qzcadInstanceMutex Local\\np-ready Local\\np-go");
    ASSERT_TRUE(holder.started());
    ASSERT_EQ(WaitForSingleObject(ready, 20000), WAIT_OBJECT_0);
    SetLastError(0);
    HANDLE mutex = CreateMutexW(nullptr, TRUE, L"qzcadInstanceMutex");
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);  // the single-instance check sees the other process
    EXPECT_EQ(WaitForSingleObject(mutex, 50), WAIT_TIMEOUT);
    SetEvent(go);
    EXPECT_EQ(holder.Wait(), 0u);
    EXPECT_EQ(WaitForSingleObject(mutex, 20000), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(mutex);
    CloseHandle(ready);
    CloseHandle(go);
    // Every holder is gone now, so the name is free again.
    SetLastError(0);
    HANDLE again = CreateMutexW(nullptr, FALSE, L"qzcadInstanceMutex");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(again);
}

TEST_F(CrossProcess, MappingWrittenByOneProcessIsReadByTheOther) {
    HANDLE m =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, L"qz_thum_image_mge_sb_T");
    ASSERT_NE(m, nullptr);
    auto* view = static_cast<char*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    std::strcpy(view, "from test");
    HelperProcess child(L"swap-mapping qz_thum_image_mge_sb_T \"from helper\"");
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.ReadAll(), "from test");
    EXPECT_EQ(child.Wait(), 0u);
    EXPECT_STREQ(view, "from helper");
    UnmapViewOfFile(view);
    CloseHandle(m);
    HelperProcess late(L"swap-mapping qz_thum_image_mge_sb_T x");
    EXPECT_EQ(late.Wait(), 2u);  // the block died with its last holder
}

TEST_F(CrossProcess, EventSetByAnotherProcessWakesTheWaiter) {
    HANDLE e = CreateEventW(nullptr, FALSE, FALSE, L"Global\\qj_filemonitorEvent_C2C286857E59");
    ASSERT_NE(e, nullptr);
    HelperProcess child(L"set-event Global\\qj_filemonitorEvent_C2C286857E59");
    ASSERT_TRUE(child.started());
    EXPECT_EQ(WaitForSingleObject(e, 20000), WAIT_OBJECT_0);
    EXPECT_EQ(child.Wait(), 0u);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);  // auto-reset
    // Waiting on several objects also sees a signal from another process.
    HANDLE local = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE both[] = {local, e};
    HelperProcess second(L"set-event Global\\qj_filemonitorEvent_C2C286857E59");
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 20000), WAIT_OBJECT_0 + 1);
    CloseHandle(local);
    CloseHandle(e);
}

}  // namespace

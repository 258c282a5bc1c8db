// Kit work on its own registered thread, finished on the UI thread through the task service.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kit/runtime/OdError.h"
#include "kit/runtime/OdMutex.h"
#include "kithost/KitDebugLog.h"
#include "kithost/ODAThreadHelper.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/Thread.h"
#include "platform/win/WinUser.h"
#include "ui/services/UITask.h"

namespace {

class ODAThreadHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CreateUIAsyncWindow());
        m_log = std::filesystem::temp_directory_path() / ("kithost_thread_log_" + std::to_string(::getpid()));
        std::filesystem::remove(m_log);
        np::SetDebugOutputSink(np::DebugSink::File, m_log.string());
        m_logWas = IsKitDebugLogOn();
        SetKitDebugLogOn(true);
    }
    void TearDown() override {
        SetKitDebugLogOn(m_logWas);
        np::SetDebugOutputSink(np::DebugSink::Stderr);
        ClearUIAsyncTasks(true);
        DestroyUIAsyncWindow();
        std::filesystem::remove(m_log);
    }
    // Runs the UI thread's messages until the condition holds or a generous time has passed.
    template <class Condition>
    bool PumpUntil(Condition done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            MSG msg;
            if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            } else {
                SwitchToThread();
            }
        }
        return true;
    }
    std::string Log() const {
        std::ifstream in(m_log, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::filesystem::path m_log;
    bool m_logWas = false;
};

TEST_F(ODAThreadHelperTest, WorkRunsRegisteredAndIsReleasedOnTheUiThread) {
    const DWORD uiThread = GetCurrentThreadId();
    std::atomic<DWORD> workThread{0};
    std::atomic<unsigned> attributesSeen{0};
    std::atomic<DWORD> releasedOn{0};
    std::shared_ptr<int> captured(new int(7), [&](int* p) {
        releasedOn = GetCurrentThreadId();
        delete p;
    });
    auto helper = CODAThreadHelper::Create(
        [&, captured]() {
            workThread = GetCurrentThreadId();
            unsigned attributes = 0;
            if (odThreadsCounter().hasThread(GetCurrentThreadId(), &attributes)) {
                attributesSeen = attributes;
            }
        },
        3);
    captured.reset();
    const auto data = helper->GetData();
    ASSERT_NE(data->thread, nullptr);
    const HANDLE first = data->thread;
    helper->Start();  // already started
    EXPECT_EQ(data->thread, first);

    ASSERT_TRUE(PumpUntil([&] { return data->thread == nullptr; }));
    EXPECT_NE(workThread.load(), 0u);
    EXPECT_NE(workThread.load(), uiThread);
    EXPECT_EQ(attributesSeen.load(), 3u);
    EXPECT_EQ(data->threadId, 0u);
    EXPECT_FALSE(odThreadsCounter().hasThread(workThread.load()));
    EXPECT_EQ(releasedOn.load(), uiThread) << "what the work captured goes away on the UI thread";
}

TEST_F(ODAThreadHelperTest, FailingWorkIsLoggedAndTheThreadStillFinishes) {
    struct TCase {
        std::function<void()> work;
        const char* line;
    };
    const TCase cases[] = {
        {[] { throw OdError(eInvalidInput); }, "Planora--ODAThreadHelper err:"},
        {[] { throw 42; }, "Planora--ODAThreadHelper err: Unknown exception is caught...\r\n"},
    };
    for (const auto& c : cases) {
        std::atomic<DWORD> workThread{0};
        auto helper = CODAThreadHelper::Create(
            [&] {
                workThread = GetCurrentThreadId();
                c.work();
            },
            1);
        const auto data = helper->GetData();
        ASSERT_TRUE(PumpUntil([&] { return data->thread == nullptr; }));
        EXPECT_FALSE(odThreadsCounter().hasThread(workThread.load()));
        EXPECT_NE(Log().find(c.line), std::string::npos) << Log();
    }
    EXPECT_EQ(odThreadsCounter().numWorking(), 0u);
}

}  // namespace

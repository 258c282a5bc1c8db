// Another library's event source served by the message wait: its descriptor wakes a thread blocked
// in GetMessage, its work runs on that thread, and a thread busy with messages still serves it.
#include <poll.h>
#include <unistd.h>

#include <thread>

#include "WinTestSupport.h"
#include "platform/core/Thread.h"
#include "platform/win/WaitSource.h"

namespace np::win::testing {
namespace {

class PipeSource : public IWaitSource {
public:
    PipeSource() { EXPECT_EQ(::pipe(m_pipe), 0); }
    ~PipeSource() {
        ::close(m_pipe[0]);
        ::close(m_pipe[1]);
    }
    int Prepare(TWaitFd* fds, int room, int* timeoutMs) override {
        ++prepared;
        if (room < 1) {
            return 0;
        }
        fds[0] = TWaitFd{m_pipe[0], POLLIN, 0};
        *timeoutMs = -1;
        return 1;
    }
    void Dispatch(TWaitFd* fds, int count) override {
        ++dispatched;
        if (count == 1 && (fds[0].revents & POLLIN)) {
            char byte = 0;
            if (::read(m_pipe[0], &byte, 1) == 1) {
                ranOn = GetCurrentThreadId();
                ++received;
                if (byte == 'q') {
                    PostQuitMessage(7);
                }
            }
        }
    }
    void Write(char byte) { EXPECT_EQ(::write(m_pipe[1], &byte, 1), 1); }

    int prepared = 0;
    int dispatched = 0;
    int received = 0;
    DWORD ranOn = 0;

private:
    int m_pipe[2] = {-1, -1};
};

using WaitSource = WinTest;

TEST_F(WaitSource, DescriptorWakesTheMessageWaitAndRunsOnItsThread) {
    PipeSource source;
    AddWaitSource(&source);
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        source.Write('q');
    });
    MSG msg;
    // Nothing is posted: only the source's descriptor can end this wait.
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.wParam, 7u);
    writer.join();
    EXPECT_EQ(source.received, 1);
    EXPECT_EQ(source.ranOn, GetCurrentThreadId());
    EXPECT_EQ(source.prepared, source.dispatched);
    RemoveWaitSource(&source);
    source.Write('x');
    const int before = source.dispatched;
    test::PumpUntilIdle();
    EXPECT_EQ(source.dispatched, before);
}

TEST_F(WaitSource, BusyQueueStillServesTheSource) {
    PipeSource source;
    AddWaitSource(&source);
    source.Write('a');
    // A message is waiting, so the thread never sleeps; the source's byte is read all the same.
    PostThreadMessageW(GetCurrentThreadId(), WM_USER, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
    EXPECT_EQ(source.received, 1);
    RemoveWaitSource(&source);
}

}  // namespace
}  // namespace np::win::testing

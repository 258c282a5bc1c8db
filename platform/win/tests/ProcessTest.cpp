#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "WinTestSupport.h"

extern char** environ;

namespace np::win::testing {
namespace {

using OtherProcesses = WinTest;

// Runs the helper with arguments; its standard output goes to a pipe this returns.
struct Child {
    pid_t pid = -1;
    int out = -1;
};

Child Spawn(const std::vector<std::string>& args) {
    int fds[2];
    if (::pipe(fds) != 0) {
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    Child c;
    if (posix_spawn(&c.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        c.pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    c.out = fds[0];
    return c;
}

TEST_F(OtherProcesses, CopyDataFromASecondProcessReachesTheWindowFoundByClass) {
    WNDCLASSEXW wc;
    static std::wstring received;
    static ULONG_PTR tag = 1;
    received.clear();
    wc.lpfnWndProc = [](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == WM_COPYDATA) {
            auto* cds = reinterpret_cast<COPYDATASTRUCT*>(lp);
            received.assign(static_cast<const wchar_t*>(cds->lpData), cds->cbData / sizeof(wchar_t));
            tag = cds->dwData;
            return 4242;
        }
        return DefWindowProcW(h, msg, wp, lp);
    };
    wc.lpszClassName = L"NorvoCadTestReceiver";
    RegisterClassExW(&wc);
    HWND w = CreateWindowExW(0, L"NorvoCadTestReceiver", L"接收", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_TRUE(w);
    Child child = Spawn({NP_WIN_HELPER, "copydata", "NorvoCadTestReceiver", "--open 图纸.dwg"});
    ASSERT_GT(child.pid, 0);
    int status = -1;
    ASSERT_TRUE(test::PumpUntil([&] { return ::waitpid(child.pid, &status, WNOHANG) == child.pid; }, 20000));
    char buf[256] = {};
    ssize_t n = ::read(child.out, buf, sizeof buf - 1);
    ::close(child.out);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), "result=4242\n");
    EXPECT_EQ(received, L"--open 图纸.dwg");
    EXPECT_EQ(tag, 0u);
}

TEST_F(OtherProcesses, ASecondProcessFindsNothingWithoutAWindow) {
    Child child = Spawn({NP_WIN_HELPER, "copydata", "NorvoCadNoSuchClass", "x"});
    ASSERT_GT(child.pid, 0);
    int status = -1;
    ASSERT_TRUE(test::PumpUntil([&] { return ::waitpid(child.pid, &status, WNOHANG) == child.pid; }, 20000));
    ::close(child.out);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
}  // namespace np::win::testing

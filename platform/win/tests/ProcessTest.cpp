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

int RunHelper(const std::vector<std::string>& args, std::string* output) {
    Child child = Spawn(args);
    if (child.pid <= 0) {
        return -1;
    }
    int status = -1;
    if (!test::PumpUntil([&] { return ::waitpid(child.pid, &status, WNOHANG) == child.pid; }, 20000)) {
        ::close(child.out);
        return -1;
    }
    char buf[256] = {};
    ssize_t n = ::read(child.out, buf, sizeof buf - 1);
    ::close(child.out);
    if (output) {
        *output = std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(OtherProcesses, ASecondInstanceRestoresTheMinimizedWindowItFindsByClassAndTitle) {
    HWND w = CreateRecorder(WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr, 0, L"Pictora--转换器");
    HWND decoy = CreateRecorder(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, 0, L"别的窗口");
    ShowWindow(w, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(w));
    SetHandler(w, [](HWND, UINT msg, WPARAM, LPARAM, LRESULT& r) {
        if (msg == WM_COPYDATA) {
            r = 1;
            return true;
        }
        return false;
    });
    std::string out;
    EXPECT_EQ(
        RunHelper({NP_WIN_HELPER, "copydata", "NpTestRecorder", "--file a.dwg", "Pictora--转换器"}, &out), 0);
    EXPECT_EQ(out, "result=1\n");
    EXPECT_FALSE(IsIconic(w)) << "SC_RESTORE came from the other process";
    auto commands = Only(WM_SYSCOMMAND, w);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wParam, SC_RESTORE);
    EXPECT_EQ(Only(WM_COPYDATA, w).size(), 1u);
    EXPECT_TRUE(Only(WM_COPYDATA, decoy).empty());
}

TEST_F(OtherProcesses, MessagesCarryingPointersAreRefused) {
    HWND w = CreateRecorder(WS_POPUP, 0, 0, 10, 10, nullptr, 0, L"原标题");
    EXPECT_EQ(RunHelper({NP_WIN_HELPER, "settext", "NpTestRecorder"}, nullptr), 3);
    wchar_t title[16];
    GetWindowTextW(w, title, 16);
    EXPECT_EQ(std::wstring(title), L"原标题");
    EXPECT_TRUE(Only(WM_SETTEXT, w).empty());
}

TEST_F(OtherProcesses, RegisteredMessagesHaveTheSameNumberEverywhere) {
    UINT mine = RegisterWindowMessageW(L"NorvoPlanora.Shared.Notice");
    std::string out;
    ASSERT_EQ(RunHelper({NP_WIN_HELPER, "atom", "norvoplanora.shared.notice"}, &out), 0);
    EXPECT_EQ(out, "atom=" + std::to_string(mine) + "\n");
    ASSERT_EQ(RunHelper({NP_WIN_HELPER, "atom", "NorvoPlanora.Only.There"}, &out), 0);
    EXPECT_EQ(RegisterWindowMessageW(L"NorvoPlanora.Only.There"), std::stoul(out.substr(5)))
        << "a name first registered elsewhere gets that process's number here";
}

}  // namespace
}  // namespace np::win::testing

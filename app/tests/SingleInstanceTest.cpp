#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "app/tests/TempFolder.h"
#include "platform/win/WinUser.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The fixture is the real start-up under the program's own name, in a folder of its own.
const char* const kFixture = NP_HANDOVER_FIXTURE;

pid_t Start(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::string name = "NorvoPlanora";
    argv.push_back(name.data());
    std::vector<std::string> copies = args;
    for (auto& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, kFixture, nullptr, nullptr, argv.data(), environ), 0);
    return pid;
}

int WaitExit(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

template <typename Pred>
bool WaitFor(Pred pred, int ms = 15000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (pred())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return pred();
}

class SingleInstance : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        UseTempHome();
        m_log = m_dir / "handover.log";
        ::setenv("NP_HANDOVER_LOG", m_log.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("NP_HANDOVER_LOG");
        TempFolderTest::TearDown();
    }
    fs::path m_log;
};

TEST_F(SingleInstance, SecondConverterHandsItsCommandLineToTheFirstAndEnds) {
    const pid_t first = Start({"--WorkMode=start", "--Project=Convert"});
    ASSERT_TRUE(WaitFor([] {
        return FindWindowW(L"NorvoCadConverter_Cls_Qev", L"Pictora--转换器") != nullptr;
    })) << "the first converter never showed its window";

    const pid_t second = Start({"--WorkMode=start", "--Project=Convert", "--Sub=pdf", "--Data=QUJD"});
    EXPECT_EQ(WaitExit(second), 0);
    EXPECT_EQ(ReadText(m_log), "--WorkMode=start --Project=Convert --Sub=pdf --Data=QUJD\n");

    // The first instance is still running and ends when asked.
    EXPECT_EQ(::waitpid(first, nullptr, WNOHANG), 0);
    HWND window = FindWindowW(L"NorvoCadConverter_Cls_Qev", L"Pictora--转换器");
    ASSERT_NE(window, nullptr);
    PostMessageW(window, WM_CLOSE, 0, 0);
    bool ended = WaitFor([&] { return ::waitpid(first, nullptr, WNOHANG) == first; });
    if (!ended) {
        ::kill(first, SIGKILL);
        ::waitpid(first, nullptr, 0);
    }
    EXPECT_TRUE(ended);
}

}  // namespace

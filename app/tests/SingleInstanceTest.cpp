#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "app/tests/TempFolder.h"
#include "platform/core/ChildProcess.h"
#include "platform/win/WinUser.h"

namespace {

namespace fs = std::filesystem;

// The fixture is the real start-up under the program's own name, in a folder of its own.
const char* const kFixture = NP_HANDOVER_FIXTURE;

// The child carries the program's own name, so that the start-up counts it as an instance.
std::unique_ptr<np::CChildProcess> Start(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"NorvoPlanora"};
    argv.insert(argv.end(), args.begin(), args.end());
    np::TChildOptions options;
    options.program = kFixture;
    auto child = std::make_unique<np::CChildProcess>();
    EXPECT_TRUE(child->Start(argv, options));
    return child;
}

int WaitExit(np::CChildProcess& child) {
    const np::TChildExit end = child.Wait();
    return end.exited ? end.code : -1;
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
        // A runtime folder of its own: another test's converter in the shared one would take the
        // hand-over and end this test's first instance.
        ::setenv("NP_RUNTIME_DIR", (m_dir / "run").c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("NP_RUNTIME_DIR");
        ::unsetenv("NP_HANDOVER_LOG");
        TempFolderTest::TearDown();
    }
    fs::path m_log;
};

TEST_F(SingleInstance, SecondConverterHandsItsCommandLineToTheFirstAndEnds) {
    const auto first = Start({"--WorkMode=start", "--Project=Convert"});
    ASSERT_TRUE(WaitFor([] {
        return FindWindowW(L"NorvoCadConverter_Cls_Qev", L"Pictora--转换器") != nullptr;
    })) << "the first converter never showed its window";

    const auto second = Start({"--WorkMode=start", "--Project=Convert", "--Sub=pdf", "--Data=QUJD"});
    EXPECT_EQ(WaitExit(*second), 0);
    EXPECT_EQ(ReadText(m_log), "--WorkMode=start --Project=Convert --Sub=pdf --Data=QUJD\n");

    // The first instance is still running and ends when asked.
    EXPECT_FALSE(first->Ended());
    HWND window = FindWindowW(L"NorvoCadConverter_Cls_Qev", L"Pictora--转换器");
    ASSERT_NE(window, nullptr);
    PostMessageW(window, WM_CLOSE, 0, 0);
    // A child that does not end is ended by its object.
    EXPECT_TRUE(WaitFor([&] { return first->Ended(); }));
}

}  // namespace

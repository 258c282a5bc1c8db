#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "online/CrashHelper.h"
#include "online/DumpFile.h"
#include "platform/core/Path.h"

namespace fs = std::filesystem;

namespace {

class CrashHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("np_crash_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "data");
        m_receipt = m_dir / "receipt.txt";
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Runs the helper in a data folder of its own; returns the raw wait status.
    int RunCrash(const std::string& how) {
        const std::string helper = NP_ONLINE_TEST_HELPER;
        std::vector<std::string> env = {
            "XDG_DATA_HOME=" + (m_dir / "data").string(), "HOME=" + m_dir.string(),
            "NP_REGISTRY_DIR=" + (m_dir / "reg").string(), "NP_TEST_UPLOAD_RECEIPT=" + m_receipt.string(),
            "ASAN_OPTIONS=handle_segv=0:detect_leaks=0"};
        std::vector<char*> envp;
        for (auto& e : env) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        std::string crash = "crash";
        std::string mode = how;
        char* argv[] = {const_cast<char*>(helper.c_str()), crash.data(), mode.data(), nullptr};
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, helper.c_str(), nullptr, nullptr, argv, envp.data()), 0);
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        return status;
    }

    std::vector<fs::path> Dumps() const {
        std::vector<fs::path> out;
        std::error_code ec;
        for (fs::recursive_directory_iterator it(m_dir / "data", ec), end; !ec && it != end;
             it.increment(ec)) {
            if (it->path().extension() == ".dmp") {
                out.push_back(it->path());
            }
        }
        return out;
    }

    // The relaunched program runs on its own; wait for its receipt with a generous time-out.
    bool WaitForReceipt(std::string& text) const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            std::ifstream in(m_receipt);
            std::stringstream s;
            s << in.rdbuf();
            text = s.str();
            if (text.find('\n', text.find('\n') + 1) != std::string::npos) {
                return true;
            }
            std::this_thread::yield();
        }
        return false;
    }

    fs::path m_dir;
    fs::path m_receipt;
};

}  // namespace

TEST_F(CrashHelperTest, CrashWritesDumpAndTheRestartedProgramUploadsIt) {
    const int status = RunCrash("ud");
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);

    const auto dumps = Dumps();
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_EQ(dumps[0].parent_path().filename(), "Dump");
    EXPECT_EQ(dumps[0].filename().string().rfind("NorvoPlanora.exe_", 0), 0u);
    TDumpFileInfo info;
    ASSERT_TRUE(ReadDumpFile(np::WidePath(dumps[0].string()), info));
    EXPECT_EQ(info.signal, static_cast<std::uint32_t>(SIGSEGV));
    EXPECT_EQ(info.faultAddress, 0u);
    EXPECT_EQ(info.flags & kDumpFlagFullMemory, 0u);
    EXPECT_GT(info.registerBytes, 0u);
    EXPECT_FALSE(info.backtrace.empty());
    ASSERT_GE(info.threads.size(), 2u);
    EXPECT_EQ(info.threads[0].id, info.threadId);
    EXPECT_GT(info.threads[0].stackBytes, 0u);
    EXPECT_NE(info.modules.find("online_test_helper"), std::string::npos);

    std::string receipt;
    ASSERT_TRUE(WaitForReceipt(receipt)) << "the restarted program did not hand the dump on";
    EXPECT_EQ(receipt, dumps[0].string() + "\n" + std::to_string(SIGSEGV) + " " +
                           std::to_string(info.threads.size()) + "\n");
}

TEST_F(CrashHelperTest, FlagsDecideWhatACrashLeavesBehind) {
    struct Case {
        const char* mode;
        bool dump;
    };
    for (const Case& c : {Case{"nolaunch", true}, Case{"nodump", false}}) {
        SCOPED_TRACE(c.mode);
        fs::remove_all(m_dir / "data");
        fs::create_directories(m_dir / "data");
        const int status = RunCrash(c.mode);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGSEGV);
        EXPECT_EQ(Dumps().size(), c.dump ? 1u : 0u);
        EXPECT_FALSE(fs::exists(m_receipt));
    }
}

TEST_F(CrashHelperTest, DumpOnRequestAndReporterChecks) {
    CCrashHelper helper;
    helper.SetDumpFolder(np::WidePath((m_dir / "data").string()));
    helper.SetNamePrefix(L"prog_1.2.3.4");
    helper.SetNameSuffix(L"x");
    const std::wstring path = helper.BuildDumpPath();
    const std::string name = fs::path(np::ResolvePath(path)).filename().string();
    // prog_1.2.3.4_YYYYMMDD-HHMMSS-mmm_x.dmp
    ASSERT_EQ(name.size(), std::string("prog_1.2.3.4_20240305-141502-087_x.dmp").size()) << name;
    EXPECT_EQ(name.substr(0, 13), "prog_1.2.3.4_");
    EXPECT_EQ(name.substr(name.size() - 6), "_x.dmp");

    ASSERT_TRUE(helper.WriteMiniDump(nullptr, nullptr, path));
    TDumpFileInfo info;
    ASSERT_TRUE(ReadDumpFile(path, info));
    EXPECT_EQ(info.signal, 0u);
    EXPECT_GE(info.threads.size(), 1u);

    // Nothing to start: no report program, or a dump that does not exist.
    EXPECT_FALSE(helper.LaunchReporter(path));
    helper.SetReportProgram(np::WidePath(NP_ONLINE_TEST_HELPER));
    EXPECT_FALSE(helper.LaunchReporter(L""));
    EXPECT_FALSE(helper.LaunchReporter(np::WidePath((m_dir / "missing.dmp").string())));
}

TEST(DumpFileRead, RejectsFilesThatAreNotDumps) {
    const fs::path p = fs::temp_directory_path() / ("np_notdump_" + std::to_string(::getpid()));
    std::ofstream(p) << std::string(100, 'x');
    TDumpFileInfo info;
    EXPECT_FALSE(ReadDumpFile(np::WidePath(p.string()), info));
    EXPECT_FALSE(ReadDumpFile(np::WidePath((p.string() + ".missing")), info));
    fs::remove(p);
}

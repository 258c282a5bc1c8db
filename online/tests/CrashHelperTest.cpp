#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "online/ArchiveReader.h"
#include "online/CrashHelper.h"
#include "online/DumpFile.h"
#include "online/tests/CloudTestServer.h"
#include "platform/core/ChildProcess.h"
#include "platform/core/Path.h"
#include "platform/core/Process.h"

namespace fs = std::filesystem;

namespace {

class CrashHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("np_crash_" + std::to_string(GetCurrentProcessId()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "data");
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Runs the helper in a data folder of its own, with an environment of its own; how it ended.
    np::TChildExit RunCrash(const std::string& how, const std::string& apiBase = "http://127.0.0.1:9") {
        np::TChildOptions options;
        options.replaceEnvironment = true;
        options.environment = {"XDG_DATA_HOME=" + (m_dir / "data").string(), "HOME=" + m_dir.string(),
                               "NP_REGISTRY_DIR=" + (m_dir / "reg").string(), "NP_TEST_API_BASE=" + apiBase,
                               "ASAN_OPTIONS=handle_segv=0:detect_leaks=0"};
        np::CChildProcess helper;
        EXPECT_TRUE(helper.Start({NP_ONLINE_TEST_HELPER, "crash", how}, options));
        return helper.Wait();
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

    // The relaunched program runs on its own; wait for its form post with a generous time-out.
    static bool WaitForUpload(const CloudTestServer& server) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            for (const Json::Value& request : server.Requests()) {
                if (request["path"].asString() == "/store") {
                    return true;
                }
            }
            std::this_thread::yield();
        }
        return false;
    }

    fs::path m_dir;
};

}  // namespace

TEST_F(CrashHelperTest, CrashWritesDumpAndTheRestartedProgramUploadsIt) {
    Json::Value script;
    script["/customer/dump/upload"].append(
        Reply(200, R"({"code":2000,"msg":"success","data":{"host":"{BASE}/store","key":"k"}})"));
    script["/store"].append(Reply(204, ""));
    script["/v1/log"].append(Reply(200, "ok"));
    CloudTestServer server(m_dir / "server", script);
    ASSERT_GT(server.Port(), 0);
    const np::TChildExit end = RunCrash("ud", server.Base());
    ASSERT_FALSE(end.exited);
    EXPECT_EQ(end.signal, SIGSEGV);

    // The restarted program uploads the dump and, once the storage host took it, deletes it.
    ASSERT_TRUE(WaitForUpload(server)) << "the restarted program did not upload the dump";
    const auto requests = server.Requests();
    ASSERT_GE(requests.size(), 3u);
    // The "crash" usage event goes out before the upload.
    EXPECT_EQ(requests[0]["json"]["action"].asString(), "crash");
    const Json::Value& post = requests.back();
    ASSERT_EQ(post["files"].size(), 1u);
    const std::string uploadName = post["files"][0]["filename"].asString();
    EXPECT_EQ(uploadName.rfind("NorvoPlanora.exe_", 0), 0u) << uploadName;
    EXPECT_EQ(uploadName.substr(uploadName.size() - 8), ".dmp.zip");
    EXPECT_TRUE(post["files"][0]["zip_ok"].asBool());

    ArchiveReader zip;
    ASSERT_TRUE(zip.OpenZip(np::WidePath(post["files"][0]["saved"].asString())));
    zip.ReadEntries();
    const auto bytes = zip.GetEntryData(0);
    ASSERT_TRUE(bytes.has_value());
    const fs::path copy = m_dir / "copy.dmp";
    std::ofstream(copy, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    TDumpFileInfo info;
    ASSERT_TRUE(ReadDumpFile(np::WidePath(copy.string()), info));
    EXPECT_EQ(info.signal, static_cast<std::uint32_t>(SIGSEGV));
    EXPECT_EQ(info.faultAddress, 0u);
    EXPECT_EQ(info.flags & kDumpFlagFullMemory, 0u);
    EXPECT_GT(info.registerBytes, 0u);
    EXPECT_FALSE(info.backtrace.empty());
    ASSERT_GE(info.threads.size(), 2u);
    EXPECT_EQ(info.threads[0].id, info.threadId);
    EXPECT_GT(info.threads[0].stackBytes, 0u);
    EXPECT_NE(info.modules.find("online_test_helper"), std::string::npos);

    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!Dumps().empty() && std::chrono::steady_clock::now() < until) {
        std::this_thread::yield();
    }
    EXPECT_TRUE(Dumps().empty());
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
        const np::TChildExit end = RunCrash(c.mode);
        ASSERT_FALSE(end.exited);
        EXPECT_EQ(end.signal, SIGSEGV);
        EXPECT_EQ(Dumps().size(), c.dump ? 1u : 0u);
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

    ASSERT_TRUE(helper.WriteMiniDump(nullptr, path));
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
    const fs::path p = fs::temp_directory_path() / ("np_notdump_" + std::to_string(GetCurrentProcessId()));
    std::ofstream(p) << std::string(100, 'x');
    TDumpFileInfo info;
    EXPECT_FALSE(ReadDumpFile(np::WidePath(p.string()), info));
    EXPECT_FALSE(ReadDumpFile(np::WidePath((p.string() + ".missing")), info));
    fs::remove(p);
}

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "online/HttpDownloader.h"
#include "online/tests/CloudTestServer.h"
#include "platform/core/Path.h"
#include "platform/core/Process.h"
#include "platform/core/Thread.h"
#include "platform/win/TestDisplay.h"

namespace fs = std::filesystem;

namespace {

struct TCompletion {
    int success = -1;
    bool hadResponse = false;
    std::string data;
    bool nullData = false;
    std::uint32_t size = 0;
    std::wstring path;
    void* context = nullptr;
};

class RecordingSink : public IHttpDownloadEvent {
public:
    void OnProgress(std::uint32_t id, CHttpRequest*, CHttpResponse*, const std::wstring&, void*,
                    const THttpProgressQueue& steps) override {
        EXPECT_EQ(GetCurrentThreadId(), owner);
        ++progressCalls[id];
        for (const auto& step : steps) {
            progress[id].push_back(*step);
        }
        if (onProgress) {
            onProgress(id);
        }
    }
    void OnFileComplete(std::uint32_t id, int success, CHttpRequest*, CHttpResponse* response,
                        const std::wstring& path, void* context) override {
        EXPECT_EQ(GetCurrentThreadId(), owner);
        TCompletion& c = done[id];
        c.success = success;
        c.hadResponse = response != nullptr;
        c.path = path;
        c.context = context;
    }
    void OnDataComplete(std::uint32_t id, int success, CHttpRequest*, CHttpResponse* response,
                        const std::uint8_t* data, std::uint32_t size, void*) override {
        EXPECT_EQ(GetCurrentThreadId(), owner);
        TCompletion& c = done[id];
        c.success = success;
        c.hadResponse = response != nullptr;
        c.nullData = data == nullptr;
        c.size = size;
        if (data) {
            c.data.assign(reinterpret_cast<const char*>(data), size);
        }
    }

    DWORD owner = GetCurrentThreadId();
    std::map<std::uint32_t, TCompletion> done;
    std::map<std::uint32_t, std::vector<THttpDownloadingInfo>> progress;
    std::map<std::uint32_t, int> progressCalls;
    std::function<void(std::uint32_t)> onProgress;
};

class HttpDownloaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        np::win::test::UseHeadless();
        m_dir = fs::temp_directory_path() / ("np_dl_" + std::to_string(GetCurrentProcessId()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        Json::Value script;
        script["/big"].append(Reply(200, std::string(100000, 'b')));
        script["/small"].append(Reply(200, "tiny"));
        script["/empty"].append(Reply(200, ""));
        script["/missing"].append(Reply(404, "gone"));
        script["/slow"].append(Reply(200, "@slow:2000000"));
        m_server = std::make_unique<CloudTestServer>(m_dir / "server", script);
        ASSERT_GT(m_server->Port(), 0);
    }
    void TearDown() override {
        m_server.reset();
        fs::remove_all(m_dir);
    }

    std::shared_ptr<CHttpRequest> Get(const std::string& path) const {
        return CreateHttpRequest(np::WidePath(m_server->Base() + path), L"GET", L"", L"");
    }

    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path m_dir;
    std::unique_ptr<CloudTestServer> m_server;
};

}  // namespace

TEST_F(HttpDownloaderTest, SeveralTransfersReportProgressAndCompletionOnTheOwnerThread) {
    CHttpDownloader downloader;
    ASSERT_GT(downloader.WorkerCount(), 2);
    auto sink = std::make_shared<RecordingSink>();
    int context = 0;
    const fs::path file = m_dir / "big.bin";
    EXPECT_EQ(downloader.AddDownload(Get("/big"), sink), 1u);
    EXPECT_EQ(downloader.AddDownload(Get("/small"), sink), 2u);
    EXPECT_EQ(downloader.AddFileDownload(Get("/big"), np::WidePath(file.string()), sink, &context), 3u);
    EXPECT_EQ(downloader.AddDownload(Get("/empty"), sink), 4u);
    EXPECT_EQ(downloader.AddFileDownload(Get("/missing"), np::WidePath((m_dir / "missing.bin").string()),
                                         sink, nullptr),
              5u);
    auto dead = CreateHttpRequest(L"http://127.0.0.1:9/x", L"GET", L"", L"");
    EXPECT_EQ(downloader.AddDownload(dead, sink), 6u);
    EXPECT_EQ(downloader.AddDownload(nullptr, sink), 0u);
    ASSERT_TRUE(np::win::test::PumpUntil([&] { return sink->done.size() == 6; }, 30000));

    EXPECT_EQ(sink->done[1].success, 1);
    EXPECT_EQ(sink->done[1].data, std::string(100000, 'b'));
    EXPECT_EQ(sink->done[2].data, "tiny");
    EXPECT_EQ(sink->done[3].success, 1);
    EXPECT_EQ(sink->done[3].context, &context);
    EXPECT_EQ(Read(file), std::string(100000, 'b'));
    EXPECT_EQ(sink->done[4].success, 1);
    EXPECT_TRUE(sink->done[4].nullData);
    EXPECT_EQ(sink->done[4].size, 0u);
    EXPECT_EQ(sink->done[5].success, 0);
    EXPECT_FALSE(fs::exists(m_dir / "missing.bin"));
    EXPECT_EQ(sink->done[6].success, 0);
    EXPECT_FALSE(sink->done[6].hadResponse);
    for (std::uint32_t id = 1; id <= 6; ++id) {
        EXPECT_FALSE(downloader.HasRequest(id)) << id;
    }

    // Progress of the big transfers: steps in order, ending at the whole length.
    for (std::uint32_t id : {1u, 3u}) {
        SCOPED_TRACE(id);
        const auto& steps = sink->progress[id];
        ASSERT_FALSE(steps.empty());
        std::uint64_t sum = 0;
        for (const auto& step : steps) {
            sum += static_cast<std::uint64_t>(step.step);
            EXPECT_EQ(step.done, sum);
            EXPECT_EQ(step.total, 100000u);
        }
        EXPECT_EQ(sum, 100000u);
        EXPECT_LE(sink->progressCalls[id], static_cast<int>(steps.size()));
    }
}

TEST_F(HttpDownloaderTest, CancelledTransferStopsAndReportsNothingMore) {
    CHttpDownloader downloader;
    auto sink = std::make_shared<RecordingSink>();
    const fs::path file = m_dir / "slow.bin";
    const std::uint32_t id =
        downloader.AddFileDownload(Get("/slow"), np::WidePath(file.string()), sink, nullptr);
    ASSERT_EQ(id, 1u);
    sink->onProgress = [&](std::uint32_t which) { EXPECT_TRUE(downloader.RemoveRequest(which)); };
    ASSERT_TRUE(np::win::test::PumpUntil([&] { return !sink->progress[id].empty(); }, 30000));
    EXPECT_FALSE(downloader.HasRequest(id));
    // A later transfer still runs to its end; the cancelled one never completes.
    sink->onProgress = nullptr;
    const std::uint32_t next = downloader.AddDownload(Get("/small"), sink);
    EXPECT_EQ(next, 2u);
    ASSERT_TRUE(np::win::test::PumpUntil([&] { return sink->done.count(next) > 0; }, 30000));
    np::win::test::PumpUntilIdle();
    EXPECT_EQ(sink->done.count(id), 0u);
    EXPECT_LT(sink->progress[id].back().done, 2000000u);
}

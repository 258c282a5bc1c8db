#include "app/T3CadFileMge.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "app/CadFileMge.h"
#include "app/PathHelpers.h"
#include "app/UsageEvents.h"
#include "platform/core/Process.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::wstring> g_usage;  // "action|status|text" of every usage event

class CRecordingReporter : public IUsageEventReporter {
public:
    bool QueueEvent(const std::wstring& action, const std::wstring& status, const std::wstring& text) override {
        g_usage.push_back(action + L"|" + status + L"|" + text);
        return true;
    }
    bool SendEvent(const std::wstring& action, const std::wstring& status, const std::wstring& text) override {
        return QueueEvent(action, status, text);
    }
};

// A stand-in for the cloud: writes a result (or a partial file before failing) and counts requests.
class T3CacheTest : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        static int counter = 0;
        const std::wstring suffix = std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(counter++);
        TCadFileMgeSetup setup;
        setup.dbFolder = m_folder + L"DB";
        setup.templateFolder = m_folder + L"none";
        setup.mutexName = L"np_test_t3_mutex_" + suffix;
        setup.shareName = L"np_test_t3_share_" + suffix;
        m_store = std::make_unique<CCadFileMge>(setup);
        m_cache = std::make_unique<CT3CadFileMge>(m_store.get(), m_folder + L"CT3Cache/");
        Touch(m_dir / "plan.dwg", "the source drawing");
        m_source = m_folder + L"plan.dwg";
        TT3ConversionHook hook;
        hook.convert = [this](const std::wstring&, const std::wstring& target, const std::wstring&, const std::string&,
                              const std::atomic<int>*, std::string& taskKey) {
            ++m_requests;
            taskKey = "task-" + std::to_string(m_requests);
            std::ofstream(fs::path(target), std::ios::binary) << (m_result == 0 ? "converted" : "partial");
            if (m_during) {
                m_during();
            }
            return m_result;
        };
        hook.cancel = [this](const std::string& taskKey) { m_cancelled.push_back(taskKey); };
        SetT3ConversionHook(hook);
    }
    void TearDown() override {
        SetT3ConversionHook({});
        m_cache.reset();
        m_store.reset();
        TempFolderTest::TearDown();
    }
    size_t CacheFiles() {
        size_t count = 0;
        std::error_code ec;
        for (auto it = fs::directory_iterator(m_dir / "CT3Cache", ec); !ec && it != fs::directory_iterator(); ++it) {
            ++count;
        }
        return count;
    }

    std::unique_ptr<CCadFileMge> m_store;
    std::unique_ptr<CT3CadFileMge> m_cache;
    std::wstring m_source;
    int m_requests = 0;
    int m_result = 0;
    std::function<void()> m_during;
    std::vector<std::string> m_cancelled;
    std::atomic<int> m_stop{0};
};

TEST_F(T3CacheTest, SecondOpeningUsesTheConvertedFileWithoutARequest) {
    const std::wstring first = m_cache->ConvertToT3(m_source, L"dev", "cookie", &m_stop);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(fs::path(ToNativePath(first)).parent_path(), m_dir / "CT3Cache");
    EXPECT_EQ(fs::path(ToNativePath(first)).extension(), ".dwg");
    // A copy of the drawing elsewhere has the same content and so the same conversion.
    Touch(m_dir / "copy" / "plan.dwg", "the source drawing");
    EXPECT_EQ(m_cache->ConvertToT3(m_folder + L"copy/plan.dwg", L"dev", "cookie", &m_stop), first);
    EXPECT_EQ(m_cache->FindConvertedFile(m_source), first);
    EXPECT_EQ(m_requests, 1);
    EXPECT_TRUE(m_cancelled.empty());
}

TEST_F(T3CacheTest, ConvertedFileDeletedByHandIsConvertedAgain) {
    const std::wstring first = m_cache->ConvertToT3(m_source, L"", "", &m_stop);
    fs::remove(ToNativePath(first));
    EXPECT_EQ(m_cache->FindConvertedFile(m_source), L"");
    EXPECT_EQ(m_store->FindT3Record(m_source), L"");  // the record went with the file
    const std::wstring second = m_cache->ConvertToT3(m_source, L"", "", &m_stop);
    EXPECT_FALSE(second.empty());
    EXPECT_TRUE(fs::exists(ToNativePath(second)));
    EXPECT_EQ(m_requests, 2);
}

TEST_F(T3CacheTest, FailedOrCancelledConversionLeavesNothingAndCancelsTheTask) {
    struct Case {
        int result;
        int stop;
    };
    for (const Case c : {Case{7, 0}, Case{7, 1}, Case{0, 1}}) {
        m_result = c.result;
        m_stop = c.stop;
        m_cancelled.clear();
        EXPECT_EQ(m_cache->ConvertToT3(m_source, L"", "", &m_stop), L"") << c.result << "/" << c.stop;
        EXPECT_EQ(CacheFiles(), 0u);
        EXPECT_EQ(m_cancelled, std::vector<std::string>{"task-" + std::to_string(m_requests)});
        EXPECT_EQ(m_store->FindT3Record(m_source), L"");
    }
}

TEST_F(T3CacheTest, WithoutTheCloudHookNothingIsConverted) {
    SetT3ConversionHook({});
    EXPECT_EQ(m_cache->ConvertToT3(m_source, L"", "", &m_stop), L"");
    EXPECT_EQ(CacheFiles(), 0u);
    EXPECT_EQ(m_requests, 0);
}

TEST_F(T3CacheTest, AConversionRecordedMeanwhileIsSupersededAndListed) {
    Touch(m_dir / "CT3Cache" / "other.dwg", "other instance");
    m_during = [this] { m_store->AddT3Record(m_source, m_folder + L"CT3Cache/other.dwg"); };
    const std::wstring mine = m_cache->ConvertToT3(m_source, L"", "", &m_stop);
    EXPECT_EQ(m_cache->FindConvertedFile(m_source), mine);
    EXPECT_EQ(m_cache->TakeSupersededFiles(), std::vector<std::wstring>{m_folder + L"CT3Cache/other.dwg"});
    EXPECT_TRUE(m_cache->TakeSupersededFiles().empty());
}

TEST_F(T3CacheTest, ResultIsReportedUnlessTheUserStopped) {
    // The reporter is made once per process: when an earlier test of this run made another, skip.
    SetUsageEventReporterFactory([] { return std::make_unique<CRecordingReporter>(); });
    g_usage.clear();
    ReportEvent(L"probe", L"none", nullptr);
    if (g_usage.empty()) {
        GTEST_SKIP() << "another usage reporter was made earlier in this process";
    }
    g_usage.clear();
    m_result = 7;
    m_cache->ConvertToT3(m_source, L"", "", &m_stop);
    m_stop = 1;
    m_cache->ConvertToT3(m_source, L"", "", &m_stop);
    m_stop = 0;
    m_result = 0;
    m_cache->ConvertToT3(m_source, L"", "", &m_stop);
    EXPECT_EQ(g_usage, (std::vector<std::wstring>{L"cvt_t3|none|cvtres=7", L"cvt_t3|none|cvtres=0"}));
}

}  // namespace

#include <gtest/gtest.h>

#include "broker/tests/TestSupport.h"
#include "broker/worker/Base64.h"
#include "broker/worker/PinnedRetryQueue.h"
#include "platform/system/Entries.h"

namespace np::broker::worker {
namespace {

using test::CTempRoot;
using test::ReadFile;
using test::WriteFile;
namespace fs = std::filesystem;

class RetryQueue : public ::testing::Test {
protected:
    RetryQueue() : m_files(m_root.Root().string()) { fs::create_directories(Host("Users/a")); }
    fs::path Host(const std::string& rel) const { return m_root.Root() / "C" / rel; }
    std::string Key() const {
        return (Host("Registry/HKLM/SOFTWARE/Brightwing/SecurityCleanup") / "PendingPinnedFileCleanupV1")
            .string();
    }
    std::string StatusOf(const std::string& action, const std::string& target) const {
        for (const auto& l : m_lines) {
            if (l.find("\"action\":\"" + action + "\"") != std::string::npos &&
                l.find("\"target\":" + CCleanupEvents::Quote(target)) != std::string::npos) {
                auto at = l.find("\"status\":\"") + 10;
                return l.substr(at, l.find('"', at) - at);
            }
        }
        return "<none>";
    }

    CTempRoot m_root;
    sys::CSafeFiles m_files;
    std::vector<std::string> m_lines;
    CCleanupEvents m_events{[this](const std::string& l) { m_lines.push_back(l); }};
};

TEST_F(RetryQueue, SurvivesARestartAndDeletesOnlyTheSameObject) {
    WriteFile(Host("Users/a/gone.exe"), "bad");
    WriteFile(Host("Users/a/same.exe"), "bad");
    WriteFile(Host("Users/a/swapped.exe"), "bad");
    {
        CPinnedRetryQueue first(Key(), m_files, m_events);
        for (const char* p :
             {"C:\\Users\\a\\gone.exe", "C:\\Users\\a\\same.exe", "C:\\Users\\a\\swapped.exe"}) {
            EXPECT_TRUE(first.Queue(p)) << p;
        }
        EXPECT_EQ(first.Records().size(), 3u);
    }
    // Between the runs: one file vanished, one was replaced by another object of the same name.
    fs::remove(Host("Users/a/gone.exe"));
    fs::remove(Host("Users/a/swapped.exe"));
    WriteFile(Host("Users/a/swapped.exe"), "new program");

    CPinnedRetryQueue afterRestart(Key(), m_files, m_events);
    afterRestart.RunRetries();
    EXPECT_EQ(StatusOf("retry-pinned-file", "C:\\Users\\a\\gone.exe"), "cleared");
    EXPECT_EQ(StatusOf("retry-pinned-file", "C:\\Users\\a\\same.exe"), "removed");
    EXPECT_EQ(StatusOf("retry-pinned-file", "C:\\Users\\a\\swapped.exe"), "replacement-retained");
    EXPECT_FALSE(fs::exists(Host("Users/a/same.exe")));
    EXPECT_EQ(ReadFile(Host("Users/a/swapped.exe")), "new program");
    EXPECT_TRUE(afterRestart.Records().empty());
    EXPECT_EQ(m_events.changed, 1);
}

TEST_F(RetryQueue, MalformedRecordsAreDiscardedAndATamperedKeyIsRebuiltEmpty) {
    WriteFile(Host("Users/a/x.exe"), "bad");
    CPinnedRetryQueue queue(Key(), m_files, m_events);
    ASSERT_TRUE(queue.Queue("C:\\Users\\a\\x.exe"));
    const std::string records = Key() + "/Records";
    const std::string good = ReadFile(records);
    WriteFile(records, good + "not-base64|0000:0000\n" + Base64Encode("relative\\x") +
                           "|0000000A:0000000B:0000000C:F\n");
    queue.RunRetries();
    EXPECT_EQ(StatusOf("retry-pinned-file", "invalid-record"), "cleared");
    EXPECT_FALSE(fs::exists(Host("Users/a/x.exe")));
    EXPECT_TRUE(queue.Records().empty());

    ASSERT_TRUE(queue.Queue("C:\\Users\\a\\missing.exe") == false);
    EXPECT_EQ(StatusOf("persist-pinned-file-retry", "C:\\Users\\a\\missing.exe"), "not-persisted");
    WriteFile(Host("Users/a/y.exe"), "bad");
    ASSERT_TRUE(queue.Queue("C:\\Users\\a\\y.exe"));
    sys::SetMode(Key(), 0777);  // anyone could have written records now
    EXPECT_TRUE(queue.Records().empty());
    const sys::TEntryInfo key = sys::TargetInfo(Key());
    ASSERT_TRUE(key.exists);
    EXPECT_EQ(key.mode & 0777, 0755u);
    EXPECT_TRUE(fs::exists(Host("Users/a/y.exe"))) << "a record from an untrusted key is never acted on";
}

TEST_F(RetryQueue, HardLinkedPayloadFailsThreeTimesAndIsNotQueued) {
    WriteFile(Host("Users/a/x.exe"), "bad");
    fs::create_hard_link(Host("Users/a/x.exe"), Host("Users/a/x2.exe"));
    CPinnedRetryQueue queue(Key(), m_files, m_events);
    RemoveMaliciousPath(m_files, &queue, m_events, "files", "C:\\Users\\a\\x.exe", "IOC", false, true);
    EXPECT_EQ(m_events.detected, 1);
    EXPECT_EQ(m_events.failures, 1);
    EXPECT_EQ(StatusOf("remove-path", "C:\\Users\\a\\x.exe"), "failed");
    EXPECT_NE(m_lines.back().find(
                  "handle-based deletion failed after 3 attempts: refusing to delete an object with 2 "
                  "hard links: C:\\\\Users\\\\a\\\\x.exe; identity-pinned retry could not be persisted"),
              std::string::npos)
        << m_lines.back();
    EXPECT_TRUE(queue.Records().empty());

    RemoveMaliciousPath(m_files, &queue, m_events, "files", "C:\\Users\\a\\x2.exe", "IOC", false, true);
    EXPECT_EQ(m_events.failures, 2);
    fs::remove(Host("Users/a/x2.exe"));
    RemoveMaliciousPath(m_files, &queue, m_events, "files", "C:\\Users\\a\\x.exe", "IOC", false, true);
    EXPECT_EQ(StatusOf("remove-path", "C:\\Users\\a\\x.exe"), "failed") << "first event stays";
    EXPECT_EQ(m_events.changed, 1);
    EXPECT_FALSE(fs::exists(Host("Users/a/x.exe")));
}

}  // namespace
}  // namespace np::broker::worker

#include <gtest/gtest.h>

#include "broker/tests/TestSupport.h"
#include "broker/worker/HostsContainment.h"
#include "platform/system/Entries.h"

namespace np::broker::worker {
namespace {

using test::CTempRoot;
using test::ReadFile;
using test::WriteFile;
namespace fs = std::filesystem;

const std::vector<std::string> kDomains = {"evil.invalid", " bad.invalid ", "evil.invalid"};

TEST(HostsMerge, KeepsUnrelatedMappingsAndAppendsMissingBlocks) {
    const std::string in =
        "# hosts\r\n"
        "10.1.2.3 evil.invalid intranet.local # pinned by IT\r\n"
        "127.0.0.1 bad.invalid\r\n"
        "192.0.2.5 evil.invalid\r\n"
        "::1 localhost\r\n";
    TMergeResult r = MergeMaliciousHostsContent(in, kDomains);
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(r.content,
              "# hosts\r\n"
              "10.1.2.3 intranet.local # pinned by IT\r\n"
              "127.0.0.1 bad.invalid\r\n"
              "::1 localhost\r\n"
              "0.0.0.0 evil.invalid\r\n"
              "::1 evil.invalid\r\n"
              "::1 bad.invalid\r\n");
    // The merge of its own result changes nothing, so a second run does not rewrite the file.
    TMergeResult again = MergeMaliciousHostsContent(r.content, kDomains);
    EXPECT_FALSE(again.changed);
    EXPECT_EQ(again.content, r.content);
}

TEST(HostsMerge, EmptyAndCommentOnlyLines) {
    EXPECT_EQ(MergeMaliciousHostsContent("", {"a.invalid"}).content,
              "0.0.0.0 a.invalid\r\n::1 a.invalid\r\n");
    EXPECT_EQ(MergeMaliciousHostsContent("1.2.3.4 a.invalid # old\n\n\n", {"a.invalid"}).content,
              "# old\r\n0.0.0.0 a.invalid\r\n::1 a.invalid\r\n");
}

class HostsStore : public ::testing::Test {
protected:
    HostsStore() : m_store(m_root.Windows().string(), (Etc() / "hosts").string()) {
        fs::create_directories(Etc());
    }
    fs::path Etc() const { return m_root.System32() / "drivers" / "etc"; }
    fs::path Hosts() const { return Etc() / "hosts"; }
    std::vector<std::string> EventsOf(const std::string& action) const {
        std::vector<std::string> out;
        for (const auto& l : m_lines) {
            if (l.find("\"action\":\"" + action + "\"") != std::string::npos) {
                out.push_back(l);
            }
        }
        return out;
    }

    CTempRoot m_root;
    sys::CSecureFileStore m_store;
    std::vector<std::string> m_lines;
    CCleanupEvents m_events{[this](const std::string& l) { m_lines.push_back(l); }};
};

TEST_F(HostsStore, ReplacesAtomicallyKeepsABackupAndIsQuietTheSecondTime) {
    const std::string original = "127.0.0.1 localhost\n";
    WriteFile(Hosts(), original);
    sys::SetMode(Hosts(), 0640);
    ASSERT_TRUE(EnsureHostsContainment(m_store, {"evil.invalid"}, m_events));
    EXPECT_EQ(ReadFile(Hosts()), "127.0.0.1 localhost\r\n0.0.0.0 evil.invalid\r\n::1 evil.invalid\r\n");
    EXPECT_EQ(ReadFile(m_store.BackupPath()), original) << "the original stays restorable";
    EXPECT_EQ(sys::TargetInfo(Hosts()).mode & 0777, 0640u);
    EXPECT_EQ(m_events.changed, 1);
    EXPECT_EQ(EventsOf("ensure-block").size(), 1u);
    EXPECT_NE(EventsOf("ensure-block")[0].find("\"status\":\"updated\""), std::string::npos);

    ASSERT_TRUE(EnsureHostsContainment(m_store, {"evil.invalid"}, m_events));
    EXPECT_EQ(m_events.changed, 1);
    EXPECT_NE(EventsOf("ensure-block")[1].find("malicious domains already blocked"), std::string::npos);
    EXPECT_EQ(ReadFile(m_store.BackupPath()), original);
    std::vector<std::string> leftovers;
    for (const auto& e : fs::directory_iterator(Etc())) {
        leftovers.push_back(e.path().filename().string());
    }
    std::sort(leftovers.begin(), leftovers.end());
    EXPECT_EQ(leftovers, (std::vector<std::string>{"hosts", "hosts.brightwing.bak"}));
}

TEST_F(HostsStore, DnsCacheIsFlushedAfterAChangeOnly) {
    const std::string flushes = DnsFlushRecordPath(m_root.System32().string());
    // Already contained: nothing changes, nothing is flushed.
    WriteFile(Hosts(), "0.0.0.0 evil.invalid\n::1 evil.invalid\n");
    ASSERT_TRUE(EnsureHostsContainment(m_store, {"evil.invalid"}, m_events));
    EXPECT_FALSE(fs::exists(flushes));
    EXPECT_TRUE(EventsOf("flush-dns").empty());
    // A mapping to the malware's server is replaced, and the names resolved before are dropped.
    WriteFile(Hosts(), "203.0.113.9 evil.invalid\n");
    ASSERT_TRUE(EnsureHostsContainment(m_store, {"evil.invalid"}, m_events));
    EXPECT_EQ(ReadFile(flushes).rfind("ipconfig.exe /flushdns ", 0), 0u);
    ASSERT_EQ(EventsOf("flush-dns").size(), 1u);
    EXPECT_NE(EventsOf("flush-dns")[0].find(
                  "\"target\":\"ipconfig.exe\",\"status\":\"ok\",\"detail\":\"exitCode=0\""),
              std::string::npos)
        << EventsOf("flush-dns")[0];
    // A flush that cannot be made is reported, not hidden.
    fs::remove_all(fs::path(flushes).parent_path());
    WriteFile(fs::path(flushes).parent_path(), "a file where the cache's folder belongs");
    WriteFile(Hosts(), "203.0.113.9 evil.invalid\n");
    ASSERT_TRUE(EnsureHostsContainment(m_store, {"evil.invalid"}, m_events));
    ASSERT_EQ(EventsOf("flush-dns").size(), 2u);
    EXPECT_NE(EventsOf("flush-dns")[1].find("\"status\":\"failed\",\"detail\":\"exitCode=1\""),
              std::string::npos);
}

// An unsafe entry is replaced without being read: it is renamed aside as the backup (a link stays
// a link, a file with two names keeps both, an oversized file keeps its bytes), and the new file
// holds the standard loopback lines before the block lines. An existing backup is never replaced.
TEST_F(HostsStore, UnsafeEntriesAreMovedAsideAndReplacedWithoutReadingThem) {
    const fs::path secret = m_root.Root() / "secret.txt";
    const fs::path otherName = m_root.Root() / "other-name";
    const fs::path backup = m_store.BackupPath();
    struct TCase {
        const char* name;
        std::function<void()> prepare;
        const char* state;
        std::function<void(const fs::path& aside)> check;
    };
    const std::vector<TCase> cases = {
        {"link", [&] { fs::create_symlink(secret, Hosts()); }, "reparse-point",
         [&](const fs::path& aside) {
             ASSERT_TRUE(fs::is_symlink(fs::symlink_status(aside)));
             EXPECT_EQ(fs::read_symlink(aside), secret);
         }},
        {"hard link",
         [&] {
             WriteFile(Hosts(), "1.2.3.4 keep.me\n");
             fs::create_hard_link(Hosts(), otherName);
         },
         "hardlink-count=2",
         [&](const fs::path& aside) {
             EXPECT_TRUE(fs::equivalent(aside, otherName));
             EXPECT_EQ(ReadFile(otherName), "1.2.3.4 keep.me\n");
         }},
        {"oversized", [&] { WriteFile(Hosts(), std::string(5 * 1024 * 1024, '#')); }, "oversized=5242880",
         [&](const fs::path& aside) { EXPECT_EQ(fs::file_size(aside), 5u * 1024 * 1024); }},
    };
    for (const bool earlierBackup : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (earlierBackup ? ", with an earlier backup" : ""));
            WriteFile(secret, "1.2.3.4 secret.example\n");
            for (const auto& entry : fs::directory_iterator(Etc())) {
                fs::remove(entry.path());
            }
            fs::remove(otherName);
            if (earlierBackup) {
                WriteFile(backup, "the original\n");
            }
            m_lines.clear();
            c.prepare();
            ASSERT_TRUE(EnsureHostsContainment(m_store, {"evil.invalid"}, m_events));
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Hosts())));
            EXPECT_EQ(fs::hard_link_count(Hosts()), 1u);
            EXPECT_EQ(ReadFile(Hosts()),
                      "127.0.0.1 localhost\r\n::1 localhost\r\n0.0.0.0 evil.invalid\r\n::1 evil.invalid\r\n");
            EXPECT_EQ(ReadFile(secret), "1.2.3.4 secret.example\n") << "the link target is untouched";
            ASSERT_EQ(EventsOf("replace-unsafe-entry").size(), 1u);
            EXPECT_NE(EventsOf("replace-unsafe-entry")[0].find(c.state), std::string::npos)
                << EventsOf("replace-unsafe-entry")[0];
            fs::path aside = backup;
            if (earlierBackup) {
                EXPECT_EQ(ReadFile(backup), "the original\n");
                aside.clear();
                for (const auto& entry : fs::directory_iterator(Etc())) {
                    if (entry.path().filename().string().starts_with("hosts.brightwing-unsafe.")) {
                        aside = entry.path();
                    }
                }
                ASSERT_FALSE(aside.empty()) << "the entry was moved aside under a name of its own";
            }
            c.check(aside);
        }
    }
}

TEST_F(HostsStore, RefusesAFolderAtTheHostsPathAndALinkedParent) {
    fs::create_directory(Hosts());
    EXPECT_FALSE(EnsureHostsContainment(m_store, {"evil.invalid"}, m_events));
    EXPECT_EQ(m_events.failures, 1);
    EXPECT_TRUE(fs::is_directory(Hosts()));
    fs::remove(Hosts());

    fs::rename(Etc(), m_root.Root() / "real-etc");
    fs::create_directory_symlink(m_root.Root() / "real-etc", Etc());
    auto snap = m_store.Read();
    EXPECT_EQ(snap.error.rfind("hosts parent is missing, not a directory, or a reparse point: ", 0), 0u)
        << snap.error;
    EXPECT_FALSE(m_store.Replace("x", 0644).Ok());
    EXPECT_FALSE(fs::exists(m_root.Root() / "real-etc" / "hosts"));
}

TEST_F(HostsStore, StaleLeaseIsTakenOverAndALiveOneWaitsThenDegrades) {
    WriteFile(m_store.LeasePath(), "4242:1:abc");
    fs::last_write_time(m_store.LeasePath(), fs::file_time_type::clock::now() - std::chrono::seconds(60));
    sys::CFileLease lease(m_store.LeasePath());
    ASSERT_TRUE(lease.Acquire(0));
    EXPECT_EQ(ReadFile(m_store.LeasePath()), lease.Token());
    sys::CFileLease second(m_store.LeasePath());
    EXPECT_FALSE(second.Acquire(0)) << "a fresh lease is not stale";
    lease.Release();
    EXPECT_FALSE(fs::exists(m_store.LeasePath()));
}

TEST(HostsGaps, VerificationLabels) {
    sys::TFileSnapshot snap;
    EXPECT_EQ(HostsContainmentGaps(snap, {"a.invalid"}), std::vector<std::string>{"hosts-file:missing"});
    snap.exists = true;
    snap.linkCount = 2;
    EXPECT_EQ(HostsContainmentGaps(snap, {"a.invalid"}),
              std::vector<std::string>{"hosts-file:multiple-hardlinks:2"});
    snap.linkCount = 1;
    snap.content = "0.0.0.0 A.invalid\n10.0.0.1 a.invalid\n";
    EXPECT_EQ(HostsContainmentGaps(snap, {"a.invalid"}),
              (std::vector<std::string>{"hosts-unsafe:a.invalid", "hosts-missing:a.invalid:ipv6"}));
    snap.content = "127.0.0.1 a.invalid\n::1 a.invalid # ok\n";
    EXPECT_TRUE(HostsContainmentGaps(snap, {"a.invalid"}).empty());
}

}  // namespace
}  // namespace np::broker::worker

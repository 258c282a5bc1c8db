#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/system/SafeFiles.h"

namespace np::sys {
namespace {

namespace fs = std::filesystem;

class SafeFilesTest : public ::testing::Test {
protected:
    SafeFilesTest() {
        std::string pattern = (std::filesystem::temp_directory_path() / "np-safefiles-XXXXXX").string();
        m_root = ::mkdtemp(pattern.data());
        fs::create_directories(m_root / "C" / "Users" / "a");
    }
    ~SafeFilesTest() override { fs::remove_all(m_root); }
    fs::path Host(const std::string& rel) const { return m_root / "C" / rel; }
    static void Write(const fs::path& p, const std::string& text) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }

    fs::path m_root;
    CSafeFiles m_files{""};
    void SetUp() override { m_files = CSafeFiles(m_root.string()); }
};

TEST(SplitDrivePath, AcceptsOnlyBoundedLocalDrivePaths) {
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"\\\\server\\share\\x", "only fully-qualified local drive paths are accepted"},
        {"\\\\?\\C:\\x", "only fully-qualified local drive paths are accepted"},
        {"relative\\x", "only fully-qualified local drive paths are accepted"},
        {"C:x", "only fully-qualified local drive paths are accepted"},
        {"C:\\", "refusing to delete a volume root"},
        {"C:\\a\\..\\b", "path contains an invalid component: .."},
        {"C:\\a\\b.", "path contains an invalid component: b."},
        {"C:\\a\\b \\c", "path contains an invalid component: b "},
        {"C:\\a\\\\b", "path contains an invalid component: "},
        {"C:\\a\\b:stream", "path contains an invalid component: b:stream"},
        {"C:\\a/b", "path contains an invalid component: a/b"},
        {"C:\\a\\b?", "path contains an invalid component: b?"},
    };
    for (const auto& [path, error] : refused) {
        EXPECT_EQ(SplitDrivePath(path).error, error) << path;
    }
    auto ok = SplitDrivePath("d:\\Users\\a b\\x.exe");
    ASSERT_TRUE(ok.Ok());
    EXPECT_EQ(ok.value, (std::vector<std::string>{"D", "Users", "a b", "x.exe"}));
}

TEST_F(SafeFilesTest, LinkInsideAPayloadFolderIsRemovedAsItselfOnly) {
    Write(Host("Windows/System32/kernel32.dll"), "system");
    Write(Host("Users/a/payload/run.exe"), "bad");
    fs::create_directory_symlink(Host("Windows/System32"), Host("Users/a/payload/junction"));
    auto r = m_files.DeletePath("C:\\Users\\a\\payload", true);
    ASSERT_TRUE(r.Ok()) << r.error;
    EXPECT_TRUE(r.value);
    EXPECT_FALSE(fs::exists(fs::symlink_status(Host("Users/a/payload"))));
    EXPECT_TRUE(fs::exists(Host("Windows/System32/kernel32.dll")));
}

TEST_F(SafeFilesTest, RefusesHardLinksFoldersWithoutTreeAndLinkedAncestors) {
    Write(Host("Users/a/x.exe"), "bad");
    fs::create_hard_link(Host("Users/a/x.exe"), Host("Users/a/y.exe"));
    EXPECT_EQ(m_files.DeletePath("C:\\Users\\a\\x.exe", false).error,
              "refusing to delete an object with 2 hard links: C:\\Users\\a\\x.exe");
    EXPECT_TRUE(fs::exists(Host("Users/a/x.exe")));
    EXPECT_EQ(m_files.CapturePinnedIdentity("C:\\Users\\a\\x.exe").error,
              "refusing to persist an object with 2 hard links: C:\\Users\\a\\x.exe");

    fs::create_directories(Host("Users/a/dir"));
    EXPECT_EQ(m_files.DeletePath("C:\\Users\\a\\dir", false).error,
              "non-tree deletion rejects a directory: C:\\Users\\a\\dir");

    Write(Host("Windows/Temp/keep.txt"), "keep");
    fs::create_directory_symlink(Host("Windows/Temp"), Host("Users/a/linked"));
    EXPECT_EQ(m_files.DeletePath("C:\\Users\\a\\linked\\keep.txt", false).error,
              "ancestor is a reparse point: C:\\Users\\a\\linked");
    EXPECT_TRUE(fs::exists(Host("Windows/Temp/keep.txt")));
    Write(Host("Users/a/file"), "f");
    EXPECT_EQ(m_files.DeletePath("C:\\Users\\a\\file\\x", false).error,
              "ancestor is not a directory: C:\\Users\\a\\file");

    auto missing = m_files.DeletePath("C:\\Users\\nobody\\x.exe", false);
    ASSERT_TRUE(missing.Ok());
    EXPECT_FALSE(missing.value);
}

TEST_F(SafeFilesTest, EvidenceIsDeletedLastAndMustLieInsideTheTree) {
    Write(Host("Users/a/rt/a.txt"), "1");
    Write(Host("Users/a/rt/python.exe"), "2");
    EXPECT_EQ(
        m_files.DeletePath("C:\\Users\\a\\rt", true, std::string("C:\\Users\\a\\other\\python.exe")).error,
        "delete-last evidence must be a strict descendant of the tree root");
    EXPECT_EQ(m_files.DeletePath("C:\\Users\\a\\rt", true, std::string("C:\\Users\\a\\rt")).error,
              "delete-last evidence must be a strict descendant of the tree root");
    auto r = m_files.DeletePath("C:\\Users\\a\\rt", true, std::string("C:\\Users\\a\\rt\\python.exe"));
    ASSERT_TRUE(r.Ok()) << r.error;
    EXPECT_FALSE(fs::exists(Host("Users/a/rt")));
}

TEST_F(SafeFilesTest, PinnedIdentityDeletesOnlyTheSameObject) {
    Write(Host("Users/a/x.exe"), "bad");
    auto token = m_files.CapturePinnedIdentity("C:\\Users\\a\\x.exe");
    ASSERT_TRUE(token.Ok()) << token.error;
    EXPECT_TRUE(CSafeFiles::IsIdentityToken(token.value)) << token.value;
    EXPECT_EQ(token.value.back(), 'F');

    // Replaced by another file of the same name: left alone.
    fs::rename(Host("Users/a/x.exe"), Host("Users/a/old.exe"));
    Write(Host("Users/a/x.exe"), "innocent");
    EXPECT_EQ(m_files.DeletePinnedIdentity("C:\\Users\\a\\x.exe", token.value).value, 2);
    EXPECT_TRUE(fs::exists(Host("Users/a/x.exe")));
    fs::remove(Host("Users/a/x.exe"));
    fs::rename(Host("Users/a/old.exe"), Host("Users/a/x.exe"));
    EXPECT_EQ(m_files.DeletePinnedIdentity("C:\\Users\\a\\x.exe", token.value).value, 1);
    EXPECT_FALSE(fs::exists(Host("Users/a/x.exe")));
    EXPECT_EQ(m_files.DeletePinnedIdentity("C:\\Users\\a\\x.exe", token.value).value, 0);

    fs::create_directories(Host("Users/a/dir"));
    EXPECT_EQ(m_files.CapturePinnedIdentity("C:\\Users\\a\\dir").value, "");
    fs::create_symlink("/etc/hostname", Host("Users/a/link"));
    EXPECT_EQ(m_files.CapturePinnedIdentity("C:\\Users\\a\\link").value.back(), 'R');
    for (const char* bad :
         {"", "0000:0000:0000:F", "0000000A:0000000B:0000000C:X", "0000000a:0000000B:0000000C:F"}) {
        EXPECT_FALSE(CSafeFiles::IsIdentityToken(bad)) << bad;
    }
}

}  // namespace
}  // namespace np::sys

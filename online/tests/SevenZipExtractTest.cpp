#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "online/SevenZipExtract.h"
#include "platform/core/Path.h"

namespace fs = std::filesystem;

namespace {

class SevenZipExtractTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v 7zz >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "7z (7zz, Debian package 7zip) is not installed";
        }
        m_dir = fs::temp_directory_path() / ("np_7z_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "src" / "sub");
        std::ofstream(m_dir / "src" / "a.txt") << "alpha";
        std::ofstream(m_dir / "src" / "sub" / "b.txt") << std::string(20000, 'b');
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Packs the given names from the src folder (solid, so both files share one folder).
    fs::path Pack(const std::string& names) {
        const fs::path archive = m_dir / "pack.7z";
        const std::string command = "cd '" + (m_dir / "src").string() + "' && 7zz a -bd -y '" +
                                    archive.string() + "' " + names + " >/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return archive;
    }

    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::wstring W(const fs::path& p) const { return np::WidePath(p.string()); }

    fs::path m_dir;
};

}  // namespace

TEST_F(SevenZipExtractTest, ExtractsFilesAndFolders) {
    const fs::path archive = Pack("a.txt sub");
    for (const std::string& suffix : {std::string(), std::string("/")}) {
        SCOPED_TRACE("destination suffix '" + suffix + "'");
        const fs::path out = m_dir / ("out" + std::to_string(suffix.size()));
        ASSERT_EQ(Extract7zArchive(W(archive), W(out) + np::WidePath(suffix)), 0);
        EXPECT_EQ(Read(out / "a.txt"), "alpha");
        EXPECT_EQ(Read(out / "sub" / "b.txt"), std::string(20000, 'b'));
    }
}

TEST_F(SevenZipExtractTest, ReplacesExistingFiles) {
    const fs::path archive = Pack("a.txt");
    const fs::path out = m_dir / "out";
    fs::create_directories(out);
    std::ofstream(out / "a.txt") << "an older and longer text";
    ASSERT_EQ(Extract7zArchive(W(archive), W(out)), 0);
    EXPECT_EQ(Read(out / "a.txt"), "alpha");
}

TEST_F(SevenZipExtractTest, ArgumentAndArchiveErrors) {
    std::ofstream(m_dir / "plain.7z") << "not an archive at all";
    const fs::path out = m_dir / "out";
    EXPECT_EQ(Extract7zArchive(L"", W(out)), 1);
    EXPECT_EQ(Extract7zArchive(W(m_dir / "plain.7z"), L""), 1);
    EXPECT_EQ(Extract7zArchive(W(m_dir / "missing.7z"), W(out)), 2);
    EXPECT_EQ(Extract7zArchive(W(m_dir / "plain.7z"), W(out)), kSzErrorArchive);
    EXPECT_FALSE(fs::exists(out / "a.txt"));
}

TEST_F(SevenZipExtractTest, EntryClimbingOutOfTheFolderIsNotWritten) {
    // 7z keeps the relative "../" when asked to with -spf.
    const fs::path archive = m_dir / "evil.7z";
    fs::create_directories(m_dir / "src" / "deeper");
    const std::string command = "cd '" + (m_dir / "src" / "deeper").string() + "' && 7zz a -bd -y -spf '" +
                                archive.string() + "' ../a.txt >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const fs::path out = m_dir / "out" / "inner";
    EXPECT_EQ(Extract7zArchive(W(archive), W(out)), 1);
    EXPECT_FALSE(fs::exists(m_dir / "out" / "a.txt"));
    EXPECT_FALSE(fs::exists(out / "a.txt"));
}

TEST_F(SevenZipExtractTest, EmptyFolderEntryIsCreated) {
    fs::create_directories(m_dir / "src" / "empty");
    const fs::path archive = Pack("a.txt empty");
    const fs::path out = m_dir / "out";
    ASSERT_EQ(Extract7zArchive(W(archive), W(out)), 0);
    EXPECT_TRUE(fs::is_directory(out / "empty"));
    EXPECT_EQ(Read(out / "a.txt"), "alpha");
}

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "online/SevenZipExtract.h"
#include "platform/core/Path.h"
#include "platform/core/Process.h"

namespace fs = std::filesystem;

namespace {

class SevenZipExtractTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v 7zz >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "7z (7zz, Debian package 7zip) is not installed";
        }
        m_dir = fs::temp_directory_path() / ("np_7z_" + std::to_string(GetCurrentProcessId()) + "_" +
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

TEST_F(SevenZipExtractTest, LinksAndAbsoluteNamesAreRefused) {
    // A link to a folder outside, then a file "through" it: the classic way out of the folder.
    fs::create_directories(m_dir / "outside");
    fs::create_directory_symlink(m_dir / "outside", m_dir / "src" / "lnk");
    fs::create_symlink("/etc/passwd", m_dir / "src" / "pw");
    struct Case {
        const char* name;
        std::string command;
    };
    const std::string src = (m_dir / "src").string();
    const Case cases[] = {
        {"symbolic link to a folder", "cd '" + src + "' && 7zz a -bd -y -snl '%A' lnk a.txt"},
        {"symbolic link to a file", "cd '" + src + "' && 7zz a -bd -y -snl '%A' pw"},
        {"absolute name", "7zz a -bd -y -spf '%A' '" + src + "/a.txt'"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path archive = m_dir / ("case" + std::to_string(++n) + ".7z");
        std::string command = c.command;
        command.replace(command.find("%A"), 2, archive.string());
        ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0);
        const fs::path out = m_dir / ("out" + std::to_string(n));
        EXPECT_EQ(Extract7zArchive(W(archive), W(out)), 1);
        EXPECT_FALSE(fs::is_symlink(out / "lnk"));
        EXPECT_FALSE(fs::is_symlink(out / "pw"));
        EXPECT_TRUE(fs::is_empty(m_dir / "outside"));
        EXPECT_FALSE(fs::exists(out / "tmp"));
    }
}

TEST_F(SevenZipExtractTest, LinkPlantedInTheDestinationIsNotFollowed) {
    // The folder already holds a link named like an entry's folder: the entry stays inside.
    const fs::path archive = Pack("sub");
    const fs::path out = m_dir / "out";
    fs::create_directories(out);
    fs::create_directories(m_dir / "outside");
    fs::create_directory_symlink(m_dir / "outside", out / "sub");
    ASSERT_EQ(Extract7zArchive(W(archive), W(out)), 0);
    EXPECT_TRUE(fs::is_empty(m_dir / "outside"));
    EXPECT_FALSE(fs::is_symlink(out / "sub"));
    EXPECT_EQ(Read(out / "sub" / "b.txt"), std::string(20000, 'b'));
}

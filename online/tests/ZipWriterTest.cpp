#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "online/ArchiveReader.h"
#include "online/ZipWriter.h"
#include "platform/core/ChildProcess.h"
#include "platform/core/Path.h"

namespace fs = std::filesystem;

namespace {

class ZipWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("np_zip_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::wstring W(const fs::path& p) const { return np::WidePath(p.string()); }

    static std::string Run(const std::string& command) {
        const np::TProgramRun run = np::RunProgram({"/bin/sh", "-c", command});
        return run.output + "exit=" + std::to_string(run.exit.exited ? run.exit.code : -1);
    }

    fs::path m_dir;
};

std::vector<std::uint8_t> RandomBytes(std::size_t n) {
    std::mt19937 rng(7);
    std::vector<std::uint8_t> out(n);
    for (auto& b : out) {
        b = static_cast<std::uint8_t>(rng());
    }
    return out;
}

// Reads the method and CRC of the local header at the start of the archive.
void FirstLocalHeader(const fs::path& zip, std::uint16_t& flags, std::uint16_t& method, std::uint32_t& crc) {
    std::ifstream in(zip, std::ios::binary);
    std::uint8_t h[30] = {};
    in.read(reinterpret_cast<char*>(h), 30);
    flags = static_cast<std::uint16_t>(h[6] | h[7] << 8);
    method = static_cast<std::uint16_t>(h[8] | h[9] << 8);
    crc = static_cast<std::uint32_t>(h[14] | h[15] << 8 | h[16] << 16 |
                                     static_cast<std::uint32_t>(h[17]) << 24);
}

}  // namespace

TEST_F(ZipWriterTest, EntriesAreStoredOrDeflatedAsTheirDataDeserves) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> data;
        std::uint16_t method;
    };
    const std::vector<Case> cases = {
        {"empty.txt", {}, 0},
        {"noise.bin", RandomBytes(4096), 0},
        {"text.txt", std::vector<std::uint8_t>(10000, 'a'), 8},
        {"图纸/平面图.dwg", std::vector<std::uint8_t>(3000, 'x'), 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path zip = m_dir / "one.zip";
        {
            ZipWriter writer(W(zip));
            ASSERT_TRUE(writer.AddEntry(c.name, c.data.data(), c.data.size(), ToDosDateTime(1700000000)));
            ASSERT_TRUE(writer.Finish());
        }
        std::uint16_t flags = 0, method = 0;
        std::uint32_t crc = 1;
        FirstLocalHeader(zip, flags, method, crc);
        EXPECT_EQ(flags, 0x0800);
        EXPECT_EQ(method, c.method);
        if (c.data.empty()) {
            EXPECT_EQ(crc, 0u);
        }
        EXPECT_NE(Run("unzip -tq '" + zip.string() + "' 2>&1").find("No errors"), std::string::npos);

        ArchiveReader reader;
        ASSERT_TRUE(reader.OpenZip(W(zip)));
        reader.ReadEntries();
        ASSERT_EQ(reader.EntryCount(), 1u);
        EXPECT_EQ(reader.GetEntryName(0), c.name);
        const auto data = reader.GetEntryData(0);
        ASSERT_TRUE(data.has_value());
        EXPECT_EQ(*data, c.data);
        EXPECT_FALSE(reader.GetEntryData(1).has_value());
    }
}

TEST_F(ZipWriterTest, AddFileKeepsBaseNameAndTimeForPythonZipfile) {
    const fs::path file = m_dir / "plan.dxf";
    std::ofstream(file) << std::string(5000, 'L');
    std::ofstream(m_dir / "b.txt") << "second";
    // 2023-11-14 22:13:20 UTC, an even second as DOS times need.
    std::error_code timeError;
    fs::last_write_time(file,
                        std::chrono::file_clock::from_sys(std::chrono::system_clock::time_point(
                            std::chrono::seconds(1700000000))),
                        timeError);
    ASSERT_FALSE(timeError);
    const fs::path zip = m_dir / "out.zip";
    {
        ZipWriter writer(W(zip));
        ASSERT_TRUE(writer.AddFile(W(file)));
        ASSERT_TRUE(writer.AddFile(W(m_dir / "b.txt")));
        EXPECT_FALSE(writer.AddFile(W(m_dir / "missing.txt")));
        ASSERT_TRUE(writer.Finish());
    }
    const std::string script =
        "import zipfile,sys,time\n"
        "z=zipfile.ZipFile(sys.argv[1])\n"
        "assert z.testzip() is None\n"
        "i=z.infolist()\n"
        "print([x.filename for x in i])\n"
        "print(tuple(time.localtime(1700000000)[:6])==i[0].date_time)\n"
        "print(z.read('plan.dxf')==b'L'*5000, z.read('b.txt'))\n";
    const std::string out = Run("/usr/bin/python3 -c \"" + script + "\" '" + zip.string() + "' 2>&1");
    EXPECT_EQ(out, "['plan.dxf', 'b.txt']\nTrue\nTrue b'second'\nexit=0");
}

TEST_F(ZipWriterTest, FinishWithoutEntriesWritesOnlyTheEndRecord) {
    const fs::path zip = m_dir / "empty.zip";
    {
        ZipWriter writer(W(zip));
        ASSERT_TRUE(writer.Finish());
    }
    ASSERT_EQ(fs::file_size(zip), 22u);
    std::ifstream in(zip, std::ios::binary);
    std::vector<std::uint8_t> bytes(22);
    in.read(reinterpret_cast<char*>(bytes.data()), 22);
    const std::vector<std::uint8_t> expected = {0x50, 0x4B, 0x05, 0x06, 0, 0, 0, 0, 0, 0, 0,
                                                0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(bytes, expected);
}

TEST_F(ZipWriterTest, FailedArchiveIsReportedAndLeavesNoFile) {
    // The folder does not exist: every write fails.
    const fs::path zip = m_dir / "no" / "such" / "a.zip";
    ZipWriter writer(W(zip));
    const char data[] = "abc";
    EXPECT_FALSE(writer.AddEntry("a.txt", data, 3, 0));
    EXPECT_EQ(writer.EntryCount(), 0u);
    EXPECT_FALSE(writer.Finish());
    EXPECT_FALSE(fs::exists(zip));
}

TEST_F(ZipWriterTest, UnfinishedArchiveIsRemoved) {
    const fs::path zip = m_dir / "half.zip";
    {
        ZipWriter writer(W(zip));
        ASSERT_TRUE(writer.AddEntry("a.txt", "abc", 3, 0));
    }
    EXPECT_FALSE(fs::exists(zip));
}

TEST_F(ZipWriterTest, ReaderRefusesFilesThatAreNotZipArchives) {
    std::ofstream(m_dir / "text.zip") << "this is not an archive";
    ArchiveReader reader;
    EXPECT_FALSE(reader.OpenZip(W(m_dir / "text.zip")));
    ArchiveReader missing;
    EXPECT_FALSE(missing.OpenZip(W(m_dir / "missing.zip")));
    EXPECT_FALSE(missing.GetEntryData(0).has_value());
}

TEST_F(ZipWriterTest, WholeFileHelpers) {
    std::ofstream(m_dir / "f.bin") << "0123456789";
    std::string text = "keep";
    EXPECT_FALSE(ReadFileToString(W(m_dir / "missing"), text));
    EXPECT_EQ(text, "keep");
    ASSERT_TRUE(ReadFileToString(W(m_dir / "f.bin"), text));
    EXPECT_EQ(text, "0123456789");
    EXPECT_EQ(GetFileSizeByPath(W(m_dir / "f.bin")), 10);
    EXPECT_EQ(GetFileSizeByPath(L""), -1);
    EXPECT_EQ(GetFileSizeByPath(W(m_dir / "missing")), -1);
    char buffer[11] = {};
    EXPECT_TRUE(ReadFileBytes(W(m_dir / "f.bin"), buffer, 4));
    EXPECT_STREQ(buffer, "0123");
    EXPECT_FALSE(ReadFileBytes(W(m_dir / "f.bin"), buffer, 11));
}

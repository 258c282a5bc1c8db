#include "app/Md5.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>

#include "app/tests/TempFolder.h"

namespace {

namespace fs = std::filesystem;

class Md5Files : public TempFolderTest {
protected:
    std::wstring Write(const std::string& name, size_t size) {
        std::mt19937 rng(static_cast<unsigned>(size));
        std::string data(size, '\0');
        for (auto& c : data)
            c = static_cast<char>(rng());
        const fs::path p = m_dir / name;
        std::ofstream(p, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
        return p.wstring();
    }
};

TEST(Md5, KnownVectorsAndContextReuse) {
    EXPECT_EQ(GetDataMd5Hex("abc", 3), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(GetDataMd5Hex("abc", 0), "");
    EXPECT_EQ(GetDataMd5Hex(nullptr, 3), "");
    const std::string quick = "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(GetDataMd5Hex(quick.data(), quick.size()), "9e107d9d372bb6826bd81d3542a419d6");
    const std::string digits =
        "12345678901234567890123456789012345678901234567890123456789012345678901234567890";
    EXPECT_EQ(GetDataMd5Hex(digits.data(), digits.size()), "57edf4a22be3c955ac49da2e2107b67a");

    // Feeding in uneven pieces and reusing the context after Final give the same digest.
    MD5_CTX ctx;
    std::uint8_t a[16], b[16];
    for (size_t i = 0; i < digits.size(); i += 7) {
        Md5Update(ctx, digits.data() + i, std::min<size_t>(7, digits.size() - i));
    }
    Md5Final(ctx, a);
    Md5Update(ctx, digits.data(), digits.size());
    Md5Final(ctx, b);
    EXPECT_EQ(Md5ToHex(a), "57edf4a22be3c955ac49da2e2107b67a");
    EXPECT_EQ(Md5ToHex(b), Md5ToHex(a));
}

TEST_F(Md5Files, SampledDigestEqualsWholeDigestForSmallFiles) {
    for (size_t size : {size_t{1}, size_t{32768}, size_t{100000}}) {
        const std::wstring path = Write("f" + std::to_string(size), size);
        std::uint8_t digest[16];
        std::uint64_t fileSize = 0;
        ASSERT_TRUE(GetFileSampledMd5(path, 4u << 20, digest, &fileSize));
        EXPECT_EQ(fileSize, size);
        EXPECT_EQ(Md5ToHex(digest), GetFileMd5Hex(path)) << size;
    }
}

TEST_F(Md5Files, SampledDigestReadsEverySkippedBlock) {
    // 10 MiB with a 1 MiB sample: 320 blocks, 32 samples, skip 9 -> 32 KiB at every 10th block.
    const size_t size = 10485760;
    const std::wstring path = Write("big", size);
    std::ifstream in(fs::path(path), std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string expected;
    for (size_t i = 0; i < 32; ++i) {
        expected += data.substr(i * 327680, 32768);
    }
    EXPECT_EQ(GetFileSampledMd5Hex(path, 1u << 20), GetDataMd5Hex(expected.data(), expected.size()));
}

TEST_F(Md5Files, EmptyAndMissingFilesFail) {
    const std::wstring empty = Write("empty", 0);
    EXPECT_EQ(GetFileMd5Hex(empty), "");
    EXPECT_EQ(GetFileSampledMd5Hex(empty, 4u << 20), "");
    EXPECT_EQ(GetFileMd5Hex((m_dir / "missing").wstring()), "");
    EXPECT_EQ(GetFileSampledMd5Hex((m_dir / "missing").wstring(), 4u << 20), "");
}

// A pipe named like a drawing, or a folder, is no file to hash: the digest fails at once instead of
// waiting for a writer (it runs on the UI thread when a drawing is opened).
TEST_F(Md5Files, PipesAndFoldersFailWithoutBeingOpened) {
    const fs::path pipe = m_dir / "pipe.dxf";
    ASSERT_EQ(0, std::system(("mkfifo '" + pipe.string() + "'").c_str()));
    fs::create_directories(m_dir / "folder.dwg");
    for (const fs::path& p : {pipe, m_dir / "folder.dwg"}) {
        SCOPED_TRACE(p.string());
        auto digest = std::async(std::launch::async, [&] { return GetFileSampledMd5Hex(p.wstring(), 4u << 20); });
        const bool done = digest.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        if (!done) {
            // Lets the waiting open go (a reader waits, so this open does not), so that the test ends
            // with its failure.
            std::ofstream{pipe};
        }
        EXPECT_TRUE(done) << "the digest waits on the pipe";
        EXPECT_EQ("", digest.get());
        EXPECT_EQ("", GetFileMd5Hex(p.wstring()));
    }
}

}  // namespace

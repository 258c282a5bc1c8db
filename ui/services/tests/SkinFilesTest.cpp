// The skin file manager: names in any case and with either separator, stored and deflated records,
// the index cache and its time check and limits, short and hostile files, folder fall-back.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/core/FileSystem.h"
#include "ui/services/SkinFiles.h"
#include "ui/tests/PackageWriter.h"

namespace np::ui::testing {
namespace {

namespace fs = std::filesystem;

// Gives each test its own temporary folder with an empty skin in it. The package and its index
// cache lie beside the skin folder, as skin.skn and skin.skn.idx.
class SkinFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "np-ui-skin-XXXXXX").string();
        // mkdtemp writes the final name over the X characters, so it needs the string's own
        // writable buffer.
        m_dir = ::mkdtemp(pattern.data());
        m_skin = m_dir / "skin";
        fs::create_directories(m_skin / "xui");
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code form does not throw, so a failed clean-up cannot fail the test.
        fs::remove_all(m_dir, ec);
    }
    void WriteFile(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
        std::ofstream out(p, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::wstring SkinPath() const { return m_skin.wstring(); }
    fs::path Package() const { return fs::path(m_skin.string() + ".skn"); }
    fs::path IndexCache() const { return fs::path(m_skin.string() + ".skn.idx"); }
    // Gives the index cache the package's modification time, or one unit more.
    void MatchTimes(long long offsetUnits) {
        HANDLE p = CreateFileW(Package().wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        FILETIME c{}, a{}, w{};
        GetFileTime(p, &c, &a, &w);
        CloseHandle(p);
        // The two 32-bit halves are joined first so that adding the offset carries from the low
        // half into the high one. One unit is 100 ns.
        unsigned long long t = (static_cast<unsigned long long>(w.dwHighDateTime) << 32) | w.dwLowDateTime;
        t += static_cast<unsigned long long>(offsetUnits);
        FILETIME shifted{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
        HANDLE i = CreateFileW(IndexCache().wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        // The null arguments leave the creation and access times alone; only the write time is
        // set.
        SetFileTime(i, nullptr, nullptr, &shifted);
        CloseHandle(i);
    }
    // Relies on the zero byte that the readers put after the data: the string ends at the first
    // zero, so this suits text only, and the buffer must not be empty.
    static std::string Text(const std::vector<std::uint8_t>& bytes) {
        return std::string(reinterpret_cast<const char*>(bytes.data()));
    }

    fs::path m_dir, m_skin;
};

TEST(PakNames, NormaliseCaseAndSeparators) {
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"\\xui\\menu.xml", L"XUI\\MENU.XML"},
        {L"/xui/menu.xml", L"XUI\\MENU.XML"},
        {L"xui/MENU.xml", L"XUI\\MENU.XML"},
        {L"\\图标\\a.png", L"图标\\A.PNG"},
        {L"", L""},
    };
    for (auto [in, out] : cases) {
        std::wstring name = in;
        ASSERT_TRUE(NormalizePakName(name));
        EXPECT_EQ(name, out);
    }
    // One leading separator is dropped; a second one makes the name invalid, even when the two are
    // of different kinds.
    std::wstring twice = L"\\/x";
    EXPECT_FALSE(NormalizePakName(twice));
}

TEST_F(SkinFilesTest, PackageEntriesAreFoundInAnyCaseAndTheCentralDirectoryIsIgnored) {
    PackageWriter pkg;
    pkg.Add("xui/a.xml", "<a/>");
    pkg.Add("XUI/B.PNG", "png-bytes");
    pkg.Add("folder/", "");  // a folder record: stepped over
    pkg.Add("xui/a.xml", "second copy");
    std::vector<std::uint8_t> bytes = pkg.Bytes();
    // These bytes start with the central directory signature and break off. The records before
    // them must still load.
    bytes.insert(bytes.end(), {'P', 'K', 1, 2, 0xFF, 0xFF});  // a damaged central directory
    WriteFile(Package(), bytes);
    CSkinSource source;
    ASSERT_EQ(source.Open(SkinPath()), S_OK);
    // Four records give two entries: the one without data is skipped and the repeated name adds
    // nothing.
    EXPECT_EQ(source.Package().EntryCount(), 2u);
    std::vector<std::uint8_t> out;
    EXPECT_EQ(source.ReadFile(L"\\xui\\A.XML", out), 4u);
    EXPECT_EQ(Text(out), "<a/>") << "the first record of a name wins";
    EXPECT_EQ(source.ReadFile(L"\\XUI\\b.png", out), 9u);
    // The count returned leaves out the terminator, so 9 bytes of data come in a buffer of 10.
    EXPECT_EQ(out.size(), 10u);
    EXPECT_EQ(out.back(), 0);

    // With a package, a skin name missing from it is not looked for in the folder...
    WriteFile(m_skin / "xui" / "only.xml", {'x'});
    out.clear();
    EXPECT_EQ(source.ReadFile(L"\\xui\\only.xml", out), 0u);
    EXPECT_TRUE(out.empty());
    // ...but a full path is always read from the file system.
    EXPECT_EQ(source.ReadFile((m_skin / "xui" / "only.xml").wstring(), out), 1u);
}

TEST_F(SkinFilesTest, ADeflatedEntryRejectsThePackageAndReadsFallBackToTheFolder) {
    PackageWriter pkg;
    pkg.Add("xui/a.xml", "<packed/>");
    // Method 8 means deflate. One such record rejects the whole package, including the stored
    // a.xml before it.
    pkg.Add("xui/b.xml", "zz", 8);
    WriteFile(Package(), pkg.Bytes());
    WriteFile(m_skin / "xui" / "a.xml", {'<', 'f', '/', '>'});
    CSkinSource source;
    // Open reports that there is no usable package, yet it keeps the folder path, and the read
    // below depends on that.
    EXPECT_EQ(source.Open(SkinPath()), E_INVALIDARG);
    EXPECT_FALSE(source.Package().IsLoaded());
    std::vector<std::uint8_t> out;
    EXPECT_EQ(source.ReadFile(L"\\xui\\a.xml", out), 4u);
    EXPECT_EQ(Text(out), "<f/>");
}

TEST_F(SkinFilesTest, FolderReadsHandOverATerminatedBuffer) {
    WriteFile(m_skin / "ten.bin", {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'});
    WriteFile(m_skin / "empty.bin", {});
    CSkinSource source;
    EXPECT_EQ(source.Open(SkinPath()), E_INVALIDARG) << "no package";
    std::vector<std::uint8_t> out;
    EXPECT_EQ(source.ReadFile(L"\\ten.bin", out), 10u);
    ASSERT_EQ(out.size(), 11u);
    EXPECT_EQ(out[10], 0);
    EXPECT_EQ(source.ReadFile(L"\\empty.bin", out), 0u);
    // An empty file still yields a buffer with the terminator in it. Its count of 0 equals that of
    // a missing file, so the count alone does not tell the two apart.
    EXPECT_EQ(out.size(), 1u);
    EXPECT_EQ(source.ReadFile(L"\\missing.bin", out), 0u);
}

TEST_F(SkinFilesTest, TheIndexCacheIsUsedOnlyWhenCurrentAndSound) {
    PackageWriter pkg;
    pkg.Add("xui/a.xml", "AAAA");
    pkg.Add("xui/b.xml", "BB");
    WriteFile(Package(), pkg.Bytes());
    struct Case {
        const char* what;
        std::vector<std::uint8_t> cache;
        long long timeOffset;
        bool used;
    };
    // The cache names a.xml under a different spelling, so its use can be seen.
    const std::vector<std::uint8_t> good = pkg.IndexCache(L"XUI/A.xml");
    std::vector<std::uint8_t> badMagic = good;
    badMagic[0] = 'R';
    std::vector<std::uint8_t> tooMany = good;
    // Bytes 4 to 7 hold the entry count, low byte first, so 00 80 00 00 is 0x8000, one more than
    // the largest count accepted.
    tooMany[4] = 0x00;
    tooMany[5] = 0x80;
    std::vector<std::uint8_t> shortOne = good;
    // Takes away the last name's two-byte terminator and half of its last character, so only the
    // final record is incomplete.
    shortOne.resize(shortOne.size() - 3);
    std::vector<std::uint8_t> hugeName = good;
    // Records start at byte 8 and the name length is their fourth 32-bit field, at 8 + 12. Its low
    // byte becomes FF and its high byte 7F, giving 0x7F0000FF: positive even as a signed number,
    // and far past the end.
    hugeName[8 + 12] = 0xFF;
    hugeName[8 + 15] = 0x7F;
    const Case cases[] = {
        {"current", good, 0, true},
        {"one unit newer", good, 1, false},
        {"foreign magic", badMagic, 0, false},
        {"count 0x8000", tooMany, 0, false},
        {"truncated", shortOne, 0, false},
        {"name past the end", hugeName, 0, false},
    };
    for (const Case& c : cases) {
        WriteFile(IndexCache(), c.cache);
        // Writing the cache gives it a new time, so the times are matched after each write and
        // before the package is opened.
        MatchTimes(c.timeOffset);
        CMiniUnPak unpak;
        ASSERT_TRUE(unpak.Open(Package().wstring())) << c.what;
        EXPECT_EQ(unpak.UsedIndexCache(), c.used) << c.what;
        EXPECT_EQ(unpak.EntryCount(), 2u) << c.what << ": a partial index is discarded";
        std::vector<std::uint8_t> out;
        // The same read must succeed whether the entries came from the cache or from scanning the
        // package, so a rejected cache costs no data.
        EXPECT_TRUE(unpak.ReadEntry(L"\\xui\\a.xml", out)) << c.what;
        EXPECT_EQ(Text(out), "AAAA") << c.what;
    }
}

TEST_F(SkinFilesTest, TheLargestIndexCountIsAccepted) {
    PackageWriter pkg;
    pkg.Add("x.xml", "X");
    const std::vector<std::uint8_t> pkgBytes = pkg.Bytes();
    // The header is the four magic letters and the count, low byte first: FF 7F 00 00 is 0x7FFF.
    std::vector<std::uint8_t> cache = {'r', 'i', 'd', 'x', 0xFF, 0x7F, 0, 0};
    for (int i = 0; i < 0x7FFF; ++i) {
        // The names all differ, so the expected count does not depend on how repeated names are
        // treated.
        const std::wstring name = i == 0 ? L"x.xml" : L"n" + std::to_wstring(i);
        PackageWriter::AppendIndexRecord(cache, name, 0, 31, 1);
    }
    CMiniUnPak unpak;
    // Load takes both byte arrays directly, so no file times play a part here.
    ASSERT_TRUE(unpak.Load(pkgBytes, &cache));
    EXPECT_TRUE(unpak.UsedIndexCache());
    EXPECT_EQ(unpak.EntryCount(), 0x7FFFu);
}

TEST_F(SkinFilesTest, HostileOffsetsAndShortFilesNeverReadOutsideThePackage) {
    PackageWriter pkg;
    pkg.Add("a.xml", "0123456789");
    const std::vector<std::uint8_t> bytes = pkg.Bytes();
    // An index whose entries point past the end or into the middle of nowhere.
    std::vector<std::uint8_t> cache = {'r', 'i', 'd', 'x', 3, 0, 0, 0};
    // The package is 45 bytes long: 30 of header, 5 of name, 10 of data. The first entry starts
    // far beyond that, the second starts inside but claims 1000 bytes, and the third starts before
    // the beginning.
    PackageWriter::AppendIndexRecord(cache, L"far.xml", 1 << 30, 40, 10);
    PackageWriter::AppendIndexRecord(cache, L"long.xml", 0, 40, 1000);
    PackageWriter::AppendIndexRecord(cache, L"neg.xml", -5, 40, 10);
    CMiniUnPak unpak;
    // The load itself succeeds; it is the reads of these names that have to fail.
    ASSERT_TRUE(unpak.Load(bytes, &cache));
    std::vector<std::uint8_t> out;
    for (const wchar_t* name : {L"far.xml", L"long.xml", L"neg.xml"}) {
        EXPECT_FALSE(unpak.ReadEntry(name, out)) << name;
    }
    // Every truncation of the package scans without reading past its end; one cut before its first
    // whole record holds no skin at all and is refused.
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
        std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        CMiniUnPak shortPak;
        const bool loaded = shortPak.Load(part, nullptr);
        // The package has a single record, and each cut from 1 to 44 bytes removes at least its
        // last data byte. Load must report success exactly when it found an entry.
        EXPECT_EQ(loaded, shortPak.EntryCount() > 0) << cut;
        EXPECT_FALSE(shortPak.ReadEntry(L"a.xml", out)) << cut;
    }
    EXPECT_FALSE(unpak.Load({}, nullptr));
    // Bytes that hold no record at all are no package.
    std::vector<std::uint8_t> noise(4096);
    for (size_t i = 0; i < noise.size(); ++i) {
        // Multiplying by a fixed constant gives scattered bytes that are the same on every run, so
        // a failure can be repeated.
        noise[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
    }
    EXPECT_FALSE(unpak.Load(noise, nullptr));
    // The object held a package earlier in this test; after a failed load it must not go on
    // reporting the old one.
    EXPECT_FALSE(unpak.IsLoaded());
}

TEST_F(SkinFilesTest, SharedImagesComeFromTheCacheUntilReloaded) {
    const std::vector<std::uint8_t> png = PackageWriter::TinyPng();
    WriteFile(m_skin / "xui" / "dot.png", png);
    WriteFile(m_skin / "xui" / "junk.png", {'n', 'o', 'p', 'e'});
    CSkinSource source;
    // The result is not checked because there is no package here; images are read from the folder.
    source.Open(SkinPath());
    HBITMAP a = source.LoadImage(L"\\xui\\dot.png", false, true);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(source.LoadImage(L"\\xui\\dot.png", false, true), a);
    // The second argument forces a new load, which takes the place of the cached bitmap. The third
    // chooses between the shared bitmap and a separate one for the caller.
    HBITMAP b = source.LoadImage(L"\\xui\\dot.png", true, true);
    EXPECT_NE(b, a);
    EXPECT_EQ(source.LoadImage(L"\\xui\\dot.png", false, true), b);
    HBITMAP own = source.LoadImage(L"\\xui\\dot.png", false, false);
    EXPECT_NE(own, b);
    // The separate bitmap never entered the cache and the first one was replaced in it, so the
    // test deletes both. The cache still hands out b, so b must not be deleted here.
    DeleteObject(own);
    DeleteObject(a);
    // A file that cannot be decoded and a file that does not exist both give null.
    EXPECT_EQ(source.LoadImage(L"\\xui\\junk.png", false, true), nullptr);
    EXPECT_EQ(source.LoadImage(L"\\xui\\none.png", false, true), nullptr);
}

}  // namespace
}  // namespace np::ui::testing

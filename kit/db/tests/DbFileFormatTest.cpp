#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbFileFormat.h"
#include "kit/db/DbHostAppServices.h"
#include "platform/core/tests/BlockingFile.h"

namespace {

// A tiny format of our own: files start with "TINY"; reading sets a header variable, writing puts the
// version after the magic.
class TinyFormat : public OdDbFileFormat {
public:
    OdString name() const override { return L"TINY"; }
    OdDb::SaveType saveType() const override { return OdDb::kDxb; }
    bool canRead(const std::uint8_t* head, std::size_t size) const override {
        return size >= 4 && std::string(reinterpret_cast<const char*>(head), 4) == "TINY";
    }
    OdResult read(OdDbDatabase* db, const OdBinaryData& file, const OdString&, OdDbAuditInfo*) override {
        if (file.size() < 5)
            return eDxfReadError;
        db->initialize();
        db->setLTSCALE(double(file[4]));
        return eOk;
    }
    bool canWrite(OdDb::DwgVersion version) const override { return version >= OdDb::vAC15; }
    OdResult write(const OdDbDatabase* db, OdBinaryData& out, OdDb::DwgVersion version) override {
        out = {'T', 'I', 'N', 'Y', std::uint8_t(db->getLTSCALE()), std::uint8_t(version)};
        // 2018 stands for a writer fault: a file too short for the reader, reported as written.
        if (version == OdDb::vAC32)
            out.resize(4);
        return eOk;
    }
};

// One folder per test: ctest runs the tests of this file at the same time, as separate processes.
struct TempDir {
    // A name of its own per run: runs of the suite from two build folders at once shared one pipe.
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 (std::string("kdb_format_") +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                                  std::to_string(std::random_device()()));
    TempDir() { std::filesystem::create_directories(path); }
    ~TempDir() { std::filesystem::remove_all(path); }
    OdString file(const char* name) const { return OdString::fromUtf8((path / name).string()); }
};

// What is no regular file is never opened; a file is read only once its first bytes show a known
// format, and one beyond the size limit not at all. A pipe would block the old reader forever and
// a large file of no format cost a byte-by-byte read of all of it.
TEST(DbFileFormat, OnlyRegularFilesOfAKnownFormatAreReadWhole) {
    TempDir dir;
    odDbRegisterFileFormat(new TinyFormat);
    ASSERT_TRUE(np::test::MakeBlockingFile(dir.path / "pipe.tiny"));
    std::filesystem::create_directories(dir.path / "folder.tiny");
    auto sparse = [&](const char* name, std::uintmax_t size, const char* head) {
        std::ofstream(dir.path / name, std::ios::binary) << head;
        std::filesystem::resize_file(dir.path / name, size);
    };
    sparse("zeros.bin", (std::uintmax_t(3) << 29), "");        // 1.5 GiB of no format
    sparse("huge.tiny", (std::uintmax_t(5) << 29), "TINY\x03");  // 2.5 GiB, beyond the limit
    sparse("big.tiny", (std::uintmax_t(1) << 20), "TINY\x05");   // 1 MiB of a known format
    std::ofstream(dir.path / "empty.tiny", std::ios::binary).flush();
    struct Case {
        OdString path;
        OdResult expected;
    };
    const Case cases[] = {
        {dir.file("pipe.tiny"), eCantOpenFile},   {dir.file("folder.tiny"), eCantOpenFile},
        {L"/dev/zero", eCantOpenFile},            {dir.file("zeros.bin"), eNotADrawingFile},
        {dir.file("huge.tiny"), eOutOfMemory},    {dir.file("empty.tiny"), eNotADrawingFile},
        {dir.file("big.tiny"), eOk},
    };
    for (const Case& c : cases) {
        OdDbDatabasePtr db = OdDbDatabase::createObject();
        EXPECT_EQ(db->readFile(c.path), c.expected) << c.path.toUtf8();
        if (c.expected == eOk) {
            EXPECT_DOUBLE_EQ(db->getLTSCALE(), 5.0);
        }
    }
    odDbUnregisterFileFormat(L"TINY");
}

TEST(DbFileFormat, ReadAndWriteGoThroughTheRegistry) {
    TempDir dir;
    odDbRegisterFileFormat(new TinyFormat);
    {
        std::ofstream(dir.path / "a.tiny", std::ios::binary) << "TINY\x07";
        std::ofstream(dir.path / "short.tiny", std::ios::binary) << "TINY";
        std::ofstream(dir.path / "other.bin", std::ios::binary) << "NOPE!";
    }
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    ASSERT_EQ(db->readFile(dir.file("a.tiny")), eOk);
    EXPECT_DOUBLE_EQ(db->getLTSCALE(), 7.0);
    EXPECT_EQ(db->getFilename(), dir.file("a.tiny"));

    struct Case {
        const char* file;
        OdResult expected;
    };
    for (Case c : {Case{"missing.tiny", eCantOpenFile}, Case{"other.bin", eNotADrawingFile},
                   Case{"short.tiny", eDxfReadError}}) {
        OdDbDatabasePtr other = OdDbDatabase::createObject();
        EXPECT_EQ(other->readFile(dir.file(c.file)), c.expected) << c.file;
    }
    // Host services raise instead of handing out an empty drawing.
    ExHostAppServices services;
    try {
        services.readFile(dir.file("other.bin"));
        FAIL();
    } catch (const OdError& e) {
        EXPECT_EQ(e.code(), eNotADrawingFile);
    }

    ASSERT_EQ(db->writeFile(dir.file("out.tiny"), OdDb::kDxb, OdDb::vAC18), eOk);
    std::ifstream in(dir.path / "out.tiny", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, std::string("TINY\x07") + char(OdDb::vAC18));
    EXPECT_FALSE(std::filesystem::exists(dir.path / "out.tiny.part"));
    // A file the format's own reader refuses is no save: the old file stays as it was.
    EXPECT_EQ(db->writeFile(dir.file("out.tiny"), OdDb::kDxb, OdDb::vAC32), eFileWriteError);
    std::ifstream again(dir.path / "out.tiny", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), bytes);
    EXPECT_FALSE(std::filesystem::exists(dir.path / "out.tiny.part"));
    // A version the format cannot write, and a format nobody registered.
    EXPECT_EQ(db->writeFile(dir.file("old.tiny"), OdDb::kDxb, OdDb::vAC14), eInvalidDwgVersion);
    EXPECT_FALSE(std::filesystem::exists(dir.path / "old.tiny"));
    odDbUnregisterFileFormat(L"TINY");
    EXPECT_EQ(db->writeFile(dir.file("gone.tiny"), OdDb::kDxb, OdDb::vAC18), eUnsupportedFileFormat);
}

// Formats that read views and those that read arrays: each is given exactly the bytes of the file,
// around the size of the head that tells the format and far past it.
TEST(DbFileFormat, EitherKindOfFormatReadsEveryByteOfTheFile) {
    // The bytes a read was given, by the kind of format that read them.
    struct Seen {
        std::string bytes;
        bool asView = false;
    };
    static Seen seen;
    class Recording : public TinyFormat {
    public:
        explicit Recording(bool views) : m_views(views) {}
        bool readsViews() const override { return m_views; }
        OdResult read(OdDbDatabase*, const OdBinaryData& file, const OdString&, OdDbAuditInfo*) override {
            seen = {std::string(file.begin(), file.end()), false};
            return eOk;
        }
        OdResult readView(OdDbDatabase*, const std::uint8_t* data, std::size_t size,
                          const std::function<void(std::size_t, std::size_t)>&, const OdString&,
                          OdDbAuditInfo*) override {
            seen = {std::string(reinterpret_cast<const char*>(data), size), true};
            return eOk;
        }

    private:
        bool m_views;
    };
    TempDir dir;
    std::mt19937 random(7);
    for (const bool views : {true, false}) {
        odDbRegisterFileFormat(new Recording(views));
        for (const std::size_t size : {std::size_t(5), std::size_t(65535), std::size_t(65536), std::size_t(65537),
                                       std::size_t((1 << 20) + 3)}) {
            std::string bytes = "TINY";
            while (bytes.size() < size)
                bytes += char(random());
            std::ofstream(dir.path / "f.tiny", std::ios::binary) << bytes;
            seen = {};
            OdDbDatabasePtr db = OdDbDatabase::createObject();
            ASSERT_EQ(db->readFile(dir.file("f.tiny")), eOk) << size;
            EXPECT_EQ(seen.asView, views) << size;
            EXPECT_TRUE(seen.bytes == bytes) << size << (views ? " as a view" : " as an array");
            EXPECT_EQ(db->getFilename(), dir.file("f.tiny"));
        }
        odDbUnregisterFileFormat(L"TINY");
    }
}

}  // namespace

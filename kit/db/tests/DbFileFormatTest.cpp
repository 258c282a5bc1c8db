#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbFileFormat.h"
#include "kit/db/DbHostAppServices.h"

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
        return eOk;
    }
};

struct TempDir {
    std::filesystem::path path = std::filesystem::temp_directory_path() / "kdb_format_test";
    TempDir() { std::filesystem::create_directories(path); }
    ~TempDir() { std::filesystem::remove_all(path); }
    OdString file(const char* name) const { return OdString::fromUtf8((path / name).string()); }
};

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
    // A version the format cannot write, and a format nobody registered.
    EXPECT_EQ(db->writeFile(dir.file("old.tiny"), OdDb::kDxb, OdDb::vAC14), eInvalidDwgVersion);
    EXPECT_FALSE(std::filesystem::exists(dir.path / "old.tiny"));
    odDbUnregisterFileFormat(L"TINY");
    EXPECT_EQ(db->writeFile(dir.file("gone.tiny"), OdDb::kDxb, OdDb::vAC18), eUnsupportedFileFormat);
}

}  // namespace

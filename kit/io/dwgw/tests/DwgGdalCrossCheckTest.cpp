// GDAL's CAD driver as an independent reader of the 2000 files we write: `ogrinfo -al` lists the
// same layers with the same count of each entity and geometry type for our file as for the source DWG
// of the same drawing (written from the DWG and from its DXF twin).
#include <gtest/gtest.h>


#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kit/db/DbClasses.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbFileFormat.h"
#include "kit/io/dwg/db/DwgDatabaseReader.h"
#include "kit/io/dwgw/DwgDatabaseWriter.h"
#include "platform/core/ChildProcess.h"
#include "platform/core/Process.h"
#ifdef NP_KIT_DWGW_TESTS_WITH_DXF
#include "kit/io/dxf/DxfFileFormat.h"
#endif

namespace {

class DbClassesEnvironment : public ::testing::Environment {
public:
    void SetUp() override { odDbInitializeClasses(); }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new DbClassesEnvironment);

const char* const kOgrInfo = "/usr/bin/ogrinfo";

bool ogrInfoAvailable() {
    std::error_code error;
    const auto status = std::filesystem::status(kOgrInfo, error);
    return !error && (status.permissions() & std::filesystem::perms::owner_exec) != std::filesystem::perms::none;
}

// What ogrinfo reports of a file: whether its CAD driver opened it, and per layer the count of each
// CAD entity type (the cadgeom_type field) and of each geometry kind (the WKT word of the geometry).
struct OgrListing {
    bool opened = false;
    std::map<std::string, std::map<std::string, int>> layers;

    std::string describe() const {
        std::ostringstream out;
        for (const auto& [layer, counts] : layers) {
            out << "[" << layer << "]";
            for (const auto& [kind, n] : counts)
                out << " " << kind << "=" << n;
            out << "\n";
        }
        return out.str();
    }
};

// Runs ogrinfo on `path` (a file of ours or of the shared data: no shell is involved).
std::string runOgrInfo(const std::string& path) {
    // A reader that hangs on a file fails the comparison instead of the whole run.
    np::TChildOptions options;
    options.captureErrors = true;
    return np::RunProgram({"/usr/bin/timeout", "120", kOgrInfo, "-ro", "-al", path}, options).output;
}

OgrListing listWithOgrInfo(const std::string& path) {
    OgrListing listing;
    std::istringstream in(runOgrInfo(path));
    std::string line, layer;
    const std::string layerTag = "Layer name: ", typeTag = "  cadgeom_type (String) = ";
    while (std::getline(in, line)) {
        if (line.find("using driver `CAD' successful") != std::string::npos) {
            listing.opened = true;
        } else if (line.rfind(layerTag, 0) == 0) {
            layer = line.substr(layerTag.size());
            listing.layers[layer];
        } else if (line.rfind(typeTag, 0) == 0) {
            listing.layers[layer][line.substr(typeTag.size())]++;
        } else if (line.size() > 2 && line[0] == ' ' && line[1] == ' ' && std::isupper(uint8_t(line[2]))) {
            // A geometry: "  LINESTRING (...)", "  POINT Z (...)", "  GEOMETRYCOLLECTION (...)".
            const size_t end = line.find_first_of(" (", 2);
            const std::string word = line.substr(2, end == std::string::npos ? std::string::npos : end - 2);
            if (word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos)
                listing.layers[layer]["geometry " + word]++;
        }
    }
    return listing;
}

bool loadFile(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

bool saveFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(f);
}

class TempFolder {
public:
    TempFolder()
        : m_path(std::filesystem::temp_directory_path() / ("kdwgw-gdal-" + std::to_string(GetCurrentProcessId()))) {
        std::filesystem::create_directories(m_path);
    }
    ~TempFolder() { std::filesystem::remove_all(m_path); }
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

std::vector<std::string> drawings2000() {
    const std::string dir = std::string(NP_TEST_DATA_DIR) + "/drawings";
    std::vector<std::string> paths;
    if (!std::filesystem::exists(dir))
        return paths;
    paths = {dir + "/example_2000.dwg", dir + "/sample_2000.dwg"};
    for (const auto& entry : std::filesystem::directory_iterator(dir + "/entities-2000"))
        if (entry.path().extension() == ".dwg")
            paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Writes `db` as a 2000 file at `path` and lists it.
OgrListing writeAndList(OdDbDatabase* db, const std::string& path) {
    std::vector<uint8_t> out;
    OdString message;
    EXPECT_EQ(odDwgWriteDatabase(db, OdDb::vAC15, out, &message), eOk) << message.toUtf8();
    EXPECT_TRUE(saveFile(path, out));
    return listWithOgrInfo(path);
}

TEST(DwgGdalCrossCheck, WrittenDrawingsListLikeTheirSource) {
    if (!ogrInfoAvailable())
        GTEST_SKIP() << "ogrinfo (Debian package gdal-bin) is not installed";
    const auto paths = drawings2000();
    if (paths.empty())
        GTEST_SKIP() << "the shared drawings are missing";
#ifdef NP_KIT_DWGW_TESTS_WITH_DXF
    odRegisterDxfFormat();
#endif
    TempFolder temp;
    size_t features = 0, twins = 0, unreadableSources = 0;
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const OgrListing source = listWithOgrInfo(path);
        for (const auto& [layer, counts] : source.layers)
            for (const auto& [kind, n] : counts)
                features += kind.rfind("CAD", 0) == 0 ? size_t(n) : 0;

        std::vector<uint8_t> bytes;
        ASSERT_TRUE(loadFile(path, bytes));
        OdDbDatabasePtr db = OdDbDatabase::createObject();
        ASSERT_EQ(odDwgReadDatabase(db.get(), bytes.data(), bytes.size(), nullptr), eOk);
        const OgrListing fromDwg = writeAndList(db.get(), temp.file("from-dwg.dwg"));
        EXPECT_TRUE(fromDwg.opened);
        // One of the drawings fails the driver's own header check (its CRC of the header variables),
        // so there is nothing to compare with; our file of it still has to open.
        if (!source.opened) {
            ++unreadableSources;
            continue;
        }
        EXPECT_EQ(fromDwg.describe(), source.describe()) << "written from the DWG";

#ifdef NP_KIT_DWGW_TESTS_WITH_DXF
        const std::string twin = std::filesystem::path(path).replace_extension(".dxf").string();
        if (!std::filesystem::exists(twin))
            continue;
        OdDbDatabasePtr dxf = OdDbDatabase::createObject();
        ASSERT_EQ(odDbReadDrawingFile(dxf.get(), OdString::fromUtf8(twin)), eOk);
        const OgrListing fromDxf = writeAndList(dxf.get(), temp.file("from-dxf.dwg"));
        EXPECT_TRUE(fromDxf.opened);
        EXPECT_EQ(fromDxf.describe(), source.describe()) << "written from the DXF twin";
        ++twins;
#endif
    }
    // The driver lists only some entity types (lines, arcs, circles, ellipses, splines, points, texts,
    // polylines ...) of the drawings' model spaces, but enough that the comparisons above are not of
    // empty lists.
    EXPECT_GT(features, 20u);
    EXPECT_LE(unreadableSources, 1u);
#ifdef NP_KIT_DWGW_TESTS_WITH_DXF
    EXPECT_EQ(twins, 2u);
#endif
}

}  // namespace

namespace {

// The same drawings saved in 2018, which the driver does not read, written by us as 2000: objects of
// 2018 the kit keeps as read go in as proxies, and the driver still lists what it lists for the
// drawings' own 2000 files.
TEST(DwgGdalCrossCheck, DrawingsOf2018WrittenAs2000ListLikeTheir2000Files) {
    if (!ogrInfoAvailable())
        GTEST_SKIP() << "ogrinfo (Debian package gdal-bin) is not installed";
    const std::string dir = std::string(NP_TEST_DATA_DIR) + "/drawings";
    if (!std::filesystem::exists(dir + "/entities-2018"))
        GTEST_SKIP() << "the shared drawings are missing";
    TempFolder temp;
    size_t compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir + "/entities-2018")) {
        if (entry.path().extension() != ".dwg")
            continue;
        const std::string twin = dir + "/entities-2000/" + entry.path().filename().string();
        SCOPED_TRACE(entry.path().string());
        const OgrListing source = listWithOgrInfo(twin);
        if (!source.opened)
            continue;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(loadFile(entry.path().string(), bytes));
        OdDbDatabasePtr db = OdDbDatabase::createObject();
        ASSERT_EQ(odDwgReadDatabase(db.get(), bytes.data(), bytes.size(), nullptr), eOk);
        const OgrListing ours = writeAndList(db.get(), temp.file("from-2018.dwg"));
        EXPECT_TRUE(ours.opened);
        EXPECT_EQ(ours.describe(), source.describe());
        ++compared;
    }
    EXPECT_GT(compared, 10u);
}

// The example drawing as saved in the later releases (DWG, and DXF where the driver has nothing to
// read) written by us as 2000 lists as its own 2000 file does. (Its R13 and R14 saves are other
// drawings to the driver: upper-case layer names, and old-style polylines in R13.)
TEST(DwgGdalCrossCheck, ExampleInLaterReleasesWrittenAs2000ListsLikeIts2000File) {
    if (!ogrInfoAvailable())
        GTEST_SKIP() << "ogrinfo (Debian package gdal-bin) is not installed";
    const std::string dir = std::string(NP_TEST_DATA_DIR) + "/drawings/";
    if (!std::filesystem::exists(dir + "example_2000.dwg"))
        GTEST_SKIP() << "the shared drawings are missing";
#ifdef NP_KIT_DWGW_TESTS_WITH_DXF
    odRegisterDxfFormat();
#endif
    const OgrListing source = listWithOgrInfo(dir + "example_2000.dwg");
    ASSERT_TRUE(source.opened);
    TempFolder temp;
    size_t compared = 0;
    for (const char* name : {"example_2004.dwg", "example_2007.dwg", "example_2010.dwg", "example_2013.dwg",
                             "example_2018.dwg", "example_2004.dxf", "example_2007.dxf", "example_2010.dxf",
                             "example_2013.dxf", "example_2018.dxf"}) {
        SCOPED_TRACE(name);
        const std::string path = dir + name;
        OdDbDatabasePtr db = OdDbDatabase::createObject();
        if (std::string(name).ends_with(".dwg")) {
            std::vector<uint8_t> bytes;
            ASSERT_TRUE(loadFile(path, bytes));
            ASSERT_EQ(odDwgReadDatabase(db.get(), bytes.data(), bytes.size(), nullptr), eOk);
        } else {
#ifdef NP_KIT_DWGW_TESTS_WITH_DXF
            ASSERT_EQ(odDbReadDrawingFile(db.get(), OdString::fromUtf8(path)), eOk);
#else
            continue;
#endif
        }
        const OgrListing ours = writeAndList(db.get(), temp.file("example.dwg"));
        EXPECT_TRUE(ours.opened);
        EXPECT_EQ(ours.describe(), source.describe());
        ++compared;
    }
    EXPECT_GE(compared, 5u);
}

}  // namespace

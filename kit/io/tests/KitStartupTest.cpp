/*
 * Checks that after odKitInitialize a database reads both DXF and DWG files, and that junk content
 * and an absent path fail with different error codes. Each read goes through ReadInto, which fills
 * a new database and returns only the result.
 */
#include "kit/io/KitStartup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kit/db/DbDatabase.h"

namespace {

namespace fs = std::filesystem;

OdResult ReadInto(const fs::path& path) {
    OdDbDatabasePtr db = odDbCreateDatabase(false);
    return db->readFile(OdString(path.wstring().c_str()));
}

TEST(KitStartup, BothFormatsAreReadableThroughTheDatabase) {
    odKitInitialize();
    odKitInitialize();  // a second call changes nothing
    EXPECT_EQ(ReadInto(fs::path(NP_SAMPLES_DIR) / "floorplan.dxf"), eOk);

    const fs::path dwg = fs::path(NP_TEST_DATA_DIR) / "drawings" / "sample_2018.dwg";
    // The skip leaves the test here, after the DXF check has already run.
    if (!fs::exists(dwg)) {
        GTEST_SKIP() << "shared drawings not found at " << NP_TEST_DATA_DIR;
    }
    EXPECT_EQ(ReadInto(dwg), eOk);
}

TEST(KitStartup, FilesOfNeitherFormatAreRefused) {
    odKitInitialize();
    // The process id keeps concurrent runs from sharing the file; the .dwg name shows that the
    // extension alone does not get text accepted.
    const fs::path junk = fs::temp_directory_path() / ("np_kit_junk_" + std::to_string(::getpid()) + ".dwg");
    std::ofstream(junk) << "this is not a drawing";
    EXPECT_EQ(ReadInto(junk), eNotADrawingFile);
    fs::remove(junk);
    EXPECT_EQ(ReadInto(fs::temp_directory_path() / "np_no_such_drawing.dxf"), eCantOpenFile);
}

}  // namespace

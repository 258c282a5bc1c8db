// The catalog gives the names the font engine reads from a file, without opening the file: every font
// the system has must come out with the same family and PostScript names either way.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kit/fonts/FontCatalog.h"
#include "platform/core/CodePage.h"
#include "platform/gdi/FontFileNames.h"

namespace {

namespace fs = std::filesystem;

TEST(FontCatalogTest, NamesEqualWhatTheFontFileHolds) {
    const OdFontCatalog& catalog = OdFontCatalog::instance();
    if (catalog.size() == 0) {
        GTEST_SKIP() << "fontconfig knows no fonts on this machine";
    }
    int compared = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it("/usr/share/fonts", fs::directory_options::skip_permission_denied, ec),
         end;
         it != end; it.increment(ec)) {
        if (ec || !it->is_regular_file(ec)) {
            continue;
        }
        const std::string path = it->path().string();
        const OdFontFileFaceNames* cached = catalog.find(path);
        if (!cached) {
            continue;
        }
        const auto read = np::ReadFontFileNames(path);
        ASSERT_TRUE(read) << path;
        EXPECT_EQ(np::Utf8FromWide(cached->family), np::Utf8FromWide(read->family)) << path;
        EXPECT_EQ(np::Utf8FromWide(cached->postScript), np::Utf8FromWide(read->postScript)) << path;
        ++compared;
    }
    EXPECT_GT(compared, 0) << "no font file under /usr/share/fonts is in fontconfig's cache";
}

TEST(FontCatalogTest, UnknownFilesAreLeftToTheCaller) {
    const OdFontCatalog& catalog = OdFontCatalog::instance();
    EXPECT_EQ(catalog.find("/no/such/folder/face.ttf"), nullptr);
    EXPECT_EQ(catalog.find(""), nullptr);
}

}  // namespace

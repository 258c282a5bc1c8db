// A first start on a machine whose font cache fontconfig has not built yet: its first answers come from
// an empty set of fonts. Those answers must not stay with the font library for the session: once
// fontconfig knows the installed fonts, texts get their faces (the Latin letters of a text whose SHX
// font is missing are drawn in a TrueType face, not left out).
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kit/fonts/FontLibrary.h"
#include "platform/core/Process.h"

namespace {

namespace fs = std::filesystem;

const char* const kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Runs in a process of its own (the death-test child), where fontconfig starts from our configuration.
int ColdStart() {
    const fs::path root = fs::temp_directory_path() / ("np-fc-cold-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(root / "fonts");
    fs::create_directories(root / "cache");
    std::ofstream(root / "fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>" << (root / "fonts").string()
                                       << "</dir>\n  <cachedir>" << (root / "cache").string()
                                       << "</cachedir>\n</fontconfig>\n";
    setenv("FONTCONFIG_FILE", (root / "fonts.conf").c_str(), 1);
    FcInitReinitialize();
    OdFontLibrary& lib = OdFontLibrary::instance();
    int result = 0;
    if (lib.matchFace("DejaVu Sans") || lib.faceForChar(U'R')) {
        result = 2;  // the empty set answered a face: the setting did not take
    }
    // fontconfig has built its cache: the same questions now find the face.
    fs::copy_file(kFace, root / "fonts" / "DejaVuSans.ttf");
    FcInitReinitialize();
    if (result == 0 && !lib.matchFace("DejaVu Sans")) {
        result = 3;
    }
    OdTrueTypeFacePtr forR = lib.faceForChar(U'R');
    if (result == 0 && (!forR || forR->glyphIndex(U'R') == 0)) {
        result = 4;
    }
    // A text whose SHX font is missing gets the face for its letters.
    const OdTextFonts fonts = lib.resolveFiles(L"no-such-font.shx", L"", L"", nullptr);
    const OdTextLayout layout = odLayoutText(fonts, L"ROOM 2");
    if (result == 0 && (layout.missing != 0 || layout.runs.empty())) {
        result = 5;
    }
    std::error_code ec;
    fs::remove_all(root, ec);
    return result;
}

TEST(FontconfigColdStartTest, AnswersFromAnEmptyFontSetAreNotKeptForTheSession) {
    if (!fs::exists(kFace)) {
        GTEST_SKIP() << "DejaVu Sans is needed";
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(ColdStart()), testing::ExitedWithCode(0), "");
}

}  // namespace

// Writes every drawing with title-block frames, with its record, for trials by hand:
//   kit_titleblock_drawings <folder>
// <folder> gets the drawings with the fixture's SHX fonts beside them, <folder>/substitution the same
// drawings without the fonts (their texts take the substitute faces).
#include <cstdio>
#include <filesystem>

#include "kit/io/KitStartup.h"
#include "kit/testdata/TitleBlockDrawings.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    odKitInitialize();
    const std::filesystem::path folder = argv[1];
    int failed = 0;
    for (const std::string& name : odTitleBlockVariantNames()) {
        for (bool withFonts : {true, false}) {
            const std::filesystem::path target = withFonts ? folder : folder / "substitution";
            if (!odWriteTitleBlockVariant(name, target, withFonts)) {
                std::fprintf(stderr, "cannot write %s into %s\n", name.c_str(), target.string().c_str());
                ++failed;
            }
        }
    }
    std::printf("%zu drawings written into %s\n", odTitleBlockVariantNames().size(), folder.string().c_str());
    return failed ? 1 : 0;
}

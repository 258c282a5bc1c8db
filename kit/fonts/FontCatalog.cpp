/*
 * Reads font names out of fontconfig's listing once and answers lookups by file path afterwards.
 * The constructor walks the listed faces, keeps those with index 0 and fills m_files with the
 * names that familyOf and wideOf convert from UTF-8. Nothing changes the map after construction,
 * so find is a plain lookup that can hand out pointers into it.
 */
#include "kit/fonts/FontCatalog.h"

#include <fontconfig/fontconfig.h>

#include <cstring>

#include "platform/core/CodePage.h"

namespace {

std::wstring wideOf(const FcChar8* text) {
    return text ? np::WideFromUtf8(reinterpret_cast<const char*>(text)) : std::wstring();
}

// fontconfig lists a face under every family name its name table holds (typographic before legacy,
// each language); the font engine reports the first English one, which is the one its cache marks
// "en", else the first.
std::wstring familyOf(FcPattern* face) {
    // Stays null when the face lists no family, and wideOf then gives an empty name.
    FcChar8* first = nullptr;
    FcPatternGetString(face, FC_FAMILY, 0, &first);
    for (int i = 0;; ++i) {
        FcChar8* family = nullptr;
        FcChar8* lang = nullptr;
        if (FcPatternGetString(face, FC_FAMILY, i, &family) != FcResultMatch) {
            break;
        }
        if (FcPatternGetString(face, FC_FAMILYLANG, i, &lang) == FcResultMatch && lang &&
            std::strcmp(reinterpret_cast<const char*>(lang), "en") == 0) {
            return wideOf(family);
        }
    }
    return wideOf(first);
}

}  // namespace

const OdFontCatalog& OdFontCatalog::instance() {
    static const OdFontCatalog catalog;
    return catalog;
}

OdFontCatalog::OdFontCatalog() {
    FcPattern* all = FcPatternCreate();
    // The argument list is variadic, so its end must be a null of pointer type; a bare 0 could be
    // passed as an int.
    FcObjectSet* wanted = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_FAMILYLANG, FC_POSTSCRIPT_NAME,
                                           static_cast<char*>(nullptr));
    FcFontSet* set = all && wanted ? FcFontList(nullptr, all, wanted) : nullptr;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern* face = set->fonts[i];
        FcChar8* file = nullptr;
        int index = 0;
        // Faces further inside a collection are passed over, as an entry describes the first face
        // of its file. A pattern without an index counts as 0.
        if (FcPatternGetString(face, FC_FILE, 0, &file) != FcResultMatch || !file ||
            (FcPatternGetInteger(face, FC_INDEX, 0, &index) == FcResultMatch && index != 0)) {
            continue;
        }
        FcChar8* postScript = nullptr;
        FcPatternGetString(face, FC_POSTSCRIPT_NAME, 0, &postScript);
        // The strings belong to the set destroyed below, so they are copied here. If a path is
        // listed twice, the first entry stays.
        m_files.try_emplace(reinterpret_cast<const char*>(file), OdFontFileFaceNames{familyOf(face), wideOf(postScript)});
    }
    if (set) {
        FcFontSetDestroy(set);
    }
    if (wanted) {
        FcObjectSetDestroy(wanted);
    }
    if (all) {
        FcPatternDestroy(all);
    }
}

const OdFontFileFaceNames* OdFontCatalog::find(const std::string& nativePath) const {
    const auto it = m_files.find(nativePath);
    return it == m_files.end() ? nullptr : &it->second;
}

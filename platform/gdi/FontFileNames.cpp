/*
 * Reads the family and PostScript names from the first face of a font file through FreeType. Both
 * public calls share one engine, started on first use, and reading holds its lock until it
 * returns, so threads take turns. A name the font lacks comes back empty, while a file that does
 * not open gives nullopt.
 */
#include "platform/gdi/FontFileNames.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H

#include <mutex>

#include "platform/core/CodePage.h"

namespace np {

namespace {

constexpr FT_UShort kLanguageChinesePrc = 0x0804;
constexpr FT_UShort kLanguageEnglishUs = 0x0409;

// One engine for the process; FreeType wants one thread at a time on a library.
struct TEngine {
    std::mutex lock;
    FT_Library library = nullptr;
    TEngine() {
        if (FT_Init_FreeType(&library) != 0) {
            // Null marks a failed start, which the destructor and both public calls test for.
            library = nullptr;
        }
    }
    ~TEngine() {
        if (library) {
            FT_Done_FreeType(library);
        }
    }
};

TEngine& Engine() {
    static TEngine engine;
    return engine;
}

// The SFNT name of an id in the Windows Unicode encoding for a language, decoded from UTF-16BE.
std::wstring SfntName(FT_Face face, FT_UShort nameId, FT_UShort language) {
    // The first entry that fits wins; an empty result means none did.
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName name;
        if (FT_Get_Sfnt_Name(face, i, &name) != 0) {
            continue;
        }
        if (name.platform_id != TT_PLATFORM_MICROSOFT || name.name_id != nameId ||
            name.language_id != language ||
            (name.encoding_id != TT_MS_ID_UNICODE_CS && name.encoding_id != TT_MS_ID_SYMBOL_CS)) {
            continue;
        }
        std::wstring out;
        // Stops short of an odd last byte, which makes no full unit.
        for (FT_UInt at = 0; at + 1 < name.string_len; at += 2) {
            char32_t unit = (static_cast<char32_t>(name.string[at]) << 8) | name.string[at + 1];
            if (unit >= 0xD800 && unit < 0xDC00 && at + 3 < name.string_len) {
                const char32_t low = (static_cast<char32_t>(name.string[at + 2]) << 8) | name.string[at + 3];
                // Joins a surrogate pair into one character: D83D DE00 gives 0x10000 + (0x3D <<
                // 10) + 0x200 = 0x1F600.
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                at += 2;
            }
            out.push_back(static_cast<wchar_t>(unit));
        }
        return out;
    }
    return L"";
}

// FreeType gives null for a name the face does not have.
std::wstring FromUtf8(const char* text) {
    return text ? WideFromUtf8(text) : std::wstring();
}

}  // namespace

std::optional<TFontFileNames> ReadFontFileNames(const std::string& nativePath) {
    TEngine& engine = Engine();
    std::lock_guard guard(engine.lock);
    if (!engine.library) {
        return std::nullopt;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(engine.library, nativePath.c_str(), 0, &face) != 0) {
        return std::nullopt;
    }
    TFontFileNames names;
    names.chineseFamily = SfntName(face, TT_NAME_ID_FONT_FAMILY, kLanguageChinesePrc);
    names.englishFamily = SfntName(face, TT_NAME_ID_FONT_FAMILY, kLanguageEnglishUs);
    names.family = FromUtf8(face->family_name);
    names.postScript = FromUtf8(FT_Get_Postscript_Name(face));
    // Only now, as the strings converted above belong to the face.
    FT_Done_Face(face);
    return names;
}

bool CanReadFontFileNames() {
    return Engine().library != nullptr;
}

}  // namespace np

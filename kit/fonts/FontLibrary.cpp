/*
 * Turns the font names of drawing text into opened fonts and lays out text with them, in units
 * where a capital letter is one high. resolveStyle passes a style's names to resolveFiles, which
 * asks the host services for files and falls back on fontconfig through matchFace; opened fonts
 * and earlier answers are kept in maps. odLayoutText then tries the big font, the SHX font, the
 * TrueType face and faceForChar for a character, and draws a box if none has it. It treats percent
 * signs as plain characters, so odTextDecodeSpecials has to run before it, while odTextDecorations
 * takes the undecoded text.
 */
#include "kit/fonts/FontLibrary.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cwctype>
#include <filesystem>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbHostAppServices.h"
#include "kit/db/DbTextStyleTableRecord.h"
#include "kit/runtime/OdError.h"
#include "platform/core/CodePage.h"

namespace {

// The lambda takes unsigned char because the bytes of UTF-8 names above 0x7F would otherwise reach
// tolower as negative values, which is undefined.
std::string lowerAscii(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// The result keeps its dot: "Arial.TTF" gives ".ttf".
std::string extensionOf(const std::string& name) {
    return lowerAscii(std::filesystem::path(name).extension().string());
}

// Whether a file name has an extension. Names come from drawings and may hold any character (and
// Windows separators), which a path of the C library's locale could not even convert.
bool hasExtension(const std::wstring& name) {
    // A dot counts only after the last separator of either kind: in "C:\a.b\txt" the last dot
    // belongs to the folder, so the name has no extension and callers add ".shx".
    std::size_t slash = name.find_last_of(L"/\\");
    std::size_t dot = name.find_last_of(L'.');
    return dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash);
}

bool isTrueTypeName(const std::string& name) {
    std::string ext = extensionOf(name);
    return ext == ".ttf" || ext == ".ttc" || ext == ".otf" || ext == ".otc";
}

// Windows face and file names drawings use for Chinese text, mapped to the installed CJK faces.
std::string familyFor(const std::string& nameOrFile) {
    // Files and face names share one table: "SimSun.ttc" and "SimSun" both become "simsun". A name
    // ending in a slash has an empty stem and is used whole.
    std::string stem = lowerAscii(std::filesystem::path(nameOrFile).stem().string());
    if (stem.empty())
        stem = lowerAscii(nameOrFile);
    static const std::pair<const char*, const char*> kMap[] = {
        {"simsun", "Noto Serif CJK SC"},
        {"nsimsun", "Noto Serif CJK SC"},
        {"宋体", "Noto Serif CJK SC"},
        {"新宋体", "Noto Serif CJK SC"},
        {"simfang", "Noto Serif CJK SC"},
        {"仿宋", "Noto Serif CJK SC"},
        {"fangsong", "Noto Serif CJK SC"},
        {"simkai", "Noto Serif CJK SC"},
        {"楷体", "Noto Serif CJK SC"},
        {"simhei", "Noto Sans CJK SC"},
        {"黑体", "Noto Sans CJK SC"},
        {"msyh", "Noto Sans CJK SC"},
        {"微软雅黑", "Noto Sans CJK SC"},
        {"microsoft yahei", "Noto Sans CJK SC"},
        {"arial", "Liberation Sans"},
        {"times", "Liberation Serif"},
        {"times new roman", "Liberation Serif"},
        {"cour", "Liberation Mono"},
        {"courier new", "Liberation Mono"},
    };
    for (auto [from, to] : kMap)
        if (stem == from)
            return to;
    // A name outside the table goes on in lower case, which does no harm because fontconfig
    // compares family names without regard to case.
    return stem;
}

std::string utf8(const std::wstring& s) {
    return np::Utf8FromWide(s);
}

// fontconfig does not check its allocations: with the address space nearly spent it crashes where the
// kit fails with its out-of-memory error. Room for what a match takes is made sure of first (kept past
// the call so that the compiler cannot leave the allocation out).
constexpr std::size_t kFontconfigRoom = std::size_t(8) << 20;
void* volatile g_roomProbe = nullptr;

// Whether fontconfig answers from a set of installed fonts. On a first start its cache is built while
// the program already asks, and on a busy machine its first answers can come from an empty set; an
// answer of "no face" then says nothing about the fonts of the machine and is not kept, or every text
// laid out later in the session would miss those characters.
bool fontconfigKnowsFonts() {
    // A null configuration means the current one. The set belongs to fontconfig and must not be
    // destroyed here.
    FcFontSet* set = FcConfigGetFonts(nullptr, FcSetSystem);
    return set && set->nfont > 0;
}

// Proves that 8 MiB can be had by taking and returning them, so that shortage shows up as an
// OdError before fontconfig is entered. Both callers hold the library's lock, which the shared
// g_roomProbe relies on.
void requireFontconfigRoom() {
    g_roomProbe = std::malloc(kFontconfigRoom);
    if (!g_roomProbe)
        throw OdError(eOutOfMemory);
    std::free(g_roomProbe);
    g_roomProbe = nullptr;
}

}  // namespace

OdFontLibrary& OdFontLibrary::instance() {
    // Never taken down: closing every face opened on the way out is time a short process (a thumbnail)
    // spends for nothing, and drawing threads may still be asking while the process ends.
    static OdFontLibrary& lib = *new OdFontLibrary();
    return lib;
}

// The key joins path and index, so "a.ttc#0" and "a.ttc#1" are separate faces of one file.
// Whatever open returns is stored, a null too, so a file that could not be opened is not tried
// again.
OdTrueTypeFacePtr OdFontLibrary::openCached(const std::string& path, int index) {
    std::string key = path + "#" + std::to_string(index);
    auto it = m_faces.find(key);
    if (it != m_faces.end())
        return it->second;
    auto face = OdTrueTypeFace::open(path, index);
    m_faces[key] = face;
    return face;
}

// Finds the installed face nearest to a family and style. FcFontMatch gives its closest font
// rather than failing when the family is not installed, so a non-null result does not mean that
// the family itself was found.
OdTrueTypeFacePtr OdFontLibrary::matchFace(const std::string& family, bool bold, bool italic) {
    std::lock_guard lock(m_mutex);
    // The bar keeps style apart from name: "arial|", "arial|b", "arial|i" and "arial|bi" are four
    // entries.
    std::string key = family + (bold ? "|b" : "|") + (italic ? "i" : "");
    if (auto it = m_families.find(key); it != m_families.end())
        return it->second;
    requireFontconfigRoom();
    OdTrueTypeFacePtr face;
    if (FcPattern* pat = FcPatternCreate()) {
        FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        // Both substitutions must come before the match: the first applies the configuration's
        // aliases and rules, the second fills in the properties still unset.
        FcConfigSubstitute(nullptr, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult res = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(nullptr, pat, &res)) {
            FcChar8* file = nullptr;
            int index = 0;
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
                FcPatternGetInteger(match, FC_INDEX, 0, &index);
                // The file string belongs to the match, so the face is opened before the match is
                // destroyed.
                face = openCached(reinterpret_cast<const char*>(file), index);
            }
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pat);
    }
    // An empty answer is kept only when fontconfig has fonts to answer from; otherwise the next
    // call asks again.
    if (face || fontconfigKnowsFonts())
        m_families[key] = face;
    return face;
}

// Finds a face for a character that the style's own fonts lack. Fontconfig sorts the installed
// fonts by closeness to the pattern, and the first one that both lists the character and opens
// with a glyph for it is taken. The answer is kept by character, so the costly sort is not
// repeated for each occurrence.
OdTrueTypeFacePtr OdFontLibrary::faceForChar(char32_t ch) {
    std::lock_guard lock(m_mutex);
    if (auto it = m_byChar.find(ch); it != m_byChar.end())
        return it->second;
    requireFontconfigRoom();
    OdTrueTypeFacePtr face;
    FcPattern* pat = FcPatternCreate();
    FcCharSet* want = FcCharSetCreate();
    if (pat && want) {
        FcCharSetAddChar(want, FcChar32(ch));
        FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
        // Chinese is asked for so that characters shared between the East Asian languages prefer a
        // font with Chinese forms.
        FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
        FcPatternAddCharSet(pat, FC_CHARSET, want);
        FcConfigSubstitute(nullptr, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult res = FcResultNoMatch;
        // FcFalse turns trimming off, so fonts that add no new characters to those before them
        // stay in the list and can still serve if an earlier one fails to open.
        if (FcFontSet* set = FcFontSort(nullptr, pat, FcFalse, nullptr, &res)) {
            for (int i = 0; i < set->nfont && !face; ++i) {
                FcCharSet* cs = nullptr;
                FcChar8* file = nullptr;
                int index = 0;
                if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &cs) != FcResultMatch ||
                    !FcCharSetHasChar(cs, FcChar32(ch)))
                    continue;
                if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file)
                    continue;
                FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
                auto candidate = openCached(reinterpret_cast<const char*>(file), index);
                // The character set comes from fontconfig's data, so the opened face is asked as
                // well. Glyph 0 is the missing-glyph shape and counts as a miss, which lets the
                // loop go on to the next font.
                if (candidate && candidate->glyphIndex(ch) != 0)
                    face = candidate;
            }
            FcFontSetDestroy(set);
        }
    }
    // Adding the set to the pattern did not hand it over, so both are released here, also when
    // only one of them could be created.
    if (want)
        FcCharSetDestroy(want);
    if (pat)
        FcPatternDestroy(pat);
    if (face || fontconfigKnowsFonts())
        m_byChar[ch] = face;
    return face;
}

// A failed load is remembered like a good one: a null font is stored under its path and returned
// on later calls.
OdShxFontPtr OdFontLibrary::shxFont(const std::string& path) {
    std::lock_guard lock(m_mutex);
    if (auto it = m_shx.find(path); it != m_shx.end())
        return it->second;
    auto font = OdShxFont::loadFile(path);
    m_shx[path] = font;
    return font;
}

OdTextFonts OdFontLibrary::resolveStyle(const OdDbTextStyleTableRecord* style, OdDbDatabase* db) {
    // Without a style the empty names lead resolveFiles to "txt.shx".
    if (!style)
        return resolveFiles(L"", L"", L"", db);
    OdString typeface;
    bool bold = false, italic = false;
    int charset = 0, pitch = 0;
    style->font(typeface, bold, italic, charset, pitch);
    OdTextFonts fonts = resolveFiles(style->fileName().str(), style->bigFontFileName().str(), typeface.str(),
                                     db, bold, italic);
    // Zero, negative, infinite and NaN scales leave the default width factor in place; NaN already
    // fails the comparison with zero.
    if (style->xScale() > 0 && std::isfinite(style->xScale()))
        fonts.widthFactor = style->xScale();
    if (std::isfinite(style->obliquingAngle()))
        fonts.oblique = style->obliquingAngle();
    return fonts;
}

// Picks either a TrueType face or an SHX font as the main font, then adds a big font
// independently. A typeface name or a TrueType file extension selects the first branch, so a
// typeface wins even if the file name is an SHX one. Bold and italic matter only where that branch
// goes through matchFace; a file that is found is opened at index 0 as it is.
OdTextFonts OdFontLibrary::resolveFiles(const std::wstring& fileName, const std::wstring& bigFontFileName,
                                        const std::wstring& typeface, OdDbDatabase* db, bool bold,
                                        bool italic) {
    OdTextFonts fonts;
    OdDbHostAppServices* services = db ? db->appServices() : nullptr;
    // Gives an empty string both for an empty name and for a file not found, so callers test only
    // for that. Without a database or its services, a default host object does the search.
    auto find = [&](const std::wstring& name, OdDbHostAppServices::FindFileHint hint) -> std::string {
        if (name.empty())
            return {};
        OdString found = services ? services->findFile(OdString(name), db, hint)
                                  : OdDbHostAppServices().findFile(OdString(name), db, hint);
        return found.isEmpty() ? std::string() : found.toUtf8();
    };
    std::string file = utf8(fileName);
    fonts.requested = typeface.empty() ? file : utf8(typeface);
    if (!typeface.empty() || isTrueTypeName(file)) {
        std::string path = isTrueTypeName(file) ? find(fileName, OdDbHostAppServices::kTrueTypeFontFile) : "";
        if (!path.empty())
            fonts.ttf = openCached(path, 0);
        // Reached when there was no file to look for, it was not found or it did not open. With
        // "simsun.ttf" and no typeface, familyFor turns the file name into "Noto Serif CJK SC".
        if (!fonts.ttf)
            fonts.ttf = matchFace(familyFor(typeface.empty() ? file : utf8(typeface)), bold, italic);
    } else {
        // An empty name becomes "txt.shx", and "romans" becomes "romans.shx", before the search.
        std::wstring shxName = fileName.empty() ? L"txt" : fileName;
        if (!hasExtension(shxName))
            shxName += L".shx";
        std::string path = find(shxName, OdDbHostAppServices::kFontFile);
        if (!path.empty())
            fonts.shx = shxFont(path);
        if (!fonts.shx) {
            // Set as soon as the requested SHX font fails, whether or not a replacement is found
            // below.
            fonts.substituted = true;
            OdString sub =
                services ? services->getSubstituteFont(OdString(shxName), OdDbHostAppServices::kFontTypeShx)
                         : OdString();
            if (!sub.isEmpty()) {
                std::string subPath = find(sub.str(), OdDbHostAppServices::kFontFile);
                // The substitute may be of either sort: an SHX file, a TrueType file, or, if no
                // file of that name is found, a name to match as a family.
                if (!subPath.empty() && !isTrueTypeName(subPath))
                    fonts.shx = shxFont(subPath);
                else if (!subPath.empty())
                    fonts.ttf = openCached(subPath, 0);
                else
                    fonts.ttf = matchFace(familyFor(sub.toUtf8()));
            }
            // Also covers a substitute that was found but did not load, so the text still gets a
            // face if any can be matched.
            if (!fonts.shx && !fonts.ttf)
                fonts.ttf = matchFace("sans-serif");
        }
    }
    if (!bigFontFileName.empty()) {
        std::wstring bigName = bigFontFileName;
        if (!hasExtension(bigName))
            bigName += L".shx";
        std::string path = find(bigName, OdDbHostAppServices::kFontFile);
        // Only a path that was not found leads to the substitute. Its name is used as the host
        // gives it, without adding an extension.
        if (path.empty() && services) {
            OdString sub = services->getSubstituteFont(OdString(bigName), OdDbHostAppServices::kFontTypeBig);
            if (!sub.isEmpty())
                path = find(sub.str(), OdDbHostAppServices::kFontFile);
        }
        if (!path.empty())
            fonts.bigFont = shxFont(path);
        // An ordinary SHX font named as big font is dropped, because odLayoutText would look up
        // two-byte codes in it that mean nothing there.
        if (fonts.bigFont && fonts.bigFont->kind() != OdShxFont::kBigfont)
            fonts.bigFont.reset();
        // A missing big font leaves its characters to the CJK fallback of the layout.
    }
    return fonts;
}

OdTextFonts OdFontLibrary::resolveFace(const std::wstring& typeface, bool bold, bool italic) {
    OdTextFonts fonts;
    fonts.requested = utf8(typeface);
    fonts.ttf = matchFace(familyFor(fonts.requested), bold, italic);
    // A second try under the generic family, with the same weight and slant; ttf can still be null
    // afterwards.
    if (!fonts.ttf)
        fonts.ttf = matchFace("sans-serif", bold, italic);
    return fonts;
}

// Replaces the %% codes of drawing text by their characters. A sequence it does not know is copied
// unchanged, as is a %% with nothing after it. Letters count in either case, so "%%D" and "%%d"
// both give a degree sign.
std::wstring odTextDecodeSpecials(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'%' && i + 2 < text.size() && text[i + 1] == L'%') {
            wchar_t c = wchar_t(std::towlower(text[i + 2]));
            if (c == L'd') {
                out += L'\u00B0';
                // Together with the loop's own step this passes the three characters of the code.
                i += 2;
                continue;
            }
            if (c == L'p') {
                out += L'\u00B1';
                i += 2;
                continue;
            }
            if (c == L'c') {
                out += L'\u2300';
                i += 2;
                continue;
            }
            // The toggles leave no character behind; odTextDecorations reports the ranges they
            // mark.
            if (c == L'u' || c == L'o' || c == L'k') {
                i += 2;
                continue;
            }
            if (c == L'%') {
                out += L'%';
                i += 2;
                continue;
            }
            if (std::iswdigit(text[i + 2])) {
                // At most three digits are read: "%%065" gives code 65, "A", and "%%1234" gives
                // character 123 followed by a plain "4".
                std::size_t j = i + 2;
                int code = 0;
                while (j < text.size() && j < i + 5 && std::iswdigit(text[j]))
                    code = code * 10 + int(text[j++] - L'0');
                out += wchar_t(code);
                // One short of the next unread character, because the loop adds one.
                i = j - 1;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Reports the ranges between pairs of toggles as positions in the decoded text, end excluded. In
// "A%%uBC%%uD" the first toggle follows "A" and the second "ABC", so the range is 1 to 3 and
// covers "BC". The three kinds are tracked separately and may overlap; ranges are listed in the
// order in which they close.
std::vector<OdTextDecoration> odTextDecorations(std::wstring_view text) {
    std::vector<OdTextDecoration> out;
    if (text.find(L"%%") == std::wstring_view::npos)
        return out;
    // Where each toggle stands in the decoded text: decode the text before it.
    std::size_t open[3] = {std::wstring::npos, std::wstring::npos, std::wstring::npos};
    std::size_t i = 0;
    while ((i = text.find(L"%%", i)) != std::wstring_view::npos && i + 2 < text.size()) {
        wchar_t c = wchar_t(std::towlower(text[i + 2]));
        // The numbers serve both as index into open and as OdTextDecoration::Kind, so they must
        // keep the order of that enumeration.
        int kind = c == L'u' ? 0 : c == L'o' ? 1 : c == L'k' ? 2 : -1;
        if (kind < 0) {
            // "%%%" is one character: skip it whole so its last % starts nothing.
            i += c == L'%' ? 3 : 2;
            continue;
        }
        std::size_t at = odTextDecodeSpecials(text.substr(0, i)).size();
        if (open[kind] == std::wstring::npos) {
            open[kind] = at;
        } else {
            // Two toggles with nothing between them give no range.
            if (at > open[kind])
                out.push_back({OdTextDecoration::Kind(kind), open[kind], at});
            open[kind] = std::wstring::npos;
        }
        i += 3;
    }
    // A toggle left on runs to the end of the text.
    std::size_t end = odTextDecodeSpecials(text).size();
    for (int kind = 0; kind < 3; ++kind)
        if (open[kind] != std::wstring::npos && end > open[kind])
            out.push_back({OdTextDecoration::Kind(kind), open[kind], end});
    return out;
}

namespace {

// Outlines a box one capital high from the baseline; the first point is repeated at the end to
// close it.
void addBox(OdTextLayout& layout, double x, double w) {
    layout.strokes.push_back({OdGePoint2d(x, 0), OdGePoint2d(x + w, 0), OdGePoint2d(x + w, 1),
                              OdGePoint2d(x, 1), OdGePoint2d(x, 0)});
}

// Scales the glyph's points and moves them right by x, the pen position. The baseline stays at y =
// 0.
void appendStrokes(OdTextLayout& layout, const OdShxGlyph& g, double x, double scale) {
    for (const auto& s : g.strokes) {
        std::vector<OdGePoint2d> pts;
        pts.reserve(s.size());
        for (const auto& p : s)
            pts.emplace_back(x + p.x * scale, p.y * scale);
        layout.strokes.push_back(std::move(pts));
    }
}

// Adds a glyph at the pen position and moves the pen on. Consecutive glyphs of one face share a
// run, and a change of face starts a new one. The face must not be null.
void appendGlyph(OdTextLayout& layout, const OdTrueTypeFacePtr& face, unsigned glyph, char32_t ch) {
    // Makes the capital height one: with a capHeight of 0.7 the scale is about 1.43, and an
    // advance of 0.5 moves the pen by about 0.71.
    double em = 1.0 / face->capHeight();
    if (layout.runs.empty() || layout.runs.back().face != face) {
        layout.runs.emplace_back();
        layout.runs.back().face = face;
        layout.runs.back().emScale = em;
    }
    auto& run = layout.runs.back();
    run.glyphs.push_back(glyph);
    run.x.push_back(layout.width);
    run.utf8 += np::Utf8FromWide(std::wstring(1, wchar_t(ch)));
    layout.width += face->advance(glyph) * em;
}

}  // namespace

// Places the characters one after another, with layout.width as both pen position and total width
// so far. Each branch that handles a character ends in continue, so reaching the next branch means
// that the fonts before it did not have it. Line breaks are skipped without advancing, so the
// result is one line.
OdTextLayout odLayoutText(const OdTextFonts& fonts, std::wstring_view text) {
    OdTextLayout layout;
    for (wchar_t wc : text) {
        char32_t ch = char32_t(wc);
        if (ch == U'\r' || ch == U'\n')
            continue;
        OdShxGlyph g;
        if (fonts.bigFont && ch >= 0x80) {
            // Big fonts are looked up by two-byte code of code page 936, lead byte high: U+4E2D
            // becomes the bytes D6 D0 and so code 0xD6D0. A character without a two-byte form goes
            // on to the other fonts.
            std::string mb = np::MultiByteFromWide(936, std::wstring(1, wc));
            if (mb.size() == 2) {
                unsigned code = (unsigned(std::uint8_t(mb[0])) << 8) | std::uint8_t(mb[1]);
                if (fonts.bigFont->glyph(code, g)) {
                    double scale = 1.0 / fonts.bigFont->above();
                    appendStrokes(layout, g, layout.width, scale);
                    layout.width += g.advance * scale;
                    continue;
                }
            }
        }
        if (fonts.shx) {
            unsigned code = unsigned(ch);
            // A font of this kind is asked by the single byte of code page 1252, so U+20AC becomes
            // 0x80. A character without such a byte gets code 0, which the test below keeps from
            // being looked up. Other kinds take the character's value directly.
            if (fonts.shx->kind() == OdShxFont::kShapes && ch >= 0x80) {
                std::string mb = np::MultiByteFromWide(1252, std::wstring(1, wc));
                code = mb.size() == 1 ? std::uint8_t(mb[0]) : 0;
            }
            // A font without a shape for the space still has to separate words, so the pen moves
            // by a fixed 0.6 of a capital's height.
            if (ch == U' ' && !fonts.shx->hasShape(code)) {
                layout.width += 0.6;
                continue;
            }
            if (code && fonts.shx->glyph(code, g)) {
                double scale = 1.0 / fonts.shx->above();
                appendStrokes(layout, g, layout.width, scale);
                layout.width += g.advance * scale;
                continue;
            }
        }
        if (fonts.ttf) {
            if (unsigned gi = fonts.ttf->glyphIndex(ch); gi != 0 || ch == U' ') {
                appendGlyph(layout, fonts.ttf, gi, ch);
                continue;
            }
        }
        // Reached when there is no TrueType face and the SHX font, if any, gave no space. Handling
        // it here avoids a search through the installed fonts for a blank.
        if (ch == U' ') {
            layout.width += 0.6;
            continue;
        }
        if (auto face = OdFontLibrary::instance().faceForChar(ch)) {
            appendGlyph(layout, face, face->glyphIndex(ch), ch);
            continue;
        }
        // No font has the character: it is counted, and a box 0.8 wide is drawn in a cell 1.0
        // wide, with 0.1 free on either side.
        ++layout.missing;
        addBox(layout, layout.width + 0.1, 0.8);
        layout.width += 1.0;
    }
    return layout;
}

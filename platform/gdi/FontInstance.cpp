/*
 * Turns a LOGFONTW into a chain of cairo faces and measures and draws text with them. Resolve maps
 * the face name to installed families, loads them through AddFace, derives the metrics from the
 * first face and caches the instance under the LOGFONTW's bytes. GlyphFor then finds for each
 * character the first face that has it, and since Measure and Render both build on it, their
 * widths agree. Locks are taken in the order cache, instance, glyph cache, as Resolve calls
 * GlyphFor while it holds the first.
 */
#include "platform/gdi/FontInstance.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <map>

#include "platform/core/Utf8.h"
#include "platform/gdi/GlyphCacheLock.h"

namespace np::gdi {
namespace {

constexpr const char* kCjkSans = "Noto Sans CJK SC";
constexpr const char* kCjkSerif = "Noto Serif CJK SC";
constexpr const char* kLastResort = "DejaVu Sans";

// Changes ASCII letters only; Chinese names pass through as they are.
std::wstring Lower(std::wstring s) {
    for (auto& c : s) {
        if (c < 0x80) {
            c = static_cast<wchar_t>(std::towlower(c));
        }
    }
    return s;
}

bool SameFamily(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::mutex& CacheMutex() {
    static std::mutex m;
    return m;
}

constexpr BYTE kNonAntialiasedQuality = 3;

// The shear of a simulated italic: about 12 degrees, the slant FreeType and Windows give a face
// without an italic style.
constexpr double kObliqueShear = 0.2126;

// The caller owns the result and destroys it. With an identity ctm, em is a size in pixels. A
// failure shows only in the font's status, which AddFace checks.
cairo_scaled_font_t* MakeScaled(cairo_font_face_t* face, double em, bool antialias, bool oblique) {
    cairo_matrix_t m, ctm;
    // Font space has y growing downwards: x moves right as y goes up above the baseline, while the
    // advance (along x) stays that of the upright face.
    cairo_matrix_init(&m, em, 0, oblique ? -kObliqueShear * em : 0, em, 0, 0);
    cairo_matrix_init_identity(&ctm);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    // Whole-pixel advances, as GDI measures.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_scaled_font_t* scaled = cairo_scaled_font_create(face, &m, &ctm, options);
    cairo_font_options_destroy(options);
    return scaled;
}

}  // namespace

// Gives the families to try, best first. The list is never empty, which Resolve needs when it
// falls back on the first entry.
std::vector<std::string> MapFaceName(const std::wstring& face) {
    struct Entry {
        const wchar_t* name;
        std::vector<std::string> families;
    };
    // Names here must have their ASCII letters in lower case, because they are compared with a
    // lowered key.
    static const Entry kTable[] = {
        {L"宋体", {kCjkSerif, kCjkSans}},
        {L"simsun", {kCjkSerif, kCjkSans}},
        {L"新宋体", {kCjkSerif, kCjkSans}},
        {L"nsimsun", {kCjkSerif, kCjkSans}},
        {L"仿宋", {kCjkSerif, kCjkSans}},
        {L"fangsong", {kCjkSerif, kCjkSans}},
        {L"楷体", {kCjkSerif, kCjkSans}},
        {L"kaiti", {kCjkSerif, kCjkSans}},
        {L"微软雅黑", {kCjkSans}},
        {L"microsoft yahei", {kCjkSans}},
        {L"微软雅黑 ui", {kCjkSans}},
        {L"microsoft yahei ui", {kCjkSans}},
        {L"黑体", {kCjkSans}},
        {L"simhei", {kCjkSans}},
        {L"等线", {kCjkSans}},
        {L"dengxian", {kCjkSans}},
        {L"arial", {"Liberation Sans"}},
        {L"helvetica", {"Liberation Sans"}},
        {L"tahoma", {"Liberation Sans"}},
        {L"verdana", {"Liberation Sans", "DejaVu Sans"}},
        {L"segoe ui", {"Liberation Sans"}},
        {L"calibri", {"Liberation Sans"}},
        {L"ms sans serif", {"Liberation Sans"}},
        {L"microsoft sans serif", {"Liberation Sans"}},
        {L"ms shell dlg", {"Liberation Sans"}},
        {L"ms shell dlg 2", {"Liberation Sans"}},
        {L"times new roman", {"Liberation Serif"}},
        {L"times", {"Liberation Serif"}},
        {L"georgia", {"Liberation Serif"}},
        {L"cambria", {"Liberation Serif"}},
        {L"courier new", {"Liberation Mono"}},
        {L"courier", {"Liberation Mono"}},
        {L"consolas", {"Liberation Mono"}},
        {L"lucida console", {"Liberation Mono"}},
    };
    const std::wstring key = Lower(face);
    if (key.empty()) {
        return {kCjkSans};
    }
    for (const Entry& e : kTable) {
        if (key == e.name) {
            return e.families;
        }
    }
    // An unknown name is tried as it was given; its case does not matter, since SameFamily ignores
    // that of ASCII letters.
    return {np::Utf8FromWide(face), kCjkSans};
}

// Null only when not even the last resort can be loaded. Otherwise the instance is shared by all
// who ask for the same LOGFONTW.
std::shared_ptr<FontInstance> FontInstance::Resolve(const LOGFONTW& logFont) {
    // Bytes after the face name's end do not change the font.
    LOGFONTW normalised = logFont;
    normalised.lfFaceName[LF_FACESIZE - 1] = 0;
    // Without this, two requests for the same face with different leftovers after the terminator
    // would get an instance each.
    for (size_t i = std::wcslen(normalised.lfFaceName); i < LF_FACESIZE; ++i) {
        normalised.lfFaceName[i] = 0;
    }
    // The key covers every field, so each height, weight or style has its own instance.
    std::string key(reinterpret_cast<const char*>(&normalised), sizeof(LOGFONTW));
    // The map is never deleted, so cached fonts last for the whole process and are not torn down
    // with the statics at exit.
    static auto* cache = new std::map<std::string, std::shared_ptr<FontInstance>>;
    // Held to the end, so two threads that want the same new font cannot both build it.
    std::lock_guard lock(CacheMutex());
    if (auto it = cache->find(key); it != cache->end()) {
        return it->second;
    }
    std::shared_ptr<FontInstance> font(new FontInstance);
    font->m_logFont = logFont;
    font->m_logFont.lfFaceName[LF_FACESIZE - 1] = 0;
    // A negative height is the em itself: -16 gives 16 pixels. Zero gives 12, and so for the
    // moment does a positive height, which can be converted only once the face's metrics are
    // known.
    font->m_em = logFont.lfHeight < 0 ? -logFont.lfHeight : 12.0;
    const std::wstring face(font->m_logFont.lfFaceName);
    bool found = false;
    const auto families = MapFaceName(face);
    for (const auto& family : families) {
        // Passing true accepts only a family that is really installed under this name, not a
        // substitute.
        if (font->AddFace(family, true)) {
            found = true;
            break;
        }
    }
    // Nothing installed answers the name itself: take what fontconfig offers for the first choice.
    if (!found && !font->AddFace(families.front(), false) && !font->AddFace(kLastResort, false)) {
        // Nothing is cached on this way out, so a later call tries again.
        return nullptr;
    }
    // Characters the face lacks come from the CJK face, then from a broad Latin face.
    font->AddFace(kCjkSans, false);
    font->AddFace(kLastResort, false);

    FT_Face ft = cairo_ft_scaled_font_lock_face(font->m_faces.front().scaled);
    // In font units; these values stand in when the face cannot be locked.
    double upem = 1000, winAscent = 880, winDescent = 120, ulPos = -100, ulThick = 50, maxAdvance = 1000;
    if (ft) {
        upem = ft->units_per_EM ? ft->units_per_EM : 1000;
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
        // The Windows ascent and descent set the cell height when the font has them. Otherwise the
        // general ones serve, with the sign turned, as FreeType's descender is negative below the
        // baseline.
        if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
            winAscent = os2->usWinAscent;
            winDescent = os2->usWinDescent;
        } else {
            winAscent = ft->ascender;
            winDescent = -ft->descender;
        }
        ulPos = ft->underline_position;
        ulThick = ft->underline_thickness > 0 ? ft->underline_thickness : upem / 20;
        maxAdvance = ft->max_advance_width;
    }
    cairo_ft_scaled_font_unlock_face(font->m_faces.front().scaled);
    if (logFont.lfHeight > 0) {
        // A positive height is the cell height: ascent plus descent.
        font->m_em = logFont.lfHeight * upem / (winAscent + winDescent);
        // The faces were scaled for the provisional 12 pixels. They have to be remade before the
        // first GlyphFor, which keeps the advances it measures.
        for (auto& f : font->m_faces) {
            cairo_scaled_font_destroy(f.scaled);
            f.scaled = MakeScaled(f.fontFace, font->m_em, font->m_logFont.lfQuality != kNonAntialiasedQuality,
                                  f.synthesiseOblique);
        }
    }
    const double scale = font->m_em / upem;
    font->m_ascent = static_cast<int>(std::lround(winAscent * scale));
    font->m_descent = static_cast<int>(std::lround(winDescent * scale));
    // The font gives a position below the baseline as negative; from here on it is a distance
    // downwards.
    font->m_underlinePos = -ulPos * scale;
    font->m_underlineThickness = std::max(1.0, std::round(ulThick * scale));
    font->m_maxCharWidth = static_cast<int>(std::lround(maxAdvance * scale));
    const Glyph x = font->GlyphFor(L'x');
    // The width of "x" stands for the average; without a usable one, half the em does.
    font->m_aveCharWidth = x.advance > 0 ? x.advance : static_cast<int>(std::lround(font->m_em / 2));
    (*cache)[key] = font;
    return font;
}

// Adds one face to the end of the chain and says whether it did. A primary face must carry the
// family name asked for; any other may be fontconfig's nearest match, unless that is the first
// face's family again.
bool FontInstance::AddFace(const std::string& family, bool primary) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    const int weight = m_logFont.lfWeight > 0 ? m_logFont.lfWeight : FW_NORMAL;
    // Fontconfig has a weight scale of its own: 400 becomes 80 and 700 becomes 200.
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(std::clamp(weight, 1, 1000)));
    FcPatternAddInteger(pattern, FC_SLANT, m_logFont.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, m_em);
    // The configuration's rules and the defaults must be filled in before FcFontMatch, which
    // expects a completed pattern.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) {
        return false;
    }
    FcChar8* got = nullptr;
    // Fontconfig answers with the nearest font even when the family is not installed, so the name
    // it returns has to be compared.
    if (FcPatternGetString(match, FC_FAMILY, 0, &got) != FcResultMatch ||
        (primary && !SameFamily(reinterpret_cast<const char*>(got), family))) {
        FcPatternDestroy(match);
        return false;
    }
    // Copied because got points into the pattern, which is destroyed below.
    const std::string gotFamily = reinterpret_cast<const char*>(got);
    if (!primary && !m_faces.empty() && SameFamily(gotFamily, m_family)) {
        FcPatternDestroy(match);
        return false;
    }
    Face face;
    // Fontconfig's own synthetic slant is only a hint in the matched pattern, which the cairo face does
    // not apply; the slant is ours to give (below), so the hint goes.
    FcPatternDel(match, FC_MATRIX);
    face.fontFace = cairo_ft_font_face_create_for_pattern(match);
    FcPatternDestroy(match);
    const bool antialias = m_logFont.lfQuality != kNonAntialiasedQuality;
    // Made upright first, as the style flags can only be read from a loaded face.
    face.scaled = MakeScaled(face.fontFace, m_em, antialias, false);
    if (m_logFont.lfItalic && cairo_scaled_font_status(face.scaled) == CAIRO_STATUS_SUCCESS) {
        // Fontconfig answers an upright face when the family has no italic (the CJK faces have none).
        FT_Face ft = cairo_ft_scaled_font_lock_face(face.scaled);
        face.synthesiseOblique = ft && !(ft->style_flags & FT_STYLE_FLAG_ITALIC);
        cairo_ft_scaled_font_unlock_face(face.scaled);
        if (face.synthesiseOblique) {
            cairo_scaled_font_destroy(face.scaled);
            face.scaled = MakeScaled(face.fontFace, m_em, antialias, true);
        }
    }
    // Covers the upright and the slanted font alike. Both objects are released here because the
    // destructor frees only what is in m_faces.
    if (cairo_scaled_font_status(face.scaled) != CAIRO_STATUS_SUCCESS) {
        cairo_scaled_font_destroy(face.scaled);
        cairo_font_face_destroy(face.fontFace);
        return false;
    }
    if (m_faces.empty()) {
        m_family = gotFamily;
    }
    // From here the entry owns both cairo objects.
    m_faces.push_back(face);
    return true;
}

FontInstance::~FontInstance() {
    for (Face& f : m_faces) {
        cairo_scaled_font_destroy(f.scaled);
        cairo_font_face_destroy(f.fontFace);
    }
}

// The chain's order decides: a character in several faces comes from the earliest. One that no
// face has is stored as well, so the search is not repeated.
FontInstance::Glyph FontInstance::GlyphFor(wchar_t ch) {
    std::lock_guard lock(m_mutex);
    if (auto it = m_glyphs.find(ch); it != m_glyphs.end()) {
        return it->second;
    }
    Glyph g;
    for (size_t i = 0; i < m_faces.size(); ++i) {
        FT_Face ft = cairo_ft_scaled_font_lock_face(m_faces[i].scaled);
        // FreeType answers 0 for a character the face lacks.
        const FT_UInt index = ft ? FT_Get_Char_Index(ft, static_cast<FT_ULong>(ch)) : 0;
        cairo_ft_scaled_font_unlock_face(m_faces[i].scaled);
        if (index != 0) {
            g.face = static_cast<int>(i);
            g.index = index;
            break;
        }
    }
    cairo_glyph_t glyph{g.index, 0, 0};
    cairo_text_extents_t extents;
    {
        std::lock_guard glyphLock(GlyphCacheMutex());
        cairo_scaled_font_glyph_extents(m_faces[g.face].scaled, &glyph, 1, &extents);
    }
    // Rounded to whole pixels, so widths add up without fractions.
    g.advance = static_cast<int>(std::lround(extents.x_advance));
    m_glyphs.emplace(ch, g);
    return g;
}

// The extra space follows every character, the last included: advances 7 and 8 with an extra of 1
// give 17.
int FontInstance::Measure(const std::wstring& text, int extra) {
    int width = 0;
    for (wchar_t ch : text) {
        width += GlyphFor(ch).advance + extra;
    }
    return width;
}

void FontInstance::Render(cairo_t* cr, double x, double baseline, const std::wstring& text, int extra,
                          int underlineIndex, const int* advances) {
    // One run for each face, because a cairo context holds one scaled font at a time. The
    // positions are fixed in text order first, so drawing face by face does not shift mixed text.
    std::vector<std::vector<cairo_glyph_t>> runs(m_faces.size());
    double pen = x;
    double ulStart = 0, ulEnd = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const Glyph g = GlyphFor(text[i]);
        runs[g.face].push_back(cairo_glyph_t{g.index, pen, baseline});
        // A negative index matches no character, so nothing is underlined on its own.
        if (static_cast<int>(i) == underlineIndex) {
            ulStart = pen;
            ulEnd = pen + g.advance;
        }
        // Given advances replace both the glyph's width and the extra; the array needs an entry
        // for each character.
        pen += advances ? advances[i] : g.advance + extra;
    }
    {
        std::lock_guard glyphLock(GlyphCacheMutex());
        for (size_t f = 0; f < runs.size(); ++f) {
            if (!runs[f].empty()) {
                cairo_set_scaled_font(cr, m_faces[f].scaled);
                cairo_show_glyphs(cr, runs[f].data(), static_cast<int>(runs[f].size()));
            }
        }
    }
    // At least one pixel below the baseline, so the line does not touch letters standing on it.
    const double ulY = baseline + std::max(1.0, std::round(m_underlinePos - m_underlineThickness / 2));
    if (m_logFont.lfUnderline && pen > x) {
        cairo_rectangle(cr, x, ulY, pen - x, m_underlineThickness);
    }
    if (underlineIndex >= 0 && ulEnd > ulStart) {
        cairo_rectangle(cr, ulStart, ulY, ulEnd - ulStart, m_underlineThickness);
    }
    if (m_logFont.lfStrikeOut && pen > x) {
        // Three tenths of the ascent above the baseline: 5 pixels for an ascent of 16.
        cairo_rectangle(cr, x, baseline - std::round(m_ascent * 0.3), pen - x, m_underlineThickness);
    }
    // The rectangles gather in the context's current path and are filled together, so cr should
    // arrive without a path of its own.
    cairo_fill(cr);
}

void FontInstance::Metrics(TEXTMETRICW& tm) const {
    tm = TEXTMETRICW{};
    tm.tmHeight = Height();
    tm.tmAscent = m_ascent;
    tm.tmDescent = m_descent;
    tm.tmInternalLeading = std::max(0, InternalLeading());
    tm.tmExternalLeading = 0;
    tm.tmAveCharWidth = m_aveCharWidth;
    tm.tmMaxCharWidth = m_maxCharWidth;
    // A weight of 0 is reported as normal, the same weight AddFace asks for.
    tm.tmWeight = m_logFont.lfWeight > 0 ? m_logFont.lfWeight : FW_NORMAL;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFFFC;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmItalic = m_logFont.lfItalic;
    tm.tmUnderlined = m_logFont.lfUnderline;
    tm.tmStruckOut = m_logFont.lfStrikeOut;
    tm.tmPitchAndFamily = 0x06;  // variable pitch, TrueType
    tm.tmCharSet = m_logFont.lfCharSet;
}

// Resolves the DC's font on first use and keeps the instance in the Font, so later calls skip the
// cache lookup. A null DC, one without a font, or a font that cannot be resolved gets a 12-pixel
// fallback, which may itself be null when no face loads.
std::shared_ptr<FontInstance> DcFont(Dc* dc) {
    Font* font = dc ? dc->state.font.get() : nullptr;
    if (font) {
        if (!font->instance) {
            font->instance = FontInstance::Resolve(font->logFont);
        }
        if (font->instance) {
            return font->instance;
        }
    }
    LOGFONTW fallback;
    fallback.lfHeight = -12;
    fallback.lfWeight = FW_NORMAL;
    return FontInstance::Resolve(fallback);
}

}  // namespace np::gdi

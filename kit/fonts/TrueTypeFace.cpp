#include "kit/fonts/TrueTypeFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

namespace {

std::mutex& libraryMutex() {
    static std::mutex m;
    return m;
}

FT_Library library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        FT_Init_FreeType(&l);
        return l;
    }();
    return lib;
}

}  // namespace

OdTrueTypeFace::~OdTrueTypeFace() {
    std::lock_guard lock(libraryMutex());
    if (m_face)
        FT_Done_Face(m_face);
    if (m_renderFace)
        FT_Done_Face(m_renderFace);
}

FT_FaceRec_* OdTrueTypeFace::renderFace() const {
    std::lock_guard lock(libraryMutex());
    if (!m_renderFace)
        FT_New_Face(library(), m_path.c_str(), m_index, &m_renderFace);
    return m_renderFace;
}

std::shared_ptr<OdTrueTypeFace> OdTrueTypeFace::open(const std::string& path, int index) {
    std::lock_guard lock(libraryMutex());
    FT_Library lib = library();
    if (!lib)
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(lib, path.c_str(), index, &face) != 0 || !face)
        return nullptr;
    std::shared_ptr<OdTrueTypeFace> result(new OdTrueTypeFace);
    result->m_face = face;
    result->m_path = path;
    result->m_index = index;
    result->m_family = face->family_name ? face->family_name : "";
    double em = face->units_per_EM ? face->units_per_EM : 1000;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version >= 2 && os2->sCapHeight > 0) {
        result->m_capHeight = os2->sCapHeight / em;
    } else if (FT_UInt g = FT_Get_Char_Index(face, 'H'); g && FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE) == 0) {
        result->m_capHeight = face->glyph->metrics.height / em;
    } else if (face->ascender > 0) {
        result->m_capHeight = 0.8 * face->ascender / em;
    }
    if (result->m_capHeight <= 0.05)
        result->m_capHeight = 0.7;
    return result;
}

unsigned OdTrueTypeFace::glyphIndex(char32_t ch) const {
    std::lock_guard lock(m_mutex);
    return FT_Get_Char_Index(m_face, FT_ULong(ch));
}

double OdTrueTypeFace::advance(unsigned glyph) const {
    std::lock_guard lock(m_mutex);
    if (m_advances.empty())
        m_advances.assign(std::size_t(m_face->num_glyphs > 0 ? m_face->num_glyphs : 1), -1.f);
    if (glyph < m_advances.size() && m_advances[glyph] >= 0)
        return m_advances[glyph];
    double result = 0.5;
    if (FT_Load_Glyph(m_face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_IGNORE_TRANSFORM) == 0) {
        double em = m_face->units_per_EM ? m_face->units_per_EM : 1000;
        // Kept as the cache keeps it, so a first and a later measurement agree to the bit.
        result = double(float(m_face->glyph->advance.x / em));
    }
    if (glyph < m_advances.size())
        m_advances[glyph] = float(result);
    return result;
}

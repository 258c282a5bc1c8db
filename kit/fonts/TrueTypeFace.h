#pragma once
// A TrueType or OpenType face opened through FreeType: character to glyph mapping and the metrics the
// text layout needs. Faces are shared and read by several threads; FreeType calls are serialised.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct FT_FaceRec_;

class OdTrueTypeFace {
public:
    ~OdTrueTypeFace();
    static std::shared_ptr<OdTrueTypeFace> open(const std::string& path, int index = 0);

    const std::string& path() const { return m_path; }
    int faceIndex() const { return m_index; }
    const std::string& familyName() const { return m_family; }
    FT_FaceRec_* ftFace() const { return m_face; }
    // A second FreeType face of the same font for a renderer (Cairo sets sizes and transforms on the
    // face it draws with, which must never reach the metrics above). Opened on first use.
    FT_FaceRec_* renderFace() const;
    // Glyph of a character; 0 (the missing glyph) when the face lacks it.
    unsigned glyphIndex(char32_t ch) const;
    // Horizontal advance of a glyph as a fraction of the em.
    double advance(unsigned glyph) const;
    // Height of capitals as a fraction of the em: the CAD text height is the capital height.
    double capHeight() const { return m_capHeight; }

private:
    OdTrueTypeFace() = default;
    FT_FaceRec_* m_face = nullptr;
    mutable FT_FaceRec_* m_renderFace = nullptr;
    std::string m_path;
    std::string m_family;
    int m_index = 0;
    double m_capHeight = 0.7;
    mutable std::mutex m_mutex;
    mutable std::vector<float> m_advances;  // per glyph, negative until measured
};
using OdTrueTypeFacePtr = std::shared_ptr<OdTrueTypeFace>;

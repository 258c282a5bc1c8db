#include "kit/render/EmfVectorSink.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <array>
#include <cmath>
#include <map>
#include <string>

#include "kit/fonts/FontLibrary.h"
#include "platform/gdi/EnhMetaFile.h"

namespace {

COLORREF gdiColor(ODCOLORREF c) {
    return RGB(ODGETRED(c), ODGETGREEN(c), ODGETBLUE(c));
}

// Glyph outlines in font units, taken apart by FreeType.
struct OutlineCollector {
    std::vector<std::array<double, 7>> steps;  // kind, points
    double lastX = 0, lastY = 0;
    static int move(const FT_Vector* to, void* user) {
        auto* c = static_cast<OutlineCollector*>(user);
        c->steps.push_back({0, double(to->x), double(to->y)});
        c->lastX = double(to->x);
        c->lastY = double(to->y);
        return 0;
    }
    static int line(const FT_Vector* to, void* user) {
        auto* c = static_cast<OutlineCollector*>(user);
        c->steps.push_back({1, double(to->x), double(to->y)});
        c->lastX = double(to->x);
        c->lastY = double(to->y);
        return 0;
    }
    static int conic(const FT_Vector* ctl, const FT_Vector* to, void* user) {
        // A quadratic as the cubic with the same curve.
        auto* c = static_cast<OutlineCollector*>(user);
        const double qx = double(ctl->x), qy = double(ctl->y), x = double(to->x), y = double(to->y);
        c->steps.push_back({3, c->lastX + 2.0 / 3 * (qx - c->lastX), c->lastY + 2.0 / 3 * (qy - c->lastY),
                            x + 2.0 / 3 * (qx - x), y + 2.0 / 3 * (qy - y), x, y});
        c->lastX = x;
        c->lastY = y;
        return 0;
    }
    static int cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        auto* c = static_cast<OutlineCollector*>(user);
        c->steps.push_back({3, double(c1->x), double(c1->y), double(c2->x), double(c2->y), double(to->x), double(to->y)});
        c->lastX = double(to->x);
        c->lastY = double(to->y);
        return 0;
    }
};

// FreeType faces by file and index, for this thread's metafile pictures.
class GlyphOutlines {
public:
    ~GlyphOutlines() {
        for (auto& [key, face] : m_faces)
            if (face)
                FT_Done_Face(face);
        if (m_lib)
            FT_Done_FreeType(m_lib);
    }
    // The glyph's outline in font units and the face's units per em; false without one.
    bool outline(const std::string& path, int index, unsigned glyph, OutlineCollector& out, double& unitsPerEm) {
        if (!m_lib && FT_Init_FreeType(&m_lib) != 0)
            return false;
        auto key = std::make_pair(path, index);
        auto it = m_faces.find(key);
        if (it == m_faces.end()) {
            FT_Face face = nullptr;
            if (FT_New_Face(m_lib, path.c_str(), index, &face) != 0)
                face = nullptr;
            it = m_faces.emplace(key, face).first;
        }
        FT_Face face = it->second;
        if (!face || FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0 ||
            face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            return false;
        unitsPerEm = face->units_per_EM ? double(face->units_per_EM) : 1000.0;
        FT_Outline_Funcs funcs{OutlineCollector::move, OutlineCollector::line, OutlineCollector::conic,
                               OutlineCollector::cubic, 0, 0};
        return FT_Outline_Decompose(&face->glyph->outline, &funcs, &out) == 0;
    }

private:
    FT_Library m_lib = nullptr;
    std::map<std::pair<std::string, int>, FT_Face> m_faces;
};

GlyphOutlines& outlines() {
    thread_local GlyphOutlines cache;
    return cache;
}

}  // namespace

OdEmfVectorSink::Affine OdEmfVectorSink::Affine::then(const Affine& o) const {
    return Affine{o.a * a + o.c * b, o.b * a + o.d * b, o.a * c + o.c * d, o.b * c + o.d * d,
                  o.a * e + o.c * f + o.e, o.b * e + o.d * f + o.f};
}

double OdEmfVectorSink::Affine::scale() const {
    return std::sqrt(std::abs(a * d - b * c));
}

OdEmfVectorSink::OdEmfVectorSink(HDC dc) : m_dc(dc) {}

OdEmfVectorSink::~OdEmfVectorSink() = default;

void OdEmfVectorSink::emit(Step step) {
    if (!m_recording.empty())
        m_recording.back().push_back(std::move(step));
    else
        step(Affine());
}

std::vector<OdEmfVectorSink::Segment> OdEmfVectorSink::takePath() {
    std::vector<Segment> path;
    path.swap(m_path);
    return path;
}

void OdEmfVectorSink::emitPath(const std::vector<Segment>& path, const Affine& m) const {
    auto x = [&m](double px, double py) { return m.a * px + m.c * py + m.e; };
    auto y = [&m](double px, double py) { return m.b * px + m.d * py + m.f; };
    GdiEmfBeginPath(m_dc);
    for (const Segment& s : path) {
        switch (s.kind) {
            case 0:
                GdiEmfMoveTo(m_dc, x(s.p[0], s.p[1]), y(s.p[0], s.p[1]));
                break;
            case 1:
                GdiEmfLineTo(m_dc, x(s.p[0], s.p[1]), y(s.p[0], s.p[1]));
                break;
            case 2:
                GdiEmfCloseFigure(m_dc);
                break;
            default:
                GdiEmfBezierTo(m_dc, x(s.p[0], s.p[1]), y(s.p[0], s.p[1]), x(s.p[2], s.p[3]), y(s.p[2], s.p[3]),
                               x(s.p[4], s.p[5]), y(s.p[4], s.p[5]));
        }
    }
    GdiEmfEndPath(m_dc);
}

void OdEmfVectorSink::save() {
    emit([this](const Affine&) { SaveDC(m_dc); });
}

void OdEmfVectorSink::restore() {
    emit([this](const Affine&) { RestoreDC(m_dc, -1); });
}

void OdEmfVectorSink::moveTo(double x, double y) {
    m_path.push_back(Segment{0, {x, y}});
}

void OdEmfVectorSink::lineTo(double x, double y) {
    m_path.push_back(Segment{1, {x, y}});
}

void OdEmfVectorSink::closePath() {
    m_path.push_back(Segment{2, {}});
}

void OdEmfVectorSink::rectangle(double x, double y, double w, double h) {
    moveTo(x, y);
    lineTo(x + w, y);
    lineTo(x + w, y + h);
    lineTo(x, y + h);
    closePath();
}

void OdEmfVectorSink::stroke(ODCOLORREF color, std::uint8_t, double width) {
    auto path = std::make_shared<std::vector<Segment>>(takePath());
    emit([this, path, color, width](const Affine& m) {
        emitPath(*path, m);
        GdiEmfStrokePath(m_dc, gdiColor(color), width * m.scale());
    });
}

void OdEmfVectorSink::fill(ODCOLORREF color, std::uint8_t, bool evenOdd, double outlineWidth) {
    auto path = std::make_shared<std::vector<Segment>>(takePath());
    emit([this, path, color, evenOdd, outlineWidth](const Affine& m) {
        emitPath(*path, m);
        GdiEmfFillPath(m_dc, gdiColor(color), evenOdd);
        if (outlineWidth > 0) {
            emitPath(*path, m);
            GdiEmfStrokePath(m_dc, gdiColor(color), outlineWidth * m.scale());
        }
    });
}

void OdEmfVectorSink::fillGradient(double, double, double, double, ODCOLORREF from, ODCOLORREF to) {
    // The metafile gets the gradient's middle colour over its area.
    const ODCOLORREF mid = ODRGB((ODGETRED(from) + ODGETRED(to)) / 2, (ODGETGREEN(from) + ODGETGREEN(to)) / 2,
                                 (ODGETBLUE(from) + ODGETBLUE(to)) / 2);
    fill(mid, 255, true, 0);
}

void OdEmfVectorSink::clip() {
    auto path = std::make_shared<std::vector<Segment>>(takePath());
    emit([this, path](const Affine& m) {
        emitPath(*path, m);
        GdiEmfClipPath(m_dc);
    });
}

void OdEmfVectorSink::setDash(const double*, int) {
    // Linetypes reach the sink as their dashes already cut; the few dashed frames stay solid.
}

void OdEmfVectorSink::drawImage(const OdGiImageData& image, const double m6[6], bool) {
    if (image.width <= 0 || image.height <= 0 || image.pixels.size() < std::size_t(image.width) * std::size_t(image.height))
        return;
    auto data = std::make_shared<OdGiImageData>(image);
    const Affine place{m6[0], m6[1], m6[2], m6[3], m6[4], m6[5]};
    emit([this, data, place](const Affine& m) {
        const Affine at = place.then(m);
        const double mm[6] = {at.a, at.b, at.c, at.d, at.e, at.f};
        GdiEmfImage(m_dc, reinterpret_cast<const BYTE*>(data->pixels.data()), data->width, data->height,
                    data->width * 4, mm);
    });
}

void OdEmfVectorSink::drawGlyphs(const OdTextGlyphRun& run, const double m6[6], ODCOLORREF color, std::uint8_t alpha) {
    if (!run.face || run.glyphs.empty() || run.x.size() < run.glyphs.size())
        return;
    // Text as filled outlines: the metafile needs no font.
    const Affine place{m6[0], m6[1], m6[2], m6[3], m6[4], m6[5]};
    for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
        OutlineCollector glyph;
        double unitsPerEm = 1000;
        if (!outlines().outline(run.face->path(), run.face->faceIndex(), run.glyphs[i], glyph, unitsPerEm))
            continue;
        const double k = run.emScale / unitsPerEm;
        auto tx = [&](double gx, double gy) { return place.a * (run.x[i] + gx * k) + place.c * (gy * k) + place.e; };
        auto ty = [&](double gx, double gy) { return place.b * (run.x[i] + gx * k) + place.d * (gy * k) + place.f; };
        bool open = false;
        for (const auto& s : glyph.steps) {
            if (s[0] == 0) {
                if (open)
                    closePath();
                moveTo(tx(s[1], s[2]), ty(s[1], s[2]));
                open = true;
            } else if (s[0] == 1) {
                lineTo(tx(s[1], s[2]), ty(s[1], s[2]));
            } else {
                m_path.push_back(Segment{3, {tx(s[1], s[2]), ty(s[1], s[2]), tx(s[3], s[4]), ty(s[3], s[4]),
                                             tx(s[5], s[6]), ty(s[5], s[6])}});
            }
        }
        if (open)
            closePath();
    }
    if (!m_path.empty())
        fill(color, alpha, false, 0);
}

int OdEmfVectorSink::beginForm() {
    m_recording.emplace_back();
    m_forms.push_back(nullptr);
    return int(m_forms.size()) - 1;
}

void OdEmfVectorSink::endForm() {
    if (m_recording.empty())
        return;
    auto steps = std::make_shared<const std::vector<Step>>(std::move(m_recording.back()));
    m_recording.pop_back();
    // The form being ended is the last one begun that has no steps yet.
    for (auto it = m_forms.rbegin(); it != m_forms.rend(); ++it)
        if (!*it) {
            *it = steps;
            break;
        }
}

void OdEmfVectorSink::placeForm(int form, const double m6[6]) {
    if (form < 0 || form >= int(m_forms.size()) || !m_forms[std::size_t(form)])
        return;
    std::shared_ptr<const std::vector<Step>> steps = m_forms[std::size_t(form)];
    const Affine place{m6[0], m6[1], m6[2], m6[3], m6[4], m6[5]};
    emit([steps, place](const Affine& m) {
        const Affine at = place.then(m);
        for (const Step& s : *steps)
            s(at);
    });
}

#include "kit/render/SvgFileWriter.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "kit/fonts/TrueTypeFace.h"
#include "kit/render/VectorFileText.h"
#include "kit/render/VectorOutputFile.h"
#include "platform/gdi/ImageCodec.h"

namespace {

// What is written goes to the file in pieces of about this size.
constexpr std::size_t kFlushBytes = std::size_t(256) << 10;
// Opaque strokes of longer path data are written as several elements, each of whole figures: librsvg
// (libxml2 underneath) stops reading a file at an attribute of a few hundred kilobytes once some 10 MB
// are read, and at any of more than 10 MB.
constexpr std::size_t kLongPath = std::size_t(64) << 10;

void appendColor(std::string& s, ODCOLORREF c) {
    s += '#';
    odAppendHex(s, ODGETRED(c), 2);
    odAppendHex(s, ODGETGREEN(c), 2);
    odAppendHex(s, ODGETBLUE(c), 2);
}

void appendMatrix(std::string& s, const double m[6]) {
    s += "matrix(";
    for (int i = 0; i < 6; ++i) {
        if (i)
            s += ' ';
        odAppendReal(s, m[i]);
    }
    s += ')';
}

void appendBase64(std::string& s, const std::vector<std::uint8_t>& data) {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t i = 0;
    for (; i + 2 < data.size(); i += 3) {
        unsigned v = unsigned(data[i]) << 16 | unsigned(data[i + 1]) << 8 | data[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6)
            s += kDigits[(v >> shift) & 63];
    }
    if (i < data.size()) {
        unsigned v = unsigned(data[i]) << 16 | (i + 1 < data.size() ? unsigned(data[i + 1]) << 8 : 0u);
        s += kDigits[(v >> 18) & 63];
        s += kDigits[(v >> 12) & 63];
        s += i + 1 < data.size() ? kDigits[(v >> 6) & 63] : '=';
        s += '=';
    }
}

// A glyph's outline as path data in thousandths of an em, y up as the font has it.
struct OutlineText {
    std::string* d;
    double scale;
    bool open = false;
    void point(const FT_Vector* v) {
        odAppendCoord(*d, double(v->x) * scale);
        *d += ' ';
        odAppendCoord(*d, double(v->y) * scale);
    }
    static int moveCb(const FT_Vector* to, void* user) {
        auto* o = static_cast<OutlineText*>(user);
        *o->d += o->open ? "ZM" : "M";
        o->open = true;
        o->point(to);
        return 0;
    }
    static int lineCb(const FT_Vector* to, void* user) {
        auto* o = static_cast<OutlineText*>(user);
        *o->d += 'L';
        o->point(to);
        return 0;
    }
    static int conicCb(const FT_Vector* c, const FT_Vector* to, void* user) {
        auto* o = static_cast<OutlineText*>(user);
        *o->d += 'Q';
        o->point(c);
        *o->d += ' ';
        o->point(to);
        return 0;
    }
    static int cubicCb(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        auto* o = static_cast<OutlineText*>(user);
        *o->d += 'C';
        o->point(c1);
        *o->d += ' ';
        o->point(c2);
        *o->d += ' ';
        o->point(to);
        return 0;
    }
};

// The outlines of one font file's glyphs, each written once.
struct FaceGlyphs {
    OdTrueTypeFacePtr face;  // kept alive for its path
    FT_Face ft = nullptr;     // a face of its own: the painters' are set to sizes by whoever draws
    std::map<unsigned, int> ids;  // glyph -> its element
};

// The graphics state a save keeps: the clip groups opened since, and the dashes of strokes.
struct State {
    int groups = 0;
    std::string dash;  // the stroke-dasharray value, empty when solid
};

}  // namespace

struct OdSvgFileWriter::Impl {
    OdVectorOutputFile file;
    std::string out;    // written, not yet in the file
    std::string path;   // path data being built
    // The path's pen on the grid its data is written on, where its figure began, and the last line
    // (where it is written, what it moved by) while the last thing added is a line.
    long long penX = 0, penY = 0, startX = 0, startY = 0;
    bool afterLine = false;
    std::size_t lineAt = 0;
    long long lineDx = 0, lineDy = 0;
    int lastId = 0;
    // The states of the picture, and of each form open inside it (innermost last).
    std::vector<std::vector<State>> streams;
    std::map<std::pair<const OdGiImageData*, bool>, int> images;
    FT_Library ftLibrary = nullptr;
    bool ftTried = false;
    std::map<const OdTrueTypeFace*, FaceGlyphs> faces;

    ~Impl() { closeFaces(); }

    void closeFaces() {
        for (auto& [key, glyphs] : faces)
            if (glyphs.ft)
                FT_Done_Face(glyphs.ft);
        faces.clear();
        if (ftLibrary)
            FT_Done_FreeType(ftLibrary);
        ftLibrary = nullptr;
    }

    std::vector<State>& states() { return streams.back(); }
    State& state() { return states().back(); }

    void flush() {
        file.write(out);
        out.clear();
    }
    void written() {
        path.clear();
        if (out.size() >= kFlushBytes)
            flush();
    }

    // Whether there is a path to paint in an open picture; a path built outside one is dropped.
    bool pathToPaint() {
        if (!streams.empty() && !path.empty())
            return true;
        path.clear();
        return false;
    }

    void strokeAttributes(ODCOLORREF color, std::uint8_t alpha, double width) {
        out += " stroke=\"";
        appendColor(out, color);
        out += "\" stroke-width=\"";
        // As given, not on the coordinates' grid: a width rounded to nothing is no stroke at all.
        odAppendReal(out, width);
        out += '"';
        if (alpha != 255) {
            out += " stroke-opacity=\"";
            odAppendReal(out, alpha / 255.0);
            out += '"';
        }
        if (!state().dash.empty()) {
            out += " stroke-dasharray=\"";
            out += state().dash;
            out += '"';
        }
    }

    void point(double x, double y) {
        odAppendCoord(path, x);
        path += ' ';
        odAppendCoord(path, y);
    }

    static long long onGrid(double v) { return std::llround(std::clamp(v, -1e12, 1e12) * 256); }

    void move(double x, double y) {
        path += 'M';
        point(x, y);
        penX = startX = onGrid(x);
        penY = startY = onGrid(y);
        afterLine = false;
    }

    // A line to where the pen already is after a line, or on along the last line, adds nothing with
    // round joins: it is left out or lengthens the last one (the file as Cairo's paths made it).
    void line(double x, double y) {
        if (path.empty())
            afterLine = false;  // the path was painted or dropped meanwhile
        long long gx = onGrid(x), gy = onGrid(y), dx = gx - penX, dy = gy - penY;
        if (afterLine && dx == 0 && dy == 0)
            return;
        if (afterLine && __int128(dx) * lineDy == __int128(dy) * lineDx &&
            __int128(dx) * lineDx + __int128(dy) * lineDy > 0) {
            path.resize(lineAt);
            lineDx += dx;
            lineDy += dy;
        } else {
            lineAt = path.size();
            lineDx = dx;
            lineDy = dy;
        }
        path += 'L';
        point(x, y);
        penX = gx;
        penY = gy;
        afterLine = true;
    }

    void close() {
        path += 'Z';
        penX = startX;
        penY = startY;
        afterLine = false;
    }

    void closeGroups(State& st) {
        for (; st.groups > 0; --st.groups)
            out += "</g>\n";
    }
    // Every clip group of the picture or form being drawn, innermost first.
    void closeAllGroups() {
        for (auto it = states().rbegin(); it != states().rend(); ++it)
            closeGroups(*it);
    }

    // The element of a glyph of a face, written on first use; 0 for a glyph without an outline.
    int glyphId(const OdTrueTypeFacePtr& face, unsigned glyph) {
        FaceGlyphs& fg = faces[face.get()];
        if (!fg.face) {
            fg.face = face;
            if (!ftTried) {
                ftTried = true;
                if (FT_Init_FreeType(&ftLibrary) != 0)
                    ftLibrary = nullptr;
            }
            if (ftLibrary && FT_New_Face(ftLibrary, face->path().c_str(), face->faceIndex(), &fg.ft) != 0)
                fg.ft = nullptr;
        }
        auto it = fg.ids.find(glyph);
        if (it != fg.ids.end())
            return it->second;
        int id = 0;
        FT_Face ft = fg.ft;
        if (ft && ft->units_per_EM > 0 &&
            FT_Load_Glyph(ft, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
            ft->glyph->format == FT_GLYPH_FORMAT_OUTLINE && ft->glyph->outline.n_points > 0) {
            std::string d;
            OutlineText text{&d, 1000.0 / ft->units_per_EM};
            FT_Outline_Funcs funcs{OutlineText::moveCb, OutlineText::lineCb, OutlineText::conicCb,
                                   OutlineText::cubicCb, 0, 0};
            FT_Outline_Decompose(&ft->glyph->outline, &funcs, &text);
            if (text.open) {
                d += 'Z';
                id = ++lastId;
                out += "<defs><path id=\"g";
                odAppendInt(out, id);
                out += "\" d=\"";
                out += d;
                out += "\"/></defs>\n";
            }
        }
        fg.ids.emplace(glyph, id);
        return id;
    }
};

OdSvgFileWriter::OdSvgFileWriter() : m_impl(std::make_unique<Impl>()) {}

OdSvgFileWriter::~OdSvgFileWriter() {
    finish();
}

bool OdSvgFileWriter::open(const std::string& path, double width, double height) {
    Impl& m = *m_impl;
    if (!m.file.open(path))
        return false;
    m.streams.assign(1, std::vector<State>(1));
    std::string& s = m.out;
    s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"";
    odAppendCoord(s, width);
    s += "pt\" height=\"";
    odAppendCoord(s, height);
    s += "pt\" viewBox=\"0 0 ";
    odAppendCoord(s, width);
    s += ' ';
    odAppendCoord(s, height);
    // Lines end and join round, as on the screen.
    s += "\" version=\"1.1\">\n<g stroke-linecap=\"round\" stroke-linejoin=\"round\" stroke-miterlimit=\"10\">\n";
    m.flush();
    return !m.file.failed();
}

void OdSvgFileWriter::abandon() {
    m_impl->file.fail();
    m_impl->file.close();
}

bool OdSvgFileWriter::isOpen() const {
    return m_impl->file.isOpen();
}

bool OdSvgFileWriter::finish() {
    Impl& m = *m_impl;
    if (!m.file.isOpen())
        return false;
    while (m.streams.size() > 1)
        endForm();
    m.closeAllGroups();
    m.out += "</g>\n</svg>\n";
    m.flush();
    bool ok = m.file.close();
    m.streams.clear();
    m.images.clear();
    m.closeFaces();
    m.ftTried = false;
    return ok;
}

void OdSvgFileWriter::save() {
    Impl& m = *m_impl;
    if (m.streams.empty())
        return;
    State st;
    st.dash = m.state().dash;
    m.states().push_back(st);
}

void OdSvgFileWriter::restore() {
    Impl& m = *m_impl;
    if (m.streams.empty() || m.states().size() < 2)
        return;
    m.closeGroups(m.state());
    m.states().pop_back();
    m.written();
}

void OdSvgFileWriter::moveTo(double x, double y) {
    m_impl->move(x, y);
}

void OdSvgFileWriter::lineTo(double x, double y) {
    m_impl->line(x, y);
}

void OdSvgFileWriter::closePath() {
    m_impl->close();
}

void OdSvgFileWriter::rectangle(double x, double y, double w, double h) {
    Impl& m = *m_impl;
    m.move(x, y);
    m.line(x + w, y);
    m.line(x + w, y + h);
    m.line(x, y + h);
    m.close();
}

void OdSvgFileWriter::stroke(ODCOLORREF color, std::uint8_t alpha, double width) {
    Impl& m = *m_impl;
    if (!m.pathToPaint())
        return;
    // Figures of one opaque stroke drawn apart are the same picture; see-through ones would overlap.
    for (std::size_t from = 0; from < m.path.size();) {
        std::size_t to = alpha == 255 && m.path.size() - from > kLongPath ? m.path.find('M', from + kLongPath)
                                                                         : std::string::npos;
        if (to == std::string::npos)
            to = m.path.size();
        m.out += "<path fill=\"none\"";
        m.strokeAttributes(color, alpha, width);
        m.out += " d=\"";
        m.out.append(m.path, from, to - from);
        m.out += "\"/>\n";
        if (m.out.size() >= kFlushBytes)
            m.flush();
        from = to;
    }
    m.written();
}

void OdSvgFileWriter::fill(ODCOLORREF color, std::uint8_t alpha, bool evenOdd, double outlineWidth) {
    Impl& m = *m_impl;
    if (!m.pathToPaint())
        return;
    m.out += "<path fill=\"";
    appendColor(m.out, color);
    m.out += '"';
    if (alpha != 255) {
        m.out += " fill-opacity=\"";
        odAppendReal(m.out, alpha / 255.0);
        m.out += '"';
    }
    if (evenOdd)
        m.out += " fill-rule=\"evenodd\"";
    if (outlineWidth > 0)
        m.strokeAttributes(color, alpha, outlineWidth);
    m.out += " d=\"";
    m.out += m.path;
    m.out += "\"/>\n";
    m.written();
}

void OdSvgFileWriter::fillGradient(double x0, double y0, double x1, double y1, ODCOLORREF from, ODCOLORREF to) {
    Impl& m = *m_impl;
    if (!m.pathToPaint())
        return;
    int id = ++m.lastId;
    std::string& s = m.out;
    // The colours are held beyond either end: the gradient's own pad spread.
    s += "<defs><linearGradient id=\"s";
    odAppendInt(s, id);
    s += "\" gradientUnits=\"userSpaceOnUse\"";
    const char* names[4] = {" x1=\"", " y1=\"", " x2=\"", " y2=\""};
    const double values[4] = {x0, y0, x1, y1};
    for (int i = 0; i < 4; ++i) {
        s += names[i];
        odAppendCoord(s, values[i]);
        s += '"';
    }
    s += "><stop offset=\"0\" stop-color=\"";
    appendColor(s, from);
    s += "\"/><stop offset=\"1\" stop-color=\"";
    appendColor(s, to);
    s += "\"/></linearGradient></defs>\n<path fill=\"url(#s";
    odAppendInt(s, id);
    s += ")\" fill-rule=\"evenodd\" d=\"";
    s += m.path;
    s += "\"/>\n";
    m.written();
}

void OdSvgFileWriter::clip() {
    Impl& m = *m_impl;
    if (!m.pathToPaint())
        return;
    int id = ++m.lastId;
    std::string& s = m.out;
    s += "<clipPath id=\"c";
    odAppendInt(s, id);
    s += "\"><path d=\"";
    s += m.path;
    s += "\"/></clipPath>\n<g clip-path=\"url(#c";
    odAppendInt(s, id);
    s += ")\">\n";
    ++m.state().groups;
    m.written();
}

void OdSvgFileWriter::setDash(const double* dashes, int count) {
    Impl& m = *m_impl;
    if (m.streams.empty())
        return;
    std::string& dash = m.state().dash;
    dash.clear();
    for (int i = 0; i < count; ++i) {
        if (i)
            dash += ',';
        odAppendCoord(dash, dashes[i]);
    }
}

void OdSvgFileWriter::drawImage(const OdGiImageData& image, const double m6[6], bool smooth) {
    Impl& m = *m_impl;
    m.path.clear();
    if (m.streams.empty() || image.width <= 0 || image.height <= 0 ||
        image.pixels.size() < std::size_t(image.width) * std::size_t(image.height))
        return;
    auto key = std::make_pair(&image, smooth);
    auto it = m.images.find(key);
    if (it == m.images.end()) {
        // Straight colours beside their coverage, as PNG keeps them (the pixels are premultiplied).
        std::vector<std::uint32_t> straight(image.pixels.begin(),
                                            image.pixels.begin() + std::ptrdiff_t(image.width) * image.height);
        for (std::uint32_t& v : straight) {
            std::uint32_t a = v >> 24;
            if (a == 0) {
                v = 0;
            } else if (a != 255) {
                auto un = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
                v = (a << 24) | (un((v >> 16) & 0xFF) << 16) | (un((v >> 8) & 0xFF) << 8) | un(v & 0xFF);
            }
        }
        std::vector<std::uint8_t> png;
        if (!np::gdi::EncodePng(straight.data(), image.width, image.height, image.width, true, png, true)) {
            m.file.fail();
            return;
        }
        int id = ++m.lastId;
        std::string& s = m.out;
        s += "<defs><image id=\"i";
        odAppendInt(s, id);
        s += "\" width=\"";
        odAppendInt(s, image.width);
        s += "\" height=\"";
        odAppendInt(s, image.height);
        s += smooth ? "\"" : "\" image-rendering=\"optimizeSpeed\"";
        s += " preserveAspectRatio=\"none\" xlink:href=\"data:image/png;base64,";
        appendBase64(s, png);
        s += "\"/></defs>\n";
        it = m.images.emplace(key, id).first;
    }
    std::string& s = m.out;
    s += "<use xlink:href=\"#i";
    odAppendInt(s, it->second);
    s += "\" transform=\"";
    appendMatrix(s, m6);
    s += "\"/>\n";
    m.written();
}

void OdSvgFileWriter::drawGlyphs(const OdTextGlyphRun& run, const double m6[6], ODCOLORREF color, std::uint8_t alpha) {
    Impl& m = *m_impl;
    m.path.clear();
    if (m.streams.empty() || !run.face || run.glyphs.empty() || run.x.size() < run.glyphs.size() ||
        !(run.emScale != 0))
        return;
    // The outlines first (each written once), then the run: its glyphs in thousandths of an em.
    std::vector<int> ids(run.glyphs.size());
    for (std::size_t i = 0; i < run.glyphs.size(); ++i)
        ids[i] = m.glyphId(run.face, run.glyphs[i]);
    const double k = run.emScale / 1000;
    std::string& s = m.out;
    s += "<g fill=\"";
    appendColor(s, color);
    s += '"';
    if (alpha != 255) {
        s += " fill-opacity=\"";
        odAppendReal(s, alpha / 255.0);
        s += '"';
    }
    s += " transform=\"";
    appendMatrix(s, m6);
    s += " scale(";
    odAppendReal(s, k);
    s += ")\">";
    for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
        if (!ids[i])
            continue;
        s += "<use xlink:href=\"#g";
        odAppendInt(s, ids[i]);
        s += "\" x=\"";
        odAppendCoord(s, run.x[i] / k);
        s += "\"/>";
    }
    s += "</g>\n";
    m.written();
}

int OdSvgFileWriter::beginForm() {
    Impl& m = *m_impl;
    m.path.clear();
    if (m.streams.empty())
        return 0;
    int id = ++m.lastId;
    // A form draws in the state of each place that uses it: nothing of this one's applies inside.
    m.out += "<defs><g id=\"f";
    odAppendInt(m.out, id);
    m.out += "\">\n";
    m.streams.emplace_back(1);
    return id;
}

void OdSvgFileWriter::endForm() {
    Impl& m = *m_impl;
    m.path.clear();
    if (m.streams.size() < 2)
        return;
    m.closeAllGroups();
    m.streams.pop_back();
    m.out += "</g></defs>\n";
    m.written();
}

void OdSvgFileWriter::placeForm(int form, const double m6[6]) {
    Impl& m = *m_impl;
    m.path.clear();
    if (m.streams.empty() || form <= 0)
        return;
    std::string& s = m.out;
    s += "<use xlink:href=\"#f";
    odAppendInt(s, form);
    s += "\" transform=\"";
    appendMatrix(s, m6);
    s += "\"/>\n";
    m.written();
}

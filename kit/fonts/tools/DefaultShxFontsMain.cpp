// Writes the program's default SHX font pair from openly licensed stroke and outline data on this
// machine:
//   DovOvIvoUni.shx  a unicode SHX font: Latin letters, digits and punctuation from the Hershey Roman
//                    Simplex strokes (hershey-fonts-data), plus the CAD symbols drawn here (degree,
//                    plus-minus, diameter) and superscript two and three;
//   DovOvIvoBig.shx  a big font of every GB2312 character, drawn as the outlines of an installed
//                    CJK face (Noto Sans CJK SC, under the SIL Open Font License) traced as strokes.
// Usage: np_default_shx_fonts <hershey .jhf> <CJK font file> <family> <output folder>
// The output depends only on the inputs: same files in, same bytes out.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/CodePage.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
struct Pt {
    int x, y;
    bool operator==(const Pt& o) const { return x == o.x && y == o.y; }
};
using Stroke = std::vector<Pt>;

struct Glyph {
    std::vector<Stroke> strokes;
    int advance = 0;
};

void put16(Bytes& b, unsigned v) {
    b.push_back(std::uint8_t(v & 0xFF));
    b.push_back(std::uint8_t((v >> 8) & 0xFF));
}
void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
std::int8_t s8(int v) {
    return std::int8_t(v);
}

// A pen move of any length as steps that fit the signed bytes of the displacement command.
void penMove(Bytes& spec, int dx, int dy) {
    while (dx != 0 || dy != 0) {
        const int sx = std::max(-127, std::min(127, dx)), sy = std::max(-127, std::min(127, dy));
        spec.push_back(8);
        spec.push_back(std::uint8_t(s8(sx)));
        spec.push_back(std::uint8_t(s8(sy)));
        dx -= sx;
        dy -= sy;
    }
}

// The shape bytes of a glyph: each stroke as pen up, a move to its start, pen down and a run of
// displacements; at the end the pen goes up to the advance on the baseline.
Bytes encode(const Glyph& g) {
    Bytes spec;
    Pt pen{0, 0};
    for (const Stroke& s : g.strokes) {
        if (s.size() < 2) {
            continue;
        }
        spec.push_back(2);
        penMove(spec, s[0].x - pen.x, s[0].y - pen.y);
        pen = s[0];
        spec.push_back(1);
        spec.push_back(9);
        for (size_t i = 1; i < s.size(); ++i) {
            int dx = s[i].x - pen.x, dy = s[i].y - pen.y;
            while (dx != 0 || dy != 0) {
                const int sx = std::max(-127, std::min(127, dx)), sy = std::max(-127, std::min(127, dy));
                spec.push_back(std::uint8_t(s8(sx)));
                spec.push_back(std::uint8_t(s8(sy)));
                dx -= sx;
                dy -= sy;
            }
            pen = s[i];
        }
        spec.push_back(0);
        spec.push_back(0);
    }
    spec.push_back(2);
    penMove(spec, g.advance - pen.x, -pen.y);
    spec.push_back(0);
    return spec;
}

Bytes definition(const std::string& name, const Bytes& spec) {
    Bytes def(name.begin(), name.end());
    def.push_back(0);
    def.insert(def.end(), spec.begin(), spec.end());
    return def;
}

bool writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(f);
}

// --- the unicode font ---

// Hershey coordinates are doubled so that the half-size superscripts stay on the grid: the capitals
// stand 42 units tall (Hershey's 21), descenders reach 14 below the baseline.
constexpr int kUniAbove = 42;
constexpr int kUniBelow = 14;

// One glyph of a .jhf file: left and right bearing, then pen positions; " R" lifts the pen. Hershey's y
// grows downwards with the baseline at 9.
Glyph hersheyGlyph(const std::string& pairs, double scale = 1.0, int raise = 0) {
    Glyph g;
    if (pairs.size() < 2) {
        return g;
    }
    const int left = pairs[0] - 'R', right = pairs[1] - 'R';
    g.advance = int(std::lround((right - left) * 2 * scale));
    Stroke cur;
    for (size_t i = 2; i + 1 < pairs.size(); i += 2) {
        if (pairs[i] == ' ' && pairs[i + 1] == 'R') {
            if (cur.size() > 1) {
                g.strokes.push_back(cur);
            }
            cur.clear();
            continue;
        }
        const int x = pairs[i] - 'R' - left, y = 9 - (pairs[i + 1] - 'R');
        Pt p{int(std::lround(x * 2 * scale)), int(std::lround(y * 2 * scale)) + raise};
        if (cur.empty() || !(cur.back() == p)) {
            cur.push_back(p);
        }
    }
    if (cur.size() > 1) {
        g.strokes.push_back(cur);
    }
    return g;
}

// The glyph pair strings of a .jhf file in file order (a glyph may run over several lines).
std::vector<std::string> readHershey(const std::string& path) {
    std::ifstream f(path);
    std::stringstream all;
    all << f.rdbuf();
    std::string text = all.str();
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && (text[pos] == '\n' || text[pos] == '\r')) {
            ++pos;
        }
        if (pos + 8 > text.size()) {
            break;
        }
        const int count = std::atoi(text.substr(pos + 5, 3).c_str());
        pos += 8;
        std::string pairs;
        while (pos < text.size() && int(pairs.size()) < count * 2) {
            if (text[pos] != '\n' && text[pos] != '\r') {
                pairs += text[pos];
            }
            ++pos;
        }
        out.push_back(pairs);
    }
    return out;
}

Stroke circle(double cx, double cy, double r, int steps) {
    Stroke s;
    for (int i = 0; i <= steps; ++i) {
        const double a = 2 * M_PI * i / steps;
        Pt p{int(std::lround(cx + r * std::cos(a))), int(std::lround(cy + r * std::sin(a)))};
        if (s.empty() || !(s.back() == p)) {
            s.push_back(p);
        }
    }
    return s;
}

Bytes uniFont(const std::vector<std::string>& hershey) {
    std::vector<std::pair<unsigned, Glyph>> glyphs;
    // Roman Simplex holds the printable ASCII characters in order from the space on.
    for (size_t i = 0; i < hershey.size() && i + 32 < 127; ++i) {
        glyphs.emplace_back(unsigned(32 + i), hersheyGlyph(hershey[i]));
    }
    Glyph degree;
    degree.strokes.push_back(circle(8, 36, 6, 16));
    degree.advance = 16;
    Glyph plusMinus;
    plusMinus.strokes = {{{4, 24}, {28, 24}}, {{16, 12}, {16, 36}}, {{4, 4}, {28, 4}}};
    plusMinus.advance = 32;
    Glyph diameter;
    diameter.strokes = {circle(18, 16, 14, 24), {{2, -2}, {34, 34}}};
    diameter.advance = 36;
    glyphs.emplace_back(0xB0u, degree);
    glyphs.emplace_back(0xB1u, plusMinus);
    if (hershey.size() > 19) {
        // Superscript two and three: the digits at half size on the upper half of the line.
        glyphs.emplace_back(0xB2u, hersheyGlyph(hershey[18], 0.5, 22));
        glyphs.emplace_back(0xB3u, hersheyGlyph(hershey[19], 0.5, 22));
    }
    glyphs.emplace_back(0x2205u, diameter);
    glyphs.emplace_back(0x2300u, diameter);
    std::sort(glyphs.begin(), glyphs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    Bytes out;
    const std::string head = "AutoCAD-86 unifont 1.0\r\n\x1A";
    out.insert(out.end(), head.begin(), head.end());
    put32(out, std::uint32_t(glyphs.size() + 1));
    // Font information: name, above, below, modes (horizontal), encoding (unicode), embedding, end.
    const Bytes info = definition("DovOvIvoUni", Bytes{kUniAbove, kUniBelow, 0, 0, 0, 0});
    put16(out, unsigned(info.size()));
    out.insert(out.end(), info.begin(), info.end());
    for (const auto& [code, g] : glyphs) {
        const Bytes def = definition("", encode(g));
        put16(out, code);
        put16(out, unsigned(def.size()));
        out.insert(out.end(), def.begin(), def.end());
    }
    return out;
}

// --- the big font ---

// The characters stand on the baseline one text height tall: the face's em square (its ideographic
// box runs from 12 % below the baseline) is mapped onto 80 units.
constexpr int kBigAbove = 80;

struct Tracer {
    double scale = 0;
    double shift = 0;
    std::vector<Stroke> strokes;
    double lastX = 0, lastY = 0;

    Pt grid(double x, double y) const {
        return Pt{int(std::lround(x * scale)), int(std::lround((y + shift) * scale))};
    }
    void add(double x, double y) {
        const Pt p = grid(x, y);
        Stroke& s = strokes.back();
        if (s.empty() || !(s.back() == p)) {
            s.push_back(p);
        }
        lastX = x;
        lastY = y;
    }
};

int moveTo(const FT_Vector* to, void* user) {
    auto* t = static_cast<Tracer*>(user);
    t->strokes.emplace_back();
    t->add(double(to->x), double(to->y));
    return 0;
}
int lineTo(const FT_Vector* to, void* user) {
    static_cast<Tracer*>(user)->add(double(to->x), double(to->y));
    return 0;
}
int conicTo(const FT_Vector* c, const FT_Vector* to, void* user) {
    auto* t = static_cast<Tracer*>(user);
    const double x0 = t->lastX, y0 = t->lastY;
    for (int i = 1; i <= 3; ++i) {
        const double u = i / 3.0, v = 1 - u;
        t->add(v * v * x0 + 2 * u * v * double(c->x) + u * u * double(to->x),
               v * v * y0 + 2 * u * v * double(c->y) + u * u * double(to->y));
    }
    return 0;
}
int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* t = static_cast<Tracer*>(user);
    const double x0 = t->lastX, y0 = t->lastY;
    for (int i = 1; i <= 4; ++i) {
        const double u = i / 4.0, v = 1 - u;
        t->add(v * v * v * x0 + 3 * u * v * v * double(c1->x) + 3 * u * u * v * double(c2->x) +
                   u * u * u * double(to->x),
               v * v * v * y0 + 3 * u * v * v * double(c1->y) + 3 * u * u * v * double(c2->y) +
                   u * u * u * double(to->y));
    }
    return 0;
}

// Drops the points that lie on the line through their neighbours, and closes each outline.
void tidy(std::vector<Stroke>& strokes) {
    std::vector<Stroke> out;
    for (Stroke s : strokes) {
        if (s.size() < 2) {
            continue;
        }
        if (!(s.back() == s.front())) {
            s.push_back(s.front());
        }
        Stroke kept{s.front()};
        for (size_t i = 1; i + 1 < s.size(); ++i) {
            const Pt& a = kept.back();
            const Pt& b = s[i];
            const Pt& c = s[i + 1];
            const long cross = long(b.x - a.x) * (c.y - a.y) - long(b.y - a.y) * (c.x - a.x);
            if (cross != 0) {
                kept.push_back(b);
            }
        }
        kept.push_back(s.back());
        if (kept.size() > 2) {
            out.push_back(kept);
        }
    }
    strokes.swap(out);
}

FT_Face openFamily(FT_Library lib, const std::string& path, const std::string& family) {
    FT_Face first = nullptr;
    if (FT_New_Face(lib, path.c_str(), -1, &first) != 0) {
        return nullptr;
    }
    const long faces = first->num_faces;
    FT_Done_Face(first);
    for (long i = 0; i < faces; ++i) {
        FT_Face face = nullptr;
        if (FT_New_Face(lib, path.c_str(), i, &face) != 0) {
            continue;
        }
        if (face->family_name && family == face->family_name) {
            return face;
        }
        FT_Done_Face(face);
    }
    return faces == 1 && FT_New_Face(lib, path.c_str(), 0, &first) == 0 ? first : nullptr;
}

bool bigFont(const std::string& fontPath, const std::string& family, Bytes& out) {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
        return false;
    }
    FT_Face face = openFamily(lib, fontPath, family);
    if (!face) {
        std::cerr << "no face " << family << " in " << fontPath << "\n";
        FT_Done_FreeType(lib);
        return false;
    }
    const double em = face->units_per_EM ? face->units_per_EM : 1000;
    FT_Outline_Funcs funcs{};
    funcs.move_to = moveTo;
    funcs.line_to = lineTo;
    funcs.conic_to = conicTo;
    funcs.cubic_to = cubicTo;

    std::vector<std::pair<unsigned, Bytes>> shapes;
    // GB2312: rows 1 to 9 (symbols, lead bytes A1 to A9) and 16 to 87 (characters, B0 to F7).
    for (unsigned lead = 0xA1; lead <= 0xF7; ++lead) {
        if (lead > 0xA9 && lead < 0xB0) {
            continue;
        }
        for (unsigned trail = 0xA1; trail <= 0xFE; ++trail) {
            const std::string mb{char(lead), char(trail)};
            const std::wstring wide = np::WideFromMultiByte(936, mb);
            if (wide.size() != 1) {
                continue;
            }
            const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(wide[0]));
            if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0 ||
                face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
                continue;
            }
            Tracer t;
            t.scale = kBigAbove / em;
            t.shift = 0.12 * em;
            FT_Outline_Decompose(&face->glyph->outline, &funcs, &t);
            tidy(t.strokes);
            Glyph g;
            g.strokes = std::move(t.strokes);
            g.advance = int(std::lround(double(face->glyph->metrics.horiAdvance) * kBigAbove / em));
            if (g.strokes.empty() && wide[0] != L'\u3000') {
                continue;
            }
            shapes.emplace_back((lead << 8) | trail, definition("", encode(g)));
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);

    const Bytes info = definition("DovOvIvoBig", Bytes{kBigAbove, 0, 0, 0, 0});
    const unsigned count = unsigned(shapes.size() + 1);
    const std::string head = "AutoCAD-86 bigfont 1.0\r\n\x1A";
    out.assign(head.begin(), head.end());
    put16(out, 8);
    put16(out, count);
    put16(out, 1);
    put16(out, 0xA1);
    put16(out, 0xF7);
    std::uint32_t offset = std::uint32_t(out.size() + size_t(count) * 8);
    Bytes index, data;
    auto entry = [&](unsigned code, const Bytes& def) {
        put16(index, code);
        put16(index, unsigned(def.size()));
        put32(index, offset);
        offset += std::uint32_t(def.size());
        data.insert(data.end(), def.begin(), def.end());
    };
    entry(0, info);
    for (const auto& [code, def] : shapes) {
        entry(code, def);
    }
    out.insert(out.end(), index.begin(), index.end());
    out.insert(out.end(), data.begin(), data.end());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: np_default_shx_fonts <hershey .jhf> <CJK font file> <family> <output folder>\n";
        return 64;
    }
    const std::vector<std::string> hershey = readHershey(argv[1]);
    if (hershey.size() < 95) {
        std::cerr << "not a Hershey Roman font: " << argv[1] << "\n";
        return 1;
    }
    const std::string folder = argv[4];
    Bytes big;
    if (!bigFont(argv[2], argv[3], big)) {
        return 1;
    }
    if (!writeFile(folder + "/DovOvIvoUni.shx", uniFont(hershey)) || !writeFile(folder + "/DovOvIvoBig.shx", big)) {
        std::cerr << "cannot write into " << folder << "\n";
        return 1;
    }
    return 0;
}

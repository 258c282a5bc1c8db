/*
 * Turns one page of a PDF, run through MuPDF, into entities in a database's model space or into
 * the flat items of an underlay page. loadDocument, loadPage and then import or readPage must be
 * called in that order; they share the context, document and page kept in Impl. MuPDF draws the
 * page into a gathering device that fills PageContent in drawing units. Afterwards PassInOrder
 * hands the pieces to a sink, Writer or PageItems, in the order drawn. Both sinks use the same
 * helpers for flattening, clipping and joining glyphs into text, and the settings come from the
 * property dictionary.
 */
#include "kit/pdfimport/PdfImport.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbHostAppServices.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbRasterImage.h"
#include "kit/db/DbRasterImageDef.h"
#include "kit/db/DbSpline.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbText.h"
#include "kit/db/DbTextStyleTableRecord.h"
#include "kit/fonts/FontLibrary.h"
#include "kit/ge/GeClip2d.h"
#include "kit/gi/GiOlePicture.h"
#include "kit/gi/GiUnderlay.h"
#include "kit/pdfimport/PdfToRaster.h"
#include "kit/pdfimport/PdfUnderlayPages.h"
#include "kit/runtime/RxVariantValue.h"
#include "platform/gdi/ImageCodec.h"

ODRX_CONS_DEFINE_MEMBERS(OdPdfImport, OdRxObject)
ODRX_CONS_DEFINE_MEMBERS(OdPdfImportModule, OdRxModule)

namespace {

// Millimetres per PDF point: the page comes in at its printed size.
constexpr double kMmPerPoint = 25.4 / 72.0;
// A file larger than this is not read into memory.
constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t(1) << 30;
// MuPDF's own allocations for one document stay below this, so a hostile file cannot exhaust memory.
constexpr std::size_t kMaxLibraryBytes = std::size_t(1536) << 20;
// Objects of one page past which the page is cut short instead of running on without end.
constexpr std::size_t kMaxPageObjects = 2000000;
// Decoded image pixels past which an image is left out.
constexpr long long kMaxImagePixels = 64LL << 20;

// ---- a bounded allocator for MuPDF: each block carries its size in front of it ----

struct AllocBudget {
    std::atomic<std::size_t> used{0};
};
// Room for the stored size, rounded up to 16 bytes so that the pointer handed to MuPDF keeps the
// 16-byte alignment malloc gives on 64-bit platforms.
constexpr std::size_t kHeader = 16;

// Testing size by itself first keeps the sum that follows from wrapping round for a huge request.
// A null return is how MuPDF learns that memory is short, which it raises as an error of its own.
void* BoundedMalloc(void* user, std::size_t size) {
    auto* budget = static_cast<AllocBudget*>(user);
    if (size > kMaxLibraryBytes || budget->used.load() + size > kMaxLibraryBytes)
        return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (!block)
        return nullptr;
    std::memcpy(block, &size, sizeof size);
    // Only the bytes asked for are counted, not the header. BoundedFree takes off the same stored
    // number, so the count returns to zero once every block is freed.
    budget->used += size;
    return block + kHeader;
}

void BoundedFree(void* user, void* ptr) {
    if (!ptr)
        return;
    auto* budget = static_cast<AllocBudget*>(user);
    unsigned char* block = static_cast<unsigned char*>(ptr) - kHeader;
    std::size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    budget->used -= size;
    std::free(block);
}

// Makes a new block, copies and then frees the old one, so both count against the limit for a
// moment: growing 900 MiB to 1000 MiB would need 1900 MiB and is refused. On refusal the old block
// stays valid, as callers of a realloc expect.
void* BoundedRealloc(void* user, void* old, std::size_t size) {
    if (!old)
        return BoundedMalloc(user, size);
    if (size == 0) {
        BoundedFree(user, old);
        return nullptr;
    }
    unsigned char* oldBlock = static_cast<unsigned char*>(old) - kHeader;
    std::size_t oldSize = 0;
    std::memcpy(&oldSize, oldBlock, sizeof oldSize);
    void* fresh = BoundedMalloc(user, size);
    if (!fresh)
        return nullptr;
    // When a block shrinks, only the part that fits is copied; when it grows, only the old bytes
    // are, since nothing valid lies behind them.
    std::memcpy(fresh, old, std::min(oldSize, size));
    BoundedFree(user, old);
    return fresh;
}

// Takes the place of MuPDF's printing of warnings and errors to the console. Errors still arrive
// through fz_catch.
void QuietMessage(void*, const char*) {}

// ---- what a page holds, gathered while MuPDF runs it ----

struct Pt {
    double x = 0, y = 0;
};

// The start is not stored: it is the end of the segment before, or the sub-path's start for the
// first one. Code that walks the segments must carry the current point along.
struct Segment {
    bool curve = false;
    Pt c1, c2, end;  // a line uses end only
};

// closed adds no segment. The last segment may or may not already end at start, and the code that
// writes a path has to handle both cases.
struct SubPath {
    Pt start;
    std::vector<Segment> segs;
    bool closed = false;
};

// Starts inside out, so the first point added sets all four sides, and a box without points is
// empty. A single point or a level line has x0 == x1 or y0 == y1 and is not empty. Intersecting
// boxes that lie apart gives an inverted box, which counts as empty again.
struct Box {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    bool empty() const { return x0 > x1 || y0 > y1; }
    // A coordinate that is not a number fails each comparison and leaves that side as it was,
    // because the old value is the first argument of min and max.
    void add(const Pt& p) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    // Boxes that only touch count as meeting. Against an unbounded clip even an empty box would
    // pass this test, which is why Keep asks empty() first.
    bool meets(const Box& o) const { return !(o.x0 > x1 || o.x1 < x0 || o.y0 > y1 || o.y1 < y0); }
    Box intersect(const Box& o) const {
        Box b;
        b.x0 = std::max(x0, o.x0);
        b.y0 = std::max(y0, o.y0);
        b.x1 = std::min(x1, o.x1);
        b.y1 = std::min(y1, o.y1);
        return b;
    }
};

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
};

// box covers the control points too, so it can be larger than the curve itself, and cut can then
// be set for a curve that stays inside its clip.
struct PathItem {
    std::vector<SubPath> subs;
    bool fill = false;
    bool evenOdd = false;
    Rgb color;
    double width = 0;  // stroke width in drawing units
    Box box;
    bool cut = false;  // reaches out of its clip: cut to clipBox when written
    Box clipBox;
};

struct Glyph {
    wchar_t ch = 0;
    double x = 0, y = 0;  // baseline origin in drawing units
    double advance = 0;   // along the baseline, drawing units
};

// One span of text in a single font. size, rotation and widthFactor come from its first usable
// glyph and hold for all of them.
struct TextItem {
    std::wstring font;
    bool bold = false, italic = false;
    double size = 0;      // em size in drawing units
    double rotation = 0;  // radians
    double widthFactor = 1;
    Rgb color;
    std::vector<Glyph> glyphs;
};

struct ImageItem {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // straight 0xAARRGGBB
    double m[6] = {1, 0, 0, 1, 0, 0};   // unit square (x right, y down from the top-left) to drawing units
    Box clip;                           // empty: not clipped
};

// The order list holds indexes instead of pointers, because the three lists move their items as
// they grow.
struct PageContent {
    std::vector<PathItem> paths;
    std::vector<TextItem> texts;
    std::vector<ImageItem> images;
    // Order of the items as drawn: 0 path, 1 text, 2 image with the index into its list.
    std::vector<std::pair<int, std::size_t>> order;
};

struct ClipOptions {
    bool clip = true, pageBorder = true, imageClip = true;
};

// base must stay the first member: MuPDF passes a pointer to it and GUARDED casts that back to the
// whole device. The memory comes from MuPDF and no constructor runs, so the default values of Box
// and ClipOptions do not apply here; GatherPage fills the fields and constructs clips itself.
struct GatherDevice {
    fz_device base;
    PageContent* content;
    ClipOptions options;
    Box page;
    std::vector<Box> clips;  // boxes of the clip stack (a pop drops one)
    fz_cookie* cookie;
    bool failed;
};

// Without a colour space or colour values the result is black, the default of Rgb.
Rgb ToRgb(fz_context* ctx, fz_colorspace* cs, const float* color, fz_color_params params) {
    Rgb out;
    if (!cs || !color)
        return out;
    float rgb[3] = {0, 0, 0};
    fz_convert_color(ctx, cs, color, fz_device_rgb(ctx), rgb, nullptr, params);
    // The test v > 0 comes first so that a value that is not a number gives 0 instead of going
    // into the rounding. For example 0.5 becomes 127.5 and rounds to 128.
    auto to8 = [](float v) { return std::uint8_t(v > 0 ? (v < 1 ? std::lround(v * 255.0f) : 255) : 0); };
    out.r = to8(rgb[0]);
    out.g = to8(rgb[1]);
    out.b = to8(rgb[2]);
    return out;
}

// Starts from a box that is as good as unbounded, then narrows it by the page and by each clip on
// the stack, as the options allow. With both options off it stays unbounded. Clips that lie apart
// give an empty box, and nothing drawn under them is kept.
Box CurrentClip(const GatherDevice* dev) {
    Box b;
    b.x0 = -1e300;
    b.y0 = -1e300;
    b.x1 = 1e300;
    b.y1 = 1e300;
    if (dev->options.pageBorder)
        b = dev->page;
    if (dev->options.clip)
        for (const Box& c : dev->clips)
            b = b.intersect(c);
    return b;
}

// At the object limit the cookie asks MuPDF to stop the run; what was gathered up to then stays.
// Each caller must add to order after a true result, since the length of order is what is counted.
bool Keep(GatherDevice* dev, const Box& box) {
    if (dev->content->order.size() >= kMaxPageObjects) {
        dev->cookie->abort = 1;
        return false;
    }
    return !box.empty() && CurrentClip(dev).meets(box);
}

// What the walk callbacks share for one path. current is already transformed to drawing units, so
// it must not go through ctm again.
struct PathWalk {
    fz_matrix ctm;
    std::vector<SubPath>* subs;
    Box* box;
    Pt current;
};

Pt Apply(const fz_matrix& m, float x, float y) {
    const fz_point p = fz_transform_point_xy(x, y, m);
    return Pt{p.x, p.y};
}

// A move starts a new sub-path even when no segment follows it. StrokeRuns and Writer::stroke skip
// those without segments.
void WalkMove(fz_context*, void* arg, float x, float y) {
    auto* w = static_cast<PathWalk*>(arg);
    w->subs->push_back(SubPath{});
    w->current = Apply(w->ctm, x, y);
    w->subs->back().start = w->current;
    w->box->add(w->current);
}

// Covers a path whose first command is a line or curve without a move: the sub-path then starts at
// the current point.
void EnsureSub(PathWalk* w) {
    if (w->subs->empty()) {
        w->subs->push_back(SubPath{});
        w->subs->back().start = w->current;
    }
}

void WalkLine(fz_context*, void* arg, float x, float y) {
    auto* w = static_cast<PathWalk*>(arg);
    EnsureSub(w);
    Segment s;
    s.end = Apply(w->ctm, x, y);
    w->subs->back().segs.push_back(s);
    w->current = s.end;
    w->box->add(s.end);
}

// A Bezier lies within the hull of its end and control points, so adding the control points makes
// the box certain to hold the curve without finding its extremes.
void WalkCurve(fz_context*, void* arg, float x1, float y1, float x2, float y2, float x3, float y3) {
    auto* w = static_cast<PathWalk*>(arg);
    EnsureSub(w);
    Segment s;
    s.curve = true;
    s.c1 = Apply(w->ctm, x1, y1);
    s.c2 = Apply(w->ctm, x2, y2);
    s.end = Apply(w->ctm, x3, y3);
    w->subs->back().segs.push_back(s);
    w->current = s.end;
    w->box->add(s.c1);
    w->box->add(s.c2);
    w->box->add(s.end);
}

// Only sets the flag and takes the pen back to the start, as PDF asks for after a close. No
// segment is added.
void WalkClose(fz_context*, void* arg) {
    auto* w = static_cast<PathWalk*>(arg);
    if (!w->subs->empty()) {
        w->subs->back().closed = true;
        w->current = w->subs->back().start;
    }
}

// Walks a path into sub-paths in drawing units. MuPDF errors pass through to the caller's fz_try.
void CollectPath(fz_context* ctx, const fz_path* path, fz_matrix ctm, std::vector<SubPath>& subs, Box& box) {
    // The other callbacks stay null, so MuPDF breaks rectangles and the shorter curve forms down
    // into these four calls.
    fz_path_walker walker{};
    walker.moveto = WalkMove;
    walker.lineto = WalkLine;
    walker.curveto = WalkCurve;
    walker.closepath = WalkClose;
    PathWalk w{ctm, &subs, &box, Pt{}};
    fz_walk_path(ctx, path, &walker, &w);
}

// The square root of the determinant is the mean scale of the matrix, used for line widths: scales
// of 2 and 8 along the two axes give 4. A mirrored matrix has a negative determinant, hence the
// fabs.
double Expansion(const fz_matrix& m) {
    return std::sqrt(std::fabs(double(m.a) * m.d - double(m.b) * m.c));
}

// Fills and strokes share this way in; a fill passes width 0. The path is transformed as it is
// collected, so its box can be held against the clip, which is in drawing units too.
void AddPath(fz_context* ctx, GatherDevice* dev, const fz_path* path, fz_matrix ctm, bool fill, bool evenOdd,
             fz_colorspace* cs, const float* color, float width, fz_color_params params) {
    PathItem item;
    CollectPath(ctx, path, ctm, item.subs, item.box);
    if (!Keep(dev, item.box))
        return;
    const Box clip = CurrentClip(dev);
    // Reaching over one side is enough. A path wholly inside keeps its exact curves when it is
    // written as entities; a cut one is flattened first.
    item.cut = item.box.x0 < clip.x0 || item.box.y0 < clip.y0 || item.box.x1 > clip.x1 || item.box.y1 > clip.y1;
    item.clipBox = clip;
    item.fill = fill;
    item.evenOdd = evenOdd;
    item.color = ToRgb(ctx, cs, color, params);
    item.width = width * Expansion(ctm);
    // The index is taken before the item is pushed, so it is the place the item is about to get.
    dev->content->order.emplace_back(0, dev->content->paths.size());
    dev->content->paths.push_back(std::move(item));
}

// Every callback keeps C++ exceptions inside: they must never unwind through MuPDF's C frames.
#define GUARDED(...)                                     \
    auto* dev = reinterpret_cast<GatherDevice*>(devBase); \
    try {                                                \
        __VA_ARGS__;                                     \
    } catch (...) {                                      \
        dev->failed = true;                              \
        dev->cookie->abort = 1;                          \
    }

// The opacity argument has no name because it is not used: a half-transparent fill goes in with
// its full colour.
void FillPath(fz_context* ctx, fz_device* devBase, const fz_path* path, int evenOdd, fz_matrix ctm,
              fz_colorspace* cs, const float* color, float, fz_color_params params) {
    GUARDED(AddPath(ctx, dev, path, ctm, true, evenOdd != 0, cs, color, 0, params))
}

// Only the width is read from the stroke state, with 1 as the width when there is no state.
// Dashes, caps and joins are not carried over.
void StrokePath(fz_context* ctx, fz_device* devBase, const fz_path* path, const fz_stroke_state* stroke,
                fz_matrix ctm, fz_colorspace* cs, const float* color, float, fz_color_params params) {
    GUARDED(AddPath(ctx, dev, path, ctm, false, false, cs, color, stroke ? stroke->linewidth : 1.0f, params))
}

void PushClipBox(GatherDevice* dev, const Box& box) {
    dev->clips.push_back(box);
}

// A box is pushed even for a path without points. That box is empty, so everything up to the
// matching pop is left out, and the push still has its pop.
void ClipPath(fz_context* ctx, fz_device* devBase, const fz_path* path, int, fz_matrix ctm, fz_rect) {
    GUARDED({
        std::vector<SubPath> subs;
        Box box;
        CollectPath(ctx, path, ctm, subs, box);
        PushClipBox(dev, box);
    })
}

void ClipStrokePath(fz_context* ctx, fz_device* devBase, const fz_path* path, const fz_stroke_state*,
                    fz_matrix ctm, fz_rect) {
    GUARDED({
        std::vector<SubPath> subs;
        Box box;
        CollectPath(ctx, path, ctm, subs, box);
        PushClipBox(dev, box);
    })
}

// Makes one TextItem for each span. A span is kept or dropped as a whole; text is not cut at the
// edge of a clip.
void AddText(fz_context* ctx, GatherDevice* dev, const fz_text* text, fz_matrix ctm, fz_colorspace* cs,
             const float* color, fz_color_params params) {
    for (const fz_text_span* span = text->head; span; span = span->next) {
        if (span->len <= 0)
            continue;
        const char* rawName = fz_font_name(ctx, span->font);
        std::string name = rawName ? rawName : "";
        // Subset fonts are named "ABCDEF+Family".
        if (name.size() > 7 && name[6] == '+')
            name = name.substr(7);
        TextItem item;
        item.font = OdString::fromUtf8(name).c_str();
        item.bold = fz_font_is_bold(ctx, span->font) != 0;
        item.italic = fz_font_is_italic(ctx, span->font) != 0;
        item.color = ToRgb(ctx, cs, color, params);
        Box box;
        for (int i = 0; i < span->len; ++i) {
            const fz_text_item& g = span->items[i];
            // An entry with neither a character nor a glyph has nothing to show. One with a
            // character but no glyph goes on and gets an advance of half an em below.
            if (g.ucs < 0 && g.gid < 0)
                continue;
            // The span's matrix gives the shape of the letters and each item gives its own
            // position, so the position is put into a copy before the page matrix is applied.
            fz_matrix trm = span->trm;
            trm.e = g.x;
            trm.f = g.y;
            const fz_matrix full = fz_concat(trm, ctm);
            const double xLen = std::hypot(full.a, full.b);
            const double yLen = std::hypot(full.c, full.d);
            // Written as !(yLen > 1e-9) so that a value that is not a number is refused together
            // with a zero height; the division by yLen below depends on it.
            if (!(yLen > 1e-9) || !std::isfinite(yLen) || !std::isfinite(full.e) || !std::isfinite(full.f))
                continue;
            if (item.glyphs.empty()) {
                item.size = yLen;
                item.rotation = std::atan2(full.b, full.a);
                item.widthFactor = xLen > 1e-9 ? xLen / yLen : 1.0;
            }
            Glyph glyph;
            glyph.ch = g.ucs > 0 ? wchar_t(g.ucs) : L'?';
            glyph.x = full.e;
            glyph.y = full.f;
            // MuPDF gives the advance as a part of the em, so it is scaled by the length of the
            // letter's x axis: 0.6 em at 10 points is 0.6 * 3.53 = 2.12 mm.
            glyph.advance = g.gid >= 0 ? fz_advance_glyph(ctx, span->font, g.gid, span->wmode) * xLen : xLen * 0.5;
            item.glyphs.push_back(glyph);
            box.add(Pt{glyph.x, glyph.y});
            // A rough extent, with 0.7 of the em as letter height. It only decides whether the
            // span is kept.
            box.add(Pt{glyph.x + glyph.advance, glyph.y + yLen * 0.7});
        }
        if (item.glyphs.empty() || !Keep(dev, box))
            continue;
        dev->content->order.emplace_back(1, dev->content->texts.size());
        dev->content->texts.push_back(std::move(item));
    }
}

void FillText(fz_context* ctx, fz_device* devBase, const fz_text* text, fz_matrix ctm, fz_colorspace* cs,
              const float* color, float, fz_color_params params) {
    GUARDED(AddText(ctx, dev, text, ctm, cs, color, params))
}

void StrokeText(fz_context* ctx, fz_device* devBase, const fz_text* text, const fz_stroke_state*, fz_matrix ctm,
                fz_colorspace* cs, const float* color, float, fz_color_params params) {
    GUARDED(AddText(ctx, dev, text, ctm, cs, color, params))
}

// Letters used as a clip do not narrow anything: the current clip is pushed once more so that the
// later pop takes this entry and not an outer one.
void ClipText(fz_context*, fz_device* devBase, const fz_text*, fz_matrix, fz_rect) {
    GUARDED(PushClipBox(dev, CurrentClip(dev)))
}

void ClipStrokeText(fz_context*, fz_device* devBase, const fz_text*, const fz_stroke_state*, fz_matrix, fz_rect) {
    GUARDED(PushClipBox(dev, CurrentClip(dev)))
}

// All four corners of the unit square are transformed, because a turned or mirrored mask does not
// keep its corners in order.
void ClipImageMask(fz_context*, fz_device* devBase, fz_image*, fz_matrix ctm, fz_rect) {
    GUARDED({
        Box box;
        for (auto [x, y] : {std::pair{0.f, 0.f}, {1.f, 0.f}, {0.f, 1.f}, {1.f, 1.f}})
            box.add(Apply(ctm, x, y));
        PushClipBox(dev, box);
    })
}

void PopClip(fz_context*, fz_device* devBase) {
    GUARDED({
        if (!dev->clips.empty())
            dev->clips.pop_back();
    })
}

// The pixels of an RGB pixmap (with or without alpha) as straight 0xAARRGGBB.
bool TakePixels(fz_context* ctx, fz_pixmap* rgb, ImageItem& item) {
    // n counts the alpha channel too, so alpha is the last component of a pixel. Rows are found by
    // stride, which can be longer than w * n bytes.
    const int w = fz_pixmap_width(ctx, rgb), h = fz_pixmap_height(ctx, rgb);
    const int n = fz_pixmap_components(ctx, rgb);
    const bool alpha = fz_pixmap_alpha(ctx, rgb) != 0;
    const std::ptrdiff_t stride = fz_pixmap_stride(ctx, rgb);
    const unsigned char* samples = fz_pixmap_samples(ctx, rgb);
    if (w <= 0 || h <= 0 || n < 3)
        return false;
    item.width = w;
    item.height = h;
    item.pixels.resize(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = samples + stride * y;
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = row + std::ptrdiff_t(x) * n;
            std::uint32_t a = alpha ? p[n - 1] : 255;
            // MuPDF stores colour already multiplied by alpha, and this divides it out again,
            // rounded: a stored 64 at alpha 128 gives (64 * 255 + 64) / 128 = 128. Alpha 0 has no
            // colour to recover and gives 0.
            auto un = [a](unsigned c) { return a ? std::min(255u, (c * 255 + a / 2) / a) : 0u; };
            std::uint32_t r = alpha ? un(p[0]) : p[0], g = alpha ? un(p[1]) : p[1], b = alpha ? un(p[2]) : p[2];
            item.pixels[std::size_t(y) * w + x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    return true;
}

// The decoded pixels of an image as straight 0xAARRGGBB; MuPDF errors pass through.
bool DecodePixels(fz_context* ctx, fz_image* image, ImageItem& item) {
    // Checked on the stated size, before anything is decoded. The product is taken in 64 bits so
    // that two large sides cannot wrap; 8192 by 8192 is exactly the limit and still passes.
    if (image->w <= 0 || image->h <= 0 || (long long)image->w * image->h > kMaxImagePixels)
        return false;
    fz_pixmap* pix = fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, nullptr, nullptr);
    fz_pixmap* rgb = nullptr;
    // rgb changes inside fz_try, which may be left by a long jump. fz_var keeps its value from
    // being lost in a register.
    fz_var(rgb);
    fz_try(ctx) {
        // A pixmap that is already RGB is only given one more reference, so both branches leave a
        // reference to drop. The drop of pix below is then right in either case.
        if (fz_pixmap_colorspace(ctx, pix) != fz_device_rgb(ctx) || fz_pixmap_components(ctx, pix) < 3)
            rgb = fz_convert_pixmap(ctx, pix, fz_device_rgb(ctx), nullptr, nullptr, fz_default_color_params, 1);
        else
            rgb = fz_keep_pixmap(ctx, pix);
    }
    fz_always(ctx) {
        fz_drop_pixmap(ctx, pix);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
    const bool ok = TakePixels(ctx, rgb, item);
    fz_drop_pixmap(ctx, rgb);
    return ok;
}

// A picture of a shading (a gradient or mesh), drawn by MuPDF at up to 256 pixels across over its box
// inside the clip; the picture goes in as an image.
void FillShade(fz_context* ctx, fz_device* devBase, fz_shade* shade, fz_matrix ctm, float alpha, fz_color_params params) {
    // The longer side of the visible box gets 256 pixels: a box of 100 by 50 gives k = 2.56 and a
    // picture of 256 by 128. The box is cut by the clip before that, so no pixels go to hidden
    // parts and the image needs no clip of its own.
    GUARDED({
        const fz_rect bound = fz_bound_shade(ctx, shade, ctm);
        Box box;
        box.add(Pt{bound.x0, bound.y0});
        box.add(Pt{bound.x1, bound.y1});
        box = box.intersect(CurrentClip(dev));
        const double w = box.x1 - box.x0, h = box.y1 - box.y0;
        if (box.empty() || !(w > 0 && h > 0) || !std::isfinite(w) || !std::isfinite(h) || !Keep(dev, box))
            return;
        const double k = 256.0 / std::max(w, h);
        // Kept in memory across MuPDF's error jumps.
        const volatile int pw = std::max(1, int(std::ceil(w * k))), ph = std::max(1, int(std::ceil(h * k)));
        const fz_matrix toPixels = fz_make_matrix(float(k), 0, 0, float(-k), float(-box.x0 * k), float(box.y1 * k));
        fz_pixmap* pix = nullptr;
        fz_device* draw = nullptr;
        fz_var(pix);
        fz_var(draw);
        fz_try(ctx) {
            // Made with alpha and cleared to transparent, so the parts of the box the shading does
            // not cover stay see-through. toPixels flips y, because pixel rows run down while
            // drawing units run up.
            pix = fz_new_pixmap_with_bbox(ctx, fz_device_rgb(ctx), fz_make_irect(0, 0, pw, ph), nullptr, 1);
            fz_clear_pixmap(ctx, pix);
            draw = fz_new_draw_device(ctx, fz_identity, pix);
            fz_fill_shade(ctx, draw, shade, fz_concat(ctm, toPixels), alpha, params);
            fz_close_device(ctx, draw);
        }
        fz_always(ctx) {
            fz_drop_device(ctx, draw);
        }
        fz_catch(ctx) {
            // Dropped here and not in fz_always, because after a good run the pixels are still to
            // be read from it.
            fz_drop_pixmap(ctx, pix);
            fz_rethrow(ctx);
        }
        ImageItem item;
        const bool ok = TakePixels(ctx, pix, item);
        fz_drop_pixmap(ctx, pix);
        if (!ok)
            return;
        // The unit square from the picture's top-left corner onto the box.
        const double m[6] = {w, 0, 0, -h, box.x0, box.y1};
        std::copy(m, m + 6, item.m);
        dev->content->order.emplace_back(2, dev->content->images.size());
        dev->content->images.push_back(std::move(item));
    })
}

void FillImage(fz_context* ctx, fz_device* devBase, fz_image* image, fz_matrix ctm, float, fz_color_params) {
    // Visibility is tested before decoding, so a picture outside the clip costs no memory for its
    // pixels. When decoding is refused nothing has been added to the lists yet.
    GUARDED({
        ImageItem item;
        Box box;
        for (auto [x, y] : {std::pair{0.f, 0.f}, {1.f, 0.f}, {0.f, 1.f}, {1.f, 1.f}})
            box.add(Apply(ctm, x, y));
        if (!Keep(dev, box))
            return;
        if (!DecodePixels(ctx, image, item))
            return;
        item.m[0] = ctm.a;
        item.m[1] = ctm.b;
        item.m[2] = ctm.c;
        item.m[3] = ctm.d;
        item.m[4] = ctm.e;
        item.m[5] = ctm.f;
        if (dev->options.imageClip) {
            // clip stays empty, meaning not clipped, unless it cuts off more than a rounding error
            // of 1e-9. A picture that just fills its clip is therefore shown without a boundary.
            const Box clip = CurrentClip(dev);
            if (clip.x0 > box.x0 + 1e-9 || clip.y0 > box.y0 + 1e-9 || clip.x1 < box.x1 - 1e-9 ||
                clip.y1 < box.y1 - 1e-9)
                item.clip = clip.intersect(box);
        }
        dev->content->order.emplace_back(2, dev->content->images.size());
        dev->content->images.push_back(std::move(item));
    })
}

// Runs the page through the gathering device into content, the page's lower-left corner at (insX,
// insY) in millimetres. A page cut short by an error still gives what was read before it; false only
// for a page that gave nothing at all.
bool GatherPage(fz_context* ctx, fz_page* page, const fz_rect& bounds, const ClipOptions& options, double insX,
                double insY, PageContent& content) {
    // Page space (y down from the top-left of the page box) to drawing units (y up, the page's
    // lower-left corner at the insertion point).
    const fz_matrix ctm = fz_make_matrix(float(kMmPerPoint), 0, 0, float(-kMmPerPoint),
                                         float(insX - kMmPerPoint * bounds.x0), float(insY + kMmPerPoint * bounds.y1));
    fz_cookie cookie{};
    GatherDevice* dev = nullptr;
    bool ran = true;
    // dev is set inside fz_try and read in fz_always, so it has to survive an error jump.
    fz_var(dev);
    fz_try(ctx) {
        dev = fz_new_derived_device(ctx, GatherDevice);
        dev->content = &content;
        dev->options = options;
        dev->cookie = &cookie;
        dev->failed = false;
        // The vector is constructed in place, in memory that MuPDF allocated. Using it without
        // this step would be undefined.
        new (&dev->clips) std::vector<Box>();
        // The page box in drawing units, the outermost clip when pageBorder is on. A page of 612
        // by 792 points becomes 215.9 by 279.4 mm, with its lower-left corner at the insertion
        // point.
        dev->page.x0 = insX;
        dev->page.y0 = insY;
        dev->page.x1 = insX + kMmPerPoint * (bounds.x1 - bounds.x0);
        dev->page.y1 = insY + kMmPerPoint * (bounds.y1 - bounds.y0);
        // MuPDF skips device calls whose callback is null, so only the kinds of drawing named here
        // reach the content.
        dev->base.fill_path = FillPath;
        dev->base.stroke_path = StrokePath;
        dev->base.clip_path = ClipPath;
        dev->base.clip_stroke_path = ClipStrokePath;
        dev->base.fill_text = FillText;
        dev->base.stroke_text = StrokeText;
        dev->base.clip_text = ClipText;
        dev->base.clip_stroke_text = ClipStrokeText;
        dev->base.fill_image = FillImage;
        dev->base.fill_shade = FillShade;
        dev->base.clip_image_mask = ClipImageMask;
        dev->base.pop_clip = PopClip;
        fz_run_page(ctx, page, &dev->base, ctm, &cookie);
        fz_close_device(ctx, &dev->base);
    }
    // Runs after success and after an error. The vector is destroyed by hand before the drop,
    // because MuPDF frees the memory without knowing of C++ destructors. dev is null if making the
    // device itself failed.
    fz_always(ctx) {
        if (dev) {
            dev->clips.~vector();
            fz_drop_device(ctx, &dev->base);
        }
    }
    fz_catch(ctx) {
        ran = false;
    }
    // A blank page that ran without an error is true with an empty order; an error after some
    // items is true as well. Only an error before the first item gives false.
    return ran || !content.order.empty();
}

// In square millimetres, the unit of the path boxes that IsPaper compares with it.
double PageArea(const fz_rect& bounds) {
    return kMmPerPoint * kMmPerPoint * (bounds.x1 - bounds.x0) * (bounds.y1 - bounds.y0);
}

// ---- entities ----

std::int16_t NearestLineWeight(double mm) {
    // The line weights a drawing knows, in hundredths of a millimetre and in rising order.
    static const int weights[] = {0, 5, 9, 13, 15, 18, 20, 25, 30, 35, 40, 50, 53,
                                  60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};
    // A damaged page's width may be any number: it is brought into range before it is rounded.
    const int hundredths = std::isfinite(mm) ? int(std::lround(std::clamp(mm * 100, 0.0, 1000.0))) : 0;
    // A later weight must be strictly nearer to win, so a tie goes to the thinner one: 0.353 mm is
    // 35 hundredths and gives 35, while 0.45 mm lies midway between 40 and 50 and gives 40.
    // Anything wider than the table ends at 211.
    int best = 0;
    for (int w : weights)
        if (std::abs(w - hundredths) < std::abs(best - hundredths))
            best = w;
    return std::int16_t(best);
}

// Black becomes the foreground colour so that a page reads on a dark view as on paper.
OdCmColor ColorOf(const Rgb& c) {
    OdCmColor color;
    if (c.r == 0 && c.g == 0 && c.b == 0)
        color.setColorIndex(7);
    else
        color.setRGB(c.r, c.g, c.b);
    return color;
}

OdGePoint3d P3(const Pt& p) {
    return OdGePoint3d(p.x, p.y, 0);
}

Pt Lerp(const Pt& a, const Pt& b, double t) {
    return Pt{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// Points of a sub-path with its curves flattened (for hatch loops).
std::vector<OdGePoint2d> Flatten(const SubPath& sub) {
    // Gives the start and then the end of each piece, with curves broken into short chords, and
    // works in drawing units.
    std::vector<OdGePoint2d> out;
    out.emplace_back(sub.start.x, sub.start.y);
    Pt cur = sub.start;
    for (const Segment& s : sub.segs) {
        if (!s.curve) {
            out.emplace_back(s.end.x, s.end.y);
        } else {
            // The length of the control polygon, which is never shorter than the curve, so the
            // number of steps errs on the fine side.
            const double len = std::hypot(s.c1.x - cur.x, s.c1.y - cur.y) + std::hypot(s.c2.x - s.c1.x, s.c2.y - s.c1.y) +
                               std::hypot(s.end.x - s.c2.x, s.end.y - s.c2.y);
            // Bounded before it becomes a count: a curve of a damaged page can be longer than any
            // count (or not a number at all).
            const double wanted = len / 0.25;
            // One step for each 0.25 units, from 4 up to 64: a length of 5 gives 20. A length that
            // is not a number fails both comparisons and ends at 4.
            const int steps = wanted >= 64 ? 64 : wanted > 4 ? int(wanted) : 4;
            for (int i = 1; i <= steps; ++i) {
                const double t = double(i) / steps, u = 1 - t;
                // The cubic Bezier formula. At i == steps u is 0, so the last point is exactly the
                // segment's end and the next piece joins without a gap.
                out.emplace_back(u * u * u * cur.x + 3 * u * u * t * s.c1.x + 3 * u * t * t * s.c2.x + t * t * t * s.end.x,
                                 u * u * u * cur.y + 3 * u * u * t * s.c1.y + 3 * u * t * t * s.c2.y + t * t * t * s.end.y);
            }
        }
        cur = s.end;
    }
    // Drop repeated points (a closing point equal to the start among them).
    std::vector<OdGePoint2d> clean;
    for (const OdGePoint2d& p : out)
        if (clean.empty() || std::hypot(p.x - clean.back().x, p.y - clean.back().y) > 1e-9)
            clean.push_back(p);
    // The result is a ring whose last point does not repeat the first. Code that needs a closed
    // line, as StrokeRuns does, has to add the first point again.
    if (clean.size() > 1 && std::hypot(clean.front().x - clean.back().x, clean.front().y - clean.back().y) <= 1e-9)
        clean.pop_back();
    return clean;
}

// Clip boxes are met exactly: what reaches out of its clip is cut at the clip's edges (curves flattened
// there).
OdGeClipBox2d ClipBoxOf(const PathItem& item) {
    return OdGeClipBox2d{item.clipBox.x0, item.clipBox.y0, item.clipBox.x1, item.clipBox.y1};
}

// Text of a page that names no font is shown in a face that has Chinese.
std::wstring FaceOf(const TextItem& item) {
    return item.font.empty() ? std::wstring(L"SimSun") : item.font;
}

// The fonts that show a text of the page here.
OdTextFonts FontsOf(const TextItem& item) {
    return OdFontLibrary::instance().resolveFace(FaceOf(item), item.bold, item.italic);
}

// One line of text as it goes into the drawing: where it starts, its capital height and width factor.
struct TextRun {
    OdGePoint2d at;
    std::wstring chars;
    double height = 0;
    double widthFactor = 1;
};

// Glyphs on one baseline that follow each other become one text; a gap of a few letters ends it.
std::vector<TextRun> TextRuns(const TextItem& item, const OdTextFonts& fonts) {
    std::vector<TextRun> runs;
    if (item.size <= 0)
        return runs;
    // Text height in a drawing is the height of capitals, while a PDF gives the em size. The
    // font's own ratio turns one into the other, with 0.7 when there is no TrueType face.
    const double cap = fonts.ttf ? fonts.ttf->capHeight() : 0.7;
    const double cs = std::cos(item.rotation), sn = std::sin(item.rotation);
    std::size_t i = 0;
    while (i < item.glyphs.size()) {
        std::wstring chars;
        const Glyph& first = item.glyphs[i];
        double along = 0;  // pen position along the baseline, from the first glyph
        std::size_t j = i;
        for (; j < item.glyphs.size(); ++j) {
            const Glyph& g = item.glyphs[j];
            const double dx = g.x - first.x, dy = g.y - first.y;
            // Turns the offset from the first glyph back by the text's rotation, which gives the
            // distance along the baseline and the distance off it.
            const double pos = dx * cs + dy * sn, off = -dx * sn + dy * cs;
            if (j > i) {
                const double gap = pos - along;
                // The limits grow with the text. At size 10 a run ends when a glyph sits more than
                // 2 off the baseline, more than 3 back or more than 15 ahead. The test is skipped
                // for the first glyph, so each pass takes at least one and the outer loop moves
                // on.
                if (std::fabs(off) > item.size * 0.2 || gap < -item.size * 0.3 || gap > item.size * 1.5)
                    break;
                // PDF files often leave out the space and just move the pen. At size 10 a gap
                // between 2 and 15 becomes one space, unless a space stands on either side
                // already.
                if (gap > item.size * 0.2 && (chars.empty() || chars.back() != L' ') && g.ch != L' ')
                    chars += L' ';
            }
            chars += g.ch;
            // The pen moves to the end of this glyph, so the next gap is measured from there and
            // not from the glyph's origin.
            along = pos + g.advance;
        }
        while (!chars.empty() && chars.back() == L' ')
            chars.pop_back();
        // A run of nothing but spaces gives no text; the loop still goes on from the glyph after
        // it.
        if (!chars.empty() && chars.find_first_not_of(L' ') != std::wstring::npos) {
            TextRun run;
            run.at = OdGePoint2d(first.x, first.y);
            run.height = item.size * cap;
            // The face that shows the text here may be wider or narrower than the page's own: the
            // width factor makes the text as long as it was on the page.
            run.widthFactor = item.widthFactor;
            // The width of the same characters in the face used here, at factor 1. If the page's
            // run is 50 long and this is 40, the factor becomes 1.25. It is held between 0.2 and
            // 5, and without a usable length on both sides the page's own factor stays.
            const double laidOut = odLayoutText(fonts, chars).width * item.size * cap;
            if (laidOut > 1e-9 && along > 1e-9)
                run.widthFactor = std::clamp(along / laidOut, 0.2, 5.0);
            run.chars = std::move(chars);
            runs.push_back(std::move(run));
        }
        i = j;
    }
    return runs;
}

// Near-white fills over half the page or more are the page's paper (and the panels laid on it), not
// part of the drawing: left out, the drawing reads on any background, black being the foreground.
bool IsPaper(const PageContent& content, const std::pair<int, std::size_t>& item, double pageArea) {
    // Strokes, texts and pictures are kept whatever their size; only a path can be paper, and
    // further down only a filled one.
    if (item.first != 0)
        return false;
    const PathItem& p = content.paths[item.second];
    // The area of the bounding box, not of the shape, so a large pale shape with holes counts by
    // its outer size.
    const double area = (p.box.x1 - p.box.x0) * (p.box.y1 - p.box.y0);
    return p.fill && area >= 0.5 * pageArea && p.color.r >= 240 && p.color.g >= 240 && p.color.b >= 240;
}

// Hands the page's pieces to the sink (fill, stroke, text, image) in the order the page draws them,
// its paper left out.
template <class Sink>
void PassInOrder(const PageContent& content, double pageArea, Sink& sink) {
    // The sink is a template parameter and needs only the four methods fill, stroke, text and
    // image. An exception from one of them ends the walk and is caught by the caller.
    for (const auto& entry : content.order) {
        if (IsPaper(content, entry, pageArea))
            continue;
        const auto& [kind, index] = entry;
        if (kind == 0) {
            const PathItem& path = content.paths[index];
            if (path.fill)
                sink.fill(path);
            else
                sink.stroke(path);
        } else if (kind == 1) {
            sink.text(content.texts[index]);
        } else {
            sink.image(content.images[index]);
        }
    }
}

// A path's sub-paths flattened into runs (closed ones back to their start), cut to its clip when it
// reaches out of it.
std::vector<std::vector<OdGePoint2d>> StrokeRuns(const PathItem& item) {
    std::vector<std::vector<OdGePoint2d>> runs;
    for (const SubPath& sub : item.subs) {
        if (sub.segs.empty())
            continue;
        std::vector<OdGePoint2d> pts = Flatten(sub);
        // Flatten leaves out the repeated closing point, so it is put back here. With only two
        // points the way back would just cover the same line again.
        if (sub.closed && pts.size() > 2)
            pts.push_back(pts.front());
        if (pts.size() < 2)
            continue;
        if (!item.cut) {
            runs.push_back(std::move(pts));
            continue;
        }
        // One sub-path can leave the clip and come back, so a single line may give several pieces,
        // or none when it lies outside.
        for (auto& piece : odgeClipPolyline(pts, ClipBoxOf(item)))
            runs.push_back(std::move(piece));
    }
    return runs;
}

// A filled path's rings, flattened and cut to its clip.
std::vector<std::vector<OdGePoint2d>> FillRings(const PathItem& item) {
    std::vector<std::vector<OdGePoint2d>> rings;
    for (const SubPath& sub : item.subs) {
        std::vector<OdGePoint2d> pts = Flatten(sub);
        if (item.cut)
            pts = odgeClipRing(pts, ClipBoxOf(item));
        // Fewer than three points enclose no area; this also drops a ring that the clip has cut
        // away.
        if (pts.size() >= 3)
            rings.push_back(std::move(pts));
    }
    return rings;
}

// The sink that makes entities. import() sets db, space and imageFolder before any piece is passed
// in, and space stays open for write during the whole walk. added is read even after a failure, to
// report how many entities went in.
struct Writer {
    OdDbDatabase* db;
    OdDbBlockTableRecordPtr space;
    std::wstring imageFolder;
    int added = 0;
    std::map<std::wstring, OdDbObjectId> styles;

    // The database defaults go first, so that the colour and weight set after them are the ones
    // that stay. Fills and texts give no weight and take it from the layer.
    void append(OdDbEntity* entity, const Rgb& color, OdDb::LineWeight weight = OdDb::kLnWtByLayer) {
        entity->setDatabaseDefaults(db);
        entity->setColor(ColorOf(color));
        entity->setLineWeight(weight);
        space->appendOdDbEntity(entity);
        ++added;
    }

    // What reaches out of its clip goes in as the lines and polylines of its cut runs.
    void strokeCut(const PathItem& item, OdDb::LineWeight weight) {
        for (const auto& piece : StrokeRuns(item)) {
            OdDbEntityPtr entity;
            if (piece.size() == 2) {
                OdDbLinePtr line = OdDbLine::createObject();
                line->setStartPoint(OdGePoint3d(piece[0].x, piece[0].y, 0));
                line->setEndPoint(OdGePoint3d(piece[1].x, piece[1].y, 0));
                entity = line.get();
            } else {
                OdDbPolylinePtr pline = OdDbPolyline::createObject();
                for (unsigned i = 0; i < piece.size(); ++i)
                    pline->addVertexAt(i, piece[i]);
                entity = pline.get();
            }
            append(entity.get(), item.color, weight);
        }
    }

    // Picks the simplest entity that is still exact: a spline as soon as one segment is a curve, a
    // line for a single open segment, a polyline for the rest. A path that has to be cut goes to
    // strokeCut instead, where curves become polylines.
    void stroke(const PathItem& item) {
        const std::int16_t weight = NearestLineWeight(item.width);
        if (item.cut) {
            strokeCut(item, OdDb::LineWeight(weight));
            return;
        }
        for (const SubPath& sub : item.subs) {
            if (sub.segs.empty())
                continue;
            const bool curved = std::any_of(sub.segs.begin(), sub.segs.end(), [](const Segment& s) { return s.curve; });
            OdDbEntityPtr entity;
            if (curved) {
                entity = spline(sub);
            } else if (sub.segs.size() == 1 && !sub.closed) {
                OdDbLinePtr line = OdDbLine::createObject();
                line->setStartPoint(P3(sub.start));
                line->setEndPoint(P3(sub.segs[0].end));
                entity = line.get();
            } else {
                // A closed square drawn with four segments ends at its start; that last point is
                // left out and the closed flag draws the side, which gives four vertices. Drawn
                // with three segments and a close it gives the same four.
                OdDbPolylinePtr pline = OdDbPolyline::createObject();
                unsigned n = 0;
                pline->addVertexAt(n++, OdGePoint2d(sub.start.x, sub.start.y));
                for (std::size_t i = 0; i < sub.segs.size(); ++i) {
                    const Pt& p = sub.segs[i].end;
                    // The segment back to the start of a closed path is the polyline's closing one.
                    if (sub.closed && i + 1 == sub.segs.size() && std::hypot(p.x - sub.start.x, p.y - sub.start.y) < 1e-9)
                        break;
                    pline->addVertexAt(n++, OdGePoint2d(p.x, p.y));
                }
                pline->setClosed(sub.closed);
                entity = pline.get();
            }
            // spline() gives null when the curve data are refused. That sub-path is skipped and
            // the others still go in.
            if (!entity)
                continue;
            append(entity.get(), item.color, OdDb::LineWeight(weight));
        }
    }

    // The sub-path's Beziers (lines raised to cubics) as one cubic spline, exact to the page.
    OdDbEntityPtr spline(const SubPath& sub) {
        std::vector<OdGePoint3d> ctrl{P3(sub.start)};
        Pt cur = sub.start;
        std::vector<Segment> segs = sub.segs;
        // A closed path that stops short of its start gets a straight segment back, since the
        // spline itself is not made as a closed one.
        if (sub.closed && std::hypot(cur.x - segs.back().end.x, cur.y - segs.back().end.y) > 1e-9) {
            Segment back;
            back.end = sub.start;
            segs.push_back(back);
        }
        for (const Segment& s : segs) {
            if (s.curve) {
                ctrl.push_back(P3(s.c1));
                ctrl.push_back(P3(s.c2));
            } else {
                // A straight line is a cubic whose control points lie at its thirds: from 0 to 9
                // they are 3 and 6. This lets lines and curves share one spline of degree 3.
                ctrl.push_back(P3(Lerp(cur, s.end, 1.0 / 3)));
                ctrl.push_back(P3(Lerp(cur, s.end, 2.0 / 3)));
            }
            ctrl.push_back(P3(s.end));
            cur = s.end;
        }
        const std::size_t n = segs.size();
        // Each joint is a triple knot, so the spline passes through it and keeps any corner there.
        // Two segments give 7 control points and the knots 0 0 0 0 1 1 1 2 2 2 2, which are 11,
        // the number of points plus degree plus one.
        std::vector<double> knots{0, 0, 0, 0};
        for (std::size_t i = 1; i < n; ++i)
            knots.insert(knots.end(), 3, double(i));
        knots.insert(knots.end(), 4, double(n));
        OdDbSplinePtr spline = OdDbSpline::createObject();
        if (spline->setNurbsData(3, false, false, false, ctrl, knots, {}) != eOk)
            return OdDbEntityPtr();
        return OdDbEntityPtr(spline.get());
    }

    // All rings of the path go into one hatch, so a ring inside another can act as a hole. If no
    // ring is accepted, the hatch is not added to the drawing.
    void fill(const PathItem& item) {
        OdDbHatchPtr hatch = OdDbHatch::createObject();
        hatch->setPattern(OdDbHatch::kPreDefined, L"SOLID");
        hatch->setHatchStyle(OdDbHatch::kNormal);
        int loops = 0;
        for (const auto& pts : FillRings(item)) {
            // One bulge for each point, all 0, since the rings are already flattened to straight
            // edges.
            if (hatch->appendLoop(OdDbHatch::kExternal | OdDbHatch::kPolyline, pts,
                                  std::vector<double>(pts.size(), 0.0)) == eOk)
                ++loops;
        }
        if (loops)
            append(hatch.get(), item.color);
    }

    // Finds or makes the text style for a font with its bold and italic settings. The map spares a
    // search of the table for each further text in the same face.
    OdDbObjectId styleFor(const TextItem& item) {
        const std::wstring key = item.font + (item.bold ? L"|b" : L"") + (item.italic ? L"|i" : L"");
        if (auto it = styles.find(key); it != styles.end())
            return it->second;
        OdDbSymbolTablePtr table = OdDbSymbolTable::cast(db->getTextStyleTableId().safeOpenObject(OdDb::kForWrite).get());
        std::wstring name = L"PDF_" + (item.font.empty() ? std::wstring(L"Standard") : item.font);
        for (wchar_t& c : name)
            if (wcschr(L"<>/\\\":;?*|=,`", c))
                c = L'_';
        if (item.bold)
            name += L"_Bold";
        if (item.italic)
            name += L"_Italic";
        // A style of this name may be in the drawing already, for instance from an earlier import.
        // It is then used as it is and no second record is added.
        OdDbObjectId id = table->getAt(OdString(name.c_str()));
        if (id.isNull()) {
            OdDbTextStyleTableRecordPtr style = OdDbTextStyleTableRecord::createObject();
            style->setName(OdString(name.c_str()));
            // Charset 134 (GB2312) lets the face carry Chinese; fontconfig finds the installed face.
            style->setFont(OdString(FaceOf(item).c_str()), item.bold, item.italic, 134, 0);
            id = table->add(style.get());
        }
        styles[key] = id;
        return id;
    }

    void text(const TextItem& item) {
        if (item.size <= 0)
            return;
        const OdDbObjectId style = styleFor(item);
        for (const TextRun& run : TextRuns(item, FontsOf(item))) {
            OdDbTextPtr text = OdDbText::createObject();
            text->setTextStyle(style);
            text->setPosition(OdGePoint3d(run.at.x, run.at.y, 0));
            text->setHeight(run.height);
            text->setRotation(item.rotation);
            text->setWidthFactor(run.widthFactor);
            text->setTextString(OdString(run.chars.c_str()));
            append(text.get(), item.color);
        }
    }

    // The picture as a PNG named by its content, so one picture used twice is written once.
    void image(const ImageItem& item) {
        std::vector<std::uint8_t> png;
        // The alpha channel is asked for only if some pixel is not fully opaque.
        const bool alpha = std::any_of(item.pixels.begin(), item.pixels.end(), [](std::uint32_t p) { return (p >> 24) != 255; });
        if (!np::gdi::EncodePng(item.pixels.data(), item.width, item.height, item.width, alpha, png))
            return;
        // The hash covers the encoded bytes, so equal pictures with equal encoding get the same
        // file name. The multiplication may wrap, which is well defined for an unsigned type.
        std::uint64_t hash = 1469598103934665603ULL;
        for (std::uint8_t b : png)
            hash = (hash ^ b) * 1099511628211ULL;
        // The name needs 7 + 16 + 4 characters and the closing zero, 28 in all, so it fits with
        // room to spare.
        char name[40];
        std::snprintf(name, sizeof name, "pdfimg_%016llx.png", static_cast<unsigned long long>(hash));
        std::error_code ec;
        const std::filesystem::path folder(OdString(imageFolder.c_str()).toUtf8());
        std::filesystem::create_directories(folder, ec);
        const std::filesystem::path file = folder / name;
        if (!std::filesystem::exists(file, ec)) {
            // Written under a temporary name and renamed when complete, so a write that breaks off
            // leaves no half picture under the final name for the exists() test to find later.
            const std::filesystem::path part = folder / (std::string(name) + ".part");
            {
                // The inner block closes the stream before the rename, because Windows does not
                // rename a file that is still open for writing. If the write or the rename fails,
                // the picture is left out and the import goes on.
                std::ofstream out(part, std::ios::binary);
                out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
                if (!out)
                    return;
            }
            std::filesystem::rename(part, file, ec);
            if (ec)
                return;
        }
        OdDbRasterImageDefPtr def = OdDbRasterImageDef::createObject();
        def->setSourceFileName(OdString::fromUtf8(file.string()));
        def->setSize(OdGePoint2d(item.width, item.height));
        // The definition goes into the database first, because the image refers to it by the id it
        // gets here.
        const OdDbObjectId defId = db->addOdDbObject(def.get());
        OdDbRasterImagePtr img = OdDbRasterImage::createObject();
        img->setDatabaseDefaults(db);
        img->setImageDefId(defId);
        img->setImageSize(OdGePoint2d(item.width, item.height));
        // The unit square maps with (0,1) at the picture's bottom-left (y runs down in picture terms).
        const double* m = item.m;
        // The point (0,1) of the unit square is the bottom-left corner, and the upward vector is
        // the downward one negated. With m = {w, 0, 0, -h, x0, y1} the origin is (x0, y1 - h), the
        // vectors (w, 0) and (0, h).
        const OdGePoint3d origin(m[2] + m[4], m[3] + m[5], 0);
        img->setOrientation(origin, OdGeVector3d(m[0], m[1], 0), OdGeVector3d(-m[2], -m[3], 0));
        img->setDisplayOpt(OdDbRasterImage::kShow, true);
        if (!item.clip.empty()) {
            // The clip box back in pixel coordinates (rows from the top).
            const double det = m[0] * m[3] - m[1] * m[2];
            // A picture squeezed to a line has no inverse matrix; it goes in without a clip
            // boundary instead of being divided by almost zero.
            if (std::fabs(det) > 1e-12) {
                auto toPixel = [&](double x, double y) {
                    const double dx = x - m[4], dy = y - m[5];
                    // The inverse of the 2 by 2 part of m. For a picture of 100 by 100 pixels on a
                    // box from (0,0) to (10,10), m is {10, 0, 0, -10, 0, 10}, det is -100, and the
                    // point (2,3) gives u = 0.2 and v = 0.7, so pixel (20, 70).
                    const double u = (dx * m[3] - dy * m[2]) / det, v = (-dx * m[1] + dy * m[0]) / det;
                    return OdGePoint2d(std::clamp(u, 0.0, 1.0) * item.width, std::clamp(v, 0.0, 1.0) * item.height);
                };
                // The flip of y turns lower into upper, so the two corners are sorted again by min
                // and max: a clip from (2,3) to (10,10) on that picture gives pixels (20,0) to
                // (100,70).
                OdGePoint2d a = toPixel(item.clip.x0, item.clip.y0), b = toPixel(item.clip.x1, item.clip.y1);
                img->setClipBoundary({OdGePoint2d(std::min(a.x, b.x), std::min(a.y, b.y)),
                                      OdGePoint2d(std::max(a.x, b.x), std::max(a.y, b.y))});
                img->setDisplayOpt(OdDbRasterImage::kClip, true);
            }
        }
        // Does not go through append(), since a picture gets no page colour or line weight here;
        // that is why the count is raised by hand.
        space->appendOdDbEntity(img.get());
        ++added;
    }
};

// A missing property and one that cannot be read as text both give an empty string, so callers
// treat empty as not set.
std::wstring PropString(const OdRxDictionary* props, const wchar_t* key) {
    OdRxObjectPtr value = props->getAt(key);
    if (!value)
        return {};
    try {
        return OdRxVariantValue(value)->getString().c_str();
    } catch (const OdError&) {
        return {};
    }
}

// The type of the fallback, or the one named in the call, picks the getter at compile time. A
// missing property or one of the wrong kind gives the fallback and not an error.
template <class T>
T PropNumber(const OdRxDictionary* props, const wchar_t* key, T fallback) {
    OdRxObjectPtr value = props->getAt(key);
    if (!value)
        return fallback;
    try {
        OdRxVariantValue v(value);
        if constexpr (std::is_same_v<T, bool>)
            return v->getBool();
        else if constexpr (std::is_floating_point_v<T>)
            return T(v->getDouble());
        else
            return T(v->getInt64());
    } catch (const OdError&) {
        return fallback;
    }
}

// Clipping as the properties ask (all on unless turned off).
ClipOptions ClipOptionsOf(const OdRxDictionary* props) {
    ClipOptions options;
    options.clip = PropNumber<bool>(props, L"UseClipping", true);
    options.pageBorder = PropNumber<bool>(props, L"UsePageBorderClipping", true);
    options.imageClip = PropNumber<bool>(props, L"UseImageClipping", true);
    return options;
}

}  // namespace

// The MuPDF state of one importer. The context keeps the address of budget and the stream reads
// straight from bytes, so both must stay in place until close() has run; for that reason the
// object is held by pointer and not moved.
struct OdPdfImport::Impl {
    AllocBudget budget;
    fz_alloc_context alloc{&budget, &BoundedMalloc, &BoundedRealloc, &BoundedFree};
    fz_context* ctx = nullptr;
    std::vector<unsigned char> bytes;
    fz_stream* stream = nullptr;
    fz_document* doc = nullptr;
    fz_page* page = nullptr;
    fz_rect bounds{};
    int pages = 0;
    int imported = 0;

    ~Impl() { close(); }

    // Resets the bounds with the page, so that no size of an earlier page is left over. Calling it
    // with no page loaded does nothing more than that.
    void closePage() {
        if (page)
            fz_drop_page(ctx, page);
        page = nullptr;
        bounds = fz_rect{};
    }

    // Dropped from the inside out, page, document, stream and then context, because each drop
    // still needs the context. The pointers are cleared afterwards, so a second call, such as the
    // destructor's, finds nothing to do.
    void close() {
        closePage();
        if (ctx) {
            if (doc)
                fz_drop_document(ctx, doc);
            if (stream)
                fz_drop_stream(ctx, stream);
            fz_drop_context(ctx);
        }
        doc = nullptr;
        stream = nullptr;
        ctx = nullptr;
        pages = 0;
    }
};

OdPdfImport::OdPdfImport() : m_impl(std::make_unique<Impl>()), m_props(odrxCreateRxDictionary()) {}

OdPdfImport::~OdPdfImport() = default;

// Closes the document before, first of all, so a failed load leaves the importer with no document
// and not with the old one. The file is read whole into bytes and MuPDF works from there, so it is
// not kept open on disk.
OdPdfImport::ImportResult OdPdfImport::loadDocument() {
    Impl& d = *m_impl;
    d.close();
    const std::wstring path = PropString(m_props.get(), L"PdfPath");
    if (path.empty())
        return bad_file;
    {
        std::error_code ec;
        const std::filesystem::path file(OdString(path.c_str()).toUtf8());
        // A missing file sets ec. An empty file and one over the limit are refused as well, before
        // any memory is set aside for them.
        const std::uintmax_t size = std::filesystem::file_size(file, ec);
        if (ec || size == 0 || size > kMaxFileBytes)
            return bad_file;
        std::ifstream in(file, std::ios::binary);
        d.bytes.resize(std::size_t(size));
        if (!in.read(reinterpret_cast<char*>(d.bytes.data()), std::streamsize(size)))
            return bad_file;
    }
    // The last argument caps MuPDF's cache of decoded resources at 64 MiB; the cache counts within
    // the larger limit of the allocator.
    d.ctx = fz_new_context(&d.alloc, nullptr, 64 << 20);
    if (!d.ctx)
        return fail;
    fz_set_warning_callback(d.ctx, &QuietMessage, nullptr);
    fz_set_error_callback(d.ctx, &QuietMessage, nullptr);
    const std::string password = OdString(PropString(m_props.get(), L"Password").c_str()).toUtf8();
    // volatile, because the value is written inside fz_try and read after a possible long jump.
    volatile ImportResult result = success;
    fz_context* ctx = d.ctx;
    fz_try(ctx) {
        fz_register_document_handlers(ctx);
        d.stream = fz_open_memory(ctx, d.bytes.data(), d.bytes.size());
        d.doc = fz_open_document_with_stream(ctx, "application/pdf", d.stream);
        // The password is tried only when the document asks for one. Pages are counted only after
        // that, so a wrong password leaves the count at 0 and keeps bad_password as the result.
        if (fz_needs_password(ctx, d.doc) && !fz_authenticate_password(ctx, d.doc, password.c_str()))
            result = bad_password;
        else
            d.pages = fz_count_pages(ctx, d.doc);
    }
    fz_catch(ctx) {
        result = bad_file;
    }
    if (result == success && d.pages <= 0)
        result = bad_file;
    // Whatever was opened before the error is released here, so the only document that stays open
    // is one that loaded in full.
    if (result != success)
        d.close();
    return result;
}

// The earlier page is dropped before the number is checked, so after an invalid number no page is
// loaded and import() answers page_not_loaded.
OdPdfImport::ImportResult OdPdfImport::loadPage() {
    Impl& d = *m_impl;
    if (!d.doc)
        return document_not_loaded;
    d.closePage();
    // Pages are numbered from 1 in the property and from 0 in MuPDF, hence number - 1 below: page
    // 3 is index 2.
    const int number = PropNumber<int>(m_props.get(), L"PageNumber", 1);
    if (number < 1 || number > d.pages)
        return invalid_page_number;
    volatile ImportResult result = success;
    fz_context* ctx = d.ctx;
    fz_try(ctx) {
        // A page-tree entry that is no page dictionary marks a damaged file; MuPDF would show it as
        // an empty page and the drawing would pass for the page.
        if (pdf_document* pdf = pdf_specifics(ctx, d.doc)) {
            // pdf_lookup_page_obj finds the entry by its index. The throw goes to the fz_catch
            // below and comes out as bad_file.
            if (!pdf_is_dict(ctx, pdf_lookup_page_obj(ctx, pdf, number - 1)))
                fz_throw(ctx, FZ_ERROR_GENERIC, "page %d is missing", number);
        }
        d.page = fz_load_page(ctx, d.doc, number - 1);
        d.bounds = fz_bound_page(ctx, d.page);
    }
    fz_catch(ctx) {
        result = bad_file;
    }
    // The page matrix and the paper test are both built on these bounds, so a page with an empty
    // or endless box is turned away here.
    if (result == success && (fz_is_empty_rect(d.bounds) || !std::isfinite(d.bounds.x1 - d.bounds.x0) ||
                              !std::isfinite(d.bounds.y1 - d.bounds.y0)))
        result = bad_file;
    if (result != success)
        d.closePage();
    return result;
}

// Reads the page in full before it touches the database, so a page that cannot be read leaves the
// drawing as it was. The count is reset first and therefore speaks of this call even when it
// returns early.
OdPdfImport::ImportResult OdPdfImport::import() {
    Impl& d = *m_impl;
    d.imported = 0;
    if (!d.doc)
        return document_not_loaded;
    if (!d.page)
        return page_not_loaded;
    OdRxObjectPtr dbValue = m_props->getAt(L"Database");
    OdDbDatabase* db = nullptr;
    if (dbValue) {
        // The property may hold the database wrapped in a variant or the object itself. Reading
        // the second kind as a variant throws, and the catch then casts the object directly.
        try {
            db = OdDbDatabase::cast(OdRxVariantValue(dbValue)->getRxObjectPtr().get()).get();
        } catch (const OdError&) {
            db = OdDbDatabase::cast(dbValue.get()).get();
        }
    }
    if (!db)
        return bad_database;

    const ClipOptions options = ClipOptionsOf(m_props.get());
    const double insX = PropNumber<double>(m_props.get(), L"InsertionPointX", 0.0);
    const double insY = PropNumber<double>(m_props.get(), L"InsertionPointY", 0.0);

    PageContent content;
    if (!GatherPage(d.ctx, d.page, d.bounds, options, insX, insY, content))
        return bad_file;

    Writer writer;
    writer.db = db;
    try {
        // Inside the try, because a safe open reports failure by throwing, and that must end as a
        // result code like the others.
        writer.space = OdDbBlockTableRecord::cast(db->getModelSpaceId().safeOpenObject(OdDb::kForWrite).get());
        if (!writer.space)
            return bad_database;
        std::wstring folder = PropString(m_props.get(), L"ImageFolder");
        // Used when the ImageFolder property is not set. The temp folder comes from the database's
        // own services, or from a plain default object if it has none.
        if (folder.empty()) {
            OdDbHostAppServices fallback;
            OdDbHostAppServices* services = db->appServices() ? db->appServices() : &fallback;
            folder = (std::filesystem::path(services->getTempPath().toUtf8()) / "NorvoPlanora-pdf-images").wstring();
        }
        writer.imageFolder = folder;
        PassInOrder(content, PageArea(d.bounds), writer);
    } catch (...) {
        // The kit's errors and any other (memory) leave only as the importer's result.
        d.imported = writer.added;
        // Entities added before the error stay in model space; importedCount() tells how many
        // there are, so a caller can decide whether to undo them.
        return fail;
    }
    d.imported = writer.added;
    // A blank page is a page read well.
    return success;
}

namespace {

// The page's pieces as the flat geometry of an underlay's page.
struct PageItems {
    // Refers to the caller's page and adds to it, so that page must outlive this object.
    OdGiUnderlayPage& page;
    using Item = OdGiUnderlayPage::Item;

    // The rings lie one after the other in a single list and ringSizes tells where each one ends:
    // rings of 4 and 3 points give 7 points and the sizes 4, 3.
    void fill(const PathItem& path) {
        Item item;
        item.kind = Item::kFill;
        item.color = ColorOf(path.color).entityColor();
        for (const auto& ring : FillRings(path)) {
            item.points.insert(item.points.end(), ring.begin(), ring.end());
            item.ringSizes.push_back(std::uint32_t(ring.size()));
        }
        if (!item.ringSizes.empty())
            page.items.push_back(std::move(item));
    }

    // Curves are flattened here in each case, since the item holds only points; the same stroke
    // written to a database keeps them as splines. Each run becomes an item of its own.
    void stroke(const PathItem& path) {
        for (auto& run : StrokeRuns(path)) {
            Item item;
            item.kind = Item::kStroke;
            item.color = ColorOf(path.color).entityColor();
            item.lineWeight = NearestLineWeight(path.width);
            item.points = std::move(run);
            page.items.push_back(std::move(item));
        }
    }

    // Uses the same runs as Writer::text, so an underlay and an import split the text in the same
    // places. The face name is stored in place of a text style.
    void text(const TextItem& text) {
        for (TextRun& run : TextRuns(text, FontsOf(text))) {
            Item item;
            item.kind = Item::kText;
            item.color = ColorOf(text.color).entityColor();
            item.text = std::move(run.chars);
            item.face = FaceOf(text);
            item.bold = text.bold;
            item.italic = text.italic;
            item.position = run.at;
            item.height = run.height;
            item.rotation = text.rotation;
            item.widthFactor = run.widthFactor;
            page.items.push_back(std::move(item));
        }
    }

    // A picture with the outline of its part that shows (the picture cut by its clip).
    void image(const ImageItem& image) {
        Item item;
        item.kind = Item::kImage;
        // The pixels are handed over in memory, so unlike an import this writes no picture file.
        item.image = odGiImageOfStraightPixels(image.width, image.height, image.pixels);
        std::copy(image.m, image.m + 6, item.m);
        const double* m = image.m;
        // The corners go round the edge of the picture and not row by row, so that they form a
        // proper ring for the clipping below.
        std::vector<OdGePoint2d> quad;
        for (auto [x, y] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}})
            quad.emplace_back(m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]);
        item.points = image.clip.empty()
                          ? quad
                          : odgeClipRing(quad, OdGeClipBox2d{image.clip.x0, image.clip.y0, image.clip.x1, image.clip.y1});
        // A picture that its clip hides entirely is left with fewer than three points and is
        // dropped.
        if (item.points.size() >= 3)
            page.items.push_back(std::move(item));
    }
};

}  // namespace

// Reads the loaded page with its lower-left corner at (0,0); the insertion point properties play
// no part here. If the page cannot be gathered the caller's object stays untouched, while a
// failure later on leaves it empty and not half filled.
OdPdfImport::ImportResult OdPdfImport::readPage(OdGiUnderlayPage& page) {
    Impl& d = *m_impl;
    if (!d.doc)
        return document_not_loaded;
    if (!d.page)
        return page_not_loaded;
    PageContent content;
    if (!GatherPage(d.ctx, d.page, d.bounds, ClipOptionsOf(m_props.get()), 0, 0, content))
        return bad_file;
    try {
        // Starts from an empty page, so items of an earlier read do not mix with the new ones.
        page = OdGiUnderlayPage();
        page.width = pageWidth();
        page.height = pageHeight();
        PageItems items{page};
        PassInOrder(content, PageArea(d.bounds), items);
    } catch (...) {
        // Memory and the kit's errors leave only as the result.
        page = OdGiUnderlayPage();
        return fail;
    }
    return success;
}

int OdPdfImport::pageCount() const {
    return m_impl->pages;
}

// In millimetres, and 0 as long as no page is loaded.
double OdPdfImport::pageWidth() const {
    return m_impl->page ? kMmPerPoint * (m_impl->bounds.x1 - m_impl->bounds.x0) : 0.0;
}

double OdPdfImport::pageHeight() const {
    return m_impl->page ? kMmPerPoint * (m_impl->bounds.y1 - m_impl->bounds.y0) : 0.0;
}

// The count from the latest import(), a failed one included. readPage and loading another document
// leave it unchanged.
int OdPdfImport::importedCount() const {
    return m_impl->imported;
}

OdPdfImportPtr OdPdfImportModule::create() {
    return OdPdfImport::createObject();
}

OdRxModule* odPdfImportModuleEntry() {
    return new OdPdfImportModule();
}

// Registers entry functions under fixed names; code that loads a module by name must use the same
// ones. All three are registered together, so one call makes import, underlay pages and raster
// services available.
void odPdfImportRegisterModule() {
    odrxDynamicLinker()->registerBuiltinModule(L"TD_PdfImport", &odPdfImportModuleEntry);
    // Underlays read their pages through the same reading of a page.
    odrxDynamicLinker()->registerBuiltinModule(kOdGiPdfUnderlayPagesModuleName, &odPdfUnderlayPagesModuleEntry);
    odrxDynamicLinker()->registerBuiltinModule(L"RxPdfToRasterServices", &odPdfToRasterModuleEntry);
}

#include "kit/gs/GsDevice.h"

#include "kit/gs/GsVectorSink.h"

#include "kit/runtime/OdThreads.h"

#include <cairo-ft.h>
#include <malloc.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/Utf8.h"
#include "platform/gdi/GlyphCacheLock.h"

namespace {

// One Cairo face per FreeType face, made once and kept with the face it wraps.
cairo_font_face_t* cairoFaceFor(const OdTrueTypeFacePtr& face) {
    static std::mutex mutex;
    static std::map<const OdTrueTypeFace*, std::pair<OdTrueTypeFacePtr, cairo_font_face_t*>> faces;
    std::lock_guard lock(mutex);
    auto it = faces.find(face.get());
    if (it != faces.end())
        return it->second.second;
    FT_Face ft = face->renderFace();
    cairo_font_face_t* cf = ft ? cairo_ft_font_face_create_for_ft_face(ft, FT_LOAD_NO_HINTING) : nullptr;
    faces[face.get()] = {face, cf};
    return cf;
}

struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;  // X = a x + c y + e, Y = b x + d y + f
    void apply(const OdGePoint2d& p, double& x, double& y) const {
        x = a * p.x + c * p.y + e;
        y = b * p.x + d * p.y + f;
    }
};

// Runs part(0) .. part(count - 1) on at most threads threads, each taking the next part left, so that
// a thread slowed by other work leaves what it has not begun to the others.
template <typename Part>
void runShared(unsigned threads, unsigned count, Part part) {
    std::atomic<unsigned> next{0};
    odRunOnThreads(std::max(1u, std::min(threads, count)), [&](unsigned) {
        for (unsigned i; (i = next.fetch_add(1)) < count;)
            part(i);
    });
}

constexpr double kFar = 1e6;
// A device pixel coordinate as an integer; far past any device, clamped while still a double.
inline int pixelOf(double v) {
    return odGsClampToInt(v, -(1 << 30), 1 << 30);
}

// Cuts a segment to a rectangle (Liang-Barsky); false when nothing of it is inside.
bool clipSegment(double& ax, double& ay, double& bx, double& by, double x0, double y0, double x1, double y1) {
    double t0 = 0, t1 = 1, dx = bx - ax, dy = by - ay;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ax - x0, x1 - ax, ay - y0, y1 - ay};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        double r = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
        if (t0 > t1)
            return false;
    }
    double nax = ax + t0 * dx, nay = ay + t0 * dy;
    bx = ax + t1 * dx;
    by = ay + t1 * dy;
    ax = nax;
    ay = nay;
    return true;
}

// A block picture drawn once into a recording, for the placements that paint it; keyed by the picture
// and its scale on the device.
struct Form {
    cairo_surface_t* surface = nullptr;
    double widest = 0;  // the widest line drawn in it, device units
    int sinkForm = -1;  // the form of a device's own vector file
};
using Forms = std::map<std::pair<const OdGiDisplayList*, int>, Form>;

class Painter {
public:
    // (vx0, vy0)-(vx1, vy1): the view in device pixels; write: the pixels this painter may change (a
    // band of the device and the invalidated part); originY: the device row of the target's first row.
    Painter(cairo_t* cr, const OdGsDevice& dev, const Affine& xf, double vx0, double vy0, double vx1,
            double vy1, const OdGsDCRect& write, int originY)
        : m_cr(cr), m_dev(dev), m_xf(xf), m_x0(vx0), m_y0(vy0), m_x1(vx1), m_y1(vy1), m_originY(originY) {
        m_wx0 = int(write.m_min.x);
        m_wy0 = int(write.m_min.y);
        m_wx1 = int(write.m_max.x);
        m_wy1 = int(write.m_max.y);
        // Thin lines go straight into the pixels of an image surface when anti-aliasing is off: Cairo's
        // general stroker costs far more per short segment.
        cairo_surface_t* target = cairo_get_target(cr);
        if (!odGsGetBoolProperty(&dev, L"AntiAliasing", false) &&
            cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE &&
            (cairo_image_surface_get_format(target) == CAIRO_FORMAT_ARGB32 ||
             cairo_image_surface_get_format(target) == CAIRO_FORMAT_RGB24)) {
            m_target = target;
            m_pixels = cairo_image_surface_get_data(target);
            m_stride = cairo_image_surface_get_stride(target);
            m_cx0 = pixelOf(std::ceil(vx0));
            m_cy0 = pixelOf(std::ceil(vy0));
            m_cx1 = pixelOf(std::floor(vx1));
            m_cy1 = pixelOf(std::floor(vy1));
            m_wx0 = std::max(m_wx0, 0);
            m_wy0 = std::max(m_wy0, originY);
            m_wx1 = std::min(m_wx1, cairo_image_surface_get_width(target));
            m_wy1 = std::min(m_wy1, originY + cairo_image_surface_get_height(target));
        }
        m_sink = dev.vectorSink();
        m_raster = !m_sink && cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE;
        m_ppm = dev.lineWeightPixelsPerMm();
        m_scale = std::sqrt(std::abs(xf.a * xf.d - xf.b * xf.c));
        m_minWidth = odGsGetDoubleProperty(&dev, L"MinimalWidth", 1.0);
        if (!(m_minWidth > 0))
            m_minWidth = 0.1;
    }

    // subset: the primitives to consider (ascending), null for all.
    void paint(const OdGiDisplayList& list, const std::unordered_set<OdDbObjectId>* only, ODCOLORREF* forced,
               bool dashed, const std::vector<std::uint32_t>* subset = nullptr) {
        if (subset)
            paintSome(list, only, forced, dashed, subset->data(), subset->size());
        else
            paintSome(list, only, forced, dashed, nullptr, list.prims.size());
    }

    // The count primitives listed at subset (ascending), or the first count when it is null.
    void paintSome(const OdGiDisplayList& list, const std::unordered_set<OdDbObjectId>* only, ODCOLORREF* forced,
                   bool dashed, const std::uint32_t* subset, std::size_t total) {
        startList(list, only, forced, dashed);
        for (std::size_t k = 0; k < total; ++k)
            paintAt(list, subset ? std::size_t(subset[k]) : k);
        endList();
    }

    // The device box of points: what the painter's culls test, the same way everywhere.
    void deviceBox(const OdGePoint2d* pts, std::uint32_t count, double& bx0, double& by0, double& bx1,
                   double& by1) const {
        bx0 = 1e300, by0 = 1e300, bx1 = -1e300, by1 = -1e300;
        for (std::uint32_t i = 0; i < count; ++i) {
            double x, y;
            m_xf.apply(pts[i], x, y);
            bx0 = std::min(bx0, x);
            by0 = std::min(by0, y);
            bx1 = std::max(bx1, x);
            by1 = std::max(by1, y);
        }
    }
    // How far past the view a primitive of this lineweight may lie and still reach into it.
    double cullPad(double lineWeight) const { return 0.5 + (m_ppm > 0 ? lineWeight / 100.0 * m_ppm : 1); }

    // What a plan of a band's primitives says of one: the one-pixel segments it is (ends in device
    // pixels), or that it is painted the general way, or not at all.
    enum class Plan { kCulled, kSegments, kGeneral };
    struct Segment {
        double ax, ay, bx, by;
    };
    // The plan of the primitive at index of a top-level list for a pass of the main drawing (no
    // highlight, no draft): segments are what paintPrim draws of it straight into the pixels, with the
    // same ends, in its colour argb; y0..y1 its box's device rows, pad the rows past them its cull allows.
    Plan plan(const OdGiDisplayList& list, std::size_t index, std::vector<Segment>& segs, std::uint32_t& argb,
              double& y0, double& y1, double& pad) {
        const OdGiPrimitive& prim = list.prims[index];
        if (!m_pixels || prim.kind == OdGiPrimitive::kInstance || prim.count == 0 || prim.alpha != 255)
            return Plan::kGeneral;
        const OdGiPrimitiveLinks& links = list.linksOf(prim);
        if (links.clip >= 0)
            return Plan::kGeneral;
        const OdGePoint2d* pts = list.points.data() + prim.first;
        double bx0, by0, bx1, by1;
        deviceBox(pts, prim.count, bx0, by0, bx1, by1);
        if (!std::isfinite(bx0) || !std::isfinite(by0) || !std::isfinite(bx1) || !std::isfinite(by1))
            return Plan::kGeneral;
        const double lineWeight = lineWeightOf(prim);
        pad = cullPad(lineWeight);
        // As paintPrim culls, but for the rows of the band, which are left to the caller.
        if (bx1 < m_x0 - pad || bx0 > m_x1 + pad || by1 < m_y0 - pad || by0 > m_y1 + pad ||
            bx1 < m_wx0 - pad || bx0 > m_wx1 + pad)
            return Plan::kCulled;
        y0 = by0;
        y1 = by1;
        double width = m_minWidth;
        if (m_ppm > 0)
            width = std::max(m_minWidth, lineWeight / 100.0 * m_ppm);
        argb = opaquePixel(colorOf(prim.color));
        segs.clear();
        if (prim.kind == OdGiPrimitive::kText) {
            if (links.text < 0 || prim.count != 4)
                return Plan::kGeneral;
            const OdGiTextPlacement& tp = list.texts[std::size_t(links.text)];
            if (std::hypot(tp.m[2], tp.m[3]) * m_scale >= 1.5)
                return Plan::kGeneral;
            Segment s;
            m_xf.apply(OdGePoint2d((pts[0].x + pts[3].x) / 2, (pts[0].y + pts[3].y) / 2), s.ax, s.ay);
            m_xf.apply(OdGePoint2d((pts[1].x + pts[2].x) / 2, (pts[1].y + pts[2].y) / 2), s.bx, s.by);
            segs.push_back(s);
            return Plan::kSegments;
        }
        if (prim.kind != OdGiPrimitive::kPolyline || width > 1)
            return Plan::kGeneral;
        double ax, ay, bx, by;
        m_xf.apply(pts[0], ax, ay);
        if (prim.count == 1)
            segs.push_back({ax, ay, ax, ay});
        for (std::uint32_t i = 1; i < prim.count; ++i, ax = bx, ay = by) {
            m_xf.apply(pts[i], bx, by);
            segs.push_back({ax, ay, bx, by});
        }
        if (prim.closed && prim.count > 2) {
            m_xf.apply(pts[0], bx, by);
            segs.push_back({ax, ay, bx, by});
        }
        return Plan::kSegments;
    }

    // The quick cull's window (layout units) of device pixels x0..x1, y0..y1 under xf, with room for
    // the widest lineweight; false for a turned view, which has none.
    static bool quickCullWindow(const Affine& xf, double ppm, double x0, double y0, double x1, double y1,
                                double (&q)[4]) {
        if (!(xf.b == 0 && xf.c == 0 && xf.a != 0 && xf.d != 0))
            return false;
        double margin = 2 + (ppm > 0 ? 2000 / 100.0 * ppm : 1);  // the widest lineweight
        double ax = (x0 - margin - xf.e) / xf.a, bx = (x1 + margin - xf.e) / xf.a;
        double ay = (y0 - margin - xf.f) / xf.d, by = (y1 + margin - xf.f) / xf.d;
        q[0] = std::min(ax, bx);
        q[1] = std::min(ay, by);
        q[2] = std::max(ax, bx);
        q[3] = std::max(ay, by);
        return true;
    }

    // Painting from a plan, in its order: one-pixel segments as paintPrim draws them, and primitives of
    // the lists of a block's chunks between them.
    void paintSegment(double ax, double ay, double bx, double by, std::uint32_t argb) {
        setClip(-1);
        m_alpha = 255;
        flush();
        goDirect();
        directClip(-1);
        line(ax, ay, bx, by, argb);
    }
    // The pixels of the ends of a segment that line would draw without cutting it (both ends inside
    // the view's pixels, which a primitive without a clip is drawn within), in two bytes each; false
    // for any other, painted from its ends as they are.
    bool pixelEnds(const Segment& s, std::int16_t (&p)[4]) const {
        if (!(std::min(s.ax, s.bx) >= m_cx0 && std::max(s.ax, s.bx) < m_cx1 && std::min(s.ay, s.by) >= m_cy0 &&
              std::max(s.ay, s.by) < m_cy1) ||
            m_cx0 < 0 || m_cy0 < 0 || m_cx1 > 32767 || m_cy1 > 32767)
            return false;
        p[0] = std::int16_t(pixelOf(std::floor(s.ax)));
        p[1] = std::int16_t(pixelOf(std::floor(s.ay)));
        p[2] = std::int16_t(pixelOf(std::floor(s.bx)));
        p[3] = std::int16_t(pixelOf(std::floor(s.by)));
        return true;
    }
    void paintPixelSegment(int ax, int ay, int bx, int by, std::uint32_t argb) {
        setClip(-1);
        m_alpha = 255;
        flush();
        goDirect();
        directClip(-1);
        pixelLine(ax, ay, bx, by, argb);
    }
    void paintPlanned(const OdGiDisplayList& list, std::size_t index) {
        if (m_top != &list) {
            endList();
            startList(list, nullptr, nullptr, false);
        }
        paintAt(list, index);
    }
    void endPlan() {
        endList();
        m_top = nullptr;
    }

    // Draft: text as its box, areas as their outlines (a frame that must be quick).
    void setDraft(bool draft) { m_draft = draft; }
    // Highlighted paths the highlight pass also draws (besides the top-level entities of `only`).
    void setHighlightedPaths(const std::set<std::vector<OdDbObjectId>>* paths) { m_paths = paths; }
    // Pictures placed by several references are drawn once into recordings that each placement paints
    // (a vector surface then keeps one form of each).
    void setForms(Forms* forms) { m_forms = forms; }

private:
    void startList(const OdGiDisplayList& list, const std::unordered_set<OdDbObjectId>* only, ODCOLORREF* forced,
                   bool dashed) {
        m_top = &list;
        m_only = only;
        m_forced = forced;
        m_dashed = dashed;
        // The write window in layout units, for a cheap first cull (views without rotation only).
        m_quickCull = quickCullWindow(m_xf, m_ppm, m_wx0, m_wy0, m_wx1, m_wy1, m_quick);
    }
    void paintAt(const OdGiDisplayList& list, std::size_t index) {
        const OdGiPrimitive& prim = list.prims[index];
        if (m_quickCull) {
            double b[4];
            if (list.primBox(index, b) &&
                (b[2] < m_quick[0] || b[0] > m_quick[2] || b[3] < m_quick[1] || b[1] > m_quick[3]))
                return;
        }
        const std::int32_t clip = list.linksOf(prim).clip;
        if (prim.kind == OdGiPrimitive::kInstance)
            paintInstance(list, index, prim.entity, clip);
        else
            paintPrim(list, prim, prim.entity, clip, list.points.data() + prim.first);
    }
    void endList() {
        flush();
        setClip(-1);
        leaveDirect();
    }
    bool m_quickCull = false;
    double m_quick[4] = {0, 0, 0, 0};

    // Whether the top-level entity (an index into the painted list's entities) or a chain starting
    // with it is among those the pass paints.
    bool chosen(std::int32_t entity, const OdGiDisplayList& list, std::int32_t path) {
        if (!m_only)
            return true;
        if (entity < 0)
            return false;
        const OdDbObjectId& top = m_top->entities[std::size_t(entity)];
        if (m_only->count(top))
            return true;
        // Highlighted paths: the primitive's chain begins with one of them.
        if (!m_paths || m_paths->empty())
            return false;
        const OdDbObjectId* chain = nullptr;
        std::size_t chainSize = 0;
        if (!m_at.empty()) {
            double m[6];
            if (m_at.chain(list, path, m_ids, m)) {
                chain = m_ids.data();
                chainSize = m_ids.size();
            }
        } else if (path >= 0) {
            const OdGiPath& p = list.paths[std::size_t(path)];
            chain = list.chainOf(p);
            chainSize = p.idCount;
        }
        for (const auto& h : *m_paths) {
            if (h.empty())
                continue;
            bool match = chainSize == 0 ? (h.size() == 1 && h[0] == top)
                                        : h.size() <= chainSize && std::equal(h.begin(), h.end(), chain);
            if (match)
                return true;
        }
        return false;
    }

    // An instance of a block picture (the primitive index of list, which lies inside the placements
    // of m_at): its primitives, placed, with the entity and clip of the top-level instance.
    void paintInstance(const OdGiDisplayList& list, std::size_t index, std::int32_t entity, std::int32_t clip) {
        const std::int32_t placed = list.linksOf(list.prims[index]).instance;
        if (placed < 0)
            return;
        const OdGiInstance& inst = list.instances[std::size_t(placed)];
        if (!inst.picture || (!m_paths && m_only && (entity < 0 || !m_only->count(m_top->entities[std::size_t(entity)]))))
            return;
        // Passed over when its box lies outside the view and the part painted.
        const double* b = inst.box;
        OdGePoint2d corners[4] = {{b[0], b[1]}, {b[2], b[1]}, {b[2], b[3]}, {b[0], b[3]}};
        m_at.mapPoints(corners, 4, m_pts);
        double bx0, by0, bx1, by1;
        deviceBox(m_pts.data(), std::uint32_t(m_pts.size()), bx0, by0, bx1, by1);
        double pad = 2 + (m_ppm > 0 ? 2000 / 100.0 * m_ppm : 1);
        if (bx1 < m_x0 - pad || bx0 > m_x1 + pad || by1 < m_y0 - pad || by0 > m_y1 + pad ||
            by1 < m_wy0 - pad || by0 > m_wy1 + pad || bx1 < m_wx0 - pad || bx0 > m_wx1 + pad)
            return;
        if (m_forms && m_at.empty() && !m_only && !m_forced && !m_dashed && !m_draft &&
            paintForm(inst, clip, bx0, by0, bx1, by1))
            return;
        m_at.push(list, inst);
        const OdGiDisplayList& picture = *inst.picture;
        for (std::size_t i = 0; i < picture.prims.size(); ++i) {
            const OdGiPrimitive& p = picture.prims[i];
            if (p.kind == OdGiPrimitive::kInstance) {
                paintInstance(picture, i, entity, clip);
                continue;
            }
            m_at.mapPoints(picture.points.data() + p.first, p.count, m_placed);
            paintPrim(picture, p, entity, clip, m_placed.data());
        }
        m_at.pop();
    }

    // The picture of the instance through a recording made once for its scale and handedness on this
    // device; false when it is not drawn so: coordinates beyond what a recording keeps exactly, or a
    // placement not wholly inside the part painted (whose analysis by a vector file would cost each
    // further placement dearly).
    bool paintForm(const OdGiInstance& inst, std::int32_t clip, double bx0, double by0, double bx1, double by1) {
        const double* m = inst.m;
        Affine t{m_xf.a * m[0] + m_xf.c * m[1], m_xf.b * m[0] + m_xf.d * m[1],
                 m_xf.a * m[2] + m_xf.c * m[3], m_xf.b * m[2] + m_xf.d * m[3],
                 m_xf.a * m[4] + m_xf.c * m[5] + m_xf.e, m_xf.b * m[4] + m_xf.d * m[5] + m_xf.f};
        double det = t.a * t.d - t.b * t.c;
        double k = std::sqrt(std::abs(det));
        if (!(k > 0) || !std::isfinite(k))
            return false;
        // The recording is drawn at the device's scale (so line widths and text sizes are the device's),
        // upright or mirrored as the placement is; what is left to each placement is a turn and a shift.
        double ky = det < 0 ? -k : k;
        const OdGiDisplayList& picture = *inst.picture;
        double reach = 0;
        for (const OdGePoint2d& q : picture.hull)
            reach = std::max({reach, std::abs(q.x * k), std::abs(q.y * k)});
        if (!(reach < kFar / 4))
            return false;
        // Keyed by the scale to about six digits (references of one look differ in the last bits).
        int scaleKey = int(std::lround(std::log(k) * 1e6)) * 2 + (det < 0 ? 1 : 0);
        auto key = std::make_pair(&picture, scaleKey);
        auto it = m_forms->find(key);
        if (it == m_forms->end() && m_sink) {
            // Drawn into the file's own form, between what this painter has drawn and what follows.
            flush();
            const long far = long(kFar);
            int id = m_sink->beginForm();
            Painter inner(m_cr, m_dev, Affine{k, 0, 0, ky, 0, 0}, -kFar, -kFar, kFar, kFar,
                          OdGsDCRect(-far, far, -far, far), 0);
            inner.setForms(m_forms);
            inner.paint(picture, nullptr, nullptr, false);
            m_sink->endForm();
            Form form{nullptr, inner.m_widest};
            form.sinkForm = id;
            it = m_forms->emplace(key, form).first;
        } else if (it == m_forms->end()) {
            cairo_surface_t* rec = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
            cairo_t* rcr = cairo_create(rec);
            cairo_set_antialias(rcr, cairo_get_antialias(m_cr));
            cairo_set_line_cap(rcr, CAIRO_LINE_CAP_ROUND);
            cairo_set_line_join(rcr, CAIRO_LINE_JOIN_ROUND);
            const long far = long(kFar);
            Painter inner(rcr, m_dev, Affine{k, 0, 0, ky, 0, 0}, -kFar, -kFar, kFar, kFar,
                          OdGsDCRect(-far, far, -far, far), 0);
            inner.setForms(m_forms);
            inner.paint(picture, nullptr, nullptr, false);
            cairo_destroy(rcr);
            it = m_forms->emplace(key, Form{rec, inner.m_widest}).first;
        }
        double pad = 2 + it->second.widest / 2;
        if (bx0 < m_wx0 + pad || by0 < m_wy0 + pad || bx1 > m_wx1 - pad || by1 > m_wy1 - pad)
            return false;
        m_widest = std::max(m_widest, it->second.widest);
        flush();
        leaveDirect();
        setClip(clip);
        if (m_sink) {
            const double place[6] = {t.a / k, t.b / k, t.c / ky, t.d / ky, t.e, t.f};
            m_sink->placeForm(it->second.sinkForm, place);
            return true;
        }
        cairo_matrix_t place;
        cairo_matrix_init(&place, t.a / k, t.b / k, t.c / ky, t.d / ky, t.e, t.f);
        cairo_save(m_cr);
        cairo_transform(m_cr, &place);
        cairo_set_source_surface(m_cr, it->second.surface, 0, 0);
        cairo_paint(m_cr);
        cairo_restore(m_cr);
        return true;
    }

    // One primitive of list (placed by m_at when it lies in a picture), its points pts in the painted
    // list's coordinates.
    void paintPrim(const OdGiDisplayList& list, const OdGiPrimitive& prim, std::int32_t entity, std::int32_t clip,
                   const OdGePoint2d* pts) {
        // Outlines only: the highlight trace, and draft frames (text as boxes, areas unfilled).
        const bool outline = m_dashed || m_draft;
        const bool dashed = m_dashed;
        ODCOLORREF* forced = m_forced;
        const OdGiPrimitiveLinks& links = list.linksOf(prim);
        if (!chosen(entity, list, links.path))
            return;
        // Cull what lies wholly outside the view.
        double bx0, by0, bx1, by1;
        deviceBox(pts, prim.count, bx0, by0, bx1, by1);
        const double lineWeight = lineWeightOf(prim);
        double pad = cullPad(lineWeight);
        if (bx1 < m_x0 - pad || bx0 > m_x1 + pad || by1 < m_y0 - pad || by0 > m_y1 + pad)
            return;
        if (by1 < m_wy0 - pad || by0 > m_wy1 + pad || bx1 < m_wx0 - pad || bx0 > m_wx1 + pad)
            return;
        ODCOLORREF color = forced ? *forced : colorOf(prim.color);
        m_alpha = forced ? 255 : prim.alpha;
        double width = m_minWidth;
        if (m_ppm > 0)
            width = std::max(m_minWidth, lineWeight / 100.0 * m_ppm);
        m_widest = std::max(m_widest, width);
        setClip(clip);
        if (prim.kind == OdGiPrimitive::kText && !outline) {
            const OdGiTextPlacement& tp = list.texts[std::size_t(links.text)];
            double tm[6];
            std::copy(tp.m, tp.m + 6, tm);
            m_at.mapAffine(tm);
            double hpx = std::hypot(tm[2], tm[3]) * m_scale;
            if (hpx >= 2.0) {
                flush();
                leaveDirect();
                drawGlyphs(*tp.run, tm, color);
                return;
            }
            // Too small to read: the text's box stands for it (a stroke along it when it is that thin).
            if (m_pixels && hpx < 1.5 && prim.count == 4 && m_alpha == 255 && directClip(clip)) {
                flush();
                goDirect();
                const std::uint32_t argb = opaquePixel(color);
                double ax, ay, bx, by;
                m_xf.apply(OdGePoint2d((pts[0].x + pts[3].x) / 2, (pts[0].y + pts[3].y) / 2), ax, ay);
                m_xf.apply(OdGePoint2d((pts[1].x + pts[2].x) / 2, (pts[1].y + pts[2].y) / 2), bx, by);
                line(ax, ay, bx, by, argb);
                return;
            }
            begin(true, color, width);
        } else if (prim.kind == OdGiPrimitive::kImage && !outline && links.image >= 0) {
            flush();
            leaveDirect();
            const OdGiImagePlacement& ip = list.images[std::size_t(links.image)];
            double im[6];
            std::copy(ip.m, ip.m + 6, im);
            m_at.mapAffine(im);
            drawImage(*ip.data, im, pts, prim.count);
            return;
        } else if (m_pixels && prim.kind == OdGiPrimitive::kPolyline && width <= 1 && !dashed &&
                   m_alpha == 255 && directClip(clip)) {
            flush();
            goDirect();
            const std::uint32_t argb = opaquePixel(color);
            double ax, ay, bx, by;
            m_xf.apply(pts[0], ax, ay);
            if (prim.count == 1)
                line(ax, ay, ax, ay, argb);
            for (std::uint32_t i = 1; i < prim.count; ++i, ax = bx, ay = by) {
                m_xf.apply(pts[i], bx, by);
                line(ax, ay, bx, by, argb);
            }
            if (prim.closed && prim.count > 2) {
                m_xf.apply(pts[0], bx, by);
                line(ax, ay, bx, by, argb);
            }
            return;
        } else if (prim.kind == OdGiPrimitive::kPolygon && (links.rings >= 0 || links.gradient >= 0) &&
                   !outline) {
            leaveDirect();
            // Holes: its own even-odd fill, never merged with other areas.
            flush();
            std::uint32_t n = links.rings >= 0 ? list.ringSizes[std::size_t(links.rings)] : 1;
            std::uint32_t at = 0;
            for (std::uint32_t r = 0; r < n; ++r) {
                std::uint32_t size =
                    links.rings >= 0 ? list.ringSizes[std::size_t(links.rings) + 1 + r] : prim.count;
                for (std::uint32_t i = 0; i < size && at + i < prim.count; ++i) {
                    double x, y;
                    m_xf.apply(pts[at + i], x, y);
                    if (i == 0)
                        moveTo(x, y);
                    else
                        lineTo(x, y);
                }
                closePath();
                at += size;
            }
            cairo_pattern_t* pattern = nullptr;
            if (links.gradient >= 0 && !forced) {
                // Across the area's extent along the gradient's direction.
                const OdGiGradient& g = list.gradients[std::size_t(links.gradient)];
                const double angle = m_at.empty() ? g.angle : g.angle + m_at.turn();
                double ux = std::cos(angle) * m_xf.a + std::sin(angle) * m_xf.c;
                double uy = std::cos(angle) * m_xf.b + std::sin(angle) * m_xf.d;
                double len = std::hypot(ux, uy);
                ux = len > 0 ? ux / len : 1;
                uy = len > 0 ? uy / len : 0;
                double lo = 1e300, hi = -1e300;
                for (std::uint32_t i = 0; i < prim.count; ++i) {
                    double x, y;
                    m_xf.apply(pts[i], x, y);
                    lo = std::min(lo, x * ux + y * uy);
                    hi = std::max(hi, x * ux + y * uy);
                }
                ODCOLORREF c0 = colorOf(g.from), c1 = colorOf(g.to);
                if (m_sink) {
                    m_sink->fillGradient(ux * lo, uy * lo, ux * hi, uy * hi, c0, c1);
                    return;
                }
                pattern = cairo_pattern_create_linear(ux * lo, uy * lo, ux * hi, uy * hi);
                cairo_pattern_add_color_stop_rgb(pattern, 0, ODGETRED(c0) / 255.0, ODGETGREEN(c0) / 255.0,
                                                 ODGETBLUE(c0) / 255.0);
                cairo_pattern_add_color_stop_rgb(pattern, 1, ODGETRED(c1) / 255.0, ODGETGREEN(c1) / 255.0,
                                                 ODGETBLUE(c1) / 255.0);
                cairo_set_source(m_cr, pattern);
            } else if (m_sink) {
                m_sink->fill(color, m_alpha, true, 0);
                return;
            } else {
                cairo_set_source_rgba(m_cr, ODGETRED(color) / 255.0, ODGETGREEN(color) / 255.0,
                                      ODGETBLUE(color) / 255.0, m_alpha / 255.0);
            }
            cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_fill(m_cr);
            if (pattern)
                cairo_pattern_destroy(pattern);
            cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
            return;
        } else {
            bool fill =
                prim.kind != OdGiPrimitive::kPolyline && prim.kind != OdGiPrimitive::kImage && !outline;
            begin(fill, color, width);
        }
        if (m_fill) {
            addArea(pts, prim.count);
            return;
        }
        double x, y;
        // Far beyond the device Cairo's fixed-point coordinates overflow: cut long lines to the view.
        bool huge = bx0 < -kFar || by0 < -kFar || bx1 > kFar || by1 > kFar;
        if (huge && prim.kind == OdGiPrimitive::kPolyline) {
            for (std::uint32_t i = 1; i < prim.count; ++i) {
                double ax, ay, bx, by;
                m_xf.apply(pts[i - 1], ax, ay);
                m_xf.apply(pts[i], bx, by);
                if (clipSegment(ax, ay, bx, by, m_x0 - pad, m_y0 - pad, m_x1 + pad, m_y1 + pad)) {
                    moveTo(ax, ay);
                    lineTo(bx, by);
                }
            }
            ++m_pending;
            return;
        }
        m_xf.apply(pts[0], x, y);
        moveTo(x, y);
        for (std::uint32_t i = 1; i < prim.count; ++i) {
            m_xf.apply(pts[i], x, y);
            lineTo(x, y);
        }
        if (prim.count == 1)
            lineTo(x, y);
        if (prim.closed || prim.kind != OdGiPrimitive::kPolyline)
            closePath();
        ++m_pending;
    }

    // An area joins the batch of its colour, filled in one go by the non-zero rule: an area running
    // the other way round than the rest would cut its overlap with them out of the fill, so what met
    // in a batch (what a band of rows culled, the colour an edit gave a neighbour) would show. Convex
    // areas are turned one way; any other is filled on its own.
    void addArea(const OdGePoint2d* pts, std::uint32_t count) {
        if (count == 0)
            return;
        m_area.resize(count);
        for (std::uint32_t i = 0; i < count; ++i)
            m_xf.apply(pts[i], m_area[i].x, m_area[i].y);
        const int turn = convexTurn(m_area);
        if (turn == 0)
            flush();
        if (turn < 0)
            std::reverse(m_area.begin(), m_area.end());
        moveTo(m_area[0].x, m_area[0].y);
        for (std::uint32_t i = 1; i < count; ++i)
            lineTo(m_area[i].x, m_area[i].y);
        if (count == 1)
            lineTo(m_area[0].x, m_area[0].y);
        closePath();
        if (m_batchOutlines) {
            m_outlines.insert(m_outlines.end(), m_area.begin(), m_area.end());
            m_outlineSizes.push_back(count);
        }
        ++m_pending;
        if (turn == 0)
            flush();
    }

    // 1 or -1 (the sign of its turns) for a convex polygon (a degenerate one counts as convex: it
    // encloses nothing), 0 for any other: turning both ways, or one way round more than once.
    static int convexTurn(const std::vector<OdGePoint2d>& p) {
        const std::size_t n = p.size();
        int sign = 0, flips = 0, firstDx = 0, lastDx = 0;
        double fx = 0, fy = 0, px = 0, py = 0;
        bool have = false;
        auto sameTurn = [&sign](double ax, double ay, double bx, double by) {
            const double c = ax * by - ay * bx;
            if (c == 0)
                return true;
            const int s = c > 0 ? 1 : -1;
            if (sign != 0 && s != sign)
                return false;
            sign = s;
            return true;
        };
        for (std::size_t i = 0; i < n; ++i) {
            const OdGePoint2d& b = p[i + 1 < n ? i + 1 : 0];
            const double ex = b.x - p[i].x, ey = b.y - p[i].y;
            if (ex == 0 && ey == 0)
                continue;
            if (!have) {
                fx = ex;
                fy = ey;
            } else if (!sameTurn(px, py, ex, ey)) {
                return 0;
            }
            // Once round heads right and left once each: more reversals wind round again.
            const int dx = ex > 0 ? 1 : ex < 0 ? -1 : 0;
            if (dx != 0) {
                flips += lastDx != 0 && dx != lastDx;
                lastDx = dx;
                firstDx = firstDx != 0 ? firstDx : dx;
            }
            px = ex;
            py = ey;
            have = true;
        }
        if (have && !sameTurn(px, py, fx, fy))
            return 0;
        flips += firstDx != 0 && lastDx != 0 && firstDx != lastDx;
        if (flips > 2)
            return 0;
        return sign < 0 ? -1 : 1;
    }

    // The path being built, into the device's own file or Cairo.
    void moveTo(double x, double y) {
        if (m_sink)
            m_sink->moveTo(x, y);
        else
            cairo_move_to(m_cr, x, y);
    }
    void lineTo(double x, double y) {
        if (m_sink)
            m_sink->lineTo(x, y);
        else
            cairo_line_to(m_cr, x, y);
    }
    void closePath() {
        if (m_sink)
            m_sink->closePath();
        else
            cairo_close_path(m_cr);
    }

    const std::set<std::vector<OdDbObjectId>>* m_paths = nullptr;
    const OdGiDisplayList* m_top = nullptr;  // the list painted: the entities and clips of its primitives
    const std::unordered_set<OdDbObjectId>* m_only = nullptr;
    ODCOLORREF* m_forced = nullptr;
    bool m_dashed = false;
    OdGiPlacement m_at;  // the instances being painted, outermost first
    std::vector<OdGePoint2d> m_pts, m_placed, m_area;
    // The batch's areas have their outlines drawn into the pixels (device points, points per area).
    bool m_batchOutlines = false;
    bool m_raster = false;  // painting into an image surface's pixels
    std::vector<OdGePoint2d> m_outlines;
    std::vector<std::uint32_t> m_outlineSizes;
    std::vector<OdDbObjectId> m_ids;
    Forms* m_forms = nullptr;
    double m_widest = 0;  // of the lines painted
    bool m_draft = false;
    // The primitive's lineweight, or the one its plot style gives its colour (worked out once per
    // palette colour and frame).
    double lineWeightOf(const OdGiPrimitive& prim) {
        const OdCmEntityColor& c = prim.color;
        if (m_ppm <= 0 || !c.isByACI() || c.colorIndex() < 0 || c.colorIndex() > 255)
            return prim.lineWeight;
        const auto aci = std::size_t(c.colorIndex());
        if (!m_aciLwKnown[aci]) {
            m_aciLw[aci] = m_dev.plotStyleLineWeight(c);
            m_aciLwKnown[aci] = true;
        }
        return m_aciLw[aci] >= 0 ? m_aciLw[aci] : prim.lineWeight;
    }

    ODCOLORREF colorOf(const OdCmEntityColor& c) {
        // Palette colours are few: each is worked out (converter, policy) once per frame.
        if (c.isByACI()) {
            int aci = c.colorIndex();
            if (aci >= 0 && aci < 256) {
                if (!m_aciKnown[std::size_t(aci)]) {
                    m_aci[std::size_t(aci)] = m_dev.deviceColor(c);
                    m_aciKnown[std::size_t(aci)] = true;
                }
                return m_aci[std::size_t(aci)];
            }
        }
        if (c.color() == m_lastIn && m_haveLast)
            return m_lastOut;
        m_haveLast = true;
        m_lastIn = c.color();
        m_lastOut = m_dev.deviceColor(c);
        return m_lastOut;
    }

    // The pixel rectangle a direct line may touch: the view, narrowed by the primitive's clip when the
    // view is not turned (a turned clip is left to Cairo).
    bool directClip(std::int32_t clip) {
        m_lx0 = m_cx0;
        m_ly0 = m_cy0;
        m_lx1 = m_cx1;
        m_ly1 = m_cy1;
        if (clip < 0)
            return true;
        const OdGiClipRect& r = m_top->clips[std::size_t(clip)];
        if (m_xf.b != 0 || m_xf.c != 0 || r.outline)
            return false;
        double x0, y0, x1, y1;
        m_xf.apply(OdGePoint2d(r.xmin, r.ymin), x0, y0);
        m_xf.apply(OdGePoint2d(r.xmax, r.ymax), x1, y1);
        m_lx0 = std::max(m_lx0, pixelOf(std::ceil(std::min(x0, x1))));
        m_lx1 = std::min(m_lx1, pixelOf(std::floor(std::max(x0, x1))));
        m_ly0 = std::max(m_ly0, pixelOf(std::ceil(std::min(y0, y1))));
        m_ly1 = std::min(m_ly1, pixelOf(std::floor(std::max(y0, y1))));
        return true;
    }

    // The image surface's pixel of an opaque colour.
    static std::uint32_t opaquePixel(ODCOLORREF color) {
        return 0xFF000000u | (std::uint32_t(ODGETRED(color)) << 16) | (std::uint32_t(ODGETGREEN(color)) << 8) |
               ODGETBLUE(color);
    }

    void goDirect() {
        if (m_direct)
            return;
        cairo_surface_flush(m_target);
        m_direct = true;
        m_lastPixelKept = false;
    }

    void leaveDirect() {
        if (!m_direct)
            return;
        cairo_surface_mark_dirty(m_target);
        m_direct = false;
        m_lastPixelKept = false;
    }

    // One-pixel line between pixel centres, cut to the current pixel rectangle.
    void line(double ax, double ay, double bx, double by, std::uint32_t argb) {
        // An end without a place (NaN, infinite) draws nothing: no pixel lies on such a segment.
        if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by))
            return;
        // A segment within the pixel written last, in its colour, changes nothing: the many short
        // segments of curves seen from far away.
        if (m_lastPixelKept && argb == m_lastArgb && std::min(ax, bx) >= m_lastX && std::max(ax, bx) < m_lastX + 1 &&
            std::min(ay, by) >= m_lastY && std::max(ay, by) < m_lastY + 1)
            return;
        if (m_lx0 >= m_lx1 || m_ly0 >= m_ly1 || std::max(ay, by) < m_wy0 - 1 ||
            std::min(ay, by) >= m_wy1 + 1 || std::max(ax, bx) < m_wx0 - 1 || std::min(ax, bx) >= m_wx1 + 1)
            return;
        bool inside = std::min(ax, bx) >= m_lx0 && std::max(ax, bx) < m_lx1 && std::min(ay, by) >= m_ly0 &&
                      std::max(ay, by) < m_ly1;
        if (!inside && !clipSegment(ax, ay, bx, by, m_lx0, m_ly0, m_lx1 - 1e-6, m_ly1 - 1e-6))
            return;
        pixels(pixelOf(std::floor(ax)), pixelOf(std::floor(ay)), pixelOf(std::floor(bx)), pixelOf(std::floor(by)),
               argb);
    }

    // What line draws of a segment that lies inside the pixel rectangle, from the pixels of its ends.
    void pixelLine(int ax, int ay, int bx, int by, std::uint32_t argb) {
        if (m_lastPixelKept && argb == m_lastArgb && std::min(ax, bx) >= m_lastX && std::max(ax, bx) <= m_lastX &&
            std::min(ay, by) >= m_lastY && std::max(ay, by) <= m_lastY)
            return;
        if (m_lx0 >= m_lx1 || m_ly0 >= m_ly1 || std::max(ay, by) < m_wy0 - 1 || std::min(ay, by) >= m_wy1 + 1 ||
            std::max(ax, bx) < m_wx0 - 1 || std::min(ax, bx) >= m_wx1 + 1)
            return;
        pixels(ax, ay, bx, by, argb);
    }

    // One step of the line's walk from pixel to pixel (dx >= 0, dy <= 0: the lengths; sx, sy: the
    // directions).
    static void bresenhamStep(int& x, int& y, int& err, int dx, int dy, int sx, int sy) {
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }

    // The pixels of a line from pixel (x, y) to (x1, y1), those inside the pixel rectangle and the
    // part that may be written.
    void pixels(int x, int y, int x1, int y1, std::uint32_t argb) {
        int dx = std::abs(x1 - x), dy = -std::abs(y1 - y);
        int sx = x < x1 ? 1 : -1, sy = y < y1 ? 1 : -1;
        int err = dx + dy;
        // Both ends inside what may be written (most segments): every pixel between is too.
        const int ix0 = std::max(m_lx0, m_wx0), ix1 = std::min(m_lx1, m_wx1);
        const int iy0 = std::max(m_ly0, m_wy0), iy1 = std::min(m_ly1, m_wy1);
        if (std::min(x, x1) >= ix0 && std::max(x, x1) < ix1 && std::min(y, y1) >= iy0 && std::max(y, y1) < iy1) {
            unsigned char* origin = m_pixels - std::ptrdiff_t(m_originY) * m_stride;
            for (;;) {
                reinterpret_cast<std::uint32_t*>(origin + std::ptrdiff_t(y) * m_stride)[x] = argb;
                if (x == x1 && y == y1)
                    break;
                bresenhamStep(x, y, err, dx, dy, sx, sy);
            }
            m_lastPixelKept = true;
            m_lastX = x;
            m_lastY = y;
            m_lastArgb = argb;
            return;
        }
        for (;;) {
            const bool in = x >= m_lx0 && x < m_lx1 && y >= m_ly0 && y < m_ly1 && x >= m_wx0 && x < m_wx1 &&
                            y >= m_wy0 && y < m_wy1;
            if (in)
                reinterpret_cast<std::uint32_t*>(m_pixels + std::ptrdiff_t(y - m_originY) * m_stride)[x] =
                    argb;
            if (x == x1 && y == y1) {
                // The end pixel, when written, is the last one written.
                m_lastPixelKept = in;
                m_lastX = x;
                m_lastY = y;
                m_lastArgb = argb;
                break;
            }
            bresenhamStep(x, y, err, dx, dy, sx, sy);
        }
    }

    void begin(bool fill, ODCOLORREF color, double width) {
        leaveDirect();
        // Cairo paints several subpaths together otherwise than one by one on pixels (without
        // anti-aliasing it strokes lines over pixels none of them covers alone; with it, edges that
        // meet blend once, not twice), so a batch would show what met in it: what a band of rows
        // culled, the colour an edit gave a neighbour. On pixels shapes are painted one by one, but
        // for opaque areas without anti-aliasing, whose one-pixel outlines go into the pixels as thin
        // lines do.
        const bool outlines = fill && m_pixels && !m_sink && m_alpha == 255 && directClip(m_clip);
        const bool batched = !m_raster || outlines;
        // Transparent shapes are painted one by one: batched, their overlaps would not show.
        if (m_pending && fill == m_fill && color == m_color && width == m_width && m_pending < 4096 &&
            m_alpha == 255 && m_batchAlpha == 255 && outlines == m_batchOutlines && batched)
            return;
        flush();
        m_fill = fill;
        m_color = color;
        m_width = width;
        m_batchAlpha = m_alpha;
        m_batchOutlines = outlines;
    }

    void flush() {
        if (!m_pending)
            return;
        if (m_sink) {
            if (m_fill)
                m_sink->fill(m_color, m_batchAlpha, false, m_batchAlpha == 255 ? 1 : 0);
            else
                m_sink->stroke(m_color, m_batchAlpha, m_width);
            m_pending = 0;
            return;
        }
        cairo_set_source_rgba(m_cr, ODGETRED(m_color) / 255.0, ODGETGREEN(m_color) / 255.0,
                              ODGETBLUE(m_color) / 255.0, m_batchAlpha / 255.0);
        if (m_fill && m_batchOutlines) {
            cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
            cairo_fill(m_cr);
            goDirect();
            directClip(m_clip);
            const std::uint32_t argb = opaquePixel(m_color);
            std::size_t at = 0;
            for (std::uint32_t size : m_outlineSizes) {
                const OdGePoint2d* q = m_outlines.data() + at;
                for (std::uint32_t i = 0; i < size; ++i) {
                    const OdGePoint2d& b = q[i + 1 < size ? i + 1 : 0];
                    line(q[i].x, q[i].y, b.x, b.y, argb);
                }
                at += size;
            }
            m_outlines.clear();
            m_outlineSizes.clear();
            leaveDirect();
        } else if (m_fill) {
            cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
            if (m_batchAlpha == 255) {
                cairo_fill_preserve(m_cr);
                cairo_set_line_width(m_cr, 1);
                cairo_stroke(m_cr);
            } else {
                cairo_fill(m_cr);  // an outline over a see-through fill would show darker
            }
        } else {
            cairo_set_line_width(m_cr, m_width);
            cairo_stroke(m_cr);
        }
        m_pending = 0;
    }

    void setClip(std::int32_t clip) {
        if (clip == m_clip)
            return;
        flush();
        leaveDirect();
        if (m_clip >= 0) {
            if (m_sink)
                m_sink->restore();
            else
                cairo_restore(m_cr);
        }
        m_clip = clip;
        if (clip < 0)
            return;
        const OdGiClipRect& r = m_top->clips[std::size_t(clip)];
        std::vector<OdGePoint2d> corners;
        const std::vector<OdGePoint2d>* outline = r.outline.get();
        if (!outline) {
            corners = {{r.xmin, r.ymin}, {r.xmax, r.ymin}, {r.xmax, r.ymax}, {r.xmin, r.ymax}};
            outline = &corners;
        }
        if (m_sink)
            m_sink->save();
        else {
            cairo_save(m_cr);
            cairo_new_path(m_cr);
        }
        for (std::size_t i = 0; i < outline->size(); ++i) {
            double x, y;
            m_xf.apply((*outline)[i], x, y);
            if (m_sink)
                i == 0 ? m_sink->moveTo(x, y) : m_sink->lineTo(x, y);
            else
                i == 0 ? cairo_move_to(m_cr, x, y) : cairo_line_to(m_cr, x, y);
        }
        if (m_sink) {
            m_sink->closePath();
            m_sink->clip();
            return;
        }
        cairo_close_path(m_cr);
        cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
        cairo_clip(m_cr);
    }

    // The image placed by place (pixels to layout units), inside the boundary.
    void drawImage(const OdGiImageData& d, const double place[6], const OdGePoint2d* boundary, std::uint32_t n) {
        cairo_matrix_t m = deviceMatrix(place);
        if (std::abs(m.xx * m.yy - m.xy * m.yx) < 1e-12)
            return;
        // Enlarged images show their pixels as blocks, as drawing programs do; reduced ones are smoothed.
        bool enlarged = std::abs(m.xx * m.yy - m.xy * m.yx) >= 1;
        if (m_sink) {
            m_sink->save();
            for (std::uint32_t i = 0; i < n; ++i) {
                double x, y;
                m_xf.apply(boundary[i], x, y);
                if (i == 0)
                    m_sink->moveTo(x, y);
                else
                    m_sink->lineTo(x, y);
            }
            m_sink->closePath();
            m_sink->clip();
            const double placed[6] = {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
            m_sink->drawImage(d, placed, !enlarged);
            m_sink->restore();
            return;
        }
        cairo_save(m_cr);
        for (std::uint32_t i = 0; i < n; ++i) {
            double x, y;
            m_xf.apply(boundary[i], x, y);
            if (i == 0)
                cairo_move_to(m_cr, x, y);
            else
                cairo_line_to(m_cr, x, y);
        }
        cairo_close_path(m_cr);
        cairo_clip(m_cr);
        cairo_surface_t* img = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(d.pixels.data())),
            CAIRO_FORMAT_ARGB32, d.width, d.height, d.width * 4);
        // On top of the current transformation: a band of rows is painted through a translated context.
        cairo_transform(m_cr, &m);
        cairo_set_source_surface(m_cr, img, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(m_cr), enlarged ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
        cairo_paint(m_cr);
        cairo_restore(m_cr);
        cairo_surface_destroy(img);
    }

    // A map of layout units made one onto the device.
    cairo_matrix_t deviceMatrix(const double p[6]) const {
        cairo_matrix_t m;
        m.xx = m_xf.a * p[0] + m_xf.c * p[1];
        m.yx = m_xf.b * p[0] + m_xf.d * p[1];
        m.xy = m_xf.a * p[2] + m_xf.c * p[3];
        m.yy = m_xf.b * p[2] + m_xf.d * p[3];
        m.x0 = m_xf.a * p[4] + m_xf.c * p[5] + m_xf.e;
        m.y0 = m_xf.b * p[4] + m_xf.d * p[5] + m_xf.f;
        return m;
    }

    // The run placed by place (text units to layout units).
    void drawGlyphs(const OdTextGlyphRun& run, const double place[6], ODCOLORREF color) {
        if (!run.face || run.glyphs.empty())
            return;
        cairo_matrix_t m = deviceMatrix(place);
        if (std::abs(m.xx * m.yy - m.xy * m.yx) < 1e-12)
            return;
        if (m_sink) {
            const double placed[6] = {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
            m_sink->drawGlyphs(run, placed, color, m_alpha);
            return;
        }
        cairo_font_face_t* cf = cairoFaceFor(run.face);
        if (!cf)
            return;
        cairo_save(m_cr);
        // On top of the current transformation: a band of rows is painted through a translated context.
        cairo_transform(m_cr, &m);
        // From the font's choice to its release the glyph caches are touched; the fill is not.
        std::unique_lock glyphLock(np::gdi::GlyphCacheMutex());
        cairo_set_font_face(m_cr, cf);
        cairo_matrix_t fm;
        cairo_matrix_init_scale(&fm, run.emScale, -run.emScale);
        cairo_set_font_matrix(m_cr, &fm);
        cairo_font_options_t* opts = cairo_font_options_create();
        cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
        cairo_set_font_options(m_cr, opts);
        cairo_font_options_destroy(opts);
        cairo_set_source_rgba(m_cr, ODGETRED(color) / 255.0, ODGETGREEN(color) / 255.0,
                             ODGETBLUE(color) / 255.0, m_alpha / 255.0);
        std::vector<cairo_glyph_t> glyphs(run.glyphs.size());
        std::vector<cairo_text_cluster_t> clusters;
        for (std::size_t i = 0; i < run.glyphs.size(); ++i)
            glyphs[i] = cairo_glyph_t{run.glyphs[i], run.x[i], 0};
        // One cluster per character, so PDF readers get the text back.
        std::size_t pos = 0;
        for (std::size_t i = 0; i < run.glyphs.size() && pos < run.utf8.size(); ++i) {
            const std::size_t n = np::Utf8SequenceLength(static_cast<unsigned char>(run.utf8[pos]));
            clusters.push_back(cairo_text_cluster_t{int(n), 1});
            pos += n;
        }
        if (!m_dev.textAsText()) {
            cairo_glyph_path(m_cr, glyphs.data(), int(glyphs.size()));
            // The context lets its scaled font go here, inside the lock, not at the restore below.
            cairo_set_font_face(m_cr, nullptr);
            glyphLock.unlock();
            cairo_fill(m_cr);
        } else if (clusters.size() == glyphs.size() && pos == run.utf8.size())
            cairo_show_text_glyphs(m_cr, run.utf8.data(), int(run.utf8.size()), glyphs.data(),
                                   int(glyphs.size()), clusters.data(), int(clusters.size()),
                                   cairo_text_cluster_flags_t(0));
        else
            cairo_show_glyphs(m_cr, glyphs.data(), int(glyphs.size()));
        if (glyphLock.owns_lock()) {
            cairo_set_font_face(m_cr, nullptr);
            glyphLock.unlock();
        }
        cairo_restore(m_cr);
    }

    cairo_t* m_cr;
    OdGsVectorSink* m_sink = nullptr;
    const OdGsDevice& m_dev;
    Affine m_xf;
    double m_x0, m_y0, m_x1, m_y1;
    double m_ppm = 0;
    double m_scale = 1;
    double m_minWidth = 1;
    int m_pending = 0;
    std::uint8_t m_alpha = 255, m_batchAlpha = 255;
    bool m_fill = false;
    ODCOLORREF m_color = 0;
    double m_width = 1;
    std::int32_t m_clip = -1;
    cairo_surface_t* m_target = nullptr;
    unsigned char* m_pixels = nullptr;
    int m_stride = 0;
    int m_cx0 = 0, m_cy0 = 0, m_cx1 = 0, m_cy1 = 0;
    int m_wx0 = 0, m_wy0 = 0, m_wx1 = 0, m_wy1 = 0;
    int m_originY = 0;
    int m_lx0 = 0, m_ly0 = 0, m_lx1 = 0, m_ly1 = 0;
    bool m_direct = false;
    // The pixel line wrote last and its colour, while nothing else has painted since (kept: known).
    bool m_lastPixelKept = false;
    double m_lastX = 0, m_lastY = 0;
    std::uint32_t m_lastArgb = 0;
    bool m_haveLast = false;
    std::array<ODCOLORREF, 256> m_aci{};
    std::array<bool, 256> m_aciKnown{};
    std::array<int, 256> m_aciLw{};
    std::array<bool, 256> m_aciLwKnown{};
    std::uint32_t m_lastIn = 0;
    ODCOLORREF m_lastOut = 0;
};

}  // namespace

namespace {
unsigned (*g_processorCount)() = nullptr;
}  // namespace

void odGsSetProcessorCountSource(unsigned (*source)()) {
    g_processorCount = source;
}

unsigned odGsProcessorCount() {
    unsigned n = g_processorCount ? g_processorCount() : std::thread::hardware_concurrency();
    return std::max(1u, n);
}

OdGsDevice::OdGsDevice() : m_props(OdRxDictionary::createObject()) {
    const ODCOLORREF* p = odcmAcadPalette(0);
    std::copy(p, p + 256, m_palette.begin());
    m_props->putAt(L"LineWeightScale", OdRxVariantValue(1.0));
    // Lines and text without anti-aliasing, as the drawing view sets its device up; exports may turn
    // it on.
    m_props->putAt(L"AntiAliasing", OdRxVariantValue(false));
    m_props->putAt(L"RegenCoef", OdRxVariantValue(0.0));
    m_props->putAt(L"MaxRegenThreads", OdRxVariantValue(std::int16_t(odGsProcessorCount() / 2)));
    m_props->putAt(L"EnableMultithread", OdRxVariantValue(true));
    m_props->putAt(L"Logger", OdRxVariantValue(std::int64_t(0)));
    m_props->putAt(L"DrawDragging", OdRxVariantValue(true));
    m_props->putAt(L"DoubleBufferEnabled", OdRxVariantValue(true));
    m_props->putAt(L"PlotLineweights", OdRxVariantValue(false));
    // Held empty, so hosts that set only what a device has find it.
    m_props->putAt(L"ColorConverter", nullptr);
}

OdGsDevice::~OdGsDevice() {
    // Views kept by others must not reach a device that is gone.
    for (auto& v : m_views)
        v->detachDevice();
}

unsigned OdGsDevice::regenThreads() const {
    if (!odGsGetBoolProperty(this, L"EnableMultithread", true))
        return 1;
    double n = odGsGetDoubleProperty(this, L"MaxRegenThreads", 1);
    return n >= 1 ? unsigned(std::min(n, 64.0)) : 1u;
}

void OdGsDevice::logMessage(int level, const OdString& text) const {
    std::int64_t address = 0;
    if (OdSmartPtr<OdRxVariant> v = OdRxVariant::cast(m_props->getAt(L"Logger").get())) {
        try {
            address = v->getInt64();
        } catch (const OdError&) {
            address = 0;
        }
    }
    auto* logger = reinterpret_cast<OdLoggerBase*>(std::intptr_t(address));
    if (!logger)
        return;
    if (level >= 2)
        logger->error(text);
    else if (level == 1)
        logger->warning(text);
    else
        logger->message(text);
}

void OdGsDevice::onSize(const OdGsDCRect& rect) {
    OdGsDCRect r(std::min(rect.m_min.x, rect.m_max.x), std::max(rect.m_min.x, rect.m_max.x),
                 std::min(rect.m_min.y, rect.m_max.y), std::max(rect.m_min.y, rect.m_max.y));
    if (r == m_rect)
        return;
    m_rect = r;
    onSizeChanged();
    for (auto& v : m_views)
        v->invalidate();
    invalidate();
}

OdGsViewPtr OdGsDevice::createView() {
    return OdGsViewPtr(new OdGsView(this));
}

OdGsModelPtr OdGsDevice::createModel() {
    return OdGsModelPtr(new OdGsModel);
}

void OdGsDevice::addView(OdGsView* view) {
    if (view)
        m_views.push_back(OdGsViewPtr(view));
    invalidate();
}

void OdGsDevice::insertView(int index, OdGsView* view) {
    if (!view)
        return;
    index = std::clamp(index, 0, int(m_views.size()));
    m_views.insert(m_views.begin() + index, OdGsViewPtr(view));
    invalidate();
}

bool OdGsDevice::eraseView(OdGsView* view) {
    auto it =
        std::find_if(m_views.begin(), m_views.end(), [&](const OdGsViewPtr& v) { return v.get() == view; });
    if (it == m_views.end())
        return false;
    m_moved.erase(view);
    std::erase_if(m_painted, [&](const Painted& p) { return p.view == view; });
    m_views.erase(it);
    invalidate();
    return true;
}

void OdGsDevice::eraseAllViews() {
    m_views.clear();
    m_moved.clear();
    m_painted.clear();
    invalidate();
}

OdGsView* OdGsDevice::viewAt(int index) const {
    return index >= 0 && index < int(m_views.size()) ? m_views[std::size_t(index)].get() : nullptr;
}

void OdGsDevice::setBackgroundColor(ODCOLORREF color) {
    m_background = color;
    invalidate();
}

void OdGsDevice::setLogicalPalette(const ODCOLORREF* palette, int numColors) {
    if (!palette)
        return;
    for (int i = 0; i < std::min(numColors, 256); ++i)
        m_palette[std::size_t(i)] = palette[i];
    invalidate();
}

const ODCOLORREF* OdGsDevice::getLogicalPalette(int& numColors) const {
    numColors = 256;
    return m_palette.data();
}

void OdGsDevice::invalidate() {
    m_valid = false;
    m_dirtyAll = true;
}

void OdGsDevice::invalidate(const OdGsDCRect& rect) {
    OdGsDCRect r(std::min(rect.m_min.x, rect.m_max.x), std::max(rect.m_min.x, rect.m_max.x),
                 std::min(rect.m_min.y, rect.m_max.y), std::max(rect.m_min.y, rect.m_max.y));
    if (!r.isNull())
        m_dirty.push_back(r);
    m_valid = false;
}

void OdGsDevice::invalidateOverlays() {
    m_overlaysDirty = true;
    m_valid = false;
}

void OdGsDevice::invalidateBackground() {
    m_backgroundDirty = true;
    m_valid = false;
}

void OdGsDevice::invalidateModelChanges() {
    m_valid = false;
}

void OdGsDevice::invalidateCamera(OdGsView* view) {
    if (view)
        m_moved.insert(view);
    m_valid = false;
}

unsigned long OdGsDevice::previewedStamp(const OdGsView* view) const {
    for (const auto& [v, stamp] : m_previewed)
        if (v == view)
            return stamp;
    return 0;
}

bool OdGsDevice::painted(const OdGsView* view, OdGeMatrix3d& m, OdGsDCRect& rect) const {
    for (const Painted& p : m_painted)
        if (p.view == view) {
            m = p.matrix;
            rect = p.rect;
            return true;
        }
    return false;
}

ODCOLORREF OdGsDevice::deviceColor(const OdCmEntityColor& color) const {
    ODCOLORREF c;
    if (color.isNone()) {
        return m_background;  // wipeouts and backgrounds of text take the device's background
    } else if (color.isByColor()) {
        c = ODRGB(color.red(), color.green(), color.blue());
    } else {
        int aci = color.isByACI() ? color.colorIndex() : 7;
        if (aci < 1 || aci > 255)
            aci = 7;
        c = m_palette[std::size_t(aci)];
    }
    // Plot styles of a plot: a colour-dependent table by the object's ACI colour, a named one by the
    // table's default style (its colour policy: a monochrome printer asks for grey there).
    if (m_ctx && m_ctx->isPlotGeneration()) {
        OdGiContext::PStyleType type = m_ctx->plotStyleType();
        OdPsPlotStyleData style;
        if (type == OdGiContext::kPsByColor && color.isByACI() && color.colorIndex() >= 1 && color.colorIndex() <= 255) {
            m_ctx->plotStyle(int(color.colorIndex()), style);
            c = style.apply(c);
        } else if (type == OdGiContext::kPsByName) {
            m_ctx->plotStyle(OdDbObjectId(), style);
            c = style.apply(c);
        }
    }
    OdColorConverterCallback* conv = nullptr;
    if (OdRxObjectPtr p = m_props->getAt(L"ColorConverter"))
        conv = dynamic_cast<OdColorConverterCallback*>(p.get());
    if (!conv && m_ctx)
        conv = m_ctx->colorConverter();
    if (conv)
        c = conv->convert(c);
    // Output colour policy of export devices: 1 monochrome, 2 grey shades.
    int policy = int(odGsGetDoubleProperty(this, L"ColorPolicy", 0));
    if (policy == 1) {
        bool lightBg = ODGETRED(m_background) + ODGETGREEN(m_background) + ODGETBLUE(m_background) > 384;
        c = lightBg ? ODRGB(0, 0, 0) : ODRGB(255, 255, 255);
    } else if (policy == 2) {
        auto g = std::uint8_t(
            std::min(255.0, 0.2989 * ODGETRED(c) + 0.587 * ODGETGREEN(c) + 0.114 * ODGETBLUE(c)));
        c = ODRGB(g, g, g);
    }
    return c;
}

int OdGsDevice::plotStyleLineWeight(const OdCmEntityColor& color) const {
    if (!m_ctx || !m_ctx->isPlotGeneration() || m_ctx->plotStyleType() != OdGiContext::kPsByColor ||
        !color.isByACI() || color.colorIndex() < 1 || color.colorIndex() > 255)
        return -1;
    OdPsPlotStyleData style;
    m_ctx->plotStyle(int(color.colorIndex()), style);
    return style.lineweight() < 0 ? -1 : int(std::lround(style.lineweight() * 100));
}

double OdGsDevice::highlightPad() const {
    // The room a primitive's line may take past its box: the widest lineweight, as painting allows.
    double ppm = lineWeightPixelsPerMm();
    return 2 + (ppm > 0 ? 2000 / 100.0 * ppm : 1);
}

double OdGsDevice::lineWeightPixelsPerMm() const {
    // Lineweights show when the drawing's lineweight display is on, and always with "PlotLineweights".
    bool show = (m_ctx && m_ctx->isLineWeightDisplayOn()) || odGsGetBoolProperty(this, L"PlotLineweights", false);
    if (!show)
        return 0;
    return odGsGetDoubleProperty(this, L"LineWeightScale", 1.0) * devicePixelsPerMm();
}

// Per view, the chunks of its cached blocks that hold highlighted entities (or the tops of highlighted
// paths), each with those entities' primitives sorted into the bands of rows they reach: every band
// paints just its own, instead of looking up each primitive of the drawing in the highlighted set.
struct OdGsDevice::HighlightPlan {
    // Primitives by band: those of band b are prims[bandStart[b]] .. prims[bandStart[b + 1]] - 1,
    // ascending.
    struct Banded {
        std::vector<std::uint32_t> prims;
        std::vector<std::uint32_t> bandStart;
        std::pair<const std::uint32_t*, std::size_t> band(std::size_t b) const {
            if (b + 1 >= bandStart.size())
                return {nullptr, 0};
            return {prims.data() + bandStart[b], std::size_t(bandStart[b + 1] - bandStart[b])};
        }
    };
    struct Chunk {
        bool all = false;  // the chunk's entities could not be told apart: all of it, filtered
        Banded lit;        // of highlighted entities: drawn whole
        Banded paths;      // of entities that are only the tops of highlighted paths
    };
    struct View {
        const OdGsView* view = nullptr;
        std::unordered_map<const OdGsCacheChunk*, Chunk> chunks;
    };
    // The device rows of the bands, top first.
    std::vector<std::pair<int, int>> rows;
    std::vector<View> views;

    const View* find(const OdGsView* view) const {
        for (const View& v : views)
            if (v.view == view)
                return &v;
        return nullptr;
    }
    // The band painting rows y0..y1, or -1.
    int bandOf(int y0, int y1) const {
        for (std::size_t b = 0; b < rows.size(); ++b)
            if (rows[b].first == y0 && rows[b].second == y1)
                return int(b);
        return -1;
    }

    // pad: device pixels a primitive may reach past its box (the widest lineweight).
    static std::shared_ptr<const HighlightPlan> make(const std::vector<OdGsViewPtr>& views,
                                                     std::vector<std::pair<int, int>> rows, double pad,
                                                     unsigned threads);
};

namespace {

// The slots of chunk c that hold the ids (each noted in c by the cache's map), ascending.
std::vector<std::uint32_t> slotsOf(const OdGsCacheChunk& c, std::vector<const OdDbStub*>& ids) {
    std::vector<std::uint32_t> slots;
    if (ids.size() <= 8) {
        for (const OdDbStub* id : ids)
            for (std::uint32_t s = 0; s < c.ids.size(); ++s)
                if (c.ids[s].stub() == id) {
                    slots.push_back(s);
                    break;
                }
        std::sort(slots.begin(), slots.end());
        return slots;
    }
    std::sort(ids.begin(), ids.end());
    for (std::uint32_t s = 0; s < c.ids.size(); ++s)
        if (std::binary_search(ids.begin(), ids.end(), static_cast<const OdDbStub*>(c.ids[s].stub())))
            slots.push_back(s);
    return slots;
}

}  // namespace

std::shared_ptr<const OdGsDevice::HighlightPlan> OdGsDevice::HighlightPlan::make(
    const std::vector<OdGsViewPtr>& views, std::vector<std::pair<int, int>> rows, double pad, unsigned threads) {
    auto plan = std::make_shared<HighlightPlan>();
    plan->rows = std::move(rows);
    const std::size_t bandCount = plan->rows.size();
    threads = std::max(1u, threads);
    for (const auto& view : views) {
        const auto& lit = view->highlighted();
        const auto& paths = view->highlightedPaths();
        if (!view->isVisible() || (lit.empty() && paths.empty()) || bandCount == 0)
            continue;
        std::vector<OdDbObjectId> tops(lit.begin(), lit.end());
        const std::size_t litCount = tops.size();
        if (!paths.empty()) {
            std::unordered_set<OdDbObjectId> pathTops;
            for (const auto& p : paths)
                if (!p.empty() && !lit.count(p.front()))
                    pathTops.insert(p.front());
            tops.insert(tops.end(), pathTops.begin(), pathTops.end());
        }
        const OdGeMatrix3d m = view->worldToDeviceMatrix();
        const Affine xf{m(0, 0), m(1, 0), m(0, 1), m(1, 1), m(0, 3), m(1, 3)};
        // The bands a box of layout units reaches.
        auto bandsOf = [&](const double* b, std::size_t& first, std::size_t& last) {
            double y0 = 1e300, y1 = -1e300;
            for (int i = 0; i < 4; ++i) {
                double x, y;
                xf.apply(OdGePoint2d(b[(i & 1) ? 2 : 0], b[(i & 2) ? 3 : 1]), x, y);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
            y0 -= pad;
            y1 += pad;
            first = bandCount;
            last = 0;
            for (std::size_t k = 0; k < bandCount; ++k)
                if (y1 >= plan->rows[k].first && y0 < plan->rows[k].second) {
                    first = std::min(first, k);
                    last = k;
                }
        };
        View& out = plan->views.emplace_back();
        out.view = view.get();
        for (const auto& item : view->items()) {
            if (item.block.isNull() || !item.model || item.model->isOverlay())
                continue;
            const OdGsBlockCache* cache = item.model->peekBlockCache(item.drawable.get());
            if (!cache)
                continue;
            // The chunk each top is noted in, found side by side; then the tops grouped by chunk,
            // the highlighted entities of each first, then its path tops.
            const std::size_t n = tops.size();
            std::vector<std::uint32_t> chunkOf;
            cache->chunksOf(tops, chunkOf, threads);
            const std::size_t chunkCount = cache->chunks.size();
            std::vector<std::uint32_t> start(chunkCount + 1, 0), litEnd(chunkCount, 0);
            for (std::size_t i = 0; i < n; ++i)
                if (chunkOf[i] != UINT32_MAX) {
                    ++start[chunkOf[i] + 1];
                    if (i < litCount)
                        ++litEnd[chunkOf[i]];
                }
            for (std::size_t c = 1; c < start.size(); ++c)
                start[c] += start[c - 1];
            std::vector<const OdDbStub*> grouped(start.back());
            std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
            for (std::size_t i = 0; i < n; ++i)
                if (chunkOf[i] != UINT32_MAX)
                    grouped[fill[chunkOf[i]]++] = tops[i].stub();
            std::vector<std::uint32_t> held;
            for (std::uint32_t c = 0; c < chunkCount; ++c)
                if (start[c + 1] > start[c])
                    held.push_back(c);
            std::vector<Chunk> made(held.size());
            const unsigned chunkParts = unsigned(std::min<std::size_t>(threads, held.size() / 64 + 1));
            odRunOnThreads(chunkParts, [&](unsigned part) {
                std::vector<std::uint32_t> counts;
                std::vector<std::pair<std::uint32_t, std::uint32_t>> reach;  // per primitive its bands
                for (std::size_t h = held.size() * part / chunkParts; h < held.size() * (part + 1) / chunkParts; ++h) {
                    const std::uint32_t ci = held[h];
                    const OdGsCacheChunk& c = *cache->chunks[ci];
                    Chunk& chunk = made[h];
                    if (c.firstPrim.size() != c.ids.size() + 1 || c.firstPrim.back() > c.list.prims.size()) {
                        chunk.all = true;
                        continue;
                    }
                    auto sort = [&](std::uint32_t from, std::uint32_t to, Banded& out) {
                        if (from == to)
                            return;
                        std::vector<const OdDbStub*> ids(grouped.begin() + from, grouped.begin() + to);
                        std::vector<std::uint32_t> prims;
                        for (std::uint32_t s : slotsOf(c, ids))
                            for (std::uint32_t p = c.firstPrim[s]; p < c.firstPrim[s + 1]; ++p)
                                prims.push_back(p);
                        counts.assign(bandCount + 1, 0);
                        reach.resize(prims.size());
                        for (std::size_t k = 0; k < prims.size(); ++k) {
                            std::size_t first = 0, last = bandCount - 1;
                            if (double box[4]; c.list.primBox(prims[k], box))
                                bandsOf(box, first, last);
                            reach[k] = {std::uint32_t(first), std::uint32_t(last)};
                            for (std::size_t b = first; b <= last && b < bandCount; ++b)
                                ++counts[b + 1];
                        }
                        for (std::size_t b = 1; b <= bandCount; ++b)
                            counts[b] += counts[b - 1];
                        out.bandStart = counts;
                        out.prims.resize(counts.back());
                        for (std::size_t k = 0; k < prims.size(); ++k)
                            for (std::size_t b = reach[k].first; b <= reach[k].second && b < bandCount; ++b)
                                out.prims[counts[b]++] = prims[k];
                    };
                    const std::uint32_t split = start[ci] + litEnd[ci];
                    sort(start[ci], split, chunk.lit);
                    sort(split, start[ci + 1], chunk.paths);
                }
            });
            for (std::size_t h = 0; h < held.size(); ++h)
                if (made[h].all || !made[h].lit.prims.empty() || !made[h].paths.prims.empty())
                    out.chunks.emplace(cache->chunks[held[h]].get(), std::move(made[h]));
        }
    }
    return plan;
}

// A band plan holding more than this gives its room back after a paint that used little of it.
constexpr std::size_t kBandPlanKeptBytes = std::size_t(4) << 20;

struct OdGsDevice::BandPlan {
    // Twelve bytes, as a large drawing has a million: a one-pixel segment between the pixels of its
    // ends (an opaque colour), a segment painted from its ends (argb kExact: a, b into the segments
    // beside the steps), or a primitive painted the general way (argb kGeneral: the chunk number a and
    // primitive b).
    struct Step {
        std::int16_t p[4];
        std::uint32_t argb;
        static constexpr std::uint32_t kExact = 1, kGeneral = 0;
        static Step of(std::uint32_t what, std::uint32_t a, std::uint32_t b) {
            Step s;
            std::memcpy(s.p, &a, 4);
            std::memcpy(s.p + 2, &b, 4);
            s.argb = what;
            return s;
        }
        std::uint32_t a() const {
            std::uint32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
        std::uint32_t b() const {
            std::uint32_t v;
            std::memcpy(&v, p + 2, 4);
            return v;
        }
    };
    struct Steps {
        std::vector<Step> steps;
        std::vector<std::pair<Painter::Segment, std::uint32_t>> exact;  // with their colours
        void clear() {
            steps.clear();
            exact.clear();
        }
    };
    struct Block {
        const OdGsView* view = nullptr;
        const OdGsBlockCache* cache = nullptr;
        std::vector<Steps> steps;  // per run of chunks and band: [run * bands + band]
    };
    std::vector<std::pair<int, int>> rows;  // the bands' device rows, top first
    long x0 = 0, x1 = 0;                    // and columns
    unsigned parts = 0;  // runs of chunks, in order
    std::vector<Block> blocks;  // the first `used` are the paint's; the rest keep their room
    std::size_t used = 0;
    bool active = false;

    const Block* find(const OdGsView* view, const OdGsBlockCache* cache) const {
        for (std::size_t i = 0; i < used; ++i)
            if (blocks[i].view == view && blocks[i].cache == cache)
                return &blocks[i];
        return nullptr;
    }
    // The bytes the plan's lists hold, and into `used` those the last paint filled.
    std::size_t bytesHeld(std::size_t* used) const {
        std::size_t n = 0, u = 0;
        for (std::size_t i = 0; i < blocks.size(); ++i)
            for (const Steps& s : blocks[i].steps) {
                n += s.steps.capacity() * sizeof(Step) + s.exact.capacity() * sizeof(s.exact[0]);
                if (i < this->used)
                    u += s.steps.size() * sizeof(Step) + s.exact.size() * sizeof(s.exact[0]);
            }
        *used = u;
        return n;
    }
    int bandOf(const OdGsDCRect& write) const {
        if (!active || write.m_min.x != x0 || write.m_max.x != x1)
            return -1;
        for (std::size_t b = 0; b < rows.size(); ++b)
            if (rows[b].first == write.m_min.y && rows[b].second == write.m_max.y)
                return int(b);
        return -1;
    }
};

void OdGsDevice::paint(cairo_t* cr, const OdGsDCRect* area, Layers layers) {
    OdGsDCRect write = area && !area->isNull() ? *area : m_rect;
    cairo_surface_t* target = cairo_get_target(cr);
    int height = int(m_rect.height());
    // Twice as many bands as threads: a thread slowed by other work, or given the dense part of a
    // drawing, leaves the bands it has not begun to the others.
    const unsigned threads = std::min(16u, regenThreads());
    int bands = threads < 2 ? 1 : int(2 * threads);
    // Display lists are made first (caches brought up to date); painting only reads them.
    for (const auto& view : m_views)
        for (const auto& item : std::vector<OdGsView::Item>(view->items()))
            if (!view->blockCache(item))
                view->displayList(item);
    bool image = cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE &&
                 cairo_image_surface_get_height(target) == height && write.height() >= 256;
    if (!image)
        bands = 1;
    int top = int(write.m_min.y), span = int(write.height());
    struct PlanGone {
        std::shared_ptr<const HighlightPlan>& plan;
        ~PlanGone() { plan.reset(); }
    } planGone{m_highlightPlan};
    std::vector<std::pair<int, int>> rows;
    for (int b = 0; b < std::max(bands, 1); ++b)
        rows.emplace_back(top + span * b / std::max(bands, 1), top + span * (b + 1) / std::max(bands, 1));
    if (layers & kOverlayLayers)
        m_highlightPlan = HighlightPlan::make(m_views, rows, highlightPad(), regenThreads());
    if (bands < 2) {
        paintBand(cr, write, 0, layers);
        return;
    }
    struct BandPlanGone {
        std::shared_ptr<BandPlan>& plan;
        ~BandPlanGone() {
            if (plan)
                plan->active = false;
            // Room a paint of the whole large drawing needed (tens of megabytes) is given back once
            // a paint needs far less of it (the view zoomed in), not held for as long as the
            // drawing stays open. Its many blocks would stay in the allocator's arenas once freed,
            // so they are handed back to the system.
            if (plan) {
                std::size_t used = 0;
                const std::size_t held = plan->bytesHeld(&used);
                if (held > kBandPlanKeptBytes && used < held / 4) {
                    plan.reset();
                    malloc_trim(0);
                }
            }
        }
    } bandPlanGone{m_bandPlan};
    if ((layers & kBaseLayers) && !m_draftFrame && !vectorSink())
        planBands(cr, write, rows);
    // Bands of rows painted side by side, each through its own surface over its rows: every pixel is
    // written by one band in drawing order, so the picture is the same as painted in one go.
    cairo_surface_flush(target);
    unsigned char* data = cairo_image_surface_get_data(target);
    int stride = cairo_image_surface_get_stride(target);
    int width = cairo_image_surface_get_width(target);
    cairo_format_t format = cairo_image_surface_get_format(target);
    runShared(threads, unsigned(bands), [=, this](unsigned b) {
        int y0 = top + span * int(b) / bands, y1 = top + span * int(b + 1) / bands;
        if (y0 >= y1)
            return;
        OdGsDCRect band(write.m_min.x, write.m_max.x, y0, y1);
        cairo_surface_t* sub = cairo_image_surface_create_for_data(data + std::ptrdiff_t(y0) * stride, format,
                                                                   width, y1 - y0, stride);
        cairo_t* bcr = cairo_create(sub);
        cairo_translate(bcr, 0, -y0);
        paintBand(bcr, band, y0, layers);
        cairo_destroy(bcr);
        cairo_surface_flush(sub);
        cairo_surface_destroy(sub);
    });
    cairo_surface_mark_dirty(target);
}

namespace {

// The device rectangle in layout units under xf (its bounding box when the view is turned).
OdGsBox layoutBoxOf(const Affine& xf, const OdGsDCRect& r, double pad) {
    OdGsBox box;
    double det = xf.a * xf.d - xf.b * xf.c;
    if (det == 0)
        return OdGsBox{-1e300, -1e300, 1e300, 1e300};
    for (int i = 0; i < 4; ++i) {
        double X = double((i & 1) ? r.m_max.x : r.m_min.x) + ((i & 1) ? pad : -pad) - xf.e;
        double Y = double((i & 2) ? r.m_max.y : r.m_min.y) + ((i & 2) ? pad : -pad) - xf.f;
        double x = (xf.d * X - xf.c * Y) / det, y = (-xf.b * X + xf.a * Y) / det;
        box.add(OdGsBox{x, y, x, y});
    }
    return box;
}

// Calls paint with the chunks of cache that may show in seen, in drawing order: those its grid finds
// there, or every chunk.
template <typename Paint>
void forChunksIn(const OdGsBlockCache& cache, const OdGsBox& seen, std::vector<std::uint32_t>& nearby, Paint paint) {
    if (cache.chunksIn(seen.xmin, seen.ymin, seen.xmax, seen.ymax, nearby)) {
        for (std::uint32_t i : nearby)
            paint(*cache.chunks[i]);
        return;
    }
    for (const auto& c : cache.chunks)
        paint(*c);
}

}  // namespace

void OdGsDevice::planBands(cairo_t* cr, const OdGsDCRect& write, const std::vector<std::pair<int, int>>& rows) {
    if (!m_bandPlan)
        m_bandPlan = std::make_shared<BandPlan>();
    BandPlan& plan = *m_bandPlan;
    plan.rows = rows;
    plan.x0 = write.m_min.x;
    plan.x1 = write.m_max.x;
    plan.used = 0;
    // More runs than threads, for the same reason as the bands.
    const unsigned threads = regenThreads();
    plan.parts = 2 * threads;
    const std::size_t bands = rows.size();
    if (bands == 0)
        return;
    const int top = rows.front().first, span = std::max(1, rows.back().second - top);
    const double pad = 2 + lineWeightPixelsPerMm() * 2.11;
    for (const auto& view : m_views) {
        if (!view->isVisible())
            continue;
        const OdGsDCRect r = view->screenRect();
        if (r.isNull())
            continue;
        const OdGeMatrix3d m = view->worldToDeviceMatrix();
        const Affine xf{m(0, 0), m(1, 0), m(0, 1), m(1, 1), m(0, 3), m(1, 3)};
        // The bands' quick culls of primitives painted the general way; a turned view has none.
        std::vector<std::array<double, 4>> windows(bands);
        bool upright = true;
        for (std::size_t b = 0; b < bands; ++b) {
            double q[4];
            upright = upright && Painter::quickCullWindow(xf, lineWeightPixelsPerMm(), double(write.m_min.x),
                                                          double(rows[b].first), double(write.m_max.x),
                                                          double(rows[b].second), q);
            std::copy(q, q + 4, windows[b].begin());
        }
        if (!upright)
            continue;
        const OdGsDCRect clipped(std::max(write.m_min.x, r.m_min.x), std::min(write.m_max.x, r.m_max.x),
                                 std::max(write.m_min.y, r.m_min.y), std::min(write.m_max.y, r.m_max.y));
        const OdGsBox seen = layoutBoxOf(xf, clipped, pad);
        for (const auto& item : view->items()) {
            if (item.model && OdGsModel::paintOrder(item.model->renderType()) > 0)
                continue;
            const OdGsBlockCache* cache =
                item.block.isNull() || !item.model ? nullptr : item.model->peekBlockCache(item.drawable.get());
            if (!cache || plan.find(view.get(), cache))
                continue;
            if (plan.used == plan.blocks.size())
                plan.blocks.emplace_back();
            BandPlan::Block& block = plan.blocks[plan.used++];
            block.view = view.get();
            block.cache = cache;
            block.steps.resize(std::size_t(plan.parts) * bands);
            std::vector<std::uint32_t> chunks;
            if (!cache->chunksIn(seen.xmin, seen.ymin, seen.xmax, seen.ymax, chunks)) {
                chunks.resize(cache->chunks.size());
                for (std::size_t i = 0; i < chunks.size(); ++i)
                    chunks[i] = std::uint32_t(i);
            }
            // Each part a run of chunks, so that its steps follow one another in drawing order.
            runShared(threads, plan.parts, [&, bands, top, span](unsigned w) {
                BandPlan::Steps* out = block.steps.data() + std::size_t(w) * bands;
                for (std::size_t b = 0; b < bands; ++b)
                    out[b].clear();
                Painter painter(cr, *this, xf, double(r.m_min.x), double(r.m_min.y), double(r.m_max.x),
                                double(r.m_max.y), write, 0);
                std::vector<std::uint32_t> subset;
                std::vector<Painter::Segment> segs;
                const std::size_t from = chunks.size() * w / plan.parts,
                                  to = chunks.size() * (w + 1) / plan.parts;
                for (std::size_t k = from; k < to; ++k) {
                    const std::uint32_t ci = chunks[k];
                    const OdGsCacheChunk& c = *cache->chunks[ci];
                    if (!c.primBox.intersects(seen.xmin, seen.ymin, seen.xmax, seen.ymax))
                        continue;
                    const bool some = c.query(seen.xmin, seen.ymin, seen.xmax, seen.ymax, subset);
                    const std::size_t total = some ? subset.size() : c.list.prims.size();
                    for (std::size_t j = 0; j < total; ++j) {
                        const std::size_t index = some ? std::size_t(subset[j]) : j;
                        std::uint32_t argb = 0;
                        double y0 = 0, y1 = 0, rowPad = 0;
                        const Painter::Plan how = painter.plan(c.list, index, segs, argb, y0, y1, rowPad);
                        if (how == Painter::Plan::kCulled)
                            continue;
                        if (how == Painter::Plan::kSegments) {
                            // The bands whose rows paintPrim would not cull it from, as it tests them:
                            // from the band its top row falls in (the rows split evenly), moved to the
                            // first whose end is not above it.
                            std::size_t band = std::size_t(std::clamp(
                                (y0 - double(top)) * double(bands) / double(span), 0.0, double(bands - 1)));
                            while (band > 0 && !(y0 > double(rows[band - 1].second) + rowPad))
                                --band;
                            while (band < bands && y0 > double(rows[band].second) + rowPad)
                                ++band;
                            for (; band < bands && !(y1 < double(rows[band].first) - rowPad); ++band)
                                for (const Painter::Segment& s : segs) {
                                    BandPlan::Step step;
                                    if (painter.pixelEnds(s, step.p)) {
                                        step.argb = argb;
                                    } else {
                                        step = BandPlan::Step::of(BandPlan::Step::kExact,
                                                                  std::uint32_t(out[band].exact.size()), 0);
                                        out[band].exact.emplace_back(s, argb);
                                    }
                                    out[band].steps.push_back(step);
                                }
                            continue;
                        }
                        double box[4];
                        const bool boxed = c.list.primBox(index, box);
                        for (std::size_t b = 0; b < bands; ++b) {
                            const auto& q = windows[b];
                            if (boxed && (box[2] < q[0] || box[0] > q[2] || box[3] < q[1] || box[1] > q[3]))
                                continue;
                            out[b].steps.push_back(
                                BandPlan::Step::of(BandPlan::Step::kGeneral, ci, std::uint32_t(index)));
                        }
                    }
                }
            });
        }
    }
    plan.active = true;
}

bool OdGsDevice::overlayArea(OdGsDCRect& area) {
    // Beyond this many highlighted entities their boxes cost more to find than the whole frame (and
    // finding them would make the map of every entity).
    constexpr std::size_t kBoxedHighlights = 32;
    area = OdGsDCRect();
    const double pad = 2 + std::max(lineWeightPixelsPerMm() * 2.11, highlightPad());
    for (const auto& view : std::vector<OdGsViewPtr>(m_views)) {
        if (!view->isVisible())
            continue;
        const OdGsDCRect r = view->screenRect();
        if (r.isNull())
            continue;
        const OdGeMatrix3d m = view->worldToDeviceMatrix();
        bool known = true;
        auto add = [&](const OdGsBox& b) {
            if (b.isEmpty())
                return;
            if (!b.isSane()) {
                known = false;
                return;
            }
            const OdGsDCRect c = odGsDeviceRectOf(b, m, r, pad);
            if (c.isNull())
                return;
            area = area.isNull() ? c
                                 : OdGsDCRect(std::min(area.m_min.x, c.m_min.x), std::max(area.m_max.x, c.m_max.x),
                                              std::min(area.m_min.y, c.m_min.y), std::max(area.m_max.y, c.m_max.y));
        };
        auto addList = [&](const OdGiDisplayList& list) {
            if (list.hasExtents())
                add(OdGsBox{list.xmin, list.ymin, list.xmax, list.ymax});
            else if (!list.prims.empty())
                known = false;
        };
        const std::size_t lit = view->highlighted().size() + view->highlightedPaths().size();
        if (lit > kBoxedHighlights)
            return false;
        // The entities a highlight names, looked up in the cached blocks of the main drawing.
        std::vector<OdDbObjectId> tops;
        tops.reserve(lit);
        for (const OdDbObjectId& id : view->highlighted())
            tops.push_back(id);
        for (const auto& path : view->highlightedPaths())
            if (!path.empty())
                tops.push_back(path.front());
        for (const auto& item : std::vector<OdGsView::Item>(view->items())) {
            // Pictures beneath the drawing (a grid) change with the overlays but are painted with
            // the retained picture: where they changed is not told.
            if (item.model && item.model->isOverlay() && OdGsModel::paintOrder(item.model->renderType()) <= 0)
                return false;
            const bool overlay = item.model && OdGsModel::paintOrder(item.model->renderType()) > 0;
            const OdGsBlockCache* cache =
                item.block.isNull() || !item.model ? nullptr : item.model->peekBlockCache(item.drawable.get());
            if (overlay) {
                if (cache) {
                    add(cache->extents());
                } else if (auto list = view->displayList(item)) {
                    addList(*list);
                }
            } else if (!tops.empty()) {  // the main drawing: every other overlay model returned above
                if (!cache) {
                    if (auto list = view->displayList(item))
                        addList(*list);
                    continue;
                }
                std::vector<std::uint32_t> held;
                cache->chunksOf(tops, held, 1);
                for (std::size_t i = 0; i < tops.size(); ++i) {
                    if (held[i] >= cache->chunks.size())
                        continue;
                    const OdGsCacheChunk& c = *cache->chunks[held[i]];
                    const auto at = std::find(c.ids.begin(), c.ids.end(), tops[i]);
                    if (at != c.ids.end())
                        add(c.extentsOf(std::size_t(at - c.ids.begin())));
                }
            }
            if (!known)
                return false;
        }
    }
    return true;
}

void OdGsDevice::paintBand(cairo_t* cr, const OdGsDCRect& write, int originY, Layers layers) {
    const OdGsDCRect* area = &write;
    OdGsVectorSink* sink = vectorSink();
    // The sink's clips and paints beside Cairo's (whose context then stands by).
    auto clipTo = [&](const OdGsDCRect& r) {
        if (sink)
            sink->save();
        cairo_save(cr);
        if (r.isNull())
            return;
        double x = double(std::min(r.m_min.x, r.m_max.x)), y = double(std::min(r.m_min.y, r.m_max.y));
        if (sink) {
            sink->rectangle(x, y, double(r.width()), double(r.height()));
            sink->clip();
        }
        cairo_rectangle(cr, x, y, double(r.width()), double(r.height()));
        cairo_clip(cr);
    };
    auto unclip = [&] {
        if (sink)
            sink->restore();
        cairo_restore(cr);
    };
    clipTo(*area);
    cairo_set_antialias(cr, odGsGetBoolProperty(this, L"AntiAliasing", false) ? CAIRO_ANTIALIAS_DEFAULT
                                                                              : CAIRO_ANTIALIAS_NONE);
    ODCOLORREF bg = m_background;
    if ((layers & kBaseLayers) && sink) {
        sink->rectangle(double(m_rect.m_min.x), double(m_rect.m_min.y), double(m_rect.width()),
                        double(m_rect.height()));
        sink->fill(bg, 255, false, 0);
    } else if ((layers & kBaseLayers) && odGsGetBoolProperty(this, L"ClearScreen", true)) {
        cairo_set_source_rgb(cr, ODGETRED(bg) / 255.0, ODGETGREEN(bg) / 255.0, ODGETBLUE(bg) / 255.0);
        cairo_paint(cr);
    }
    // Line ends and joins as the context says (round unless a print asks otherwise).
    unsigned cap = m_ctx ? m_ctx->lineWeightConfiguration(OdGiContext::kLineCapStyle) : 2;
    unsigned join = m_ctx ? m_ctx->lineWeightConfiguration(OdGiContext::kLineJoinStyle) : 2;
    cairo_set_line_cap(cr, cap == 0 ? CAIRO_LINE_CAP_BUTT : cap == 1 ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, join == 0 ? CAIRO_LINE_JOIN_MITER : join == 1 ? CAIRO_LINE_JOIN_BEVEL : CAIRO_LINE_JOIN_ROUND);
    std::vector<std::uint32_t> subset, nearby;
    // Snapshot of the views and their drawables: whatever a drawable's drawing or a reactor does to the
    // lists meanwhile, what is painted stays alive until the paint is over.
    std::vector<OdGsViewPtr> views = m_views;
    for (const auto& view : views) {
        if (!view->isVisible())
            continue;
        OdGsDCRect r = view->screenRect();
        if (r.isNull())
            continue;
        clipTo(r);
        OdGeMatrix3d m = view->worldToDeviceMatrix();
        Affine xf{m(0, 0), m(1, 0), m(0, 1), m(1, 1), m(0, 3), m(1, 3)};
        Painter painter(cr, *this, xf, double(r.m_min.x), double(r.m_min.y), double(r.m_max.x),
                        double(r.m_max.y), write, originY);
        painter.setDraft(m_draftFrame);
        // Recordings of the block pictures this view places, each drawn once.
        Forms forms;
        struct FormsGone {
            Forms& forms;
            ~FormsGone() {
                for (auto& [key, form] : forms)
                    cairo_surface_destroy(form.surface);
            }
        } formsGone{forms};
        if (reusesBlockPictures())
            painter.setForms(&forms);
        // Background layers, main drawing, then overlays in their render order, then the highlight.
        std::vector<OdGsView::Item> order = view->items();
        std::stable_sort(order.begin(), order.end(), [](const OdGsView::Item& a, const OdGsView::Item& b) {
            int ra = a.model ? OdGsModel::paintOrder(a.model->renderType()) : 0,
                rb = b.model ? OdGsModel::paintOrder(b.model->renderType()) : 0;
            return ra < rb;
        });
        // The part of the layout this band shows, with room for the widest lineweight.
        double pad = 2 + lineWeightPixelsPerMm() * 2.11;
        OdGsDCRect clipped(std::max(write.m_min.x, r.m_min.x), std::min(write.m_max.x, r.m_max.x),
                           std::max(write.m_min.y, r.m_min.y), std::min(write.m_max.y, r.m_max.y));
        OdGsBox seen = layoutBoxOf(xf, clipped, pad);
        auto cacheOf = [](const OdGsView::Item& item) {
            return item.block.isNull() || !item.model ? nullptr : item.model->peekBlockCache(item.drawable.get());
        };
        for (const auto& item : order) {
            int rank = item.model ? OdGsModel::paintOrder(item.model->renderType()) : 0;
            bool overlay = rank > 0;
            if (overlay ? !(layers & kOverlayLayers) : !(layers & kBaseLayers))
                continue;
            const OdGsBlockCache* cache = cacheOf(item);
            if (!cache) {
                if (auto list = view->displayList(item))
                    painter.paint(*list, nullptr, nullptr, false);
                continue;
            }
            const int band = !overlay && m_bandPlan ? m_bandPlan->bandOf(write) : -1;
            if (const BandPlan::Block* planned = band >= 0 ? m_bandPlan->find(view.get(), cache) : nullptr) {
                const std::size_t bands = m_bandPlan->rows.size();
                for (unsigned w = 0; w < m_bandPlan->parts; ++w) {
                    const BandPlan::Steps& share = planned->steps[std::size_t(w) * bands + std::size_t(band)];
                    for (const BandPlan::Step& step : share.steps) {
                        if (step.argb > BandPlan::Step::kExact) {
                            painter.paintPixelSegment(step.p[0], step.p[1], step.p[2], step.p[3], step.argb);
                        } else if (step.argb == BandPlan::Step::kExact) {
                            const auto& [s, argb] = share.exact[step.a()];
                            painter.paintSegment(s.ax, s.ay, s.bx, s.by, argb);
                        } else {
                            painter.paintPlanned(cache->chunks[step.a()]->list, step.b());
                        }
                    }
                }
                painter.endPlan();
                continue;
            }
            forChunksIn(*cache, seen, nearby, [&](const OdGsCacheChunk& c) {
                if (!c.primBox.intersects(seen.xmin, seen.ymin, seen.xmax, seen.ymax))
                    return;
                if (c.query(seen.xmin, seen.ymin, seen.xmax, seen.ymax, subset))
                    painter.paint(c.list, nullptr, nullptr, false, &subset);
                else
                    painter.paint(c.list, nullptr, nullptr, false);
            });
        }
        if ((layers & kOverlayLayers) && (!view->highlighted().empty() || !view->highlightedPaths().empty())) {
            // The plan of this paint, or one of this band's own when it is painted otherwise.
            const int rowsFrom = int(write.m_min.y), rowsTo = int(write.m_max.y);
            std::shared_ptr<const HighlightPlan> own;
            int bandIndex = m_highlightPlan ? m_highlightPlan->bandOf(rowsFrom, rowsTo) : -1;
            if (bandIndex < 0) {
                own = HighlightPlan::make({view}, {{rowsFrom, rowsTo}}, highlightPad(), 1);
                bandIndex = 0;
            }
            const HighlightPlan::View* plan = (own ? own : m_highlightPlan)->find(view.get());
            painter.setHighlightedPaths(&view->highlightedPaths());
            ODCOLORREF hl =
                (ODGETRED(bg) + ODGETGREEN(bg) + ODGETBLUE(bg)) > 384 ? ODRGB(0, 0, 255) : ODRGB(255, 255, 0);
            const double dash[2] = {4, 3};
            cairo_set_dash(cr, dash, 2, 0);
            if (sink)
                sink->setDash(dash, 2);
            for (const auto& item : order) {
                if (item.model && item.model->isOverlay())
                    continue;
                const OdGsBlockCache* cache = cacheOf(item);
                if (!cache) {
                    if (auto list = view->displayList(item))
                        painter.paint(*list, &view->highlighted(), &hl, true);
                    continue;
                }
                if (!plan)
                    continue;
                forChunksIn(*cache, seen, nearby, [&](const OdGsCacheChunk& c) {
                    auto it = plan->chunks.find(&c);
                    if (it == plan->chunks.end() || !c.primBox.intersects(seen.xmin, seen.ymin, seen.xmax, seen.ymax))
                        return;
                    const HighlightPlan::Chunk& chosen = it->second;
                    if (chosen.all) {
                        painter.paint(c.list, &view->highlighted(), &hl, true);
                        return;
                    }
                    // Highlighted entities draw whole; a path's top only what its path names.
                    if (auto [prims, count] = chosen.lit.band(std::size_t(bandIndex)); count)
                        painter.paintSome(c.list, nullptr, &hl, true, prims, count);
                    if (auto [prims, count] = chosen.paths.band(std::size_t(bandIndex)); count)
                        painter.paintSome(c.list, &view->highlighted(), &hl, true, prims, count);
                });
            }
            painter.setHighlightedPaths(nullptr);
            cairo_set_dash(cr, nullptr, 0, 0);
            if (sink)
                sink->setDash(nullptr, 0);
        }
        if ((layers & kOverlayLayers) && view->isViewportBorderVisible()) {
            ODCOLORREF bc;
            int bw;
            view->getViewportBorderProperties(bc, bw);
            if (sink) {
                sink->rectangle(r.m_min.x + bw / 2.0, r.m_min.y + bw / 2.0, r.width() - bw, r.height() - bw);
                sink->stroke(bc, 255, bw);
            }
            cairo_set_source_rgb(cr, ODGETRED(bc) / 255.0, ODGETGREEN(bc) / 255.0, ODGETBLUE(bc) / 255.0);
            cairo_set_line_width(cr, bw);
            cairo_rectangle(cr, r.m_min.x + bw / 2.0, r.m_min.y + bw / 2.0, r.width() - bw, r.height() - bw);
            cairo_stroke(cr);
        }
        unclip();
    }
    unclip();
}

OdGsDCRect OdGsDevice::render(const Frame& frame) {
    OdGsDCRect area = m_rect;
    if (!frame.whole) {
        // One paint over what covers every changed part (an overlay change repaints the device).
        bool first = true;
        for (const OdGsDCRect& r : frame.base) {
            area = first ? r
                         : OdGsDCRect(std::min(area.m_min.x, r.m_min.x), std::max(area.m_max.x, r.m_max.x),
                                      std::min(area.m_min.y, r.m_min.y), std::max(area.m_max.y, r.m_max.y));
            first = false;
        }
        if (frame.overlays || !frame.moved.empty() || first)
            area = m_rect;
    }
    m_paintArea = area;
    cairo_t* cr = beginFrame();
    if (!cr)
        return OdGsDCRect();
    paint(cr, area == m_rect ? nullptr : &area);
    endFrame(cr);
    return area;
}

void OdGsDevice::update(OdGsDCRect* updatedRect) {
    if (updatedRect)
        *updatedRect = OdGsDCRect();
    if (m_valid) {
        presentAgain();
        return;
    }
    // Caches first: stale entities are vectorised again and log where they changed.
    for (const auto& view : std::vector<OdGsViewPtr>(m_views))
        for (const auto& item : std::vector<OdGsView::Item>(view->items()))
            view->blockCache(item);
    Frame frame;
    frame.whole = m_dirtyAll;
    frame.overlays = m_overlaysDirty;
    frame.base = m_dirty;
    for (const auto& view : m_views) {
        if (!view->takeChangedRects(frame.base))
            frame.whole = true;
        if (m_moved.count(view.get()))
            frame.moved.push_back(view.get());
    }
    if (frame.base.size() > 64)
        frame.whole = true;  // many scattered changes: one paint of everything is cheaper
    if (m_backgroundDirty && frame.moved.empty())
        frame.whole = true;
    if (!frame.whole && frame.base.empty() && !frame.overlays && frame.moved.empty()) {
        m_valid = true;  // a change reported where nothing shows
        presentAgain();
        return;
    }
    // While a hand moves a view, a frame the last complete one says would miss its budget is drawn as
    // a draft; the next update completes it.
    m_draftFrame = false;
    for (const auto& view : m_views)
        if (view->isInInteractivity() && view->interactivityFrameRate() > 0 &&
            m_lastPaintMs > 1000.0 / view->interactivityFrameRate())
            m_draftFrame = true;
    auto started = std::chrono::steady_clock::now();
    m_previewShown = false;
    OdGsDCRect area = render(frame);
    if (m_previewShown) {
        // The retained picture is as it was: keep what it was painted with, and paint it whole when
        // the camera holds still.
        if (updatedRect)
            *updatedRect = area;
        for (OdGsView* view : frame.moved) {
            std::erase_if(m_previewed, [&](const auto& p) { return p.first == view; });
            m_previewed.emplace_back(view, view->cameraStamp());
        }
        m_dirty.clear();
        m_overlaysDirty = false;
        m_backgroundDirty = false;
        m_dirtyAll = true;
        m_completePending = false;
        m_lastFrameDraft = false;
        m_valid = false;
        return;
    }
    m_previewed.clear();
    if (m_draftFrame) {
        m_completePending = true;
    } else if (frame.whole || !frame.moved.empty()) {
        m_lastPaintMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    }
    if (updatedRect)
        *updatedRect = area;
    m_painted.clear();
    for (const auto& view : m_views) {
        m_painted.push_back(Painted{view.get(), view->worldToDeviceMatrix(), view->screenRect()});
        view->setValid(true);
    }
    m_dirty.clear();
    m_dirtyAll = false;
    m_overlaysDirty = false;
    m_backgroundDirty = false;
    m_moved.clear();
    m_lastFrameDraft = m_draftFrame;
    m_valid = !m_completePending;
    if (m_completePending) {
        m_dirtyAll = true;
        m_completePending = false;
    }
}
bool odGsGetBoolProperty(const OdGsDevice* device, const wchar_t* name, bool def) {
    if (!device)
        return def;
    OdRxObjectPtr p = device->properties()->getAt(name);
    OdRxVariant* v = p ? static_cast<OdRxVariant*>(OdRxVariant::cast(p.get()).get()) : nullptr;
    try {
        return v ? v->getBool() : def;
    } catch (const OdError&) {
        return def;
    }
}

double odGsGetDoubleProperty(const OdGsDevice* device, const wchar_t* name, double def) {
    if (!device)
        return def;
    OdRxObjectPtr p = device->properties()->getAt(name);
    OdRxVariant* v = p ? static_cast<OdRxVariant*>(OdRxVariant::cast(p.get()).get()) : nullptr;
    try {
        return v ? v->getDouble() : def;
    } catch (const OdError&) {
        return def;
    }
}

void odGsSetProperty(OdGsDevice* device, const wchar_t* name, const OdVariant& value) {
    if (device)
        device->properties()->putAt(name, OdRxVariantValue(value));
}

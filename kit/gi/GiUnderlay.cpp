#include "kit/gi/GiUnderlay.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbEntity.h"
#include "kit/db/DbHostAppServices.h"
#include "kit/db/DbKeptData.h"
#include "kit/db/DbOcs.h"
#include "kit/db/ResBuf.h"
#include "kit/ge/GeScale3d.h"
#include "kit/gi/GiVectorizer.h"
#include "kit/runtime/RxSystemServices.h"

ODRX_CONS_DEFINE_MEMBERS(OdGiPdfUnderlayPages, OdRxModule)

std::shared_ptr<const OdGiUnderlayPage> OdGiPdfUnderlayPages::readPage(const OdString&, int) {
    return nullptr;
}

namespace {

constexpr double kMmPerUnit = 25.4;  // an underlay's own unit is the inch of its page
// Pages held at once, and the pieces all of them hold: enough that the underlays of a drawing are read
// once, not so many that a few huge pages fill the memory.
constexpr std::size_t kMaxPages = 64;
constexpr std::size_t kMaxHeldItems = std::size_t(4) << 20;
// A concave clip boundary is cut into triangles for the filled areas; past this it is not.
constexpr std::size_t kMaxTriangulated = 256;

// ---- the page cache: a file is read once per page and version of the file ----

struct PageKey {
    std::string path;
    std::uintmax_t size = 0;
    std::int64_t modified = 0;
    int page = 1;
    bool operator<(const PageKey& o) const {
        return std::tie(path, size, modified, page) < std::tie(o.path, o.size, o.modified, o.page);
    }
};

std::shared_ptr<const OdGiUnderlayPage> pageOf(const std::string& path, int page) {
    std::error_code ec;
    PageKey key;
    key.path = path;
    key.page = page;
    key.size = std::filesystem::file_size(path, ec);
    if (ec)
        return nullptr;
    key.modified = std::int64_t(std::filesystem::last_write_time(path, ec).time_since_epoch().count());
    if (ec)
        return nullptr;
    static std::mutex mutex;
    static std::map<PageKey, std::shared_ptr<const OdGiUnderlayPage>> pages;
    static std::deque<PageKey> age;  // oldest first
    // Held while a page is read, so two threads drawing the same underlay read it once.
    std::lock_guard lock(mutex);
    if (auto it = pages.find(key); it != pages.end())
        return it->second;
    OdGiPdfUnderlayPagesPtr reader =
        OdGiPdfUnderlayPages::cast(odrxDynamicLinker()->loadModule(kOdGiPdfUnderlayPagesModuleName).get());
    if (reader.isNull()) {
        static bool told = false;
        if (!told)
            odTrace(L"PDF underlays: no PDF reader in this build, frames only\n");
        told = true;
        return nullptr;
    }
    std::shared_ptr<const OdGiUnderlayPage> read;
    try {
        read = reader->readPage(OdString::fromUtf8(path), page);
    } catch (...) {
        read = nullptr;  // a reader's failure is a page we cannot show
    }
    static std::size_t held = 0;
    const std::size_t items = read ? read->items.size() : 0;
    while (!age.empty() && (pages.size() >= kMaxPages || held + items > kMaxHeldItems)) {
        if (auto oldest = pages.find(age.front()); oldest != pages.end()) {
            held -= oldest->second ? oldest->second->items.size() : 0;
            pages.erase(oldest);
        }
        age.pop_front();
    }
    held += items;
    pages.emplace(key, read);
    age.push_back(key);
    return read;
}

// The file and page an underlay definition names (its groups 1 and 2).
bool definitionFile(const OdDbObjectId& id, OdString& file, int& page) {
    OdDbObjectPtr def = id.openObject();
    const OdDbProxyData* kept = def ? odDbKeptDataOf(def.get()) : nullptr;
    if (!kept)
        return false;
    OdResBufPtr groups = odDbKeptDxfGroups(def.get(), *kept);
    page = 1;
    for (const OdResBuf* g = groups.get(); g; g = g->next().get()) {
        if (g->restype() == 1) {
            file = g->getString();
        } else if (g->restype() == 2) {
            // The page's number as text; a page named otherwise is taken as the first.
            const std::string text = g->getString().toUtf8();
            char* end = nullptr;
            const long n = std::strtol(text.c_str(), &end, 10);
            page = end != text.c_str() && n >= 1 && n <= 1000000 ? int(n) : 1;
        }
    }
    return !file.isEmpty();
}

std::filesystem::path nativePath(const OdString& name) {
    OdString p = name;
    p.replace(L'\\', L'/');
    return std::filesystem::path(p.toUtf8());
}

// The underlay's file: its path as the definition gives it (a relative one from the drawing's folder),
// then what the host's search finds (the name alone beside the drawing among others).
std::string findUnderlayFile(const OdString& name, OdDbDatabase* db) {
    std::error_code ec;
    const std::filesystem::path given = nativePath(name);
    if (db && given.is_relative() && !db->getFilename().isEmpty()) {
        const std::filesystem::path beside = nativePath(db->getFilename()).parent_path() / given;
        if (std::filesystem::is_regular_file(beside, ec))
            return beside.string();
    }
    OdDbHostAppServices fallback;
    OdDbHostAppServices* services = db && db->appServices() ? db->appServices() : &fallback;
    const OdString found = services->findFile(name, db, OdDbHostAppServices::kUnderlayFile);
    if (found.isEmpty() || !std::filesystem::is_regular_file(nativePath(found), ec))
        return std::string();
    return nativePath(found).string();
}

// ---- clipping the page by the underlay's boundary ----

double cross(const OdGePoint2d& o, const OdGePoint2d& a, const OdGePoint2d& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

OdGePoint2d lerp(const OdGePoint2d& a, const OdGePoint2d& b, double t) {
    return OdGePoint2d(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
}

bool insideRing(const std::vector<OdGePoint2d>& ring, const OdGePoint2d& p) {
    bool in = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const OdGePoint2d &a = ring[i], &b = ring[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}

// The part of a ring inside a convex polygon (either turn), by cutting it with each edge in turn.
std::vector<OdGePoint2d> cutByConvex(std::vector<OdGePoint2d> ring, const std::vector<OdGePoint2d>& convex,
                                     double turn) {
    for (std::size_t e = 0; e < convex.size() && !ring.empty(); ++e) {
        const OdGePoint2d &a = convex[e], &b = convex[(e + 1) % convex.size()];
        std::vector<OdGePoint2d> out;
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const OdGePoint2d &p = ring[i], &q = ring[(i + 1) % ring.size()];
            const double dp = cross(a, b, p) * turn, dq = cross(a, b, q) * turn;
            if (dp >= 0)
                out.push_back(p);
            if ((dp >= 0) != (dq >= 0))
                out.push_back(lerp(p, q, dp / (dp - dq)));
        }
        ring = std::move(out);
    }
    return ring.size() >= 3 ? ring : std::vector<OdGePoint2d>();
}

// Triangles of a simple polygon, by cutting off ears; empty when the polygon is not simple enough.
std::vector<std::vector<OdGePoint2d>> triangles(std::vector<OdGePoint2d> poly, double turn) {
    std::vector<std::vector<OdGePoint2d>> out;
    std::size_t guard = poly.size() * poly.size();
    while (poly.size() > 3 && guard-- > 0) {
        bool cut = false;
        for (std::size_t i = 0; i < poly.size() && !cut; ++i) {
            const std::size_t ip = (i + poly.size() - 1) % poly.size(), in = (i + 1) % poly.size();
            const OdGePoint2d &a = poly[ip], &b = poly[i], &c = poly[in];
            if (cross(a, b, c) * turn <= 0)
                continue;
            bool empty = true;
            for (std::size_t k = 0; k < poly.size() && empty; ++k)
                if (k != ip && k != i && k != in && cross(a, b, poly[k]) * turn >= 0 &&
                    cross(b, c, poly[k]) * turn >= 0 && cross(c, a, poly[k]) * turn >= 0)
                    empty = false;
            if (!empty)
                continue;
            out.push_back({a, b, c});
            poly.erase(poly.begin() + std::ptrdiff_t(i));
            cut = true;
        }
        if (!cut)
            return {};
    }
    if (poly.size() == 3)
        out.push_back(poly);
    return out;
}

// The area that shows: inside the boundary, or outside it when the underlay clips the inside away.
class ClipArea {
public:
    ClipArea(std::vector<OdGePoint2d> ring, bool keepInside)
        : m_ring(std::move(ring)), m_keepInside(keepInside) {
        double area = 0;
        for (std::size_t i = 0; i < m_ring.size(); ++i) {
            const OdGePoint2d &a = m_ring[i], &b = m_ring[(i + 1) % m_ring.size()];
            area += a.x * b.y - b.x * a.y;
            m_lo.x = std::min(m_lo.x, a.x);
            m_lo.y = std::min(m_lo.y, a.y);
            m_hi.x = std::max(m_hi.x, a.x);
            m_hi.y = std::max(m_hi.y, a.y);
        }
        m_turn = area >= 0 ? 1 : -1;
        m_convex = true;
        for (std::size_t i = 0; i < m_ring.size() && m_convex; ++i)
            m_convex =
                cross(m_ring[i], m_ring[(i + 1) % m_ring.size()], m_ring[(i + 2) % m_ring.size()]) * m_turn >=
                -1e-12;
        if (m_convex)
            m_pieces.push_back(m_ring);
        else if (m_ring.size() <= kMaxTriangulated)
            m_pieces = triangles(m_ring, m_turn);
    }

    bool shows(const OdGePoint2d& p) const { return insideRing(m_ring, p) == m_keepInside; }
    bool showsAll(const std::vector<OdGePoint2d>& pts) const {
        return std::all_of(pts.begin(), pts.end(), [&](const OdGePoint2d& p) { return shows(p); });
    }

    // The runs of a polyline that show.
    void cutRun(const std::vector<OdGePoint2d>& pts, std::vector<std::vector<OdGePoint2d>>& out) const {
        OdGePoint2d lo(1e300, 1e300), hi(-1e300, -1e300);
        for (const auto& p : pts) {
            lo.x = std::min(lo.x, p.x);
            lo.y = std::min(lo.y, p.y);
            hi.x = std::max(hi.x, p.x);
            hi.y = std::max(hi.y, p.y);
        }
        if (lo.x > m_hi.x || hi.x < m_lo.x || lo.y > m_hi.y || hi.y < m_lo.y) {
            // Wholly beside the boundary: all of it or none shows.
            if (!m_keepInside && pts.size() >= 2)
                out.push_back(pts);
            return;
        }
        std::vector<OdGePoint2d> run;
        auto flush = [&] {
            if (run.size() >= 2)
                out.push_back(std::move(run));
            run.clear();
        };
        std::vector<double> ts;
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
            const OdGePoint2d &a = pts[i], &b = pts[i + 1];
            ts.assign({0.0, 1.0});
            for (std::size_t e = 0; e < m_ring.size(); ++e) {
                const OdGePoint2d &c = m_ring[e], &d = m_ring[(e + 1) % m_ring.size()];
                const double den = (b.x - a.x) * (d.y - c.y) - (b.y - a.y) * (d.x - c.x);
                if (std::fabs(den) < 1e-300)
                    continue;
                const double t = ((c.x - a.x) * (d.y - c.y) - (c.y - a.y) * (d.x - c.x)) / den;
                const double s = ((c.x - a.x) * (b.y - a.y) - (c.y - a.y) * (b.x - a.x)) / den;
                if (t > 0 && t < 1 && s >= 0 && s <= 1)
                    ts.push_back(t);
            }
            std::sort(ts.begin(), ts.end());
            for (std::size_t k = 0; k + 1 < ts.size(); ++k) {
                if (ts[k + 1] - ts[k] < 1e-12)
                    continue;
                if (!shows(lerp(a, b, 0.5 * (ts[k] + ts[k + 1])))) {
                    flush();
                    continue;
                }
                const OdGePoint2d from = lerp(a, b, ts[k]), to = lerp(a, b, ts[k + 1]);
                if (run.empty())
                    run.push_back(from);
                run.push_back(to);
            }
        }
        flush();
    }

    // The filled area of rings (even-odd) as the pieces that show, each a set of rings.
    void cutArea(const std::vector<std::vector<OdGePoint2d>>& rings,
                 std::vector<std::vector<std::vector<OdGePoint2d>>>& out) const {
        bool allIn = true, anyIn = false;
        for (const auto& ring : rings)
            for (const auto& p : ring) {
                const bool in = insideRing(m_ring, p);
                allIn = allIn && in;
                anyIn = anyIn || in;
            }
        const bool boundaryInside = std::any_of(m_ring.begin(), m_ring.end(), [&](const OdGePoint2d& p) {
            bool in = false;
            for (const auto& ring : rings)
                in = in != insideRing(ring, p);
            return in;
        });
        if (!m_keepInside) {
            // Only what lies wholly outside the boundary shows in this mode.
            if (!anyIn && !boundaryInside)
                out.push_back(rings);
            return;
        }
        if (allIn && !boundaryInside) {
            out.push_back(rings);
            return;
        }
        if (!anyIn && !boundaryInside && !crossesBoundary(rings))
            return;
        for (const auto& piece : m_pieces) {
            std::vector<std::vector<OdGePoint2d>> cut;
            for (const auto& ring : rings)
                if (auto c = cutByConvex(ring, piece, m_turn); !c.empty())
                    cut.push_back(std::move(c));
            if (!cut.empty())
                out.push_back(std::move(cut));
        }
    }

    // The outline of a convex shape (an image's) cut to what shows; empty when none of it shows. Outside
    // the boundary only a shape wholly outside it shows.
    std::vector<OdGePoint2d> cutConvex(const std::vector<OdGePoint2d>& convex) const {
        if (!m_keepInside) {
            const bool apart =
                showsAll(convex) && std::none_of(m_ring.begin(), m_ring.end(),
                                                 [&](const OdGePoint2d& p) { return insideRing(convex, p); });
            return apart ? convex : std::vector<OdGePoint2d>();
        }
        double area = 0;
        for (std::size_t i = 0; i < convex.size(); ++i) {
            const OdGePoint2d &a = convex[i], &b = convex[(i + 1) % convex.size()];
            area += a.x * b.y - b.x * a.y;
        }
        return cutByConvex(m_ring, convex, area >= 0 ? 1 : -1);
    }

private:
    bool crossesBoundary(const std::vector<std::vector<OdGePoint2d>>& rings) const {
        for (const auto& ring : rings) {
            std::vector<OdGePoint2d> closed = ring;
            if (!closed.empty())
                closed.push_back(closed.front());
            std::vector<std::vector<OdGePoint2d>> pieces;
            cutRun(closed, pieces);
            if (!pieces.empty())
                return true;
        }
        return false;
    }

    std::vector<OdGePoint2d> m_ring;
    bool m_keepInside;
    double m_turn = 1;
    bool m_convex = true;
    std::vector<std::vector<OdGePoint2d>> m_pieces;
    OdGePoint2d m_lo = OdGePoint2d(1e300, 1e300), m_hi = OdGePoint2d(-1e300, -1e300);
};

// ---- drawing the page ----

std::vector<OdGePoint3d> lift(const std::vector<OdGePoint2d>& pts) {
    std::vector<OdGePoint3d> out;
    out.reserve(pts.size());
    for (const auto& p : pts)
        out.emplace_back(p.x, p.y, 0);
    return out;
}

// A picture in greys, for a monochrome underlay; made once per picture.
std::shared_ptr<const OdGiImageData> greyOf(const std::shared_ptr<const OdGiImageData>& image) {
    static std::mutex mutex;
    // The source is held with its grey picture so that its address stays its own.
    static std::map<const OdGiImageData*,
                    std::pair<std::shared_ptr<const OdGiImageData>, std::shared_ptr<const OdGiImageData>>>
        greys;
    std::lock_guard lock(mutex);
    if (auto it = greys.find(image.get()); it != greys.end())
        return it->second.second;
    auto grey = std::make_shared<OdGiImageData>(*image);
    for (std::uint32_t& p : grey->pixels) {
        const std::uint32_t y = (((p >> 16) & 0xFF) * 77 + ((p >> 8) & 0xFF) * 150 + (p & 0xFF) * 29) >> 8;
        p = (p & 0xFF000000u) | (y << 16) | (y << 8) | y;
    }
    if (greys.size() >= 64)
        greys.clear();
    greys[image.get()] = {image, grey};
    return grey;
}

void drawItem(OdGiDbVectorizer* v, const OdGiUnderlayPage::Item& item, const ClipArea& area,
              bool monochrome) {
    using Item = OdGiUnderlayPage::Item;
    OdCmEntityColor color = item.color;
    if (monochrome)
        color.setColorIndex(7);
    v->setTrueColor(color);
    switch (item.kind) {
        case Item::kStroke: {
            std::vector<std::vector<OdGePoint2d>> runs;
            area.cutRun(item.points, runs);
            v->setLineWeight(OdDb::LineWeight(item.lineWeight));
            for (const auto& run : runs) {
                const std::vector<OdGePoint3d> pts = lift(run);
                v->polyline(std::int32_t(pts.size()), pts.data());
            }
            break;
        }
        case Item::kFill: {
            std::vector<std::vector<OdGePoint2d>> rings;
            std::size_t at = 0;
            for (std::uint32_t n : item.ringSizes) {
                if (n > item.points.size() - at)
                    break;
                rings.emplace_back(item.points.begin() + std::ptrdiff_t(at),
                                   item.points.begin() + std::ptrdiff_t(at + n));
                at += n;
            }
            std::vector<std::vector<std::vector<OdGePoint2d>>> pieces;
            area.cutArea(rings, pieces);
            v->setFillType(kOdGiFillAlways);
            for (const auto& piece : pieces) {
                std::vector<std::vector<OdGePoint3d>> lifted;
                for (const auto& ring : piece)
                    lifted.push_back(lift(ring));
                v->polygonSet(lifted);
            }
            v->setFillType(kOdGiFillNever);
            break;
        }
        case Item::kText: {
            const OdTextFonts& fonts = v->fontsOfFace(item.face, item.bold, item.italic);
            const double width = v->layoutText(fonts, item.text).width * item.height * item.widthFactor;
            const double c = std::cos(item.rotation), s = std::sin(item.rotation);
            // Text is not cut: it shows when the whole of it does.
            std::vector<OdGePoint2d> box;
            for (auto [x, y] : {std::pair{0.0, 0.0}, {width, 0.0}, {width, item.height}, {0.0, item.height}})
                box.emplace_back(item.position.x + c * x - s * y, item.position.y + s * x + c * y);
            if (!area.showsAll(box))
                break;
            OdGeMatrix3d m;
            m(0, 0) = c * item.height * item.widthFactor;
            m(1, 0) = s * item.height * item.widthFactor;
            m(0, 1) = -s * item.height;
            m(1, 1) = c * item.height;
            m(0, 3) = item.position.x;
            m(1, 3) = item.position.y;
            v->fontText(m, fonts, item.text);
            break;
        }
        case Item::kImage: {
            if (!item.image || item.image->width <= 0 || item.image->height <= 0 || item.points.size() < 3)
                break;
            const std::vector<OdGePoint2d> shown = area.cutConvex(item.points);
            if (shown.size() < 3)
                break;
            const double* m = item.m;
            const double w = item.image->width, h = item.image->height;
            // The unit square's (0, 1) is the picture's lower-left corner.
            const OdGePoint3d origin(m[2] + m[4], m[3] + m[5], 0);
            const OdGeVector3d u(m[0] / w, m[1] / w, 0), up(-m[2] / h, -m[3] / h, 0);
            const std::vector<OdGePoint3d> outline = lift(shown);
            v->image(origin, u, up, monochrome ? greyOf(item.image) : item.image, outline.data(),
                     std::int32_t(outline.size()));
            break;
        }
    }
}

// The frame of an underlay whose content is not there to give its size (underlay units): room for its
// file's name at the insertion point.
std::vector<OdGePoint2d> labelFrame() {
    return {OdGePoint2d(0, 0), OdGePoint2d(2, 0), OdGePoint2d(2, 1), OdGePoint2d(0, 1)};
}

// The name of the file the underlay wants, inside the lower left of the frame (underlay units).
void drawFileName(OdGiDbVectorizer* v, const OdString& file, const std::vector<OdGePoint2d>& frame) {
    std::wstring name = file.str();
    const std::size_t slash = name.find_last_of(L"/\\");
    if (slash != std::wstring::npos)
        name = name.substr(slash + 1);
    if (name.empty())
        return;
    OdGePoint2d lo(0, 0), hi(0, 0);
    if (!frame.empty()) {
        lo = hi = frame.front();
        for (const auto& p : frame) {
            lo.x = std::min(lo.x, p.x);
            lo.y = std::min(lo.y, p.y);
            hi.x = std::max(hi.x, p.x);
            hi.y = std::max(hi.y, p.y);
        }
    }
    const double fw = hi.x - lo.x, fh = hi.y - lo.y;
    if (!(fw > 0) || !(fh > 0))
        return;
    double height = fh / 10;
    const double advance = v->textWidth(OdDbObjectId(), OdString(name));
    if (advance > 0)
        height = std::min(height, fw * 0.9 / advance);
    v->text(OdGePoint3d(lo.x + fw * 0.05, lo.y + fh * 0.05, 0), OdGeVector3d(0, 0, 1), OdGeVector3d(1, 0, 0),
            height, 1, 0, OdString(name));
}

}  // namespace

bool odGiDrawUnderlay(OdGiDbVectorizer* v, const OdDbEntity* e, const OdGiUnderlayReference& u) {
    const OdGePoint3d& at = u.insertion;
    if (!std::isfinite(at.x) || !std::isfinite(at.y) || !std::isfinite(at.z) || !std::isfinite(u.rotation))
        return false;
    std::vector<OdGePoint2d> clip = u.clip;
    if (clip.size() == 2) {
        // Two corners stand for the rectangle between them.
        const OdGePoint2d a = clip[0], b = clip[1];
        clip = {a, OdGePoint2d(b.x, a.y), b, OdGePoint2d(a.x, b.y)};
    }
    if (clip.size() < 3 || !std::all_of(clip.begin(), clip.end(), [](const OdGePoint2d& p) {
            return std::isfinite(p.x) && std::isfinite(p.y);
        }))
        clip.clear();
    const bool on = (u.flags & OdGiUnderlayReference::kOn) != 0;
    OdDbDatabase* db = e->database();
    OdString file;
    int pageNumber = 1;
    std::shared_ptr<const OdGiUnderlayPage> page;
    if (!u.definition.isNull() && definitionFile(u.definition, file, pageNumber) && on &&
        u.format == OdGiUnderlayReference::kPdf) {
        const std::string path = findUnderlayFile(file, db);
        if (!path.empty())
            page = pageOf(path, pageNumber);
    }
    if (page && !(page->width > 0 && page->height > 0))
        page = nullptr;
    // The frame: the clip boundary when clipping is on, else the page's edge.
    std::vector<OdGePoint2d> frame;
    if (!clip.empty() && (u.flags & OdGiUnderlayReference::kClipped))
        frame = clip;
    else if (page)
        frame = {OdGePoint2d(0, 0), OdGePoint2d(page->width / kMmPerUnit, 0),
                 OdGePoint2d(page->width / kMmPerUnit, page->height / kMmPerUnit),
                 OdGePoint2d(0, page->height / kMmPerUnit)};
    else if (!clip.empty())
        frame = clip;
    if (frame.empty() && file.isEmpty())
        return false;
    // Without its content nothing gives the underlay's size: it shows as a frame round its file's name.
    if (frame.empty())
        frame = labelFrame();
    const OdGeMatrix3d toWorld = odDbOcsToWcs(odDbSafeNormal(u.normal)) *
                                 OdGeMatrix3d::translation(at.asVector()) *
                                 OdGeMatrix3d().setToRotation(u.rotation, OdGeVector3d(0, 0, 1)) *
                                 OdGeMatrix3d().setToScaling(OdGeScale3d(u.scale.x, u.scale.y, u.scale.z));
    v->pushModelTransform(toWorld);
    if (!frame.empty()) {
        std::vector<OdGePoint3d> ring = lift(frame);
        ring.push_back(ring.front());
        v->polyline(std::int32_t(ring.size()), ring.data());
    }
    if (!page) {
        // The content cannot be shown: say which file it would come from.
        if (on && !file.isEmpty())
            drawFileName(v, file, frame);
        v->popModelTransform();
        return true;
    }
    // What shows: the page inside its frame, or, when the underlay clips its inside away, outside the
    // boundary (the page's edge bounds it anyway).
    const bool clipInside = !clip.empty() && (u.flags & OdGiUnderlayReference::kClipped) &&
                            (u.flags & OdGiUnderlayReference::kClipInside);
    std::vector<OdGePoint2d> ring;
    for (const auto& p : frame)
        ring.emplace_back(p.x * kMmPerUnit, p.y * kMmPerUnit);
    const ClipArea area(std::move(ring), !clipInside);
    const bool monochrome = (u.flags & OdGiUnderlayReference::kMonochrome) != 0;
    if (db)
        v->setLineType(db->getLinetypeContinuousId());
    if (u.fade > 0)
        v->setTransparency(
            OdCmTransparency(std::uint8_t(std::lround(255.0 * (100 - std::clamp(u.fade, 0, 80)) / 100))));
    v->pushModelTransform(OdGeMatrix3d().setToScaling(OdGeScale3d(1 / kMmPerUnit, 1 / kMmPerUnit, 1)));
    for (const auto& item : page->items)
        drawItem(v, item, area, monochrome);
    v->popModelTransform();
    v->popModelTransform();
    return true;
}

#include "kit/gi/GiKeptEntities.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbKeptData.h"
#include "kit/db/DbMline.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/ResBuf.h"
#include "kit/gi/GiVectorizer.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Walks a chain of groups. Points come either as one group (translated DWG data) or as the three
// coordinate groups of DXF; both read the same.
class GroupCursor {
public:
    explicit GroupCursor(const OdResBuf* head) : m_p(head) {}
    bool done() const { return m_p == nullptr; }
    int code() const { return m_p ? m_p->restype() : -1; }
    const OdResBuf* item() const { return m_p; }
    void next() {
        if (m_p)
            m_p = m_p->next().get();
    }
    // The current group as a point (advancing past its coordinates); the cursor ends past it.
    OdGePoint3d point() {
        const int c = code();
        if (m_p->holdsPoint()) {
            OdGePoint3d p = m_p->getPoint3d();
            next();
            return p;
        }
        OdGePoint3d p(m_p->getDouble(), 0, 0);
        next();
        if (code() == c + 10) {
            p.y = m_p->getDouble();
            next();
        }
        if (code() == c + 20) {
            p.z = m_p->getDouble();
            next();
        }
        return p;
    }
    double real() {
        double d = m_p->getDouble();
        next();
        return std::isfinite(d) ? d : 0;
    }
    std::int64_t integer() {
        std::int64_t i = m_p->getInt64();
        next();
        return i;
    }

private:
    const OdResBuf* m_p;
};

bool finite(const OdGePoint3d& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

OdCmEntityColor colorOfIndex(std::int64_t aci, const OdDbEntity* owner) {
    if (aci == 0)  // by block: the colour of the entity the element belongs to
        return owner->color().entityColor();
    OdCmEntityColor c;
    c.setColorIndex(std::int16_t(std::clamp<std::int64_t>(aci, 0, 256)));
    return c;
}

OdDbObjectId linetypeNamed(OdDbDatabase* db, const OdString& name, const OdDbEntity* owner) {
    if (!db || name.isEmpty() || name.iCompare(L"BYLAYER") == 0)
        return db ? db->getLinetypeByLayerId() : OdDbObjectId();
    if (name.iCompare(L"BYBLOCK") == 0)
        return owner->linetypeId();
    OdDbSymbolTablePtr table = OdDbSymbolTable::cast(db->getLinetypeTableId().openObject());
    OdDbObjectId id = table ? table->getAt(name) : OdDbObjectId();
    return id.isNull() ? db->getLinetypeByLayerId() : id;
}

// ---------------------------------------------------------------------------------------------------
// Multilines

struct MlineElement {
    double offset = 0;
    OdCmEntityColor color;
    OdDbObjectId linetype;
};

struct MlineStyle {
    int flags = 0;
    OdCmEntityColor fill;
    std::vector<MlineElement> elements;
};

enum : int {
    kStyleFill = 1,
    kStyleJoints = 2,
    kStyleStartSquare = 16,
    kStyleStartInnerArcs = 32,
    kStyleStartRound = 64,
    kStyleEndSquare = 256,
    kStyleEndInnerArcs = 512,
    kStyleEndRound = 1024,
};
enum : int { kMlineClosed = 2, kMlineNoStartCaps = 4, kMlineNoEndCaps = 8 };

MlineStyle mlineStyleOf(const OdDbObjectId& id, const OdDbEntity* owner) {
    MlineStyle style;
    OdDbObjectPtr obj = id.openObject();
    const OdDbProxyData* kept = obj ? odDbKeptDataOf(obj.get()) : nullptr;
    OdResBufPtr groups = kept ? odDbKeptDxfGroups(obj.get(), *kept) : OdResBufPtr();
    GroupCursor g(groups.get());
    bool inElements = false;
    while (!g.done()) {
        switch (g.code()) {
            case 70:
                style.flags = int(g.integer());
                break;
            case 62:
                if (inElements && !style.elements.empty())
                    style.elements.back().color = colorOfIndex(g.integer(), owner);
                else
                    style.fill = colorOfIndex(g.integer(), owner);
                break;
            case 71:
                inElements = true;
                g.next();
                break;
            case 49:
                if (style.elements.size() < 64)
                    style.elements.push_back({g.real(), OdCmEntityColor(OdCmEntityColor::kByLayer),
                                              OdDbObjectId()});
                else
                    g.next();
                break;
            case 6:
                if (inElements && !style.elements.empty())
                    style.elements.back().linetype =
                        linetypeNamed(owner->database(), g.item()->getString(), owner);
                g.next();
                break;
            default:
                g.next();
        }
    }
    if (style.elements.empty()) {
        // A style that cannot be read draws as the standard one: two lines a unit apart.
        for (double off : {0.5, -0.5})
            style.elements.push_back({off, OdCmEntityColor(OdCmEntityColor::kByLayer), OdDbObjectId()});
    }
    return style;
}

struct MlineVertex {
    OdGePoint3d pos;
    OdGeVector3d dir, miter;
    std::vector<std::vector<double>> params;  // per element: offset along the miter, then breaks
};

void drawMline(OdGiDbVectorizer* v, const OdDbEntity* e, const OdDbProxyData& kept) {
    OdResBufPtr groups = odDbKeptDxfGroups(e, kept);
    GroupCursor g(groups.get());
    OdDbObjectId styleId;
    int flags = 0;
    std::vector<MlineVertex> verts;
    while (!g.done()) {
        const int c = g.code();
        if (c == 340) {
            styleId = g.item()->getObjectId();
            g.next();
        } else if (c == 71) {
            flags = int(g.integer());
        } else if (c == 11) {
            if (verts.size() >= 1000000)
                break;
            verts.push_back({g.point(), OdGeVector3d(), OdGeVector3d(), {}});
        } else if ((c == 12 || c == 13) && !verts.empty()) {
            OdGePoint3d p = g.point();
            (c == 12 ? verts.back().dir : verts.back().miter) = p.asVector();
        } else if (c == 74 && !verts.empty()) {
            g.next();
            if (verts.back().params.size() < 64)
                verts.back().params.emplace_back();
        } else if (c == 41 && !verts.empty() && !verts.back().params.empty()) {
            auto& list = verts.back().params.back();
            double d = g.real();
            if (list.size() < 4096)
                list.push_back(d);
        } else {
            g.next();
        }
    }
    // Vertices whose numbers are damaged are dropped, so what remains is drawn as the file says.
    verts.erase(std::remove_if(verts.begin(), verts.end(),
                               [](const MlineVertex& m) {
                                   return !finite(m.pos) || !finite(OdGePoint3d() + m.dir) ||
                                          !finite(OdGePoint3d() + m.miter);
                               }),
                verts.end());
    if (verts.empty())
        return;
    const MlineStyle style = mlineStyleOf(styleId, e);
    const std::size_t lines = style.elements.size();
    const bool closed = (flags & kMlineClosed) && verts.size() > 2;
    auto elementAt = [&](std::size_t vi, std::size_t li) {
        const auto& params = verts[vi].params;
        double off = li < params.size() && !params[li].empty() ? params[li][0] : 0;
        return verts[vi].pos + verts[vi].miter * off;
    };
    const std::size_t nseg = closed ? verts.size() : verts.size() - 1;

    // The fill lies under the lines: between the outermost elements along the whole path.
    if ((style.flags & kStyleFill) && lines >= 2 && nseg > 0) {
        auto outermost = [&](bool top) {
            std::size_t best = 0;
            for (std::size_t li = 1; li < lines; ++li)
                if (top ? style.elements[li].offset > style.elements[best].offset
                        : style.elements[li].offset < style.elements[best].offset)
                    best = li;
            return best;
        };
        std::size_t a = outermost(true), b = outermost(false);
        std::vector<OdGePoint3d> outer, inner;
        for (std::size_t vi = 0; vi < verts.size(); ++vi) {
            outer.push_back(elementAt(vi, a));
            inner.push_back(elementAt(vi, b));
        }
        v->setTrueColor(style.fill);
        v->setFillType(kOdGiFillAlways);
        if (closed) {
            v->polygonSet({outer, inner});
        } else {
            std::vector<OdGePoint3d> ring(outer);
            ring.insert(ring.end(), inner.rbegin(), inner.rend());
            v->polygon(std::int32_t(ring.size()), ring.data());
        }
        v->setFillType(kOdGiFillNever);
        v->setEntityTraits(e);
    }

    // Each element along each segment, with the pieces its break parameters leave.
    for (std::size_t li = 0; li < lines; ++li) {
        v->setTrueColor(style.elements[li].color);
        if (!style.elements[li].linetype.isNull())
            v->setLineType(style.elements[li].linetype);
        std::vector<OdGePoint3d> run;
        auto flush = [&] {
            if (run.size() >= 2)
                v->polyline(std::int32_t(run.size()), run.data());
            run.clear();
        };
        for (std::size_t si = 0; si < nseg; ++si) {
            const std::size_t ni = (si + 1) % verts.size();
            OdGePoint3d s = elementAt(si, li), t = elementAt(ni, li);
            const auto& params = verts[si].params;
            const std::vector<double> none;
            const std::vector<double>& p = li < params.size() ? params[li] : none;
            if (p.size() <= 2) {
                if (run.empty())
                    run.push_back(s);
                run.push_back(t);
                continue;
            }
            // Breaks: the pen goes down and up at these distances from the element's start.
            flush();
            OdGeVector3d d = t - s;
            double len = d.length();
            if (len <= 0)
                continue;
            d /= len;
            for (std::size_t k = 1; k < p.size(); k += 2) {
                double a = std::clamp(p[k], 0.0, len);
                double b = k + 1 < p.size() ? std::clamp(p[k + 1], 0.0, len) : len;
                if (b > a) {
                    OdGePoint3d piece[2] = {s + d * a, s + d * b};
                    v->polyline(2, piece);
                }
            }
        }
        flush();
    }
    v->setEntityTraits(e);
    if (lines < 2)
        return;

    // Joints across all elements at the inner vertices.
    auto across = [&](std::size_t vi) {
        std::size_t hi = 0, lo = 0;
        for (std::size_t li = 1; li < lines; ++li) {
            if (style.elements[li].offset > style.elements[hi].offset)
                hi = li;
            if (style.elements[li].offset < style.elements[lo].offset)
                lo = li;
        }
        OdGePoint3d seg[2] = {elementAt(vi, hi), elementAt(vi, lo)};
        v->polyline(2, seg);
    };
    if (style.flags & kStyleJoints)
        for (std::size_t vi = closed ? 0 : 1; vi + (closed ? 0 : 1) < verts.size(); ++vi)
            across(vi);
    if (closed)
        return;

    // Caps: a line, the outer arc and the inner arcs between pairs of elements, at either end.
    std::vector<std::size_t> order(lines);
    for (std::size_t i = 0; i < lines; ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t x, std::size_t y) { return style.elements[x].offset > style.elements[y].offset; });
    auto arc = [&](std::size_t vi, std::size_t x, std::size_t y, bool start) {
        OdGePoint3d a = elementAt(vi, x), b = elementAt(vi, y);
        OdGePoint3d c = a + (b - a) / 2;
        double r = a.distanceTo(b) / 2;
        if (r <= 0)
            return;
        OdGeVector3d dir = verts[vi].dir;
        if (dir.length() <= 0)
            return;
        dir.normalize();
        // Half a turn from a round to b, bulging away from the multiline.
        OdGeVector3d from = (a - c) / r;
        OdGeVector3d out = start ? -dir : dir;
        std::vector<OdGePoint3d> pts;
        const int n = 32;
        for (int i = 0; i <= n; ++i) {
            double t = kPi * i / n;
            OdGeVector3d w = from * std::cos(t) + out * std::sin(t);
            pts.push_back(c + w * r);
        }
        v->polyline(std::int32_t(pts.size()), pts.data());
    };
    auto caps = [&](std::size_t vi, bool start) {
        const int square = start ? kStyleStartSquare : kStyleEndSquare;
        const int round = start ? kStyleStartRound : kStyleEndRound;
        const int innerArcs = start ? kStyleStartInnerArcs : kStyleEndInnerArcs;
        if (style.flags & square)
            across(vi);
        if (style.flags & round)
            arc(vi, order.front(), order.back(), start);
        if (style.flags & innerArcs)
            for (std::size_t k = 1; k + 1 < lines - k; ++k)
                arc(vi, order[k], order[lines - 1 - k], start);
    };
    if (!(flags & kMlineNoStartCaps))
        caps(0, true);
    if (!(flags & kMlineNoEndCaps))
        caps(verts.size() - 1, false);
}

}  // namespace

bool odGiDrawKeptEntity(OdGiDbVectorizer* v, const OdDbEntity* e) {
    if (OdDbMline::cast(e)) {
        drawMline(v, e, *odDbKeptDataOf(e));
        return true;
    }
    return false;
}

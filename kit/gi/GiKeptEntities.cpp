/*
 * Draws the entities whose data the database holds as kept data: multilines, multileaders,
 * helices, meshes, underlays, tables and solids with modeler data. odGiDrawKeptEntity at the end
 * picks the way: a multiline is built from its groups at once, while other entities first try the
 * graphics stored with them and then a drawing worked out from their data. The group readers share
 * one shape: a GroupCursor walks the chain once into local vectors or a small struct, with limits
 * on their sizes, and drawing starts after the walk. Nothing is remembered between calls, but
 * colour, linetype, fill and model transform live in the vectorizer, so code that changes them for
 * one part has to put them back before the next.
 */
#include "kit/gi/GiKeptEntities.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbKeptData.h"
#include "kit/db/DbMLeader.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbMline.h"
#include "kit/db/DbOcs.h"
#include "kit/db/DbSpline.h"
#include "kit/db/DbTable.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/ResBuf.h"
#include "kit/ge/GeNurbCurve3d.h"
#include "kit/ge/GeScale3d.h"
#include "kit/gi/GiAcisWireframe.h"
#include "kit/gi/GiProxyGraphics.h"
#include "kit/gi/GiTable.h"
#include "kit/gi/GiUnderlay.h"
#include "kit/gi/GiVectorizer.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Walks a chain of groups. Points come either as one group (translated DWG data) or as the three
// coordinate groups of DXF; both read the same.
class GroupCursor {
public:
    // Holds a bare pointer, so the caller's OdResBufPtr must outlive the cursor. A null head is
    // fine and gives a cursor that is done at once.
    explicit GroupCursor(const OdResBuf* head) : m_p(head) {}
    bool done() const { return m_p == nullptr; }
    // The -1 at the end of the chain lets point() look at the group after a coordinate without
    // testing for the end first.
    int code() const { return m_p ? m_p->restype() : -1; }
    const OdResBuf* item() const { return m_p; }
    void next() {
        if (m_p)
            m_p = m_p->next().get();
    }
    // The current group as a point (advancing past its coordinates); the cursor ends past it.
    OdGePoint3d point() {
        // Must not be called at the end of the chain, since m_p is read without a test.
        // Coordinates come back as stored, even when they are not finite; finite() is there to
        // test them.
        const int c = code();
        if (m_p->holdsPoint()) {
            OdGePoint3d p = m_p->getPoint3d();
            next();
            return p;
        }
        // In the DXF form y has the code of x plus 10 and z plus 20: a point at 11 goes on at 21
        // and 31, one at 210 at 220 and 230. A coordinate that is absent stays 0, and the group
        // found in its place is left for the caller.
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
    // A value that is not finite reads as 0, so one damaged number cannot spread through the
    // arithmetic that follows.
    double real() {
        double d = m_p->getDouble();
        next();
        return std::isfinite(d) ? d : 0;
    }
    // Every read moves the cursor on. The loops over the groups have no step of their own, so each
    // branch must read a value or call next(), or the loop would never end.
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
    // The clamp comes before the cast to 16 bits so that a large damaged index cannot wrap round
    // to some other colour: 70000 becomes 256, by layer, where the cast alone would give 4464.
    c.setColorIndex(std::int16_t(std::clamp<std::int64_t>(aci, 0, 256)));
    return c;
}

// Names compare without regard to case. An empty name, BYLAYER and a name the table lacks all give
// the by-layer linetype, BYBLOCK gives the owner's own, and the id is null when there is no
// database.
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
    // Only ranks the elements, to find the outermost ones and to pair them for the caps. Where an
    // element is drawn comes from the vertex parameters instead.
    double offset = 0;
    OdCmEntityColor color;
    OdDbObjectId linetype;
};

struct MlineStyle {
    int flags = 0;
    OdCmEntityColor fill;
    // Kept in the order read, because the parameter lists of each vertex match the elements by
    // index. Code that needs them by offset sorts a list of indexes, as the caps do.
    std::vector<MlineElement> elements;
};

// Bits of the style's group 70. The start and end of the multiline have separate bits, and several
// may be set for one end.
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
// Bits of the multiline's own group 71, not of its style.
enum : int { kMlineClosed = 2, kMlineNoStartCaps = 4, kMlineNoEndCaps = 8 };

// Never returns an empty element list: a null id, an object without kept data or a style without
// elements ends in the two default lines. Owner supplies whatever the style gives as by block.
MlineStyle mlineStyleOf(const OdDbObjectId& id, const OdDbEntity* owner) {
    MlineStyle style;
    OdDbObjectPtr obj = id.openObject();
    const OdDbProxyData* kept = obj ? odDbKeptDataOf(obj.get()) : nullptr;
    OdResBufPtr groups = kept ? odDbKeptDxfGroups(obj.get(), *kept) : OdResBufPtr();
    GroupCursor g(groups.get());
    // Group 62 has two meanings: before group 71 it is the fill colour of the style, after it the
    // colour of the latest element. The flag tells them apart.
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
                // Group 49 opens an element, and the 62 and 6 groups after it fill in that
                // element. Colour and linetype start as by layer and null for an element that does
                // not give them.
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
    // dir is used by the round caps to know which way to bulge; miter is the direction along which
    // the element offsets are measured.
    OdGeVector3d dir, miter;
    std::vector<std::vector<double>> params;  // per element: offset along the miter, then breaks
};

void drawMline(OdGiDbVectorizer* v, const OdDbEntity* e, const OdDbProxyData& kept) {
    OdResBufPtr groups = odDbKeptDxfGroups(e, kept);
    GroupCursor g(groups.get());
    OdDbObjectId styleId;
    int flags = 0;
    std::vector<MlineVertex> verts;
    // The groups depend on their order: 11 opens a vertex, 12 and 13 belong to the latest vertex,
    // 74 opens the parameter list of its next element and each 41 adds to that list. Groups that
    // come before what they belong to are skipped.
    while (!g.done()) {
        const int c = g.code();
        if (c == 340) {
            styleId = g.item()->getObjectId();
            g.next();
        } else if (c == 71) {
            flags = int(g.integer());
        } else if (c == 11) {
            // This leaves the loop altogether, and the vertices read so far are drawn. The limits
            // on the parameter lists below only skip the surplus.
            if (verts.size() >= 1000000)
                break;
            verts.push_back({g.point(), OdGeVector3d(), OdGeVector3d(), {}});
        } else if ((c == 12 || c == 13) && !verts.empty()) {
            OdGePoint3d p = g.point();
            (c == 12 ? verts.back().dir : verts.back().miter) = p.asVector();
        } else if (c == 74 && !verts.empty()) {
            // The count in group 74 is not used; the 41 groups that follow decide how long the
            // list is.
            g.next();
            if (verts.back().params.size() < 64)
                verts.back().params.emplace_back();
        } else if (c == 41 && !verts.empty() && !verts.back().params.empty()) {
            auto& list = verts.back().params.back();
            // Read before the limit is tested, so that the cursor moves on even when the list is
            // full.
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
    // With two vertices a closing segment would only run back over the first one, so such a path
    // is treated as open.
    const bool closed = (flags & kMlineClosed) && verts.size() > 2;
    // The point where element li crosses the miter of vertex vi. With the vertex at (10,0), a
    // miter of (0,1) and a first parameter of 0.5 it is (10,0.5). An element without parameters
    // runs through the vertex itself.
    auto elementAt = [&](std::size_t vi, std::size_t li) {
        const auto& params = verts[vi].params;
        double off = li < params.size() && !params[li].empty() ? params[li][0] : 0;
        return verts[vi].pos + verts[vi].miter * off;
    };
    // Four vertices give four segments when closed and three when open. A single vertex gives
    // none, and then only caps can be drawn. verts is not empty here, so the subtraction cannot
    // wrap.
    const std::size_t nseg = closed ? verts.size() : verts.size() - 1;

    // The fill lies under the lines: between the outermost elements along the whole path.
    if ((style.flags & kStyleFill) && lines >= 2 && nseg > 0) {
        // Equal offsets keep the first element found, so if all offsets are the same both calls
        // return element 0 and the band has no width.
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
        // A closed path has two whole loops, passed together as one set. An open one becomes a
        // single ring, out along one side and back along the other: A0 A1 A2 B2 B1 B0. Without the
        // reversal the ring would cross itself.
        if (closed) {
            v->polygonSet({outer, inner});
        } else {
            std::vector<OdGePoint3d> ring(outer);
            ring.insert(ring.end(), inner.rbegin(), inner.rend());
            v->polygon(std::int32_t(ring.size()), ring.data());
        }
        // Filling is turned off and the entity's own traits come back before the lines are drawn,
        // or the fill colour and fill type would carry over.
        v->setFillType(kOdGiFillNever);
        v->setEntityTraits(e);
    }

    // Each element along each segment, with the pieces its break parameters leave.
    for (std::size_t li = 0; li < lines; ++li) {
        v->setTrueColor(style.elements[li].color);
        if (!style.elements[li].linetype.isNull())
            v->setLineType(style.elements[li].linetype);
        // Unbroken segments are gathered here and sent as one polyline, rather than one for each
        // segment. A broken segment ends the run, and the next unbroken one starts afresh at its
        // own first point.
        std::vector<OdGePoint3d> run;
        auto flush = [&] {
            if (run.size() >= 2)
                v->polyline(std::int32_t(run.size()), run.data());
            run.clear();
        };
        for (std::size_t si = 0; si < nseg; ++si) {
            // The modulo leads the last segment of a closed path back to vertex 0; an open path
            // never reaches it.
            const std::size_t ni = (si + 1) % verts.size();
            OdGePoint3d s = elementAt(si, li), t = elementAt(ni, li);
            const auto& params = verts[si].params;
            const std::vector<double> none;
            const std::vector<double>& p = li < params.size() ? params[li] : none;
            // The first value is the offset and the second where the pen first goes down, so two
            // values or fewer mean a segment without breaks.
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
            // d is divided by its length below, so a segment whose ends coincide is left out.
            if (len <= 0)
                continue;
            d /= len;
            // Values from index 1 on come in pairs, pen down and pen up, and a last one without a
            // partner runs to the end of the segment. With {0.5, 0, 2, 3} and a length of 10 the
            // pieces are 0 to 2 and 3 to 10. Distances beyond the segment are clamped to it, and a
            // piece left without length is skipped.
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
    // Joints and caps are drawn with the entity's own traits, not with those of the last element.
    // With a single element there is nothing to join or cap.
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
        // One straight line between the elements of highest and lowest offset also crosses those
        // between them. The square caps use it as well as the joints.
        OdGePoint3d seg[2] = {elementAt(vi, hi), elementAt(vi, lo)};
        v->polyline(2, seg);
    };
    // Four closed vertices give joints at 0, 1, 2 and 3, four open ones at 1 and 2. The 1 is added
    // to vi rather than taken from the size, which would wrap if the size were 0.
    if (style.flags & kStyleJoints)
        for (std::size_t vi = closed ? 0 : 1; vi + (closed ? 0 : 1) < verts.size(); ++vi)
            across(vi);
    if (closed)
        return;

    // Caps: a line, the outer arc and the inner arcs between pairs of elements, at either end.
    std::vector<std::size_t> order(lines);
    for (std::size_t i = 0; i < lines; ++i)
        order[i] = i;
    // Sorts indexes from the highest offset to the lowest, so the front and back are the outer
    // pair and equal distances from both ends make the inner pairs.
    std::sort(order.begin(), order.end(),
              [&](std::size_t x, std::size_t y) { return style.elements[x].offset > style.elements[y].offset; });
    auto arc = [&](std::size_t vi, std::size_t x, std::size_t y, bool start) {
        OdGePoint3d a = elementAt(vi, x), b = elementAt(vi, y);
        OdGePoint3d c = a + (b - a) / 2;
        double r = a.distanceTo(b) / 2;
        // Coinciding elements have no radius to divide by below, and a vertex without a direction
        // gives no side to bulge to; both leave the arc out.
        if (r <= 0)
            return;
        OdGeVector3d dir = verts[vi].dir;
        if (dir.length() <= 0)
            return;
        dir.normalize();
        // Half a turn from a round to b, bulging away from the multiline.
        OdGeVector3d from = (a - c) / r;
        // At the start the direction points into the multiline and has to be reversed; at the end
        // it already points out of it.
        OdGeVector3d out = start ? -dir : dir;
        std::vector<OdGePoint3d> pts;
        const int n = 32;
        for (int i = 0; i <= n; ++i) {
            // With a at (0,1), b at (0,-1) and out (-1,0), t runs from a at 0 through (-1,0) at a
            // quarter turn to b at half a turn. The loop includes n, so 33 points make 32 pieces
            // and both ends are met.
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
    // The multiline's own flags can suppress at either end the caps its style asks for.
    if (!(flags & kMlineNoStartCaps))
        caps(0, true);
    if (!(flags & kMlineNoEndCaps))
        caps(verts.size() - 1, false);
}

// ---------------------------------------------------------------------------------------------------
// Multileaders

struct MLeaderLine {
    std::vector<OdGePoint3d> points;
};

struct MLeaderRoot {
    OdGePoint3d connection;
    OdGeVector3d dogleg;
    double doglegLength = 0;
    // Needed because the connection starts as the origin, which is also a valid point.
    bool hasConnection = false;
    std::vector<MLeaderLine> lines;
};

struct MLeaderData {
    double arrowSize = 0;
    std::vector<MLeaderRoot> roots;
    bool hasText = false;
    OdString text;
    OdDbObjectId textStyle;
    OdGePoint3d textLocation;
    OdGeVector3d textDirection{1, 0, 0}, normal{0, 0, 1};
    double textHeight = 0, textWidth = 0, lineSpacing = 1;
    int attachment = 1;
    std::uint32_t textColor = 0xC0000000u;
    bool hasBlock = false;
    OdDbObjectId block;
    OdGePoint3d blockLocation;
    OdGeVector3d blockScale{1, 1, 1};
    double blockRotation = 0;
    // The entity's own part after the context.
    int lineType = 1;  // 0 invisible, 1 straight, 2 spline
    bool dogleg = true;
    OdDbObjectId arrowBlock;
    std::uint32_t lineColor = 0xC0000000u;
};

// The context data and the leader's own settings; false when the groups are not a multileader's.
bool readMLeader(const OdResBuf* groups, MLeaderData& d) {
    GroupCursor g(groups);
    // The same code means different things at different depths: 11 is the normal in the context
    // but the dogleg direction in a root, and 304 is the text in the context but opens a line in a
    // root. The path is 300 into the context, 302 into a root, 304 into a line, then 305, 303 and
    // 301 back out to the leader's own settings.
    enum class Where { Top, Context, Root, Line, Own } where = Where::Top;
    bool sawContext = false;
    while (!g.done()) {
        const int c = g.code();
        // These codes are always used up here, so the switch below never sees them. One that does
        // not fit the current state changes nothing.
        if (c == 300 || c == 302 || c == 304 || c == 301 || c == 303 || c == 305) {
            const OdString marker = g.item()->getString();
            if (c == 300 && where == Where::Top) {
                where = Where::Context;
                sawContext = true;
            } else if (c == 302 && where == Where::Context) {
                where = Where::Root;
                // The first root is always added, so d.roots cannot be empty while the state is
                // Root or Line; the calls to back() below rely on that.
                if (d.roots.size() < 1000)
                    d.roots.emplace_back();
            } else if (c == 304 && where == Where::Root && marker == L"LEADER_LINE{") {
                where = Where::Line;
                if (!d.roots.empty() && d.roots.back().lines.size() < 1000)
                    d.roots.back().lines.emplace_back();
            } else if (c == 305 && where == Where::Line) {
                where = Where::Root;
            } else if (c == 303 && where == Where::Root) {
                where = Where::Context;
            } else if (c == 301 && where == Where::Context) {
                where = Where::Own;
            } else if (c == 304 && where == Where::Context) {
                d.text = marker;
            }
            g.next();
            continue;
        }
        switch (where) {
            case Where::Context:
                switch (c) {
                    case 140: d.arrowSize = g.real(); break;
                    case 41: d.textHeight = g.real(); break;
                    case 290: d.hasText = g.integer() != 0; break;
                    case 296: d.hasBlock = g.integer() != 0; break;
                    case 11: d.normal = g.point().asVector(); break;
                    case 12: d.textLocation = g.point(); break;
                    case 13: d.textDirection = g.point().asVector(); break;
                    case 43: d.textWidth = g.real(); break;
                    case 45: d.lineSpacing = g.real(); break;
                    case 171: d.attachment = int(g.integer()); break;
                    case 90: d.textColor = std::uint32_t(g.integer()); break;
                    case 340: d.textStyle = g.item()->getObjectId(); g.next(); break;
                    case 341: d.block = g.item()->getObjectId(); g.next(); break;
                    case 15: d.blockLocation = g.point(); break;
                    case 16: d.blockScale = g.point().asVector(); break;
                    case 46: d.blockRotation = g.real(); break;
                    default: g.next();
                }
                break;
            case Where::Root: {
                MLeaderRoot& r = d.roots.back();
                if (c == 10) {
                    r.connection = g.point();
                    r.hasConnection = true;
                } else if (c == 11) {
                    r.dogleg = g.point().asVector();
                } else if (c == 40) {
                    r.doglegLength = g.real();
                } else {
                    g.next();
                }
                break;
            }
            case Where::Line:
                // Unlike the roots, the list of lines may be empty here, so it is tested first.
                // Points over the limit are skipped group by group, their y and z included.
                if (c == 10 && !d.roots.back().lines.empty() && d.roots.back().lines.back().points.size() < 100000)
                    d.roots.back().lines.back().points.push_back(g.point());
                else
                    g.next();
                break;
            case Where::Own:
                switch (c) {
                    case 170: d.lineType = int(g.integer()); break;
                    case 291: d.dogleg = g.integer() != 0; break;
                    case 91: d.lineColor = std::uint32_t(g.integer()); break;
                    case 342: d.arrowBlock = g.item()->getObjectId(); g.next(); break;
                    default: g.next();
                }
                break;
            default:
                g.next();
        }
    }
    // True as soon as a context was opened, even if the chain ended before it was closed; whatever
    // was not read keeps its default.
    return sawContext;
}

// By block is resolved to the owner's colour here, as colorOfIndex does. A colour method not
// listed becomes by layer.
OdCmEntityColor colorOfRaw(std::uint32_t raw, const OdDbEntity* owner) {
    OdCmEntityColor c;
    c.setColor(raw);
    switch (c.colorMethod()) {
        case OdCmEntityColor::kByBlock:
            return owner->color().entityColor();
        case OdCmEntityColor::kByLayer:
        case OdCmEntityColor::kByColor:
        case OdCmEntityColor::kByACI:
            return c;
        default:
            return OdCmEntityColor(OdCmEntityColor::kByLayer);
    }
}

void drawArrow(OdGiDbVectorizer* v, const OdDbEntity* e, const OdGePoint3d& tip, const OdGePoint3d& from,
               double size, const OdDbObjectId& arrowBlock, const OdGeVector3d& normal) {
    // The arrow points from the second point to the tip. Without a positive size or a distance
    // between the points there is nothing to draw or no direction to draw it in.
    OdGeVector3d along = tip - from;
    if (!(size > 0) || along.length() < 1e-12)
        return;
    along.normalize();
    if (OdDbObjectPtr block = arrowBlock.openObject(); block && !arrowBlock.isNull()) {
        // An arrow block is drawn with its tip at the origin, pointing along its x axis, one unit long.
        OdGeVector3d y = normal.crossProduct(along).normal();
        // The scale is in the axes: with along (1,0,0) and normal (0,0,1), y is (0,1,0) and the
        // block's point (-1,0,0) lands one arrow size behind the tip.
        OdGeMatrix3d m = OdGeMatrix3d().setCoordSystem(tip, along * size, y * size, normal * size);
        v->pushModelTransform(m);
        v->drawBlockContent(arrowBlock, e);
        // Must match the push above, or all that is drawn afterwards would be moved and scaled
        // with the arrow.
        v->popModelTransform();
        return;
    }
    // Each corner lies a sixth of the size to its side, so the width is a third of the length:
    // size 3 gives a base 3 behind the tip and 1 wide.
    OdGeVector3d side = normal.crossProduct(along).normal() * (size / 6);
    OdGePoint3d base = tip - along * size;
    OdGePoint3d tri[3] = {tip, base + side, base - side};
    v->setFillType(kOdGiFillAlways);
    v->polygon(3, tri);
    v->setFillType(kOdGiFillNever);
}

// False only when no context was found. A leader whose parts were all left out still returns true,
// and the caller then tries nothing else.
bool drawMLeader(OdGiDbVectorizer* v, const OdDbEntity* e, const OdDbProxyData& kept) {
    OdResBufPtr groups = odDbKeptDxfGroups(e, kept);
    MLeaderData d;
    if (!groups || !readMLeader(groups.get(), d))
        return false;
    // A zero normal and one with NaN both fail the comparison and fall back to the z axis.
    OdGeVector3d normal = d.normal.length() > 1e-12 ? d.normal.normal() : OdGeVector3d(0, 0, 1);
    v->setTrueColor(colorOfRaw(d.lineColor, e));
    for (const MLeaderRoot& root : d.roots) {
        for (const MLeaderLine& line : root.lines) {
            std::vector<OdGePoint3d> path(line.points);
            // A line's own points begin at the arrow tip and leave out the place where it meets
            // the root, which is added as the last point.
            if (root.hasConnection)
                path.push_back(root.connection);
            path.erase(std::remove_if(path.begin(), path.end(), [](const OdGePoint3d& p) { return !finite(p); }),
                       path.end());
            if (path.size() < 2 || d.lineType == 0)
                continue;
            OdGePoint3dArray drawnPath;
            // A curve needs at least three points; with fewer the line is drawn straight. Five
            // points give 80 samples, and the number is held to 4096.
            if (d.lineType == 2 && path.size() >= 3) {
                OdGePoint3dArray fit;
                for (const auto& p : path)
                    fit.push_back(p);
                OdGeNurbCurve3d curve(fit, OdGeVector3d(), OdGeVector3d(), false, false);
                curve.getSamplePoints(int(std::min<std::size_t>(path.size() * 16, 4096)), drawnPath);
            }
            // Serves straight leaders, which have sampled nothing, and also curves whose sampling
            // gave too few points. At least two points are therefore there for the arrow below.
            if (drawnPath.size() < 2)
                drawnPath.assign(path.begin(), path.end());
            v->polyline(std::int32_t(drawnPath.size()), drawnPath.data());
            // Taking the first two drawn points makes the arrow follow the start of the curve
            // rather than the straight line to the second given point.
            drawArrow(v, e, drawnPath[0], drawnPath[1], d.arrowSize, d.arrowBlock, normal);
        }
        // Drawn once for each root, however many lines meet there. The direction is brought to
        // unit length first: from (5,5) with direction (2,0) and length 0.36 it ends at (5.36,5).
        if (d.dogleg && root.hasConnection && root.doglegLength > 0 && root.dogleg.length() > 1e-12) {
            OdGePoint3d land[2] = {root.connection, root.connection + root.dogleg.normal() * root.doglegLength};
            if (finite(land[1]))
                v->polyline(2, land);
        }
    }
    // Ends the use of the leader line colour before the text and the block are drawn.
    v->setEntityTraits(e);
    if (d.hasText && !d.text.isEmpty() && d.textHeight > 0 && finite(d.textLocation)) {
        OdDbMTextPtr text = OdDbMText::createObject();
        text->setPropertiesFrom(e);
        // Has to follow setPropertiesFrom, which would otherwise put the leader's own colour over
        // the text colour.
        text->setColor(OdCmColor(colorOfRaw(d.textColor, e)));
        text->setNormal(normal);
        text->setLocation(d.textLocation);
        if (d.textDirection.length() > 1e-12)
            text->setDirection(d.textDirection);
        text->setTextHeight(d.textHeight);
        text->setWidth(d.textWidth > 0 ? d.textWidth : 0);
        // Only 1 to 9 are cast to the enumeration; any other number leaves the new text's default
        // attachment.
        if (d.attachment >= 1 && d.attachment <= 9)
            text->setAttachment(OdDbMText::AttachmentPoint(d.attachment));
        if (d.lineSpacing > 0)
            text->setLineSpacingFactor(d.lineSpacing);
        if (!d.textStyle.isNull())
            text->setTextStyle(d.textStyle);
        text->setContents(d.text);
        v->drawNested(text.get());
    }
    if (d.hasBlock && !d.block.isNull() && finite(d.blockLocation)) {
        // Read from right to left: scale, turn about z, take from the plane of the normal into
        // world axes, then move. With scale 2, a quarter turn, normal z and location (10,0,0), the
        // block point (1,0,0) goes to (2,0,0), (0,2,0) and then (10,2,0).
        OdGeMatrix3d m = OdGeMatrix3d::translation(d.blockLocation.asVector()) * odDbOcsToWcs(normal) *
                         OdGeMatrix3d().setToRotation(d.blockRotation, OdGeVector3d(0, 0, 1)) *
                         OdGeMatrix3d().setToScaling(OdGeScale3d(d.blockScale.x, d.blockScale.y, d.blockScale.z));
        v->pushModelTransform(m);
        v->drawBlockContent(d.block, e);
        v->popModelTransform();
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Entities of classes the kit keeps as proxies but whose DXF groups are plain enough to draw.

// A helix is a spline with a few more groups: drawn as that spline.
bool drawHelix(OdGiDbVectorizer* v, const OdDbEntity* e, const OdResBuf* groups) {
    GroupCursor g(groups);
    int flags = 0, degree = 3;
    std::vector<double> knots, weights;
    std::vector<OdGePoint3d> ctrl;
    bool inSpline = false;  // the helix's own groups after the spline's reuse the same codes
    while (!g.done()) {
        if (g.code() == 100) {
            // Each 100 group starts the part of another class, so this turns reading on at the
            // spline's part and off again at the next one.
            inSpline = g.item()->getString() == L"AcDbSpline";
            g.next();
            continue;
        }
        if (!inSpline) {
            g.next();
            continue;
        }
        switch (g.code()) {
            case 70: flags = int(g.integer()); break;
            case 71: degree = int(g.integer()); break;
            case 40: if (knots.size() < 100000) knots.push_back(g.real()); else g.next(); break;
            case 41: if (weights.size() < 100000) weights.push_back(g.real()); else g.next(); break;
            case 10: if (ctrl.size() < 100000) ctrl.push_back(g.point()); else g.next(); break;
            default: g.next();
        }
    }
    OdDbSplinePtr spline = OdDbSpline::createObject();
    // The degree and the number of points are tested before setNurbsData is reached. Weights count
    // only if there is one for each control point; otherwise an empty list is passed and the
    // spline is not rational.
    if (degree < 1 || degree > 25 || ctrl.size() < 2 ||
        spline->setNurbsData(degree, (flags & 4) != 0 && weights.size() == ctrl.size(), (flags & 1) != 0,
                             (flags & 2) != 0, ctrl, knots,
                             weights.size() == ctrl.size() ? weights : std::vector<double>()) != eOk)
        return false;
    spline->setPropertiesFrom(e);
    v->drawNested(spline.get());
    return true;
}

// A subdivision mesh at its base level: its edges when it lists them, else its faces' outlines.
bool drawMesh(OdGiDbVectorizer* v, const OdResBuf* groups) {
    GroupCursor g(groups);
    std::vector<OdGePoint3d> verts;
    std::vector<std::int64_t> faces, edges;
    int list = 0;  // which list the 90 groups fill: 1 faces, 2 edges, 3 creases
    while (!g.done()) {
        switch (g.code()) {
            case 10: if (verts.size() < 1000000) verts.push_back(g.point()); else g.next(); break;
            // Groups 93, 94 and 95 only say which list comes next; their values are not used. The
            // 90 groups of the creases are read and dropped.
            case 93: list = 1; g.next(); break;
            case 94: list = 2; g.next(); break;
            case 95: list = 3; g.next(); break;
            case 90: {
                std::int64_t n = g.integer();
                if (list == 1 && faces.size() < 4000000)
                    faces.push_back(n);
                else if (list == 2 && edges.size() < 4000000)
                    edges.push_back(n);
                break;
            }
            default: g.next();
        }
    }
    auto valid = [&](std::int64_t i) { return i >= 0 && std::size_t(i) < verts.size(); };
    bool drew = false;
    if (edges.size() >= 2) {
        // Indexes come in pairs: {0,1,1,2} gives the edges 0-1 and 1-2, and a last one without a
        // partner is ignored. An edge naming a vertex that does not exist is left out.
        for (std::size_t i = 0; i + 1 < edges.size(); i += 2)
            if (valid(edges[i]) && valid(edges[i + 1])) {
                OdGePoint3d seg[2] = {verts[std::size_t(edges[i])], verts[std::size_t(edges[i + 1])]};
                v->polyline(2, seg);
                drew = true;
            }
        return drew;
    }
    for (std::size_t i = 0; i < faces.size();) {
        // The list holds a count and then that many vertex indexes, face after face:
        // {4,0,1,2,3,3,0,1,4} is a quadrilateral and a triangle.
        const std::int64_t n = faces[i++];
        // After a bad count the start of the next face is unknown, so reading ends. Comparing n
        // with what is left avoids an overflow that adding it to i could cause.
        if (n < 2 || std::size_t(n) > faces.size() - i)
            break;
        std::vector<OdGePoint3d> ring;
        for (std::int64_t k = 0; k < n; ++k)
            if (valid(faces[i + std::size_t(k)]))
                ring.push_back(verts[std::size_t(faces[i + std::size_t(k)])]);
        i += std::size_t(n);
        // A face with an invalid index is left out whole, not drawn with a corner missing. i has
        // already moved past it, so the next face is still read correctly.
        if (ring.size() == std::size_t(n)) {
            ring.push_back(ring.front());
            v->polyline(std::int32_t(ring.size()), ring.data());
            drew = true;
        }
    }
    return drew;
}

// An underlay (PDF, DWF, DGN) as its groups give it; the drawing is the underlay layer's.
bool drawUnderlay(OdGiDbVectorizer* v, const OdDbEntity* e, const OdString& name, const OdResBuf* groups) {
    OdGiUnderlayReference u;
    // A prefix other than DWF or DGN is taken as PDF.
    u.format = name.left(3) == L"DWF" ? OdGiUnderlayReference::kDwf
               : name.left(3) == L"DGN" ? OdGiUnderlayReference::kDgn
                                        : OdGiUnderlayReference::kPdf;
    GroupCursor g(groups);
    while (!g.done()) {
        switch (g.code()) {
            case 340: {
                const OdResBuf* ref = g.item();
                u.definition = ref->getObjectId();
                // The reference may carry only a handle, which is then looked up in the entity's
                // database.
                if (u.definition.isNull() && e->database())
                    u.definition = e->database()->getOdDbObjectId(ref->getHandle());
                g.next();
                break;
            }
            case 10: u.insertion = g.point(); break;
            case 41: u.scale.x = g.real(); break;
            case 42: u.scale.y = g.real(); break;
            case 43: u.scale.z = g.real(); break;
            case 50: u.rotation = g.real() * kPi / 180; break;  // degrees in the file
            case 210: u.normal = g.point().asVector(); break;
            case 280: u.flags = int(g.integer()); break;
            case 281: u.contrast = int(g.integer()); break;
            case 282: u.fade = int(g.integer()); break;
            case 11:
                if (u.clip.size() < 10000) {  // real boundaries have a few; each stroke is cut by every edge
                    const OdGePoint3d p = g.point();
                    u.clip.emplace_back(p.x, p.y);
                } else {
                    g.next();
                }
                break;
            default: g.next();
        }
    }
    return odGiDrawUnderlay(v, e, u);
}

bool drawProxyFromGroups(OdGiDbVectorizer* v, const OdDbEntity* e, const OdDbProxyData& kept) {
    const OdString name = kept.originalDxfName;
    // The name is tested before the groups are built, so other proxies do not pay for that. An
    // UNDERLAY name must be longer than 8 characters, since the format is read from its prefix.
    if (name != L"HELIX" && name != L"MESH" && !(name.getLength() > 8 && name.right(8) == L"UNDERLAY"))
        return false;
    // This pointer owns the chain while the functions below walk it through a bare pointer.
    OdResBufPtr groups = odDbKeptDxfGroups(e, kept);
    if (!groups)
        return false;
    if (name == L"HELIX")
        return drawHelix(v, e, groups.get());
    if (name == L"MESH")
        return drawMesh(v, groups.get());
    return drawUnderlay(v, e, name, groups.get());
}

}  // namespace

bool odGiDrawKeptEntity(OdGiDbVectorizer* v, const OdDbEntity* e) {
    if (OdDbMline::cast(e)) {
        drawMline(v, e, *odDbKeptDataOf(e));
        return true;
    }
    const OdDbProxyData* kept = odDbKeptDataOf(e);
    if (!kept)
        return false;
    // Otherwise the graphics the file carries for it: how the program that made it drew it.
    // (Those of a proxy record read from DXF are gathered from its groups; the others are used in place.)
    const OdBinaryData gathered = kept->graphics.empty() ? odDbEntityGraphics(*kept) : OdBinaryData();
    // A reference, so stored graphics are not copied. gathered has to be a named local of the
    // whole function, because graphics may refer to it down to the last line.
    const OdBinaryData& graphics = kept->graphics.empty() ? gathered : kept->graphics;
    // Graphics that fail to draw do not end the matter; the drawings from the entity's own data
    // are tried next.
    if (!graphics.empty() && odGiDrawProxyGraphics(v, e, graphics.data(), graphics.size()))
        return true;
    // Without them, our own drawing from its data where we have one.
    if (OdDbMLeader::cast(e))
        return drawMLeader(v, e, *kept);
    if (drawProxyFromGroups(v, e, *kept))
        return true;
    if (OdDbTable::cast(e))
        return odGiDrawTable(v, e);
    if (odDbKeepsModelerData(e)) {
        // Empty text means there is no body to draw, and the entity is reported as not drawn.
        const std::string sat = odDbSatTextOfKept(*kept);
        return !sat.empty() && odGiDrawAcisWireframe(v, sat);
    }
    // Reached when none of the drawings above applies: an entity that carries graphics still
    // counts as handled, and one without them is reported as not drawn.
    return !graphics.empty();
}

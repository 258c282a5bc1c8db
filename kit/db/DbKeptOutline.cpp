// The lines that multilines and multileaders draw, read from the data the database keeps of them, so
// that they can be snapped to and crossed like the curves of any other entity.
#include <cmath>
#include <vector>

#include "kit/db/DbKeptData.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbMLeader.h"
#include "kit/db/DbMline.h"
#include "kit/db/ResBuf.h"

namespace {

constexpr std::size_t kMaxItems = 100000;

bool finite(const OdGePoint3d& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The point at a group: one point group (translated DWG data) or the x, y and z groups of DXF. rb ends
// on the point's last group.
OdGePoint3d pointAt(const OdResBuf*& rb) {
    if (rb->holdsPoint())
        return rb->getPoint3d();
    const int code = rb->restype();
    OdGePoint3d p(rb->getDouble(), 0, 0);
    for (int k = 1; k <= 2; ++k) {
        const OdResBuf* next = rb->next().get();
        if (!next || next->restype() != code + 10 * k)
            break;
        rb = next;
        (k == 1 ? p.y : p.z) = rb->getDouble();
    }
    return p;
}

void addRun(const std::vector<OdGePoint3d>& pts, bool closed, OdRxObjectPtrArray& out) {
    const std::size_t n = pts.size();
    for (std::size_t i = 0; n > 1 && i < (closed ? n : n - 1); ++i) {
        const OdGePoint3d& a = pts[i];
        const OdGePoint3d& b = pts[(i + 1) % n];
        if (!finite(a) || !finite(b) || a.distanceTo(b) <= 1e-12)
            continue;
        OdDbLinePtr l = OdDbLine::createObject();
        l->setStartPoint(a);
        l->setEndPoint(b);
        out.push_back(l);
    }
}

// Each element of a multiline as a run through its vertices, shifted along their miters by the
// element's offset there (the first of its parameters).
void mlineCurves(const OdResBuf* rb, OdRxObjectPtrArray& out) {
    struct Vertex {
        OdGePoint3d pos;
        OdGeVector3d miter;
        std::vector<double> offsets;
    };
    std::vector<Vertex> verts;
    int flags = 0;
    bool firstParam = false;
    for (; rb; rb = rb->next().get()) {
        const int c = rb->restype();
        if (c == 71) {
            flags = int(rb->getInt64());
        } else if (c == 11 && verts.size() < kMaxItems) {
            verts.push_back({pointAt(rb), OdGeVector3d(), {}});
        } else if (c == 13 && !verts.empty()) {
            verts.back().miter = pointAt(rb).asVector();
        } else if (c == 74 && !verts.empty()) {
            firstParam = true;  // an element's parameters follow
            if (verts.back().offsets.size() < 64)
                verts.back().offsets.push_back(0);
        } else if (c == 41 && firstParam && !verts.empty() && !verts.back().offsets.empty()) {
            const double d = rb->getDouble();
            verts.back().offsets.back() = std::isfinite(d) ? d : 0;
            firstParam = false;
        }
    }
    if (verts.empty())
        return;
    std::size_t elements = 0;
    for (const auto& v : verts)
        elements = std::max(elements, v.offsets.size());
    const bool closed = (flags & 2) && verts.size() > 2;
    for (std::size_t li = 0; li < elements; ++li) {
        std::vector<OdGePoint3d> run;
        for (const auto& v : verts)
            run.push_back(v.pos + v.miter * (li < v.offsets.size() ? v.offsets[li] : 0.0));
        addRun(run, closed, out);
    }
}

// The leader lines of a multileader, each from its arrow tip through its vertices to the connection
// point of its root, and each root's landing.
void mleaderCurves(const OdResBuf* rb, OdRxObjectPtrArray& out) {
    struct Root {
        OdGePoint3d connection;
        bool hasConnection = false;
        OdGeVector3d dogleg;
        double doglegLength = 0;
        std::vector<std::vector<OdGePoint3d>> lines;
    };
    std::vector<Root> roots;
    enum class Where { Top, Context, Root, Line, Own } where = Where::Top;
    bool sawContext = false, landing = true, visible = true;
    for (; rb; rb = rb->next().get()) {
        const int c = rb->restype();
        if (c >= 300 && c <= 305) {
            if (c == 300 && where == Where::Top) {
                where = Where::Context;
                sawContext = true;
            } else if (c == 302 && where == Where::Context && roots.size() < kMaxItems) {
                where = Where::Root;
                roots.emplace_back();
            } else if (c == 304 && where == Where::Root && rb->getString() == L"LEADER_LINE{") {
                where = Where::Line;
                roots.back().lines.emplace_back();
            } else if (c == 305 && where == Where::Line) {
                where = Where::Root;
            } else if (c == 303 && where == Where::Root) {
                where = Where::Context;
            } else if (c == 301 && where == Where::Context) {
                where = Where::Own;
            }
            continue;
        }
        if (where == Where::Root && c == 10) {
            roots.back().connection = pointAt(rb);
            roots.back().hasConnection = true;
        } else if (where == Where::Root && c == 11) {
            roots.back().dogleg = pointAt(rb).asVector();
        } else if (where == Where::Root && c == 40) {
            roots.back().doglegLength = rb->getDouble();
        } else if (where == Where::Line && c == 10 && roots.back().lines.back().size() < kMaxItems) {
            roots.back().lines.back().push_back(pointAt(rb));
        } else if (where == Where::Own && c == 170) {
            visible = rb->getInt64() != 0;
        } else if (where == Where::Own && c == 291) {
            landing = rb->getInt64() != 0;
        }
    }
    if (!sawContext)
        return;
    for (auto& root : roots) {
        for (auto& line : root.lines) {
            if (root.hasConnection)
                line.push_back(root.connection);
            if (visible)
                addRun(line, false, out);
        }
        if (landing && root.hasConnection && root.doglegLength > 0 && root.dogleg.length() > 1e-12)
            addRun({root.connection, root.connection + root.dogleg.normal() * root.doglegLength}, false, out);
    }
}

}  // namespace

// The curves of a multiline or a multileader; false for every other entity.
bool odDbKeptEntityCurves(const OdDbEntity* e, OdRxObjectPtrArray& out) {
    const bool mline = OdDbMline::cast(e) != nullptr;
    if (!mline && !OdDbMLeader::cast(e))
        return false;
    const OdDbProxyData* kept = odDbKeptDataOf(e);
    OdResBufPtr groups = kept ? odDbKeptDxfGroups(e, *kept) : OdResBufPtr();
    if (groups)
        (mline ? mlineCurves : mleaderCurves)(groups.get(), out);
    return true;
}

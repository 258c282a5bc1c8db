// Grips of the entities whose grips are more than their defining points: splines, rays, images and
// OLE frames by their corners, old-style polylines by their vertex objects, hatches by their loops.
#include <algorithm>
#include <cmath>

#include "kit/db/Db2dPolyline.h"
#include "kit/db/Db3dPolyline.h"
#include "kit/db/DbFcf.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbOcs.h"
#include "kit/db/DbOle2Frame.h"
#include "kit/db/DbPolyFaceMesh.h"
#include "kit/db/DbPolygonMesh.h"
#include "kit/db/DbRasterImage.h"
#include "kit/db/DbRay.h"
#include "kit/db/DbSpline.h"
#include "kit/db/DbVertex.h"

namespace {

bool picked(const OdIntArray& indices, int i) {
    return std::find(indices.begin(), indices.end(), i) != indices.end();
}

// Corners a, b, c, d in order round a rectangle: which ones move, and how. All of them: the shape
// moves. One: the opposite corner stays and the shape scales evenly so the picked corner follows the
// cursor along the diagonal. Returns the scale factor (1 for a move) and sets the fixed point.
bool cornerEdit(const OdGePoint3dArray& corners, const OdIntArray& indices, const OdGeVector3d& offset,
                OdGeMatrix3d& xform) {
    const int n = int(corners.size());
    int count = 0, which = -1;
    for (int i = 0; i < n; ++i) {
        if (picked(indices, i)) {
            ++count;
            which = i;
        }
    }
    if (count == 0)
        return false;
    if (count == n || n != 4 || count > 1) {
        xform = OdGeMatrix3d::translation(offset);
        return true;
    }
    const OdGePoint3d& fixed = corners[std::size_t((which + 2) % 4)];
    OdGeVector3d diag = corners[std::size_t(which)] - fixed;
    double len2 = diag.dotProduct(diag);
    if (len2 <= 1e-24)
        return false;
    double k = (corners[std::size_t(which)] + offset - fixed).dotProduct(diag) / len2;
    if (!(k > 1e-9))
        return false;  // a corner dragged across the fixed one would turn the shape inside out
    xform = OdGeMatrix3d::scaling(k, fixed);
    return true;
}

template <class Vertex>
OdResult vertexGrips(const OdDbVertexList& list, OdGePoint3dArray& points) {
    for (const OdDbObjectPtr& obj : list.open()) {
        auto v = Vertex::cast(obj);
        if (v && !v->isErased())
            points.push_back(v->position());
    }
    return eOk;
}

template <class Vertex>
OdResult moveVertices(const OdDbVertexList& list, const OdIntArray& indices, const OdGeVector3d& offset) {
    int i = 0;
    for (const OdDbObjectPtr& obj : list.open()) {
        auto v = Vertex::cast(obj);
        if (!v || v->isErased())
            continue;
        if (picked(indices, i)) {
            v->upgradeOpen();
            v->setPosition(v->position() + offset);
        }
        ++i;
    }
    return eOk;
}

}  // namespace

OdResult OdDbSpline::moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) {
    assertWriteEnabled();
    if (!m_fit.empty()) {
        // Fit points move and the curve is fitted through them again.
        std::vector<OdGePoint3d> fit = m_fit;
        for (std::size_t i = 0; i < fit.size(); ++i) {
            if (picked(indices, int(i)))
                fit[i] += offset;
        }
        return setFitData(fit, m_startTangent, m_endTangent, m_fitTol);
    }
    for (std::size_t i = 0; i < m_ctrl.size(); ++i) {
        if (picked(indices, int(i)))
            m_ctrl[i] += offset;
    }
    return eOk;
}

OdResult OdDbRay::moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) {
    // The base grip carries the whole line; the second one turns it about the base.
    if (picked(indices, 0)) {
        setBasePoint(basePoint() + offset);
        return eOk;
    }
    if (picked(indices, 1)) {
        OdGeVector3d d = unitDir() + offset;
        if (d.length() <= 1e-12)
            return eDegenerateGeometry;
        setUnitDir(d);
    }
    return eOk;
}

OdResult OdDbRasterImage::moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) {
    OdGePoint3dArray corners;
    getVertices(corners);
    OdGeMatrix3d m;
    if (!cornerEdit(corners, indices, offset, m))
        return eOk;
    return transformBy(m);
}

OdResult OdDbOle2Frame::getGripPoints(OdGePoint3dArray& points) const {
    OdGePoint3d ul, lr;
    if (!getPosition(ul, lr))
        return eOk;
    // Corners round the frame: upper left, upper right, lower right, lower left.
    points.push_back(ul);
    points.push_back(OdGePoint3d(lr.x, ul.y, ul.z));
    points.push_back(lr);
    points.push_back(OdGePoint3d(ul.x, lr.y, lr.z));
    return eOk;
}

OdResult OdDbOle2Frame::moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) {
    OdGePoint3dArray corners;
    getGripPoints(corners);
    OdGeMatrix3d m;
    if (corners.empty() || !cornerEdit(corners, indices, offset, m))
        return eOk;
    return transformBy(m);
}

OdResult OdDb2dPolyline::getGripPoints(OdGePoint3dArray& points) const {
    // Vertices keep OCS positions with the polyline's elevation.
    OdGePoint3dArray ocs;
    vertexGrips<OdDb2dVertex>(vertexList(), ocs);
    OdGeMatrix3d toWcs = odDbOcsToWcs(normal());
    for (auto p : ocs) {
        p.z = elevation();
        points.push_back(toWcs * p);
    }
    return eOk;
}

OdResult OdDb2dPolyline::moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) {
    OdGeVector3d local = odDbWcsToOcs(normal()) * offset;
    local.z = 0;
    return moveVertices<OdDb2dVertex>(vertexList(), indices, local);
}

OdResult OdDb3dPolyline::getGripPoints(OdGePoint3dArray& points) const {
    return vertexGrips<OdDb3dPolylineVertex>(vertexList(), points);
}

OdResult OdDb3dPolyline::moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) {
    return moveVertices<OdDb3dPolylineVertex>(vertexList(), indices, offset);
}

OdResult OdDbPolyFaceMesh::getGripPoints(OdGePoint3dArray& points) const {
    return vertexGrips<OdDbPolyFaceMeshVertex>(vertexList(), points);
}

OdResult OdDbPolyFaceMesh::moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) {
    return moveVertices<OdDbPolyFaceMeshVertex>(vertexList(), indices, offset);
}

OdResult OdDbPolygonMesh::getGripPoints(OdGePoint3dArray& points) const {
    return vertexGrips<OdDbPolygonMeshVertex>(vertexList(), points);
}

OdResult OdDbPolygonMesh::moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) {
    return moveVertices<OdDbPolygonMeshVertex>(vertexList(), indices, offset);
}

OdResult OdDbFcf::getGripPoints(OdGePoint3dArray& points) const {
    points.push_back(location());
    return eOk;
}

OdResult OdDbFcf::moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) {
    if (!picked(indices, 0))
        return eOk;
    return transformBy(OdGeMatrix3d::translation(offset));
}

OdResult OdDbHatch::getGripPoints(OdGePoint3dArray& points) const {
    OdGeMatrix3d toWcs = odDbOcsToWcs(m_normal);
    auto put = [&](const OdGePoint2d& p) { points.push_back(toWcs * OdGePoint3d(p.x, p.y, m_elevation)); };
    for (const Loop& loop : m_loops) {
        if (loop.isPolyline()) {
            for (const auto& v : loop.vertices)
                put(v);
            continue;
        }
        for (const Edge& e : loop.edges)
            put(e.type == Edge::kLine ? e.start : e.center);
    }
    return eOk;
}

namespace {

// For an associative hatch: the grips of its loops' boundary objects that sit on the picked hatch grips,
// by object. False when a picked grip has none under it (the loop would part from its boundary).
bool boundaryGripsUnder(const OdDbHatch& h, const OdIntArray& indices,
                        std::vector<std::pair<OdDbObjectId, OdIntArray>>& plan) {
    OdGePoint3dArray grips;
    h.getGripPoints(grips);
    int index = 0;
    for (int i = 0; i < h.numLoops(); ++i) {
        const OdDbHatch::Loop& loop = h.loopAt(i);
        const int count = int(loop.isPolyline() ? loop.vertices.size() : loop.edges.size());
        for (int k = 0; k < count; ++k, ++index) {
            if (!picked(indices, index))
                continue;
            bool found = false;
            for (const auto& id : loop.sources) {
                OdDbEntityPtr source = OdDbEntity::cast(id.openObject());
                OdGePoint3dArray theirs;
                if (!source || source->getGripPoints(theirs) != eOk)
                    continue;
                for (int g = 0; g < int(theirs.size()); ++g) {
                    if (!theirs[std::size_t(g)].isEqualTo(grips[std::size_t(index)], OdGeTol(1e-9)))
                        continue;
                    found = true;
                    auto at = std::find_if(plan.begin(), plan.end(), [&](const auto& e) { return e.first == id; });
                    if (at == plan.end())
                        at = plan.insert(plan.end(), {id, OdIntArray()});
                    if (!picked(at->second, g))
                        at->second.push_back(g);
                }
            }
            if (!found)
                return false;
        }
    }
    return true;
}

}  // namespace

OdResult OdDbHatch::moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) {
    assertWriteEnabled();
    std::vector<std::pair<OdDbObjectId, OdIntArray>> boundary;
    const bool follow = m_associative && boundaryGripsUnder(*this, indices, boundary);
    OdGeVector3d local = odDbWcsToOcs(m_normal) * offset;
    OdGeVector2d d(local.x, local.y);
    int index = 0;
    bool moved = false;
    for (Loop& loop : m_loops) {
        if (loop.isPolyline()) {
            for (auto& v : loop.vertices) {
                if (picked(indices, index++)) {
                    v += d;
                    moved = true;
                }
            }
            continue;
        }
        const std::size_t n = loop.edges.size();
        for (std::size_t k = 0; k < n; ++k) {
            if (!picked(indices, index++))
                continue;
            moved = true;
            Edge& e = loop.edges[k];
            if (e.type != Edge::kLine) {
                e.center += d;
                continue;
            }
            // A line edge's start is also the end of the edge before it in the loop.
            e.start += d;
            Edge& prev = loop.edges[(k + n - 1) % n];
            if (prev.type == Edge::kLine && (prev.end - (e.start - d)).length() <= 1e-9)
                prev.end += d;
        }
    }
    if (moved && follow) {
        for (const auto& [id, grips] : boundary) {
            if (OdDbEntityPtr source = OdDbEntity::cast(id.openObject(OdDb::kForWrite)))
                source->moveGripPointsAt(grips, offset);
        }
    } else if (moved && m_associative) {
        // Edited by hand the loops no longer follow their boundary objects.
        setAssociative(false);
    }
    return eOk;
}

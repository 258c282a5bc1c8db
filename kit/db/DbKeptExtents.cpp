#include "kit/db/DbKeptExtents.h"

#include <cmath>
#include <vector>

#include "kit/db/DbKeptData.h"
#include "kit/db/DbSpline.h"
#include "kit/db/ResBuf.h"

namespace {

// Past this many items the groups are not a drawing's helix or mesh but damage.
constexpr std::size_t kMaxItems = 1000000;

// The group under `rb` as a point, whether it holds one or its coordinates follow as groups of their
// own; `rb` ends past it.
OdGePoint3d takePoint(const OdResBuf*& rb) {
    const int c = rb->restype();
    if (rb->holdsPoint()) {
        const OdGePoint3d p = rb->getPoint3d();
        rb = rb->next().get();
        return p;
    }
    OdGePoint3d p(rb->getDouble(), 0, 0);
    rb = rb->next().get();
    if (rb && rb->restype() == c + 10) {
        p.y = rb->getDouble();
        rb = rb->next().get();
    }
    if (rb && rb->restype() == c + 20) {
        p.z = rb->getDouble();
        rb = rb->next().get();
    }
    return p;
}

bool finite(const OdGePoint3d& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// A helix is a spline (its AcDbSpline part) with its axis after it: the spline bounds it.
OdResult helixExtents(const OdResBuf* rb, OdGeExtents3d& extents) {
    int flags = 0, degree = 3;
    std::vector<double> knots, weights;
    std::vector<OdGePoint3d> ctrl;
    bool inSpline = false;
    while (rb) {
        const int c = rb->restype();
        if (c == 100) {
            inSpline = rb->getString() == OdString(L"AcDbSpline");
        } else if (inSpline && c == 10 && ctrl.size() < kMaxItems) {
            ctrl.push_back(takePoint(rb));
            continue;
        } else if (inSpline && c == 70) {
            flags = int(rb->getInt64());
        } else if (inSpline && c == 71) {
            degree = int(rb->getInt64());
        } else if (inSpline && c == 40 && knots.size() < kMaxItems) {
            knots.push_back(rb->getDouble());
        } else if (inSpline && c == 41 && weights.size() < kMaxItems) {
            weights.push_back(rb->getDouble());
        }
        rb = rb->next().get();
    }
    if (weights.size() != ctrl.size())
        weights.clear();
    for (const OdGePoint3d& p : ctrl)
        if (!finite(p))
            return eInvalidExtents;
    OdDbSplinePtr spline = OdDbSpline::createObject();
    if (degree < 1 || degree > 25 || ctrl.size() < 2 ||
        spline->setNurbsData(degree, (flags & 4) != 0 && !weights.empty(), (flags & 1) != 0, (flags & 2) != 0,
                             ctrl, knots, weights) != eOk)
        return eInvalidExtents;
    return spline->getGeomExtents(extents);
}

OdResult meshExtents(const OdResBuf* rb, OdGeExtents3d& extents) {
    bool inMesh = false;
    std::size_t n = 0;
    while (rb && n < kMaxItems) {
        if (rb->restype() == 100) {
            inMesh = rb->getString() == OdString(L"AcDbSubDMesh");
        } else if (inMesh && rb->restype() == 10) {
            const OdGePoint3d p = takePoint(rb);
            if (finite(p))
                extents.addPoint(p);
            ++n;
            continue;
        }
        rb = rb->next().get();
    }
    return extents.isValidExtents() ? eOk : eInvalidExtents;
}

}  // namespace

OdResult odDbKeptShapeExtents(const OdDbObject* obj, const OdDbProxyData& kept, OdGeExtents3d& extents) {
    extents = OdGeExtents3d();
    const bool helix = kept.originalDxfName == OdString(L"HELIX");
    if (!helix && kept.originalDxfName != OdString(L"MESH"))
        return eInvalidExtents;
    OdResBufPtr groups = odDbKeptDxfGroups(obj, kept);
    if (groups.isNull())
        return eInvalidExtents;
    const OdResult r = helix ? helixExtents(groups.get(), extents) : meshExtents(groups.get(), extents);
    if (r != eOk)
        extents = OdGeExtents3d();
    return r;
}

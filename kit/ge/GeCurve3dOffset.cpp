// Sideways offsets of lines, arcs and chains of them (OdGeCurve3d::getTrimmedOffset).
#include <algorithm>
#include <cmath>
#include <limits>

#include "kit/ge/GeCircArc3d.h"
#include "kit/ge/GeCompositeCurve3d.h"
#include "kit/ge/GeCurve3d.h"
#include "kit/ge/GeCurveCurveInt3d.h"
#include "kit/ge/GeLine3d.h"
#include "kit/ge/GeLineSeg3d.h"

namespace {

bool isLineOrArc(const OdGeCurve3d& c) {
    return c.type() == OdGe::kLineSeg3d || c.type() == OdGe::kCircArc3d;
}

// The offset of one piece; empty when it vanishes (an arc shrunk to nothing, a segment without length).
OdGeCurve3dPtr offsetPiece(const OdGeCurve3d& c, double d, const OdGeVector3d& n, const OdGeTol& tol) {
    if (c.type() == OdGe::kLineSeg3d) {
        const auto& seg = static_cast<const OdGeLineSeg3d&>(c);
        const OdGeVector3d dir = seg.endPoint() - seg.startPoint();
        if (dir.isZeroLength(tol)) {
            return nullptr;
        }
        const OdGeVector3d right = dir.crossProduct(n).normal();
        return std::make_shared<OdGeLineSeg3d>(seg.startPoint() + right * d, seg.endPoint() + right * d);
    }
    const auto& arc = static_cast<const OdGeCircArc3d&>(c);
    // The right side of a counter-clockwise arc is its outside.
    const double side = arc.normal().dotProduct(n) > 0.0 ? 1.0 : -1.0;
    const double radius = arc.radius() + side * d;
    if (radius <= tol.equalPoint() || arc.sweepAngle() <= 0.0) {
        return nullptr;
    }
    auto result = std::make_shared<OdGeCircArc3d>(arc);
    result->setRadius(radius);
    return result;
}

void setEndPoint(OdGeCurve3d& c, const OdGePoint3d& p) {
    if (c.type() == OdGe::kLineSeg3d) {
        auto& seg = static_cast<OdGeLineSeg3d&>(c);
        seg.set(seg.startPoint(), p);
    } else {
        auto& arc = static_cast<OdGeCircArc3d&>(c);
        arc.setAngles(arc.startAng(), arc.angleOf(p));
    }
}

void setStartPoint(OdGeCurve3d& c, const OdGePoint3d& p) {
    if (c.type() == OdGe::kLineSeg3d) {
        auto& seg = static_cast<OdGeLineSeg3d&>(c);
        seg.set(p, seg.endPoint());
    } else {
        auto& arc = static_cast<OdGeCircArc3d&>(c);
        const double end = arc.startAng() + arc.sweepAngle();
        arc.setAngles(arc.angleOf(p), end);
    }
}

// The unbounded carrier of a piece: its line or its full circle.
OdGeCurve3dPtr carrier(const OdGeCurve3d& c) {
    if (c.type() == OdGe::kLineSeg3d) {
        const auto& seg = static_cast<const OdGeLineSeg3d&>(c);
        return std::make_shared<OdGeLine3d>(seg.startPoint(), seg.endPoint());
    }
    const auto& arc = static_cast<const OdGeCircArc3d&>(c);
    return std::make_shared<OdGeCircArc3d>(arc.center(), arc.normal(), arc.refVec(), arc.radius(), 0.0,
                                           Oda2PI);
}

// Of the points where two curves (or their carriers) meet, the one nearest to the corner.
bool meetingPoint(const OdGeCurve3d& a, const OdGeCurve3d& b, const OdGePoint3d& corner, const OdGeTol& tol,
                  OdGePoint3d& p) {
    const OdGeCurveCurveInt3d inter(a, b, tol);
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i < inter.numIntPoints(); ++i) {
        const double dist = inter.intPoint(i).distanceTo(corner);
        if (dist < best) {
            best = dist;
            p = inter.intPoint(i);
        }
    }
    return std::isfinite(best);
}

// The arc about the corner from one offset end to the next, turning the way the curve turns.
OdGeCurve3dPtr fillet(const OdGePoint3d& corner, const OdGePoint3d& from, const OdGePoint3d& to,
                      const OdGeVector3d& normal) {
    const OdGeVector3d u = from - corner;
    const double sweep = u.angleTo(to - corner, normal);
    return std::make_shared<OdGeCircArc3d>(corner, normal, u, u.length(), 0.0, sweep);
}

struct Joint {
    OdGePoint3d corner;   // the original curve's vertex
    OdGeVector3d inDir;   // its direction arriving there
    OdGeVector3d outDir;  // and leaving
};

}  // namespace

bool OdGeCurve3d::getTrimmedOffset(double distance, const OdGeVector3d& planeNormal,
                                   OdGeCurve3dPtrArray& offsetCurveList, OdGe::OffsetCrvExtType extType,
                                   const OdGeTol& tol) const {
    offsetCurveList.clear();
    const OdGeVector3d n = planeNormal.normal();
    if (n.isZeroLength()) {
        return false;
    }
    // The pieces of the chain, which must all be lines or arcs lying in one plane with that normal.
    OdGeCurve3dPtrArray pieces;
    if (type() == OdGe::kCompositeCrv3d) {
        pieces = static_cast<const OdGeCompositeCurve3d&>(*this).curveList();
    } else {
        pieces.push_back(OdGeCurve3dPtr(copyCurve()));
    }
    if (pieces.empty()) {
        return false;
    }
    const double elevation = pieces.front()->startPoint().asVector().dotProduct(n);
    for (const OdGeCurve3dPtr& c : pieces) {
        if (!isLineOrArc(*c)) {
            return false;
        }
        if (c->type() == OdGe::kCircArc3d &&
            !static_cast<const OdGeCircArc3d&>(*c).normal().isParallelTo(n, tol)) {
            return false;
        }
        for (const OdGePoint3d& p : {c->startPoint(), c->endPoint()}) {
            if (std::fabs(p.asVector().dotProduct(n) - elevation) > tol.equalPoint()) {
                return false;
            }
        }
    }
    if (std::fabs(distance) <= tol.equalPoint()) {
        for (const OdGeCurve3dPtr& c : pieces) {
            offsetCurveList.push_back(OdGeCurve3dPtr(c->copyCurve()));
        }
        return true;
    }
    const bool closed =
        pieces.size() > 1 && pieces.front()->startPoint().isEqualTo(pieces.back()->endPoint(), tol);

    // Offset every piece, remembering the corner each surviving piece starts at.
    std::vector<OdGeCurve3dPtr> moved;
    std::vector<Joint> joints;  // joints[i]: between moved[i - 1] and moved[i]
    OdGeVector3d lastDir;
    for (const OdGeCurve3dPtr& c : pieces) {
        OdGeCurve3dPtr m = offsetPiece(*c, distance, n, tol);
        const OdGeInterval iv = c->getInterval();
        if (m) {
            joints.push_back({c->startPoint(), lastDir, c->tangentAt(iv.lowerBound())});
            moved.push_back(m);
        }
        lastDir = c->tangentAt(iv.upperBound());
    }
    if (moved.empty()) {
        return false;
    }
    if (closed) {
        joints.front().inDir = lastDir;
    }

    // Join piece i - 1 to piece i at every joint (and the last to the first on a closed chain).
    std::vector<OdGeCurve3dPtr> connectors(moved.size());
    const size_t first = closed ? 0 : 1;
    for (size_t i = first; i < moved.size(); ++i) {
        OdGeCurve3d& a = *moved[(i + moved.size() - 1) % moved.size()];
        OdGeCurve3d& b = *moved[i];
        const Joint& j = joints[i];
        const OdGePoint3d ea = a.endPoint();
        const OdGePoint3d sb = b.startPoint();
        if (ea.isEqualTo(sb, tol) || (moved.size() == 1 && !closed)) {
            continue;
        }
        const double turn = j.inDir.crossProduct(j.outDir).dotProduct(n);
        const bool straightOn = std::fabs(turn) <= 1e-12;
        const bool reversal = straightOn && j.inDir.dotProduct(j.outDir) < 0.0;
        OdGePoint3d meet;
        if (reversal) {
            // Turning right back: the offsets lie on either side, a half turn apart.
            if (extType == OdGe::kChamfer) {
                connectors[i] = std::make_shared<OdGeLineSeg3d>(ea, sb);
            } else {
                connectors[i] = fillet(j.corner, ea, sb, distance > 0.0 ? n : -n);
            }
        } else if (straightOn || (turn > 0.0) != (distance > 0.0)) {
            // The inner side of a corner (or pieces that only lost a neighbour): cut where they cross.
            if (meetingPoint(a, b, j.corner, tol, meet)) {
                setEndPoint(a, meet);
                setStartPoint(b, meet);
            } else {
                connectors[i] = std::make_shared<OdGeLineSeg3d>(ea, sb);
            }
        } else if (extType == OdGe::kExtend && meetingPoint(*carrier(a), *carrier(b), j.corner, tol, meet)) {
            setEndPoint(a, meet);
            setStartPoint(b, meet);
        } else if (extType == OdGe::kChamfer) {
            connectors[i] = std::make_shared<OdGeLineSeg3d>(ea, sb);
        } else {
            // The outer side: an arc about the corner, turning the way the curve turns.
            connectors[i] = fillet(j.corner, ea, sb, turn > 0.0 ? n : -n);
        }
    }
    for (size_t i = 0; i < moved.size(); ++i) {
        if (connectors[i] && i > 0) {
            offsetCurveList.push_back(connectors[i]);
        }
        offsetCurveList.push_back(moved[i]);
    }
    if (closed && connectors[0]) {
        offsetCurveList.push_back(connectors[0]);
    }
    return true;
}

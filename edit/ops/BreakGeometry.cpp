/*
 * Breaks a line, an arc or a polyline at a picked point, taking out a stretch of signed length x:
 * positive runs towards the end, negative back towards the start, and zero splits without a gap.
 * The Plan functions work on plain geometry and decide between nothing, erasing the whole, and one
 * or two remaining pieces. The Break functions turn that plan into changes of the entity and, for
 * a second piece, of a copy, which CommitBreak carries out as one recorded change before it tells
 * the view. Polylines are handled as a chain of segments measured by distance along it.
 */
#include "edit/ops/BreakGeometry.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "edit/input/EntityTransforms.h"
#include "edit/ops/EntityTransform.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/ge/GeMatrix3d.h"
#include "view/CadViewWndBase.h"

namespace {

constexpr double kTol = 1e-10;
constexpr double kTwoPi = 6.28318530717958647692;

// Takes off at most one turn, and an angle of exactly a full turn stays as it is.
double Reduced(double a) { return a > kTwoPi ? a - kTwoPi : a; }
double WrappedUp(double a) { return a < 0 ? a + kTwoPi : a; }
double WrappedDown(double a) { return a > kTwoPi ? a - kTwoPi : a; }

// Tells whether phi lies on the arc from a0 to a1 and clear of both ends. When a1 is not above a0
// the arc runs through angle 0, and the outside is the range from a1 to a0: for an arc from 5 to
// 1, 6 and 0.5 are inside and 3 is not.
bool StrictlyInside(double a0, double a1, double phi) {
    if (a1 > a0) {
        return !(phi >= a1 - kTol || phi <= a0 + kTol);
    }
    return !(phi >= a1 - kTol && phi <= a0 + kTol);
}

// The recorded change of a break: the entity becomes the first piece, a copy the second.
bool CommitBreak(OdDbEntity* ent, const std::function<void(OdDbEntity*)>& toFirst,
                 const std::function<void(OdDbEntity*)>* toSecond, bool erase, ICadViewWndBase* view) {
    OdDbDatabase* db = ent->database();
    OdDbObjectId copyId;
    const bool ok = RunRecordedChange(
        db,
        [&] {
            ent->upgradeOpen();
            if (erase) {
                ent->erase(true);
                return;
            }
            // The copy is made before toFirst runs, because it must start from the unbroken
            // entity. If the owner or the copy cannot be had, the throw comes before the entity's
            // geometry is altered.
            if (toSecond) {
                OdDbBlockTableRecordPtr owner =
                    OdDbBlockTableRecord::cast(ent->ownerId().safeOpenObject(OdDb::kForWrite).get());
                OdDbEntityPtr copy = OdDbEntity::cast(ent->clone().get());
                if (!owner || !copy) {
                    throw OdError(eNotThatKindOfClass);
                }
                (*toSecond)(copy.get());
                copyId = owner->appendOdDbEntity(copy);
            }
            toFirst(ent);
        },
        L"Cut off entities exception:%s", L"Cut off entities exception: Unknown exception is caught...");
    if (ok && view) {
        std::vector<OdDbObjectId> ids{ent->objectId()};
        // The copy's id stays null for an erase or a single piece, so the view then hears of the
        // entity alone.
        if (!copyId.isNull()) {
            ids.push_back(copyId);
        }
        view->OnEntitiesChangedById(ids);
    }
    return ok;
}

}  // namespace

// Pieces are listed from s towards e. On a line from 0 to 10 picked at 4, x = 3 leaves 0 to 4 and
// 7 to 10, x = -3 leaves 0 to 1 and 4 to 10, and x = 8 reaches past the end and leaves 0 to 4. A
// line without length gets no pieces.
TBreakPlan PlanLineBreak(const OdGePoint3d& s, const OdGePoint3d& e, const OdGePoint3d& p, double x) {
    TBreakPlan plan;
    const double len = (e - s).length();
    if (len <= kTol) {
        return plan;
    }
    const OdGeVector3d u = (e - s) / len;
    const bool atS = p.isEqualTo(s), atE = p.isEqualTo(e);
    const double d = atS ? 0 : (p - s).length();
    const double f = atE ? 0 : (e - p).length();
    // The pick is laid on the line at its distance from s, so the pieces stay straight even if the
    // point was slightly off.
    const OdGePoint3d m = s + u * d;
    auto pieces = [&](std::initializer_list<std::pair<OdGePoint3d, OdGePoint3d>> list) {
        plan.kind = TBreakPlan::kPieces;
        plan.linePieces.assign(list.begin(), list.end());
    };
    if (std::fabs(x) <= kTol) {
        // A pick at an end, or as far from one end as the line is long, leaves nothing to split.
        if (!atS && !atE && d < len && f < len) {
            pieces({{s, m}, {m, e}});
        }
    } else if (x > 0) {
        // From the end there is nothing further on to remove, so the plan stays without pieces.
        // The negative case treats the start the same way.
        if (atE) {
        } else if (atS) {
            if (x >= len - kTol) {
                plan.kind = TBreakPlan::kErase;
            } else {
                pieces({{s + u * x, e}});
            }
        } else if (x >= f - kTol) {
            pieces({{s, m}});
        } else {
            pieces({{s, m}, {s + u * (d + x), e}});
        }
    } else {
        const double a = std::fabs(x);
        if (atS) {
        } else if (atE) {
            if (a >= len - kTol) {
                plan.kind = TBreakPlan::kErase;
            } else {
                pieces({{s, s + u * (len - a)}});
            }
        } else if (a >= d - kTol) {
            pieces({{m, e}});
        } else {
            pieces({{s, s + u * (d - a)}, {m, e}});
        }
    }
    return plan;
}

// Here x is a length along the arc, turned into an angle by dividing by r. With r = 2, an arc from
// 0 to 3 and a pick at 1, x = 1 removes half a radian and leaves 0 to 1 and 1.5 to 3; x = 5 takes
// phi to 3.5, off the arc, and leaves 0 to 1.
TBreakPlan PlanArcBreak(double a0, double a1, double r, double theta, bool atStart, bool atEnd, double x) {
    TBreakPlan plan;
    a0 = Reduced(a0);
    a1 = Reduced(a1);
    // Snapping to the end angles keeps rounding from putting a pick at an end just outside the
    // arc.
    if (std::fabs(theta - a0) <= kTol) {
        theta = a0;
    } else if (std::fabs(theta - a1) <= kTol) {
        theta = a1;
    }
    if (!IsValueBetween(a0, a1, theta) || r <= kTol) {
        return plan;
    }
    // An arc through angle 0 needs a turn added: from 5.5 to 1 the sweep is about 1.78.
    const double sweep = a1 > a0 ? a1 - a0 : a1 + kTwoPi - a0;
    const double j = r * sweep;
    auto pieces = [&](std::initializer_list<std::pair<double, double>> list) {
        plan.kind = TBreakPlan::kPieces;
        plan.arcPieces.assign(list.begin(), list.end());
    };
    if (std::fabs(x) <= kTol) {
        if (!atStart && !atEnd) {
            pieces({{a0, theta}, {theta, a1}});
        }
    } else if (x > 0) {
        const double g = x / r;
        if (atEnd) {
        } else if (atStart) {
            if (x >= j - kTol) {
                plan.kind = TBreakPlan::kErase;
            } else {
                pieces({{WrappedDown(a0 + g), a1}});
            }
        } else {
            const double phi = WrappedDown(theta + g);
            if (!StrictlyInside(a0, a1, phi)) {
                pieces({{a0, theta}});
            } else {
                pieces({{a0, theta}, {phi, a1}});
            }
        }
    } else {
        const double a = std::fabs(x);
        const double g = a / r;
        if (atStart) {
        } else if (atEnd) {
            if (a >= j - kTol) {
                plan.kind = TBreakPlan::kErase;
            } else {
                pieces({{a0, WrappedUp(a1 - g)}});
            }
        } else {
            const double phi = WrappedUp(theta - g);
            if (!StrictlyInside(a0, a1, phi)) {
                pieces({{theta, a1}});
            } else {
                pieces({{a0, phi}, {theta, a1}});
            }
        }
    }
    return plan;
}

// The angle is measured in the plane frame derived from the arc's normal, and the dot products
// ignore any offset along that normal. The result is at least 0 and below a full turn; a point on
// the centre gives 0.
double ArcAngleOf(const OdDbArc* arc, const OdGePoint3d& p) {
    const OdGeVector3d n = arc->normal();
    const OdGeMatrix3d toWorld = OdGeMatrix3d::planeToWorld(n);
    const OdGeVector3d ref = toWorld * OdGeVector3d::kXAxis;
    const OdGeVector3d refY = n.crossProduct(ref);
    const OdGeVector3d v = p - arc->center();
    if (v.isZeroLength()) {
        return 0;
    }
    double a = std::atan2(v.dotProduct(refY), v.dotProduct(ref));
    if (a < 0) {
        a += kTwoPi;
    }
    // Adding a full turn to a tiny negative angle can round to exactly a full turn, which is
    // brought back to 0.
    return a >= kTwoPi ? 0 : a;
}

bool BreakLine(OdDbLine* line, const OdGePoint3d& p, double x, ICadViewWndBase* view) {
    const OdGePoint3d s = line->startPoint(), e = line->endPoint();
    const TBreakPlan plan = PlanLineBreak(s, e, p, x);
    // Nothing to break counts as success, and no change is recorded.
    if (plan.kind == TBreakPlan::kNothing) {
        return true;
    }
    if (plan.kind == TBreakPlan::kErase) {
        return CommitBreak(line, [](OdDbEntity*) {}, nullptr, true, view);
    }
    const auto first = plan.linePieces[0];
    const std::function<void(OdDbEntity*)> toFirst = [&](OdDbEntity* ent) {
        auto* l = static_cast<OdDbLine*>(ent);
        // A remaining first piece shares an end with the old line, so one end is moved and the
        // other keeps its exact coordinates.
        if (first.first.isEqualTo(s)) {
            l->setEndPoint(first.second);
        } else if (first.second.isEqualTo(e)) {
            l->setStartPoint(first.first);
        }
    };
    std::function<void(OdDbEntity*)> toSecond;
    if (plan.linePieces.size() > 1) {
        const auto second = plan.linePieces[1];
        // The piece is captured by value because it goes out of scope before CommitBreak calls the
        // function.
        toSecond = [second](OdDbEntity* ent) {
            auto* l = static_cast<OdDbLine*>(ent);
            l->setStartPoint(second.first);
            l->setEndPoint(second.second);
        };
    }
    return CommitBreak(line, toFirst, toSecond ? &toSecond : nullptr, false, view);
}

bool BreakArc(OdDbArc* arc, const OdGePoint3d& p, double x, ICadViewWndBase* view) {
    const double a0 = Reduced(arc->startAngle()), a1 = Reduced(arc->endAngle());
    const OdGePoint3d c = arc->center();
    const double r = arc->radius();
    const OdGeVector3d ref = OdGeMatrix3d::planeToWorld(arc->normal()) * OdGeVector3d::kXAxis;
    const OdGeVector3d refY = arc->normal().crossProduct(ref);
    // The end points are built in the same frame that ArcAngleOf uses, so the tests for a pick at
    // an end agree with the angles.
    const OdGePoint3d sp = c + ref * (r * std::cos(a0)) + refY * (r * std::sin(a0));
    const OdGePoint3d ep = c + ref * (r * std::cos(a1)) + refY * (r * std::sin(a1));
    const TBreakPlan plan = PlanArcBreak(a0, a1, r, ArcAngleOf(arc, p), p.isEqualTo(sp), p.isEqualTo(ep), x);
    if (plan.kind == TBreakPlan::kNothing) {
        return true;
    }
    if (plan.kind == TBreakPlan::kErase) {
        return CommitBreak(arc, [](OdDbEntity*) {}, nullptr, true, view);
    }
    const auto first = plan.arcPieces[0];
    const std::function<void(OdDbEntity*)> toFirst = [&](OdDbEntity* ent) {
        auto* a = static_cast<OdDbArc*>(ent);
        if (std::fabs(first.first - a0) <= kTol || std::fabs(first.second - a1) <= kTol) {
            a->setStartAngle(first.first);
            a->setEndAngle(first.second);
        }
    };
    std::function<void(OdDbEntity*)> toSecond;
    if (plan.arcPieces.size() > 1) {
        const auto second = plan.arcPieces[1];
        toSecond = [second](OdDbEntity* ent) {
            auto* a = static_cast<OdDbArc*>(ent);
            a->setStartAngle(second.first);
            a->setEndAngle(second.second);
        };
    }
    return CommitBreak(arc, toFirst, toSecond ? &toSecond : nullptr, false, view);
}

// ---------------------------------------------------------------------------------------------------
// Polylines

TPolyArc PolySegmentArc(const TPolySegment& s) {
    TPolyArc a;
    a.sweep = 4 * std::atan(s.bulge);
    const OdGeVector2d chord = s.end - s.start;
    const double c = chord.length();
    a.radius = c / (2 * std::sin(std::fabs(a.sweep) / 2));
    // The centre lies on the chord's normal, on the side the arc bends away from.
    const OdGePoint2d mid(s.start.x + chord.x / 2, s.start.y + chord.y / 2);
    // For a sweep over half a turn the cosine is negative, which moves the centre to the other
    // side of the chord.
    const double h = a.radius * std::cos(a.sweep / 2);
    const OdGeVector2d left(-chord.y / c, chord.x / c);
    const double sign = a.sweep > 0 ? 1 : -1;
    a.centre = OdGePoint2d(mid.x + left.x * h * sign, mid.y + left.y * h * sign);
    a.startAngle = std::atan2(s.start.y - a.centre.y, s.start.x - a.centre.x);
    return a;
}

namespace {

// Returns the distance from p to the segment and puts in along how far from its start the nearest
// point lies. For a segment from (0, 0) to (10, 0) and p at (4, 3) these are 3 and 4.
double DistanceToSegment(const TPolySegment& s, const OdGePoint2d& p, double* along) {
    if (std::fabs(s.bulge) < 1e-12) {
        const OdGeVector2d d = s.end - s.start;
        const double len2 = d.x * d.x + d.y * d.y;
        double t = len2 > 0 ? ((p.x - s.start.x) * d.x + (p.y - s.start.y) * d.y) / len2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        *along = t * std::sqrt(len2);
        const OdGePoint2d q(s.start.x + d.x * t, s.start.y + d.y * t);
        return (p - q).length();
    }
    const TPolyArc a = PolySegmentArc(s);
    double ang = std::atan2(p.y - a.centre.y, p.x - a.centre.x) - a.startAngle;
    // The angle from the start in the arc's own turning direction, in [0, 2 pi).
    ang = a.sweep > 0 ? ang : -ang;
    while (ang < 0) {
        ang += kTwoPi;
    }
    while (ang >= kTwoPi) {
        ang -= kTwoPi;
    }
    const double sw = std::fabs(a.sweep);
    // Within the sweep the nearest point is on the radius through p; outside it, the nearer end is
    // taken.
    if (ang <= sw) {
        *along = ang * a.radius;
        return std::fabs((p - a.centre).length() - a.radius);
    }
    const double toStart = (p - s.start).length(), toEnd = (p - s.end).length();
    *along = toStart <= toEnd ? 0 : s.Length();
    return std::min(toStart, toEnd);
}

// The chain must not be empty. A vertex carries the bulge of the segment that starts there, so n
// segments need n + 1 vertices, and the last one has bulge 0. The polyline is opened because the
// pieces of a closed one no longer meet.
void SetChain(OdDbPolyline* pline, const std::vector<TPolySegment>& chain) {
    pline->setClosed(false);
    pline->reset(false, 0);
    unsigned i = 0;
    for (const TPolySegment& s : chain) {
        pline->addVertexAt(i++, s.start, s.bulge);
    }
    pline->addVertexAt(i, chain.back().end, 0);
}

}  // namespace

double TPolySegment::Length() const {
    if (std::fabs(bulge) < 1e-12) {
        return (end - start).length();
    }
    const TPolyArc a = PolySegmentArc(*this);
    return a.radius * std::fabs(a.sweep);
}

// t is a distance from the start, not a fraction.
OdGePoint2d TPolySegment::PointAt(double t) const {
    const double len = Length();
    if (len <= 0) {
        return start;
    }
    if (std::fabs(bulge) < 1e-12) {
        const double f = t / len;
        return OdGePoint2d(start.x + (end.x - start.x) * f, start.y + (end.y - start.y) * f);
    }
    const TPolyArc a = PolySegmentArc(*this);
    const double ang = a.startAngle + a.sweep * (t / len);
    return OdGePoint2d(a.centre.x + a.radius * std::cos(ang), a.centre.y + a.radius * std::sin(ang));
}

// Cuts out the stretch between two distances from the start. At the segment's own ends the stored
// points are used, so no rounding creeps in there.
TPolySegment TPolySegment::Part(double from, double to) const {
    TPolySegment part;
    part.start = from <= kTol ? start : PointAt(from);
    const double len = Length();
    part.end = to >= len - kTol ? end : PointAt(to);
    if (std::fabs(bulge) >= 1e-12 && len > 0) {
        // The part gets its share of the sweep, and the bulge is made anew from it: half of a
        // segment with bulge 1 gets tan(pi / 8), about 0.414, not 0.5.
        part.bulge = std::tan(4 * std::atan(bulge) * ((to - from) / len) / 4);
    }
    return part;
}

std::vector<TPolySegment> CollectPolySegments(const OdDbPolyline* pline) {
    std::vector<TPolySegment> chain;
    const unsigned n = pline->numVerts();
    // A closed polyline has one more segment, from the last vertex back to the first. The test for
    // no vertices keeps the unsigned n - 1 from wrapping round.
    const unsigned segments = pline->isClosed() ? n : (n > 0 ? n - 1 : 0);
    for (unsigned i = 0; i < segments; ++i) {
        TPolySegment s;
        pline->getPointAt(i, s.start);
        pline->getPointAt((i + 1) % n, s.end);
        s.bulge = pline->getBulgeAt(i);
        // Repeated vertices are left out, since a segment without length would make PolySegmentArc
        // divide by zero.
        if (!s.start.isEqualTo(s.end)) {
            chain.push_back(s);
        }
    }
    return chain;
}

// Finds the pick's distance q along the chain from the nearest segment, then keeps what lies
// before and after the gap. With a total of 10 and q = 4, x = 3 keeps 0 to 4 and 7 to 10, and x =
// -6 keeps 4 to 10 alone.
TPolyBreakPlan PlanPolylineBreak(const std::vector<TPolySegment>& chain, const OdGePoint2d& p, double x) {
    TPolyBreakPlan plan;
    if (chain.empty()) {
        return plan;
    }
    double total = 0, best = 1e300, q = 0;
    for (const TPolySegment& s : chain) {
        double along = 0;
        const double d = DistanceToSegment(s, p, &along);
        if (d < best) {
            best = d;
            q = total + along;
        }
        total += s.Length();
    }
    const bool atS = p.isEqualTo(chain.front().start), atE = p.isEqualTo(chain.back().end);
    // A pick on an end of the chain is set to the exact distance, so the tests against 0 and the
    // total hold.
    if (atS) {
        q = 0;
    } else if (atE) {
        q = total;
    }
    if ((atS && x <= kTol) || (atE && x >= -kTol)) {
        return plan;
    }
    // The gap along the chain, ending at the chain's ends.
    double g0 = q, g1 = q;
    if (x > kTol) {
        g1 = std::min(total, q + x);
    } else if (x < -kTol) {
        g0 = std::max(0.0, q + x);
    }
    if (g0 <= kTol && g1 >= total - kTol) {
        plan.kind = TBreakPlan::kErase;
        return plan;
    }
    // Walks the chain with at as the distance where the current segment starts, and cuts from each
    // segment its overlap with the wanted stretch. Overlaps within the tolerance are dropped.
    auto take = [&](double from, double to, std::vector<TPolySegment>& out) {
        double at = 0;
        for (const TPolySegment& s : chain) {
            const double len = s.Length();
            const double a = std::max(from, at), b = std::min(to, at + len);
            if (b - a > kTol) {
                out.push_back(s.Part(a - at, b - at));
            }
            at += len;
        }
    };
    take(0, g0, plan.before);
    take(g1, total, plan.after);
    plan.kind = plan.before.empty() && plan.after.empty() ? TBreakPlan::kNothing : TBreakPlan::kPieces;
    return plan;
}

bool BreakPolyline(OdDbPolyline* pline, const OdGePoint3d& p, double x, ICadViewWndBase* view) {
    const std::vector<TPolySegment> chain = CollectPolySegments(pline);
    // A polyline without usable segments reports failure, unlike a plan with nothing to do, which
    // reports success.
    if (chain.empty()) {
        return false;
    }
    // The vertices are 2D in the polyline's own plane, so the world point is brought into that
    // plane before it is compared with them.
    const OdGePoint3d local = OdGeMatrix3d::planeToWorld(pline->normal()).inverse() * p;
    const TPolyBreakPlan plan = PlanPolylineBreak(chain, OdGePoint2d(local.x, local.y), x);
    if (plan.kind == TBreakPlan::kNothing) {
        return true;
    }
    if (plan.kind == TBreakPlan::kErase) {
        return CommitBreak(pline, [](OdDbEntity*) {}, nullptr, true, view);
    }
    // If nothing is left before the gap, the entity takes the part after it and no copy is made.
    const std::vector<TPolySegment>& first = plan.before.empty() ? plan.after : plan.before;
    const std::function<void(OdDbEntity*)> toFirst = [&](OdDbEntity* ent) {
        SetChain(static_cast<OdDbPolyline*>(ent), first);
    };
    std::function<void(OdDbEntity*)> toSecond;
    if (!plan.before.empty() && !plan.after.empty()) {
        toSecond = [&](OdDbEntity* ent) {
            auto* copy = dynamic_cast<OdDbPolyline*>(ent);
            if (!copy) {
                throw OdError(eNotThatKindOfClass);
            }
            SetChain(copy, plan.after);
        };
    }
    return CommitBreak(pline, toFirst, toSecond ? &toSecond : nullptr, false, view);
}

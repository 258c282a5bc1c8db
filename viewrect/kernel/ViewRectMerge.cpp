// Frames assembled from open chains: lines and polylines that each make one to three sides of a
// frame, joined end to end through the point grid of their block occurrence.
#include <cmath>
#include <exception>

#include "app/DebugLog.h"
#include "app/PathHelpers.h"
#include "viewrect/kernel/ViewRectDiscernKernel.h"

namespace {

// Allocates a new segment, so a side stored in an edge shares no object with the run it was taken
// from.
std::shared_ptr<OdGeLineSeg3d> copyOf(const OdGeLineSeg3d& s) {
    return std::make_shared<OdGeLineSeg3d>(s.startPoint(), s.endPoint());
}

// Copying the struct alone would copy the side pointers and leave both edges on the same segments,
// so each set side is duplicated as well. AppendSegmentsToEdge keeps the result as its rollback
// state.
TViewRectEdge cloneEdge(const TViewRectEdge& e) {
    TViewRectEdge c = e;
    for (auto* side : {&c.top, &c.right, &c.bottom, &c.left})
        if (*side)
            *side = copyOf(**side);
    return c;
}

}  // namespace

bool CViewRectDiscernKernel::IsEdgeClosed(const TViewRectEdge& e) {
    return e.top && e.right && e.bottom && e.left;
}

// Flips the order and the direction of each segment, so the run stays joined head to tail: A-B,
// B-C becomes C-B, B-A.
std::vector<OdGeLineSeg3d> CViewRectDiscernKernel::ReverseSegments(const std::vector<OdGeLineSeg3d>& segments) {
    std::vector<OdGeLineSeg3d> out;
    out.reserve(segments.size());
    for (auto it = segments.rbegin(); it != segments.rend(); ++it)
        out.emplace_back(it->endPoint(), it->startPoint());
    return out;
}

// Derives two adjacent sides from the first two segments, which must run head to tail, and hands
// the others to AppendSegmentsToEdge. Gives null for fewer than two segments or when a later one
// does not fit. Example: (0,0)-(10,0) then (10,0)-(10,5) gives bottom and right, width 10, height
// 5, cornerFlag 0, with free ends (0,0) and (10,5).
TViewRectEdgePtr CViewRectDiscernKernel::CreateViewRectEdge(const std::vector<OdGeLineSeg3d>& segments) const {
    if (segments.size() < 2)
        return nullptr;
    const OdGeLineSeg3d& b = segments[0];
    const OdGeLineSeg3d& c = segments[1];
    auto edge = std::make_shared<TViewRectEdge>();
    edge->chainStart = b.startPoint();
    edge->chainEnd = c.endPoint();
    const double bLength = b.startPoint().distanceTo(b.endPoint()), cLength = c.startPoint().distanceTo(c.endPoint());
    // With a horizontal first segment, the second tells by going up or down whether the first is
    // bottom or top, and the first tells by its own direction whether the second is right or left.
    if (std::fabs(b.startPoint().y - b.endPoint().y) <= m_tolerance) {
        edge->width = bLength;
        edge->height = cLength;
        const bool bottom = c.endPoint().y > c.startPoint().y;
        const bool right = b.endPoint().x > b.startPoint().x;
        (bottom ? edge->bottom : edge->top) = copyOf(b);
        (right ? edge->right : edge->left) = copyOf(c);
        // Only means something together with the pair of sides: AppendSegmentsToEdge reads it to
        // learn whether chainEnd or chainStart is the free end of the vertical side. Here the
        // vertical side comes second, so that end is chainEnd; in the branch below it is
        // chainStart. Both formulas must stay in step with that reading.
        edge->cornerFlag = (!bottom && right) || (bottom && !right) ? 1 : 0;
    } else {
        edge->width = cLength;
        edge->height = bLength;
        const bool left = c.endPoint().x > c.startPoint().x;
        const bool top = b.endPoint().y > b.startPoint().y;
        (left ? edge->left : edge->right) = copyOf(b);
        (top ? edge->top : edge->bottom) = copyOf(c);
        edge->cornerFlag = (left && top) || (!left && !top) ? 1 : 0;
    }
    if (segments.size() >= 3 &&
        !AppendSegmentsToEdge(*edge, std::vector<OdGeLineSeg3d>(segments.begin() + 2, segments.end())))
        return nullptr;
    return edge;
}

// Adds sides to an edge that already has two or three, all or nothing: on refusal the edge is as
// it was before the call, so the caller can offer it another chain. Segments are taken in list
// order, and each must touch a free end left by those before it.
bool CViewRectDiscernKernel::AppendSegmentsToEdge(TViewRectEdge& edge, const std::vector<OdGeLineSeg3d>& segments) const {
    int h = int(bool(edge.top)) + int(bool(edge.right)) + int(bool(edge.bottom)) + int(bool(edge.left));
    // Four sides are the limit, so two sides accept at most two more segments and three sides
    // accept one.
    if (h + int(segments.size()) >= 5 || h < 2)
        return false;
    const TViewRectEdge saved = cloneEdge(edge);
    const double t = m_tolerance;
    bool taken = false;
    auto fail = [&] {
        // Each check comes before the writes for its segment, so there is nothing to restore until
        // one segment has been taken.
        if (taken)
            edge = saved;
        return false;
    };
    for (const OdGeLineSeg3d& seg : segments) {
        const OdGePoint3d s = seg.startPoint(), e = seg.endPoint();
        if (h == 2) {
            // Two opposite sides, such as left and right, match no pair and are refused, because
            // the third side is worked out from a corner.
            enum Pair { kLeftBottom, kLeftTop, kRightTop, kRightBottom } pair;
            if (edge.left && edge.bottom)
                pair = kLeftBottom;
            else if (edge.left && edge.top)
                pair = kLeftTop;
            else if (edge.right && edge.top)
                pair = kRightTop;
            else if (edge.right && edge.bottom)
                pair = kRightBottom;
            else
                return fail();
            const bool endOnVertical = (pair == kLeftBottom || pair == kRightTop) ? edge.cornerFlag == 1 : edge.cornerFlag == 0;
            // References into the edge, so the assignment after the checks moves the stored free
            // end itself.
            OdGePoint3d& vFree = endOnVertical ? edge.chainEnd : edge.chainStart;
            OdGePoint3d& hFree = endOnVertical ? edge.chainStart : edge.chainEnd;
            // The segment as it runs away from the free end it touches.
            OdGePoint3d from, to;
            bool atVertical = false;
            // The segment may be drawn either way round, so both of its ends are compared and
            // from/to give it a direction leading away from the edge.
            if (Equal(s, vFree) || Equal(e, vFree)) {
                atVertical = true;
                from = Equal(s, vFree) ? s : e;
                to = Equal(s, vFree) ? e : s;
            } else if (Equal(s, hFree) || Equal(e, hFree)) {
                from = Equal(s, hFree) ? s : e;
                to = Equal(s, hFree) ? e : s;
            } else {
                return fail();
            }
            const double dx = to.x - from.x, dy = to.y - from.y;
            const double length = from.distanceTo(to);
            std::shared_ptr<OdGeLineSeg3d>* slot = nullptr;
            bool runs = false, fits = false;
            if (atVertical) {
                // The missing horizontal side.
                const bool rightward = pair == kLeftBottom || pair == kLeftTop;
                // The new side must run back over the frame and not away from it. With left
                // (0,0)-(0,5) and bottom (0,0)-(10,0), the vertical free end is (0,5): a segment
                // to (10,5) has dx 10 and length 10, equal to the width, and becomes top; one to
                // (-10,5) has the right length but is refused.
                runs = rightward ? dx > t : -dx > t;
                fits = std::fabs(length - edge.width) <= t;
                slot = (pair == kLeftBottom || pair == kRightBottom) ? &edge.top : &edge.bottom;
            } else {
                // The missing vertical side.
                const bool upward = pair == kLeftBottom || pair == kRightBottom;
                runs = upward ? dy > t : -dy > t;
                fits = std::fabs(length - edge.height) <= t;
                slot = (pair == kLeftBottom || pair == kLeftTop) ? &edge.right : &edge.left;
            }
            if (!runs || !fits)
                return fail();
            *slot = copyOf(seg);
            (atVertical ? vFree : hFree) = to;
        } else if (h == 3) {
            // The last side has to link both free ends, in either direction. That fixes its place
            // and length, so no separate test of these follows.
            const bool joins = (Equal(s, edge.chainStart) && Equal(e, edge.chainEnd)) ||
                               (Equal(s, edge.chainEnd) && Equal(e, edge.chainStart));
            if (!joins)
                return fail();
            std::shared_ptr<OdGeLineSeg3d>* slot = nullptr;
            if (edge.left && edge.bottom && edge.right)
                slot = &edge.top;
            else if (edge.left && edge.top && edge.right)
                slot = &edge.bottom;
            else if (edge.left && edge.top && edge.bottom)
                slot = &edge.right;
            else if (edge.top && edge.right && edge.bottom)
                slot = &edge.left;
            else
                return fail();
            *slot = copyOf(seg);
            // A closed edge has no free end left, so both collapse into one point.
            const OdGePoint3d meet = Equal(s, edge.chainStart) ? s : e;
            edge.chainStart = edge.chainEnd = meet;
        } else {
            return fail();
        }
        taken = true;
        ++h;
    }
    return true;
}

// Cheap filter before any geometry is tried. Callers pass the seed's position plus one as lowest,
// which keeps out chains with a smaller index. Empty segments mark a chain already used in a frame
// or discarded.
bool CViewRectDiscernKernel::CanJoinChain(int lowest, const TPolylineInfo& candidate,
                                          const std::vector<OdGeLineSeg3d>& segments,
                                          const std::vector<TPolylineInfoPtr>& chainList) {
    if (candidate.index < lowest || candidate.segments.empty())
        return false;
    for (const TPolylineInfoPtr& c : chainList)
        if (c.get() == &candidate)
            return false;
    // Looser than the four-side limit: 3 + 2 segments pass here and are then refused by
    // AppendSegmentsToEdge.
    return segments.size() + candidate.segments.size() < 7;
}

// A lone segment does not show which side it is, so a neighbour at its start, then at its end, is
// tried until the two form a corner. The first that works is kept and no other is tried
// afterwards. On success segments and chainList include the neighbour; on null, also after a
// cancel, both are unchanged.
TViewRectEdgePtr CViewRectDiscernKernel::FindEdgeFromChain(int lowest, const CPointGridMge& grid,
                                                           std::vector<OdGeLineSeg3d>& segments,
                                                           std::vector<TPolylineInfoPtr>& chainList,
                                                           const std::atomic<int>* cancel) const {
    const OdGeLineSeg3d s = segments.front();
    for (int end = 0; end < 2; ++end) {
        const OdGePoint3d p = end == 0 ? s.startPoint() : s.endPoint();
        const std::vector<TPolylineInfoPtr> cell = grid.GetCellPolylines(p);
        for (const TPolylineInfoPtr& c : cell) {
            if (cancel && cancel->load())
                return nullptr;
            if (!CanJoinChain(lowest, *c, segments, chainList))
                continue;
            std::vector<OdGeLineSeg3d> trial;
            // The neighbour is turned to run into the segment here, and away from it in the other
            // branch, because CreateViewRectEdge reads the list head to tail. For s (0,0)-(10,0)
            // and a neighbour (0,0)-(0,5), the trial is (0,5)-(0,0), (0,0)-(10,0).
            if (end == 0) {
                if (Equal(c->startPoint, p))
                    trial = ReverseSegments(c->segments);
                else if (Equal(c->endPoint, p))
                    trial = c->segments;
                else
                    continue;
                trial.push_back(s);
            } else {
                trial = {s};
                if (Equal(c->startPoint, p))
                    trial.insert(trial.end(), c->segments.begin(), c->segments.end());
                else if (Equal(c->endPoint, p)) {
                    const auto reversed = ReverseSegments(c->segments);
                    trial.insert(trial.end(), reversed.begin(), reversed.end());
                } else
                    continue;
            }
            if (TViewRectEdgePtr edge = CreateViewRectEdge(trial)) {
                segments = std::move(trial);
                chainList.push_back(c);
                return edge;
            }
        }
    }
    return nullptr;
}

// Grows the edge chain by chain until it is closed, no chain fits at either end, or the work is
// cancelled. It reports nothing, so the caller has to test IsEdgeClosed. The outer ends of
// segments must keep matching the edge's free ends, since the grid is searched from the former and
// the fit is tested against the latter.
void CViewRectDiscernKernel::ExtendEdge(int lowest, const CPointGridMge& grid, std::vector<OdGeLineSeg3d>& segments,
                                        std::vector<TPolylineInfoPtr>& chainList, TViewRectEdge& edge,
                                        const std::atomic<int>* cancel) const {
    auto cancelled = [cancel] { return cancel && cancel->load(); };
    // One pass at the front (chains ending where the assembled run starts, offered running towards it)
    // or at the back (chains starting where it ends, offered running away): whether one was taken.
    auto pass = [&](bool front) {
        const OdGePoint3d p = front ? segments.front().startPoint() : segments.back().endPoint();
        const std::vector<TPolylineInfoPtr> cell = grid.GetCellPolylines(p);
        for (const TPolylineInfoPtr& c : cell) {
            if (cancelled())
                return false;
            if (!CanJoinChain(lowest, *c, segments, chainList))
                continue;
            std::vector<OdGeLineSeg3d> offered;
            if (Equal(c->startPoint, p))
                offered = front ? ReverseSegments(c->segments) : c->segments;
            else if (Equal(c->endPoint, p))
                offered = front ? c->segments : ReverseSegments(c->segments);
            else
                continue;
            // At the front a two-segment chain is offered with its far segment first. This still
            // fits: two sides plus two close the frame, so the far segment touches the other free
            // end. A refusal leaves the edge unchanged and the next chain is tried.
            if (!AppendSegmentsToEdge(edge, offered))
                continue;
            if (front) {
                offered.insert(offered.end(), segments.begin(), segments.end());
                segments = std::move(offered);
            } else {
                segments.insert(segments.end(), offered.begin(), offered.end());
            }
            chainList.push_back(c);
            return true;
        }
        return false;
    };
    for (;;) {
        // The front is exhausted before one chain is taken at the back; after that the front gets
        // another turn, as the edge now lacks a different side.
        for (;;) {
            if (cancelled())
                return;
            if (!pass(true))
                break;
            if (IsEdgeClosed(edge))
                return;
        }
        if (cancelled() || !pass(false) || IsEdgeClosed(edge))
            return;
    }
}

// Needs a closed edge, as top and bottom are dereferenced unchecked. Entity and layer ids are
// stored in parallel, one pair per chain in joining order.
TDViewRectInfoExPtr CViewRectDiscernKernel::CreateViewRectFromEdge(const std::wstring& btrKey,
                                                                   const std::vector<TPolylineInfoPtr>& chainList,
                                                                   const TViewRectEdge& edge) {
    auto f = std::make_shared<TDViewRectInfoEx>();
    f->id = CreateGuidString();
    f->btrKey = btrKey;
    for (const TPolylineInfoPtr& c : chainList) {
        f->entityIds.push_back(c->entityId);
        f->layerIds.push_back(c->layerId);
    }
    const OdGeLineSeg3d& b = *edge.bottom;
    const OdGeLineSeg3d& t = *edge.top;
    // Sides keep the direction they were drawn or offered in, so the corners are picked by x: the
    // left end of bottom is the minimum and the right end of top the maximum.
    const OdGePoint3d lo = b.startPoint().x <= b.endPoint().x ? b.startPoint() : b.endPoint();
    const OdGePoint3d hi = t.startPoint().x >= t.endPoint().x ? t.startPoint() : t.endPoint();
    f->minPoint = OdGePoint2d(lo.x, lo.y);
    f->maxPoint = OdGePoint2d(hi.x, hi.y);
    return f;
}

// Tries each chain in turn as the seed of a frame, one block occurrence at a time. Returns 1 when
// the loop ends, also after a cancel, and 0 after an exception; frames found before either stay in
// item.viewRects. Chains are cleared without a lock, so items running at the same time must not
// share them.
int CViewRectDiscernKernel::MergeViewRectFromLine(TMergeVRThreadData& item) {
    try {
        for (const TPolylineInfoForBTRPtr& btr : item.btrPolylines) {
            const std::shared_ptr<CPointGridMge> grid = CreatePointGrid(*btr);
            for (std::size_t j = 0; j < btr->polylines.size(); ++j) {
                if (item.cancel && item.cancel->load())
                    break;
                const TPolylineInfoPtr chain = btr->polylines[j];
                if (chain->segments.empty())
                    continue;
                // Works on a copy, because the run grows with each joined chain while the chain
                // itself must stay intact if no frame results.
                std::vector<OdGeLineSeg3d> segments = chain->segments;
                std::vector<TPolylineInfoPtr> chainList{chain};
                TViewRectEdgePtr edge;
                if (segments.size() >= 2) {
                    edge = CreateViewRectEdge(segments);
                    if (!edge) {
                        chain->segments.clear();  // a run that can start no frame is out for good
                        continue;
                    }
                } else {
                    edge = FindEdgeFromChain(int(j) + 1, *grid, segments, chainList, item.cancel);
                    if (!edge)
                        continue;
                }
                // A chain of four fitting segments is closed already and skips the search. If the
                // edge stays open, the chains joined to it keep their segments and remain
                // available to later seeds.
                if (!IsEdgeClosed(*edge)) {
                    ExtendEdge(int(j) + 1, *grid, segments, chainList, *edge, item.cancel);
                    if (!IsEdgeClosed(*edge))
                        continue;
                }
                item.viewRects.push_back(CreateViewRectFromEdge(btr->btrKey, chainList, *edge));
                // Takes the chains out of the search, both as later seeds and as neighbours, so
                // one chain cannot end up in two frames. This has to follow the creation of the
                // frame record.
                for (const TPolylineInfoPtr& used : chainList)
                    used->segments.clear();
            }
        }
    } catch (...) {
        LogDebugLine(L"MergeViewRectFromLine err: Unknown exception is caught...");
        return 0;
    }
    return 1;
}

// Which candidates are frames, and in which order: nested and duplicate candidates go, a frame must
// enclose content and be crossed by nothing on its own layers, and the frames are listed from the top.
#include <algorithm>
#include <cmath>
#include <exception>
#include <set>

#include "app/DebugLog.h"
#include "kit/runtime/OdError.h"
#include "platform/core/CodePage.h"
#include "viewrect/kernel/ViewRectDiscernKernel.h"

// Takes the entities that make up the candidates out of the extents lists, so that a frame's own
// lines count neither as its content nor as something crossing it. The ids are collected over the
// whole candidate list first, because a line of one frame must not count against another either. A
// cancel in the first loop leaves the lists whole; one in the second leaves some layers filtered
// and others not.
void CViewRectDiscernKernel::RemoveFrameEntityExtents(const TDViewRectList& candidates, TBtrExtentsMap& btrExtents,
                                                      const std::atomic<int>* cancel) const {
    std::set<OdDbObjectId> frameLines;
    for (const TDViewRectInfoExPtr& f : candidates) {
        if (cancel && cancel->load())
            return;
        frameLines.insert(f->entityIds.begin(), f->entityIds.end());
    }
    for (auto& [key, btr] : btrExtents)
        for (auto& [layerId, layer] : btr->layers) {
            if (cancel && cancel->load())
                return;
            // One pass that keeps the rest in their order (erasing one by one is quadratic on a layer of
            // a million entities).
            auto& list = layer->entities;
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [&](const TEntityExtentsPtr& q) { return frameLines.count(q->entityId) != 0; }),
                       list.end());
        }
}

// Replaces the list by its valid frames, in their old relative order. Nested frames and exact
// repeats go first, by comparing pairs; the rest are split over worker threads for the content and
// crossing tests.
void CViewRectDiscernKernel::CheckViewRects(TDViewRectList& frames, const TBtrExtentsMap& btrExtents) {
    // Marks only the repeats that were dropped, so that of two equal frames 0 and 1 the first goes
    // because of the second, and the second, skipping the marked first, stays. Nested frames are
    // not marked: they may still drop what lies inside them.
    std::vector<bool> marked(frames.size(), false);
    TDViewRectList kept;
    for (std::size_t b = 0; b < frames.size(); ++b) {
        const TDViewRectInfoEx& f = *frames[b];
        const OdGePoint3d fmin(f.minPoint.x, f.minPoint.y, 0), fmax(f.maxPoint.x, f.maxPoint.y, 0);
        bool dropped = false;
        for (std::size_t i = 0; i < frames.size() && !dropped; ++i) {
            if (i == b || marked[i])
                continue;
            const TDViewRectInfoEx& v = *frames[i];
            // Equal rectangles on different layers both pass here, since the crossing test may
            // depend on the layers and only one of them may turn out valid.
            // RemoveDuplicateViewRect settles what is left of them after the check.
            if (Equal(fmin, OdGePoint3d(v.minPoint.x, v.minPoint.y, 0)) &&
                Equal(fmax, OdGePoint3d(v.maxPoint.x, v.maxPoint.y, 0))) {
                // The same rectangle on the same layers twice: the last one stays.
                if (f.layerIds == v.layerIds) {
                    marked[b] = true;
                    dropped = true;
                }
                continue;
            }
            // Strict on all four sides: in a frame from 0,0 to 100,100 a candidate from 0,10 to
            // 50,90 shares the left side and stays, while one from 1,10 to 50,90 goes.
            if (f.minPoint.x > v.minPoint.x && f.minPoint.y > v.minPoint.y && f.maxPoint.x < v.maxPoint.x &&
                f.maxPoint.y < v.maxPoint.y)
                dropped = true;  // nested: only the outermost frame stays
        }
        if (!dropped)
            kept.push_back(frames[b]);
    }
    frames.clear();
    if (kept.empty())
        return;
    TContentIndex content;
    for (const auto& [key, btr] : btrExtents)
        for (const auto& [layerId, layer] : btr->layers)
            for (const TEntityExtentsPtr& q : layer->entities)
                content.push_back({q->extents.minPoint().x, q->extents.maxPoint().x, q->extents.minPoint().y,
                                   q->extents.maxPoint().y});
    // CheckViewRectValid searches this list by binary search on the lowest x, the first number of
    // each box, so it has to be sorted before the workers start.
    std::sort(content.begin(), content.end());
    std::vector<std::shared_ptr<TCheckVRValidThreadData>> items;
    CreateCheckThreadData(kept, btrExtents, items);
    // The items hold plain pointers to this local list and to the caller's extents; that works
    // because RunItems joins its threads before it returns.
    for (const auto& item : items)
        item->content = &content;
    // A worker changes its own item alone and reads the shared extents and content, so no lock is
    // needed. When an item fails, the frames it had already accepted are cleared too.
    RunItems(items.size(), [&](std::size_t i) {
        int ok = 0;
        try {
            ok = CheckViewRectValid(*items[i]);
        } catch (const OdError& e) {
            LogDebugLine(L"CheckViewRectValid err: %s", e.description().c_str());
        } catch (const std::exception& e) {
            LogDebugLine(L"CheckViewRectValid err: %s", np::WideFromUtf8(e.what()).c_str());
        }
        if (!ok)
            items[i]->validViewRects.clear();
    });
    // The items are consecutive slices of the kept list, so appending them by item number restores
    // its order whichever thread ended first.
    for (const auto& item : items)
        frames.insert(frames.end(), item->validViewRects.begin(), item->validViewRects.end());
}

// Cuts the list into at most one slice per processor, with sizes that differ by one at most. 10
// frames on 4 processors give per = 2 and extra = 2, so slices of 3, 3, 2 and 2; 3 frames on 8
// processors give three slices of one.
void CViewRectDiscernKernel::CreateCheckThreadData(const TDViewRectList& frames, const TBtrExtentsMap& btrExtents,
                                                   std::vector<std::shared_ptr<TCheckVRValidThreadData>>& items) const {
    items.clear();
    const std::size_t p = Processors(), n = frames.size();
    const std::size_t per = n / p, extra = n % p;
    std::size_t next = 0;
    while (next < n && items.size() < p) {
        auto item = std::make_shared<TCheckVRValidThreadData>();
        item->btrExtents = &btrExtents;
        std::size_t take = per == 0 ? 1 : per + (items.size() < extra ? 1 : 0);
        for (; take > 0 && next < n; --take)
            item->viewRects.push_back(frames[next++]);
        items.push_back(item);
    }
}

// Tells whether the frame takes up at least 70 percent of its block's area: in a block of 100 by
// 100, a frame of 90 by 80 has 7200 against 7000 and passes. Only the areas are compared, not the
// positions. Missing extents or an area near zero give false, which leaves the crossing test
// switched on.
bool CViewRectDiscernKernel::IsMainFrameOfBlock(const TDViewRectInfoEx& f, const TEntityExtentsForBTR& btr) {
    if (!btr.extents)
        return false;
    const double blockArea = (btr.extents->maxPoint().x - btr.extents->minPoint().x) *
                             (btr.extents->maxPoint().y - btr.extents->minPoint().y);
    const double frameArea = (f.maxPoint.x - f.minPoint.x) * (f.maxPoint.y - f.minPoint.y);
    if (blockArea <= 1e-10 || frameArea <= 1e-10)
        return false;
    return frameArea >= 0.7 * blockArea;
}

// Tells whether a box overlaps the frame without enclosing it or merely lying against it. A box
// inside the frame has to be ruled out by the caller beforehand, as CheckViewRectValid does; here
// it would pass for a crossing.
bool CViewRectDiscernKernel::Crosses(const OdGeExtents3d& e, double fx0, double fy0, double fx1, double fy1) const {
    const double t = m_tolerance;
    const double qx0 = e.minPoint().x, qy0 = e.minPoint().y, qx1 = e.maxPoint().x, qy1 = e.maxPoint().y;
    if (qx0 <= fx0 + t && qx1 >= fx1 - t && qy0 <= fy0 + t && qy1 >= fy1 - t)
        return false;  // it encloses the frame
    if (fx0 - qx1 > t || qx0 - fx1 > t || fy0 - qy1 > t || qy0 - fy1 > t)
        return false;  // it lies apart
    // A false x1 means that the box ends at the frame's left side, a false x2 that it begins at
    // the right side; y1 and y2 say the same for the bottom and the top.
    const bool x1 = qx1 - fx0 > t, x2 = fx1 - qx0 > t, y1 = qy1 - fy0 > t, y2 = fy1 - qy0 > t, y0 = qy0 - fy0 > t;
    if (!((x1 || y2) && (x2 || y2) && (x1 || y1) && (x2 || y0)))
        return false;
    // A box against one side of the frame that spans that side exactly does not cross it.
    const bool w = qx1 - qx0 > t, h = qy1 - qy0 > t;
    const bool sameHeight = std::fabs(qy0 - fy0) <= t && std::fabs(qy1 - fy1) <= t;
    const bool sameWidth = std::fabs(qx0 - fx0) <= t && std::fabs(qx1 - fx1) <= t;
    // Beside a frame of 0 to 100 by 0 to 50, a box from x -30 to 0 and y 0 to 50 has x1 false, a
    // width and the same height, so it is a neighbour. With y from 10 to 60 the heights differ and
    // it crosses.
    if ((w && !x1 && sameHeight) || (h && !y2 && sameWidth) || (w && !x2 && sameHeight) || (h && !y1 && sameWidth))
        return false;
    return true;
}

// Appends the item's valid frames to validViewRects. Any exception gives 0 and the caller then
// throws the whole item away, so a result of 1 means that all its frames were tested.
int CViewRectDiscernKernel::CheckViewRectValid(TCheckVRValidThreadData& item) const {
    const double t = m_tolerance;
    try {
        for (const TDViewRectInfoExPtr& fp : item.viewRects) {
            const TDViewRectInfoEx& f = *fp;
            const double fx0 = f.minPoint.x, fy0 = f.minPoint.y, fx1 = f.maxPoint.x, fy1 = f.maxPoint.y;
            auto inside = [&](double qx0, double qx1, double qy0, double qy1) {
                return qx0 >= fx0 - t && qx1 <= fx1 + t && qy0 >= fy0 - t && qy1 <= fy1 + t;
            };
            // A frame is valid with some content and no crossing: an entity inside counts as content
            // wherever it lies, an entity of the frame's own block occurrence and layers that is not
            // inside may cross it.
            bool crossed = false;
            // A frame whose key has no entry here skips the crossing test and needs content alone.
            if (auto own = item.btrExtents->find(f.btrKey); own != item.btrExtents->end()) {
                const TEntityExtentsForBTR& btr = *own->second;
                // For the main frame of a block the crossing test is left out altogether; the loop
                // below ends at its first layer.
                const bool mainFrame = !f.btrKey.empty() && IsMainFrameOfBlock(f, btr);
                for (const auto& [layerId, layer] : btr.layers) {
                    if (mainFrame || crossed)
                        break;
                    if (f.btrKey.empty() &&
                        std::find(f.layerIds.begin(), f.layerIds.end(), layerId) == f.layerIds.end())
                        continue;
                    for (const TEntityExtentsPtr& q : layer->entities) {
                        const OdGeExtents3d& e = q->extents;
                        // Text never crosses a frame, though its box still counts as content,
                        // because the content list is filled without looking at isText.
                        if (q->isText == 0 && !inside(e.minPoint().x, e.maxPoint().x, e.minPoint().y, e.maxPoint().y) &&
                            Crosses(e, fx0, fy0, fx1, fy1)) {
                            crossed = true;
                            break;
                        }
                    }
                }
            }
            if (crossed)
                continue;
            bool content = false;
            if (item.content) {
                // Boxes inside the frame start within its width.
                const TContentIndex& boxes = *item.content;
                // Finds the first box that starts at or right of the frame's left side; the -1e308
                // values sort before real coordinates, so boxes starting exactly at that x are
                // included. The loop stops at the first box inside, or once boxes start beyond the
                // right side.
                auto it = std::lower_bound(boxes.begin(), boxes.end(), std::array<double, 4>{fx0 - t, -1e308, -1e308, -1e308});
                for (; it != boxes.end() && (*it)[0] <= fx1 + t && !content; ++it)
                    content = inside((*it)[0], (*it)[1], (*it)[2], (*it)[3]);
            }
            if (content)
                item.validViewRects.push_back(fp);
        }
    } catch (...) {
        LogDebugLine(L"CheckViewRectValid err: Unknown exception is caught...");
        return 0;
    }
    return 1;
}

// Unlike CheckViewRects it ignores the layers and keeps the first of equal rectangles. It walks
// from the back, so an erase does not shift the entries still to be visited.
void CViewRectDiscernKernel::RemoveDuplicateViewRect(TDViewRectList& frames) const {
    for (std::size_t i = frames.size(); i-- > 1;) {
        const OdGePoint3d a0(frames[i]->minPoint.x, frames[i]->minPoint.y, 0);
        const OdGePoint3d a1(frames[i]->maxPoint.x, frames[i]->maxPoint.y, 0);
        for (std::size_t j = i; j-- > 0;) {
            if (Equal(a0, OdGePoint3d(frames[j]->minPoint.x, frames[j]->minPoint.y, 0)) &&
                Equal(a1, OdGePoint3d(frames[j]->maxPoint.x, frames[j]->maxPoint.y, 0))) {
                frames.erase(frames.begin() + std::ptrdiff_t(i));
                break;
            }
        }
    }
}

// Orders by the top edge, highest first, then by the left edge. The tops are compared exactly:
// with tops of 200 and 199.99 the first frame leads even if it lies further right. Of frames equal
// in both, the earlier one stays ahead.
void CViewRectDiscernKernel::SortViewRects(TDViewRectList& frames) {
    TDViewRectList sorted;
    sorted.reserve(frames.size());
    while (!frames.empty()) {
        std::size_t best = 0;
        for (std::size_t i = 1; i < frames.size(); ++i) {
            const TDViewRectInfoEx& a = *frames[i];
            const TDViewRectInfoEx& b = *frames[best];
            if (a.maxPoint.y > b.maxPoint.y || (a.maxPoint.y == b.maxPoint.y && a.minPoint.x < b.minPoint.x))
                best = i;
        }
        sorted.push_back(frames[best]);
        frames.erase(frames.begin() + std::ptrdiff_t(best));
    }
    frames = std::move(sorted);
}

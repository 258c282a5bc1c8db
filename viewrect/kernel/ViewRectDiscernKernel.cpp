/*
 * Finds the drawing frames of a database and keeps the list that callers address by index.
 * DiscernGlobal builds the candidates once and keeps them in m_globalViewRect; the checked result
 * goes to m_allViewRects and a working copy to m_viewRects. DiscernInRect, RemoveViewRect and
 * ResetViewRects change the working copy and tell the observers. The candidates themselves come
 * partly from closed chains and partly from merging lines, and that merging and the frame check
 * run through RunItems, which blocks until its threads are done.
 */
#include "viewrect/kernel/ViewRectDiscernKernel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <system_error>

#include "app/DebugLog.h"
#include "app/PathHelpers.h"
#include "kithost/CadLayerCacheMge.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/runtime/OdError.h"
#include "platform/core/CodePage.h"
#include "platform/core/SystemInfo.h"

CViewRectDiscernKernel::CViewRectDiscernKernel(OdDbDatabasePtr database, const OdGeExtents3d& drawingExtents)
    : m_database(std::move(database)) {
    m_layerCache = std::make_shared<CCadLayerCacheMge>(m_database, [] {});
    m_layerCache->LoadLayerCache();
    if (m_database) {
        // Looked up, never made: a drawing without the layer has nothing on it.
        OdDbSymbolTablePtr layers = OdDbSymbolTable::cast(m_database->getLayerTableId().openObject());
        if (layers)
            m_defpoints = layers->getAt(L"Defpoints");
    }
    const double dx = std::fabs(drawingExtents.maxPoint().x - drawingExtents.minPoint().x);
    const double dy = std::fabs(drawingExtents.maxPoint().y - drawingExtents.minPoint().y);
    // The tolerance follows the drawing's larger side: 420 by 297 gives 0.0042. A side of 200000
    // gives 2, which is cut to 0.9, and a side of 0.5 gives 0.000005, which is raised to 0.00001.
    // The negated comparison also turns a NaN into the lower limit.
    m_tolerance = std::max(dx, dy) * 1e-5;
    if (m_tolerance > 1.0)
        m_tolerance = 0.9;
    else if (!(m_tolerance >= 1e-5))
        m_tolerance = 1e-5;
    m_pointTol = OdGeTol(m_tolerance, m_tolerance);
}

// Drops the observers first and the database reference last, after the layer cache that was made
// from it.
CViewRectDiscernKernel::~CViewRectDiscernKernel() {
    m_observers.clear();
    m_viewRects.clear();
    m_allViewRects.clear();
    m_globalViewRect.reset();
    m_selectedRect.reset();
    m_layerCache.reset();
    m_database.release();
}

// Only the first call builds the candidates; later ones check the stored ones again, and
// ClearResults has to come before a fresh build. If the build gives nothing, it returns false with
// the earlier results untouched. The cancel flag reaches the build but not the check, and
// observers are not notified here.
bool CViewRectDiscernKernel::DiscernGlobal(const std::atomic<int>* cancel) {
    if (!m_globalViewRect) {
        m_globalViewRect = BuildGlobalViewRect(cancel);
        if (!m_globalViewRect)
            return false;
    }
    m_selectedRect.reset();
    m_viewRects.clear();
    // A copy, because CheckViewRects rewrites the list it gets, while DiscernInRect later needs
    // the unchecked candidates.
    m_allViewRects = m_globalViewRect->viewRects;
    const auto start = std::chrono::steady_clock::now();
    CheckViewRects(m_allViewRects, m_globalViewRect->btrExtents);
    RemoveDuplicateViewRect(m_allViewRects);
    SortViewRects(m_allViewRects);
    m_times.validation += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m_viewRects = m_allViewRects;
    m_discernCount = m_viewRects.size();
    return true;
}

// Searches again inside a window, given in world coordinates, and does nothing before
// DiscernGlobal has succeeded. It starts from the unchecked candidates, not from m_allViewRects: a
// frame dropped there for lying inside a larger one can be found here when the window leaves the
// larger one out.
void CViewRectDiscernKernel::DiscernInRect(const OdGsDCRectDouble& rect) {
    if (!m_globalViewRect)
        return;
    OdGePoint3d a(rect.m_min.x, rect.m_min.y, 0), b(rect.m_max.x, rect.m_max.y, 0);
    if (m_globalViewRect->worldToView) {
        a.transformBy(*m_globalViewRect->worldToView);
        b.transformBy(*m_globalViewRect->worldToView);
    }
    // The transform may swap low and high, and so may the given rectangle, so the corners are put
    // in order before they are compared.
    const double x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
    const double y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
    m_selectedRect = std::make_shared<OdGsDCRectDouble>(rect);
    m_viewRects.clear();
    const double t = m_tolerance;
    for (const TDViewRectInfoExPtr& f : m_globalViewRect->viewRects) {
        // No tolerance is used for lying inside, but one is for being the window itself: a frame
        // that differs from it by less than t on all four sides is left out.
        const bool inside = x0 <= f->minPoint.x && x1 >= f->maxPoint.x && y0 <= f->minPoint.y && y1 >= f->maxPoint.y;
        // A frame that is the window itself is what the window was drawn around, not a frame in it.
        const bool differs = std::fabs(f->minPoint.x - x0) > t || std::fabs(f->maxPoint.x - x1) > t ||
                             std::fabs(f->minPoint.y - y0) > t || std::fabs(f->maxPoint.y - y1) > t;
        if (inside && differs)
            m_viewRects.push_back(f);
    }
    CheckViewRects(m_viewRects, m_globalViewRect->btrExtents);
    RemoveDuplicateViewRect(m_viewRects);
    SortViewRects(m_viewRects);
    m_discernCount = m_viewRects.size();
    NotifyKernelEvent(vrke_rediscern, L"");
}

// Brings back the full result without checking it again. It stays silent when there is nothing to
// undo, that is, no window is selected and no frame was removed: with 5 frames found and one
// removed, 4 is below m_discernCount and the list is restored.
void CViewRectDiscernKernel::ResetViewRects() {
    if (!m_globalViewRect || (!m_selectedRect && m_viewRects.size() >= m_discernCount))
        return;
    m_selectedRect.reset();
    m_viewRects = m_allViewRects;
    m_discernCount = m_viewRects.size();
    NotifyKernelEvent(vrke_rediscern, L"");
}

// Forgets the candidates too, so the next DiscernGlobal builds them anew. Observers are not told.
void CViewRectDiscernKernel::ClearResults() {
    m_viewRects.clear();
    m_allViewRects.clear();
    m_globalViewRect.reset();
    m_selectedRect.reset();
    m_discernCount = 0;
}

// Gives a new record in world coordinates, so changing it does not touch the kernel's frame. The
// index counts in the current working list and shifts after a removal; before a search or past the
// end the result is null.
std::shared_ptr<TDViewRectInfo> CViewRectDiscernKernel::GetViewRectInfo(unsigned index) const {
    if (!m_globalViewRect || index >= m_viewRects.size())
        return nullptr;
    const TDViewRectInfoEx& f = *m_viewRects[index];
    OdGePoint3d lo(f.minPoint.x, f.minPoint.y, 0), hi(f.maxPoint.x, f.maxPoint.y, 0);
    if (m_globalViewRect->viewToWorld) {
        lo.transformBy(*m_globalViewRect->viewToWorld);
        hi.transformBy(*m_globalViewRect->viewToWorld);
    }
    auto info = std::make_shared<TDViewRectInfo>();
    info->id = f.id;
    info->minPoint = OdGePoint2d(lo.x, lo.y);
    info->maxPoint = OdGePoint2d(hi.x, hi.y);
    return info;
}

// Takes the frame out of the working list only. m_allViewRects and m_discernCount stay as they
// are, which is how ResetViewRects notices the removal.
void CViewRectDiscernKernel::RemoveViewRect(unsigned index) {
    if (index >= m_viewRects.size())
        return;
    // Copied before the erase, since observers are told the id after the frame has left the list.
    const std::wstring id = m_viewRects[index]->id;
    m_viewRects.erase(m_viewRects.begin() + index);
    NotifyKernelEvent(vrke_remove, id);
}

void CViewRectDiscernKernel::NotifyKernelEvent(VRDiscernKernelEvent event, const std::wstring& text) {
    // A copy of the map: an observer may take itself out while it is called.
    const std::map<const void*, Observer> observers = m_observers;
    for (const auto& [owner, callback] : observers) {
        // An observer taken out by an earlier callback of this round is not called any more; one
        // added during the round waits for the next event.
        if (!m_observers.count(owner))
            continue;
        Observer call = callback;
        call(event, std::wstring(text));
    }
}

// One callback per owner: adding again under the same owner replaces the earlier one.
void CViewRectDiscernKernel::AddObserver(const void* owner, Observer callback) {
    m_observers[owner] = std::move(callback);
}

void CViewRectDiscernKernel::RemoveObserver(const void* owner) {
    m_observers.erase(owner);
}

// A count set in m_processors goes before the system's. The result is never 0, which the work
// splitting relies on because it divides by it.
unsigned CViewRectDiscernKernel::Processors() const {
    if (m_processors)
        return m_processors;
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors ? unsigned(info.dwNumberOfProcessors) : 1u;
}

// Runs body once per index, 0 on the calling thread and the others on a thread each, and returns
// when all are done. The body has to catch its own exceptions, as both users in these files do for
// the usual ones: an exception that leaves a std::thread ends the program.
void CViewRectDiscernKernel::RunItems(std::size_t count, const std::function<void(std::size_t)>& body) {
    if (count == 0)
        return;
    std::vector<std::thread> threads;
    // count - 1 would wrap around for 0, hence the return above. With the room reserved, adding a
    // started thread needs no reallocation.
    threads.reserve(count - 1);
    try {
        for (std::size_t i = 1; i < count; ++i) {
            // The body is held by reference, so the threads must be joined before this call
            // returns.
            std::function<void()> run = [&body, i] { body(i); };
            threads.push_back(m_threadFactory ? m_threadFactory(std::move(run)) : std::thread(std::move(run)));
        }
    } catch (...) {
        // Workers already running end before the failure goes to the caller.
        for (std::thread& t : threads)
            if (t.joinable())
                t.join();
        throw;
    }
    body(0);
    for (std::thread& t : threads)
        if (t.joinable())
            t.join();
}

// ---------------------------------------------------------------------------------------------------
// Frames from closed chains and the merge work items.

bool CViewRectDiscernKernel::MergeCollinearSegments(const std::vector<OdGeLineSeg3d>& segments,
                                                    std::vector<OdGeLineSeg3d>& out) const {
    // Joins runs of consecutive horizontal or vertical segments into one segment each: 0,0 to 5,0,
    // then 5,0 to 10,0, then 10,0 to 10,8 become 0,0 to 10,0 and 10,0 to 10,8. A joined segment
    // takes its start from the first and its end from the last of the run, so the input must be
    // connected and in order.
    out.clear();
    if (segments.empty())
        return false;
    const double t = m_tolerance;
    OdGeLineSeg3d current = segments[0];
    for (std::size_t i = 1; i < segments.size(); ++i) {
        const OdGeLineSeg3d& s = segments[i];
        const bool horizontal = std::fabs(current.startPoint().y - current.endPoint().y) <= t;
        if (horizontal) {
            if (std::fabs(s.startPoint().y - s.endPoint().y) <= t) {
                current.set(current.startPoint(), s.endPoint());
                continue;
            }
        } else {
            if (!(std::fabs(current.startPoint().x - current.endPoint().x) <= t))
                return false;
            if (std::fabs(s.startPoint().x - s.endPoint().x) <= t) {
                current.set(current.startPoint(), s.endPoint());
                continue;
            }
        }
        if (!IsAxisAlignedSegment(current))
            return false;
        out.push_back(current);
        current = s;
    }
    out.push_back(current);
    return true;
}

// Turns closed chains of four segments into candidates and takes all closed chains out of the
// lists, so that the line merging afterwards sees open ones only. A closed chain with another
// number of segments goes without giving a candidate. On cancel the chains not yet visited stay.
void CViewRectDiscernKernel::DiscernViewRectFromClosedChain(std::vector<TPolylineInfoForBTRPtr>& chains,
                                                           TDViewRectList& candidates, const std::atomic<int>* cancel) {
    for (const TPolylineInfoForBTRPtr& btr : chains) {
        for (std::size_t i = btr->polylines.size(); i-- > 0;) {
            if (cancel && cancel->load())
                return;
            const TPolylineInfoPtr chain = btr->polylines[i];
            if (!Equal(chain->startPoint, chain->endPoint))
                continue;
            if (chain->segments.size() == 4) {
                auto f = std::make_shared<TDViewRectInfoEx>();
                f->id = CreateGuidString();
                f->btrKey = btr->btrKey;
                f->layerIds = {chain->layerId};
                f->entityIds = {chain->entityId};
                double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
                // The frame is the bounding box of all the end points, so the direction and the
                // starting corner of the chain do not matter.
                for (const OdGeLineSeg3d& s : chain->segments)
                    for (const OdGePoint3d& p : {s.startPoint(), s.endPoint()}) {
                        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
                        x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
                    }
                f->minPoint = OdGePoint2d(x0, y0);
                f->maxPoint = OdGePoint2d(x1, y1);
                candidates.push_back(f);
            }
            btr->polylines.erase(btr->polylines.begin() + std::ptrdiff_t(i));
        }
    }
}

// Fills ranked with pairs of position in chains and chain count, largest count first, and returns
// the sum. Counts of 3, 0 and 7 give (2,7), (0,3) and 10; empty occurrences are left out.
unsigned CViewRectDiscernKernel::SortBtrByChainCount(const std::vector<TPolylineInfoForBTRPtr>& chains,
                                                     std::vector<std::pair<int, int>>& ranked) {
    ranked.clear();
    unsigned total = 0;
    for (std::size_t i = 0; i < chains.size(); ++i) {
        const int n = int(chains[i]->polylines.size());
        if (n > 0) {
            ranked.emplace_back(int(i), n);
            total += unsigned(n);
        }
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return total;
}

// Spreads the block occurrences over at most one item per processor without splitting any. Counts
// of 50, 30, 20 and 10 on 4 processors have an average of 27, so the largest sets the quota of 50,
// and the items get 50, then 30 and 20, then 10. The counts in ranked are used up on the way.
void CViewRectDiscernKernel::CreateMergeThreadData(const std::vector<TPolylineInfoForBTRPtr>& chains,
                                                   std::vector<std::pair<int, int>>& ranked, unsigned total,
                                                   const std::atomic<int>* cancel,
                                                   std::vector<std::shared_ptr<TMergeVRThreadData>>& items) const {
    items.clear();
    if (ranked.empty())
        return;
    const unsigned processors = Processors();
    const long long quota = std::max<long long>(total / processors, ranked.front().second);
    const long long half = quota / 2;
    long long slack = 0;
    auto take = [&](TMergeVRThreadData& item, std::pair<int, int>& pair, long long& filled) {
        item.btrPolylines.push_back(chains[std::size_t(pair.first)]);
        filled += pair.second;
        // A count of 0 marks the occurrence as taken for the following items.
        pair.second = 0;
    };
    if (processors != 1) {
        for (unsigned n = 0; n + 1 < processors; ++n) {
            auto item = std::make_shared<TMergeVRThreadData>();
            item->cancel = cancel;
            long long filled = 0;
            for (auto& pair : ranked) {
                if (filled >= quota)
                    break;
                const long long d = pair.second;
                if (d <= 0)
                    continue;
                if (d >= quota && item->btrPolylines.empty()) {
                    take(*item, pair, filled);
                    break;
                }
                // Room that earlier items left unused may be used by later ones: after an item
                // filled to 40 of 50, the next may go up to 60.
                if (filled + d <= quota + slack)
                    take(*item, pair, filled);
            }
            // No count exceeds the quota, so an item that stays empty means that nothing is left.
            if (item->btrPolylines.empty())
                break;
            items.push_back(item);
            if (filled < quota + half)
                slack += quota - filled;
        }
    }
    // Takes all that remains whatever its size; with a single processor that is everything.
    auto last = std::make_shared<TMergeVRThreadData>();
    last->cancel = cancel;
    long long filled = 0;
    for (auto& pair : ranked)
        if (pair.second > 0)
            take(*last, pair, filled);
    if (!last->btrPolylines.empty())
        items.push_back(last);
}

// Adds the candidates found in the chains and uses the chain lists up on the way. Closed chains
// are handled before the work is split, so only open ones count towards the load of the merge
// threads.
void CViewRectDiscernKernel::DiscernViewRectFromPolyline(std::vector<TPolylineInfoForBTRPtr>& chains,
                                                         TDViewRectList& candidates, const std::atomic<int>* cancel) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    for (const TPolylineInfoForBTRPtr& btr : chains) {
        for (std::size_t i = btr->polylines.size(); i-- > 0;) {
            TPolylineInfo& chain = *btr->polylines[i];
            bool remove = chain.segments.empty();
            // Closed chains of four segments are left as they are. Others are reduced first, so a
            // rectangle with a side drawn in two pieces can still come down to four; a chain that
            // fails to merge or keeps more than four segments is dropped.
            if (!remove && (!Equal(chain.startPoint, chain.endPoint) || chain.segments.size() != 4)) {
                std::vector<OdGeLineSeg3d> merged;
                if (!MergeCollinearSegments(chain.segments, merged) || merged.size() > 4)
                    remove = true;
                else
                    chain.segments = std::move(merged);
            }
            if (remove)
                btr->polylines.erase(btr->polylines.begin() + std::ptrdiff_t(i));
        }
    }
    DiscernViewRectFromClosedChain(chains, candidates, cancel);
    const auto merging = Clock::now();
    m_times.chains += std::chrono::duration<double>(merging - start).count();
    // Adds the merge time in its destructor, so the early returns below and an exception are timed
    // as well.
    struct Stop {
        TViewRectStepTimes& times;
        Clock::time_point from;
        ~Stop() { times.merge += std::chrono::duration<double>(Clock::now() - from).count(); }
    } stop{m_times, merging};
    std::vector<std::pair<int, int>> ranked;
    const unsigned total = SortBtrByChainCount(chains, ranked);
    if (total == 0)
        return;
    std::vector<std::shared_ptr<TMergeVRThreadData>> items;
    CreateMergeThreadData(chains, ranked, total, cancel, items);
    if (items.empty())
        return;
    RunItems(items.size(), [&](std::size_t i) {
        // One item's failure loses its own frames only.
        int ok = 0;
        try {
            // Runs on the item's own thread and inside the try, so a standard exception from the
            // hook counts as a failure of that item.
            if (m_mergeItemHook)
                m_mergeItemHook(i);
            ok = MergeViewRectFromLine(*items[i]);
        } catch (const OdError& e) {
            LogDebugLine(L"MergeViewRectFromLine err: %s", e.description().c_str());
        } catch (const std::exception& e) {
            LogDebugLine(L"MergeViewRectFromLine err: %s", np::WideFromUtf8(e.what()).c_str());
        }
        if (!ok)
            items[i]->viewRects.clear();
    });
    // After a cancel the merged frames are dropped, but candidates from closed chains are already
    // in the list.
    if (cancel && cancel->load())
        return;
    // Inserted at the front, so later items come before earlier ones and all of them before the
    // candidates of closed chains. The order matters in the check, where the last of equal
    // rectangles on the same layers stays.
    for (const auto& item : items)
        candidates.insert(candidates.begin(), item->viewRects.begin(), item->viewRects.end());
}

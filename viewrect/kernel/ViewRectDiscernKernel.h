#pragma once
// Finds the drawing frames of one drawing: the rectangular borders made of lines and polylines in the
// active layout's view that enclose some content and are crossed by nothing on their own layers. The
// survey of the drawing runs once; frames can then be listed for the whole drawing or for a window,
// removed one by one and restored.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kit/db/DbDatabase.h"
#include "kit/ge/GeTol.h"
#include "viewrect/kernel/PointGridMge.h"
#include "viewrect/kernel/ViewRectRecords.h"

class CCadLayerCacheMge;
class OdDbBlockTableRecord;
class OdDbEntity;

class CViewRectDiscernKernel {
public:
    using Observer = std::function<void(VRDiscernKernelEvent, const std::wstring&)>;
    // How workers are started (tests put a failing one in); a start that fails raises std::system_error.
    using ThreadFactory = std::function<std::thread(std::function<void()>)>;

    CViewRectDiscernKernel(OdDbDatabasePtr database, const OdGeExtents3d& drawingExtents);
    ~CViewRectDiscernKernel();
    CViewRectDiscernKernel(const CViewRectDiscernKernel&) = delete;
    CViewRectDiscernKernel& operator=(const CViewRectDiscernKernel&) = delete;

    bool DiscernGlobal(const std::atomic<int>* cancel);
    void DiscernInRect(const OdGsDCRectDouble& rect);
    void ResetViewRects();
    // Back to the state before the first recognition (frames, global result, window, count); no event.
    void ClearResults();
    std::shared_ptr<TDViewRectInfo> GetViewRectInfo(unsigned index) const;
    void RemoveViewRect(unsigned index);
    std::size_t GetViewRectCount() const { return m_viewRects.size(); }
    std::size_t GetDiscernCount() const { return m_discernCount; }
    // The window the list is restricted to, or null for the whole drawing.
    const std::shared_ptr<OdGsDCRectDouble>& SelectedRect() const { return m_selectedRect; }

    void NotifyKernelEvent(VRDiscernKernelEvent event, const std::wstring& text);
    void AddObserver(const void* owner, Observer callback);
    // An observer that dies before the kernel takes itself out; it is never called afterwards.
    void RemoveObserver(const void* owner);

    double Tolerance() const { return m_tolerance; }
    const TViewRectStepTimes& StepTimes() const { return m_times; }
    const std::shared_ptr<TDGlobalViewRect>& GlobalViewRect() const { return m_globalViewRect; }
    // The kernel's own frame records of the current list (view coordinates).
    const TDViewRectList& ViewRects() const { return m_viewRects; }

    // Test seams: the processor count the work is split for (0: the system's), the thread factory.
    void SetProcessorCount(unsigned count) { m_processors = count; }
    void SetThreadFactory(ThreadFactory factory) { m_threadFactory = std::move(factory); }
    // A hook called at the start of each merge work item (its position), for tests that make one fail.
    void SetMergeItemHook(std::function<void(std::size_t)> hook) { m_mergeItemHook = std::move(hook); }

    // The steps, public for their tests.
    std::shared_ptr<TDGlobalViewRect> BuildGlobalViewRect(const std::atomic<int>* cancel);
    bool IsAxisAlignedSegment(const OdGeLineSeg3d& segment) const;
    static std::wstring BuildBtrPathKey(const std::vector<OdDbObjectId>& path);
    void DiscernViewRectFromPolyline(std::vector<TPolylineInfoForBTRPtr>& chains, TDViewRectList& candidates,
                                     const std::atomic<int>* cancel);
    bool MergeCollinearSegments(const std::vector<OdGeLineSeg3d>& segments, std::vector<OdGeLineSeg3d>& out) const;
    void DiscernViewRectFromClosedChain(std::vector<TPolylineInfoForBTRPtr>& chains, TDViewRectList& candidates,
                                        const std::atomic<int>* cancel);
    static unsigned SortBtrByChainCount(const std::vector<TPolylineInfoForBTRPtr>& chains,
                                        std::vector<std::pair<int, int>>& ranked);
    void CreateMergeThreadData(const std::vector<TPolylineInfoForBTRPtr>& chains,
                               std::vector<std::pair<int, int>>& ranked, unsigned total,
                               const std::atomic<int>* cancel, std::vector<std::shared_ptr<TMergeVRThreadData>>& items) const;
    int MergeViewRectFromLine(TMergeVRThreadData& item);
    TViewRectEdgePtr CreateViewRectEdge(const std::vector<OdGeLineSeg3d>& segments) const;
    bool AppendSegmentsToEdge(TViewRectEdge& edge, const std::vector<OdGeLineSeg3d>& segments) const;
    static bool IsEdgeClosed(const TViewRectEdge& edge);
    void RemoveFrameEntityExtents(const TDViewRectList& candidates, TBtrExtentsMap& btrExtents,
                                  const std::atomic<int>* cancel) const;
    void CheckViewRects(TDViewRectList& frames, const TBtrExtentsMap& btrExtents);
    void CreateCheckThreadData(const TDViewRectList& frames, const TBtrExtentsMap& btrExtents,
                               std::vector<std::shared_ptr<TCheckVRValidThreadData>>& items) const;
    int CheckViewRectValid(TCheckVRValidThreadData& item) const;
    static bool IsMainFrameOfBlock(const TDViewRectInfoEx& frame, const TEntityExtentsForBTR& btr);
    void RemoveDuplicateViewRect(TDViewRectList& frames) const;
    static void SortViewRects(TDViewRectList& frames);

private:
    void CollectEntityExtents(const OdDbBlockTableRecord* block, std::vector<OdDbObjectId>& path,
                              const std::shared_ptr<OdGeMatrix3d>& transform, const OdDbObjectId& skipViewport,
                              std::vector<TPolylineInfoForBTRPtr>& chains, TBtrExtentsMap& btrExtents,
                              const std::atomic<int>* cancel);
    TEntityExtentsPtr CreateEntityExtents(const OdDbEntity* entity, int isText,
                                          const std::shared_ptr<OdGeMatrix3d>& transform) const;
    static void AddEntityExtents(const TEntityExtentsPtr& extents, const OdDbObjectId& layerId, TEntityExtentsForBTR& btr);
    static void AddPolylineInfo(TPolylineInfoForBTR& btr, const TPolylineInfoPtr& chain);
    void AddPolylineChain(const OdDbEntity* polyline, const std::shared_ptr<OdGeMatrix3d>& transform,
                          TPolylineInfoForBTR& btr) const;
    bool SkipLayer(const OdDbObjectId& layerId) const;

    TViewRectEdgePtr FindEdgeFromChain(int lowest, const CPointGridMge& grid, std::vector<OdGeLineSeg3d>& segments,
                                       std::vector<TPolylineInfoPtr>& chainList, const std::atomic<int>* cancel) const;
    void ExtendEdge(int lowest, const CPointGridMge& grid, std::vector<OdGeLineSeg3d>& segments,
                    std::vector<TPolylineInfoPtr>& chainList, TViewRectEdge& edge, const std::atomic<int>* cancel) const;
    static bool CanJoinChain(int lowest, const TPolylineInfo& candidate, const std::vector<OdGeLineSeg3d>& segments,
                             const std::vector<TPolylineInfoPtr>& chainList);
    static std::vector<OdGeLineSeg3d> ReverseSegments(const std::vector<OdGeLineSeg3d>& segments);
    static TDViewRectInfoExPtr CreateViewRectFromEdge(const std::wstring& btrKey,
                                                      const std::vector<TPolylineInfoPtr>& chainList,
                                                      const TViewRectEdge& edge);
    bool Crosses(const OdGeExtents3d& q, double fx0, double fy0, double fx1, double fy1) const;
    bool Equal(const OdGePoint3d& a, const OdGePoint3d& b) const { return a.isEqualTo(b, m_pointTol); }
    unsigned Processors() const;
    // Runs the items on workers (one thread per item but the first, which runs here) and joins them.
    void RunItems(std::size_t count, const std::function<void(std::size_t)>& body);

    OdDbDatabasePtr m_database;
    std::shared_ptr<CCadLayerCacheMge> m_layerCache;
    OdDbObjectId m_defpoints;
    double m_tolerance = 1e-5;
    OdGeTol m_pointTol;
    std::map<const void*, Observer> m_observers;
    std::shared_ptr<TDGlobalViewRect> m_globalViewRect;
    TDViewRectList m_allViewRects;
    TDViewRectList m_viewRects;
    std::size_t m_discernCount = 0;
    std::shared_ptr<OdGsDCRectDouble> m_selectedRect;
    unsigned m_processors = 0;
    ThreadFactory m_threadFactory;
    std::function<void(std::size_t)> m_mergeItemHook;
    TViewRectStepTimes m_times;
};

#pragma once
// The common ground of the ways recognised frames leave the program (printed, as PDF, as images): the
// frame the page previews, a cache of rendered previews, the reaction to changes of the frame list, the
// mapping of a frame into device coordinates, the names of written files and the progress of runs that
// write one file per frame.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbObject.h"
#include "kit/runtime/RxObject.h"
#include "viewrect/kernel/ViewRectRecords.h"

class CCadPrintGpBitmap;
class CViewRectDiscernKernel;
class CViewRectOutput;
class OdAbstractViewPE;
class OdGsView;

enum ViewRectOutputType : int { vr_none = 0, vr_print = 1, vr_topdf = 2, vr_toimg = 3 };

using VRPreviewImagePtr = std::shared_ptr<CCadPrintGpBitmap>;
using VRProgressFn = std::function<void(float)>;

// One output run: made by the page, run by the progress window, read by the page afterwards.
struct TViewRectOutputParam {
    std::shared_ptr<CViewRectOutput> pOutput;
    std::vector<std::wstring> files;  // every file written, in writing order
    std::atomic<int> cancel{0};       // set by the UI thread, polled between frames
    int failed = 0;                   // written by the worker only
};

// Progress of a run that writes one file per frame: frame `current` (1-based) of `total`.
struct TMoreRectCvtProgressContext {
    VRProgressFn progress;
    int total = 0;
    int current = 0;
};

// Maps world points of frames into the device coordinates the writers take: through the active view of
// the view's render device, or, without one, through the viewport of the drawing's current layout.
class CVRFrameMapper {
public:
    CVRFrameMapper(OdRxObject* device, OdDbDatabase* database);
    // False when there is neither a device view nor a viewport that could be opened.
    bool IsValid() const { return m_view || (m_viewPE && m_viewport); }
    // The frame's corners as they come (lower-left, upper-right), not reordered.
    bool ToDeviceRect(const TDViewRectInfo& frame, OdGsDCRectDouble& rect) const;
    // The frame as the print engine takes a plot window: along the axes of the view it prints (the
    // screen's) from that view's target, as the print dialog's picked window.
    bool ToPlotWindow(const TDViewRectInfo& frame, OdGsDCRectDouble& rect) const;

private:
    OdGsView* m_view = nullptr;
    OdDbObjectPtr m_viewport;
    const OdAbstractViewPE* m_viewPE = nullptr;
};

class CViewRectOutput {
public:
    // One cached preview.
    struct TVRPreviewData {
        int width = 0;
        int height = 0;
        int paramVersion = 0;
        VRPreviewImagePtr pImage;
    };

    CViewRectOutput(std::shared_ptr<CViewRectDiscernKernel> kernel, std::wstring drawingPath);
    virtual ~CViewRectOutput();
    CViewRectOutput(const CViewRectOutput&) = delete;
    CViewRectOutput& operator=(const CViewRectOutput&) = delete;

    // The verb shown on the output button and in the progress text.
    virtual std::wstring GetOutputName() const { return {}; }
    virtual bool Activate() { return false; }
    virtual void Deactivate() {}
    virtual VRPreviewImagePtr CreatePreview(const std::shared_ptr<TDViewRectInfo>& frame, int width, int height);
    // Runs on a worker thread. With no frames nothing is written and failed stays 0; cancel is polled
    // between frames and is no failure; each file is listed right after it was written.
    virtual void Output(std::atomic<int>* cancel, int* failed, std::vector<std::wstring>* files,
                        VRProgressFn progress);
    // Called after the base has applied a change of the frame list.
    virtual void OnViewRectChanged(VRDiscernKernelEvent event, const std::wstring& text);

    void SetPreviewChangedCallback(std::function<void()> callback) { m_onPreviewChanged = std::move(callback); }
    void NotifyParamChanged();
    // The preview of the frame at the current index, rendered on a cache miss; empty without frames.
    VRPreviewImagePtr GetPreview(int width, int height);
    void OnKernelEvent(VRDiscernKernelEvent event, const std::wstring& text);

    int GetCurIndex() const { return m_curIndex; }
    void SetCurIndex(int index) { m_curIndex = index < 0 ? 0 : index; }
    int GetParamVersion() const { return m_paramVersion; }
    const std::shared_ptr<CViewRectDiscernKernel>& GetKernel() const { return m_pKernel; }
    const std::wstring& GetDrawingPath() const { return m_drawingPath; }
    std::size_t GetPreviewCacheSize() const { return m_previewCache.size(); }

    // The drawing's file name without folder and extension: the base of every output name.
    std::wstring GetBaseName() const;
    // folder as given when not empty (it ends with a separator), else the drawing's own folder.
    std::wstring GetOutputFolder(const std::wstring& folder) const;
    // A path that does not exist yet: number -1 for a run that writes one file, else the frame number.
    std::wstring MakeOutputPath(const std::wstring& folder, const std::wstring& extension, int number) const;

    // Reports (fraction + current - 1) / total to the run's callback.
    static void OnFrameProgress(TMoreRectCvtProgressContext& context, float fraction);

    // What writes one frame's file in a run of one file per frame: the frame, its path; true when written.
    using FrameWriter = std::function<bool(const TDViewRectInfo& frame, const std::wstring& path)>;
    struct TPerFrameRun {
        std::wstring folder;     // the output's folder (empty: the drawing's)
        std::wstring extension;  // without the dot
        unsigned fakeUnits = 0;  // the length of each frame's simulated progress
        bool reportEachFrame = false;  // report k / count as soon as frame k was written
        bool reportOneAtEnd = true;    // report 1 after the last frame, also after a cancel or failure
    };
    // Frame k of count is written to the numbered name (unnumbered for a single frame), one simulated
    // progress per frame relayed through OnFrameProgress, stopping at a cancel or the first failure.
    void WriteOneFilePerFrame(const TPerFrameRun& run, const FrameWriter& write, std::atomic<int>* cancel,
                              int* failed, std::vector<std::wstring>* files, const VRProgressFn& progress);

protected:
    std::shared_ptr<CViewRectDiscernKernel> m_pKernel;
    std::wstring m_drawingPath;
    std::function<void()> m_onPreviewChanged;
    int m_paramVersion = 0;
    int m_curIndex = 0;
    std::map<std::wstring, std::shared_ptr<TVRPreviewData>> m_previewCache;
};

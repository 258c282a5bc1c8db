/*
 * Turns a list of recognised frames into previews, file names and written files, leaving the
 * actual drawing and writing to derived outputs. The base listens to the kernel from construction
 * to destruction, and each event first corrects the current index and the preview cache, then goes
 * on to the derived hook. A preview request passes through the index clamp, the cache and, on a
 * miss, CreatePreview. A run of one file per frame loops over the same kernel list and hands each
 * frame with its path to a writer supplied by the caller. The mapper is independent of the outputs
 * and converts a frame's corners through either a device view or a viewport.
 */
#include "viewrect/output/ViewRectOutput.h"

#include "app/PathHelpers.h"
#include "app/windows/FakeProgress.h"
#include "kit/db/DbAbstractViewPE.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbSymbolTable.h"
#include "kithost/KitViewHelpers.h"
#include "viewrect/kernel/ViewRectDiscernKernel.h"

// A given device decides alone: when it has no active view the mapper stays invalid and the
// database is not tried. Each early return likewise leaves the members null, which IsValid
// reports, so callers test that instead of catching an error.
CVRFrameMapper::CVRFrameMapper(OdRxObject* device, OdDbDatabase* database) {
    if (device) {
        m_view = GetActiveGsView(device);
        return;
    }
    if (!database) {
        return;
    }
    OdDbLayoutPtr layout = OdDbLayout::cast(database->currentLayoutId().openObject());
    if (!layout) {
        return;
    }
    const OdDbObjectIdArray& viewports = layout->getViewportArray();
    if (!viewports.empty()) {
        m_viewport = viewports.front().openObject();
    } else {
        // A layout that lists no viewport (the model layout) shows the drawing's active viewport record.
        OdDbSymbolTablePtr table = OdDbSymbolTable::cast(database->getViewportTableId().openObject());
        if (table) {
            m_viewport = table->getAt(L"*Active").openObject();
        }
    }
    m_viewPE = OdAbstractViewPE::cast(m_viewport.get());
}

// Both corners are taken at z = 0. On false, rect keeps what it held before, so the caller must
// test the result first.
bool CVRFrameMapper::ToDeviceRect(const TDViewRectInfo& frame, OdGsDCRectDouble& rect) const {
    if (!IsValid()) {
        return false;
    }
    const OdGePoint3d lo(frame.minPoint.x, frame.minPoint.y, 0);
    const OdGePoint3d hi(frame.maxPoint.x, frame.maxPoint.y, 0);
    const OdGePoint3d a = m_view ? WorldToViewDcs(m_view, lo) : WorldToDcs(m_viewPE, m_viewport.get(), lo);
    const OdGePoint3d b = m_view ? WorldToViewDcs(m_view, hi) : WorldToDcs(m_viewPE, m_viewport.get(), hi);
    rect.m_min = OdGePoint2d(a.x, a.y);
    rect.m_max = OdGePoint2d(b.x, b.y);
    return true;
}

bool CVRFrameMapper::ToPlotWindow(const TDViewRectInfo& frame, OdGsDCRectDouble& rect) const {
    if (!IsValid()) {
        return false;
    }
    // The engine centres a window on the printed view's target plus the window's centre along the
    // view's axes; the printed view is the screen's, whose target already holds the viewport's offset.
    OdGePoint3d target;
    OdGeVector3d up, across;
    if (m_view) {
        target = m_view->target();
        up = m_view->upVector().normal();
        // Up crossed with the direction from target to eye gives the view's right-hand axis: in a
        // plan view (0,1,0) x (0,0,1) = (1,0,0).
        across = up.crossProduct((m_view->position() - m_view->target()).normal()).normal();
    } else {
        up = m_viewPE->upVector(m_viewport.get());
        across = up.crossProduct(m_viewPE->direction(m_viewport.get())).normal();
        const OdGePoint2d offset = m_viewPE->viewOffset(m_viewport.get());
        // The viewport record keeps its pan offset apart from the target, so it is added along the
        // view's axes here; without it the windows of a panned viewport would be shifted by that
        // offset.
        target = m_viewPE->target(m_viewport.get()) + across * offset.x + up * offset.y;
    }
    // Projects a world point onto the two axes relative to the target. In a plan view with target
    // (100, 50), the corner (120, 80) becomes (20, 30).
    auto along = [&](double x, double y) {
        const OdGeVector3d v = OdGePoint3d(x, y, 0) - target;
        return OdGePoint2d(v.dotProduct(across), v.dotProduct(up));
    };
    rect.m_min = along(frame.minPoint.x, frame.minPoint.y);
    rect.m_max = along(frame.maxPoint.x, frame.maxPoint.y);
    return true;
}

CViewRectOutput::CViewRectOutput(std::shared_ptr<CViewRectDiscernKernel> kernel, std::wstring drawingPath)
    : m_pKernel(std::move(kernel)), m_drawingPath(std::move(drawingPath)) {
    if (m_pKernel) {
        // The observer captures a raw this and is filed under the same address, which is the key
        // the destructor removes it by.
        m_pKernel->AddObserver(this, [this](VRDiscernKernelEvent event, const std::wstring& text) {
            OnKernelEvent(event, text);
        });
    }
}

CViewRectOutput::~CViewRectOutput() {
    // The kernel may outlive this output (the manager's other holders): it must not call us any more.
    if (m_pKernel) {
        m_pKernel->RemoveObserver(this);
    }
}

VRPreviewImagePtr CViewRectOutput::CreatePreview(const std::shared_ptr<TDViewRectInfo>&, int, int) {
    return {};
}

void CViewRectOutput::Output(std::atomic<int>*, int*, std::vector<std::wstring>*, VRProgressFn) {}

void CViewRectOutput::OnViewRectChanged(VRDiscernKernelEvent, const std::wstring&) {}

void CViewRectOutput::NotifyParamChanged() {
    // Raising the version makes every cached preview stale without touching the map; GetPreview
    // replaces an entry when it next meets it. It must come before the callback, which may ask for
    // a preview at once and would otherwise get the old picture.
    ++m_paramVersion;
    if (m_onPreviewChanged) {
        m_onPreviewChanged();
    }
}

VRPreviewImagePtr CViewRectOutput::GetPreview(int width, int height) {
    const std::size_t count = m_pKernel ? m_pKernel->GetViewRectCount() : 0;
    if (count == 0) {
        return {};
    }
    // SetCurIndex stops negative values but knows no upper limit, so that is applied here: index 7
    // with 3 frames becomes 2, and the corrected value is stored.
    if (m_curIndex >= static_cast<int>(count)) {
        m_curIndex = static_cast<int>(count) - 1;
    }
    const std::shared_ptr<TDViewRectInfo> frame = m_pKernel->GetViewRectInfo(static_cast<unsigned>(m_curIndex));
    if (!frame) {
        return {};
    }
    auto cached = m_previewCache.find(frame->id);
    if (cached != m_previewCache.end()) {
        const TVRPreviewData& entry = *cached->second;
        // A frame has one entry, valid for one box size and one parameter version. Asking for 400
        // x 300 after 200 x 150 therefore renders again and drops the smaller picture.
        if (entry.width == width && entry.height == height && entry.paramVersion == m_paramVersion) {
            return entry.pImage;
        }
        m_previewCache.erase(cached);
    }
    VRPreviewImagePtr image = CreatePreview(frame, width, height);
    // An empty result is not cached, so the next request tries to render again.
    if (image) {
        m_previewCache[frame->id] = std::make_shared<TVRPreviewData>(TVRPreviewData{width, height, m_paramVersion, image});
    }
    return image;
}

void CViewRectOutput::OnKernelEvent(VRDiscernKernelEvent event, const std::wstring& text) {
    const int count = m_pKernel ? static_cast<int>(m_pKernel->GetViewRectCount()) : 0;
    if (event == vrke_remove) {
        if (count == 0) {
            m_curIndex = 0;
        } else if (m_curIndex >= count) {
            // With index 2 and two frames left, the last one, index 1, becomes current.
            m_curIndex = count - 1;
        }
        // For a removal the text is used as the frame's id, the key of its cached preview.
        if (!text.empty()) {
            m_previewCache.erase(text);
        }
    } else if (event == vrke_rediscern) {
        m_curIndex = 0;
        // After a new recognition only previews whose frame id is still listed are carried over;
        // the rest go when kept is destroyed.
        std::map<std::wstring, std::shared_ptr<TVRPreviewData>> kept;
        for (int i = 0; i < count; ++i) {
            const std::shared_ptr<TDViewRectInfo> frame = m_pKernel->GetViewRectInfo(static_cast<unsigned>(i));
            if (!frame) {
                continue;
            }
            auto found = m_previewCache.find(frame->id);
            if (found != m_previewCache.end()) {
                kept.emplace(found->first, found->second);
            }
        }
        m_previewCache.swap(kept);
    }
    OnViewRectChanged(event, text);
}

std::wstring CViewRectOutput::GetBaseName() const {
    return GetFileNameFromPath(m_drawingPath, false);
}

std::wstring CViewRectOutput::GetOutputFolder(const std::wstring& folder) const {
    if (!folder.empty()) {
        return folder;
    }
    std::size_t cut = m_drawingPath.rfind(L'\\');
    if (cut == std::wstring::npos) {
        cut = m_drawingPath.rfind(L'/');
    }
    // The separator stays on the folder, since a file name is joined to it: "/plans/sheets.dwg"
    // gives "/plans/". A path without a separator gives an empty folder.
    return cut == std::wstring::npos ? std::wstring() : m_drawingPath.substr(0, cut + 1);
}

std::wstring CViewRectOutput::MakeOutputPath(const std::wstring& folder, const std::wstring& extension,
                                             int number) const {
    return MakeNumberedFileName(GetOutputFolder(folder), GetBaseName(), extension, number);
}

void CViewRectOutput::OnFrameProgress(TMoreRectCvtProgressContext& context, float fraction) {
    if (!context.progress || context.total <= 0) {
        return;
    }
    // Frame 2 of 3 at fraction 0.5 reports (0.5 + 2 - 1) / 3 = 0.5, so each frame fills its own
    // third.
    context.progress((fraction + static_cast<float>(context.current) - 1.0f) / static_cast<float>(context.total));
}

void CViewRectOutput::WriteOneFilePerFrame(const TPerFrameRun& run, const FrameWriter& write,
                                           std::atomic<int>* cancel, int* failed,
                                           std::vector<std::wstring>* files, const VRProgressFn& progress) {
    const int count = m_pKernel ? static_cast<int>(m_pKernel->GetViewRectCount()) : 0;
    if (count == 0) {
        return;
    }
    // Shared with each frame's simulated-progress thread, which reports through it until it is joined.
    auto context = std::make_shared<TMoreRectCvtProgressContext>();
    context->progress = progress;
    context->total = count;
    // The flag is read before each frame, so a cancel that arrives during frame k still lets k be
    // written and listed.
    for (int k = 1; k <= count && !(cancel && cancel->load()); ++k) {
        context->current = k;
        // Lives for one pass of the loop, so it is gone before current moves on to the next frame,
        // also when a break leaves the loop.
        CFakeProgressThread fake(run.fakeUnits, [context](float fraction) { OnFrameProgress(*context, fraction); });
        const std::shared_ptr<TDViewRectInfo> frame = m_pKernel->GetViewRectInfo(static_cast<unsigned>(k - 1));
        if (!frame) {
            *failed = 1;
            break;
        }
        const std::wstring path = MakeOutputPath(run.folder, run.extension, count == 1 ? -1 : k);
        if (!write(*frame, path)) {
            *failed = 1;
            break;
        }
        // Added after the write succeeded, so after a failure the list still holds the frames
        // finished before it.
        files->push_back(path);
        if (run.reportEachFrame && progress) {
            progress(static_cast<float>(k) / static_cast<float>(count));
        }
    }
    // A cancel or break gets here too: a reported 1 means the run has ended, and failed tells how.
    if (run.reportOneAtEnd && progress) {
        progress(1.0f);
    }
}

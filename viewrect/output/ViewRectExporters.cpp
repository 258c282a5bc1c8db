/*
 * Turns the frames held by the kernel into PDF files or pictures, and renders previews with the
 * same exporters and settings. Output maps frames to device rectangles through CVRFrameMapper and
 * hands those to CCadToPdfExporter or CCadToImgExporter. With one file per frame,
 * WriteOneFilePerFrame drives the run and calls back into a lambda that takes the next rectangle
 * from a list made beforehand; the merged PDF gathers its rectangles itself and is written in one
 * call. Results go back through the caller's failed flag and file list, and the cancel flag is an
 * atomic shared with the caller.
 */
#include "viewrect/output/ViewRectExporters.h"

#include "app/DebugLog.h"
#include "app/PVConfigMgr.h"
#include "app/windows/FakeProgress.h"
#include "kit/db/DbLayout.h"
#include "output/CadPrintGpBitmap.h"
#include "viewrect/kernel/ViewRectDiscernKernel.h"

// Null, or an image without a positive width and height, gives a null preview, so callers can pass
// a renderer's result straight in. An 800 by 600 image gets the size 800 x 600, the printable
// rectangle (0, 0, 800, 600) and the origin (0, 0).
VRPreviewImagePtr MakeFramePreview(std::shared_ptr<CQZImageData> image) {
    if (!image || image->Width() <= 0 || image->Height() <= 0) {
        return {};
    }
    // The size is read before the image pointer is moved into the bitmap data below; after that
    // move the pointer is empty.
    const int w = image->Width(), h = image->Height();
    return std::make_shared<CCadPrintGpBitmap>(SIZE{w, h}, RECT{0, 0, w, h}, POINT{0, 0},
                                               std::make_shared<CCadPrintBitmapData>(std::move(image)));
}

namespace {

// A null result means the mapper could not place the frame, and callers treat it as a failure of
// that frame. The rectangle is shared because the exporters take it by shared pointer.
std::shared_ptr<OdGsDCRectDouble> DeviceRect(const CVRFrameMapper& mapper, const TDViewRectInfo& frame) {
    auto rect = std::make_shared<OdGsDCRectDouble>();
    return mapper.ToDeviceRect(frame, *rect) ? rect : nullptr;
}

// Every frame's area before the first file is written: an export moves the view it draws through, so
// areas taken from that view later would no longer be where the frames are. Null where one has none.
std::vector<std::shared_ptr<OdGsDCRectDouble>> DeviceRects(const CVRFrameMapper& mapper,
                                                           const CViewRectDiscernKernel& kernel) {
    std::vector<std::shared_ptr<OdGsDCRectDouble>> rects;
    for (unsigned i = 0; i < kernel.GetViewRectCount(); ++i) {
        const std::shared_ptr<TDViewRectInfo> frame = kernel.GetViewRectInfo(i);
        // A frame without an area still gets a null entry, so that index i here stays frame i of
        // the kernel. If frame 1 of three cannot be mapped, the list is {area, null, area} and
        // frame 2 still finds its own area at index 2.
        rects.push_back(frame ? DeviceRect(mapper, *frame) : nullptr);
    }
    return rects;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// PDF.

CViewRectToPdfExporter::CViewRectToPdfExporter(OdDbDatabasePtr database, OdGsLayoutHelperPtr device,
                                               std::shared_ptr<CViewRectDiscernKernel> kernel,
                                               std::wstring drawingPath, std::wstring outFolder)
    : CViewRectOutput(std::move(kernel), std::move(drawingPath)),
      m_pDatabase(std::move(database)),
      m_pDevice(std::move(device)),
      m_pPdfParam(LoadPdfExportParam()),
      m_mergeToOneFile(CPVConfigMgr::GetInstance()->ismergemvrtoonepdffile),
      m_outFolder(std::move(outFolder)) {}

CViewRectToPdfExporter::~CViewRectToPdfExporter() = default;

// The choice goes both into this object, where the next Output reads it, and into the
// configuration, from which the constructor of a later exporter takes its starting value.
void CViewRectToPdfExporter::SetMergeToOneFile(int merge) {
    m_mergeToOneFile = merge;
    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
    config->ismergemvrtoonepdffile = merge;
    config->Save();
}

// Writes the name only on success; on false the caller's string is left as it was. It fails
// without a database, or when the id does not open as a layout object.
bool CViewRectToPdfExporter::FramesLayoutName(std::wstring& name) const {
    if (!m_pDatabase) {
        return false;
    }
    const OdDbObjectId id = m_pDevice ? m_pDevice->layoutId() : m_pDatabase->currentLayoutId();
    OdDbLayoutPtr layout = OdDbLayout::cast(id.openObject());
    if (!layout) {
        return false;
    }
    name = layout->getLayoutName().c_str();
    return true;
}

VRPreviewImagePtr CViewRectToPdfExporter::CreatePreview(const std::shared_ptr<TDViewRectInfo>& frame, int width,
                                                        int height) {
    std::wstring layout;
    if (!frame || !FramesLayoutName(layout)) {
        return {};
    }
    // The area is computed afresh for each preview from the device as it is now, unlike the list
    // that Output prepares for a whole run.
    std::shared_ptr<OdGsDCRectDouble> rect = DeviceRect(CVRFrameMapper(m_pDevice.get(), m_pDatabase.get()), *frame);
    if (!rect) {
        return {};
    }
    // The exporter takes parallel lists of layout names and areas, one pair per page; one pair
    // each makes a single-page document, the same arguments as for a one-frame file in Output.
    CCadToPdfExporter exporter(m_pDatabase.get(), m_pDevice.get(), {layout}, {rect}, m_pPdfParam);
    return MakeFramePreview(exporter.RenderPreviewImage(width, height));
}

// With no frames it returns without touching failed or files. Otherwise failed is raised before
// the layout and mapper checks, so that either early return reports failure, and is lowered once
// both have passed.
void CViewRectToPdfExporter::Output(std::atomic<int>* cancel, int* failed, std::vector<std::wstring>* files,
                                    VRProgressFn progress) {
    const int count = m_pKernel ? static_cast<int>(m_pKernel->GetViewRectCount()) : 0;
    if (count == 0) {
        return;
    }
    *failed = 1;
    std::wstring layout;
    if (!FramesLayoutName(layout)) {
        return;
    }
    const CVRFrameMapper mapper(m_pDevice.get(), m_pDatabase.get());
    if (!mapper.IsValid()) {
        return;
    }
    *failed = 0;
    // The writer reads a plain int between its pages; the run's flag is polled here between frames.
    if (m_mergeToOneFile) {
        // The total grows with the frame count: 4 frames give 2000. The object lives until the end
        // of this branch, so it spans both the gathering of the areas and the writing of the file.
        CFakeProgressThread fake(static_cast<unsigned>(count) * 500, progress);
        std::vector<std::wstring> names;
        std::vector<std::shared_ptr<OdGsDCRectDouble>> rects;
        // A cancel seen here ends the loop with failed still 0, so a cancelled run leaves no file
        // and is not reported as failed.
        for (int i = 0; i < count && !cancel->load(); ++i) {
            const std::shared_ptr<TDViewRectInfo> frame = m_pKernel->GetViewRectInfo(static_cast<unsigned>(i));
            std::shared_ptr<OdGsDCRectDouble> rect = frame ? DeviceRect(mapper, *frame) : nullptr;
            // One frame without an area gives up the whole merged file, since it would lack a
            // page. In the per-frame branch the same case only makes the callback return false for
            // that frame.
            if (!rect) {
                *failed = 1;
                break;
            }
            // Each page needs its own name entry, even though all frames lie in the same layout;
            // names and rects must stay equally long.
            names.push_back(layout);
            rects.push_back(std::move(rect));
        }
        if (!*failed && !cancel->load()) {
            const std::wstring path = MakeOutputPath(m_outFolder, L"pdf", -1);
            CCadToPdfExporter exporter(m_pDatabase.get(), m_pDevice.get(), names, rects, m_pPdfParam);
            // The null second argument means the run's cancel flag is not passed on, so a cancel
            // raised after this point is not noticed here. The path is added to files only when
            // the writer reports success.
            if (exporter.ExportToFile(path, nullptr, progress)) {
                files->push_back(path);
            } else {
                *failed = 1;
            }
        }
        return;
    }
    const std::vector<std::shared_ptr<OdGsDCRectDouble>> rects = DeviceRects(mapper, *m_pKernel);
    std::size_t next = 0;  // the files are written frame after frame, in the kernel's order
    WriteOneFilePerFrame(
        TPerFrameRun{m_outFolder, L"pdf", 500, false, true},
        [&](const TDViewRectInfo&, const std::wstring& path) {
            std::shared_ptr<OdGsDCRectDouble> rect = next < rects.size() ? rects[next] : nullptr;
            // Advanced before the null check, so a frame that fails still uses up its entry and
            // the following one gets the right area. This relies on the callback being called once
            // per frame, in order.
            ++next;
            if (!rect) {
                return false;
            }
            CCadToPdfExporter exporter(m_pDatabase.get(), m_pDevice.get(), {layout}, {rect}, m_pPdfParam);
            // No progress function is passed for the single file; the caller's one goes to
            // WriteOneFilePerFrame instead.
            return exporter.ExportToFile(path, nullptr, {}) != 0;
        },
        cancel, failed, files, progress);
}

// ---------------------------------------------------------------------------------------------------
// Images.

CViewRectToImageExporter::CViewRectToImageExporter(OdDbDatabasePtr database, OdGsLayoutHelperPtr device,
                                                   std::shared_ptr<CViewRectDiscernKernel> kernel,
                                                   std::wstring drawingPath, std::wstring outFolder)
    : CViewRectOutput(std::move(kernel), std::move(drawingPath)),
      m_pDatabase(std::move(database)),
      m_pDevice(std::move(device)),
      m_pImgParam(LoadImageExportParam()),
      m_outFolder(std::move(outFolder)) {}

CViewRectToImageExporter::~CViewRectToImageExporter() = default;

VRPreviewImagePtr CViewRectToImageExporter::CreatePreview(const std::shared_ptr<TDViewRectInfo>& frame, int width,
                                                          int height) {
    if (!frame) {
        return {};
    }
    std::shared_ptr<OdGsDCRectDouble> rect = DeviceRect(CVRFrameMapper(m_pDevice.get(), m_pDatabase.get()), *frame);
    if (!rect) {
        return {};
    }
    // The picture exporter comes from a factory that may return null, hence the check before
    // rendering. No layout name is needed, unlike for PDF.
    std::shared_ptr<CCadToImgExporter> exporter =
        CCadToImgExporter::Create(m_pDatabase.get(), m_pDevice.get(), rect, m_pImgParam);
    return exporter ? MakeFramePreview(exporter->RenderImage(width, height)) : nullptr;
}

void CViewRectToImageExporter::Output(std::atomic<int>* cancel, int* failed, std::vector<std::wstring>* files,
                                      VRProgressFn progress) {
    const int count = m_pKernel ? static_cast<int>(m_pKernel->GetViewRectCount()) : 0;
    if (count == 0) {
        return;
    }
    const CVRFrameMapper mapper(m_pDevice.get(), m_pDatabase.get());
    // A mapper that cannot work fails the run before any file is started; having no frames at all,
    // checked above, is not a failure.
    if (!mapper.IsValid()) {
        *failed = 1;
        return;
    }
    const std::vector<std::shared_ptr<OdGsDCRectDouble>> rects = DeviceRects(mapper, *m_pKernel);
    std::size_t next = 0;  // the files are written frame after frame, in the kernel's order
    // The file extension is read from the settings when the run starts, so a change made through
    // GetImgParam before then applies to this run.
    WriteOneFilePerFrame(
        TPerFrameRun{m_outFolder, m_pImgParam->m_fileExt, 300, true, false},
        [&](const TDViewRectInfo&, const std::wstring& path) {
            std::shared_ptr<OdGsDCRectDouble> rect = next < rects.size() ? rects[next] : nullptr;
            ++next;
            std::shared_ptr<CCadToImgExporter> exporter =
                rect ? CCadToImgExporter::Create(m_pDatabase.get(), m_pDevice.get(), rect, m_pImgParam) : nullptr;
            // A missing area and a failed Create both end up as a null exporter, and the short
            // circuit reports either one as a failed frame.
            return exporter && exporter->ExportToFile(path, -1.0, -1) != 0;
        },
        cancel, failed, files, progress);
}

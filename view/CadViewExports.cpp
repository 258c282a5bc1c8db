// The view's exports to pictures and PDF files (the whole view, the whole drawing or a picked
// window), and the table picture that the table recognition task reads.
#include <algorithm>
#include <cmath>

#include "app/DebugLog.h"
#include "app/PathHelpers.h"
#include "app/UsageEvents.h"
#include "app/windows/FileDialogs.h"
#include "kit/db/DbAttributeDefinition.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbText.h"
#include "kit/runtime/OdError.h"
#include "kithost/KitViewHelpers.h"
#include "kithost/VisualizeDevice.h"
#include "output/CadToImgExporter.h"
#include "output/CadToPdfExporter.h"
#include "output/ExportSuccessBox.h"
#include "output/ExportImgCfgWnd.h"
#include "output/ExportPdfCfgWnd.h"
#include "ui/services/UITask.h"
#include "view/CadView.h"
#include "view/ViewTasks.h"
#include "view/tools/WindowPickContext.h"
#include "viewrect/output/ViewRectOutput.h"

namespace {

constexpr int kTableImageLimit = 4096;

}  // namespace

// A rangeKind of 1 asks for the current view and an option of 1 for the whole drawing, which wins
// if both are set. With neither, as in (0, 0), the user picks a window first.
void CCadView::ExportImageCommand(int rangeKind, int option) {
    if (!m_editor)
        return;
    FlushAndCancel();
    StartImageExport(rangeKind == 1, option == 1);
}

void CCadView::ExportPdfCommand(int rangeKind, int option) {
    if (!m_editor)
        return;
    AdvanceOperationStamp();
    FlushAndCancel();
    StartPdfExport(rangeKind == 1, option == 1);
}

void CCadView::ExtractTableCommand() {
    if (!m_editor)
        return;
    AdvanceOperationStamp();
    FlushAndCancel();
    StartTableExtraction();
}

// Gives a separate copy of the drawing switched to model space, so the open drawing keeps the
// layout it shows. Null means there was no drawing or the copy failed, and the caller has to test
// for it.
OdDbDatabasePtr CCadView::ModelSpaceCopyForExport() {
    OdDbDatabasePtr db = GetDatabase();
    if (!db)
        return db;
    try {
        OdDbDatabasePtr copy = db->wblock();
        if (copy)
            copy->setTILEMODE(true);
        return copy;
    } catch (const OdError& error) {
        LogDebugLine(L"CadView: the drawing could not be copied for its export: %ls", error.description().c_str());
    }
    return OdDbDatabasePtr();
}

// Routing shared by the image and PDF exports: run is called at once for the whole drawing or the
// current view, while pick is handed on to the window selection.
void CCadView::StartExport(bool currentView, bool wholeDrawing,
                           const std::function<void(OdDbDatabase*, OdGsLayoutHelper*)>& run,
                           SelectWindowRectCallback pick) {
    if (!IsRegistered(this))
        return;
    OdGsLayoutHelper* helper = m_device ? m_device->GetLayoutDevice() : nullptr;
    OdDbDatabasePtr db = GetDatabase();
    // With TILEMODE on, model space is already shown and the open drawing is used as it is. A copy
    // goes without a layout helper, since the helper comes from the device showing the open
    // drawing. The copy is held only until run returns, so run must not keep the pointer. If no
    // copy could be made, nothing is exported.
    if (wholeDrawing) {
        // A layout shown: the model space of a copy is what the whole drawing means.
        if (db && db->getTILEMODE())
            run(db.get(), helper);
        else if (OdDbDatabasePtr copy = ModelSpaceCopyForExport())
            run(copy.get(), nullptr);
        return;
    }
    if (currentView) {
        run(db.get(), helper);
        return;
    }
    StartSelectWindowRect(std::move(pick));
}

void CCadView::StartImageExport(bool currentView, bool wholeDrawing) {
    StartExport(
        currentView, wholeDrawing,
        [this](OdDbDatabase* db, OdGsLayoutHelper* helper) { ExportImage(db, helper, nullptr); },
        [this](std::shared_ptr<TSelectedWindowRect> picked) { OnExportImageWindowPicked(picked); });
}

void CCadView::StartPdfExport(bool currentView, bool wholeDrawing) {
    StartExport(
        currentView, wholeDrawing,
        [this](OdDbDatabase* db, OdGsLayoutHelper* helper) { ExportPdf(db, helper, nullptr); },
        [this](std::shared_ptr<TSelectedWindowRect> picked) { OnExportPdfWindowPicked(picked); });
}

// Fills path and returns true when a file was chosen. An empty path has two causes: writable
// starts at 1, so a plain cancel stays silent, and only a 0 set by the dialog brings up the
// message.
bool CCadView::AskExportTarget(const std::wstring& title, const std::wstring& extension, std::wstring& path) {
    const std::wstring drawing = GetFilePath();
    int writable = 1;
    path = ShowSaveFileDialog(GetHostHwnd(), GetDirectoryFromPath(drawing, true), GetFileNameFromPath(drawing, false),
                              {extension}, title, true, &writable);
    if (!path.empty())
        return true;
    if (writable == 0)
        ShowMessageBox(L"输出路径无权限", L"所选择的输出路径没有写入权限，请修改输出路径。", false);
    return false;
}

// Runs the settings window modally, asks for the target and then writes, so giving up at the file
// dialog ends the export before any file is written. The window's own exporter does the writing,
// and a missing one is reported like a failed save. The database and helper are plain pointers
// that must stay valid for the whole call.
void CCadView::ExportImage(OdDbDatabase* db, OdGsLayoutHelper* helper, std::shared_ptr<OdGsDCRectDouble> area) {
    std::shared_ptr<TCad2ImgExportParam> params = LoadImageExportParam();
    XPtr<CExportImgCfgWnd> wnd;
    const int result = CExportImgCfgWnd::ShowModal(GetHostHwnd(), db, helper, std::move(area), params, &wnd);
    SetFocus();
    if (result == kModalOk) {
        std::shared_ptr<CCadToImgExporter> exporter = wnd ? wnd->Exporter() : nullptr;
        std::wstring path;
        // The params object handed to the window is read again here, so an extension set on it
        // there counts; jpg is the fallback for an empty one.
        if (!AskExportTarget(L"选择图片保存位置", params->m_fileExt.empty() ? L"jpg" : params->m_fileExt, path))
            return;
        if (exporter && exporter->ExportToFile(path, -1, -1) == 1) {
            ReportEvent(L"export_img", L"none", L"");
            ShowExportSuccessBox(kExportImageFile, path, L"转图片", L"转图片成功！", false);
        } else {
            ShowMessageBox(L"保存失败", L"保存文件失败，请更换保存目录然后重试。", false);
        }
    } else if (result == CExportCfgWndBase::kFrameOutputResult) {
        PostToView([](CCadView* view) { view->FrameRecognitionCommand(vr_toimg); });
    }
}

void CCadView::ExportPdf(OdDbDatabase* db, OdGsLayoutHelper* helper, std::shared_ptr<OdGsDCRectDouble> area) {
    std::shared_ptr<TCad2PdfExportParam> params = LoadPdfExportParam();
    XPtr<CExportPdfCfgWnd> wnd;
    const int result = CExportPdfCfgWnd::ShowModal(GetHostHwnd(), db, helper, std::move(area), params, &wnd);
    SetFocus();
    if (result == kModalOk) {
        std::shared_ptr<CCadToPdfExporter> exporter = wnd ? wnd->Exporter() : nullptr;
        std::wstring path;
        if (!AskExportTarget(L"选择PDF保存位置", L"pdf", path))
            return;
        const int cancel = 0;
        if (exporter && exporter->ExportToFile(path, &cancel, nullptr) == 1) {
            ReportEvent(L"export_pdf", L"none", L"");
            ShowExportSuccessBox(kExportPdfFile, path, L"转PDF", L"转PDF成功！", false);
        } else {
            ShowMessageBox(L"保存失败", L"保存文件失败，请更换保存目录然后重试。", false);
        }
    } else if (result == CExportCfgWndBase::kFrameOutputResult) {
        PostToView([](CCadView* view) { view->FrameRecognitionCommand(vr_topdf); });
    }
}

// The pick's callback only queues the export, so cancelling the tool and opening the modal window
// are left to a later step. The lambda keeps the picked points alive until then.
void CCadView::OnExportImageWindowPicked(std::shared_ptr<TSelectedWindowRect> picked) {
    PostToView([picked](CCadView* view) { view->ExportImageInWindow(picked); });
}

void CCadView::OnExportPdfWindowPicked(std::shared_ptr<TSelectedWindowRect> picked) {
    PostToView([picked](CCadView* view) { view->ExportPdfInWindow(picked); });
}

// Cancels the running tool and repaints, then converts the two world points to the active view's
// DCS. The result is null without a pick or an active view.
std::shared_ptr<OdGsDCRectDouble> CCadView::PickedExportArea(const std::shared_ptr<TSelectedWindowRect>& picked,
                                                            bool imageOrder) {
    if (m_editor) {
        FlushAndCancel();
        InvalidateModel(false);
        Invalidate(true);
    }
    OdGsView* active = m_device ? m_device->GetActiveView() : nullptr;
    if (!picked || !active)
        return nullptr;
    const OdGePoint3d a = WorldToViewDcs(active, picked->first), b = WorldToViewDcs(active, picked->second);
    auto area = std::make_shared<OdGsDCRectDouble>();
    // The corners are not sorted, and only the y values differ between the two forms. For a = (10,
    // 20) and b = (110, 80) the image order gives min (10, 80) and max (110, 20), the other one
    // min (10, 20) and max (110, 80).
    if (imageOrder) {
        area->m_min = OdGePoint2d(a.x, b.y);
        area->m_max = OdGePoint2d(b.x, a.y);
    } else {
        area->m_min = OdGePoint2d(a.x, a.y);
        area->m_max = OdGePoint2d(b.x, b.y);
    }
    return area;
}

void CCadView::ExportImageInWindow(std::shared_ptr<TSelectedWindowRect> picked) {
    std::shared_ptr<OdGsDCRectDouble> area = PickedExportArea(picked, true);
    ExportImage(GetDatabase().get(), m_device ? m_device->GetLayoutDevice() : nullptr, area);
}

void CCadView::ExportPdfInWindow(std::shared_ptr<TSelectedWindowRect> picked) {
    std::shared_ptr<OdGsDCRectDouble> area = PickedExportArea(picked, false);
    ExportPdf(GetDatabase().get(), m_device ? m_device->GetLayoutDevice() : nullptr, area);
}

void CCadView::StartTableExtraction() {
    if (!IsRegistered(this))
        return;
    StartSelectWindowRect(
        [this](std::shared_ptr<TSelectedWindowRect> picked) { OnExtractTableWindowPicked(picked); });
}

void CCadView::OnExtractTableWindowPicked(std::shared_ptr<TSelectedWindowRect> picked) {
    PostToView([picked](CCadView* view) { view->ExtractTableInWindow(picked); });
}

// Derives the picture scale from the smallest positive text height in the window: heights of 5 and
// 2.5 give 15 / 2.5 = 6. The result is -1 without a view or without any such text.
double CCadView::GetTableImageScale(const OdGePoint3d& first, const OdGePoint3d& second) {
    OdGsViewPtr view = GetActiveGsView();
    if (!view)
        return -1;
    const OdGePoint3d lo(std::min(first.x, second.x), std::min(first.y, second.y), 0);
    const OdGePoint3d hi(std::max(first.x, second.x), std::max(first.y, second.y), 0);
    double smallest = 0;
    for (const OdDbObjectId& id : SelectEntitiesInWindow(view.get(), lo, hi, true, nullptr)) {
        OdDbEntityPtr entity = OpenEntityLogged(id);
        // Tested before the text cast because an attribute definition is also an OdDbText, and its
        // height would otherwise count.
        if (!entity || OdDbAttributeDefinition::cast(entity.get()))
            continue;
        double h = 0;
        if (OdDbTextPtr text = OdDbText::cast(entity.get()))
            h = text->height();
        else if (OdSmartPtr<OdDbMText> mtext = OdDbMText::cast(entity.get()))
            h = mtext->textHeight();
        if (h > 0 && (smallest == 0 || h < smallest))
            smallest = h;
    }
    // The smallest text of the window becomes 15 pixels high, enough for the recognition.
    return smallest > 0 ? 15.0 / smallest : -1;
}

// Writes the picked window to a temporary picture and hands that, with the chosen xlsx path, to
// the recognition task. The scale and the area are worked out before the file dialog opens.
void CCadView::ExtractTableInWindow(std::shared_ptr<TSelectedWindowRect> picked) {
    if (m_editor) {
        FlushAndCancel();
        InvalidateModel(false);
        Invalidate(true);
    }
    OdGsView* active = m_device ? m_device->GetActiveView() : nullptr;
    if (!picked || !active)
        return;
    const double scale = GetTableImageScale(picked->first, picked->second);
    const OdGePoint3d a = WorldToViewDcs(active, picked->first), b = WorldToViewDcs(active, picked->second);
    auto area = std::make_shared<OdGsDCRectDouble>();
    area->m_min = OdGePoint2d(a.x, b.y);
    area->m_max = OdGePoint2d(b.x, a.y);
    std::wstring output;
    if (!AskExportTarget(L"选择表格保存位置", L"xlsx", output))
        return;
    // Set here instead of coming from LoadImageExportParam, so the settings of the ordinary image
    // export do not affect the table picture.
    auto params = std::make_shared<TCad2ImgExportParam>();
    params->m_colorMode = 2;
    params->m_bkgColor = 0xFFFFFF;
    params->m_quality = 1;
    CCadToImgExporter exporter(GetDatabase().get(), m_device->GetLayoutDevice(), area, params);
    const std::wstring image = MakeUniqueFilePath(GetTempDirPath(), params->m_fileExt);
    if (exporter.ExportToFile(image, scale, kTableImageLimit) != 1) {
        ShowMessageBox(L"提取失败", L"提取表格失败，请重新选择区域再试。", false);
        return;
    }
    if (!m_extractTable) {
        const std::uint64_t serial = m_serial;
        m_extractTable = std::make_shared<CAFExtractTable>(
            [this, serial](AsyncFunctionExecType how) {
                // The callback may arrive after the view is gone, so the captured serial is
                // checked along with the pointer before the view is used.
                if (IsLive(this, serial))
                    OnExtractTableFinished(how);
            },
            GetParent(), GetHwnd());
    }
    m_extractTable->AddRequest(image, output);
}

// Moving the member out leaves it empty, so the next extraction makes a new task.
void CCadView::OnExtractTableFinished(AsyncFunctionExecType) {
    // The task is not destroyed inside its own callback: its last reference goes in a task of its own.
    std::shared_ptr<CAFExtractTable> finished = std::move(m_extractTable);
    PostUITask([finished] {});
}

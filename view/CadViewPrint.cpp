// The view's print command: a print engine for the drawing shown, the print dialog over the view, the
// window pick that reopens it, and the progress window that prints.
#include <filesystem>

#include "app/DebugLog.h"
#include "output/CadPrintProgressWnd.h"
#include "output/CadPrintWnd.h"
#include "output/CadPrinter.h"
#include "platform/win/WinUser.h"
#include "ui/services/UITask.h"
#include "view/CadView.h"
#include "viewrect/output/ViewRectOutput.h"

// Works on the text alone and never looks at the disk. The folder is cut off first, so a dot in a
// folder name can't be taken for the extension: "C:\v1.2\plan.a.dwg" gives "plan.a". An empty path
// gives an empty name.
std::wstring CCadView::PrintJobName(const std::wstring& path) {
    std::wstring name = path;
    const std::size_t slash = name.find_last_of(L"\\/");
    if (slash != std::wstring::npos) {
        name = name.substr(slash + 1);
    }
    const std::size_t dot = name.find_last_of(L'.');
    // A name that begins with its only dot, such as ".dwg", is kept whole; cutting there would
    // leave the job without a name.
    if (dot != std::wstring::npos && dot > 0) {
        name.resize(dot);
    }
    return name;
}

// Does nothing unless the view is registered and has a database and a layout device, since the
// printer is built from those two. An OdError from building it or from the dialog run ends in the
// debug log.
void CCadView::PrintCommand() {
    if (!IsRegistered(this) || !m_database || !m_device || !m_device->GetLayoutDevice()) {
        return;
    }
    if (m_editor) {
        FlushAndCancel();
    }
    try {
        RunPrintDialog(std::make_shared<CCadPrinter>(m_database, OdGsLayoutHelperPtr(m_device->GetLayoutDevice())));
    } catch (const OdError& e) {
        LogDebugLine(L"CadView: print failed: %s", e.description().c_str());
    }
}

// The one printer object is shared by the dialog, the window pick and the progress window, so what
// one of them sets is there for the next. Results other than 1 and -1 just end the command.
void CCadView::RunPrintDialog(std::shared_ptr<CCadPrinter> printer) {
    const HWND host = GetHostHwnd();
    // A minimised host is not used as owner; the windows then open without one.
    const HWND owner = host && !::IsIconic(host) ? host : nullptr;
    CCadView* self = this;
    // The pick callback holds the view as a bare pointer, so the serial goes with it and IsLive is
    // asked before the pointer is used.
    const std::uint64_t serial = m_serial;
    const int result = CCadPrintWnd::ShowModal(owner, printer, [self, serial](std::shared_ptr<CCadPrinter> p) {
        if (IsLive(self, serial)) {
            self->OnPickPrintWindowArea(std::move(p));
        }
    });
    if (host) {
        ::SetFocus(host);
    }
    if (result == 1) {
        CCadPrintProgressWnd::Start(owner, PrintJobName(GetFilePath()), printer);
    } else if (result == -1) {
        // The frame window once the dialog's own run has ended.
        PostToView([](CCadView* view) { view->FrameRecognitionCommand(vr_print); });
    }
    if (host) {
        ::SetFocus(host);
    }
}

void CCadView::OnPickPrintWindowArea(std::shared_ptr<CCadPrinter> printer) {
    // The pick starts once the dialog has gone.
    PostToView([printer](CCadView* view) {
        // Without an editor there is no pick, and the dialog does not come back either.
        if (!view->m_editor) {
            return;
        }
        const std::uint64_t serial = view->m_serial;
        // The result is handled in a further UI task, because FlushAndCancel ends editor work and
        // should not run inside the pick's own callback.
        view->StartSelectWindowRect([view, serial, printer](std::shared_ptr<TSelectedWindowRect> picked) {
            PostUITask([view, serial, printer, picked] {
                if (!IsLive(view, serial)) {
                    return;
                }
                if (view->m_editor) {
                    view->FlushAndCancel();
                }
                // A pick without a rectangle leaves the printer's plot window as it was, and the
                // dialog still reopens below.
                if (picked) {
                    // The window in the view's own display coordinates: along its x and up axes from
                    // its target, as the page is set up from the same camera.
                    OdGsViewPtr gsView = view->GetActiveGsView();
                    if (gsView) {
                        const OdGeVector3d up = gsView->upVector().normal();
                        // Seen from above, up (0,1,0) crossed with the direction to the camera
                        // (0,0,1) gives (1,0,0), so across points right. With the target at
                        // (100,50,0), the point (130,40,0) becomes (30,-10).
                        const OdGeVector3d across =
                            up.crossProduct((gsView->position() - gsView->target()).normal()).normal();
                        auto dcs = [&](const OdGePoint3d& p) {
                            const OdGeVector3d v = p - gsView->target();
                            return OdGePoint2d(v.dotProduct(across), v.dotProduct(up));
                        };
                        const OdGePoint2d a = dcs(picked->first), b = dcs(picked->second);
                        // The corners may be picked in any order: (30,-10) and (5,20) are passed
                        // as (5,-10)-(30,20).
                        printer->SetPlotWindow(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                                               std::max(a.y, b.y));
                        LogDebugLine(L"Print window picked: (%.3f, %.3f)-(%.3f, %.3f) around (%.3f, %.3f)",
                                     std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y),
                                     gsView->target().x, gsView->target().y);
                    }
                }
                view->RunPrintDialog(printer);
            });
        });
    });
}

/*
 * Puts a window host in front of the installed ones that answers a finished export with a success
 * box. The box's open button leads to OpenExportedFile, which sends drawings to the replaceable
 * opener or the main window and other files to the shell.
 */
#include "viewer/mainframe/ExportSuccessHost.h"

#include "app/PathHelpers.h"
#include "output/ExportSuccessBox.h"
#include "view/ViewHostWindows.h"
#include "viewer/mainframe/PVMainFrame.h"

namespace {

std::function<void(const std::wstring&)>& DrawingOpener() {
    static std::function<void(const std::wstring&)> open;
    return open;
}

void OpenExportedFile(ExportSuccFileType kind, const std::wstring& path) {
    if (kind != kExportDrawingFile) {
        // Handed to the desktop as the view's other "open" actions are.
        RunExportShell(L"open", path);
        return;
    }
    // Without an opener and without a main window the click does nothing; PeekInstance does not
    // create a window for it.
    if (DrawingOpener()) {
        DrawingOpener()(path);
    } else if (CPVMainFrame* frame = CPVMainFrame::PeekInstance()) {
        frame->OpenFile(path);
    }
}

class CExportSuccessHost : public CChainedCadViewWindowHost {
public:
    using CChainedCadViewWindowHost::CChainedCadViewWindowHost;
    void ShowExportSuccess(HWND host, int kind, const std::wstring& path, const std::wstring& title,
                           const std::wstring& hint) override {
        TExportSuccessBoxParam param;
        param.file = path;
        // A kind outside the known range becomes "other file", so the cast cannot yield an unknown
        // value.
        param.kind = kind >= kExportOtherFile && kind <= kExportDrawingFile
                         ? static_cast<ExportSuccFileType>(kind)
                         : kExportOtherFile;
        param.folder = GetDirectoryFromPath(path, true);
        param.title = title;
        param.hint = hint;
        param.showOpenFile = 1;
        param.onOpenFile = OpenExportedFile;
        param.autoClose = 1;
        CExportSuccessBox::ShowWithParam(host, param);
    }
};

}  // namespace

void SetExportedDrawingOpener(std::function<void(const std::wstring& path)> open) {
    DrawingOpener() = std::move(open);
}

void InstallExportSuccessHost() {
    // The static host outlives this call and chains to the host found at the first one.
    static CExportSuccessHost host(GetCadViewWindowHost());
    // A repeated call while this host is in front changes nothing.
    if (GetCadViewWindowHost() != &host) {
        SetCadViewWindowHost(&host);
    }
}

// Saving the shown drawing: the save window writes the file on its worker thread while the view keeps
// its camera out of the file, and afterwards the view tells the user and settles which file the drawing
// now belongs to.
#include <string>

#include "app/CadFileMge.h"
#include "app/PathHelpers.h"
#include "kit/db/DbDatabase.h"
#include "output/CadSaveProgressWnd.h"
#include "platform/core/CrtString.h"
#include "platform/win/WinUser.h"
#include "view/CadView.h"
#include "view/ViewHostWindows.h"

namespace {

bool HasDrawingExtension(const std::wstring& path) {
    const size_t dot = path.find_last_of(L'.');
    const size_t slash = path.find_last_of(L"\\/");
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) {
        return false;
    }
    const std::wstring ext = path.substr(dot + 1);
    return _wcsicmp(ext.c_str(), L"dwg") == 0 || _wcsicmp(ext.c_str(), L"dxf") == 0;
}

}  // namespace

void CCadView::RedrawAfterCameraSwap(int saved, int restored) {
    if (!saved && !restored) {
        return;
    }
    InvalidateModel(false);
    if (m_editor) {
        m_editor->InvalidateModel();
    }
    Invalidate(true);
}

bool CCadView::SaveDrawing(std::wstring& path, int version, int format) {
    if (!m_database) {
        return false;
    }
    const bool ownFile = path.empty();
    if (ownFile) {
        path = m_database->getFilename().c_str();
        if (!HasDrawingExtension(path)) {
            return false;
        }
    }
    // A tiled viewport shown alone is written with its own rectangle and camera, then shown again.
    int saved = 0;
    int restored = 0;
    if (m_device) {
        m_device->SaveCamera(&saved);
    }
    const HWND host = GetHostHwnd();
    const HWND owner = host && !::IsIconic(host) ? host : nullptr;
    const int answer = CCadSaveProgressWnd::Start(owner, m_database, m_services, path, format, version);
    if (m_device) {
        m_device->RestoreCamera(&restored);
    }
    RedrawAfterCameraSwap(saved, restored);
    if (answer != 1) {
        return false;  // the save window has told the user why
    }
    ShowOperateHintBox(L"保存成功！", 0);
    if (m_noOwnFile || (!ownFile && !IsSamePath(path, m_sourcePath))) {
        // The drawing is the file just written now, be it the first file of an imported drawing, the
        // saved T3 copy or a drawing saved under a new name: a plain save, the backups and the recent
        // drawings all use that file from here on, and the file the drawing came from is left as it was.
        m_noOwnFile = 0;
        m_sourcePath = path;
        m_realPath.clear();
        m_database->setFilename(OdString(path.c_str()));
        if (CCadFileMge* records = CCadFileMge::Existing()) {
            records->AddBrowseRecord(path);
        }
        GetCadDocBackupHost()->RenameDoc(this, m_sourcePath, m_sourcePath);
    }
    // Written to the drawing's own file: nothing is left unsaved and a pending backup is dropped.
    MarkSaved();
    return true;
}

void CCadView::MarkSaved() {
    ResetChangeCounters();
    // The backup manager drops its count and pending backup only for a view it has a record of.
    GetCadDocBackupHost()->MarkDocSaved(this);
}

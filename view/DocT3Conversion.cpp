// The document panel's side of the cloud T3 conversion: the offer once a T3 drawing is shown, the task
// with its progress window, and the converted copy opened in the same panel in place of the drawing.
#include "view/CadDoc.h"

#include "app/CadFileMge.h"
#include "kit/runtime/OdError.h"
#include "kithost/KitDebugLog.h"
#include "kithost/T3Drawing.h"
#include "platform/core/Path.h"
#include "ui/services/UITask.h"

namespace {

std::wstring FileName(const std::wstring& path) {
    const size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

// The folder of a path with its separator, so fonts and references beside the drawing are found.
std::wstring FolderOf(const std::wstring& path) {
    const size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
}

}  // namespace

void CCadDoc::OpenConvertedCopy(const std::wstring& copy, int fromCache) {
    m_showsT3Copy = 1;
    if (CCadFileMge* records = CCadFileMge::Existing(); records && fromCache) {
        // The user opened the source: it is the recent drawing, never the copy in the cache.
        records->AddBrowseRecord(m_path);
    }
    const std::uint64_t id = m_docId;
    std::vector<std::wstring> folders;
    if (std::wstring folder = FolderOf(m_path); !folder.empty()) {
        folders.push_back(folder);
    }
    m_loader->OpenDrawing(copy, 1, fromCache, folders, [id](int ok) {
        if (CCadDoc* doc = FindLive(id)) {
            doc->OnLoadFinished(ok);
        }
    });
}

bool CCadDoc::OfferT3Conversion() {
    // Decided once per drawing: the offer is not repeated when the settle check runs again.
    if (!m_view || !m_view->GetDatabase() || m_t3State >= 0) {
        return false;
    }
    m_t3State = 0;
    try {
        m_t3State = IsTangentT3Drawing(m_view->GetDatabase(), 0) ? 1 : 0;
    } catch (const OdError& error) {
        LogDebug(L"T3 check error:%s", error.description().c_str());
    }
    if (m_t3State == 0 || GetT3ConversionBoxes().offer(GetHwnd()) != 1) {
        return false;
    }
    StopT3Task();
    const std::uint64_t id = m_docId;
    // The owner hears the outcome inside the task's own calls: the panel acts on it from the queue.
    m_t3Task = std::make_shared<CAFConvertT3>(
        [id](AsyncFunctionExecType how) {
            PostUITask([id, how] {
                if (CCadDoc* doc = FindLive(id)) {
                    doc->OnConvertT3Finished(how);
                }
            });
        },
        m_path, m_viewHost.p, m_view->GetHwnd(), GetHwnd());
    return true;
}

void CCadDoc::OnConvertT3Finished(AsyncFunctionExecType how) {
    std::shared_ptr<CAFConvertT3> task = std::move(m_t3Task);
    if (!task || how == kAsyncCancelled) {
        return;
    }
    const std::wstring output = how == kAsyncFinished ? task->GetOutputPath() : std::wstring();
    if (output.empty() || !PathFileExistsW(output.c_str()) || PathIsDirectoryW(output.c_str())) {
        // The drawing stays shown as it was.
        GetT3ConversionBoxes().failure(GetHwnd(), FileName(m_path));
        return;
    }
    CloseDrawing();
    // The copy brings its own layouts: the tabs are built again from them once it is read.
    ClearLayoutTabs();
    FitLayoutTabs();
    OpenConvertedCopy(output, 0);
}

void CCadDoc::StopT3Task() {
    if (m_t3Task) {
        m_t3Task->Stop();
        m_t3Task.reset();
    }
}

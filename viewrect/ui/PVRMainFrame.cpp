#include "viewrect/ui/PVRMainFrame.h"

#include <deque>

#include "app/windows/ShellBox.h"
#include "app/windows/WindowShadow.h"
#include "output/ExportSuccessBox.h"
#include "platform/win/WinUser.h"
#include "ui/core/SkinLoader.h"
#include "ui/services/UITask.h"
#include "viewrect/ui/PVRMainPage.h"

namespace {

std::deque<std::function<void(CPVRMainFrame*)>>& ModalRunActions() {
    static std::deque<std::function<void(CPVRMainFrame*)>> actions;
    return actions;
}

XPtr<CXFrame> FindIn(CXFrame* root, const wchar_t* name) {
    XPtr<CXFrame> found;
    CXFrame* out = nullptr;
    if (root && SUCCEEDED(root->FindChild(name, &out)) && out) {
        found.Attach(out);
    }
    return found;
}

// The folder part of a path with its trailing separator.
std::wstring FolderOf(const std::wstring& path) {
    const std::size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
}

}  // namespace

CPVRMainFrame::CPVRMainFrame() : m_observer(this, &CPVRMainFrame::OnEvent) {}

CPVRMainFrame::~CPVRMainFrame() {
    if (btnCloseWnd) {
        btnCloseWnd->RemoveEventObserver(0, &m_observer);
    }
    m_onViewCallback = nullptr;
    m_pPage.Release();
    dpContent.Release();
    btnCloseWnd.Release();
    dpTitle.Release();
}

HRESULT CPVRMainFrame::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CPVRMainFrame) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CXWindow::QueryInterface(iid, object);
}

void CPVRMainFrame::OnNextModalRun(std::function<void(CPVRMainFrame*)> action) {
    ModalRunActions().push_back(std::move(action));
}

void CPVRMainFrame::OnCreate() {
    LoadSkinElement(L"\\ViewRect\\mainframe.xml", "mainframe", this);
    CXFrame* root = GetRootFrame();
    dpTitle = FindIn(root, L"dpTitle");
    btnCloseWnd = FindIn(root, L"btnCloseWnd");
    dpContent = FindIn(root, L"dpContent");
    if (btnCloseWnd) {
        btnCloseWnd->AddEventObserver(0, &m_observer);
    }
    m_pPage = XPtr<CPVRMainPage>(new CPVRMainPage());
    m_pPage->SetParent(dpContent ? static_cast<CXElement*>(dpContent.p) : nullptr);
}

BOOL CPVRMainFrame::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                         DWORD mapId) {
    if (mapId == 0) {
        switch (msg) {
            case WM_CREATE:
                CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
                OnCreate();
                result = 0;
                return TRUE;
            case WM_CLOSE:
                // Neither the system menu nor Alt+F4 closes the window: only its own controls do.
                result = 0;
                return TRUE;
            case WM_SYSCOMMAND:
                if ((wParam & 0xFFF0) == SC_CLOSE) {
                    result = 0;
                    return TRUE;
                }
                break;
            default:
                break;
        }
    }
    return CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
}

UINT CPVRMainFrame::OnEvent(int id, CXElement* sender, INT_PTR) {
    if (id == 0 && btnCloseWnd && sender == btnCloseWnd.p) {
        ModalResult = kVRFrameClosed;
        EndModal = 1;
    }
    return 0;
}

void CPVRMainFrame::OnWindowRectRequest(std::shared_ptr<CViewRectManager> manager, ViewRectOutputType type) {
    ModalResult = kVRFrameRectRequest;
    EndModal = 1;
    if (m_onViewCallback) {
        // Copied: the view's callback may end this window's last reference.
        ViewRectWindowCallback callback = m_onViewCallback;
        callback(std::move(manager), type);
    }
}

void CPVRMainFrame::OnOutputFinished(std::shared_ptr<TViewRectOutputResult> result) {
    ModalResult = kVRFrameClosed;
    EndModal = 1;
    if (result && result->type != vr_print) {
        // Shown once this window has gone: a timer started now could fire inside the ending modal loop.
        m_pendingResult = std::move(result);
    }
}

void CPVRMainFrame::ShowOutputResult(HWND owner, std::shared_ptr<TViewRectOutputResult> result) {
    if (!result || result->files.empty()) {
        return;
    }
    const std::wstring& first = result->files.front();
    CExportSuccessBox::Show(owner, first, static_cast<ExportSuccFileType>(result->kind), FolderOf(first),
                            result->title, result->message, result->files.size() == 1 ? 1 : 0);
}

void CPVRMainFrame::MoveToSkinRect() {
    const RECT& r = m_initialRect;
    ::MoveWindow(m_hWnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

int CPVRMainFrame::Run(HWND owner, const std::wstring& title, ViewRectWindowCallback onView,
                       const std::function<void(CPVRMainFrame*)>& start) {
    XPtr<CPVRMainFrame> window(new CPVRMainFrame());
    ApplyWindowShadow(window.p);
    // A minimised main window owns nothing: the window would be hidden with it.
    const HWND modalOwner = BoxOwner(owner);
    const RECT r = window->GetInitialRect();
    window->Create(modalOwner, &r, nullptr, WS_POPUP, 0);
    if (!window->m_hWnd) {
        return kVRFrameClosed;
    }
    window->m_owner = owner;
    window->m_title = title;
    window->m_onViewCallback = std::move(onView);
    window->MoveToSkinRect();
    if (window->m_pPage) {
        CPVRMainFrame* self = window.p;
        start(self);
    }
    if (!ModalRunActions().empty()) {
        std::function<void(CPVRMainFrame*)> action = std::move(ModalRunActions().front());
        ModalRunActions().pop_front();
        CPVRMainFrame* self = window.p;
        std::shared_ptr<bool> alive = window->m_aliveToken;
        PostUITask([action, self, alive] {
            if (alive && *alive) {
                action(self);
            }
        });
    }
    // Centred over the owner and pulled into its monitor's work area by the modal run.
    const int result = window->DoModal(modalOwner, TRUE, SW_SHOW);
    if (window->m_hWnd && ::IsWindow(window->m_hWnd)) {
        ::DestroyWindow(window->m_hWnd);
    }
    if (std::shared_ptr<TViewRectOutputResult> finished = std::move(window->m_pendingResult)) {
        // The success box of a finished export, over the main window.
        SetUITimeout(1, [owner, finished] { ShowOutputResult(owner, finished); });
    }
    return result;
}

int CPVRMainFrame::ShowForDrawing(HWND owner, const std::wstring& title, OdDbDatabasePtr database,
                                  OdGsLayoutHelperPtr device, const OdGeExtents3d& extents,
                                  const std::wstring& drawingPath, ViewRectWindowCallback onView,
                                  ViewRectOutputType type) {
    return Run(owner, title, std::move(onView), [&](CPVRMainFrame* self) {
        self->m_pPage->InitForDrawing(
            database, extents, device, drawingPath, type,
            [self](std::shared_ptr<CViewRectManager> m, ViewRectOutputType t) {
                self->OnWindowRectRequest(std::move(m), t);
            },
            [self](std::shared_ptr<TViewRectOutputResult> result) { self->OnOutputFinished(std::move(result)); });
    });
}

int CPVRMainFrame::ShowForWindowRect(HWND owner, const std::wstring& title, std::shared_ptr<CViewRectManager> manager,
                                     std::shared_ptr<TSelectedWindowRect> rect, ViewRectWindowCallback onView,
                                     ViewRectOutputType type) {
    return Run(owner, title, std::move(onView), [&](CPVRMainFrame* self) {
        self->m_pPage->Init(
            manager, rect, type,
            [self](std::shared_ptr<CViewRectManager> m, ViewRectOutputType t) {
                self->OnWindowRectRequest(std::move(m), t);
            },
            [self](std::shared_ptr<TViewRectOutputResult> result) { self->OnOutputFinished(std::move(result)); });
    });
}

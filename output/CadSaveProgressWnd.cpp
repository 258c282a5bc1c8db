/*
 * Saves a drawing on a worker thread while a modal window shows how far the write has come. Start
 * builds the window and its job; Run hooks up the progress reports, starts the thread and enters
 * the modal loop. When the save ends, the thread posts a task that calls OnCompleted, and that
 * ends the loop. Posted tasks carry a bare window pointer, so they first compare it with
 * g_current, which the constructor sets and the destructor clears.
 */
#include "output/CadSaveProgressWnd.h"

#include "app/windows/NormalMsgBox.h"
#include "app/windows/WindowShadow.h"
#include "kithost/ODAThreadHelper.h"
#include "platform/core/KernelObjects.h"
#include "platform/win/WinUser.h"
#include "ui/controls/XProgressCtrl.h"
#include "ui/services/UITask.h"

namespace {

CCadSaveProgressWnd* g_current = nullptr;

// The box lives in a function-local static, and SetSaveFailureBox assigns through the returned
// reference, so a replacement holds for later saves too.
std::function<void(HWND, const std::wstring&)>& FailureBox() {
    static std::function<void(HWND, const std::wstring&)> box = [](HWND owner, const std::wstring& text) {
        ShowNormalMsgBox(owner, L"保存失败", text.c_str(), 1);
    };
    return box;
}

}  // namespace

void SetSaveFailureBox(std::function<void(HWND, const std::wstring&)> box) {
    FailureBox() = std::move(box);
}

CCadSaveProgressWnd::CCadSaveProgressWnd()
    : CShellBox(L"\\Viewer\\docframe\\saveprogresswnd.xml", "cadsaveprogresswnd") {
    g_current = this;
}

CCadSaveProgressWnd::~CCadSaveProgressWnd() {
    if (m_thread) {
        // The job still holds the drawing: the window goes only after it.
        if (HANDLE handle = m_thread->GetData() ? m_thread->GetData()->thread : nullptr) {
            WaitForSingleObject(handle, INFINITE);
        }
        m_thread.reset();
    }
    // The services object may have other holders, so the callback is taken off before this
    // reference is dropped.
    if (m_services) {
        m_services->SetProgressCallback({});
        m_services.release();
    }
    if (g_current == this) {
        g_current = nullptr;
    }
}

void CCadSaveProgressWnd::OnSkinLoaded() {
    StHint = FindControl(L"stHint");
    PcProgress = FindControl(L"pcProgress");
}

// Kind 3 at 50 percent gives 0.15 and kind 4 at 50 percent gives 0.65. A report of another kind
// leaves the bar where it was.
double CCadSaveProgressWnd::ProgressOf(int phaseKind, int percent, double current) {
    if (phaseKind == 3) {
        return 0.3 * percent / 100.0;
    }
    if (phaseKind == 4) {
        return 0.3 + 0.7 * percent / 100.0;
    }
    return current;
}

BOOL CCadSaveProgressWnd::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                               LRESULT& result, DWORD mapId) {
    // The system uses the low four bits of wParam for itself, so they are masked off before the
    // comparison with SC_CLOSE.
    if (mapId == 0 && msg == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE && m_running) {
        // The save cannot be abandoned half way: closing waits for its end.
        result = 0;
        return TRUE;
    }
    return CShellBox::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
}

void CCadSaveProgressWnd::OnCompleted() {
    if (g_current != this) {
        return;
    }
    m_running = false;
    if (m_services) {
        m_services->SetProgressCallback({});
        m_services.release();
    }
    // The job is over by now; with m_thread empty the destructor has nothing left to wait for.
    m_thread.reset();
    if (m_job->failed) {
        FailureBox()(m_hWnd, m_job->failureText);
    }
    Finish(m_job->failed ? kModalCancel : kModalOk);
}

int CCadSaveProgressWnd::Run(HWND owner) {
    m_running = true;
    if (m_services) {
        CCadSaveProgressWnd* self = this;
        // The last fraction shown, shared by the posted tasks so that ProgressOf can hand it back
        // for kinds it does not count.
        auto progress = std::make_shared<double>(0.0);
        m_services->SetProgressCallback([self, progress](int kind, int percent) {
            // A report may arrive on the saving thread, so the bar is touched only in the posted
            // task.
            PostUITask([self, progress, kind, percent] {
                if (g_current != self) {
                    return;
                }
                *progress = ProgressOf(kind, percent, *progress);
                if (auto* bar = dynamic_cast<CXProgressCtrl*>(self->PcProgress.p)) {
                    bar->SetProgress(static_cast<float>(*progress));
                    bar->Invalidate();
                }
            });
        });
    }
    // The thread's function holds its own reference to the job, which keeps the job's data alive
    // until RunSaveJob has returned.
    std::shared_ptr<TSaveJob> job = m_job;
    CCadSaveProgressWnd* self = this;
    m_thread = CODAThreadHelper::Create(
        [job, self] {
            RunSaveJob(*job);
            PostUITask([self] {
                if (g_current == self) {
                    self->OnCompleted();
                }
            });
        },
        1);
    // Without a thread no completion task would ever end the modal loop, so the failure is
    // reported here, over the owner, and DoModal is not entered.
    if (!m_thread || !m_thread->GetData() || !m_thread->GetData()->thread) {
        m_thread.reset();
        m_running = false;
        m_job->failed = 1;
        m_job->failureText = kSaveFailedText;
        FailureBox()(owner, m_job->failureText);
        return kModalCancel;
    }
    LayOutAndRepaint();
    PlaceOverOwner();
    return DoModal(owner, owner ? TRUE : FALSE, SW_SHOW);
}

int CCadSaveProgressWnd::Start(HWND owner, OdDbDatabasePtr db, OdSmartPtr<CQZDbHostAppServices> services,
                               const std::wstring& path, int saveType, int version) {
    XPtr<CCadSaveProgressWnd> window(new CCadSaveProgressWnd());
    window->m_job = std::make_shared<TSaveJob>();
    window->m_job->database = std::move(db);
    window->m_job->path = path;
    window->m_job->saveType = saveType;
    window->m_job->version = version;
    window->m_services = std::move(services);
    ApplyWindowShadow(window.p);
    const RECT r = window->GetInitialRect();
    const HWND boxOwner = BoxOwner(owner);
    window->Create(boxOwner, &r, nullptr, WS_POPUP, WS_EX_TOOLWINDOW);
    const int result = window->Run(boxOwner);
    if (window->m_hWnd) {
        ::DestroyWindow(window->m_hWnd);
    }
    // A result other than kModalOk counts as not saved.
    return result == kModalOk ? 1 : 2;
}

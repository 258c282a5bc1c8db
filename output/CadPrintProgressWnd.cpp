/*
 * Runs a print on a worker thread while a modal window shows how far it is. Start fills the job
 * record and creates the window, and Run starts the thread and enters the modal loop. The worker
 * reports back through tasks posted to the UI, the last of which ends the loop by way of
 * OnCompleted. Window, thread and tasks share the job record, so it outlives whichever of them
 * ends first. To stop early, the cancel flag is set first and the thread is waited for after that.
 */
#include "output/CadPrintProgressWnd.h"

#include <algorithm>

#include "app/windows/NormalMsgBox.h"
#include "app/windows/WindowShadow.h"
#include "kithost/ODAThreadHelper.h"
#include "output/CadPrinter.h"
#include "platform/core/KernelObjects.h"
#include "platform/win/WinUser.h"
#include "ui/controls/XProgressCtrl.h"
#include "ui/services/UITask.h"

namespace {

// The window constructed last. Posted tasks compare against it before they touch their window.
CCadPrintProgressWnd* g_current = nullptr;

std::function<void(HWND)>& FailureBox() {
    static std::function<void(HWND)> box = [](HWND owner) {
        ShowNormalMsgBox(owner, L"打印失败", L"打印出错，请检查打印机然后重试。", 1);
    };
    return box;
}

using ThreadFactory = std::function<std::shared_ptr<CODAThreadHelper>(std::function<void()>, int)>;
ThreadFactory& Factory() {
    static ThreadFactory factory;
    return factory;
}

}  // namespace

// An empty function brings the standard message back, so FailureBox can be called without a check.
void SetPrintFailureBox(std::function<void(HWND)> box) {
    if (!box) {
        box = [](HWND owner) { ShowNormalMsgBox(owner, L"打印失败", L"打印出错，请检查打印机然后重试。", 1); };
    }
    FailureBox() = std::move(box);
}

void SetPrintThreadFactoryForTesting(ThreadFactory factory) {
    Factory() = std::move(factory);
}

CCadPrintProgressWnd::CCadPrintProgressWnd()
    : CShellBox(L"\\Viewer\\docframe\\printprogresswnd.xml", "cadprintprogresswnd") {
    g_current = this;
}

CCadPrintProgressWnd::~CCadPrintProgressWnd() {
    if (m_thread) {
        // Closed by the system's close command: the job is cancelled and waited for here.
        m_job->cancel = 1;
        WaitForJob();
    }
    // A later window may have taken the place already; only the own entry is cleared.
    if (g_current == this) {
        g_current = nullptr;
    }
}

CCadPrintProgressWnd* CCadPrintProgressWnd::Current() {
    return g_current;
}

void CCadPrintProgressWnd::OnSkinLoaded() {
    StHint = FindControl(L"stHint");
    PcProgress = FindControl(L"pcProgress");
    BtnCancel = FindControl(L"btnCancel");
    Observe(BtnCancel.p, 0);
}

UINT CCadPrintProgressWnd::OnBoxEvent(int id, CXElement* sender, INT_PTR) {
    if (id == 0 && sender == static_cast<CXElement*>(BtnCancel.p)) {
        Cancel();
    }
    return 0;
}

// Blocks without a time limit, so callers set the cancel flag first; otherwise the wait could last
// for the whole print. A second call does nothing, as the thread pointer is gone by then.
void CCadPrintProgressWnd::WaitForJob() {
    if (m_thread) {
        if (HANDLE handle = m_thread->GetData() ? m_thread->GetData()->thread : nullptr) {
            WaitForSingleObject(handle, INFINITE);
        }
        m_thread.reset();
    }
}

void CCadPrintProgressWnd::Cancel() {
    m_job->cancel = 1;
    WaitForJob();
    Finish(kModalCancel);
}

// Runs as a posted task. It may still be queued when Cancel has finished waiting, and the cancel
// flag then keeps it from reporting a failure.
void CCadPrintProgressWnd::OnCompleted() {
    if (g_current != this) {
        return;
    }
    // The worker posts this task as its last step, so the thread is let go without waiting.
    m_thread.reset();
    // A cancelled job failed on purpose: nothing to tell.
    if (m_job->failed && !m_job->cancel) {
        FailureBox()(m_hWnd);
    }
    Finish(kModalCancel);
}

int CCadPrintProgressWnd::Run(HWND owner) {
    // The worker captures this pointer by value, which keeps the printer, the name and both flags
    // alive even when the window is gone.
    std::shared_ptr<TThreadParam> job = m_job;
    CCadPrintProgressWnd* self = this;
    auto work = [job, self] {
        // Tasks act only on the window of this job: another window may take the same address later.
        job->printer->Print(job->jobName, &job->cancel, &job->failed, [self, job](float fraction) {
            PostUITask([self, job, fraction] {
                if (g_current != self || self->m_job != job) {
                    return;
                }
                if (auto* bar = dynamic_cast<CXProgressCtrl*>(self->PcProgress.p)) {
                    bar->SetProgress(std::clamp(fraction, 0.0f, 1.0f));
                    bar->Invalidate();
                }
            });
        });
        PostUITask([self, job] {
            if (g_current == self && self->m_job == job) {
                self->OnCompleted();
            }
        });
    };
    m_thread = Factory() ? Factory()(work, 3) : CODAThreadHelper::Create(work, 3);
    // This window has not been shown yet, so the failure box goes over the owner instead.
    if (!m_thread || !m_thread->GetData() || !m_thread->GetData()->thread) {
        // No job can run: the window would wait for an end that never comes.
        m_thread.reset();
        m_job->failed = 1;
        FailureBox()(owner);
        return kModalCancel;
    }
    LayOutAndRepaint();
    PlaceOverOwner();
    return DoModal(owner, owner ? TRUE : FALSE, SW_SHOW);
}

int CCadPrintProgressWnd::Start(HWND owner, const std::wstring& jobName, std::shared_ptr<CCadPrinter> printer) {
    XPtr<CCadPrintProgressWnd> window(new CCadPrintProgressWnd());
    window->m_job->printer = std::move(printer);
    window->m_job->jobName = jobName;
    // A new job record starts out as cancelled, so the flag must be cleared before the thread
    // hands it to Print.
    window->m_job->cancel = 0;
    window->m_job->failed = 0;
    ApplyWindowShadow(window.p);
    const RECT r = window->GetInitialRect();
    const HWND boxOwner = BoxOwner(owner);
    window->Create(boxOwner, &r, nullptr, WS_POPUP, WS_EX_TOOLWINDOW);
    window->Run(boxOwner);
    if (window->m_hWnd) {
        ::DestroyWindow(window->m_hWnd);
    }
    if (window->m_thread) {
        // Closed by the system's command while the job ran: it is cancelled like the button does.
        window->m_job->cancel = 1;
        window->WaitForJob();
    }
    return 2;
}

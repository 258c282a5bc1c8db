/*
 * Runs an output on a worker thread while a modal window shows its progress and offers a cancel.
 * Start launches the worker and enters the modal loop; OutputThreadProc calls the output and posts
 * progress and the end as UI tasks, which touch the window only if address and serial number still
 * match the live one. Cancelling sets a shared flag and waits for the thread. The modal result is
 * the same for success, failure and cancel, so callers learn the outcome from the shared parameter
 * block, which the worker co-owns.
 */
#include "viewrect/ui/VROutputProgressWnd.h"

#include <cwchar>

#include "app/DebugLog.h"
#include "app/windows/WindowShadow.h"
#include "kit/runtime/OdError.h"
#include "kithost/ODAThreadHelper.h"
#include "platform/core/CodePage.h"
#include "platform/core/Com.h"
#include "platform/core/KernelObjects.h"
#include "platform/gdi/GdiPlus.h"
#include "platform/win/WinUser.h"
#include "ui/core/SkinLoader.h"
#include "ui/services/UITask.h"
#include "viewrect/output/ViewRectOutputs.h"
#include "viewrect/ui/PVRMainFrame.h"
#include "viewrect/ui/PVRMainPage.h"

namespace {

// The window made last, or null; tasks meant for an earlier window are dropped once a newer one
// exists.
CVROutputProgressWnd* g_live = nullptr;
// Each window's own number: a task of a gone window never reaches a new one made at its address.
std::uint64_t g_liveSerial = 0;
// Raised before each use, so the first window gets 1 and no window ever has the 0 that
// g_liveSerial starts with.
std::uint64_t g_lastSerial = 0;

// The pointer is only compared, never followed, so a destroyed window may be passed. If window 1
// is gone and window 2 sits at the same address, a task carrying serial 1 still fails the second
// test.
bool IsLive(const CVROutputProgressWnd* window, std::uint64_t serial) {
    return window && g_live == window && g_liveSerial == serial;
}

// A static inside the function is built on first use, so the factory can be set during start-up
// whatever the order in which other globals are built.
CVROutputProgressWnd::WorkerFactory& Factory() {
    static CVROutputProgressWnd::WorkerFactory factory;
    return factory;
}

}  // namespace

void RegisterViewRectWindows() {
    // The frame window's outputs join with its windows.
    RegisterViewRectOutputs();
    RegisterElementClass("CVROutputProgressWnd", []() -> CXElement* { return new CVROutputProgressWnd(); });
    RegisterElementClass("CPVRMainFrame", []() -> CXElement* { return new CPVRMainFrame(); });
    RegisterElementClass("CPVRMainPage", &CPVRMainPage::CreateInstance);
}

CVROutputProgressWnd::CVROutputProgressWnd(std::wstring skinFile)
    : CShellBox(std::move(skinFile), "outputprogresswnd"), m_serial(++g_lastSerial) {
    g_live = this;
    g_liveSerial = m_serial;
}

CVROutputProgressWnd::~CVROutputProgressWnd() {
    if (m_worker) {
        // The worker holds this window's address: it ends before the window goes.
        if (m_param) {
            // The flag goes up before the wait; otherwise the wait would last for the whole
            // remaining output.
            m_param->cancel.store(1);
        }
        WaitForWorker();
        m_worker.reset();
    }
    // A newer window may have taken the place already, and it must stay registered.
    if (g_live == this) {
        g_live = nullptr;
    }
    m_param.reset();
}

HRESULT CVROutputProgressWnd::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CVROutputProgressWnd) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CShellBox::QueryInterface(iid, object);
}

// Takes effect with the next Start; an empty factory brings back CODAThreadHelper.
void CVROutputProgressWnd::SetWorkerFactory(WorkerFactory factory) {
    Factory() = std::move(factory);
}

CVROutputProgressWnd* CVROutputProgressWnd::Live() {
    return g_live;
}

void CVROutputProgressWnd::OnSkinLoaded() {
    StHint = FindControlAs<CXStatic>(L"stHint");
    PcProgress = FindControlAs<CXProgressCtrl>(L"pcProgress");
    BtnCancel = FindControlAs<CXButton>(L"btnCancel");
    Observe(BtnCancel.p, 0);
}

UINT CVROutputProgressWnd::OnBoxEvent(int id, CXElement* sender, INT_PTR) {
    if (id == 0 && sender == BtnCancel.p) {
        CancelAndWait();
    }
    return 0;
}

BOOL CVROutputProgressWnd::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                                LRESULT& result, DWORD mapId) {
    // Windows uses the low four bits of wParam itself, so they are masked off: 0xF063 still counts
    // as SC_CLOSE, 0xF060.
    if (mapId == 0 && msg == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE && lParam == 0) {
        // The keyboard close is a cancel; the window stays until its owner destroys it.
        CancelAndWait();
        result = 0;
        return TRUE;
    }
    return CShellBox::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
}

void CVROutputProgressWnd::WaitForWorker() {
    // The conditional yields a temporary shared pointer that the reference keeps alive, so the
    // thread data and its handle last through the wait.
    const std::shared_ptr<TThreadData>& data = m_worker ? m_worker->GetData() : nullptr;
    if (data && data->thread) {
        WaitForSingleObject(data->thread, INFINITE);
    }
}

// Blocks the calling thread until the output notices the flag and returns. This relies on
// PostUITask not waiting for the UI thread, as both sides would otherwise wait for each other.
void CVROutputProgressWnd::CancelAndWait() {
    if (m_worker) {
        if (m_param) {
            m_param->cancel.store(1);
        }
        WaitForWorker();
        m_worker.reset();
    }
    Finish(kModalCancel);
}

int CVROutputProgressWnd::Start(HWND owner, std::shared_ptr<TViewRectOutputParam> param) {
    m_param = std::move(param);
    if (!m_param) {
        return kModalCancel;
    }
    // Cleared before the worker starts, so a block used for an earlier run does not begin as
    // cancelled or failed.
    m_param->cancel.store(0);
    m_param->failed = 0;
    const HWND boxOwner = BoxOwner(owner);
    if (!m_hWnd) {
        const RECT r = GetInitialRect();
        Create(boxOwner, &r, nullptr, WS_POPUP, WS_EX_TOOLWINDOW);
    }
    if (!HasSkin() || !StHint || !PcProgress) {
        // Without its controls the window could show nothing and wait for nobody: the run fails at once.
        LogDebugLine(L"VROutputProgressWnd: skin outputprogresswnd could not be loaded");
        m_param->failed = 1;
        return kModalCancel;
    }
    CVROutputProgressWnd* self = this;
    // The worker gets its own share of the block, which stays valid after the window lets go of
    // m_param. The window itself is only a plain pointer, which is why the destructor waits for
    // the thread.
    std::shared_ptr<TViewRectOutputParam> run = m_param;
    std::function<void()> body = [self, run] { self->OutputThreadProc(run); };
    m_worker = Factory() ? Factory()(std::move(body), 3) : CODAThreadHelper::Create(std::move(body), 3);
    if (!m_worker || !m_worker->GetData() || !m_worker->GetData()->thread) {
        // No finish would ever come: the run fails now instead of waiting at 0 %.
        LogDebugLine(L"VROutputProgressWnd: output thread could not be created");
        m_worker.reset();
        m_param->failed = 1;
        return kModalCancel;
    }
    // The first text is set and laid out before the window is placed, because the label's size
    // depends on the text.
    SetProgress(0);
    LayOutAndRepaint();
    PlaceOverOwner();
    return DoModal(boxOwner, boxOwner ? TRUE : FALSE, SW_SHOWNORMAL);
}

int CVROutputProgressWnd::RunOutput(HWND owner, std::shared_ptr<TViewRectOutputParam> param) {
    XPtr<CVROutputProgressWnd> window(new CVROutputProgressWnd());
    ApplyWindowShadow(window.p);
    const int result = window->Start(owner, std::move(param));
    // The window still exists after the modal loop and is destroyed here, while the smart pointer
    // keeps the object alive.
    if (window->m_hWnd) {
        ::DestroyWindow(window->m_hWnd);
    }
    return result;
}

void CVROutputProgressWnd::OutputThreadProc(const std::shared_ptr<TViewRectOutputParam>& param) {
    // OLE has to be initialised on each thread that uses it. GDI+ is started here too, and both
    // are closed at the end in reverse order.
    OleInitialize(nullptr);
    ULONG_PTR gdiplus = 0;
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&gdiplus, &input, nullptr);
    if (param->pOutput) {
        CVROutputProgressWnd* self = this;
        // Copied now so that a late progress call does not read a member of a window that may be
        // gone.
        const std::uint64_t serial = m_serial;
        // The output may keep calling this from its own threads; it never touches the window itself.
        try {
            param->pOutput->Output(&param->cancel, &param->failed, &param->files,
                                   [self, serial](float fraction) { PostProgress(self, serial, fraction); });
        } catch (const OdError& e) {
            // An output that raises has failed; the window must still hear of its end.
            LogDebugLine(L"VROutputProgressWnd: output err: %s", e.description().c_str());
            param->failed = 1;
        } catch (const std::exception& e) {
            LogDebugLine(L"VROutputProgressWnd: output err: %s", np::WideFromUtf8(e.what()).c_str());
            param->failed = 1;
        }
    }
    CVROutputProgressWnd* self = this;
    const std::uint64_t serial = m_serial;
    // Posted after success, failure and cancel alike, as this is what ends the modal loop. Nothing
    // after it may touch the window: OnOutputFinished drops the worker without waiting, and the
    // window can be destroyed while this thread is still closing GDI+ and OLE.
    PostUITask([self, serial] {
        if (IsLive(self, serial)) {
            self->OnOutputFinished();
        }
    });
    Gdiplus::GdiplusShutdown(gdiplus);
    OleUninitialize();
}

void CVROutputProgressWnd::OnProgress(float fraction) {
    PostProgress(this, m_serial, fraction);
}

void CVROutputProgressWnd::PostProgress(CVROutputProgressWnd* self, std::uint64_t serial, float fraction) {
    // Only the address travels: the task looks at the live window before it touches one.
    PostUITask([self, serial, fraction] {
        if (IsLive(self, serial)) {
            self->OnProgressUI(fraction);
        }
    });
}

void CVROutputProgressWnd::OnProgressUI(float fraction) {
    if (!m_param) {
        return;
    }
    SetProgress(fraction);
}

void CVROutputProgressWnd::SetProgress(float fraction) {
    // The cast cuts off and does not round: 0.756 shows 75 %, and 100 % appears only once the
    // fraction reaches 1.
    const int percent = static_cast<int>(fraction * 100.0f);
    const std::wstring verb = m_param && m_param->pOutput ? m_param->pOutput->GetOutputName() : std::wstring();
    wchar_t text[128];
    // The limit is counted in characters, not bytes, hence the division that gives 128.
    std::swprintf(text, sizeof(text) / sizeof(text[0]), L"正在%ls，请稍候... (%d%%)", verb.c_str(), percent);
    if (StHint) {
        // The label sizes itself to the new text and asks its parent for a layout.
        StHint->SetText(text);
    }
    LayOutAndRepaint();
    if (PcProgress) {
        // The bar gets the fraction itself, so it can move between two whole percents.
        PcProgress->SetProgress(fraction);
        PcProgress->Invalidate();
    }
}

void CVROutputProgressWnd::OnOutputFinished() {
    if (!m_param) {
        return;
    }
    // Dropped before the loop ends, so the destructor finds no worker and does not wait. Whether
    // the output failed is read from the parameter block, not from this result.
    m_worker.reset();
    Finish(kModalCancel);
}

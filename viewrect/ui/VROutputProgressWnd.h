#pragma once
// The small modal window that runs one output of the recognised frames (print, PDF or images) on a kit
// thread and shows its progress. Cancelling (the button or Alt+F4) asks the output to stop and waits
// for the frame being written; the caller reads the run's flags and files afterwards.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/windows/ShellBox.h"
#include "ui/controls/XButton.h"
#include "ui/controls/XProgressCtrl.h"
#include "ui/controls/XStatic.h"
#include "viewrect/output/ViewRectOutput.h"

class CODAThreadHelper;

inline constexpr IID IID_CVROutputProgressWnd = np::MakeGuid("8E2F4C17-5B3A-4D60-9C21-7A4E0B3D6F58");

class CVROutputProgressWnd : public CShellBox {
public:
    // How the worker is started (tests put a failing one in): the body and the kit thread attributes.
    using WorkerFactory =
        std::function<std::shared_ptr<CODAThreadHelper>(std::function<void()> body, std::int32_t attributes)>;

    explicit CVROutputProgressWnd(std::wstring skinFile = L"\\ViewRect\\outputprogresswnd.xml");
    ~CVROutputProgressWnd() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    const wchar_t* GetWndClassName() override { return L"QZQJ_VROutputProgressWnd_Cls"; }
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;

    // Runs the output modally over owner (creating the native window when needed); 2 when the run has
    // ended, was cancelled or could not start. The outcome is in the record's cancel, failed and files.
    int Start(HWND owner, std::shared_ptr<TViewRectOutputParam> param);
    // Makes the window, runs the output and destroys the window again.
    static int RunOutput(HWND owner, std::shared_ptr<TViewRectOutputParam> param);

    // The hint "正在<verb>，请稍候... (<percent>%)" and the bar; the percent is cut, never rounded up.
    void SetProgress(float fraction);
    // Any thread: hands the fraction to the UI thread.
    void OnProgress(float fraction);

    static void SetWorkerFactory(WorkerFactory factory);
    // The window that posted tasks may still reach, or null.
    static CVROutputProgressWnd* Live();

    XPtr<CXStatic> StHint;
    XPtr<CXProgressCtrl> PcProgress;
    XPtr<CXButton> BtnCancel;

protected:
    void OnSkinLoaded() override;
    UINT OnBoxEvent(int id, CXElement* sender, INT_PTR param) override;

private:
    void OutputThreadProc(const std::shared_ptr<TViewRectOutputParam>& param);
    static void PostProgress(CVROutputProgressWnd* self, std::uint64_t serial, float fraction);
    void OnProgressUI(float fraction);
    void OnOutputFinished();
    void CancelAndWait();
    void WaitForWorker();

    std::shared_ptr<TViewRectOutputParam> m_param;
    std::shared_ptr<CODAThreadHelper> m_worker;
    std::uint64_t m_serial = 0;
};

// Files the frame window's classes with the skin loader and its outputs with the recognition manager.
void RegisterViewRectWindows();

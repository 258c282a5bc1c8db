// The modal window that runs a print job on a thread of its own, shows its progress and lets the user
// cancel it; a job that failed is reported in a box over it. Cancelling waits for the job's end.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "app/windows/ShellBox.h"

class CCadPrinter;
class CODAThreadHelper;

class CCadPrintProgressWnd : public CShellBox {
public:
    struct TThreadParam {
        std::shared_ptr<CCadPrinter> printer;
        std::wstring jobName;
        std::atomic<int> cancel{1};
        int failed = 0;
    };

    CCadPrintProgressWnd();
    ~CCadPrintProgressWnd() override;

    const wchar_t* GetWndClassName() override { return L"QZQJ_CadPrintProgressWnd_Cls"; }

    // Prints the current print area of printer as job jobName; always 2.
    static int Start(HWND owner, const std::wstring& jobName, std::shared_ptr<CCadPrinter> printer);
    static CCadPrintProgressWnd* Current();

    XPtr<CXFrame> StHint, PcProgress, BtnCancel;

protected:
    void OnSkinLoaded() override;
    UINT OnBoxEvent(int id, CXElement* sender, INT_PTR param) override;

private:
    int Run(HWND owner);
    void OnCompleted();
    void Cancel();
    void WaitForJob();

    std::shared_ptr<TThreadParam> m_job = std::make_shared<TThreadParam>();
    std::shared_ptr<CODAThreadHelper> m_thread;
};

// The failure box of a print; replaceable for tests.
void SetPrintFailureBox(std::function<void(HWND owner)> box);
// Makes the job thread (tests make one that cannot start); empty for the kit's own.
void SetPrintThreadFactoryForTesting(
    std::function<std::shared_ptr<CODAThreadHelper>(std::function<void()> work, int attributes)> factory);

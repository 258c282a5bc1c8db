// The small modal window that says what a long reference operation does while it runs: the work runs
// on the UI thread from inside the window's modal loop, and the window closes a set time after it.
#pragma once

#include <functional>
#include <string>

#include "ui/controls/XStatic.h"
#include "ui/windows/XWindow.h"

class CCadXRefOptWaitWnd : public CXWindow {
public:
    CCadXRefOptWaitWnd();
    ~CCadXRefOptWaitWnd() override;

    const wchar_t* GetWndClassName() override { return L"QZQJ_CadXRefOptWaitWnd_Cls"; }
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;

    // 1 when the work ran; 2 when the system close command ended the window first (the work is then
    // dropped: the caller sees it as not run).
    static int ShowAndRun(HWND parent, const std::wstring& text, std::function<void()> work, int closeDelayMs = 1);
    // The window being run, or null.
    static CCadXRefOptWaitWnd* Current();

    CXStatic* Label() const { return m_label.p; }

private:
    void BuildContent();
    void RunWork();

    XPtr<CXStatic> m_label;
    std::function<void()> m_work;
    int m_closeDelay = 1;
    bool m_workStarted = false;
};

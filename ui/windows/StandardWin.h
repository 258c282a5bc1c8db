// The standard window frame built in code: a 31-pixel title bar that drags the window, a hidden icon
// place, a bold caption and a close button, over a client panel for the owner's content. CXDialog is
// the same with one more identity.
#pragma once

#include "ui/controls/XButton.h"
#include "ui/controls/XStatic.h"
#include "ui/windows/XWindow.h"

class CXStandardWin : public CXWindow {
public:
    CXStandardWin();
    ~CXStandardWin() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;
    // Destroys the window; in a modal run it ends the run as a cancel instead, and the run destroys it.
    virtual HRESULT OnCloseButton();
    LRESULT OnCreate(BOOL* handled);
    UINT OnTitleEvent(int id, CXElement* sender, INT_PTR param);

    // The caption's text.
    void SetTitle(const std::wstring& title);

    XPtr<CXButton> CloseButton;
    XPtr<CXDockPanel> ClientPanel;
    XPtr<CXFrame> IconFrame;
    XPtr<CXStatic> TitleText;
    XPtr<CXDockPanel> TitleBar;
    TXEventObserverObj<CXStandardWin> CloseObserver;
};

class CXDialog : public CXStandardWin {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
};

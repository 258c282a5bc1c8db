// What the modeless manager windows beside the drawing view share (the layer manager, the reference
// manager): a size the user drags is laid out and kept, never below the window's natural size; the place
// is remembered for the next window; Esc reaches the view's running tool; the system close is the
// window's own choice.
#pragma once

#include <memory>

#include "ui/windows/XWindow.h"
#include "view/CadViewWndBase.h"

class CViewManagerWndBase : public CXWindow {
public:
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;

protected:
    virtual HRESULT OnCreate() = 0;
    // A size the user gave the window: lay the content out and keep the size.
    virtual void OnUserSized(int width, int height) = 0;
    // The process-wide place the next window of this kind opens at.
    virtual std::shared_ptr<POINT>& RememberedPlace() const = 0;
    // The system close (Alt+F4, the title's close); true when the window took it.
    virtual bool OnSystemClose(LPARAM lParam) {
        (void)lParam;
        return true;
    }

    HWND m_owner = nullptr;
    ICadViewWndBase* m_view = nullptr;
    int m_minWidth = 720;
    int m_minHeight = 370;
    // Non-zero while the window sets its own size: such a size is no user's.
    int m_applyingSize = 0;
};

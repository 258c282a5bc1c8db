// The small popup over a drawing view while the drawing opens: a text, a thin progress bar and a close
// button, in a native child window of its own so it floats over the view.
#pragma once

#include <functional>
#include <string>

#include "ui/controls/XButton.h"
#include "ui/controls/XProgressCtrl.h"
#include "ui/controls/XStatic.h"
#include "ui/core/XDockPanel.h"
#include "ui/windows/QZChildWindow.h"
#include "view/CadDocHosts.h"

class CNormalProgressWnd : public CQZChildWindow {
public:
    CNormalProgressWnd();
    ~CNormalProgressWnd() override;

    HRESULT CreateHostWindow(CXFrame* parentFrame, HWND parentWindow) override;
    void Show(const std::wstring& text, std::function<void()> onClose);
    void ClearCloseCallback() { m_onClose = nullptr; }
    CXProgressCtrl* GetProgressCtrl() const { return m_progress.p; }
    CXStatic* GetLabel() const { return m_label.p; }
    CXButton* GetCloseButton() const { return m_closeButton.p; }

private:
    UINT OnClick(int id, CXElement* sender, INT_PTR param);

    TXEventObserverObj<CNormalProgressWnd> m_observer;
    XPtr<CXDockPanel> m_root;
    XPtr<CXStatic> m_label;
    XPtr<CXProgressCtrl> m_progress;
    XPtr<CXButton> m_closeButton;
    std::function<void()> m_onClose;
};

// The opening popup the document panels use, centred over host.
std::shared_ptr<ICadProgressPopup> CreateOpeningPopup(CXFrame* host);

// The small hint at the top right of the drawing view when references of the drawing were not found,
// with the link that opens the reference manager. One at a time in the process; it follows the main
// window.
#pragma once

#include <functional>

#include "ui/controls/XButton.h"
#include "ui/controls/XStatic.h"
#include "ui/windows/LayeredWindow.h"
#include "view/CadViewWndBase.h"

class CCadXRefLoadFailHint : public CLayerdWindow {
public:
    CCadXRefLoadFailHint();
    ~CCadXRefLoadFailHint() override;

    const wchar_t* GetWndClassName() override { return L"QZQJ_XRefLoadFailHint_Cls"; }
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;

    // Replaces a present hint. offset: from the host's top (8 px below the view's top edge).
    static CCadXRefLoadFailHint* Show(HWND host, ICadViewWndBase* view, int offset);
    static void Close();
    static CCadXRefLoadFailHint* Current();

    void OnFollowMainFrame(RECT mainRect);
    UINT OnControlEvent(int id, CXElement* sender, INT_PTR param);
    CXFrame* CloseButton() const { return m_close.p; }
    CXFrame* Link() const { return m_link.p; }

private:
    void BuildContent();
    void Place();

    TXEventObserverObj<CCadXRefLoadFailHint> m_observer;
    XPtr<CXFrame> m_root;
    XPtr<CXButton> m_close;
    XPtr<CXStatic> m_link;
    ICadViewWndBase* m_view = nullptr;
    HWND m_host = nullptr;
    int m_offset = 0;
    int m_margin = 8;
};

// The UI task of the hint's link: the view's reference manager, when the view still lives.
void OpenXRefMgeWndOfView(ICadViewWndBase* view);
// How a posted task tells that a view still lives (the viewer installs the drawing views' registry;
// without one every view counts as alive).
void SetXRefViewLiveCheck(std::function<bool(ICadViewWndBase*)> check);
bool IsXRefViewLive(ICadViewWndBase* view);

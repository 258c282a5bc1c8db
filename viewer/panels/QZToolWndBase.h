// The modeless tool windows beside a drawing view (find entry, find text): a pop-up owned by the main
// window with the standard shadow, kept at its offsets from the main window's top-right corner when
// the main window moves (the offsets follow the user's drags), Alt+F4 swallowed (only the close button
// ends it) and the keys the window does not take handed to the view.
#pragma once

#include "ui/windows/XWindow.h"
#include "view/CadViewWndBase.h"

class CQZToolWndBase : public CXWindow {
public:
    ~CQZToolWndBase() override;
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;

    // The window moved with the main window: right edge at the offset from the main window's right,
    // top at the offset below its top, size kept. Nothing while the window is minimised.
    void OnMainFrameMoved(RECT mainRect);
    int OffsetTop() const { return m_offsetTop; }
    int OffsetRight() const { return m_offsetRight; }
    int OffsetLeft() const { return m_offsetRight; }
    HWND OwnerWnd() const { return m_ownerWnd; }
    ICadViewWndBase* View() const { return m_view; }

protected:
    // Makes the native window (shadow first) as a pop-up owned by owner; false when it was not made.
    // The side offset is the gap to the owner's right edge, or to its left edge for a window kept at
    // the owner's top-left corner.
    bool CreateToolWindow(HWND owner, ICadViewWndBase* view, int offsetTop, int offsetSide, bool fromLeft = false);
    // Moves the window to its offsets with the given size, shows and raises it.
    void PlaceAtOffsets(int width, int height);
    void StartFollowing();
    void StopFollowing();
    // The window's own keys; the base hands every key to the view.
    virtual bool OnToolKeyDown(WPARAM key, LPARAM data);
    virtual HRESULT OnCreateWindow() = 0;

    HWND m_ownerWnd = nullptr;
    ICadViewWndBase* m_view = nullptr;
    int m_offsetTop = 0;
    int m_offsetRight = 0;
    bool m_following = false;
    bool m_fromLeft = false;
};

// A frame that owns one native child window (edit box, rich edit, view) and keeps it over the frame's
// rectangle, inset by its gaps, shown, hidden, enabled and destroyed together with the frame.
#pragma once

#include "platform/win/WindowImpl.h"
#include "ui/core/XFrame.h"

class CXChildWnd : public CXFrame {
public:
    CXChildWnd();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    // "Gaps" (left, top, right, bottom; scaled), then the frame's properties.
    HRESULT SetProperties(PropertyMap* map) override;
    // Attaches to the parent, then creates the native window when there is none.
    HRESULT SetParent(CXElement* parent) override;
    // Creates the native window if needed, lays out, and places it at the host rectangle minus the gaps
    // on every layout.
    HRESULT Relayout() override;
    HRESULT DestroyChildren() override;
    HRESULT SetVisible(bool visible) override;
    HRESULT SetParentVisible(bool visible) override;
    HRESULT SetEnable(bool enable) override;
    HRESULT SetParentEnable(bool enable) override;

    virtual int SetChildHwnd(HWND hwnd);
    virtual HWND GetChildHwnd();
    virtual void SetGaps(RECT gaps, bool scale);
    virtual RECT GetGaps();
    // Makes the native window; the plain frame makes none.
    virtual HWND CreateChildWindow();

protected:
    void ApplyVisibility();
    void ApplyEnabled();
    void EnsureChildWindow();

    RECT m_childGaps{};
    HWND m_childHwnd = nullptr;
};

// Mouse events of the native container.
inline constexpr int kChildHostMouseMove = 20110;
inline constexpr int kChildHostLButtonDown = 20111;

// A native child frame whose window is an empty container ("CXChildrenHostWnd") for other code's own
// windows (a drawing view); mouse moves and left presses in it are reported as element events with the
// position in the container's client coordinates.
class CXChildrenHostWnd : public CXChildWnd,
                          public CWindowImpl<CXChildrenHostWnd, CWindow, CControlWinTraits> {
public:
    using WindowBase = CWindowImpl<CXChildrenHostWnd, CWindow, CControlWinTraits>;

    // The container's procedure is this object: a container still alive goes with it.
    ~CXChildrenHostWnd() override;
    static CWndClassInfo& GetWndClassInfo();
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    HRESULT SetProperties(PropertyMap* map) override;
    LRESULT HandleMessage(CXFrame* target, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override;
    HWND CreateChildWindow() override;
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;
    using CXChildWnd::GetHwnd;
};

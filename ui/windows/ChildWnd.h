// A frame that owns one native child window (edit box, rich edit, view) and keeps it over the frame's
// rectangle, inset by its gaps, shown, hidden, enabled and destroyed together with the frame.
#pragma once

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

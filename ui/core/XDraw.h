// The two interfaces that tie a frame tree to the rest of the framework: the host a frame reaches
// its native window through, and the drawable everything that paints into a rectangle derives from.
#pragma once

#include "platform/gdi/Gdi.h"
#include "ui/core/XElement.h"

// The host of a frame tree (a top-level window or a native child-window host). Not counted.
struct IXWindowBase {
    // Repaint that rectangle (client coordinates) later.
    virtual void InvalidateRect(RECT rect) = 0;
    virtual HWND GetHwnd() = 0;
    // Lay the frame out on the host's next layout flush.
    virtual HRESULT RequestLayout(CXFrame* frame) = 0;
    // The deepest visible frame under a screen point, with a reference added.
    virtual HRESULT HitTest(POINT screenPoint, CXFrame** out) = 0;

protected:
    ~IXWindowBase() = default;
};

class CXDraw : public CXElement {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;

    // Slots 11 to 13. Draw gets the caller's own copy of the rectangle.
    virtual HRESULT Draw(HDC dc, RECT rect) = 0;
    virtual SIZE GetSize();
    // True: GetSize is already in device pixels at the current scale; false: callers scale it.
    virtual bool HasSize();
};

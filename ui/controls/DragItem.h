// A dock panel that can snapshot itself into a bitmap and blend it later (CQuickPaintFrame), and the
// draggable item built on it (CDragItem): the host's drag messages become events 100, 101 and 102, and
// during a drag a translucent snapshot follows the item in a layered popup while the item itself stops
// painting in place.
#pragma once

#include "ui/core/XDockPanel.h"
#include "ui/windows/LayeredWindow.h"

inline constexpr int kDragBegin = 100;
inline constexpr int kDragMove = 101;
inline constexpr int kDragEnd = 102;

class CQuickPaintFrame : public CXDockPanel {
public:
    ~CQuickPaintFrame() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    virtual HRESULT CreatePaintCache();
    virtual HRESULT ReleasePaintCache();
    // Blends the snapshot at the frame's place with the frame's alpha; nothing without one.
    virtual HRESULT PaintFromCache(HDC dc);

    HDC CacheDC = nullptr;
    HBITMAP CacheBitmap = nullptr;

protected:
    HGDIOBJ m_cacheOldBitmap = nullptr;
};

class CDragItem : public CQuickPaintFrame {
public:
    ~CDragItem() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    HRESULT Relayout() override;
    LRESULT HandleMessage(CXFrame* target, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override;
    // The drag image and its ghost window.
    HRESULT CreatePaintCache() override;
    virtual HRESULT BeginItemDrag(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled);
    virtual HRESULT MoveItemDrag(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled);
    virtual HRESULT EndItemDrag(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled);
    virtual RECT GetDragRect();
    void SetDragState(bool on);

    BOOL Dragging = FALSE;
    POINT DragOffset{0, 0};
    HDC GhostDC = nullptr;
    HBITMAP GhostBitmap = nullptr;
    BOOL GhostColorKey = FALSE;
    BOOL GhostFixed = FALSE;
    BOOL SimpleDrag = FALSE;
    CLayerdWindow* GhostWnd = nullptr;

private:
    void DropGhostImage();
    void DestroyGhostWindow();
    RECT ScreenRect();
    HGDIOBJ m_ghostOldBitmap = nullptr;
};

// The visual element and the base of every panel and control: a rectangle in its parent, ordered
// children, up to three background drawables, visibility and enable states passed down the
// subtree, border line, resize border, tooltip and cursor, and the input handling that turns the
// host's messages into frame events.
#pragma once

#include <deque>
#include <vector>

#include "ui/core/XDraw.h"

// Private element messages synthesized by the hosts.
inline constexpr UINT XM_FLUSHLAYOUT = 1525;
inline constexpr UINT XM_CLICK = 1526;
inline constexpr UINT XM_MOUSEENTER = 1527;
inline constexpr UINT XM_MOUSELEAVE = 1528;
inline constexpr UINT XM_DRAGBEGIN = 1529;
inline constexpr UINT XM_DRAGMOVE = 1530;
inline constexpr UINT XM_DRAGEND = 1531;
inline constexpr UINT XM_RCLICK = 1533;
inline constexpr UINT XM_LAYEREDUPDATE = 3035;
inline constexpr UINT XM_LAYEREDUPDATEALWAYS = 3036;
inline constexpr UINT XM_ELEMENTMESSAGE = 3912;

// Frame events.
enum : int {
    kFrameEventResized = 600,
    kFrameEventClick = 601,
    kFrameEventDoubleClick = 602,
    kFrameEventRightClick = 603,
    kFrameEventLButtonDown = 604,
    kFrameEventLButtonUp = 605,
    kFrameEventMouseEnter = 606,
    kFrameEventMouseLeave = 607,
    kFrameEventMouseMove = 608,
};

// Where a frame stands in its parent's dock layout: the numbers of the skins' DockType attribute.
// A type of its own, so that a button's placement of its icon and texts (EBoxPlace, where 6 is the
// top left corner) can never be passed for it (6 is absolute here).
enum class EDockType : int {
    Left = 0,
    Top = 1,
    Right = 2,
    Bottom = 3,
    Fill = 4,
    Center = 5,
    Absolute = 6,
    TopRight = 7,
    BottomLeft = 8,
    BottomRight = 9,
    TopEdge = 10,
    BottomEdge = 11,
    TopRight2 = 12,
    RightEdge = 13,
    Absolute2 = 14,
};
inline constexpr EDockType kDockLeft = EDockType::Left;
inline constexpr EDockType kDockTop = EDockType::Top;
inline constexpr EDockType kDockRight = EDockType::Right;
inline constexpr EDockType kDockBottom = EDockType::Bottom;
inline constexpr EDockType kDockFill = EDockType::Fill;
inline constexpr EDockType kDockCenter = EDockType::Center;
inline constexpr EDockType kDockAbsolute = EDockType::Absolute;
inline constexpr EDockType kDockTopRight = EDockType::TopRight;
inline constexpr EDockType kDockBottomLeft = EDockType::BottomLeft;
inline constexpr EDockType kDockBottomRight = EDockType::BottomRight;
inline constexpr EDockType kDockTopEdge = EDockType::TopEdge;
inline constexpr EDockType kDockBottomEdge = EDockType::BottomEdge;
inline constexpr EDockType kDockTopRight2 = EDockType::TopRight2;
inline constexpr EDockType kDockRightEdge = EDockType::RightEdge;
inline constexpr EDockType kDockAbsolute2 = EDockType::Absolute2;

class CXFrame : public CXElement {
public:
    CXFrame();
    ~CXFrame() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    HRESULT SetProperties(PropertyMap* map) override;
    HRESULT AddChild(CXElement* child) override;
    HRESULT RemoveChild(CXElement* child) override;
    HRESULT FindChild(const std::wstring& name, CXFrame** out) override;
    HRESULT OnWindowMoved() override;
    UINT FireEvent(int id, INT_PTR param) override;

    // Slots 11 to 78.
    virtual HRESULT AddChild(CXFrame* child);
    virtual HRESULT RemoveChild(CXFrame* child);
    virtual HRESULT RemoveChildAt(int index);
    virtual HRESULT SwapChildren(int i, int j);
    // Refuses the frame itself and any of its ancestors (E_INVALIDARG): the tree stays a tree.
    virtual HRESULT InsertChild(CXFrame* child, int index);
    virtual HRESULT MoveChild(CXFrame* child, int index);
    virtual HRESULT RemoveAllChildren();
    virtual int GetChildCount();
    virtual CXFrame* GetChild(int index);
    virtual CXFrame* GetChildByZOrder(int index);
    virtual HRESULT Relayout();
    virtual HRESULT SetRect(RECT rect, bool scale);
    virtual RECT GetRect();
    virtual HRESULT SetPos(POINT pos, bool scale);
    virtual POINT GetPos();
    virtual HRESULT SetWidth(int width, bool scale);
    virtual int GetWidth();
    virtual HRESULT SetHeight(int height, bool scale);
    virtual int GetHeight();
    virtual HRESULT OnSizeChanged(int width, int height);
    virtual HRESULT SetMargin(RECT margin, bool scale);
    virtual RECT GetMargin();
    virtual HRESULT SetZOrder(int z);
    virtual int GetZOrder();
    virtual HRESULT SetParentFrame(CXFrame* parent);
    virtual CXFrame* GetParent();
    virtual HRESULT SetHost(IXWindowBase* host);
    virtual IXWindowBase* GetHost();
    virtual RECT GetHostRect();
    virtual HRESULT DestroyChildren();
    virtual HRESULT SetBackground(CXDraw* draw);
    virtual CXDraw* GetBackground();
    virtual HRESULT SetBackground2(CXDraw* draw);
    virtual CXDraw* GetBackground2();
    virtual HRESULT SetBackground3(CXDraw* draw);
    virtual CXDraw* GetBackground3();
    virtual HRESULT BroadcastMessage(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled);
    virtual LRESULT HandleMessage(CXFrame* target, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled);
    virtual HRESULT Paint(HDC dc, RECT rect);
    virtual HWND GetHwnd();
    virtual HRESULT SetVisible(bool visible);
    virtual bool IsVisible();
    virtual HRESULT SetParentVisible(bool visible);
    virtual HRESULT SetEnableDrag(bool enable);
    virtual bool IsDragEnabled();
    virtual HRESULT SetAlpha(int alpha);
    virtual SIZE GetDesiredSize();
    virtual HRESULT SetCursorHandle(HCURSOR cursor);
    virtual HRESULT SetCursorType(int type);
    virtual LRESULT OnMouseEnter(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled);
    virtual LRESULT OnMouseLeave(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled);
    virtual HRESULT SetEnable(bool enable);
    virtual bool IsEnabled();
    virtual HRESULT SetParentEnable(bool enable);
    virtual HRESULT OnShowWindow(bool show);
    virtual bool CompareFrames(CXFrame* a, CXFrame* b);
    virtual bool IsAfter(CXFrame* other);
    virtual HRESULT ReceiveText(std::wstring text);
    virtual HRESULT SetDesiredSize(SIZE size);
    virtual LRESULT OnDragBegin(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled);
    virtual LRESULT OnDragMove(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled);
    virtual LRESULT OnDragEnd(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled);
    virtual HRESULT DispatchAtPoint(int code, POINT screenPoint);
    virtual LRESULT SetFocus(bool focus);
    virtual bool IsFocused();
    virtual void HideToolTip(HWND owner);
    virtual void ShowToolTip(POINT screenPoint, bool delays, HWND owner);
    virtual HRESULT OnVisibilityChanged();

    // Non-virtual operations.
    HRESULT Invalidate();
    void RequestLayout();
    void UpdateHostRect();
    void RelayoutTree();
    HRESULT AddMessageObserver(IMessageObserver* observer);
    void RemoveMessageObserver(IMessageObserver* observer);
    HRESULT NotifyMessageObservers(CXFrame* sender, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled);
    void SetNoPaint(bool noPaint);
    void SetHitTestTransparent();
    void SetDockType(EDockType type) { m_dockType = type; }
    void SetMarginType(int type) { m_marginType = type; }
    void SetToolTip(const std::wstring& text) { m_toolTip = text; }
    // The WM_SETCURSOR work; the resize zone (0 to 8) under the cursor.
    void UpdateCursor(BOOL* handled);
    int HitTestBorder();

    // State read by the layout, the host and the tests.
    EDockType GetDockType() const { return m_dockType; }
    int GetMarginType() const { return m_marginType; }
    bool IsAutoWidth() const { return m_autoWidth; }
    bool IsAutoHeight() const { return m_autoHeight; }
    void SetAutoWidth(bool on) { m_autoWidth = on; }
    void SetAutoHeight(bool on) { m_autoHeight = on; }
    bool IsSensitiveChildSize() const { return m_sensitiveChildSize; }
    void SetSensitiveChildSize(bool on) { m_sensitiveChildSize = on; }
    bool IsLayoutPending() const { return m_layoutPending; }
    bool IsNoPaint() const { return m_noPaint; }
    bool IsHitTestTransparent() const { return m_hitTestTransparent; }
    int GetNcHitTest() const { return m_ncHitTest; }
    int GetCursorType() const { return m_cursorType; }
    int GetAlpha() const { return m_alpha; }
    COLORREF GetBorderColor() const { return m_borderColor; }
    int GetBorderStyle() const { return m_borderStyle; }
    RECT GetResizeBorder() const { return m_resizeBorder; }
    SIZE GetMinSize() const { return m_minSize; }
    int GetData() const { return m_data; }
    // The skin's "Data" integer; owners keep a small state in it (a split button's mode).
    void SetData(int data) { m_data = data; }
    const std::wstring& GetToolTip() const { return m_toolTip; }
    int GetToolTipWidth() const { return m_toolTipWidth; }
    bool OwnVisible() const { return m_visible; }
    bool OwnEnabled() const { return m_enabled; }
    bool notifyMouseMove = false;
    bool toolTipOnHover = true;

protected:
    std::vector<XPtr<CXFrame>> m_children;
    CXFrame* m_parent = nullptr;
    IXWindowBase* m_host = nullptr;
    RECT m_rect{};
    RECT m_hostRect{};
    RECT m_margin{};
    XPtr<CXDraw> m_background[3];
    bool m_visible = true;
    bool m_parentVisible = false;
    int m_data = 0;
    bool m_enableDrag = false;
    BYTE m_alpha = 255;
    bool m_autoHeight = false;
    bool m_autoWidth = false;
    EDockType m_dockType = kDockFill;
    bool m_layoutPending = false;
    bool m_sensitiveChildSize = false;
    int m_ncHitTest = 1;
    int m_cursorType = 0;
    std::vector<IMessageObserver*> m_messageObservers;
    bool m_noPaint = false;
    RECT m_resizeBorder{};
    int m_borderZone = 0;
    SIZE m_minSize{80, 80};
    std::wstring m_toolTip;
    HWND m_toolTipWnd = nullptr;
    int m_marginType = 0;
    COLORREF m_borderColor = 0;
    int m_borderStyle = 2;
    bool m_enabled = true;
    bool m_parentEnabled = true;
    SIZE m_desiredSize{0, 0};
    int m_zOrder = 100;
    int m_toolTipWidth = 245;
    bool m_hitTestTransparent = false;
    HCURSOR m_cursorHandle = nullptr;

private:
    HRESULT SetBackgroundAt(int index, CXDraw* draw);
    bool IsSelfOrAncestor(CXFrame* frame);
};

// The drawable interface of an object (a reference added), or null.
CXDraw* QueryDrawable(CXElement* object);
// Paints one frame: backgrounds and border line, or blended at its alpha (half when disabled).
HRESULT PaintElement(CXFrame* frame, HDC dc, RECT elementRect, RECT clip);
// Paints a frame tree depth first, each child clipped to the visible part of its parent.
HRESULT PaintElementTree(CXFrame* root, HDC dc, POINT offset, RECT clip);
// A zeroed 32-bit bottom-up DIB section.
HBITMAP CreateArgbBitmap(HDC dc, int width, int height);
// The focused frame of the process, or null.
CXFrame* GetFocusedFrame();

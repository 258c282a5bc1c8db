// The label: a text in one of four colours that follow the mouse (normal, hover, pressed, disabled),
// reporting clicks. Single-line text goes through a text drawable inside the label's gaps; multi-line
// text is read as markup, laid out character by character with wrapping at the label's width, and may
// carry links (only web addresses are ever opened).
#pragma once

#include <string>
#include <vector>

#include "ui/core/XBrush.h"
#include "ui/core/XFrame.h"
#include "ui/draw/XText.h"

inline constexpr int kLabelClick = 900;
inline constexpr int kLabelDoubleClick = 901;
inline constexpr int kLabelRightClick = 903;

struct TLabelChar {
    char16_t Char = 0;
    RECT Rect{};
    COLORREF Color = 0;
    BOOL Bold = FALSE;
    BOOL Link = FALSE;
    std::wstring Href;
    BOOL HasColor = FALSE;
};

// True for the link targets a label may open: http and https addresses only, so a text from a drawing
// can never start a program or open a file.
bool IsOpenableLink(const std::wstring& href);

class CToolTipWnd;

// What ShowToolTip of a label and of a button have in common: nothing without tooltip text; the owner
// defaults to the frame's window; while the process-wide switch is set the frame's standard tooltip
// shows and null comes back; otherwise the frame's own balloon, made on first use, to be placed and
// shown by the caller.
CToolTipWnd* PrepareBalloonToolTip(CXFrame* frame, XPtr<CToolTipWnd>& balloon, bool standardToolTips,
                                   POINT screenPoint, bool delays, HWND& owner);
// True when the cursor lies over the frame's host rectangle on the screen: a released button or label
// shows its hover look only then.
bool IsCursorOverFrame(CXFrame* frame);
// HideToolTip of a label and of a button: the standard tooltip while the switch is set, else the
// balloon when there is one.
void HideBalloonToolTip(CXFrame* frame, CToolTipWnd* balloon, bool standardToolTips, HWND owner);

class CXStatic : public CXFrame {
public:
    CXStatic();
    ~CXStatic() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    HRESULT SetProperties(PropertyMap* map) override;
    HRESULT Relayout() override;
    HRESULT SetRect(RECT rect, bool scale) override;
    LRESULT HandleMessage(CXFrame* target, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override;
    HRESULT Paint(HDC dc, RECT rect) override;
    SIZE GetDesiredSize() override;
    LRESULT OnMouseEnter(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override;
    LRESULT OnMouseLeave(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override;
    // The balloon (or the frame's standard tooltip while LabelStandardToolTips is set).
    void ShowToolTip(POINT screenPoint, bool delays, HWND owner) override;
    void HideToolTip(HWND owner) override;

    virtual HRESULT SetColor(COLORREF color);
    virtual HRESULT SetNormalColor(COLORREF color);
    virtual HRESULT SetDisableColor(COLORREF color);
    virtual HRESULT SetOnColor(COLORREF color);
    virtual HRESULT SetDownColor(COLORREF color);

    HRESULT SetText(const std::wstring& text);
    const std::wstring& GetText() const { return Text; }
    // Builds the multi-line character cells; the size they take.
    SIZE LayoutChars();
    COLORREF StateColor();
    // The index of Chars at which the multi-line dots stand, or -1 (no dots).
    int EllipsisIndex() const;

    int CharExtra = 0;
    XPtr<CXText> TextDraw;
    int State = 0;
    BOOL Multiline = FALSE;
    // Multi-line: drawing stops at the end of the first row that ends at the fifth character or later,
    // its last characters giving way to three dots. Set by code only.
    BOOL MultilineEllipsis = FALSE;
    int LineHeight = -1;
    std::wstring Text;
    std::vector<TLabelChar> Chars;
    int CharGap = 0;
    int LineGap = 1;
    BOOL LayoutDirty = TRUE;
    SIZE LayoutSize{0, 0};
    RECT Gaps{};
    COLORREF NormalColor = 0;
    COLORREF OnColor = 0;
    COLORREF DownColor = 0;
    COLORREF DisableColor = 0;
    BOOL ColorsSet = FALSE;
    XPtr<CToolTipWnd> ToolTipWnd;

private:
    // The laid-out link character under the cursor, or null.
    const TLabelChar* LinkAtCursor();
    // What the multi-line cells were measured for: the label's width and its font. The width also
    // changes outside SetRect (a parent's SetWidth, the auto-width clamp) and the font through its
    // owners, so a layout whose basis differs from the current one is rebuilt before it is used.
    struct TLayoutBasis {
        int width = -1;
        const CXFont* font = nullptr;
        std::wstring face;
        int size = 0;
        BOOL bold = FALSE;
        BOOL italic = FALSE;
        bool operator==(const TLayoutBasis&) const = default;
    };
    TLayoutBasis CurrentLayoutBasis() const;
    bool LayoutOutdated() const;
    TLayoutBasis m_layoutBasis;
};

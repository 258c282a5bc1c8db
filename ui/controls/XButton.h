// The push button: four states (normal, hover, pressed, pushed), each with its background, icon,
// text and text colour, in two switchable looks ("Face"); icon and texts placed by a nine-position dock
// rule with margins. The click is event 0.
#pragma once

#include <string>

#include "ui/controls/DragItem.h"
#include "ui/draw/XText.h"

// Button events.
inline constexpr int kButtonClick = 0;
inline constexpr int kButtonLeave = 1;
inline constexpr int kButtonEnter = 2;
inline constexpr int kButtonRightClick = 3;
inline constexpr int kButtonDown = 4;
inline constexpr int kButtonDoubleClick = 5;
inline constexpr int kButtonPressedMove = 6;
inline constexpr int kButtonUp = 7;

enum ButtonState { kStateNormal = 0, kStateHover = 1, kStatePressed = 2, kStatePushed = 3 };

// Where a button places its icon and texts in its own area: the numbers of the skins' TextDockType,
// Text2DockType and IconDockType attributes. A type of its own, apart from the frame's EDockType (where
// 6 is absolute, not the top left corner), so that one can never be passed for the other.
enum class EBoxPlace : int {
    Centre = -1,
    Left = 0,
    Top = 1,
    Right = 2,
    Bottom = 3,
    Centre4 = 4,
    Centre5 = 5,
    TopLeft = 6,
    TopRight = 7,
    BottomLeft = 8,
    BottomRight = 9,
};

// Places a box of the given size in an area (-1, 4, 5 centre; 0 left; 1 top; 2 right; 3 bottom; 6 to 9
// the corners top left, top right, bottom left, bottom right); anything else gives the empty rectangle.
RECT PlaceBoxInArea(RECT area, SIZE box, EBoxPlace place);

class CToolTipWnd;

class CXButton : public CDragItem {
public:
    CXButton();
    ~CXButton() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    HRESULT SetProperties(PropertyMap* map) override;
    HRESULT Relayout() override;
    LRESULT HandleMessage(CXFrame* target, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override;
    HRESULT Paint(HDC dc, RECT rect) override;
    LRESULT OnMouseEnter(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override;
    LRESULT OnMouseLeave(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override;
    HRESULT SetEnable(bool enable) override;
    // The balloon (or the frame's standard tooltip while ButtonStandardToolTips is set).
    void ShowToolTip(POINT screenPoint, bool delays, HWND owner) override;
    void HideToolTip(HWND owner) override;

    virtual HRESULT SetTextAll(const std::wstring& text);
    // E_FAIL while the state is locked.
    virtual HRESULT SetState(int state);
    virtual HRESULT OnClick();

    void SetTextColorAll(COLORREF color);
    // The setters of the skin's attributes, for code that builds buttons ("BkgNormal", "IcoOn", ...).
    void SetBkgNormal(CXDraw* draw) { Bkg[kStateNormal] = draw; }
    void SetBkgOn(CXDraw* draw) { Bkg[kStateHover] = draw; }
    void SetBkgDown(CXDraw* draw) { Bkg[kStatePressed] = draw; }
    void SetIcoNormal(CXDraw* draw) { Ico[kStateNormal] = draw; }
    void SetIcoOn(CXDraw* draw) { Ico[kStateHover] = draw; }
    void SetIcoDown(CXDraw* draw) { Ico[kStatePressed] = draw; }
    void SetIcoNormal2(CXDraw* draw) { Ico2[kStateNormal] = draw; }
    void SetIcoOn2(CXDraw* draw) { Ico2[kStateHover] = draw; }
    void SetIcoDown2(CXDraw* draw) { Ico2[kStatePressed] = draw; }
    CXDraw* GetIcoNormal() const { return Ico[kStateNormal].p; }
    void SetTextDown(const std::wstring& text) { SetStateText(kStatePressed, text); }
    void SetTextPushed(const std::wstring& text) { SetStateText(kStatePushed, text); }
    void SetText2(const std::wstring& text) { Text2 = text; }
    // "TextOffset" and "TextOffset2": the text area's left and top inset, not scaled.
    void SetTextOffset(int x, int y);
    void SetTextOffset2(int x, int y);
    void SetTextMargin2(RECT rect);
    void SetBkgIconRect(RECT rect, bool scale);
    void SetBkgIconMargin(RECT rect);
    void SetBkgIcon(CXDraw* draw) { BkgIcon = draw; }
    void SetIconDockType(EBoxPlace place) { IconDockType = place; }
    // "ForceIconSize": each part scaled.
    void SetForceIconSize(int width, int height);
    // "TextFont": taken only when there is one.
    void SetTextFont(CXText* text);
    // "HandleCursor": the hand over the button.
    void SetHandCursor(bool on);
    // "TextSurportAlpha", "TextFixAlpha", "TextShadow": on both text drawables that exist.
    void SetTextSupportAlpha(bool on) { SetBothTexts(&CXText::SurportAlpha, on); }
    void SetTextFixAlpha(bool on) { SetBothTexts(&CXText::FixAlpha, on); }
    void SetTextShadow(bool on) { SetBothTexts(&CXText::Shadow, on); }
    // One picture of three equal parts side by side: normal, hover, and pressed (also pushed).
    void SetBkgStripImage(const std::wstring& file);
    void SetIconStripImage(const std::wstring& file);
    void SetTextAlign(int align);
    void SetIconRect(RECT rect);
    void SetTextMargin(RECT rect, bool scale);
    void SetIconMargin(RECT rect, bool scale);
    void SetBold(bool on);
    void SetUnderline(bool on);
    void SetTextSize(int size);
    SIZE CalcTextSize();
    const std::wstring& StateText(int state) const;

    XPtr<CXDraw> Bkg[4];
    XPtr<CXDraw> Bkg2[4];
    XPtr<CXDraw> Ico[4];
    XPtr<CXDraw> Ico2[4];
    XPtr<CXDraw> BkgIcon;
    BOOL BkgIconOnIcon = TRUE;
    int State = kStateNormal;
    XPtr<CXText> TextDraw;
    XPtr<CXText> Text2Draw;
    BOOL IconVisible = TRUE;
    BOOL TextVisible = TRUE;
    BOOL Text2Visible = TRUE;
    BOOL BkgIconVisible = FALSE;
    BOOL StateLocked = FALSE;
    RECT TextPlace{};
    RECT Text2Place{};
    RECT IconPlace{};
    RECT BkgIconRect{};
    RECT BkgIconMargin{};
    int Face = 1;
    COLORREF TextColor[4] = {0, 0, 0, 0};
    COLORREF TextColor2 = 0;
    std::wstring Texts[4];
    std::wstring Text2;
    EBoxPlace TextDockType = EBoxPlace::Centre;
    EBoxPlace Text2DockType = EBoxPlace::Centre;
    EBoxPlace IconDockType = EBoxPlace::Centre;
    RECT TextMargin{};
    RECT TextMargin2{};
    RECT IconMargin{};
    SIZE ForceIconSize{-1, -1};
    int AlphaNormal = 255;
    int AlphaOn = 255;
    int AlphaDown = 255;
    BYTE UnderlineOnHover = 0;
    XPtr<CToolTipWnd> ToolTipWnd;

private:
    void SetStateText(int state, const std::wstring& text);
    void SetBothTexts(BOOL CXText::*member, bool on);
    // The three parts of a strip picture into normal, hover and pressed-and-pushed.
    void SetStrip(const std::wstring& file, XPtr<CXDraw> (&states)[4]);
};

// The turntable over the top right corner of a drawing view while its rotate-view tool runs: a compass
// that turns with the view and can be dragged round, and two buttons that turn the view a quarter to
// the left or right. It rotates nothing itself: it drives the rotation engine of the view and draws
// the compass at the angle the engine reports. There is at most one in the process; it follows the
// main window and hands keys (Esc) on to the view, where the running tool gets them.
#pragma once

#include <functional>
#include <memory>

#include "kit/db/CmColor.h"
#include "platform/gdi/GdiPlus.h"
#include "ui/controls/XButton.h"
#include "ui/windows/XWindow.h"
#include "view/CadViewWndBase.h"
#include "view/tools/RotateViewImpl.h"

inline constexpr IID IID_CRotateViewWnd = np::MakeGuid("6C1D8E42-3B7F-4A95-9E06-2D4F8B1A7C53");
inline constexpr IID IID_IRotateViewWnd = np::MakeGuid("A4E27B90-5C18-4F63-8D2A-71B9C3E0F614");

class CRotateViewWnd : public CXWindow {
public:
    CRotateViewWnd();
    ~CRotateViewWnd() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    const wchar_t* GetWndClassName() override { return L"QZQJ_RotateViewWnd_Cls"; }
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;

    // Closes an open window, then opens the new one placed against the owner's top right corner, topOffset
    // pixels below the owner's top, on the drawing's background colour.
    static CRotateViewWnd* Show(HWND owner, ICadViewWndBase* view, ODCOLORREF background,
                                std::shared_ptr<CRotateViewBase> rotation, int topOffset);
    static void Close();
    static CRotateViewWnd* Current();

    void PlaceAndShow(HWND owner, ODCOLORREF background, int topOffset);
    void SetBackgroundColor(ODCOLORREF background);
    void UpdateCompass();
    void OnFollowMainFrame(RECT mainWindow);
    UINT OnControlEvent(int id, CXElement* sender, INT_PTR param);

    double GetAngle() const { return m_angle; }
    bool IsHovered() const { return m_hovered != 0; }
    int GetTopOffset() const { return m_topOffset; }
    int GetRightGap() const { return m_rightGap; }
    CXFrame* GetTurntable() const { return m_turntable.p; }
    CXFrame* GetTurntableImage() const { return m_turntableImg.p; }
    CXButton* GetLeftButton() const { return m_btnLeft.p; }
    CXButton* GetRightButton() const { return m_btnRight.p; }

    // The millisecond clock of the drag throttle; a test may put its own (null puts the system's back).
    static void SetClockForTest(std::function<DWORD()> clock);

private:
    HRESULT BindControls();
    XPtr<CXFrame> Bind(const wchar_t* name);
    POINT TurntableCentre();

    TXEventObserverObj<CRotateViewWnd> m_observer;
    XPtr<CXFrame> m_root, m_turntable, m_turntableImg;
    XPtr<CXButton> m_btnLeft, m_btnRight;
    HWND m_owner = nullptr;
    int m_topOffset = 0;
    int m_rightGap = 0;
    int m_hovered = 0;
    ICadViewWndBase* m_view = nullptr;
    std::shared_ptr<CRotateViewBase> m_rotation;
    double m_angle = 0;
    DWORD m_lastMoveTime = 0;
    bool m_moveTimed = false;
};

// A copy of the bitmap turned about its centre by the angle (degrees, clockwise on screen), same size,
// transparent where nothing lands; null without a bitmap. The caller owns it.
Gdiplus::Bitmap* RotateBitmap(Gdiplus::Bitmap* bitmap, float angle);

// Installs the window behind the view's rotate-window host; the viewer's start-up calls it.
void InstallRotateViewWndHost();

/*
 * Runs the modal box in which the two drawings' colors and the color of their common parts are
 * chosen. The colors are numbered 1, 2 and 3 throughout, and arrays hold them at that number minus
 * one. A click arrives in OnBoxEvent and leads to the color picker or to the defaults; both end in
 * ApplyColor, which updates the swatch, the stored setting and the viewer together. Changes take
 * effect at once, so closing the box does not take them back.
 */
#include "compare/PCPColorSettingWnd.h"

#include "app/CompareColorSettings.h"
#include "app/windows/ShellHelpers.h"
#include "app/windows/WindowShadow.h"
#include "compare/PCPCompareViewer.h"
#include "compare/PCPMainFrame.h"
#include "platform/win/WinUser.h"
#include "ui/controls/XStatic.h"
#include "ui/core/DpiScale.h"
#include "ui/core/SkinLoader.h"
#include "ui/core/XBrush.h"

namespace {

// The order must match the numbering used by ReadSetting and StoreSetting.
const COLORREF kDefaults[3] = {kDefaultCad1Color, kDefaultCad2Color, kDefaultSameColor};

// Any number other than 1 or 2 means the common color.
COLORREF ReadSetting(int which) {
    return which == 1 ? GetCad1ColorSetting() : which == 2 ? GetCad2ColorSetting() : GetSameColorSetting();
}

// The condition picks the setter, which is then called with the color.
void StoreSetting(int which, COLORREF color) {
    (which == 1 ? SetCad1ColorSetting : which == 2 ? SetCad2ColorSetting : SetSameColorSetting)(color);
}

}  // namespace

// Fills the button's icon with a square of the given color, 12 units wide before DPI scaling. A
// null button is ignored.
void SetColorSwatch(CXButton* button, COLORREF color) {
    if (!button) {
        return;
    }
    int side = GetDpiScale()->ScaleValue(12);
    int w = side, h = side;
    // Centred to the pixel: the spare room on both sides comes out even.
    if ((button->GetWidth() - w) % 2 != 0) {
        // With a button 25 wide and a side of 12 the spare room is 13, so the swatch grows to 13
        // and leaves 6 on each side.
        ++w;
    }
    if ((button->GetHeight() - h) % 2 != 0) {
        ++h;
    }
    XPtr<CXBrush> swatch(new CXBrush());
    // The mask keeps the three color bytes and clears the top one, which is no part of an RGB
    // value.
    swatch->SetColor(color & 0xFFFFFF);
    swatch->SetSize(SIZE{w, h});
    for (int state = kStateNormal; state <= kStatePushed; ++state) {
        // One brush serves all button states, so the swatch looks the same when hovered or
        // pressed.
        button->Ico[state] = swatch.p;
    }
    button->Relayout();
    button->Invalidate();
}

// The wider return type keeps -1, for no button or no swatch, apart from every possible color
// value.
long long SwatchColorOf(CXButton* button) {
    auto* brush = button ? dynamic_cast<CXBrush*>(button->Ico[kStateNormal].p) : nullptr;
    return brush ? static_cast<long long>(brush->GetColor()) : -1;
}

CPCPColorSettingWnd::CPCPColorSettingWnd()
    : CShellBox(L"\\Compare\\mainframe\\colorsettingwnd.xml", "ColorSettingWnd") {}

CPCPColorSettingWnd::~CPCPColorSettingWnd() = default;

// Answers for the box's own interface id with a counted reference, which the caller has to
// release. Other ids, and a null object pointer, go to the base class.
HRESULT CPCPColorSettingWnd::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CPCPColorSettingWnd) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CXWindow::QueryInterface(iid, object);
}

// Key presses in the main message map stop here, and only Escape does anything: it closes the box
// as cancelled.
BOOL CPCPColorSettingWnd::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                               LRESULT& result, DWORD mapId) {
    if (mapId == 0 && msg == WM_KEYDOWN) {
        if (wParam == VK_ESCAPE) {
            Finish(kModalCancel);
        }
        result = 0;
        return TRUE;
    }
    return CShellBox::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
}

// Looks the controls up by their skin names and subscribes to their clicks; a button not observed
// here would never reach OnBoxEvent.
void CPCPColorSettingWnd::OnSkinLoaded() {
    m_close = FindControl(L"BtnClose");
    m_restore = FindControl(L"btnRestoreDef");
    const wchar_t* names[3] = {L"btnCad1Color", L"btnCad2Color", L"btnSameColor"};
    for (int i = 0; i < 3; ++i) {
        m_buttons[i] = FindControlAs<CXButton>(names[i]);
        Observe(m_buttons[i].p, kButtonClick);
    }
    m_names[0] = FindControl(L"stCadFile1");
    m_names[1] = FindControl(L"stCadFile2");
    Observe(m_close, kButtonClick);
    Observe(m_restore, kButtonClick);
}

// Null for a number outside 1 to 3, which OnColorButton relies on.
CXButton* CPCPColorSettingWnd::GetColorButton(int which) const {
    return which >= 1 && which <= 3 ? m_buttons[which - 1].p : nullptr;
}

int CPCPColorSettingWnd::ShowModal(HWND owner, CPCPCompareViewer* viewer) {
    m_viewer = viewer;
    // Without a skin or a window there is nothing to show, so a half-made window is destroyed and
    // the caller sees a cancel.
    if (!HasSkin() || !m_hWnd) {
        if (m_hWnd) {
            ::DestroyWindow(m_hWnd);
        }
        return kModalCancel;
    }
    LayOutAndRepaint();
    // Without a viewer or its parameters the file labels keep the text they have.
    const std::shared_ptr<TCadCompareParam> param = viewer ? viewer->GetParam() : nullptr;
    for (int i = 0; i < 2; ++i) {
        SetColorSwatch(m_buttons[i].p, ReadSetting(i + 1));
        auto* label = dynamic_cast<CXStatic*>(m_names[i].p);
        if (label && param) {
            CXFrame* parent = label->GetParent();
            // The path is shortened to the room in the parent, less a small margin; 300 stands in
            // when the label has no parent.
            const int width = (parent ? parent->GetWidth() : 300) - GetDpiScale()->ScaleValue(2);
            label->SetText(CompactPathToWidth(i == 0 ? param->srcCadFile1 : param->srcCadFile2, width, L""));
            SizeToContent(label);
        }
    }
    SetColorSwatch(m_buttons[2].p, GetSameColorSetting());
    PlaceOverOwner();
    // Laid out a second time because the labels have changed size since the first.
    LayOutAndRepaint();
    return DoModal(owner, owner ? TRUE : FALSE, SW_SHOW);
}

// Expects a number from 1 to 3, as it indexes the buttons unchecked. The setting is stored before
// the frame and the viewer are told, so whichever of them reads it finds the new color.
void CPCPColorSettingWnd::ApplyColor(int which, COLORREF color) {
    SetColorSwatch(m_buttons[which - 1].p, color);
    StoreSetting(which, color);
    // The main frame's color buttons are refreshed only for the two drawing colors.
    if (which != 3) {
        if (CPCPMainFrame* frame = CPCPMainFrame::PeekInstance()) {
            frame->RefreshColorButtons();
        }
    }
    if (m_viewer) {
        which == 1 ? m_viewer->SetCad1Color(color)
                   : which == 2 ? m_viewer->SetCad2Color(color) : m_viewer->SetSameColor(color);
    }
}

void CPCPColorSettingWnd::OnColorButton(int which) {
    CXButton* button = GetColorButton(which);
    if (!button) {
        return;
    }
    const std::shared_ptr<COLORREF> chosen =
        PickColorAt(m_hWnd, ColorDialogPointBelow(button), ReadSetting(which));
    // A null result means no color was picked, and everything stays as it was.
    if (chosen) {
        ApplyColor(which, *chosen);
    }
}

void CPCPColorSettingWnd::OnRestoreDefaults() {
    for (int which = 1; which <= 3; ++which) {
        // Colors already at their default are skipped, which spares the viewer a needless change.
        if (ReadSetting(which) != kDefaults[which - 1]) {
            ApplyColor(which, kDefaults[which - 1]);
        }
    }
}

// Only clicks matter. The sender is compared with the known controls, and the position of a color
// button gives its number.
UINT CPCPColorSettingWnd::OnBoxEvent(int id, CXElement* sender, INT_PTR) {
    if (id != kButtonClick) {
        return 0;
    }
    CXFrame* from = static_cast<CXFrame*>(sender);
    if (from == m_close.p) {
        Finish(kModalCancel);
    } else if (from == m_restore.p) {
        OnRestoreDefaults();
    } else {
        for (int i = 0; i < 3; ++i) {
            if (from == static_cast<CXFrame*>(m_buttons[i].p)) {
                OnColorButton(i + 1);
            }
        }
    }
    return 0;
}

int ShowColorSettingWnd(HWND owner, CPCPCompareViewer* viewer) {
    XPtr<CPCPColorSettingWnd> wnd(new CPCPColorSettingWnd());
    ApplyWindowShadow(wnd.p);
    // A minimised owner is not used for the modal loop, so the box then runs without one, and
    // DoModal gets FALSE.
    HWND boxOwner = owner && ::IsIconic(owner) ? nullptr : owner;
    const RECT r = wnd->GetInitialRect();
    wnd->Create(owner, &r, L"颜色设置", WS_POPUP, 0);
    return wnd->ShowModal(boxOwner, viewer);
}

void RegisterColorSettingWndClass() {
    RegisterElementClass("CPCPColorSettingWnd",
                         []() -> CXElement* { return static_cast<CXWindow*>(new CPCPColorSettingWnd()); });
}

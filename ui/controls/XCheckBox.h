// The check box (also the option button): an icon button showing one of nine images (checked,
// unchecked, half-checked; each normal, hover, pressed) and a label beside it. A click on either toggles
// the state, and every change by a click or by "Check" is announced later as event 400.
#pragma once

#include "ui/controls/XButton.h"
#include "ui/controls/XStatic.h"

enum CheckState { kUnchecked = 0, kHalfChecked = 1, kChecked = 2 };

class CXCheckBox : public CXDockPanel {
public:
    CXCheckBox();
    ~CXCheckBox() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    HRESULT SetProperties(PropertyMap* map) override;
    // Attaches to the parent, then makes the icon and the label.
    HRESULT SetParent(CXElement* parent) override;
    HRESULT DestroyChildren() override;
    LRESULT HandleMessage(CXFrame* target, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override;
    LRESULT OnMouseEnter(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override;
    LRESULT OnMouseLeave(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override;

    // Shows the three images of the current state on the icon.
    void ApplyStateImages();
    // The click rule.
    void Toggle();
    UINT OnIconEvent(int id, CXElement* sender, INT_PTR param);

    BOOL Radio = FALSE;
    BOOL KeepChecked = FALSE;
    XPtr<CXButton> Icon;
    XPtr<CXStatic> Label;
    // CheckNormal, CheckOn, CheckDown, UnCheckNormal, UnCheckOn, UnCheckDown, HalfCheckNormal,
    // HalfCheckOn, HalfCheckDown.
    XPtr<CXDraw> Images[9];
    RECT IconRect{0, 0, 15, 15};
    XPtr<CXElement> Extra;
    int CheckValue = kUnchecked;

private:
    bool CursorInside();
    void SetIconState(int state);
    TXEventObserverObj<CXCheckBox> m_observer;
};

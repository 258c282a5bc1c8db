// The question before the drawing's current layer is switched off, with a check box that stops the
// question for good: its state is stored in the viewer settings the moment it changes, whichever
// button then ends the box.
#pragma once

#include "app/windows/ShellBox.h"
#include "ui/controls/XCheckBox.h"

inline constexpr IID IID_CConfirmCloseCurLayerBox = np::MakeGuid("2C8F5B71-94DA-4E36-B0A2-6D17E3C59F48");

class CConfirmCloseCurLayerBox : public CShellBox {
public:
    CConfirmCloseCurLayerBox();
    ~CConfirmCloseCurLayerBox() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    const wchar_t* GetWndClassName() override { return L"QZQJ_ConfirmCloseCurLayerBox_Cls"; }

    // The box that runs at the moment (for the tests that answer it), null when none.
    static CConfirmCloseCurLayerBox* Current();
    // Places the created box over its owner and runs it; the answer.
    int Run(HWND owner);

    XPtr<CXFrame> BtnClose, BtnOK, BtnCancel, StHint;
    XPtr<CXCheckBox> CkNoHint;

protected:
    void OnSkinLoaded() override;
    UINT OnBoxEvent(int id, CXElement* sender, INT_PTR param) override;
};

// 1 when the user pressed OK; 2 for Cancel, the close button or Alt+F4.
int ShowConfirmCloseCurLayerBox(HWND owner);

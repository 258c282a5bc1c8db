/*
 * Asks a modal question and reduces the result to kModalOk or kModalCancel.
 * ShowConfirmCloseCurLayerBox creates the box and checks it, then Run blocks in DoModal until the
 * box is ended, for a button through Finish in OnBoxEvent. OnSkinLoaded has to bind the controls
 * before that, because OnBoxEvent tells them apart by comparing the sender with those pointers.
 * CurrentBox names the running box for the length of Run.
 */
#include "viewer/panels/layers/ConfirmCloseCurLayerBox.h"

#include "app/PVConfigMgr.h"
#include "app/windows/WindowShadow.h"
#include "ui/controls/XButton.h"

namespace {

CConfirmCloseCurLayerBox*& CurrentBox() {
    static CConfirmCloseCurLayerBox* box = nullptr;
    return box;
}

}  // namespace

CConfirmCloseCurLayerBox::CConfirmCloseCurLayerBox()
    : CShellBox(L"\\Viewer\\docframe\\confirmclosecurlayerbox.xml", "ConfirmCloseCurLayerBox") {}

CConfirmCloseCurLayerBox::~CConfirmCloseCurLayerBox() {
    // Run may already have put an outer box back here, so the pointer is cleared only while it
    // still names this one.
    if (CurrentBox() == this) {
        CurrentBox() = nullptr;
    }
}

HRESULT STDMETHODCALLTYPE CConfirmCloseCurLayerBox::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CConfirmCloseCurLayerBox) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CShellBox::QueryInterface(iid, object);
}

CConfirmCloseCurLayerBox* CConfirmCloseCurLayerBox::Current() {
    return CurrentBox();
}

void CConfirmCloseCurLayerBox::OnSkinLoaded() {
    BtnClose = FindControl(L"BtnClose");
    BtnOK = FindControl(L"btnOK");
    BtnCancel = FindControl(L"btnCancel");
    StHint = FindControl(L"stHint");
    CkNoHint = FindControlAs<CXCheckBox>(L"ckNoHint");
    Observe(BtnClose, kButtonClick);
    Observe(BtnOK, kButtonClick);
    Observe(BtnCancel, kButtonClick);
    Observe(CkNoHint.p, 400);
}

UINT CConfirmCloseCurLayerBox::OnBoxEvent(int id, CXElement* sender, INT_PTR) {
    if (!sender) {
        return 0;
    }
    if (id == 400 && CkNoHint && sender == static_cast<CXElement*>(static_cast<CXFrame*>(CkNoHint.p))) {
        // Stored at once: a Cancel afterwards keeps the choice not to be asked again.
        CPVConfigMgr* config = CPVConfigMgr::GetInstance();
        // Clearing the tick stores 0 again, so the choice can be undone while the box is open.
        config->nohintforclosecurlayer = CkNoHint->CheckValue == kChecked ? 1 : 0;
        config->Save();
        return 0;
    }
    if (id != kButtonClick) {
        return 0;
    }
    if (sender == static_cast<CXElement*>(BtnOK.p)) {
        Finish(kModalOk);
    } else if (sender == static_cast<CXElement*>(BtnCancel.p) || sender == static_cast<CXElement*>(BtnClose.p)) {
        Finish(kModalCancel);
    }
    return 0;
}

int CConfirmCloseCurLayerBox::Run(HWND owner) {
    // Kept and put back after DoModal, so a box run while another is open does not lose the outer
    // one.
    CConfirmCloseCurLayerBox* previous = CurrentBox();
    CurrentBox() = this;
    LayOutAndRepaint();
    PlaceOverOwner();
    const HWND modalOwner = BoxOwner(owner);
    const int answer = DoModal(modalOwner, modalOwner ? TRUE : FALSE, SW_SHOW);
    CurrentBox() = previous;
    // Any result other than kModalOk counts as a cancel.
    return answer == kModalOk ? kModalOk : kModalCancel;
}

int ShowConfirmCloseCurLayerBox(HWND owner) {
    XPtr<CConfirmCloseCurLayerBox> box(new CConfirmCloseCurLayerBox());
    ApplyWindowShadow(box.p);
    const RECT r = box->GetInitialRect();
    box->Create(owner, &r, nullptr, WS_POPUP);
    // Without its skin the box would have no buttons to answer with, so the caller gets a cancel
    // and Run is not entered.
    if (!box->m_hWnd || !box->HasSkin()) {
        if (box->m_hWnd) {
            ::DestroyWindow(box->m_hWnd);
        }
        return kModalCancel;
    }
    return box->Run(owner);
}

/*
 * Lets the user replace a picked length by its true value and turns the two into a scale stored as
 * a pair of integers. Show checks the picked length, creates the window and runs it through
 * ShowModal. The value appears in a label, and a press on its area swaps in an edit field;
 * CommitEdit reads the field back into EnteredLength and ShowValue swaps the label in again. On
 * OK, ScalePair computes the pair, and the record is written only if that succeeds.
 */
#include "controls/DimScaleSettingBox.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "app/windows/NormalMsgBox.h"
#include "app/windows/WindowShadow.h"
#include "controls/ControlClasses.h"
#include "controls/CstmComboBoxBase.h"
#include "ui/controls/ControlSupport.h"
#include "ui/controls/XButton.h"
#include "ui/controls/XEdit.h"
#include "ui/controls/XStatic.h"

namespace {

const wchar_t* const kRefusalTitle = L"无法设置比例";
const wchar_t* const kRefusalText = L"拾取的长度无法换算为比例，请重新拾取或输入其他长度。";

}  // namespace

CDimScaleSettingBox::CDimScaleSettingBox() : CShellBox(L"\\setting\\dimscalesetting.xml", "DimScaleSettingBox") {}

CDimScaleSettingBox::~CDimScaleSettingBox() = default;

BOOL CDimScaleSettingBox::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                       DWORD mapId) {
    if (mapId == 0) {
        EndEditOnPress(hWnd, msg);
    }
    return CShellBox::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
}

HRESULT CDimScaleSettingBox::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CDimScaleSettingBox) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CXWindow::QueryInterface(iid, object);
}

void CDimScaleSettingBox::OnSkinLoaded() {
    m_close = FindControl(L"BtnClose");
    m_ok = FindControl(L"btnOK");
    m_cancel = FindControl(L"btnCancel");
    m_area = FindControl(L"dpDimScale");
    m_label = FindControl(L"stDimSacle");
    m_edit = FindControl(L"edDimScale");
    Observe(m_close, kButtonClick);
    Observe(m_ok, kButtonClick);
    Observe(m_cancel, kButtonClick);
    Observe(m_area, kFrameEventLButtonDown);
    Observe(m_edit, kEditEventChar);
    Observe(m_edit, kEditEventKillFocus);
    if (m_label) {
        // Presses on the label have to fall through to the area behind it, whose button-down event
        // opens the edit field.
        m_label->SetHitTestTransparent();
    }
    PlaceOverOwner();
}

// The larger length is divided by the smaller, and the quotient times 1000 goes on the larger
// one's side against a fixed 1000. Picked 50 and entered 100 give 1000 and 2000; picked 100 and
// entered 50 give 2000 and 1000. Zero, negative, infinite and NaN lengths are refused before the
// division.
bool CDimScaleSettingBox::ScalePair(double picked, double entered, int& num, int& den) {
    if (!(picked > 0) || !(entered > 0) || !std::isfinite(picked) || !std::isfinite(entered)) {
        return false;
    }
    // The field shows four decimals, so a picked 12.34563 comes back as 12.3456 after an edit
    // without change; the tolerance still makes that 1000 to 1000.
    if (std::fabs(picked - entered) < 0.0001) {
        num = 1000;
        den = 1000;
        return true;
    }
    const double ratio = picked > entered ? picked / entered * 1000.0 : entered / picked * 1000.0;
    const double rounded = std::round(ratio);  // halves away from zero
    // The range is tested before the cast, since converting an out-of-range double to int is
    // undefined: 3000000 against 1 gives 3000000000, above INT_MAX.
    if (!std::isfinite(rounded) || rounded > double(INT_MAX)) {
        return false;
    }
    num = picked > entered ? int(rounded) : 1000;
    den = picked > entered ? 1000 : int(rounded);
    return true;
}

void CDimScaleSettingBox::ShowValue() {
    wchar_t text[64];
    std::swprintf(text, 64, L"%.4f", EnteredLength);
    if (auto* label = dynamic_cast<CXStatic*>(m_label.p)) {
        label->SetText(text);
        SizeToContent(label);
        label->SetVisible(true);
        if (CXFrame* parent = label->GetParent()) {
            parent->Relayout();
            parent->Invalidate();
        }
    }
    if (auto* edit = dynamic_cast<CXEdit*>(m_edit.p)) {
        edit->SetText(text);
        edit->SetVisible(false);
    }
}

// Empty text, text with no number at its start and values below 1 become 1, and values above
// 1000000000 are cut to that limit. The test !(v >= 1.0) catches NaN as well.
void CDimScaleSettingBox::CommitEdit() {
    auto* edit = dynamic_cast<CXEdit*>(m_edit.p);
    if (!edit) {
        return;
    }
    EnteredLength = 1;
    const std::wstring text = edit->GetText();
    if (!text.empty()) {
        const double v = double(float(std::wcstod(text.c_str(), nullptr)));
        if (!(v >= 1.0)) {
            EnteredLength = 1;
        } else if (v > 1000000000.0) {
            EnteredLength = 1000000000.0;
        } else {
            EnteredLength = v;
        }
    }
    ShowValue();
}

int CDimScaleSettingBox::ShowModal(HWND owner, std::shared_ptr<TPVSettingData> record, double pickedLength) {
    if (!HasSkin() || !m_hWnd) {
        if (m_hWnd) {
            ::DestroyWindow(m_hWnd);
        }
        return kModalCancel;
    }
    m_record = std::move(record);
    PickedLength = pickedLength;
    // Both lengths start equal, so OK without typing stores 1000 to 1000.
    EnteredLength = pickedLength;
    ShowValue();
    return DoModal(owner, owner ? TRUE : FALSE, SW_SHOW);
}

UINT CDimScaleSettingBox::OnBoxEvent(int id, CXElement* sender, INT_PTR param) {
    CXFrame* from = static_cast<CXFrame*>(sender);
    auto* edit = dynamic_cast<CXEdit*>(m_edit.p);
    if (from == m_area.p && id == kFrameEventLButtonDown) {
        if (edit && !edit->IsVisible()) {
            m_label->SetVisible(false);
            edit->SetVisible(true);
            edit->CXChildWnd::Relayout();
            edit->SetFocus(true);
            // The press that opened the field was delivered to the area, so it is posted again to
            // the edit's own window at the cursor position.
            if (HWND hwnd = edit->GetChildHwnd()) {
                POINT p = CursorScreenPos();
                ::ScreenToClient(hwnd, &p);
                ::PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
            }
        }
        return 0;
    }
    if (from == m_edit.p && id == kEditEventChar) {
        auto* ch = reinterpret_cast<TXEditChar*>(param);
        // With Ctrl held the characters pass, which leaves keyboard shortcuts alone; otherwise
        // digits, the point and backspace (8) get through. Each character is judged alone, so
        // 1.2.3 can be typed, and wcstod reads it as 1.2.
        if (ch && ch->Char && !(::GetAsyncKeyState(VK_CONTROL) & 0x8000)) {
            const unsigned long long c = *ch->Char;
            const bool pass = (c >= L'0' && c <= L'9') || c == L'.' || c == 8;
            if (!pass) {
                *ch->Char = 0;
                ch->Handled = TRUE;
            }
        }
        return 0;
    }
    if (from == m_edit.p && id == kEditEventKillFocus) {
        if (edit && ::GetFocus() != edit->GetChildHwnd()) {
            CommitEdit();
        }
        return 0;
    }
    if (id != kButtonClick) {
        return 0;
    }
    if (from == m_close.p || from == m_cancel.p) {
        Finish(kModalCancel);
    } else if (from == m_ok.p && m_record) {
        // A field still open may hold text that EnteredLength does not have yet, so it is
        // committed before the scale is computed.
        if (edit && edit->IsVisible()) {
            CommitEdit();
        }
        int num = 0;
        int den = 0;
        if (!ScalePair(PickedLength, EnteredLength, num, den)) {
            ShowNormalMsgBox(m_hWnd, kRefusalTitle, kRefusalText, 0);
            // The box stays open with the record unchanged, so another length can be entered.
            return 0;
        }
        m_record->measurescalenum = num;
        m_record->measurescaleden = den;
        Finish(kModalOk);
    }
    return 0;
}

int CDimScaleSettingBox::Show(HWND owner, std::shared_ptr<TPVSettingData> record, double pickedLength) {
    RegisterControlClasses();
    // Nothing can be made of a length that is no positive number: say so instead of dividing by it.
    if (!(pickedLength > 0) || !std::isfinite(pickedLength)) {
        ShowNormalMsgBox(owner, kRefusalTitle, kRefusalText, 0);
        return kModalCancel;
    }
    XPtr<CDimScaleSettingBox> box(new CDimScaleSettingBox());
    ApplyWindowShadow(box.p);
    const RECT r = box->GetInitialRect();
    box->Create(owner, &r, nullptr, WS_POPUP, 0);
    return box->ShowModal(BoxOwner(owner), std::move(record), pickedLength);
}

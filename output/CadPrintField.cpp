/*
 * Swaps a label and an edit that share one field, filters what is typed there, and turns margin
 * text into a number and back. StartEdit brings the edit up and Show takes it away again, so the
 * owning window calls Show once the edit has lost the focus.
 */
#include "output/CadPrintField.h"

#include <cmath>
#include <cstdio>
#include <cwchar>

#include "platform/win/WinUser.h"
#include "ui/controls/ControlSupport.h"

namespace np::printfield {

void Show(CXStatic* label, CXEdit* edit, const std::wstring& text) {
    if (edit) {
        edit->SetText(text);
        edit->SetVisible(false);
    }
    if (label) {
        label->SetText(text);
        // The label is sized to its new text before the parent lays out, since a longer number
        // needs more room.
        const SIZE size = label->GetDesiredSize();
        label->SetRect(RECT{0, 0, size.cx, size.cy}, false);
        label->SetVisible(true);
        if (CXFrame* parent = label->GetParent()) {
            parent->Relayout();
            parent->Invalidate();
        }
    }
}

void StartEdit(CXStatic* label, CXEdit* edit) {
    if (!label || !edit || edit->IsVisible()) {
        return;
    }
    label->SetVisible(false);
    edit->SetVisible(true);
    edit->CXChildWnd::Relayout();
    edit->SetFocus(true);
    // The press that opened the field went to another control, so it is repeated for the edit at
    // the cursor's place, in the edit's own coordinates.
    if (HWND hwnd = edit->GetChildHwnd()) {
        POINT p = CursorScreenPos();
        ::ScreenToClient(hwnd, &p);
        ::PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    }
}

bool FilterDigits(INT_PTR param) {
    auto* typed = reinterpret_cast<TXEditChar*>(param);
    if (!typed || !typed->Char) {
        return false;
    }
    if (::GetKeyState(VK_CONTROL) & 0x8000) {
        return false;
    }
    const unsigned long long c = *typed->Char;
    if ((c >= L'0' && c <= L'9') || c == VK_BACK) {
        return false;
    }
    *typed->Char = 0;
    typed->Handled = TRUE;
    return true;
}

double MarginValue(const std::wstring& text) {
    if (text.empty()) {
        return 0;
    }
    // Rounds to hundredths: "12.346" becomes 1234.6, then 1235, then 12.35. Text that is no number
    // reads as 0.
    const double v = std::round(std::wcstod(text.c_str(), nullptr) * 100.0) / 100.0;
    return v < 0 || !std::isfinite(v) ? 0 : v;
}

std::wstring MarginText(double value) {
    wchar_t buf[64];
    std::swprintf(buf, 64, L"%0.2f", value < 0 ? 0.0 : value);
    return buf;
}

}  // namespace np::printfield

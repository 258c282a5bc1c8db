/*
 * Edits four margins and hands them back only when OK is pressed. ShowModal stores both sets of
 * margins in the window, creates it, writes the current values into the fields and runs the modal
 * loop. Meanwhile OnBoxEvent opens a field on a press, filters typing and tidies the text when the
 * focus goes. An index from 0 to 3 means the same side in the names, in Member and in the fields.
 */
#include "output/CadPrintMarginCfgWnd.h"

#include "app/windows/WindowShadow.h"
#include "output/CadPrintField.h"
#include "platform/win/WinUser.h"
#include "ui/controls/XEdit.h"
#include "ui/controls/XStatic.h"

namespace {

// These build the control names: index 0 gives dpLeftMargin, stLeftMargin and edLeftMargin. The
// order must match the one in Member.
constexpr const wchar_t* kSides[4] = {L"Left", L"Top", L"Right", L"Bottom"};

}  // namespace

CCadPrintMarginCfgWnd::CCadPrintMarginCfgWnd()
    : CShellBox(L"\\Viewer\\docframe\\printmargincfgwnd.xml", "PrintMarginCfgWnd") {}

// Maps a side's index to its rectangle member, so that loops can treat the sides alike. The index
// is not checked and must be 0 to 3.
double CRectDB::*CCadPrintMarginCfgWnd::Member(int index) {
    static double CRectDB::*const members[4] = {&CRectDB::left, &CRectDB::top, &CRectDB::right, &CRectDB::bottom};
    return members[index];
}

void CCadPrintMarginCfgWnd::OnSkinLoaded() {
    for (int i = 0; i < 4; ++i) {
        const std::wstring side = kSides[i];
        TField& f = m_fields[i];
        f.frame = FindControl((L"dp" + side + L"Margin").c_str());
        f.label = FindControlAs<CXStatic>((L"st" + side + L"Margin").c_str());
        f.edit = FindControlAs<CXEdit>((L"ed" + side + L"Margin").c_str());
        if (f.label) {
            // The label lies over the frame, and the press is observed on the frame, so the label
            // must let it through.
            f.label->SetHitTestTransparent();
        }
        Observe(f.frame.p, 604);
        Observe(f.edit.p, kEditEventChar);
        Observe(f.edit.p, kEditEventKillFocus);
    }
    m_ok = FindControl(L"btnOK");
    m_cancel = FindControl(L"btnCancel");
    m_close = FindControl(L"BtnClose");
    m_usePrinter = FindControl(L"btnUsePrinterMargin");
    for (CXFrame* button : {m_ok.p, m_cancel.p, m_close.p, m_usePrinter.p}) {
        Observe(button, 0);
    }
}

void CCadPrintMarginCfgWnd::ShowMargins(const CRectDB& values) {
    for (int i = 0; i < 4; ++i) {
        np::printfield::Show(m_fields[i].label.p, m_fields[i].edit.p, np::printfield::MarginText(values.*Member(i)));
    }
}

UINT CCadPrintMarginCfgWnd::OnBoxEvent(int id, CXElement* sender, INT_PTR param) {
    for (TField& f : m_fields) {
        if (id == 604 && sender == static_cast<CXElement*>(f.frame.p)) {
            np::printfield::StartEdit(f.label.p, f.edit.p);
            return 0;
        }
        if (sender != static_cast<CXElement*>(f.edit.p)) {
            continue;
        }
        if (id == kEditEventChar) {
            np::printfield::FilterDigits(param);
        } else if (id == kEditEventKillFocus) {
            // Parsing and formatting again tidies the entry: "7" turns into "7.00" and an empty
            // field into "0.00".
            const std::wstring text = np::printfield::MarginText(np::printfield::MarginValue(f.edit->GetText()));
            np::printfield::Show(f.label.p, f.edit.p, text);
        }
        return 0;
    }
    if (id != 0) {
        return 0;
    }
    if (sender == static_cast<CXElement*>(m_ok.p)) {
        // The fields hold the valid values, since losing the focus does not write to margins. A
        // margin of 4.2333 that was never touched therefore comes back as 4.23, as it was shown.
        for (int i = 0; i < 4; ++i) {
            margins.*Member(i) = m_fields[i].edit ? np::printfield::MarginValue(m_fields[i].edit->GetText()) : 0;
        }
        Finish(kModalOk);
    } else if (sender == static_cast<CXElement*>(m_usePrinter.p)) {
        // The window stays open, so the printer's values can still be edited or cancelled.
        margins = printerMargins;
        ShowMargins(margins);
    } else if (sender == static_cast<CXElement*>(m_cancel.p) || sender == static_cast<CXElement*>(m_close.p)) {
        Finish(kModalCancel);
    }
    return 0;
}

std::shared_ptr<CRectDB> CCadPrintMarginCfgWnd::ShowModal(HWND owner, const CRectDB& current, const CRectDB& printer) {
    XPtr<CCadPrintMarginCfgWnd> window(new CCadPrintMarginCfgWnd());
    window->margins = current;
    window->printerMargins = printer;
    ApplyWindowShadow(window.p);
    const RECT r = window->GetInitialRect();
    const HWND boxOwner = BoxOwner(owner);
    window->Create(boxOwner, &r, nullptr, WS_POPUP, WS_EX_TOOLWINDOW);
    // The fields must have been found by OnSkinLoaded by now; with empty pointers nothing would be
    // shown.
    window->ShowMargins(current);
    window->LayOutAndRepaint();
    window->PlaceOverOwner();
    const int result = window->DoModal(boxOwner, boxOwner ? TRUE : FALSE, SW_SHOW);
    if (window->m_hWnd) {
        ::DestroyWindow(window->m_hWnd);
    }
    return result == kModalOk ? std::make_shared<CRectDB>(window->margins) : nullptr;
}

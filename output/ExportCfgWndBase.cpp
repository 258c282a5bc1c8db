/*
 * Drives the parts that export settings windows have in common: colour, background and lineweight
 * choices, the page tool and the preview. OnSkinLoaded finds and subscribes the controls, or
 * refuses the skin; from then on their events arrive in OnBoxEvent, where OnOwnEvent is asked
 * first. A changed setting passes through ApplyChange, which stores it and then calls
 * OnChangeApplied. Page changes and previews first show a hint and do the slow work from a timer,
 * which tests that the window still exists.
 */
#include "output/ExportCfgWndBase.h"

#include <cmath>
#include <cstdlib>

#include "controls/CstmComboBoxBase.h"
#include "controls/XComboBox.h"
#include "kithost/KitDebugLog.h"
#include "platform/core/DebugOutput.h"
#include "ui/controls/XButton.h"
#include "ui/controls/XCheckBox.h"
#include "ui/controls/XEdit.h"
#include "ui/controls/XStatic.h"
#include "ui/services/UITask.h"

namespace {

// Has to contain each name that OnSkinLoaded binds: those reached by plain FindControl are tested
// for presence through this list alone.
constexpr const wchar_t* kSharedNames[] = {
    L"BtnClose",        L"ckLCTrueClr",     L"ckLCBlackWhite",    L"ckLCGray",          L"ckBCBlack",
    L"ckBCWhite",       L"ckDisableLW",     L"ckEnableLW",        L"dpLineWeightVRegion", L"btnAddLWValue",
    L"dpLineWeightValue", L"stLineWeightValue", L"edLineWeightValue", L"btnDecLWValue",   L"btnOK",
    L"btnDiscernViewRect", L"dpPageTool",   L"btnFirstPage",      L"btnPriorPage",      L"btnNextPage",
    L"btnLastPage",     L"dpPageNum",       L"stPageNum",         L"edPageNum",         L"dpPreview",
    L"stMakePreviewHint", L"dpPaper",       L"dpCadImage",
};

// Rounds to one decimal, so 2.36 gives "2.4". Labels, edits and the text comparison in
// OnLineWeightTextChanged all rely on this one form.
std::wstring Format1(double value) {
    wchar_t text[32];
    std::swprintf(text, 32, L"%0.1f", value);
    return text;
}

// Lineweight factors move in exact tenths: 1.0 - 0.1 nine times is 0.1, not 0.09999.
double Tenths(double value) {
    return std::round(value * 10.0) / 10.0;
}

bool CtrlHeld() {
    // The high bit of the key state means "down"; the low bit is only the toggle state.
    return (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
}

}  // namespace

CExportCfgWndBase::CExportCfgWndBase(std::wstring skinFile, std::string element)
    : CShellBox(std::move(skinFile), std::move(element)) {}

CExportCfgWndBase::~CExportCfgWndBase() {
    // The frame paints from an element that belongs to m_preview, so it is detached before the
    // bitmap goes. After a refused skin the frame may never have been bound, hence the test.
    if (DpCadImage)
        DpCadImage->SetBackground(nullptr);
    m_preview.reset();
    m_pages.clear();
}

bool CExportCfgWndBase::Is(const XPtr<CXFrame>& control, CXElement* sender) const {
    // The control is cast to the sender's type so that both sides are pointers to the same base;
    // an unbound control matches nothing.
    return control && sender == static_cast<CXElement*>(control.p);
}

void CExportCfgWndBase::Check(CXCheckBox* box, bool checked) {
    if (!box)
        return;
    const int state = checked ? kChecked : kUnchecked;
    // Writes the value and the images together, and does nothing when the state already fits.
    if (box->CheckValue != state) {
        box->CheckValue = state;
        box->ApplyStateImages();
    }
}

void CExportCfgWndBase::OnSkinLoaded() {
    // The handlers use every named element without a test: a skin that lacks one is refused here.
    std::vector<const wchar_t*> names(std::begin(kSharedNames), std::end(kSharedNames));
    for (const wchar_t* own : OwnElementNames())
        names.push_back(own);
    for (const wchar_t* name : names) {
        if (!FindControl(name)) {
            LogDebug(L"Export settings window: the skin lacks the element %s", name);
            OutputDebugStringW((std::wstring(L"export settings window: the skin lacks ") + name + L"\n").c_str());
            // Returning here leaves the control members unbound; m_refused makes OnBoxEvent drop
            // every event, so no handler touches them.
            m_refused = true;
            return;
        }
    }
    BtnClose = FindControl(L"BtnClose");
    CkLCTrueClr = FindControlAs<CXCheckBox>(L"ckLCTrueClr");
    CkLCBlackWhite = FindControlAs<CXCheckBox>(L"ckLCBlackWhite");
    CkLCGray = FindControlAs<CXCheckBox>(L"ckLCGray");
    CkBCBlack = FindControlAs<CXCheckBox>(L"ckBCBlack");
    CkBCWhite = FindControlAs<CXCheckBox>(L"ckBCWhite");
    CkDisableLW = FindControlAs<CXCheckBox>(L"ckDisableLW");
    CkEnableLW = FindControlAs<CXCheckBox>(L"ckEnableLW");
    DpLineWeightVRegion = FindControl(L"dpLineWeightVRegion");
    BtnAddLWValue = FindControl(L"btnAddLWValue");
    DpLineWeightValue = FindControl(L"dpLineWeightValue");
    StLineWeightValue = FindControlAs<CXStatic>(L"stLineWeightValue");
    EdLineWeightValue = FindControlAs<CXEdit>(L"edLineWeightValue");
    BtnDecLWValue = FindControl(L"btnDecLWValue");
    BtnOK = FindControl(L"btnOK");
    BtnDiscernViewRect = FindControl(L"btnDiscernViewRect");
    DpPageTool = FindControl(L"dpPageTool");
    BtnFirstPage = FindControl(L"btnFirstPage");
    BtnPriorPage = FindControl(L"btnPriorPage");
    BtnNextPage = FindControl(L"btnNextPage");
    BtnLastPage = FindControl(L"btnLastPage");
    DpPageNum = FindControl(L"dpPageNum");
    StPageNum = FindControlAs<CXStatic>(L"stPageNum");
    EdPageNum = FindControlAs<CXEdit>(L"edPageNum");
    DpPreview = FindControl(L"dpPreview");
    StMakePreviewHint = FindControlAs<CXStatic>(L"stMakePreviewHint");
    DpPaper = FindControl(L"dpPaper");
    DpCadImage = FindControl(L"dpCadImage");
    // Presence was tested above; this tests the kind. A control that exists under its name but is
    // no check box, label or edit comes back null from FindControlAs.
    if (!CkLCTrueClr || !CkLCBlackWhite || !CkLCGray || !CkBCBlack || !CkBCWhite || !CkDisableLW || !CkEnableLW ||
        !StLineWeightValue || !EdLineWeightValue || !StPageNum || !EdPageNum || !StMakePreviewHint) {
        LogDebug(L"Export settings window: a named element of the skin is of another kind");
        m_refused = true;
        return;
    }
    for (CXFrame* button : {BtnClose.p, BtnAddLWValue.p, BtnDecLWValue.p, BtnOK.p, BtnDiscernViewRect.p,
                            BtnFirstPage.p, BtnPriorPage.p, BtnNextPage.p, BtnLastPage.p})
        Observe(button, kButtonClick);
    for (CXFrame* box : {static_cast<CXFrame*>(CkLCTrueClr.p), static_cast<CXFrame*>(CkLCBlackWhite.p),
                         static_cast<CXFrame*>(CkLCGray.p), static_cast<CXFrame*>(CkBCBlack.p),
                         static_cast<CXFrame*>(CkBCWhite.p), static_cast<CXFrame*>(CkDisableLW.p),
                         static_cast<CXFrame*>(CkEnableLW.p)})
        Observe(box, kAsyncChangeEvent);
    // The frames around the two labels take the mouse press that turns a label into its edit.
    Observe(DpLineWeightValue, kFrameEventLButtonDown);
    Observe(DpPageNum, kFrameEventLButtonDown);
    Observe(EdLineWeightValue.p, kEditEventChar);
    // Only the lineweight edit is followed while its text changes, because it is reformatted
    // during typing; the page number is read when the edit is committed.
    Observe(EdLineWeightValue.p, kEditEventChange);
    Observe(EdLineWeightValue.p, kEditEventKillFocus);
    Observe(EdPageNum.p, kEditEventChar);
    Observe(EdPageNum.p, kEditEventKillFocus);
    // Clicks on the labels reach the frames that open their edits.
    StLineWeightValue->SetHitTestTransparent();
    StPageNum->SetHitTestTransparent();
    // Comes last, when the shared members are set and subscribed and can be used by the bindings
    // of the window's own elements.
    BindOwnElements();
}

XPtr<CXComboBox> CExportCfgWndBase::MakeComboBox(CXFrame* host, const std::vector<std::wstring>& texts) {
    XPtr<CXComboBox> box(new CXComboBox());
    box->SetParent(host);
    box->SetDockType(kDockFill);
    for (const std::wstring& text : texts)
        box->AddString(text);
    ApplyComboBoxLook(box.p);
    // Subscribed after the texts are in, so filling the list does not reach a handler.
    Observe(box.p, kComboTextChanged);
    return box;
}

// Brings the controls in line with the settings. Values the window cannot show are corrected and
// saved with StoreField alone, not ApplyChange, so setting up the window does not run
// OnChangeApplied.
void CExportCfgWndBase::ApplySharedParams() {
    CXCheckBox* colour = CkLCTrueClr.p;
    switch (ColorMode()) {
        case 0:
            break;
        case 1:
            colour = CkLCGray.p;
            break;
        case 2:
            colour = CkLCBlackWhite.p;
            break;
        default:
            ColorMode() = 0;
            StoreField(Field::kColorMode);
            break;
    }
    Check(colour, true);
    // OnGroupBox unchecks the box remembered here, so it has to name the checked one before the
    // first click.
    m_currentColorBox = colour;
    if (Background() == 0xFFFFFF) {
        Check(CkBCWhite.p, true);
    } else {
        // The window knows white and black only: any other colour, such as 0x808080, becomes black
        // and is stored that way.
        if (Background() != 0) {
            Background() = 0;
            StoreField(Field::kBackground);
        }
        Check(CkBCBlack.p, true);
    }
    const bool on = LineWeight() >= 0.1;
    Check(on ? CkEnableLW.p : CkDisableLW.p, true);
    // The value region is usable only while lineweights are plotted; 0.1 is the smallest factor
    // that counts as on.
    DpLineWeightVRegion->SetEnable(on);
    ShowLineWeightValue(LineWeight());
}

void CExportCfgWndBase::PreparePageTool(bool fileList) {
    // Paging makes sense only for a file list with at least two pages; in other cases the tool is
    // disabled and the label shows the first page.
    DpPageTool->SetEnable(fileList && m_pages.size() >= 2);
    m_pageIndex = 0;
    UpdatePageLabel();
}

UINT CExportCfgWndBase::OnBoxEvent(int id, CXElement* sender, INT_PTR param) {
    if (!sender || m_refused)
        return 0;
    // A true result means the event is dealt with and the shared handling is skipped.
    if (OnOwnEvent(id, sender, param))
        return 0;
    const int count = int(m_pages.size());
    if (id == kButtonClick) {
        if (Is(BtnClose, sender)) {
            Finish(kModalCancel);
        } else if (Is(BtnOK, sender)) {
            Finish(kModalOk);
        } else if (Is(BtnDiscernViewRect, sender)) {
            Finish(kFrameOutputResult);
        } else if (Is(BtnAddLWValue, sender)) {
            StepLineWeight(1);
        } else if (Is(BtnDecLWValue, sender)) {
            StepLineWeight(-1);
        } else if (count >= 2) {
            // -1 means no move: Prior on the first page and Next on the last do nothing. First and
            // Last set their page without comparing it to the current one, so they show it again.
            int page = -1;
            if (Is(BtnFirstPage, sender))
                page = 0;
            else if (Is(BtnPriorPage, sender) && m_pageIndex >= 1)
                page = m_pageIndex - 1;
            else if (Is(BtnNextPage, sender) && m_pageIndex < count - 1)
                page = m_pageIndex + 1;
            else if (Is(BtnLastPage, sender))
                page = count - 1;
            // The index and label change at once; the page itself is shown later from ShowPage's
            // timer.
            if (page >= 0) {
                m_pageIndex = page;
                UpdatePageLabel();
                ShowPage(page);
            }
        }
    } else if (id == kAsyncChangeEvent) {
        if (Is(CkLCTrueClr, sender) || Is(CkLCGray, sender) || Is(CkLCBlackWhite, sender)) {
            // Is has already proved which control sent the event, so the two-step cast down from
            // the element is valid.
            OnColorMode(static_cast<CXCheckBox*>(static_cast<CXFrame*>(sender)));
        } else if (Is(CkBCBlack, sender) || Is(CkBCWhite, sender)) {
            const bool white = Is(CkBCWhite, sender);
            if (OnPairBox(white ? CkBCWhite.p : CkBCBlack.p, white ? CkBCBlack.p : CkBCWhite.p)) {
                const ODCOLORREF value = white ? 0xFFFFFF : 0;
                // OnPairBox also answers true when the box was already the chosen one; comparing
                // the value avoids storing and applying nothing new.
                if (Background() != value) {
                    Background() = value;
                    ApplyChange(Field::kBackground);
                }
            }
        } else if (Is(CkDisableLW, sender) || Is(CkEnableLW, sender)) {
            OnLineWeightSwitch(Is(CkEnableLW, sender) ? CkEnableLW.p : CkDisableLW.p);
        }
    } else if (id == kFrameEventLButtonDown) {
        if (Is(DpLineWeightValue, sender))
            BeginEdit(StLineWeightValue.p, EdLineWeightValue.p);
        else if (Is(DpPageNum, sender))
            BeginEdit(StPageNum.p, EdPageNum.p);
    } else if (id == kEditEventChar) {
        if (Is(EdLineWeightValue, sender))
            OnEditChar(EdLineWeightValue.p, param, true);
        else if (Is(EdPageNum, sender))
            OnEditChar(EdPageNum.p, param, false);
    } else if (id == kEditEventChange && Is(EdLineWeightValue, sender)) {
        OnLineWeightTextChanged();
    } else if (id == kEditEventKillFocus) {
        if (Is(EdLineWeightValue, sender))
            CommitLineWeightEdit();
        else if (Is(EdPageNum, sender))
            CommitPageEdit();
    }
    return 0;
}

// Keeps exactly one box of a group checked. True is returned only when the choice really moved to
// another box, and current, passed by reference, then names the new one.
bool CExportCfgWndBase::OnGroupBox(CXCheckBox* box, CXCheckBox*& current) {
    if (box->CheckValue != kChecked) {
        // The checked box of a group stays checked when clicked again.
        Check(box, true);
        return false;
    }
    // The box was current before, so there is nothing to uncheck and nothing to apply.
    if (box == current)
        return false;
    Check(current, false);
    current = box;
    return true;
}

// The version for two boxes keeps no record of the current one, so true says only that box is
// checked and partner is not. Callers compare the setting itself to see whether it changed.
bool CExportCfgWndBase::OnPairBox(CXCheckBox* box, CXCheckBox* partner) {
    if (box->CheckValue != kChecked) {
        Check(box, true);
        return false;
    }
    Check(partner, false);
    return true;
}

void CExportCfgWndBase::OnColorMode(CXCheckBox* box) {
    if (!OnGroupBox(box, m_currentColorBox))
        return;
    ColorMode() = box == CkLCGray.p ? 1 : box == CkLCBlackWhite.p ? 2 : 0;
    ApplyChange(Field::kColorMode);
}

// The factor doubles as the switch: below 0.1 is off, stored as 0.0. Switching on starts at 1.0,
// since an earlier factor is not remembered.
void CExportCfgWndBase::OnLineWeightSwitch(CXCheckBox* box) {
    const bool enable = box == CkEnableLW.p;
    if (!OnPairBox(box, enable ? CkDisableLW.p : CkEnableLW.p))
        return;
    if (enable && LineWeight() < 0.1) {
        DpLineWeightVRegion->SetEnable(true);
        LineWeight() = 1.0;
    } else if (!enable && LineWeight() >= 0.1) {
        DpLineWeightVRegion->SetEnable(false);
        LineWeight() = 0.0;
    } else {
        // The factor already agrees with the box, so nothing is stored or applied.
        return;
    }
    ShowLineWeightValue(LineWeight());
    ApplyChange(Field::kLineWeight);
}

void CExportCfgWndBase::StepLineWeight(int tenths) {
    // Rounded before the limits are tested, so that a value a hair above 0.1 counts as 0.1.
    // Stepping down stops there and never reaches the range that means off; stepping up stops at
    // 10.0.
    const double value = Tenths(LineWeight());
    if ((tenths > 0 && value < 10.0) || (tenths < 0 && value > 0.1)) {
        LineWeight() = Tenths(value + tenths * 0.1);
        ShowLineWeightValue(LineWeight());
        ApplyChange(Field::kLineWeight);
    }
}

void CExportCfgWndBase::ShowLineWeightValue(double value) {
    // Affects the display only: while lineweights are off the setting stays 0, and the greyed
    // value shows the 1.0 that switching on will set.
    if (value < 0.1)
        value = 1.0;
    StLineWeightValue->SetText(Format1(value) + L"倍");
    SizeToContent(StLineWeightValue.p);
    if (CXFrame* parent = StLineWeightValue->GetParent()) {
        parent->Relayout();
        parent->Invalidate();
    }
    // The text is already in Format1's form, so OnLineWeightTextChanged finds nothing to rewrite.
    EdLineWeightValue->SetText(Format1(value));
    EdLineWeightValue->SetVisible(false);
    StLineWeightValue->SetVisible(true);
}

void CExportCfgWndBase::BeginEdit(CXStatic* label, CXEdit* edit) {
    // An edit that has the focus is already in use; carrying on would move its caret.
    if (edit->HasFocus())
        return;
    label->SetVisible(false);
    edit->SetVisible(true);
    LayOutAndRepaint();
    edit->SetFocus(true);
    if (HWND native = edit->m_hWnd) {
        // Equal start and end select nothing and put the caret behind the text. The click below is
        // posted, not sent, so it moves the caret only after the current message is done.
        const int end = int(edit->GetText().size());
        ::SendMessageW(native, EM_SETSEL, WPARAM(end), LPARAM(end));
        // The caret goes where the user clicked.
        POINT cursor{};
        ::GetCursorPos(&cursor);
        ::ScreenToClient(native, &cursor);
        ::PostMessageW(native, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cursor.x, cursor.y));
    }
}

void CExportCfgWndBase::OnEditChar(CXEdit*, INT_PTR param, bool allowPoint) {
    auto* typed = reinterpret_cast<TXEditChar*>(param);
    // Key combinations with Ctrl pass unfiltered, so copying and pasting work; pasted text is
    // dealt with when the text is parsed.
    if (!typed || !typed->Char || CtrlHeld())
        return;
    const unsigned long long c = *typed->Char;
    // Enter commits but leaves the focus, so the edit stays open. allowPoint also tells the two
    // edits apart: only the lineweight edit takes a decimal point.
    if (c == 13) {
        if (allowPoint)
            CommitLineWeightEdit();
        else
            CommitPageEdit();
        return;
    }
    // 8 is the backspace character; without it nothing typed could be deleted.
    if (c == 8 || (c >= '0' && c <= '9') || (allowPoint && c == '.'))
        return;
    *typed->Char = 0;
    // The character is cleared and marked handled together, so the refused key leaves nothing in
    // the edit.
    typed->Handled = TRUE;
}

void CExportCfgWndBase::OnLineWeightTextChanged() {
    const std::wstring text = EdLineWeightValue->GetText();
    // An empty text is left alone so that the user can clear the edit and type anew;
    // CommitLineWeightEdit makes 1.0 of it if it stays empty.
    if (text.empty())
        return;
    // A text in this form formats to itself, so a change event raised by SetText below ends after
    // one more round.
    const std::wstring formatted = Format1(std::wcstod(text.c_str(), nullptr));
    // Never more than one decimal: "2" becomes "2.0" at once, "0.05" becomes "0.1".
    if (formatted != text)
        EdLineWeightValue->SetText(formatted);
}

void CExportCfgWndBase::CommitLineWeightEdit() {
    // Reached by Enter with the focus still in the edit, or by loss of focus. Only in the second
    // case does the label take the edit's place again.
    if (!(EdLineWeightValue->m_hWnd && ::GetFocus() == EdLineWeightValue->m_hWnd)) {
        StLineWeightValue->SetVisible(true);
        EdLineWeightValue->SetVisible(false);
    }
    const std::wstring text = EdLineWeightValue->GetText();
    double value = 0;
    if (text.empty()) {
        EdLineWeightValue->SetText(L"1.0");
        value = 1.0;
    } else {
        value = std::wcstod(text.c_str(), nullptr);
        // Typed values are held within 0.1 to 10.0: "25" becomes 10.0 and "0" becomes 0.1, so
        // typing cannot switch lineweights off. Text that is no number parses as 0 and ends at 0.1
        // too.
        if (value > 10) {
            EdLineWeightValue->SetText(L"10.0");
            value = 10.0;
        } else if (value < 0.1) {
            EdLineWeightValue->SetText(L"0.1");
            value = 0.1;
        }
    }
    LineWeight() = Tenths(value);
    StLineWeightValue->SetText(Format1(LineWeight()) + L"倍");
    SizeToContent(StLineWeightValue.p);
    LayOutAndRepaint();
    ApplyChange(Field::kLineWeight);
}

void CExportCfgWndBase::CommitPageEdit() {
    if (!(EdPageNum->m_hWnd && ::GetFocus() == EdPageNum->m_hWnd)) {
        StPageNum->SetVisible(true);
        EdPageNum->SetVisible(false);
    }
    const int count = int(m_pages.size());
    const std::wstring text = EdPageNum->GetText();
    int page = 0;
    if (text.empty()) {
        EdPageNum->SetText(L"1");
    } else {
        // The user counts from 1, m_pages from 0. With five pages, "3" gives index 2, "9" is cut
        // to the last page with the label "5/5", and "0" goes to the first.
        const int n = int(std::wcstol(text.c_str(), nullptr, 10)) - 1;
        if (n >= count) {
            // With no pages at all the number still reads 1 and the index stays 0, matching the
            // "1/1" of UpdatePageLabel.
            EdPageNum->SetText(std::to_wstring(std::max(count, 1)));
            page = std::max(count - 1, 0);
        } else if (n < 0) {
            EdPageNum->SetText(L"1");
        } else {
            page = n;
        }
    }
    StPageNum->SetText(std::to_wstring(page + 1) + L"/" + std::to_wstring(std::max(count, 1)));
    SizeToContent(StPageNum.p);
    LayOutAndRepaint();
    // Leaving the edit without a new number does not load the page again.
    if (page != m_pageIndex) {
        m_pageIndex = page;
        ShowPage(page);
    }
}

// Writes the label and the edit together from m_pageIndex and closes the edit, so the next
// BeginEdit starts from the current number.
void CExportCfgWndBase::UpdatePageLabel() {
    if (m_pages.empty()) {
        StPageNum->SetText(L"1/1");
        EdPageNum->SetText(L"1");
    } else {
        StPageNum->SetText(std::to_wstring(m_pageIndex + 1) + L"/" + std::to_wstring(m_pages.size()));
        EdPageNum->SetText(std::to_wstring(m_pageIndex + 1));
    }
    SizeToContent(StPageNum.p);
    LayOutAndRepaint();
    EdPageNum->SetVisible(false);
    StPageNum->SetVisible(true);
}

void CExportCfgWndBase::ShowPage(int index) {
    ShowGeneratingHint();
    // The short delay returns to the message loop, which lets the hint be painted before the work
    // starts. The window may be closed by then, so self is compared with the live window before it
    // is used; the index is tested again because the list may have changed meanwhile.
    SetUITimeout(10, [self = this, live = LiveWindowOfClass(), index] {
        if (live() != self || index < 0 || index >= int(self->m_pages.size()))
            return;
        self->MakePageExporter(index);
    });
}

void CExportCfgWndBase::ShowGeneratingHint() {
    // The old picture is hidden so that it is not taken for the new settings.
    DpPaper->SetVisible(false);
    StMakePreviewHint->SetText(L"生成中...");
    SizeToContent(StMakePreviewHint.p);
    if (CXFrame* parent = StMakePreviewHint->GetParent()) {
        parent->Relayout();
        parent->Invalidate();
    }
    StMakePreviewHint->SetVisible(true);
}

void CExportCfgWndBase::SchedulePreview(UINT delayMs) {
    ShowGeneratingHint();
    // Uses the same test as ShowPage: the captured pointer is used only if that window is still
    // the live one.
    SetUITimeout(delayMs, [self = this, live = LiveWindowOfClass()] {
        if (live() == self)
            self->RenderAndShowPreview();
    });
}

SIZE CExportCfgWndBase::PreviewTargetSize() {
    CXFrame* parent = DpPaper->GetParent();
    if (!parent)
        return SIZE{0, 0};
    const RECT r = parent->GetRect();
    // The margin is left on each side and grows with the screen scaling. At normal scaling a 600 x
    // 400 parent gives 584 x 384. A small parent can give zero or less, which RenderAndShowPreview
    // tests for.
    const int margin = ScaleDpi(8);
    return SIZE{(r.right - r.left) - 2 * margin, (r.bottom - r.top) - 2 * margin};
}

void CExportCfgWndBase::RenderAndShowPreview() {
    const SIZE target = PreviewTargetSize();
    // Stays null when there is no room or no image could be rendered; ShowPreview answers that
    // with its failure text.
    std::shared_ptr<CQZGpBitmap> picture;
    if (target.cx > 0 && target.cy > 0) {
        if (std::shared_ptr<CQZImageData> image = RenderPicture(int(target.cx), int(target.cy)))
            picture = std::make_shared<CQZGpBitmap>(image);
    }
    ShowPreview(picture);
}

void CExportCfgWndBase::ShowPreview(std::shared_ptr<CQZGpBitmap> picture) {
    // Detached before m_preview is replaced, as in the destructor: the old bitmap may be freed by
    // the assignment while the frame still points into it.
    DpCadImage->SetBackground(nullptr);
    m_preview = std::move(picture);
    if (m_preview && m_preview->GetElement()) {
        CXFrame* parent = DpPaper->GetParent();
        const int pw = parent ? parent->GetWidth() : 0, ph = parent ? parent->GetHeight() : 0;
        const SIZE size = m_preview->GetElement()->GetSize();
        // Centres the paper in its parent: a 300 x 384 picture in 600 x 400 stands at 150, 8.
        const int left = (pw - int(size.cx)) / 2, top = (ph - int(size.cy)) / 2;
        // An absolutely placed frame stands at its margins.
        DpPaper->SetMargin(RECT{left, top, 0, 0}, false);
        DpPaper->SetRect(RECT{0, 0, int(size.cx), int(size.cy)}, false);
        DpCadImage->SetRect(RECT{0, 0, int(size.cx), int(size.cy)}, false);
        // The frame refers to the element of m_preview, which is why the bitmap is kept as a
        // member for as long as it is shown.
        DpCadImage->SetBackground(m_preview->GetElement());
        StMakePreviewHint->SetVisible(false);
        DpPaper->SetVisible(true);
        DpPreview->Relayout();
        DpPreview->Invalidate();
        return;
    }
    // Reached without a picture or with a bitmap that has no element; the hint stays in place of
    // the paper and now tells of the failure.
    DpPaper->SetVisible(false);
    StMakePreviewHint->SetText(L"生成预览图失败！");
    SizeToContent(StMakePreviewHint.p);
    if (CXFrame* hintParent = StMakePreviewHint->GetParent()) {
        hintParent->Relayout();
        hintParent->Invalidate();
    }
    StMakePreviewHint->SetVisible(true);
}

void CExportCfgWndBase::ApplyChange(Field field) {
    // Stored first, so that OnChangeApplied already finds the new value in place.
    StoreField(field);
    OnChangeApplied();
}

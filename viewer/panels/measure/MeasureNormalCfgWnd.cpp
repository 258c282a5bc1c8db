/*
 * Keeps at most one measure settings window alive and carries values between its controls, the
 * parameter hub and the configuration. Show closes the old window, prepares a new one and lets
 * Place fill the controls and set the height for the chosen option group. From then on clicks and
 * typed text arrive in OnControlEvent, which updates the controls and passes the value to the hub
 * or saves it in the configuration. Changes announced by the hub come back through
 * OnMeasureParamChanged, which only refreshes controls. Text size and arrowhead size share one set
 * of helpers, where the bool is true for text.
 */
#include "viewer/panels/measure/MeasureNormalCfgWnd.h"

#include <cmath>
#include <cstdio>
#include <cwchar>

#include "app/PVConfigMgr.h"
#include "kithost/KitDebugLog.h"
#include "kithost/VisualizeDevice.h"
#include "measure/MeasureDimensions.h"
#include "platform/win/WinUser.h"
#include "ui/controls/ControlSupport.h"
#include "ui/controls/XButton.h"
#include "ui/controls/XEdit.h"
#include "ui/controls/XStatic.h"
#include "ui/core/SkinLoader.h"
#include "view/MeasureNormalParamMge.h"
#include "viewer/docframe/ToolWindows.h"

namespace {

// These bounds hold for typed sizes only. The step buttons go through MeasureSizeAfterStep, which
// has its own floor of 1.0.
constexpr float kMinTypedSize = 0.01f;
constexpr float kMaxTypedSize = 10000000.0f;

// Holds the open window between calls and is null when there is none. Show and Close are the only
// places that change it.
XPtr<CMeasureNormalCfgWnd>& Instance() {
    static XPtr<CMeasureNormalCfgWnd> current;
    return current;
}

CPVConfigMgr& Cfg() {
    return *CPVConfigMgr::GetInstance();
}

// The label takes the text, is sized to it and its box is laid out again.
void ShowLabelText(CXFrame* label, const std::wstring& text) {
    // A null label or one that is not a CXStatic fails the cast, so a control absent from the skin
    // is skipped here.
    auto* st = dynamic_cast<CXStatic*>(label);
    if (!st) {
        return;
    }
    st->SetText(text);
    if (CXFrame* parent = st->GetParent()) {
        parent->Relayout();
        parent->Invalidate();
    } else {
        st->Invalidate();
    }
}

std::wstring TwoDecimals(double v) {
    // The largest float has 39 digits before the point, so with the point and two decimals any
    // size passed here fits in 64 characters.
    wchar_t buffer[64];
    std::swprintf(buffer, 64, L"%.2f", v);
    return buffer;
}

}  // namespace

// With a unit of 1, a minus step takes 2.5 to 1.5, and the next one gives 0.5, which is replaced
// by 1.0. The same floor lifts a typed 0.5 to 1.0 on a minus step.
float MeasureSizeAfterStep(double size, double unit, bool plus) {
    if (plus) {
        // Scaling by 100 before rounding leaves two decimals: 12.3456 plus 1 becomes 1334.56, then
        // 1335, then 13.35.
        return float(std::round((size + unit) * 100.0) / 100.0);
    }
    const double d = size - unit;
    return d > 1.0 ? float(std::round(d * 100.0) / 100.0) : 1.0f;
}

// CommitSize relies on corrected being empty to leave the field alone. "12.5abc" gives 12.5 and no
// correction, ".5" gives 0.5, and "-3" has no leading digits, so it ends as 0.01 with a
// correction.
float ParseMeasureSizeText(const std::wstring& text, std::wstring& corrected) {
    corrected.clear();
    if (text.empty()) {
        corrected = L"0.01";
        return kMinTypedSize;
    }
    // Only the leading decimal number counts: digits, one point, digits.
    std::size_t end = 0;
    while (end < text.size() && std::iswdigit(text[end])) {
        ++end;
    }
    // One point is taken at most, so "1.2.3" stops before the second point and reads as 1.2.
    if (end < text.size() && text[end] == L'.') {
        ++end;
        while (end < text.size() && std::iswdigit(text[end])) {
            ++end;
        }
    }
    const std::wstring number = text.substr(0, end);
    // No digits, or a lone point, counts as zero, which the next check raises to the minimum.
    float value = number.empty() || number == L"." ? 0.0f : std::wcstof(number.c_str(), nullptr);
    if (!(value >= kMinTypedSize)) {
        corrected = L"0.01";
        return kMinTypedSize;
    }
    // A digit string too long for a float comes back from wcstof as infinity, and this test brings
    // it down to the maximum as well.
    if (value > kMaxTypedSize) {
        corrected = L"10000000.0";
        return kMaxTypedSize;
    }
    return value;
}

std::wstring MeasurePrecisionSample(int decimals) {
    if (decimals <= 0) {
        return L"0";
    }
    wchar_t format[16];
    // The doubled percent sign survives this first pass, so 2 decimals build the format "%.2f",
    // which then prints 0.0 as "0.00".
    std::swprintf(format, 16, L"%%.%df", decimals);
    wchar_t buffer[32];
    std::swprintf(buffer, 32, format, 0.0);
    return buffer;
}

// The window's own IID is answered here with an added reference that the caller must release.
// Other IIDs go to the base, and a null out pointer is refused before anything is written.
HRESULT STDMETHODCALLTYPE CMeasureNormalCfgWnd::QueryInterface(REFIID iid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    if (iid == IID_CMeasureNormalCfgWnd) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CXWindow::QueryInterface(iid, object);
}

CMeasureNormalCfgWnd* CMeasureNormalCfgWnd::Current() {
    return Instance().p;
}

int CMeasureNormalCfgWnd::CurrentSection() {
    return Instance() ? Instance()->m_section : 0;
}

// The returned pointer is borrowed: the static reference owns the window, so a caller must not use
// it after Close or another Show. Null means the preparation failed.
CMeasureNormalCfgWnd* CMeasureNormalCfgWnd::Show(HWND host, ICadViewWndBase* view,
                                                 std::shared_ptr<CVisualizeDevice> device,
                                                 std::shared_ptr<ICadViewEditor> editor, int topOffset,
                                                 std::shared_ptr<CMeasureNormalParamMge> hub, int section) {
    Close();
    XPtr<CMeasureNormalCfgWnd> window(new CMeasureNormalCfgWnd());
    // Registered before Prepare, so that the Close on the failure path finds the half-made window
    // and takes it down.
    Instance() = window;
    if (!window->Prepare(host, view, std::move(device), std::move(editor), topOffset, std::move(hub))) {
        LogDebug(L"MeasureNormalCfgWnd: the window could not be made");
        Close();
        return nullptr;
    }
    // Place needs the bound controls and the hub, so it can only follow a successful Prepare.
    window->Place(section);
    return window.p;
}

// Can be called at any time and does nothing when no window is open. The local reference keeps the
// object alive for the steps after the static one is dropped.
void CMeasureNormalCfgWnd::Close() {
    XPtr<CMeasureNormalCfgWnd> window = Instance();
    if (!window) {
        return;
    }
    StopFollowingMainWindow(window.p);
    // Cleared before DestroyWindow: if the destruction reaches OnClosed, the comparison there
    // fails and Close is not entered a second time.
    Instance() = nullptr;
    // The hub must stop notifying this window before its controls go away.
    if (window->m_hub) {
        window->m_hub->Unsubscribe(window.p);
    }
    if (window->m_hWnd) {
        window->DestroyWindow();
    }
    window->m_view = nullptr;
}

// Covers a window that is closed without going through Close. The comparison keeps an old window
// from closing the one that has replaced it.
void CMeasureNormalCfgWnd::OnClosed() {
    if (Instance().p == this) {
        Close();
    }
}

// Fails when the skin cannot be loaded or yields no root frame. The names passed to Bind are
// lookup keys and must match the skin letter for letter, so respelling one here alone would lose
// its control.
HRESULT CMeasureNormalCfgWnd::OnCreate() {
    if (FAILED(LoadSkinElement(L"\\Viewer\\docframe\\measurenormalcfgwnd.xml", "MeasureNormalCfgWnd", this)) ||
        !GetRootFrame()) {
        return E_FAIL;
    }
    BuildLayerRow();
    m_container = Bind(L"Contaner");
    m_decPrecision = Bind(L"btnDecMPrecision", kButtonClick);
    m_precisionBox = Bind(L"dpMPrecision");
    m_precisionLabel = Bind(L"stMPrecision");
    m_addPrecision = Bind(L"btnAddMPrecision", kButtonClick);
    m_decText = Bind(L"btnDecMTextSize", kButtonClick);
    m_textBox = Bind(L"dpMTextSize", kFrameEventLButtonDown);
    m_textLabel = Bind(L"stMTextSize");
    m_textEdit = Bind(L"edMTextSize", kEditEventChar);
    m_addText = Bind(L"btnAddMTextSize", kButtonClick);
    m_decArrow = Bind(L"btnDecMArrowheadSize", kButtonClick);
    m_arrowBox = Bind(L"dpMArrowheadSize", kFrameEventLButtonDown);
    m_arrowLabel = Bind(L"stMArrowheadSize");
    m_arrowEdit = Bind(L"edMArrowheadSize", kEditEventChar);
    m_addArrow = Bind(L"btnAddMArrowheadSize", kButtonClick);
    m_autoSize = Bind(L"btnMeasureAutoSize", kButtonClick);
    m_changeAll = Bind(L"btnChgAllMeasure", kButtonClick);
    m_moreSetting = Bind(L"btnMoreSetting", kButtonClick);
    m_moreItem = Bind(L"dpMoreItem");
    m_lengthItem = Bind(L"dpMLenghtItem");
    m_aligned = Bind(L"ckMLAligned", kAsyncChangeEvent);
    m_rotated = Bind(L"ckMLRotated", kAsyncChangeEvent);
    m_angularItem = Bind(L"dpMAngularItem");
    m_twoLine = Bind(L"ckMATwoLine", kAsyncChangeEvent);
    m_threePoint = Bind(L"ckMAThreePoint", kAsyncChangeEvent);
    m_polylineItem = Bind(L"dpMPolylineItem");
    m_totalDim = Bind(L"btnMPLTotalDim", kButtonClick);
    m_eachSegDim = Bind(L"btnMPLEachSegDim", kButtonClick);
    // Bind above attached the character event to the edits. They also need the loss of focus,
    // which commits the typed size, so that observer is added here and recorded in m_bound.
    for (CXFrame* edit : {m_textEdit.p, m_arrowEdit.p}) {
        if (edit) {
            edit->AddEventObserver(kEditEventKillFocus, &m_observer);
            m_bound.emplace_back(edit, kEditEventKillFocus);
        }
    }
    if (m_precisionBox) {
        // Precision has no edit field; it changes only through the plus and minus buttons.
        m_precisionBox->SetEnable(false);
    }
    if (m_precisionLabel) {
        m_precisionLabel->SetHitTestTransparent();
        m_precisionLabel->SetVisible(true);
    }
    // A click on a shown size reaches the box beneath, which opens the edit.
    for (CXFrame* label : {m_textLabel.p, m_arrowLabel.p}) {
        if (label) {
            label->SetHitTestTransparent();
        }
    }
    return S_OK;
}

// Fills the controls from the hub and the configuration, picks the option group, and shows the
// window last, when its final height is known.
void CMeasureNormalCfgWnd::Place(int section) {
    if (m_hub) {
        ShowAutoSize(m_hub->IsMeasureAutoSize());
        ShowPrecision(m_hub->GetPrecision());
        ShowTextSize(m_hub->GetMeasureTextSize());
        ShowArrowheadSize(m_hub->GetMeasureArrowSize());
    }
    // Both boxes of a pair are set from one flag, so exactly one starts checked. OnPairChecked
    // keeps it that way afterwards.
    const bool aligned = Cfg().ismeasurelenaligned != 0;
    SetCheckState(m_aligned.p, aligned);
    SetCheckState(m_rotated.p, !aligned);
    const bool twoLine = Cfg().ismeasureangulartl != 0;
    SetCheckState(m_twoLine.p, twoLine);
    SetCheckState(m_threePoint.p, !twoLine);
    SetSwitchState(m_totalDim.p, Cfg().ismpltotaldim != 0);
    SetSwitchState(m_eachSegDim.p, Cfg().ismpleachsegdim != 0);

    // A section outside 1 to 3 becomes 0, which shows no option group and adds no height.
    m_section = section >= 1 && section <= 3 ? section : 0;
    CXFrame* shown = m_section == 1 ? m_lengthItem.p : m_section == 2 ? m_angularItem.p
                                                     : m_section == 3 ? m_polylineItem.p : nullptr;
    for (CXFrame* item : {m_lengthItem.p, m_angularItem.p, m_polylineItem.p}) {
        if (item) {
            item->SetVisible(item == shown);
        }
    }
    m_extraHeight = 0;
    if (m_moreItem) {
        m_moreItem->SetVisible(shown != nullptr);
    }
    if (shown) {
        const RECT margin = shown->GetMargin();
        // A group 60 high with margins of 4 and 6 gives 70. The same 70 goes to the surrounding
        // item, the container and the window, so the three stay in step.
        m_extraHeight = shown->GetHeight() + margin.top + margin.bottom;
        if (m_moreItem) {
            m_moreItem->SetHeight(m_extraHeight, false);
        }
        if (m_container) {
            // This adds to the current height, so Place must run once per window; a second run
            // would add the group again. Show makes a new window each time.
            m_container->SetHeight(m_container->GetHeight() + m_extraHeight, false);
        }
        if (CXFrame* root = GetRootFrame()) {
            RequestLayout(root);
        }
    }
    const RECT skin = GetInitialRect();
    ShowAt(skin.right - skin.left, skin.bottom - skin.top + m_extraHeight);
}

void CMeasureNormalCfgWnd::ShowPrecision(int decimals) {
    ShowLabelText(m_precisionLabel.p, MeasurePrecisionSample(decimals));
}

// Puts one size into both the label and its edit, then leaves the label showing. The edit
// therefore starts from the current value when it is next opened.
void CMeasureNormalCfgWnd::ShowSize(bool text, float size) {
    const std::wstring shown = TwoDecimals(size);
    CXFrame* label = text ? m_textLabel.p : m_arrowLabel.p;
    ShowLabelText(label, shown);
    if (auto* edit = dynamic_cast<CXEdit*>(text ? m_textEdit.p : m_arrowEdit.p)) {
        edit->SetText(shown);
        edit->SetVisible(false);
    }
    if (label) {
        label->SetVisible(true);
    }
}

void CMeasureNormalCfgWnd::ShowTextSize(float size) {
    ShowSize(true, size);
}

void CMeasureNormalCfgWnd::ShowArrowheadSize(float size) {
    ShowSize(false, size);
}

// Disabling the two boxes also blocks typing, because OpenSizeEdit refuses a disabled box.
void CMeasureNormalCfgWnd::ShowAutoSize(bool on) {
    SetSwitchState(m_autoSize.p, on);
    for (CXFrame* control : {m_addText.p, m_textBox.p, m_decText.p, m_addArrow.p, m_arrowBox.p, m_decArrow.p}) {
        if (control) {
            control->SetEnable(!on);
        }
    }
}

// The step width is the hub's view unit. The new size is shown before it is stored, and without a
// hub the click has no effect.
void CMeasureNormalCfgWnd::StepSize(bool text, bool plus) {
    if (!m_hub) {
        return;
    }
    const double size = text ? m_hub->GetMeasureTextSize() : m_hub->GetMeasureArrowSize();
    const float next = MeasureSizeAfterStep(size, m_hub->GetViewUnit(), plus);
    ShowSize(text, next);
    if (text) {
        m_hub->SetMeasureTextSize(this, next);
    } else {
        m_hub->SetMeasureArrowSize(next);
    }
}

void CMeasureNormalCfgWnd::OpenSizeEdit(bool text) {
    auto* edit = dynamic_cast<CXEdit*>(text ? m_textEdit.p : m_arrowEdit.p);
    CXFrame* label = text ? m_textLabel.p : m_arrowLabel.p;
    CXFrame* box = text ? m_textBox.p : m_arrowBox.p;
    // Nothing happens without an edit, while automatic sizing has disabled the box, or when the
    // edit is already in use, so a repeated click does not restart the typing.
    if (!edit || (box && !box->IsEnabled()) || (edit->IsVisible() && edit->HasFocus())) {
        return;
    }
    if (label) {
        label->SetVisible(false);
    }
    edit->SetVisible(true);
    // The qualified call runs the CXChildWnd version directly. It comes before SetFocus so that
    // the edit is laid out when it takes the focus.
    edit->CXChildWnd::Relayout();
    edit->SetFocus(true);
    if (HWND hwnd = edit->GetChildHwnd()) {
        // The click that opened the edit went to the box, so it is posted again to the native edit
        // window in that window's own coordinates. The caret then lands where the user clicked.
        POINT p = CursorScreenPos();
        ::ScreenToClient(hwnd, &p);
        ::PostMessageW(hwnd, WM_LBUTTONDOWN, 0, MAKELPARAM(p.x, p.y));
    }
}

// Lets digits, the point and backspace through and handles Enter and Escape. Nothing is filtered
// while Ctrl is down, so shortcuts such as copy and paste get past; pasted text is checked later
// by ParseMeasureSizeText.
UINT CMeasureNormalCfgWnd::FilterChar(bool text, INT_PTR param) {
    auto* ch = reinterpret_cast<TXEditChar*>(param);
    if (!ch || !ch->Char || (::GetAsyncKeyState(VK_CONTROL) & 0x8000)) {
        return 0;
    }
    const unsigned long long c = *ch->Char;
    if (c == 13) {
        CommitSize(text);
        return 0;
    }
    // Escape is handed to the view as a key press, and nothing is committed here.
    if (c == 27) {
        if (HWND viewWindow = m_view ? m_view->GetHwnd() : nullptr) {
            ::PostMessageW(viewWindow, WM_KEYDOWN, 27, 0);
        }
        return 0;
    }
    // 8 is backspace. A second point is allowed while typing, since the parser stops in front of
    // it.
    const bool pass = c == 8 || c == L'.' || (c >= L'0' && c <= L'9');
    if (!pass) {
        *ch->Char = 0;
        // The character is zeroed and also marked handled, so the edit does not insert it.
        ch->Handled = TRUE;
    }
    return 0;
}

// Reached by Enter, by loss of focus and through the two public Commit methods. It needs both the
// edit and the hub, otherwise nothing changes.
void CMeasureNormalCfgWnd::CommitSize(bool text) {
    auto* edit = dynamic_cast<CXEdit*>(text ? m_textEdit.p : m_arrowEdit.p);
    CXFrame* label = text ? m_textLabel.p : m_arrowLabel.p;
    if (!edit || !m_hub) {
        return;
    }
    // After a loss of focus the label takes the edit's place at once. On Enter the edit still has
    // the focus, so this step is skipped.
    if (::GetFocus() != edit->GetChildHwnd()) {
        edit->SetVisible(false);
        if (label) {
            label->SetVisible(true);
        }
    }
    std::wstring corrected;
    const float value = ParseMeasureSizeText(edit->GetText(), corrected);
    if (!corrected.empty()) {
        edit->SetText(corrected);
    }
    // The label is rounded but the hub receives the parsed value: a typed 2.347 shows as 2.35 and
    // is stored as 2.347.
    ShowLabelText(label, TwoDecimals(value));
    // The change returns here as id 1, which shows both sizes and hides both edits.
    if (text) {
        m_hub->SetMeasureTextSize(this, value);
    } else {
        m_hub->SetMeasureArrowSize(value);
    }
}

void CMeasureNormalCfgWnd::ApplyToAllDimensions() {
    OdDbDatabasePtr db = m_view ? m_view->GetDatabase() : OdDbDatabasePtr();
    // The device's database comes first and the view's is the fallback. The smart pointer db holds
    // the latter during the call.
    OdDbDatabase* target = m_device && m_device->GetDatabase() ? m_device->GetDatabase() : db.get();
    const bool ok = ApplySettingsToAllMeasureDimensions(target, m_hub, m_view);
    // The outcome is only reported through the view, so without one the method ends silently.
    if (!m_view) {
        return;
    }
    if (!ok) {
        // The kit's change was undone: the drawing is as it was.
        m_view->ShowOperateHintBox(L"修改全图标注失败", 2);
        return;
    }
    m_view->InvalidateModel(false);
    m_view->Invalidate(true);
    m_view->ShowOperateHintBox(L"修改全图标注完成", 0);
}

// Runs after the click has already changed the box. With aligned checked, a click on rotated
// arrives with rotated checked, clears aligned and calls store(false). The value is stored only
// when the choice really changes.
void CMeasureNormalCfgWnd::OnPairChecked(CXFrame* clicked, CXFrame* other, const std::function<void(bool)>& store,
                                         bool value) {
    if (!IsChecked(clicked)) {
        // One of the pair is always chosen: the click on the checked box is taken back.
        SetCheckState(clicked, true);
        return;
    }
    SetCheckState(other, false);
    store(value);
}

UINT CMeasureNormalCfgWnd::OnControlEvent(int id, CXElement* sender, INT_PTR param) {
    // Holds the window until the handler returns, even if one of the calls below closes it.
    XPtr<CMeasureNormalCfgWnd> keep(this);
    // The null test keeps a control that was not bound from matching a null sender.
    auto is = [sender](const XPtr<CXFrame>& frame) {
        return frame && sender == static_cast<CXElement*>(frame.p);
    };
    if (id == kButtonClick) {
        if (is(m_close)) {
            CloseLater();
        } else if (is(m_layerMge)) {
            OpenMeasureLayerMge();
        } else if (is(m_addPrecision) || is(m_decPrecision)) {
            if (!m_hub) {
                return 0;
            }
            const int p = m_hub->GetPrecision();
            const int next = is(m_addPrecision) ? p + 1 : p - 1;
            // Precision stays within 0 to 6. Plus at 6 would give 7, so it returns before anything
            // is shown or stored.
            if (next < 0 || next > 6) {
                return 0;
            }
            ShowPrecision(next);
            m_hub->SetPrecision(this, next);
        } else if (is(m_addText) || is(m_decText)) {
            StepSize(true, is(m_addText));
        } else if (is(m_addArrow) || is(m_decArrow)) {
            StepSize(false, is(m_addArrow));
        } else if (is(m_autoSize)) {
            if (!m_hub) {
                return 0;
            }
            if (IsSwitchOn(m_autoSize.p)) {
                SetSwitchState(m_autoSize.p, false);
                m_hub->SetMeasureAutoSize(this, false);
            } else {
                SetSwitchState(m_autoSize.p, true);
                m_hub->SetMeasureAutoSize(this, true);
                // Both sizes are read back from the hub after automatic sizing is turned on, since
                // they may no longer be the ones on show.
                ShowTextSize(m_hub->GetMeasureTextSize());
                ShowArrowheadSize(m_hub->GetMeasureArrowSize());
            }
            // The switch and the enabled state finally follow the hub's answer, not the click.
            ShowAutoSize(m_hub->IsMeasureAutoSize());
        } else if (is(m_changeAll)) {
            ApplyToAllDimensions();
        } else if (is(m_moreSetting)) {
            if (m_view) {
                m_view->ShowSettingWnd();
            }
        } else if (is(m_totalDim)) {
            const bool on = !IsSwitchOn(m_totalDim.p);
            SetSwitchState(m_totalDim.p, on);
            // This option is written straight to the configuration and saved, while the
            // per-segment one below goes through the hub.
            Cfg().ismpltotaldim = on ? 1 : 0;
            Cfg().Save();
        } else if (is(m_eachSegDim)) {
            const bool on = !IsSwitchOn(m_eachSegDim.p);
            SetSwitchState(m_eachSegDim.p, on);
            if (m_hub) {
                m_hub->SetMplEachSegDim(this, on ? 1 : 0);
            }
        }
        return 0;
    }
    if (id == kAsyncChangeEvent) {
        auto storeAligned = [](bool v) {
            Cfg().ismeasurelenaligned = v ? 1 : 0;
            Cfg().Save();
        };
        auto storeAngular = [this](bool v) {
            if (m_hub) {
                m_hub->SetMeasureAngularTl(this, v ? 1 : 0);
            }
        };
        if (is(m_aligned)) {
            OnPairChecked(m_aligned.p, m_rotated.p, storeAligned, true);
        } else if (is(m_rotated)) {
            OnPairChecked(m_rotated.p, m_aligned.p, storeAligned, false);
        } else if (is(m_twoLine)) {
            OnPairChecked(m_twoLine.p, m_threePoint.p, storeAngular, true);
        } else if (is(m_threePoint)) {
            OnPairChecked(m_threePoint.p, m_twoLine.p, storeAngular, false);
        }
        return 0;
    }
    if (id == kFrameEventLButtonDown) {
        if (is(m_textBox)) {
            OpenSizeEdit(true);
        } else if (is(m_arrowBox)) {
            OpenSizeEdit(false);
        }
        return 0;
    }
    if (id == kEditEventChar) {
        if (is(m_textEdit)) {
            return FilterChar(true, param);
        }
        if (is(m_arrowEdit)) {
            return FilterChar(false, param);
        }
        return 0;
    }
    if (id == kEditEventKillFocus) {
        // An edit that is already hidden has had its value settled, so losing the focus then must
        // not commit it again.
        if (is(m_textEdit) && m_textEdit->IsVisible()) {
            CommitSize(true);
        } else if (is(m_arrowEdit) && m_arrowEdit->IsVisible()) {
            CommitSize(false);
        }
    }
    return 0;
}

// Only reads from the hub and refreshes controls. Calling a setter from here could set off another
// notification.
void CMeasureNormalCfgWnd::OnMeasureParamChanged(int id) {
    if (!m_hub) {
        return;
    }
    switch (id) {
        case kMNPPrecision:
            ShowPrecision(m_hub->GetPrecision());
            break;
        case kMNPMeasureSize:
            ShowTextSize(m_hub->GetMeasureTextSize());
            ShowArrowheadSize(m_hub->GetMeasureArrowSize());
            break;
        case kMNPMeasureAutoSize:
            ShowAutoSize(m_hub->IsMeasureAutoSize());
            break;
        default:
            break;
    }
}

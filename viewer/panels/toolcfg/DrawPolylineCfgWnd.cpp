/*
 * Fills the polyline tool's settings window from the tool's record and writes the user's choices
 * back into it. Show stores the record and shows its values in the controls built by BuildContent.
 * User events arrive in OnOwnControl, which handles the line and arc boxes itself and sends both
 * ways of choosing a width, preset list and typed edit, through SetWidth. That one path stores the
 * width, refreshes list and edit together and notifies the tool. The three widths share one index
 * across panels, lists, edits and record fields.
 */
#include "viewer/panels/toolcfg/DrawPolylineCfgWnd.h"

#include <cstdio>

#include "app/DebugLog.h"
#include "draw/ToolParams.h"
#include "ui/core/DpiScale.h"
#include "view/MeasureNormalParamMge.h"

// The lists are filled in this order, and WidthOfText looks an entry up by its exact text, so text
// and number must be changed together. The size 23 is repeated in the header's declaration.
const std::array<TPolylineWidthPreset, 23> kPolylineWidthPresets = {{
    {L"当前视图0.05毫米", 0.05}, {L"当前视图0.09毫米", 0.09}, {L"当前视图0.13毫米", 0.13},
    {L"当前视图0.15毫米", 0.15}, {L"当前视图0.18毫米", 0.18}, {L"当前视图0.20毫米", 0.2},
    {L"当前视图0.25毫米", 0.25}, {L"当前视图0.30毫米", 0.3},  {L"当前视图0.35毫米", 0.35},
    {L"当前视图0.40毫米", 0.4},  {L"当前视图0.50毫米", 0.5},  {L"当前视图0.53毫米", 0.53},
    {L"当前视图0.60毫米", 0.6},  {L"当前视图0.70毫米", 0.7},  {L"当前视图0.80毫米", 0.8},
    {L"当前视图0.90毫米", 0.9},  {L"当前视图1.00毫米", 1.0},  {L"当前视图1.06毫米", 1.06},
    {L"当前视图1.20毫米", 1.2},  {L"当前视图1.40毫米", 1.4},  {L"当前视图1.58毫米", 1.58},
    {L"当前视图2.00毫米", 2.0},  {L"当前视图2.11毫米", 2.11},
}};

namespace {

int Scaled(int v) {
    return GetDpiScale()->ScaleValue(v);
}

// Indexed by kWidthConstant, kWidthStart and kWidthEnd, so the order here must follow that enum.
const wchar_t* const kWidthPanels[3] = {L"dpConstantWidth", L"dpStartWidth", L"dpEndWidth"};

}  // namespace

// The base length is the drawing length of one millimetre in the view: the 0.25 preset with a base
// length of 100 gives 25.
double CDrawPolylineCfgWnd::WidthOfText(const std::wstring& text, double baseLength) {
    for (const TPolylineWidthPreset& preset : kPolylineWidthPresets) {
        if (text == preset.text) {
            return baseLength * preset.millimetres;
        }
    }
    return 0.0;
}

CDrawPolylineCfgWnd* CDrawPolylineCfgWnd::Show(HWND host, ICadViewWndBase* view,
                                               std::shared_ptr<CVisualizeDevice> device,
                                               std::shared_ptr<ICadViewEditor> editor, int topOffset,
                                               std::shared_ptr<CMeasureNormalParamMge> hub,
                                               std::shared_ptr<CDEPolylineParam> record) {
    XPtr<CDrawPolylineCfgWnd> window = TToolCfgWndInstance<CDrawPolylineCfgWnd>::Begin();
    // Copied before record is moved into Attach below; after the move the parameter can no longer
    // be relied on.
    window->m_poly = record;
    window->Attach(view, std::move(device), std::move(editor), std::move(hub), std::move(record));
    if (!window->MakeNative(host)) {
        Close();
        return nullptr;
    }
    // The record's values go into the controls before the hub is subscribed and the window is
    // placed, so it appears already filled.
    window->UpdateSegmentTypeChecks();
    window->ShowConstantWidth();
    window->ShowStartWidth();
    window->ShowEndWidth();
    window->SubscribeHub();
    window->PlaceAndShow(host, topOffset, 0);
    StartToolCfgWndFollow(window.p);
    return window.p;
}

void CDrawPolylineCfgWnd::BuildContent() {
    m_line = BindAs<CXCheckBox>(L"ckLine", 400);
    m_arc = BindAs<CXCheckBox>(L"ckArc", 400);
    // Without a view there is no database to ask, and the line rows get a null layer id instead of
    // the current layer.
    OdDbDatabasePtr db = m_view ? m_view->GetDatabase() : OdDbDatabasePtr();
    BuildLineRows(true, db ? db->getCLAYER() : OdDbObjectId());
    for (int i = 0; i < 3; ++i) {
        m_widthPanel[i] = Bind(kWidthPanels[i]);
        CXFrame* panel = m_widthPanel[i].p;
        // A width whose panel is not found keeps its list and edit null; ShowWidth and
        // OnOwnControl allow for that.
        if (!panel) {
            continue;
        }
        XPtr<CXComboBox> box(new CXComboBox());
        box->SetDockType(kDockFill);
        ApplyComboBoxLook(box.p);
        box->SetItemHeight(Scaled(24));
        box->SetMaxVisibleItems(10);
        box->SetListPadding(RECT{Scaled(1), Scaled(4), Scaled(1), Scaled(4)});
        for (const TPolylineWidthPreset& preset : kPolylineWidthPresets) {
            box->AddString(preset.text);
        }
        panel->AddChild(static_cast<CXFrame*>(box.p));
        Observe(box.p, kComboTextChanged);
        m_widthBox[i] = box;

        // The typed width lies over the box's text, leaving its arrow free.
        XPtr<CQZEditEx> edit(new CQZEditEx());
        SetUpEdit(edit.p);
        edit->SetDockType(kDockAbsolute2);
        edit->NormalBkgnd = nullptr;
        edit->HotBkgnd = nullptr;
        edit->EditingBkgnd = nullptr;
        edit->SetNormalBkColor(0xFFFFFF);
        edit->SetHotBkColor(0xFFFFFF);
        edit->SetFocusBkColor(0xFFFFFF);
        edit->SetPadding(RECT{0, 0, 0, 0});
        // The edit's size is taken from the panel once, here. With unscaled values a panel of 120
        // by 24 gives an edit of 84 by 22; a panel narrower than 36 gives width 0, not a negative
        // one.
        const int width = panel->GetWidth();
        const int height = panel->GetHeight();
        // Placed absolutely: the margin gives its corner, the rectangle its size.
        edit->SetMargin(RECT{Scaled(8), Scaled(1), 0, 0}, false);
        edit->SetRect(RECT{0, 0, std::max(0, width - Scaled(36)), std::max(0, height - Scaled(2))}, false);
        edit->SetRealRange(std::make_shared<double>(0.0), nullptr);
        edit->Create(panel, CQZEditEx::kReal);
        edit->SetCursorType(3);
        Observe(edit.p, kEditExCommit);
        m_widthEdit[i] = edit;
    }
}

// Returns a reference into the shared record, so assigning to it changes the tool's data. The
// caller must have checked m_poly; an index other than start or end means the constant width.
double& CDrawPolylineCfgWnd::Width(int which) {
    switch (which) {
        case kWidthStart:
            return m_poly->m_startWidth;
        case kWidthEnd:
            return m_poly->m_endWidth;
        default:
            return m_poly->m_constantWidth;
    }
}

void CDrawPolylineCfgWnd::UpdateSegmentTypeChecks() {
    if (!m_poly) {
        return;
    }
    // Kind 0 is arc and any other value shows as line; OnOwnControl writes only 1 or 0.
    const bool line = m_poly->m_segmentKind != 0;
    SetChecked(m_line.p, line);
    SetChecked(m_arc.p, !line);
}

void CDrawPolylineCfgWnd::ShowWidth(int which) {
    if (!m_poly) {
        return;
    }
    const double width = Width(which);
    if (m_widthEdit[which]) {
        m_widthEdit[which]->SetRealValue(width);
    }
    if (m_widthBox[which]) {
        wchar_t text[64];
        // %g keeps six significant digits, so 12.3456789 shows as 12.3457 in the list while the
        // record keeps the full value.
        std::swprintf(text, 64, L"%g", width);
        m_widthBox[which]->SetText(text);
    }
}

void CDrawPolylineCfgWnd::SetWidth(int which, double width) {
    Width(which) = width;
    ShowWidth(which);
    // The debug log tells which width the user set and to what, as the window shows it.
    LogDebugLine(L"Polyline width %d set to %g", which, width);
    // Shifted by one because 0 announces the segment kind: kWidthEnd, 2, is sent as 3.
    Notify(which + 1);
}

bool CDrawPolylineCfgWnd::OnOwnControl(int id, CXElement* sender, INT_PTR) {
    auto is = [sender](CXElement* element) { return element && sender == element; };
    // Both check boxes are bound with id 400, so only the sender tells them apart.
    if (id == 400 && (is(m_line.p) || is(m_arc.p))) {
        const bool line = is(m_line.p);
        CXCheckBox* picked = line ? m_line.p : m_arc.p;
        if (!IsChecked(picked)) {
            SetChecked(picked, true);  // a radio pair: the checked box stays checked
            return true;
        }
        SetChecked(line ? m_arc.p : m_line.p, false);
        if (m_poly) {
            m_poly->m_segmentKind = line ? 1 : 0;
        }
        Notify(0);
        return true;
    }
    if (!m_poly) {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        if (id == kComboTextChanged && is(m_widthBox[i].p)) {
            // The preset becomes a plain length: 0.50 with a view unit of 100 stores 50, and the
            // list then shows 50 instead of the preset's text. Without a hub the factor is 1.
            SetWidth(i, WidthOfText(m_widthBox[i]->GetText(), m_hub ? m_hub->GetViewUnit() : 1.0));
            return true;
        }
        if (id == kEditExCommit && is(m_widthEdit[i].p)) {
            CQZEditEx* edit = m_widthEdit[i].p;
            // An untouched edit, or a text that gives no width, leaves the record alone.
            if (edit->ChangedByUser && edit->RealValue) {
                // Cleared first, so a further commit without new typing does not store and
                // announce the width again.
                edit->ChangedByUser = 0;
                SetWidth(i, std::max(0.0, *edit->RealValue));
            }
            return true;
        }
    }
    return false;
}

/*
 * Shows the modal window that asks for the size of a new table and turns the answers into a table
 * object. OnSkinLoaded puts one edit field into each panel found in the skin, and RunModal then
 * fills in start values scaled by the view unit. After OK, Show calls BuildTable, which reads the
 * same field objects, so typed values have to be committed before the window finishes. Any other
 * modal result yields no table.
 */
#include "viewer/panels/DrawTableCfgWnd.h"

#include <algorithm>
#include <cmath>

#include "app/StringHelpers.h"
#include "app/windows/WindowShadow.h"
#include "controls/ControlClasses.h"
#include "controls/CstmComboBoxBase.h"
#include "platform/win/WinUser.h"
#include "ui/controls/XButton.h"
#include "view/MeasureNormalParamMge.h"

namespace {

// The order must match the Field enum: the same index picks the panel name, the panel, the edit
// field and its kind.
constexpr const wchar_t* kPanelNames[CDrawTableCfgWnd::kFieldCount] = {
    L"dpColumnCount", L"dpColumnWidth", L"dpRowCount", L"dpRowHeight", L"dpTableTitle"};
// These limits bound what can be typed for width and height and also the start values; the lower
// one is the floor in BuildTable too.
constexpr double kSizeMin = 0.01;
constexpr double kSizeMax = 10000000.0;

// Start values are multiplied by the view unit and can leave the permitted range: with a unit of
// 0.0001 a width of 30 becomes 0.003 and is raised to 0.01.
double ClampSize(double v) {
    return std::clamp(v, kSizeMin, kSizeMax);
}

// The fallback covers both a field that was never created and one that holds no value.
int IntOr(const CQZEditEx* field, int fallback) {
    return field && field->IntValue ? *field->IntValue : fallback;
}

double RealOr(const CQZEditEx* field, double fallback) {
    return field && field->RealValue ? *field->RealValue : fallback;
}

}  // namespace

CDrawTableCfgWnd::CDrawTableCfgWnd() : CShellBox(L"\\Viewer\\docframe\\drawtablecfgwnd.xml", "DrawTableCfgWnd") {}

CDrawTableCfgWnd::~CDrawTableCfgWnd() = default;

HRESULT CDrawTableCfgWnd::QueryInterface(REFIID iid, void** object) {
    // The caller receives the CXElement view of the object together with a reference it has to
    // release. A null target or another interface id goes to the base class.
    if (object && iid == IID_CDrawTableCfgWnd) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CXWindow::QueryInterface(iid, object);
}

BOOL CDrawTableCfgWnd::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                            DWORD mapId) {
    // The press check is limited to the default message map, and the message still travels on to
    // the base class afterwards.
    if (mapId == 0) {
        EndEditOnPress(hWnd, msg);
    }
    return CShellBox::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
}

void CDrawTableCfgWnd::OnSkinLoaded() {
    m_close = FindControl(L"BtnClose");
    m_ok = FindControl(L"btnOK");
    m_cancel = FindControl(L"btnCancel");
    Observe(m_close, kButtonClick);
    Observe(m_ok, kButtonClick);
    Observe(m_cancel, kButtonClick);
    for (int i = 0; i < kFieldCount; ++i) {
        m_panels[i] = FindControl(kPanelNames[i]);
        if (!m_panels[i]) {
            continue;  // a missing panel keeps its field's start value
        }
        XPtr<CQZEditEx> field(new CQZEditEx());
        const RECT panel = m_panels[i]->GetRect();
        field->SetDockType(kDockFill);
        field->SetRect(RECT{0, 0, panel.right - panel.left, panel.bottom - panel.top}, false);
        field->SetMargin(RECT{0, 0, 0, 0}, false);
        field->NormalBkgnd = FrameCellPicture(0).p;
        field->HotBkgnd = FrameCellPicture(1).p;
        field->EditingBkgnd = FrameCellPicture(2).p;
        field->TextColor = 0x4D433D;
        field->FontHeight = -12;
        field->SetPadding(RECT{8, 0, 0, 0});
        field->EnterEndsEditing = 1;
        field->SetCursorType(3);
        // The kind decides which value the field carries later: IntValue for the counts, RealValue
        // for width and height, TextValue for the title. BuildTable relies on this split.
        const int kind = i == kTitle ? CQZEditEx::kText
                         : (i == kColumnCount || i == kRowCount) ? CQZEditEx::kInteger
                                                                 : CQZEditEx::kReal;
        if (kind == CQZEditEx::kInteger) {
            // At least one column and one row; at most 300 columns and 200 rows.
            field->SetIntRange(std::make_shared<int>(1), std::make_shared<int>(i == kColumnCount ? 300 : 200));
        } else if (kind == CQZEditEx::kReal) {
            field->Decimals = 2;
            field->SetRealRange(std::make_shared<double>(kSizeMin), std::make_shared<double>(kSizeMax));
        }
        field->Create(m_panels[i].p, kind);
        if (kind == CQZEditEx::kInteger) {
            // These numbers are provisional; RunModal sets the counts again and replaces the sizes
            // once the view unit is known.
            field->SetIntValue(4);
        } else if (kind == CQZEditEx::kReal) {
            field->SetRealValue(1000.0);
        } else {
            field->HintText = L"请输入表格标题";
            field->SetHintTextColor(0x999999);
            if (field->Edit()) {
                field->Edit()->LimitTextCount = 100;
            }
            field->SetStringValue(L"");
            field->UpdateDisplay();  // an unchanged empty value would not show the hint
        }
        m_fields[i] = field;
    }
}

int CDrawTableCfgWnd::RunModal(HWND owner, const std::shared_ptr<CMeasureNormalParamMge>& hub) {
    // Without a skin or a window nothing can be asked. A window that does exist is destroyed here
    // because DoModal is not reached, and the caller sees a cancel.
    if (!HasSkin() || !m_hWnd) {
        if (m_hWnd) {
            ::DestroyWindow(m_hWnd);
        }
        return kModalCancel;
    }
    // A missing hub or a unit that is not positive counts as 1. With a unit of 100 the proposed
    // column width is 3000 and the row height 700.
    m_unit = hub && hub->GetViewUnit() > 0 ? hub->GetViewUnit() : 1.0;
    if (m_fields[kColumnCount]) {
        m_fields[kColumnCount]->SetIntValue(4);
    }
    if (m_fields[kRowCount]) {
        m_fields[kRowCount]->SetIntValue(4);
    }
    if (m_fields[kColumnWidth]) {
        m_fields[kColumnWidth]->SetRealValue(ClampSize(30 * m_unit));
    }
    if (m_fields[kRowHeight]) {
        m_fields[kRowHeight]->SetRealValue(ClampSize(7 * m_unit));
    }
    PlaceOverOwner();
    LayOutAndRepaint();
    return DoModal(owner, owner ? TRUE : FALSE, SW_SHOW);
}

std::shared_ptr<TQZTable> CDrawTableCfgWnd::BuildTable() {
    // A field without a value (and a field the skin lacks) counts as its minimum.
    const int cols = std::max(1, IntOr(m_fields[kColumnCount].p, 1));
    const int rows = std::max(1, IntOr(m_fields[kRowCount].p, 1));
    const double h = std::max(kSizeMin, RealOr(m_fields[kRowHeight].p, kSizeMin));
    const double w = std::max(kSizeMin, RealOr(m_fields[kColumnWidth].p, kSizeMin));
    const std::wstring title = m_fields[kTitle] ? m_fields[kTitle]->TextValue : std::wstring();
    CQZTableEditor editor(nullptr);
    if (!title.empty()) {
        EL2_excel_cell_format format;
        // The title's font size is half the row height, taken as millimetres, converted to points
        // and cut to a whole number: a height of 7 gives 3.5 * 72 / 25.4 = 9.92, so 9.
        InitTableCellFormat(std::int32_t(std::trunc(h * 0.5 * 72 / 25.4)), 0, 0, format);
        const std::uint32_t index = editor.AddCellFormat(format);
        const std::uint32_t t = editor.AddRow(h, true);
        editor.AppendStringCell(t, index, WideToUtf8(title));
        // The title row gets a cell for every column before it is merged. With 4 columns that is
        // one text cell and three blank ones, merged from column 0 to 3.
        for (int c = 1; c < cols; ++c) {
            editor.AppendBlankCell(t);
        }
        editor.AddMergedRegion(std::make_shared<EL2_excel_cell_merge>(
            EL2_excel_cell_merge{std::int32_t(t), 0, std::int32_t(t), cols - 1}));
    }
    for (int r = 0; r < rows; ++r) {
        const std::uint32_t row = editor.AddRow(h, true);
        for (int c = 0; c < cols; ++c) {
            editor.AppendEmptyCell(row);
        }
    }
    std::shared_ptr<TQZTable> table = editor.GetTable();
    // Widths are stored divided by ten, so 30 becomes 3.0, while the row height went to AddRow
    // undivided. One entry per column is needed, hence the assignment by cols.
    table->columnWidths.assign(size_t(cols), w / 10.0);
    return table;
}

UINT CDrawTableCfgWnd::OnBoxEvent(int id, CXElement* sender, INT_PTR) {
    if (id != kButtonClick) {
        return 0;
    }
    CXFrame* from = static_cast<CXFrame*>(sender);
    if (from == m_close.p || from == m_cancel.p) {
        Finish(kModalCancel);
    } else if (from == m_ok.p) {
        // A value still being typed counts.
        for (auto& field : m_fields) {
            // Committing has to come before Finish, because BuildTable reads the stored field
            // values and not the text under the caret.
            if (field && field->IsEditing()) {
                field->Commit();
            }
        }
        Finish(kModalOk);
    }
    return 0;
}

std::shared_ptr<TQZTable> CDrawTableCfgWnd::Show(HWND host, std::shared_ptr<CMeasureNormalParamMge> hub) {
    RegisterControlClasses();
    XPtr<CDrawTableCfgWnd> wnd(new CDrawTableCfgWnd());
    ApplyWindowShadow(wnd.p);
    const RECT r = wnd->GetInitialRect();
    wnd->Create(host, &r, nullptr, WS_POPUP, 0);
    // The local pointer keeps the window object and its fields alive after the modal loop, which
    // is what lets BuildTable run once the window is done.
    if (wnd->RunModal(BoxOwner(host), hub) != kModalOk) {
        return nullptr;
    }
    return wnd->BuildTable();
}

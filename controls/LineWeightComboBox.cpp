/*
 * Offers lineweights as bars of matching thickness with labels. Create adds the rows and records
 * their codes in m_values in the same order, which is how a code finds its row and a picked row
 * finds its code. Codes set before Create wait in m_current and are shown at its end. The by-layer
 * row differs from the others: its brush is kept in m_byLayerBar, so ShowSample can change its
 * thickness later.
 */
#include "controls/LineWeightComboBox.h"

#include <cstdio>

#include "controls/CstmComboBoxList.h"
#include "platform/win/WinUser.h"
#include "ui/controls/ControlSupport.h"

// Converts by dots per inch / 25.4 / 100 and cuts off the fraction. At 96 DPI, 211 gives 7.97 and
// so 7 pixels, while 25 gives 0.94, which would vanish and is raised to 1. Zero and the negative
// codes have no thickness of their own and get one scaled pixel.
int LineWeightToPixels(int lineWeight) {
    if (lineWeight < 1) {
        return ScaleDpi(1);
    }
    const UINT dpi = ::GetDpiForSystem();
    const int pixels = static_cast<int>(lineWeight * (double(dpi ? dpi : 96) / 25.4 / 100.0));
    return pixels < 1 ? 1 : pixels;
}

// The order here is the order of the rows. The by-layer code must stay first, because Create adds
// that row by itself and starts its loop at index 1.
const std::vector<int>& LineWeightRowValues() {
    static const std::vector<int> values = {-1, -2, -3, 0,  5,  9,  13, 15,  18,  20,  25,  30,  35, 40,
                                            50, 53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};
    return values;
}

// The three negative codes have names; other codes are divided by 100, so 25 reads 0.25 and 5
// reads 0.05, each followed by the unit.
std::wstring LineWeightLabel(int lineWeight) {
    switch (lineWeight) {
        case -1: return L"跟随图层";
        case -2: return L"跟随图块";
        case -3: return L"默认";
        default: break;
    }
    wchar_t text[32];
    std::swprintf(text, 32, L"%.02f毫米", lineWeight / 100.0);
    return text;
}

CLineWeightComboBox::CLineWeightComboBox()
    : m_leftPadding(ScaleDpi(8)), m_sampleWidth(ScaleDpi(40)), m_gap(ScaleDpi(8)) {
    m_maxVisibleItems = 12;
}

CLineWeightComboBox::~CLineWeightComboBox() = default;

HRESULT CLineWeightComboBox::QueryInterface(REFIID iid, void** object) {
    return AnswerOwnId(this, IID_CLineWeightComboBox, iid, object) ? S_OK
                                                                   : CCstmComboBoxBase::QueryInterface(iid, object);
}

XPtr<CXBrush> CLineWeightComboBox::MakeBar(int lineWeight) const {
    XPtr<CXBrush> bar = MakeSolidBrush(0);
    bar->SetSize(SIZE{ScaleDpi(m_sampleWidth), ScaleDpi(LineWeightToPixels(lineWeight))});
    return bar;
}

// Sets the thickness shown for by-layer, normally that of the current layer's weight. Before
// Create it only prepares the brush. Afterwards the brush is already in use, so resizing it is
// enough, but the face cells and an open list have to be repainted to show it.
void CLineWeightComboBox::ShowSample(int lineWeight) {
    if (!m_byLayerBar) {
        m_byLayerBar = MakeSolidBrush(0);
    }
    m_byLayerBar->SetSize(SIZE{ScaleDpi(m_sampleWidth), ScaleDpi(LineWeightToPixels(lineWeight))});
    if (m_created) {
        Invalidate();
        for (int i = 0; i < GetChildCount(); ++i) {
            GetChild(i)->Invalidate();
        }
        if (m_list && m_list->m_hWnd) {
            m_list->InvalidateRect(nullptr);
        }
    }
}

int CLineWeightComboBox::Create(CXFrame* parent) {
    const int h = GetHeight();
    const int w = GetWidth();
    const int a = ArrowWidth();
    auto text = std::make_shared<TCCBTextAttr>();
    text->fontHeight = TextFontHeight;
    text->textColor = TextColor;
    auto list = std::make_shared<CCCBItemTemplate>();
    auto face = std::make_shared<CCCBItemTemplate>();
    m_barCell = list->AddCell(POINT{m_leftPadding, 0}, SIZE{m_sampleWidth, m_listItemHeight}, nullptr);
    // Reusing the list cell's id lets the row data address the face cell too.
    face->AddCell(POINT{m_leftPadding, 0}, SIZE{m_sampleWidth, h}, nullptr, m_barCell);
    const int labelX = m_leftPadding + m_gap + m_sampleWidth;
    m_labelCell = list->AddCell(POINT{labelX, 0}, SIZE{m_listItemWidth - labelX, m_listItemHeight}, text);
    face->AddCell(POINT{labelX, 0}, SIZE{w - labelX - ArrowRightMargin - a, h}, text, m_labelCell);
    CreateFace(parent, face, list);
    // Starts the codes afresh; each push_back below is paired with one AddItem, and that pairing
    // keeps indexes and rows aligned.
    m_values.clear();
    m_values.push_back(-1);
    // A brush already sized by ShowSample is left alone, so a thickness given before Create
    // survives.
    if (!m_byLayerBar) {
        ShowSample(-1);
    }
    TCCBItem byLayer;
    byLayer[m_barCell] = CellData(m_barCell, m_byLayerBar.p);
    byLayer[m_labelCell] = CellData(m_labelCell, nullptr, LineWeightLabel(-1));
    AddItem(std::move(byLayer));
    const auto& values = LineWeightRowValues();
    for (std::size_t i = 1; i < values.size(); ++i) {
        m_values.push_back(values[i]);
        TCCBItem row;
        row[m_barCell] = CellData(m_barCell, MakeBar(values[i]).p);
        row[m_labelCell] = CellData(m_labelCell, nullptr, LineWeightLabel(values[i]));
        AddItem(std::move(row));
    }
    m_created = true;
    if (!m_current.empty()) {
        ShowLineWeights();
    }
    return 0;
}

void CLineWeightComboBox::SetLineWeight(int lineWeight) {
    m_current = {lineWeight};
    if (m_created) {
        ShowLineWeights();
    }
}

void CLineWeightComboBox::SetLineWeights(const std::vector<int>& lineWeights) {
    m_current = lineWeights;
    if (m_created) {
        ShowLineWeights();
    }
}

// A single code selects its row, or row 0 when it is not in the list: 17 is no row value and would
// show by-layer. An empty set leaves the face as it is.
void CLineWeightComboBox::ShowLineWeights() {
    if (m_current.empty()) {
        return;
    }
    if (m_current.size() == 1) {
        int index = 0;
        for (std::size_t i = 0; i < m_values.size(); ++i) {
            if (m_values[i] == m_current[0]) {
                index = int(i);
                break;
            }
        }
        SetCurSel(index);
        return;
    }
    // Mixed weights have no row, so the selection is dropped and the face gets a thin bar with the
    // mixed text.
    ClearSelection();
    XPtr<CXBrush> thin = MakeSolidBrush(0);
    thin->SetSize(SIZE{ScaleDpi(m_sampleWidth), ScaleDpi(1)});
    ShowOnFace({{m_barCell, CellData(m_barCell, thin.p)}, {m_labelCell, CellData(m_labelCell, nullptr, L"*多种*")}});
}

// Hands the handler the lineweight code of the row, not the row number.
bool CLineWeightComboBox::OnItemSelected(int index) {
    return PickEntry(index, int(m_values.size()), [this](int i) {
        if (m_handler) {
            m_handler(m_values[std::size_t(i)]);
        }
    });
}

// Gives 0 for a row outside the list or a row without a bar brush.
int CLineWeightComboBox::RowBarHeight(int row) {
    if (row < 0 || row >= int(Items().size())) {
        return 0;
    }
    const auto& item = Items()[std::size_t(row)];
    auto it = item.find(m_barCell);
    auto* bar = it == item.end() ? nullptr : dynamic_cast<CXBrush*>(it->second->element.p);
    return bar ? bar->GetSize().cy : 0;
}

// Reads the brush from the face cell's background; 0 means there is no cell or no brush in it.
int CLineWeightComboBox::FaceBarHeight() {
    CXFrame* cell = CellPanel(this, m_barCell);
    auto* bar = cell ? dynamic_cast<CXBrush*>(cell->GetBackground()) : nullptr;
    return bar ? bar->GetSize().cy : 0;
}

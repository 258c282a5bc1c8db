// The lineweight picker: ByLayer, ByBlock, the default and the 24 standard weights, each a black bar as
// thick as the weight at the system DPI beside its label.
#pragma once

#include <functional>
#include <vector>

#include "controls/CstmComboBoxBase.h"

inline constexpr IID IID_CLineWeightComboBox = np::MakeGuid("5B0E2C61-7D8A-4F0E-9C3B-2A6D1E4F8B09");

// Bar thickness of a lineweight code (hundredths of a millimetre) at the system DPI; at least 1.
int LineWeightToPixels(int lineWeight);
// The 27 row values and labels.
const std::vector<int>& LineWeightRowValues();
std::wstring LineWeightLabel(int lineWeight);

class CLineWeightComboBox : public CCstmComboBoxBase {
public:
    CLineWeightComboBox();
    ~CLineWeightComboBox() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    bool OnItemSelected(int index) override;

    void SetLeftPadding(int v) { m_leftPadding = ScaleDpi(v); }
    void SetSampleWidth(int v) { m_sampleWidth = ScaleDpi(v); }
    void SetSampleGap(int v) { m_gap = ScaleDpi(v); }
    void SetSelChangedHandler(std::function<void(int)> handler) { m_handler = std::move(handler); }
    void SetLineWeight(int lineWeight);
    void SetLineWeights(const std::vector<int>& lineWeights);
    void ShowSample(int lineWeight);
    int Create(CXFrame* parent);
    void ShowLineWeights();

    COLORREF TextColor = 0;
    int TextFontHeight = -12;

    // Bar height of a row (drawn size of its bar) and what the face shows.
    int RowBarHeight(int row);
    int FaceBarHeight();
    std::wstring FaceText() { return CellText(this, m_labelCell); }

private:
    XPtr<CXBrush> MakeBar(int lineWeight) const;

    std::function<void(int)> m_handler;
    int m_leftPadding;
    int m_sampleWidth;
    int m_gap;
    std::vector<int> m_current;
    XPtr<CXBrush> m_byLayerBar;
    std::vector<int> m_values;
    unsigned long m_barCell = 0, m_labelCell = 0;
    bool m_created = false;
};

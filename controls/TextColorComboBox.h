// The colour picker of the text tools: a letter "A" over a coloured bar on the face, the colour rows of
// the drawing-colour box without ByBlock and None, and the translation of an RGB back to a row colour.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "controls/ColorComboBox.h"

inline constexpr IID IID_CTextColorComboBox = np::MakeGuid("5B0E2C61-7D8A-4F0E-9C3B-2A6D1E4F8B05");

class CTextColorComboBox : public CCstmComboBoxBase {
public:
    using TColorItem = CColorComboBox::TColorItem;

    CTextColorComboBox();
    ~CTextColorComboBox() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    HRESULT SetParent(CXElement* parent) override;
    bool OnItemSelected(int index) override;

    void SetGlyphRect(POINT pos, SIZE size);
    void SetColorBarRect(POINT pos, SIZE size);
    void SetSelChangedHandler(std::function<void(const OdCmColor&)> handler) { m_handler = std::move(handler); }
    void SetByLayerColor(const OdCmColor& color);
    void SetColor(const OdCmColor& color);
    OdCmColor FindColorByRgb(COLORREF rgb, bool tryByLayer) const;
    void ShowColorBar(COLORREF rgb, bool clearSelection);

    int LeftPadding;
    int SwatchWidth;
    int SwatchHeight;
    int TextGap = 0;
    COLORREF TextColor = 0;
    int FontHeight = -12;
    OdCmColor InitialColor;

    COLORREF BarColor() { return CellBrushColor(this, m_swatchCell); }
    int CustomRowIndex() const { return m_customRow; }

private:
    std::function<void(const OdCmColor&)> m_handler;
    RECT m_glyph;
    RECT m_bar;
    std::shared_ptr<OdCmColor> m_layerColor;
    XPtr<CXBrush> m_byLayerSwatch;
    std::vector<std::shared_ptr<TColorItem>> m_fixed;
    unsigned long m_frameCell = 0, m_swatchCell = 0, m_nameCell = 0;
    int m_customRow = -1;
    int m_whiteRow = 7;
    bool m_built = false;
};

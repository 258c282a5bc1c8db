// The drawing-colour picker: rows of a framed swatch and a Chinese colour name (ByLayer, ByBlock, None,
// the nine standard index colours) and a last row "自定义" that asks for any RGB colour. It reports the
// picked colour as a kit colour and shows one colour, a colour outside its rows, or "*多种*".
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "controls/CstmComboBoxBase.h"
#include "kit/db/CmColor.h"

inline constexpr IID IID_CColorComboBox = np::MakeGuid("5B0E2C61-7D8A-4F0E-9C3B-2A6D1E4F8B04");

inline constexpr wchar_t kSeveralValuesText[] = L"*多种*";

class CColorComboBox : public CCstmComboBoxBase {
public:
    struct TColorItem {
        OdCmColor color;
        std::wstring name;
        XPtr<CXDraw> swatch;
    };

    CColorComboBox();
    ~CColorComboBox() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    bool OnItemSelected(int index) override;

    void SetSelChangedHandler(std::function<void(const OdCmColor&)> handler) { m_handler = std::move(handler); }
    void SetDisplayColor(const OdCmColor& color);
    void SetColor(const OdCmColor& color);
    void ShowColors(const std::vector<OdCmColor>& colors);
    void ShowCustomColor(COLORREF rgb, int colorIndex);
    void Create(CXFrame* parent, bool withByLayerAndByBlock, bool withNone);

    // Lengths scaled by the UI scale when set.
    void SetLeftPadding(int v) { LeftPadding = ScaleDpi(v); }
    void SetSwatchSize(int w, int h) {
        SwatchWidth = ScaleDpi(w);
        SwatchHeight = ScaleDpi(h);
    }
    void SetTextGap(int v) { TextGap = ScaleDpi(v); }

    // When set, a picked row whose colour it refuses is not taken: nothing is reported and the face
    // goes back to the current colours.
    std::function<bool(const OdCmColor&)> AcceptPick;

    int LeftPadding;
    int SwatchWidth;
    int SwatchHeight;
    int TextGap = 0;
    COLORREF TextColor = 0;
    int FontHeight = -12;

    const std::vector<std::shared_ptr<TColorItem>>& ShownItems() const { return m_shown; }
    int CustomRowIndex() const { return m_customRow; }
    // What the face shows in its name cell (for tests and the owners' checks).
    std::wstring FaceText();
    COLORREF FaceSwatchColor();

private:
    std::function<void(const OdCmColor&)> m_handler;
    std::vector<OdCmColor> m_current;
    XPtr<CXBrush> m_byLayerSwatch;
    std::vector<std::shared_ptr<TColorItem>> m_fixed;
    std::vector<std::shared_ptr<TColorItem>> m_shown;
    unsigned long m_frameCell = 0, m_swatchCell = 0, m_nameCell = 0;
    int m_customRow = -1;
    bool m_created = false;
};


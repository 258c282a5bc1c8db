// The measure-category picker: a framed colour swatch and the category's display name per row.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "controls/CstmComboBoxBase.h"
#include "kithost/CadLayerCacheMge.h"

inline constexpr IID IID_CMeasureLayerCbB = np::MakeGuid("5B0E2C61-7D8A-4F0E-9C3B-2A6D1E4F8B0A");

using MeasureLayerEntries = std::vector<std::shared_ptr<TCadMeasureLayerInfoEx>>;

// Swatch size, padding, gap and text look have to be set before Create, which reads them once to
// place the cells.
class CMeasureLayerCbB : public CCstmComboBoxBase {
public:
    CMeasureLayerCbB();
    ~CMeasureLayerCbB() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    bool OnItemSelected(int index) override;

    int Create(CXFrame* parent, const MeasureLayerEntries& entries);
    void SetCurrentLayer(const OdDbObjectId& id);
    // Replaces rows and current category together, so the new id is looked up in the new entries.
    void SetItems(const MeasureLayerEntries& entries, const OdDbObjectId& current);
    void SelectItem(const OdDbObjectId& id);
    void SetSelChangedHandler(std::function<void(OdDbObjectId)> handler) { m_handler = std::move(handler); }

    // Lengths set by owners, scaled as they are set.
    void SetLeftPadding(int v) { LeftPadding = ScaleDpi(v); }
    void SetSwatchSize(int w, int h) {
        SwatchWidth = ScaleDpi(w);
        SwatchHeight = ScaleDpi(h);
    }
    void SetGap(int v) { Gap = ScaleDpi(v); }

    // These hold pixels as used in the layout. A direct assignment is not scaled, unlike a call to
    // the setters above.
    int LeftPadding = 0;
    int SwatchWidth = 0;
    int SwatchHeight = 0;
    int Gap;
    COLORREF TextColor = 0;
    int TextFontHeight = -12;

    std::wstring FaceText() { return CellText(this, m_nameCell); }
    COLORREF FaceSwatchColor() { return CellBrushColor(this, m_swatchCell); }
    CXFrame* FaceSwatch() { return CellPanel(this, m_swatchCell); }
    CXFrame* FaceFrame() { return CellPanel(this, m_frameCell); }

private:
    // Needs the cell ids, which Create assigns.
    void BuildItems();

    std::function<void(OdDbObjectId)> m_handler;
    // The category last set by the owner; a null id means none has been chosen.
    OdDbObjectId m_current;
    // Row i shows entry i.
    MeasureLayerEntries m_entries;
    // Each id names a column in the list and the matching cell on the face.
    unsigned long m_frameCell = 0, m_swatchCell = 0, m_nameCell = 0;
    // Tells the setters whether rows exist to select, or the request must wait.
    bool m_created = false;
};

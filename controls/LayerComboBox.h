// Layer pickers fed from the layer cache of the open drawing. CLayerComboBox shows names only and the
// mixed case ("*多种*"); CLayerComboBoxTB, the document tool bar's box, shows each layer's on/off,
// freeze and lock icons, a colour swatch and the name, and the current layer's light and name on its face.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "controls/CstmComboBoxBase.h"
#include "kithost/CadLayerCacheMge.h"

inline constexpr IID IID_CLayerComboBox = np::MakeGuid("5B0E2C61-7D8A-4F0E-9C3B-2A6D1E4F8B06");
inline constexpr IID IID_CLayerComboBoxTB = np::MakeGuid("5B0E2C61-7D8A-4F0E-9C3B-2A6D1E4F8B07");

using LayerEntries = std::vector<std::shared_ptr<TCadLayerCacheData>>;

class CLayerComboBox : public CCstmComboBoxBase {
public:
    CLayerComboBox();
    ~CLayerComboBox() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    // A row inside the entries reports its layer; an index outside them reports the first entry's
    // layer and selects it, or nothing at all when there are no entries.
    bool OnItemSelected(int index) override;

    void SetSelChangedHandler(std::function<void(OdDbObjectId)> handler) { m_handler = std::move(handler); }
    void Create(CXFrame* parent, const LayerEntries& entries);
    void SetLayers(const std::vector<OdDbObjectId>& ids);
    void ShowLayers();
    std::wstring FaceText() { return CellText(this, m_nameCell); }

    int LeftPadding;
    COLORREF TextColor = 0;
    int FontHeight = -12;

private:
    std::function<void(OdDbObjectId)> m_handler;
    std::vector<OdDbObjectId> m_current;
    LayerEntries m_entries;
    unsigned long m_nameCell = 0;
    bool m_created = false;
};

class CLayerComboBoxTB : public CCstmComboBoxBase {
public:
    CLayerComboBoxTB();
    ~CLayerComboBoxTB() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    HRESULT SetParent(CXElement* parent) override;
    bool OnItemSelected(int index) override;

    void SetSelChangedHandler(std::function<void(OdDbObjectId)> handler) { m_handler = std::move(handler); }
    void SetIconGap(int v) { m_iconGap = ScaleDpi(v); }
    void SetTextGap(int v) { m_textGap = ScaleDpi(v); }
    void SetTextColor(COLORREF color) { m_textColor = color; }
    void SetFontHeight(int height) { m_fontHeight = height; }
    void Create(const LayerEntries& entries, const OdDbObjectId& current);
    void ClearLayers();
    void SelectLayer(const OdDbObjectId& id);

    // The pictures of a row and of the face (file names), for the owners' checks and the tests.
    std::wstring RowIconFile(int row, int which);
    std::wstring FaceIconFile();
    std::wstring FaceText() { return CellText(this, m_nameCell); }

private:
    std::function<void(OdDbObjectId)> m_handler;
    int m_iconGap = 0;
    int m_textGap;
    COLORREF m_textColor = 0;
    int m_fontHeight = -12;
    LayerEntries m_entries;
    unsigned long m_lightCell = 0, m_freezeCell = 0, m_lockCell = 0, m_frameCell = 0, m_swatchCell = 0,
                  m_nameCell = 0;
};

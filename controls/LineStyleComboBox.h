// The linetype picker: each row shows a text sample of the linetype (its description) and its name;
// ByLayer, ByBlock and Continuous show a neutral sample of underscores.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "controls/CstmComboBoxBase.h"
#include "kithost/CadLineStyleCacheMge.h"

inline constexpr IID IID_CLineStyleComboBox = np::MakeGuid("5B0E2C61-7D8A-4F0E-9C3B-2A6D1E4F8B08");

// The neutral sample: 30 underscores.
const std::wstring& NeutralLinetypeSample();

// Owners set lengths, colour and font first, then call Create; the linetype may be set before or
// after it.
class CLineStyleComboBox : public CCstmComboBoxBase {
public:
    CLineStyleComboBox();
    ~CLineStyleComboBox() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    bool OnItemSelected(int index) override;

    // This and the next three setters store scaled pixels, which Create reads when it sizes the
    // cells; a later call does not move existing cells.
    void SetLeftPadding(int v) { m_leftPadding = ScaleDpi(v); }
    void SetSampleWidth(int v) { m_faceSampleWidth = ScaleDpi(v); }
    void SetListSampleWidth(int v) { m_listSampleWidth = ScaleDpi(v); }
    void SetSampleGap(int v) { m_gap = ScaleDpi(v); }
    void SetSelChangedHandler(std::function<void(OdDbObjectId)> handler) { m_handler = std::move(handler); }
    void SetLinetype(const OdDbObjectId& id);
    void SetLinetypes(const std::vector<OdDbObjectId>& ids);
    int Create(CXFrame* parent, const std::vector<std::shared_ptr<TCadLineStyleCacheData>>& entries,
               const std::vector<OdDbObjectId>& specialIds);
    void ShowLinetypes();

    // Both are copied into the name attributes during Create, so they are set before it.
    COLORREF NameColor = 0;
    int NameFontHeight = -12;

    std::wstring FaceName() { return CellText(this, m_nameCell); }
    std::wstring FaceSample() { return CellText(this, m_sampleCell); }
    // Returns scaled pixels, not the number passed to the setter.
    int FaceSampleWidth() const { return m_faceSampleWidth; }
    int ListSampleWidth() const { return m_listSampleWidth; }

private:
    std::function<void(OdDbObjectId)> m_handler;
    int m_leftPadding;
    int m_faceSampleWidth;
    int m_listSampleWidth;
    int m_gap;
    // Empty means nothing to show, one id means a row, several mean the mixed face.
    std::vector<OdDbObjectId> m_current;
    // Same order as the rows, which lets a row index find its id.
    std::vector<std::shared_ptr<TCadLineStyleCacheData>> m_entries;
    unsigned long m_sampleCell = 0, m_nameCell = 0;
    // Until this is true the setters only store ids.
    bool m_created = false;
};

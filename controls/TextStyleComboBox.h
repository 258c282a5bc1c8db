// The text-style picker: one name per row; "*多种*" on the face when the selection uses several styles.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "controls/CstmComboBoxBase.h"
#include "kithost/CadTextStyleCacheMge.h"

inline constexpr IID IID_CTextStyleComboBox = np::MakeGuid("5B0E2C61-7D8A-4F0E-9C3B-2A6D1E4F8B0B");

class CTextStyleComboBox : public CCstmComboBoxBase {
public:
    CTextStyleComboBox();
    ~CTextStyleComboBox() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    bool OnItemSelected(int index) override;

    int Create(CXFrame* parent, const std::vector<std::shared_ptr<TCadTextStyleCacheData>>& entries);
    void SetTextStyles(const std::vector<OdDbObjectId>& ids);
    void ShowTextStyles();
    void SetSelChangedHandler(std::function<void(OdDbObjectId)> handler) { m_handler = std::move(handler); }

    int LeftPadding;
    COLORREF TextColor = 0;
    int TextFontHeight = -12;

    std::wstring FaceText() { return CellText(this, m_nameCell); }

private:
    std::function<void(OdDbObjectId)> m_handler;
    std::vector<OdDbObjectId> m_current;
    std::vector<std::shared_ptr<TCadTextStyleCacheData>> m_entries;
    unsigned long m_nameCell = 0;
    bool m_created = false;
};

// The single-line text dialog: font, bold and italic, colour, height (automatic or fixed), numbering
// of successive texts and the text itself, for a new text or for an existing text entity. For a new
// text every look setting becomes the default at once, also when the dialog is then cancelled.
#pragma once

#include <memory>
#include <vector>

#include "controls/QZEditEx.h"
#include "controls/TextColorComboBox.h"
#include "kit/db/DbEntity.h"
#include "ui/controls/XCheckBox.h"
#include "ui/controls/XEdit.h"
#include "viewer/panels/TextCfgWndBase.h"

class CMeasureNormalParamMge;
class CCadLayerCacheMge;

inline constexpr IID IID_CSingleTextCfgWnd = np::MakeGuid("A53F0C18-6E2B-4D71-9B84-3F1A7C5E2D96");

class CSingleTextCfgWnd : public CTextCfgWndBase {
public:
    CSingleTextCfgWnd();
    ~CSingleTextCfgWnd() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;
    const wchar_t* GetWndClassName() override { return L"QZQJ_SingleTextCfgWnd_Cls"; }

    // A new text: the record after OK with a text, else null.
    static std::shared_ptr<TQZTextCfgResult> Show(HWND parent, std::shared_ptr<CMeasureNormalParamMge> hub,
                                                  std::shared_ptr<CCadLayerCacheMge> layers);
    // An existing text: unedited receives the values as read; the record after OK (also with an empty
    // text), null after cancel or for a missing entity.
    static std::shared_ptr<TQZTextCfgResult> ShowForEdit(HWND parent, OdDbEntityPtr text,
                                                         std::shared_ptr<CMeasureNormalParamMge> hub,
                                                         std::shared_ptr<CCadLayerCacheMge> layers,
                                                         std::shared_ptr<OdCmColor> blockColor,
                                                         std::shared_ptr<TQZTextCfgResult> unedited);

    int RunModal(HWND owner) override;
    void UpdateControls();
    CQZEditEx* StartEdit() const { return m_startEdit.p; }
    CXComboBox* PositionList() const { return m_positionList.p; }

    // The record's setters; for a new text the look settings also become the defaults.
    void SetFontName(const std::wstring& name);
    void SetBold(int on);
    void SetItalic(int on);
    void SetColor(const OdCmColor& color);

    void InsertText(const std::wstring& text) override;
    void OnSymbolPicked(int id) override;

protected:
    void OnSkinLoaded() override;
    UINT OnBoxEvent(int id, CXElement* sender, INT_PTR param) override;

private:
    void InitForNewText(std::shared_ptr<CMeasureNormalParamMge> hub,
                        std::shared_ptr<CCadLayerCacheMge> layers) override;
    bool InitForEdit(OdDbEntityPtr text, std::shared_ptr<CCadLayerCacheMge> layers,
                     const std::shared_ptr<OdCmColor>& blockColor,
                     const std::shared_ptr<TQZTextCfgResult>& unedited) override;
    void OnFontNameChanged();
    void SaveFontName() override;

    XPtr<CXFrame> m_close, m_ok, m_tips, m_textOrder;
    XPtr<CXCheckBox> m_addOrder;
    XPtr<CXEdit> m_text;
    XPtr<CXComboBox> m_positionList;
    XPtr<CTextColorComboBox> m_colorList;
    XPtr<CQZEditEx> m_startEdit;
};

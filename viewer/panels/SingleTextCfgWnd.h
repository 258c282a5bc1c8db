// The single-line text dialog: font, bold and italic, colour, height (automatic or fixed), numbering
// of successive texts and the text itself, for a new text or for an existing text entity. For a new
// text every look setting becomes the default at once, also when the dialog is then cancelled.
#pragma once

#include <memory>
#include <vector>

#include "app/windows/ShellBox.h"
#include "controls/QZEditEx.h"
#include "controls/TextColorComboBox.h"
#include "controls/XComboBox.h"
#include "kit/db/DbEntity.h"
#include "kithost/CadFontMge.h"
#include "ui/controls/XCheckBox.h"
#include "ui/controls/XEdit.h"
#include "ui/controls/XMenuEx.h"
#include "view/TextCfgResult.h"

class CMeasureNormalParamMge;
class CCadLayerCacheMge;

inline constexpr IID IID_CSingleTextCfgWnd = np::MakeGuid("A53F0C18-6E2B-4D71-9B84-3F1A7C5E2D96");

inline constexpr double kTextHeightMin = 0.01;
inline constexpr double kTextHeightMax = 1000000.0;

class CSingleTextCfgWnd : public CShellBox {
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

    int RunModal(HWND owner);
    void UpdateControls();
    void RefreshFontSize();
    const std::shared_ptr<TQZTextCfgResult>& Record() const { return m_record; }
    bool IsEditMode() const { return m_editedFont != nullptr; }
    CXComboBox* FontList() const { return m_fontList.p; }
    CXComboBox* SizeList() const { return m_sizeList.p; }
    CQZEditEx* SizeEdit() const { return m_sizeEdit.p; }
    CQZEditEx* StartEdit() const { return m_startEdit.p; }
    CXComboBox* PositionList() const { return m_positionList.p; }
    CXMenuEx* SymbolMenu() const { return m_menu.p; }
    int PickerPage() const { return m_pickerPage; }

    // The record's setters; for a new text the look settings also become the defaults.
    void SetFontName(const std::wstring& name);
    void SetBold(int on);
    void SetItalic(int on);
    void SetColor(const OdCmColor& color);
    void SetAutoHeight(int on);
    void SetHeight(double height);

    void InsertText(const std::wstring& text);
    void OnSymbolPicked(int id);
    void PickMoreSymbols();

protected:
    void OnSkinLoaded() override;
    UINT OnBoxEvent(int id, CXElement* sender, INT_PTR param) override;

private:
    // A new window with its native window and skin; null when the skin is missing.
    static XPtr<CSingleTextCfgWnd> Make(HWND parent);
    void InitForNewText(std::shared_ptr<CMeasureNormalParamMge> hub, std::shared_ptr<CCadLayerCacheMge> layers);
    bool InitForEdit(OdDbEntityPtr text, std::shared_ptr<CCadLayerCacheMge> layers,
                     const std::shared_ptr<OdCmColor>& blockColor, const std::shared_ptr<TQZTextCfgResult>& unedited);
    void SelectFont(const std::wstring& name);
    void ShowBoldItalic();
    void OnFontNameChanged();
    void ShowSymbolMenu();
    void StepHeight(double delta);
    UINT OnMenuEvent(int id, CXElement* sender, INT_PTR param);

    std::shared_ptr<TQZTextCfgResult> m_record;
    std::shared_ptr<CMeasureNormalParamMge> m_hub;
    std::shared_ptr<TCadFontInfo> m_selectedFont;
    std::shared_ptr<TCadFontInfo> m_editedFont;
    int m_pickerPage = 0;
    XPtr<CXFrame> m_close, m_ok, m_bold, m_italic, m_special, m_addSize, m_decSize, m_tips, m_textOrder;
    XPtr<CXCheckBox> m_addOrder;
    XPtr<CXEdit> m_text;
    XPtr<CXComboBox> m_fontList, m_sizeList, m_positionList;
    XPtr<CTextColorComboBox> m_colorList;
    XPtr<CQZEditEx> m_sizeEdit, m_startEdit;
    XPtr<CXMenuEx> m_menu;
    TXEventObserverObj<CSingleTextCfgWnd> m_menuObserver;
};

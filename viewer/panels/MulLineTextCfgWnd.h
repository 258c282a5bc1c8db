// The multi-line text window: font, bold and italic, colour, character spacing (the width factor),
// height, alignment, line spacing and the text in a rich edit, for a new text or an existing MText.
// For a new text every setting becomes the default at once, also when the window is then cancelled.
#pragma once

#include <memory>

#include "app/windows/ShellBox.h"
#include "controls/QZEditEx.h"
#include "controls/QZRichEdit.h"
#include "controls/TextColorComboBox.h"
#include "controls/XComboBox.h"
#include "kit/db/DbEntity.h"
#include "kithost/CadFontMge.h"
#include "ui/controls/XCheckBox.h"
#include "ui/controls/XMenuEx.h"
#include "view/TextCfgResult.h"

class CMeasureNormalParamMge;
class CCadLayerCacheMge;

inline constexpr IID IID_CMulLineTextCfgWnd = np::MakeGuid("C2E84B07-19D5-4A6F-8E3B-7D60F2A1C958");

class CMulLineTextCfgWnd : public CShellBox {
public:
    CMulLineTextCfgWnd();
    ~CMulLineTextCfgWnd() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;
    const wchar_t* GetWndClassName() override { return L"QZQJ_MulLineTextCfgWnd_Cls"; }

    // A new text: the record after OK with a text, else null.
    static std::shared_ptr<TQZTextCfgResult> Show(HWND parent, std::shared_ptr<CMeasureNormalParamMge> hub,
                                                  std::shared_ptr<CCadLayerCacheMge> layers);
    // An existing MText: unedited receives the values as read; the record after OK (also with an empty
    // text), null after cancel, for a missing entity or a style that cannot be opened.
    static std::shared_ptr<TQZTextCfgResult> ShowForEdit(HWND parent, OdDbEntityPtr text,
                                                         std::shared_ptr<CMeasureNormalParamMge> hub,
                                                         std::shared_ptr<CCadLayerCacheMge> layers,
                                                         std::shared_ptr<OdCmColor> blockColor,
                                                         std::shared_ptr<TQZTextCfgResult> unedited);

    const std::shared_ptr<TQZTextCfgResult>& Record() const { return m_record; }
    bool IsEditMode() const { return m_editedFont != nullptr; }
    CXComboBox* SizeList() const { return m_sizeList.p; }
    CQZEditEx* SizeEdit() const { return m_sizeEdit.p; }
    CQZEditEx* CharSpacingEdit() const { return m_charSpacing.p; }
    CQZEditEx* LineSpacingEdit() const { return m_lineSpacing.p; }
    CQZRichEdit* Editor() const { return m_editor.p; }
    int PickerPage() const { return m_pickerPage; }
    void InsertText(const std::wstring& text);
    void OnSymbolPicked(int id);

protected:
    void OnSkinLoaded() override;
    UINT OnBoxEvent(int id, CXElement* sender, INT_PTR param) override;

private:
    static XPtr<CMulLineTextCfgWnd> Make(HWND parent);
    void InitForNewText(std::shared_ptr<CMeasureNormalParamMge> hub, std::shared_ptr<CCadLayerCacheMge> layers);
    bool InitForEdit(OdDbEntityPtr text, std::shared_ptr<CCadLayerCacheMge> layers,
                     const std::shared_ptr<OdCmColor>& blockColor, const std::shared_ptr<TQZTextCfgResult>& unedited);
    int RunModal(HWND owner);
    void UpdateControls();
    void RefreshFontSize();
    void ShowBoldItalic();
    void ShowAlignment();
    void ApplyEditorFace();
    void SetAutoHeight(int on);
    void SetHeight(double height);
    void SaveLook();
    void ShowSymbolMenu();
    void PickMoreSymbols();
    std::wstring EditorText() const;
    UINT OnMenuEvent(int id, CXElement* sender, INT_PTR param);

    std::shared_ptr<TQZTextCfgResult> m_record;
    std::shared_ptr<CMeasureNormalParamMge> m_hub;
    std::shared_ptr<TCadFontInfo> m_selectedFont;
    std::shared_ptr<TCadFontInfo> m_editedFont;
    OdCmColor m_layerColor = OdCmColor::fromACI(7);
    int m_pickerPage = 0;
    XPtr<CXFrame> m_close, m_ok, m_bold, m_italic, m_special, m_addChar, m_decChar, m_addSize, m_decSize, m_left,
        m_centre, m_right, m_addLine, m_decLine;
    XPtr<CXCheckBox> m_singleColour;
    XPtr<CXComboBox> m_fontList, m_sizeList;
    XPtr<CTextColorComboBox> m_colorList;
    XPtr<CQZEditEx> m_charSpacing, m_sizeEdit, m_lineSpacing;
    XPtr<CQZRichEdit> m_editor;
    XPtr<CXMenuEx> m_menu;
    TXEventObserverObj<CMulLineTextCfgWnd> m_menuObserver;
};

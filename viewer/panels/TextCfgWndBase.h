// The common ground of the two text windows: the record being edited, the font list with bold and
// italic, the size list with the size field over it and its steps, the symbol menu and the picker.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/windows/ShellBox.h"
#include "controls/QZEditEx.h"
#include "controls/XComboBox.h"
#include "kit/db/DbEntity.h"
#include "kithost/CadFontMge.h"
#include "ui/controls/XMenuEx.h"
#include "view/TextCfgResult.h"
#include "viewer/panels/TextContents.h"

class CMeasureNormalParamMge;
class CCadLayerCacheMge;

inline constexpr double kTextHeightMin = 0.01;
inline constexpr double kTextHeightMax = 1000000.0;

class CTextCfgWndBase : public CShellBox {
public:
    ~CTextCfgWndBase() override;

    const std::shared_ptr<TQZTextCfgResult>& Record() const { return m_record; }
    // The edit form knows the font of the text it edits.
    bool IsEditMode() const { return m_editedFont != nullptr; }
    CXComboBox* FontList() const { return m_fontList.p; }
    CXComboBox* SizeList() const { return m_sizeList.p; }
    CQZEditEx* SizeEdit() const { return m_sizeEdit.p; }
    CXMenuEx* SymbolMenu() const { return m_menu.p; }
    int PickerPage() const { return m_pickerPage; }

    // The text a symbol inserts at the caret, replacing the selection; "更多" opens the picker later.
    virtual void OnSymbolPicked(int id) = 0;
    virtual void InsertText(const std::wstring& text) = 0;

protected:
    CTextCfgWndBase(std::wstring skinFile, std::string element);

    // The native window with its shadow and skin; false (and nothing left behind) without the skin.
    static bool CreateTextWindow(CTextCfgWndBase* wnd, HWND parent);
    // The two ways through a window: a new text gives its record only with a text; an edited text gives
    // its record after OK whatever the text (null when the entity or its style cannot be read).
    static std::shared_ptr<TQZTextCfgResult> RunForNewText(CTextCfgWndBase* wnd, HWND parent,
                                                           std::shared_ptr<CMeasureNormalParamMge> hub,
                                                           std::shared_ptr<CCadLayerCacheMge> layers);
    static std::shared_ptr<TQZTextCfgResult> RunForEdit(CTextCfgWndBase* wnd, HWND parent, OdDbEntityPtr text,
                                                        std::shared_ptr<CMeasureNormalParamMge> hub,
                                                        std::shared_ptr<CCadLayerCacheMge> layers,
                                                        const std::shared_ptr<OdCmColor>& blockColor,
                                                        const std::shared_ptr<TQZTextCfgResult>& unedited);
    virtual void InitForNewText(std::shared_ptr<CMeasureNormalParamMge> hub,
                                std::shared_ptr<CCadLayerCacheMge> layers) = 0;
    virtual bool InitForEdit(OdDbEntityPtr text, std::shared_ptr<CCadLayerCacheMge> layers,
                             const std::shared_ptr<OdCmColor>& blockColor,
                             const std::shared_ptr<TQZTextCfgResult>& unedited) = 0;
    virtual int RunModal(HWND owner) = 0;
    // Look-ups and controls made in the skin's panels (after the skin is loaded).
    void MakeFontAndSizeControls();
    // The record's font selected (the first listed one when it has none) and the list filled: the
    // text's own font or an unknown name first, then the font manager's faces.
    void FillFontList();
    void ShowBoldItalic();
    void RefreshFontSize();
    void FillSizeList();
    // For a new text the hub keeps the height and works out the automatic one.
    void SetAutoHeight(int on);
    void SetHeight(double height);
    // ±100 within the height range; an automatic height is the base of the step.
    bool StepHeight(double delta);
    // Shows the items under the special-character button.
    void ShowSymbolMenu(const std::vector<TTextSymbolItem>& items);
    // The picker to the right of the window, on the page of last time.
    void PickMoreSymbolsLater();
    // A new text's font name also becomes the default.
    virtual void SaveFontName() {}

    std::shared_ptr<TQZTextCfgResult> m_record;
    std::shared_ptr<CMeasureNormalParamMge> m_hub;
    std::shared_ptr<TCadFontInfo> m_selectedFont;
    std::shared_ptr<TCadFontInfo> m_editedFont;
    int m_pickerPage = 0;
    XPtr<CXFrame> m_bold, m_italic, m_special, m_addSize, m_decSize;
    XPtr<CXComboBox> m_fontList, m_sizeList;
    XPtr<CQZEditEx> m_sizeEdit;
    XPtr<CXMenuEx> m_menu;

private:
    UINT OnMenuEvent(int id, CXElement* sender, INT_PTR param);
    TXEventObserverObj<CTextCfgWndBase> m_menuObserver;
};

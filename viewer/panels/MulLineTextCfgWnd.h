// The multi-line text window: font, bold and italic, colour, character spacing (the width factor),
// height, alignment, line spacing and the text in a rich edit, for a new text or an existing MText.
// For a new text every setting becomes the default at once, also when the window is then cancelled.
#pragma once

#include <memory>
#include <optional>

#include "controls/QZEditEx.h"
#include "controls/QZRichEdit.h"
#include "controls/TextColorComboBox.h"
#include "kit/db/DbEntity.h"
#include "ui/controls/XCheckBox.h"
#include "viewer/panels/TextCfgWndBase.h"

class CMeasureNormalParamMge;
class CCadLayerCacheMge;

inline constexpr IID IID_CMulLineTextCfgWnd = np::MakeGuid("C2E84B07-19D5-4A6F-8E3B-7D60F2A1C958");

class CMulLineTextCfgWnd : public CTextCfgWndBase {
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

    CQZEditEx* CharSpacingEdit() const { return m_charSpacing.p; }
    CQZEditEx* LineSpacingEdit() const { return m_lineSpacing.p; }
    CQZRichEdit* Editor() const { return m_editor.p; }
    void InsertText(const std::wstring& text) override;
    void OnSymbolPicked(int id) override;
    // A colour picked in the colour box: the whole text with one colour for the text, else the
    // selection (or what is typed next at the caret).
    void OnColorChanged(const OdCmColor& color);
    // The record's text, colour and colour runs from the editor, and the editor from the record.
    void ReadTextFromEditor();
    void WriteTextToEditor();

protected:
    void OnSkinLoaded() override;
    UINT OnBoxEvent(int id, CXElement* sender, INT_PTR param) override;

private:
    void InitForNewText(std::shared_ptr<CMeasureNormalParamMge> hub,
                        std::shared_ptr<CCadLayerCacheMge> layers) override;
    bool InitForEdit(OdDbEntityPtr text, std::shared_ptr<CCadLayerCacheMge> layers,
                     const std::shared_ptr<OdCmColor>& blockColor,
                     const std::shared_ptr<TQZTextCfgResult>& unedited) override;
    int RunModal(HWND owner) override;
    void UpdateControls();
    void ShowAlignment();
    void ApplyEditorFace();
    void SaveLook();
    void SaveFontName() override { SaveLook(); }
    void StreamRtfIntoEditor(const std::string& rtf);
    std::wstring EditorText() const;
    COLORREF ShownRgb(const OdCmColor& color) const;
    void ApplyColour(COLORREF rgb, WPARAM scope);
    void AppendEditorText(const std::wstring& text);
    // The editor's text, its first character's colour and its colour runs, to tell an untouched text.
    struct TShownContents {
        std::wstring text;
        OdCmColor first;
        std::vector<std::pair<int, std::uint32_t>> runs;
        bool operator==(const TShownContents&) const = default;
    };
    TShownContents ShownContents() const;

    OdCmColor m_layerColor = OdCmColor::fromACI(7);
    OdCmColor m_currentColor = OdCmColor::fromACI(7);
    XPtr<CXFrame> m_close, m_ok, m_addChar, m_decChar, m_left, m_centre, m_right, m_addLine, m_decLine;
    XPtr<CXCheckBox> m_singleColour;
    XPtr<CTextColorComboBox> m_colorList;
    XPtr<CQZEditEx> m_charSpacing, m_lineSpacing;
    XPtr<CQZRichEdit> m_editor;
    std::optional<TShownContents> m_readContents;  // an existing text as read into the editor
};

// What the leader tools' settings windows share on top of the tool window frame: the row of twelve
// buttons that put control codes, format codes and special characters into the text edit the user
// worked in last, the texts stored in the tool's record at every change, Esc in an edit ending the tool,
// and the line and text colour boxes of the settings hub.
#pragma once

#include <array>
#include <string>

#include "controls/XComboBox.h"
#include "ui/controls/XEdit.h"
#include "viewer/panels/toolcfg/ToolCfgWndBase.h"

class CLeaderCfgWndBase : public CToolCfgWndBase {
public:
    explicit CLeaderCfgWndBase(const IID& own) : CToolCfgWndBase(own) {}

    // The row's buttons in their order; the first two wrap the selection, the last opens the picker.
    static const std::array<const wchar_t*, 12>& ToolRowNames();
    // What a button of the row inserts ("" for the three that do more than insert).
    static std::wstring InsertedText(int button);

    CXEdit* GetTargetEdit() const { return m_target; }
    int GetPickerPage() const { return m_pickerPage; }
    CColorComboBox* GetLineColorBox() const { return m_lineColorBox.p; }
    CColorComboBox* GetTextColorBox() const { return m_textColorBox.p; }

    void ApplySuperscript() { WrapSelection(true); }
    void ApplySubscript() { WrapSelection(false); }
    void OnParamChanged(int id) override;
    void OnLineColorPicked(const OdCmColor& color);
    void OnTextColorPicked(const OdCmColor& color);

protected:
    // Stores the edit's text in the record and tells the tool; false for an edit that is not a text edit.
    virtual bool StoreEditText(CXEdit* edit) = 0;
    // The construction note puts a format code on one line.
    virtual bool JoinsLinesInFormatCodes() const { return false; }

    void BindToolRow();
    // Observes an edit's text changes, keys and (where the target follows the focus) its focus.
    void BindTextEdit(CXEdit* edit, bool focusMakesTarget);
    void BuildColorBoxes(const wchar_t* linePanel, const wchar_t* textPanel);
    XPtr<CXComboBox> MakeList(CXFrame* panel, std::initializer_list<const wchar_t*> items);
    // The row's buttons and the edits' text, focus and Esc; true when the event was one of them.
    bool OnTextControl(int id, CXElement* sender, INT_PTR param);
    void Insert(const std::wstring& text);
    void WrapSelection(bool superscript);
    void PickSpecialCharacter();

    std::array<XPtr<CXButton>, 12> m_row;
    CXEdit* m_target = nullptr;
    int m_pickerPage = 0;
    XPtr<CXFrame> m_lineColorPanel, m_textColorPanel;
    XPtr<CColorComboBox> m_lineColorBox, m_textColorBox;
    std::vector<CXEdit*> m_edits;
};

// The check box pair or trio that acts as one choice: the box clicked again stays checked (false), else
// the others are unchecked (true).
bool PickOneOf(CXCheckBox* picked, std::initializer_list<CXCheckBox*> all);

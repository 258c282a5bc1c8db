// The two filter popups of the measure statistics: one row per colour (or measure category) with a check
// box and the number of rows it holds. The popup works on copies of the nodes and hands them back only
// when OK confirms them; Cancel, the close button, Esc and Alt+F4 change nothing.
#pragma once

#include <memory>
#include <vector>

#include "app/windows/ShellBox.h"
#include "ui/controls/XCheckBox.h"
#include "ui/controls/XScrollFrame.h"
#include "ui/controls/XStackPanelEx.h"
#include "viewer/panels/measure/MeasureCountData.h"

inline constexpr IID IID_CMCColorFilterWnd = np::MakeGuid("7E2A5C90-3B18-4F6D-A4C7-9D05E2B1F863");
inline constexpr IID IID_CMCLayerFilterWnd = np::MakeGuid("C1B93D47-0E6A-4852-9F3B-62A7D8E05C14");

// The part both popups share; TNode is TMCColorNode or TMCLayerNode.
template <class TNode>
class CMCFilterWndBase : public CShellBox {
public:
    using Nodes = std::vector<std::shared_ptr<TNode>>;

    CMCFilterWndBase(std::wstring skinFile, std::string element);
    ~CMCFilterWndBase() override;

    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;

    int RunModal(HWND owner, const Nodes& input);
    const Nodes& Copies() const { return m_copies; }
    const std::vector<CXCheckBox*>& CheckBoxes() const { return m_boxes; }
    CXScrollFrame* List() const { return m_list.p; }
    CXFrame* Control(const wchar_t* name) { return FindControl(name).p; }

protected:
    void OnSkinLoaded() override;
    UINT OnBoxEvent(int id, CXElement* sender, INT_PTR param) override;
    void AddRow(const std::shared_ptr<TNode>& node, int index);
    // What a kind puts between the check box and the count: the colour swatch, or nothing.
    virtual void AddKindCells(CXFrame* row, CXCheckBox* box, const TNode& node) = 0;
    void SetAll(int checked);

    XPtr<CXFrame> m_close, m_ok, m_cancel, m_selectAll, m_selectNone;
    XPtr<CXScrollFrame> m_list;
    XPtr<CXStackPanelEx> m_stack;
    std::vector<CXCheckBox*> m_boxes;
    Nodes m_copies;
    int m_rowWidth = 168;
    int m_rowHeight = 28;
};

class CMCColorFilterWnd : public CMCFilterWndBase<TMCColorNode> {
public:
    CMCColorFilterWnd();
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    const wchar_t* GetWndClassName() override { return L"QZQJ_MCColorFilterWnd_Cls"; }

    // 1 after OK (out then holds the edited copies), 2 otherwise (out untouched).
    static int Show(HWND owner, const MCColorNodes& input, MCColorNodes& out);

protected:
    void AddKindCells(CXFrame* row, CXCheckBox* box, const TMCColorNode& node) override;
};

class CMCLayerFilterWnd : public CMCFilterWndBase<TMCLayerNode> {
public:
    CMCLayerFilterWnd();
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    const wchar_t* GetWndClassName() override { return L"QZQJ_MCLayerFilterWnd_Cls"; }

    static int Show(HWND owner, const MCLayerNodes& input, MCLayerNodes& out);

protected:
    void AddKindCells(CXFrame* row, CXCheckBox* box, const TMCLayerNode& node) override;
};

// The six pictures of a row's check box, cut from the strip "\common\checkbox.png".
void LoadFilterCheckBoxImages(CXCheckBox* box);

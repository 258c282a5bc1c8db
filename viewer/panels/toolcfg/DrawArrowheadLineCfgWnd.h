// The settings window of the arrow tool: the line rows of the drawing's current settings, and the
// view-wide arrowhead settings of the hub: its size (stepped by one view unit, typed, or automatic at
// five view units) and, for the single arrow, whether the head sits at the line's end or its start.
#pragma once

#include "ui/controls/XEdit.h"
#include "viewer/panels/toolcfg/ToolCfgWndBase.h"

inline constexpr float kMinArrowheadSize = 0.01f;
inline constexpr float kMaxArrowheadSize = 10000000.0f;

class CDrawArrowheadLineCfgWnd : public CToolCfgWndBase {
public:
    CDrawArrowheadLineCfgWnd() : CToolCfgWndBase(IID_CDrawArrowheadLineCfgWnd) {}
    const wchar_t* GetWndClassName() override { return L"QZQJ_DrawArrowheadLineCfgWnd_Cls"; }

    // single: 1 for the single arrow (with the head position row).
    static CDrawArrowheadLineCfgWnd* Show(HWND host, ICadViewWndBase* view,
                                          std::shared_ptr<CVisualizeDevice> device,
                                          std::shared_ptr<ICadViewEditor> editor, int topOffset,
                                          std::shared_ptr<CMeasureNormalParamMge> hub,
                                          std::shared_ptr<CDELineBaseParam> record, const std::wstring& title,
                                          int single);
    static void Close() { TToolCfgWndInstance<CDrawArrowheadLineCfgWnd>::Close(); }
    static CDrawArrowheadLineCfgWnd* Current() {
        return TToolCfgWndInstance<CDrawArrowheadLineCfgWnd>::Current();
    }
    static CXFrame* Handle() { return TToolCfgWndInstance<CDrawArrowheadLineCfgWnd>::Handle(); }

    bool IsCurrentOfClass() const override { return Current() == this; }
    void CloseClass() override { Close(); }
    void OnParamChanged(int id) override;

    void ShowArrowheadSize(float size);
    void ShowAutoArrowheadSize(bool on);
    void CommitArrowheadSize();

    CXFrame* GetPositionRow() const { return m_positionRow.p; }
    CXCheckBox* GetOnHeadCheck() const { return m_onHead.p; }
    CXCheckBox* GetOnBackCheck() const { return m_onBack.p; }
    CXButton* GetSmallerButton() const { return m_smaller.p; }
    CXButton* GetLargerButton() const { return m_larger.p; }
    CXFrame* GetSizePanel() const { return m_sizePanel.p; }
    CXStatic* GetSizeText() const { return m_sizeText.p; }
    CXEdit* GetSizeEdit() const { return m_sizeEdit.p; }
    CXButton* GetAutoSizeButton() const { return m_autoSize.p; }

protected:
    const wchar_t* SkinFile() const override { return L"\\Viewer\\docframe\\drawarrowheadlinecfgwnd.xml"; }
    const char* SkinElement() const override { return "DrawArrowheadLineCfgWnd"; }
    void BuildContent() override;
    bool OnOwnControl(int id, CXElement* sender, INT_PTR param) override;

private:
    void ShowPosition();
    void StartTyping();
    float HubSize() const;
    double BaseLength() const;

    int m_single = 0;
    bool m_committing = false;
    XPtr<CXFrame> m_positionRow, m_sizePanel;
    XPtr<CXCheckBox> m_onHead, m_onBack;
    XPtr<CXButton> m_smaller, m_larger, m_autoSize;
    XPtr<CXStatic> m_sizeText;
    XPtr<CXEdit> m_sizeEdit;
};

// The multi-leader's settings window: upper and lower text with the leader text row, line and text
// colour, where the texts sit along the landing, a fixed angle for the leader lines and the head shape.
#pragma once

#include "viewer/panels/toolcfg/LeaderCfgWndBase.h"

class CDEMLeaderDimensionData;

class CDrawMLeaderDimCfgWnd : public CLeaderCfgWndBase {
public:
    CDrawMLeaderDimCfgWnd() : CLeaderCfgWndBase(IID_CDrawMLeaderDimCfgWnd) {}
    const wchar_t* GetWndClassName() override { return L"QZQJ_DrawMLeaderDimCfgWnd_Cls"; }

    static CDrawMLeaderDimCfgWnd* Show(HWND host, ICadViewWndBase* view,
                                       std::shared_ptr<CVisualizeDevice> device,
                                       std::shared_ptr<ICadViewEditor> editor, int topOffset,
                                       std::shared_ptr<CMeasureNormalParamMge> hub,
                                       std::shared_ptr<CDEMLeaderDimensionData> record);
    static void Close() { TToolCfgWndInstance<CDrawMLeaderDimCfgWnd>::Close(); }
    static CDrawMLeaderDimCfgWnd* Current() { return TToolCfgWndInstance<CDrawMLeaderDimCfgWnd>::Current(); }
    static CXFrame* Handle() { return TToolCfgWndInstance<CDrawMLeaderDimCfgWnd>::Handle(); }
    bool IsCurrentOfClass() const override { return Current() == this; }
    void CloseClass() override { Close(); }

    // Takes the angle the list shows as the fixed angle.
    void ApplyFixedAngle();

    const std::shared_ptr<CDEMLeaderDimensionData>& GetLeaderRecord() const { return m_leader; }
    CXEdit* GetTopEdit() const { return m_top.p; }
    CXEdit* GetBottomEdit() const { return m_bottom.p; }
    CXComboBox* GetAlignList() const { return m_alignList.p; }
    CXCheckBox* GetFixedAngleCheck() const { return m_fixedAngle.p; }
    CXFrame* GetFixedAnglePanel() const { return m_anglePanel.p; }
    CXComboBox* GetAngleList() const { return m_angleList.p; }
    CXComboBox* GetHeadShapeList() const { return m_headShape.p; }

protected:
    const wchar_t* SkinFile() const override { return L"\\Viewer\\docframe\\drawmleaderdimcfgwnd.xml"; }
    const char* SkinElement() const override { return "DrawMLeaderDimCfgWnd"; }
    void BuildContent() override;
    bool OnOwnControl(int id, CXElement* sender, INT_PTR param) override;
    bool StoreEditText(CXEdit* edit) override;

private:
    void ShowRecord();

    std::shared_ptr<CDEMLeaderDimensionData> m_leader;
    XPtr<CXEdit> m_top, m_bottom;
    XPtr<CXFrame> m_alignPanel, m_anglePanel, m_headShapePanel;
    XPtr<CXComboBox> m_alignList, m_angleList, m_headShape;
    XPtr<CXCheckBox> m_fixedAngle;
};

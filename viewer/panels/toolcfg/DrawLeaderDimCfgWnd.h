// The arrow leader's settings window: upper and lower text with the leader text row, line and text
// colour, where the texts sit (at the line's end above only, or above and below at its middle or end)
// and the head shape.
#pragma once

#include "controls/XComboBox.h"
#include "viewer/panels/toolcfg/LeaderCfgWndBase.h"

class CDELeaderDimensionData;

class CDrawLeaderDimCfgWnd : public CLeaderCfgWndBase {
public:
    CDrawLeaderDimCfgWnd() : CLeaderCfgWndBase(IID_CDrawLeaderDimCfgWnd) {}
    const wchar_t* GetWndClassName() override { return L"QZQJ_DrawLeaderDimCfgWnd_Cls"; }

    static CDrawLeaderDimCfgWnd* Show(HWND host, ICadViewWndBase* view,
                                      std::shared_ptr<CVisualizeDevice> device,
                                      std::shared_ptr<ICadViewEditor> editor, int topOffset,
                                      std::shared_ptr<CMeasureNormalParamMge> hub,
                                      std::shared_ptr<CDELeaderDimensionData> record);
    static void Close() { TToolCfgWndInstance<CDrawLeaderDimCfgWnd>::Close(); }
    static CDrawLeaderDimCfgWnd* Current() { return TToolCfgWndInstance<CDrawLeaderDimCfgWnd>::Current(); }
    static CXFrame* Handle() { return TToolCfgWndInstance<CDrawLeaderDimCfgWnd>::Handle(); }
    bool IsCurrentOfClass() const override { return Current() == this; }
    void CloseClass() override { Close(); }

    // The head shapes in list order.
    static const std::array<const wchar_t*, 4>& HeadShapeNames();

    const std::shared_ptr<CDELeaderDimensionData>& GetLeaderRecord() const { return m_leader; }
    CXEdit* GetTopEdit() const { return m_top.p; }
    CXEdit* GetBottomEdit() const { return m_bottom.p; }
    CXCheckBox* GetAlignCheck(int type) const { return m_align[std::size_t(type)].p; }
    CXComboBox* GetHeadShapeList() const { return m_headShape.p; }

protected:
    const wchar_t* SkinFile() const override { return L"\\Viewer\\docframe\\drawleaderdimcfgwnd.xml"; }
    const char* SkinElement() const override { return "DrawLeaderDimCfgWnd"; }
    void BuildContent() override;
    bool OnOwnControl(int id, CXElement* sender, INT_PTR param) override;
    bool StoreEditText(CXEdit* edit) override;

private:
    void ShowRecord();
    void PickAlignment(int type);

    std::shared_ptr<CDELeaderDimensionData> m_leader;
    XPtr<CXEdit> m_top, m_bottom;
    std::array<XPtr<CXCheckBox>, 3> m_align;
    XPtr<CXFrame> m_headShapePanel;
    XPtr<CXComboBox> m_headShape;
};

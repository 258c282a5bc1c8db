// The settings window of the colour fill tool: how the boundary is given (a polygon that may hold arcs,
// or picked closed entities), the fill colour and the opacity, each stored in the viewer settings and
// told to the tool (0 boundary, 1 colour, 2 opacity).
#pragma once

#include "viewer/panels/toolcfg/ToolCfgWndBase.h"

class CDEHatchClrParam;

class CDrawHatchClrCfgWnd : public CToolCfgWndBase {
public:
    CDrawHatchClrCfgWnd() : CToolCfgWndBase(IID_CDrawHatchClrCfgWnd) {}
    const wchar_t* GetWndClassName() override { return L"QZQJ_DrawHatchClrCfgWnd_Cls"; }

    static CDrawHatchClrCfgWnd* Show(HWND host, ICadViewWndBase* view,
                                     std::shared_ptr<CDEHatchClrParam> record, int topOffset);
    static void Close() { TToolCfgWndInstance<CDrawHatchClrCfgWnd>::Close(); }
    static CDrawHatchClrCfgWnd* Current() { return TToolCfgWndInstance<CDrawHatchClrCfgWnd>::Current(); }
    static CXFrame* Handle() { return TToolCfgWndInstance<CDrawHatchClrCfgWnd>::Handle(); }

    bool IsCurrentOfClass() const override { return Current() == this; }
    void CloseClass() override { Close(); }
    void OnFillColorPicked(const OdCmColor& color);

    CXCheckBox* GetPolygonCheck() const { return m_polygon.p; }
    CXCheckBox* GetClosedEntCheck() const { return m_closedEnt.p; }
    CColorComboBox* GetFillColorBox() const { return m_fillBox.p; }
    CQZEditEx* GetOpacityEdit() const { return m_opacityEdit.p; }

protected:
    const wchar_t* SkinFile() const override { return L"\\Viewer\\docframe\\drawhatchclrcfgwnd.xml"; }
    const char* SkinElement() const override { return "DrawHatchClrCfgWnd"; }
    void BuildContent() override;
    bool OnOwnControl(int id, CXElement* sender, INT_PTR param) override;

private:
    std::shared_ptr<CDEHatchClrParam> m_hatch;
    XPtr<CXFrame> m_content, m_fillPanel, m_opacityPanel;
    XPtr<CXCheckBox> m_polygon, m_closedEnt;
    XPtr<CColorComboBox> m_fillBox;
    XPtr<CQZEditEx> m_opacityEdit;
};

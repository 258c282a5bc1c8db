// The settings window of the outlined shape tools (free-hand lines, circles, arcs, ellipses,
// rectangles, splines and the rectangle, ellipse and free-hand annotations): the tool's name as title,
// the line rows and, for the annotations with a fill, the fill colour. In annotation mode (1) the
// colours are the viewer's annotation colours, in drawing mode (0) the drawing's current ones.
#pragma once

#include "viewer/panels/toolcfg/ToolCfgWndBase.h"

class CDrawLineNormalCfgWnd : public CToolCfgWndBase {
public:
    CDrawLineNormalCfgWnd() : CToolCfgWndBase(IID_CDrawLineNormalCfgWnd) {}
    const wchar_t* GetWndClassName() override { return L"QZQJ_DrawLineNormalCfgWnd_Cls"; }

    static CDrawLineNormalCfgWnd* Show(HWND host, ICadViewWndBase* view,
                                       std::shared_ptr<CVisualizeDevice> device,
                                       std::shared_ptr<ICadViewEditor> editor, int topOffset,
                                       std::shared_ptr<CMeasureNormalParamMge> hub,
                                       std::shared_ptr<CDELineBaseParam> record, const std::wstring& title,
                                       int mode);
    static void Close() { TToolCfgWndInstance<CDrawLineNormalCfgWnd>::Close(); }
    static CDrawLineNormalCfgWnd* Current() { return TToolCfgWndInstance<CDrawLineNormalCfgWnd>::Current(); }
    static CXFrame* Handle() { return TToolCfgWndInstance<CDrawLineNormalCfgWnd>::Handle(); }

    bool IsCurrentOfClass() const override { return Current() == this; }
    void CloseClass() override { Close(); }
    void OnParamChanged(int id) override;
    void OnFillColorPicked(const OdCmColor& color);

    int GetMode() const { return m_mode; }
    CXFrame* GetFillRow() const { return m_fillRegion.p; }
    CColorComboBox* GetFillColorBox() const { return m_fillBox.p; }

protected:
    const wchar_t* SkinFile() const override { return L"\\Viewer\\docframe\\drawlinenormalcfgwnd.xml"; }
    const char* SkinElement() const override { return "DrawLineNormalCfgWnd"; }
    void BuildContent() override;

private:
    void ShowFillColor(int refresh);

    int m_mode = 0;
    XPtr<CXFrame> m_fillRegion, m_fillPanel;
    XPtr<CColorComboBox> m_fillBox;
};

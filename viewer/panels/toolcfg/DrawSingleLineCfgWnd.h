// The settings window of the line and perpendicular line tools: one line per command or a chain of
// lines (a view-wide choice kept in the viewer settings), and the line rows of the tool's record.
#pragma once

#include "viewer/panels/toolcfg/ToolCfgWndBase.h"

class CDrawSingleLineCfgWnd : public CToolCfgWndBase {
public:
    CDrawSingleLineCfgWnd() : CToolCfgWndBase(IID_CDrawSingleLineCfgWnd) {}
    const wchar_t* GetWndClassName() override { return L"QZQJ_DrawSingleLineCfgWnd_Cls"; }

    static CDrawSingleLineCfgWnd* Show(HWND host, ICadViewWndBase* view,
                                       std::shared_ptr<CVisualizeDevice> device,
                                       std::shared_ptr<ICadViewEditor> editor, int topOffset,
                                       std::shared_ptr<CMeasureNormalParamMge> hub,
                                       std::shared_ptr<CDELineBaseParam> record, const std::wstring& title);
    static void Close() { TToolCfgWndInstance<CDrawSingleLineCfgWnd>::Close(); }
    static CDrawSingleLineCfgWnd* Current() { return TToolCfgWndInstance<CDrawSingleLineCfgWnd>::Current(); }
    static CXFrame* Handle() { return TToolCfgWndInstance<CDrawSingleLineCfgWnd>::Handle(); }

    bool IsCurrentOfClass() const override { return Current() == this; }
    void CloseClass() override { Close(); }
    void OnParamChanged(int id) override;

    CXButton* GetOneLineButton() const { return m_oneLine.p; }
    CXButton* GetMulLineButton() const { return m_mulLine.p; }

protected:
    const wchar_t* SkinFile() const override { return L"\\Viewer\\docframe\\drawsinglelinecfgwnd.xml"; }
    const char* SkinElement() const override { return "DrawSingleLineCfgWnd"; }
    void BuildContent() override;
    bool OnOwnControl(int id, CXElement* sender, INT_PTR param) override;

private:
    XPtr<CXButton> m_oneLine, m_mulLine;
};

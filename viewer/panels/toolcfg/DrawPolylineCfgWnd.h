// The settings window of the polyline tool: straight or arc segments, the line rows, and the constant,
// start and end widths, typed or picked from presets in millimetres of the current view. Every change
// of those four values is told to the tool (0 segment kind, 1 constant, 2 start, 3 end width).
#pragma once

#include <array>

#include "controls/XComboBox.h"
#include "viewer/panels/toolcfg/ToolCfgWndBase.h"

class CDEPolylineParam;

struct TPolylineWidthPreset {
    const wchar_t* text;
    double millimetres;
};
extern const std::array<TPolylineWidthPreset, 23> kPolylineWidthPresets;

class CDrawPolylineCfgWnd : public CToolCfgWndBase {
public:
    enum { kWidthConstant = 0, kWidthStart = 1, kWidthEnd = 2 };

    CDrawPolylineCfgWnd() : CToolCfgWndBase(IID_CDrawPolylineCfgWnd) {}
    const wchar_t* GetWndClassName() override { return L"QZQJ_DrawPolylineCfgWnd_Cls"; }

    static CDrawPolylineCfgWnd* Show(HWND host, ICadViewWndBase* view,
                                     std::shared_ptr<CVisualizeDevice> device,
                                     std::shared_ptr<ICadViewEditor> editor, int topOffset,
                                     std::shared_ptr<CMeasureNormalParamMge> hub,
                                     std::shared_ptr<CDEPolylineParam> record);
    static void Close() { TToolCfgWndInstance<CDrawPolylineCfgWnd>::Close(); }
    static CDrawPolylineCfgWnd* Current() { return TToolCfgWndInstance<CDrawPolylineCfgWnd>::Current(); }
    static CXFrame* Handle() { return TToolCfgWndInstance<CDrawPolylineCfgWnd>::Handle(); }

    bool IsCurrentOfClass() const override { return Current() == this; }
    void CloseClass() override { Close(); }

    void UpdateSegmentTypeChecks() override;
    void ShowConstantWidth() override { ShowWidth(kWidthConstant); }
    void ShowStartWidth() override { ShowWidth(kWidthStart); }
    void ShowEndWidth() override { ShowWidth(kWidthEnd); }

    // The width a preset text stands for with this base length; 0 for a text that is no preset.
    static double WidthOfText(const std::wstring& text, double baseLength);

    CXCheckBox* GetLineCheck() const { return m_line.p; }
    CXCheckBox* GetArcCheck() const { return m_arc.p; }
    CXComboBox* GetWidthBox(int which) const { return m_widthBox[which].p; }
    CQZEditEx* GetWidthEdit(int which) const { return m_widthEdit[which].p; }

protected:
    const wchar_t* SkinFile() const override { return L"\\Viewer\\docframe\\drawpolylinecfgwnd.xml"; }
    const char* SkinElement() const override { return "DrawPolylineCfgWnd"; }
    void BuildContent() override;
    bool OnOwnControl(int id, CXElement* sender, INT_PTR param) override;

private:
    double& Width(int which);
    void ShowWidth(int which);
    void SetWidth(int which, double width);

    std::shared_ptr<CDEPolylineParam> m_poly;
    XPtr<CXCheckBox> m_line, m_arc;
    std::array<XPtr<CXFrame>, 3> m_widthPanel;
    std::array<XPtr<CXComboBox>, 3> m_widthBox;
    std::array<XPtr<CQZEditEx>, 3> m_widthEdit;
};

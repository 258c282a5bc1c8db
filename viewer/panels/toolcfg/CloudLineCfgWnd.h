// The small settings window at the top left of the drawing area while the revision cloud tool runs:
// colour, linetype and lineweight of the clouds about to be drawn, their shape (free, rectangle,
// circle) and the arc length of their bulges, computed or typed. Every change is stored at once (no OK
// or Cancel); there is at most one in the process, it follows the main window, hands keys on to the
// view and ignores Alt+F4, as the other tool settings windows do. In markup mode the colour is the
// markup cloud colour, in drawing mode the drawing's current colour.
#pragma once

#include <memory>

#include "controls/XComboBox.h"
#include "viewer/panels/toolcfg/ToolCfgWndBase.h"

inline constexpr IID IID_CCloudLineCfgWnd = np::MakeGuid("35D52202-094B-49CB-AD62-7F0F0B689C8D");

// The shape list's entries, by stored value.
inline constexpr const wchar_t* kCloudShapeNames[] = {L"自由云线", L"矩形云线", L"圆形云线"};

class CCloudLineCfgWnd : public CToolCfgWndBase {
public:
    CCloudLineCfgWnd() : CToolCfgWndBase(IID_CCloudLineCfgWnd) {}
    const wchar_t* GetWndClassName() override { return L"QZQJ_CloudLineCfgWnd_Cls"; }

    // Closes an open window, then opens the new one at the host's top left (8 pixels in, topOffset
    // pixels down), without taking the focus from the view; markup non-zero for the markup mode.
    static CCloudLineCfgWnd* Show(HWND host, ICadViewWndBase* view, std::shared_ptr<CVisualizeDevice> device,
                                  std::shared_ptr<ICadViewEditor> editor, int topOffset,
                                  std::shared_ptr<CMeasureNormalParamMge> hub, int markup);
    static void Close() { TToolCfgWndInstance<CCloudLineCfgWnd>::Close(); }
    static CCloudLineCfgWnd* Current() { return TToolCfgWndInstance<CCloudLineCfgWnd>::Current(); }
    // What the view holds of the open window: hiding it (as a tool does when it ends) closes the window.
    static CXFrame* Handle() { return TToolCfgWndInstance<CCloudLineCfgWnd>::Handle(); }

    bool IsCurrentOfClass() const override { return Current() == this; }
    void CloseClass() override { Close(); }
    void OnParamChanged(int kind) override;
    void OnColorPicked(const OdCmColor& color) override;

    int IsMarkupMode() const { return m_markup; }
    CXComboBox* GetShapeList() const { return m_shapeList.p; }
    CXCheckBox* GetAutoCheck() const { return m_autoCheck.p; }
    CQZEditEx* GetArcLengthEdit() const { return m_arcLengthEdit.p; }
    CXFrame* GetArcLengthGroup() const { return m_arcLengthGroup.p; }
    CXFrame* GetArcLengthPanel() const { return m_arcLengthPanel.p; }

protected:
    const wchar_t* SkinFile() const override { return L"\\Viewer\\docframe\\cloudlinecfgwnd.xml"; }
    const char* SkinElement() const override { return "CloudLineCfgWnd"; }
    void BuildContent() override;
    bool OnOwnControl(int id, CXElement* sender, INT_PTR param) override;

private:
    void ShowArcLength();
    void EnableForShape(int shape);

    XPtr<CXFrame> m_shapePanel, m_arcLengthGroup, m_arcLengthPanel;
    XPtr<CXComboBox> m_shapeList;
    XPtr<CXCheckBox> m_autoCheck;
    XPtr<CQZEditEx> m_arcLengthEdit;
    int m_markup = 0;
};

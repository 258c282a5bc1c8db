// The small settings window at the top left of the drawing area while the revision cloud tool runs:
// colour, linetype and lineweight of the clouds about to be drawn, their shape (free, rectangle,
// circle) and the arc length of their bulges, computed or typed. Every change is stored at once (no OK
// or Cancel); there is at most one in the process, it follows the main window, hands keys on to the
// view and ignores Alt+F4. In markup mode the colour is the markup cloud colour, in drawing mode the
// drawing's current colour.
#pragma once

#include <memory>

#include "controls/ColorComboBox.h"
#include "controls/LineStyleComboBox.h"
#include "controls/LineWeightComboBox.h"
#include "controls/QZEditEx.h"
#include "controls/XComboBox.h"
#include "ui/controls/XCheckBox.h"
#include "ui/windows/XWindow.h"
#include "view/CadViewWndBase.h"

class CMeasureNormalParamMge;
class CVisualizeDevice;
class ICadViewEditor;
class CDENormalLineParamForCfg;

inline constexpr IID IID_CCloudLineCfgWnd = np::MakeGuid("35D52202-094B-49CB-AD62-7F0F0B689C8D");

// The shape list's entries, by stored value.
inline constexpr const wchar_t* kCloudShapeNames[] = {L"自由云线", L"矩形云线", L"圆形云线"};

class CCloudLineCfgWnd : public CXWindow {
public:
    CCloudLineCfgWnd();
    ~CCloudLineCfgWnd() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    const wchar_t* GetWndClassName() override { return L"QZQJ_CloudLineCfgWnd_Cls"; }
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;

    // Closes an open window, then opens the new one at the host's top left (8 pixels in, topOffset
    // pixels down); markup non-zero for the markup mode.
    static CCloudLineCfgWnd* Show(HWND host, ICadViewWndBase* view, std::shared_ptr<CVisualizeDevice> device,
                                  std::shared_ptr<ICadViewEditor> editor, int topOffset,
                                  std::shared_ptr<CMeasureNormalParamMge> hub, int markup);
    static void Close();
    static CCloudLineCfgWnd* Current();
    // What the view holds of the open window: hiding it (as a tool does when it ends) closes the window.
    static CXFrame* Handle();

    UINT OnControlEvent(int id, CXElement* sender, INT_PTR param);
    void OnColorPicked(const OdCmColor& color);
    void OnLinetypePicked(const OdDbObjectId& linetype);
    void OnLineWeightPicked(int lineWeight);
    void OnParamChanged(int kind);
    void OnHostMoved(RECT host);

    int IsMarkupMode() const { return m_markup; }
    int GetTopOffset() const { return m_topOffset; }
    int GetLeftOffset() const { return m_leftOffset; }
    CColorComboBox* GetColorBox() const { return m_colorBox.p; }
    CLineStyleComboBox* GetLinetypeBox() const { return m_linetypeBox.p; }
    CLineWeightComboBox* GetLineWeightBox() const { return m_lineWeightBox.p; }
    CXComboBox* GetShapeList() const { return m_shapeList.p; }
    CXCheckBox* GetAutoCheck() const { return m_autoCheck.p; }
    CQZEditEx* GetArcLengthEdit() const { return m_arcLengthEdit.p; }
    CXFrame* GetArcLengthGroup() const { return m_arcLengthGroup.p; }
    CXFrame* GetArcLengthPanel() const { return m_arcLengthPanel.p; }

private:
    HRESULT OnCreate();
    XPtr<CXFrame> Bind(const wchar_t* name);
    void ShowArcLength();
    void EnableForShape(int shape);

    TXEventObserverObj<CCloudLineCfgWnd> m_observer;
    XPtr<CXFrame> m_close, m_colorPanel, m_linetypePanel, m_lineWeightPanel, m_shapePanel;
    XPtr<CXFrame> m_arcLengthGroup, m_arcLengthPanel;
    XPtr<CColorComboBox> m_colorBox;
    XPtr<CLineStyleComboBox> m_linetypeBox;
    XPtr<CLineWeightComboBox> m_lineWeightBox;
    XPtr<CXComboBox> m_shapeList;
    XPtr<CXCheckBox> m_autoCheck;
    XPtr<CQZEditEx> m_arcLengthEdit;
    HWND m_host = nullptr;
    int m_topOffset = 0;
    int m_leftOffset = 0;
    ICadViewWndBase* m_view = nullptr;
    std::shared_ptr<CVisualizeDevice> m_device;
    std::shared_ptr<ICadViewEditor> m_editor;
    std::shared_ptr<CMeasureNormalParamMge> m_hub;
    // The drawing's current colour, linetype and lineweight, changed and announced from here.
    std::shared_ptr<CDENormalLineParamForCfg> m_current;
    int m_markup = 0;
};

// Installs the viewer's side windows behind the view's window host (the cloud-line settings window;
// the other kinds go to the host installed before). The viewer's start-up calls it.
void InstallDocFrameWindowHost();

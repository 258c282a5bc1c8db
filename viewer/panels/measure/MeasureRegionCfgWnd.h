// The region measure settings window beside the view while the area or perimeter tool runs: how the
// region is picked (points, points with arcs, rectangle; kept apart for area and perimeter), fill,
// metres or millimetres, the per-segment dimensions of the perimeter, and the measure category.
#pragma once

#include "viewer/panels/measure/MeasureCfgWndBase.h"

inline constexpr IID IID_CMeasureRegionCfgWnd = np::MakeGuid("0D9F4B27-6A1E-4C83-B5D2-7E3A91C6F480");

class CMeasureRegionCfgWnd : public CMeasureCfgWndBase {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    const wchar_t* GetWndClassName() override { return L"QZQJ_MeasureRegionCfgWnd_Cls"; }

    // regionKind 1 for the area measure, 0 for the perimeter measure.
    static CMeasureRegionCfgWnd* Show(HWND host, ICadViewWndBase* view, std::shared_ptr<CVisualizeDevice> device,
                                      std::shared_ptr<ICadViewEditor> editor, int topOffset,
                                      std::shared_ptr<CMeasureNormalParamMge> hub, int regionKind);
    static void Close();
    static CMeasureRegionCfgWnd* Current();

    void OnMeasureParamChanged(int id) override;
    int GetRegionKind() const { return m_regionKind; }

protected:
    HRESULT OnCreate() override;
    void OnClosed() override;
    UINT OnControlEvent(int id, CXElement* sender, INT_PTR param) override;

private:
    void Place(int regionKind);
    void ShowUnit();
    void ChooseMode(int mode);

    XPtr<CXFrame> m_modeButtons[3];
    XPtr<CXFrame> m_fill, m_unitM, m_unitMM, m_eachSegRow, m_eachSeg;
    int m_regionKind = 1;
};

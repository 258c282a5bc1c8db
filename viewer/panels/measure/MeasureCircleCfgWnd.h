// The circle measure settings window beside the view while the circle or hatch measure tool runs:
// measure category, fill of the measured circles (circle tool only) and metres or millimetres.
#pragma once

#include "viewer/panels/measure/MeasureCfgWndBase.h"

inline constexpr IID IID_CMeasureCircleCfgWnd = np::MakeGuid("A47C3E90-12D5-4B6F-8E0A-C93F2D7B5164");

class CMeasureCircleCfgWnd : public CMeasureCfgWndBase {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    const wchar_t* GetWndClassName() override { return L"QZQJ_MeasureCircleCfgWnd_Cls"; }

    // showFill non-zero keeps the fill row (the circle tool); the hatch tool passes 0.
    static CMeasureCircleCfgWnd* Show(HWND host, ICadViewWndBase* view, std::shared_ptr<CVisualizeDevice> device,
                                      std::shared_ptr<ICadViewEditor> editor, int topOffset,
                                      std::shared_ptr<CMeasureNormalParamMge> hub, int showFill);
    static void Close();
    static CMeasureCircleCfgWnd* Current();

    void OnMeasureParamChanged(int id) override;
    int ShowsFill() const { return m_showFill; }

protected:
    HRESULT OnCreate() override;
    void OnClosed() override;
    UINT OnControlEvent(int id, CXElement* sender, INT_PTR param) override;

private:
    void Place(int showFill);
    void ShowUnit();

    XPtr<CXFrame> m_fillRow, m_fill, m_unitM, m_unitMM;
    int m_showFill = 1;
};

// The unit pair of the region and circle windows: the metres box checked for false, the millimetres
// box for true; a box only touched when its state differs.
void ShowUnitPair(CXFrame* metres, CXFrame* millimetres, bool inMillimetres);
// A unit box changed: a click that unchecked the chosen box checks it again and answers false; else
// the other box is unchecked and the answer is true (the new unit is to be stored).
bool TakeUnitClick(CXFrame* clicked, CXFrame* other);

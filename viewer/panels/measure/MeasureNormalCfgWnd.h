// The measure settings window beside the view while a point-picking measure tool runs (length, angle,
// polyline, radius, arc length, coordinate, automatic): measure category, decimals, text and arrowhead
// sizes (or their automatic sizing from the zoom), one option group for the running tool, and the
// restyling of every dimension of the drawing. Every change is stored at once.
#pragma once

#include <string>

#include "viewer/panels/measure/MeasureCfgWndBase.h"

inline constexpr IID IID_CMeasureNormalCfgWnd = np::MakeGuid("6C2E81A4-3B57-4D1F-A0E9-51D7C4B2F903");

// The next size of a size button: s + u (plus) or s − u (minus, never below 1.0), to two decimals with
// halves away from zero.
float MeasureSizeAfterStep(double size, double unit, bool plus);
// A typed size: its leading decimal number, kept within 0.01 to 10000000; corrected receives the text
// the field shows instead, empty when the typed text stands.
float ParseMeasureSizeText(const std::wstring& text, std::wstring& corrected);
// The precision sample: "0" for 0 decimals, else zero with that many decimals.
std::wstring MeasurePrecisionSample(int decimals);

class CMeasureNormalCfgWnd : public CMeasureCfgWndBase {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    const wchar_t* GetWndClassName() override { return L"QZQJ_MeasureNormalCfgWnd_Cls"; }

    // Closes an open window and opens a new one showing the section (0 none, 1 length, 2 angle,
    // 3 polyline options).
    static CMeasureNormalCfgWnd* Show(HWND host, ICadViewWndBase* view, std::shared_ptr<CVisualizeDevice> device,
                                      std::shared_ptr<ICadViewEditor> editor, int topOffset,
                                      std::shared_ptr<CMeasureNormalParamMge> hub, int section);
    static void Close();
    static CMeasureNormalCfgWnd* Current();
    // The section the open window shows, 0 when none is open.
    static int CurrentSection();

    void OnMeasureParamChanged(int id) override;
    int GetSection() const { return m_section; }
    int GetExtraHeight() const { return m_extraHeight; }

    void ShowPrecision(int decimals);
    void ShowTextSize(float size);
    void ShowArrowheadSize(float size);
    void ShowAutoSize(bool on);
    void CommitTextSize() { CommitSize(true); }
    void CommitArrowheadSize() { CommitSize(false); }

protected:
    HRESULT OnCreate() override;
    void OnClosed() override;
    UINT OnControlEvent(int id, CXElement* sender, INT_PTR param) override;

private:
    void Place(int section);
    void ShowSize(bool text, float size);
    void StepSize(bool text, bool plus);
    void OpenSizeEdit(bool text);
    UINT FilterChar(bool text, INT_PTR param);
    void CommitSize(bool text);
    void ApplyToAllDimensions();
    void OnPairChecked(CXFrame* clicked, CXFrame* other, const std::function<void(bool)>& store, bool value);

    XPtr<CXFrame> m_container, m_decPrecision, m_precisionBox, m_precisionLabel, m_addPrecision;
    XPtr<CXFrame> m_decText, m_textBox, m_textLabel, m_textEdit, m_addText;
    XPtr<CXFrame> m_decArrow, m_arrowBox, m_arrowLabel, m_arrowEdit, m_addArrow;
    XPtr<CXFrame> m_autoSize, m_changeAll, m_moreSetting, m_moreItem;
    XPtr<CXFrame> m_lengthItem, m_aligned, m_rotated, m_angularItem, m_twoLine, m_threePoint;
    XPtr<CXFrame> m_polylineItem, m_totalDim, m_eachSegDim;
    int m_section = 0;
    int m_extraHeight = 0;
};

// The DWG version change panel ("chgver"): DWG and DXF drawings written again as DWG files of the
// version chosen in its version box.
#pragma once

#include "converter/panels/CadConvertPanelBase.h"

inline constexpr IID IID_CCadChgVersionPanel = np::MakeGuid("6E2B9C41-7A05-4D3F-9B18-C0F5A27E4D70");

// The version box's texts and the kit's version codes, in the order shown.
struct TDwgVersionEntry {
    const wchar_t* text;
    int code;
};
inline constexpr TDwgVersionEntry kDwgVersionEntries[9] = {
    {L"R12", 16},         {L"R13", 19},         {L"R14", 21},         {L"R2000-R2003", 23}, {L"R2004-R2006", 25},
    {L"R2007-R2009", 27}, {L"R2010-R2012", 29}, {L"R2013-R2017", 31}, {L"R2018-R2022", 33},
};
inline constexpr wchar_t kDefaultDwgVersionText[] = L"R2018-R2022";
// The code of a box text; a text that matches none gives the first code.
int DwgVersionCodeOfText(const std::wstring& text);

class CCadChgVersionPanel : public CCadConvertPanelBase {
public:
    CCadChgVersionPanel();
    ~CCadChgVersionPanel() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    static CXElement* CreateInstance();

    CXComboBox* VersionBox() const { return m_cbDstVersion.p; }

protected:
    void InitOptionControls() override;
    std::shared_ptr<CCadCvtNormalThreader> CreateThreader(std::uint64_t id, CvtProgressCallback progress,
                                                          CvtResultCallback result, CvtIdleCallback idle) override;
    TCadCvtOutputNormalParamPtr MakeOutputParam(const std::wstring& dstDir) override;

private:
    XPtr<CXFrame> m_dpDstVersion;
    XPtr<CXComboBox> m_cbDstVersion;
};

// The converter's skinnable classes: the drawing list, its rows and the panels.
void RegisterConverterClasses();

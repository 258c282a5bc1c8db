// The format conversion panel ("convertfmt"): DWG and DXF drawings written as text DXF, binary DXF,
// DWF or SVG on a single worker, one file after another; and the DXF to DWG panel ("fromdxf"): DXF
// drawings written as DWG files of the newest version.
#pragma once

#include "converter/panels/CadChgVerThreader.h"
#include "converter/panels/CadConvertPanelBase.h"

inline constexpr IID IID_CCadConvertFmtPanel = np::MakeGuid("6E2B9C41-7A05-4D3F-9B18-C0F5A27E4D73");
inline constexpr IID IID_CCadFromDxfPanel = np::MakeGuid("6E2B9C41-7A05-4D3F-9B18-C0F5A27E4D74");

// The format box's rows: text, output extension, and the packed word (version code in the low 32 bits,
// save type in the high ones).
struct TCvtFormatEntry {
    const wchar_t* text;
    const wchar_t* extension;
    std::int64_t packed;
};
inline constexpr TCvtFormatEntry kCvtFormatEntries[4] = {
    {L"DXF(ASCII)格式(*.dxf)", L"dxf", (std::int64_t{1} << 32) | 33},
    {L"DXF(BINARY)格式(*.dxf)", L"dxf", (std::int64_t{2} << 32) | 33},
    {L"DWF格式(*.dwf)", L"dwf", 0},
    {L"SVG格式(*.svg)", L"svg", 0},
};

// Picks the writer by the output's extension: DXF (text or binary by the packed word), DWF or SVG.
class CCadCvtFmtThreader : public CCadCvtNormalThreader {
public:
    CCadCvtFmtThreader(std::uint64_t id, CvtProgressCallback progress, CvtResultCallback result, CvtIdleCallback idle);
    bool Convert(const TPCDocFileInfoPtr& file, const std::wstring& path, std::int64_t packed,
                 const std::function<void(float)>& progress, const TRunningDataPtr& data) override;
};

class CCadConvertFmtPanel : public CCadConvertPanelBase {
public:
    CCadConvertFmtPanel();
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    static CXElement* CreateInstance();
    CXComboBox* FormatBox() const { return m_cbDstFormat.p; }

protected:
    void InitOptionControls() override;
    std::shared_ptr<CCadCvtNormalThreader> CreateThreader(std::uint64_t id, CvtProgressCallback progress,
                                                          CvtResultCallback result, CvtIdleCallback idle) override;
    TCadCvtOutputNormalParamPtr MakeOutputParam(const std::wstring& dstDir) override;

private:
    XPtr<CXFrame> m_dpDstFormat;
    XPtr<CXComboBox> m_cbDstFormat;
};

// The DXF to DWG worker: the version change's, always to the newest version.
class CCadFromDxfThreader : public CCadChgVerThreader {
public:
    using CCadChgVerThreader::CCadChgVerThreader;
};

class CCadFromDxfPanel : public CCadConvertPanelBase {
public:
    CCadFromDxfPanel();
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    static CXElement* CreateInstance();

protected:
    std::shared_ptr<CCadCvtNormalThreader> CreateThreader(std::uint64_t id, CvtProgressCallback progress,
                                                          CvtResultCallback result, CvtIdleCallback idle) override;
    TCadCvtOutputNormalParamPtr MakeOutputParam(const std::wstring& dstDir) override;
};
